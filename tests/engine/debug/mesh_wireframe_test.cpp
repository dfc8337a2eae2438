// Wireframes of render meshes: kept faces outlined, polygons cut at the near and far planes, culled
// faces counted, whole meshes outside the view skipped; single faces with their corner normals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "engine/debug/debug_draw_3d.h"
#include "engine/debug/mesh_wireframe.h"
#include "engine/render/render_mesh.h"
#include "tests/engine/debug/debug_fixture.h"

using namespace Zarngen;
using namespace Zarngen::test;

namespace {

// A render mesh from triangles given in the node's frame; each triangle is turned to face the eye at
// the origin unless asked to face away.
CRenderMesh MakeMesh(const std::vector<std::array<CVector3, 3>>& triangles, bool faceAway = false) {
    // The list must hold at least one triangle, because the bounds start from positions[0]. Each
    // triangle gets three vertices of its own, even where corners coincide, and indices are
    // 16-bit, so 21845 triangles is the limit.
    CRenderMesh mesh;
    mesh.name = "test";
    for (const auto& t : triangles) {
        const auto base = static_cast<uint16_t>(mesh.positions.size());
        mesh.positions.insert(mesh.positions.end(), t.begin(), t.end());
        CVector3 e1, e2, n, u;
        t[1].Sub(e1, t[0]);
        t[2].Sub(e2, t[0]);
        // The cross product of the two edges gives the normal of the order 0, 1, 2. For (-8, -8,
        // 16), (8, -8, 16), (0, 8, 16) it is (0, 0, 256), so u is (0, 0, 1) and d is 16: the
        // origin lies behind the plane.
        n.Set(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
        n.Normalized(u);
        float d = DotProduct(u, t[0]);
        uint16_t order[3] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)};
        // The eye at the origin sees the front when 0 > d.
        if ((d > 0.0f) != faceAway) {
            // Winding and plane have to flip together, or the stored plane would contradict the
            // index order. In the example above the indices become 0, 2, 1 and the plane (0, 0,
            // -1, -16). The positions keep the order given, so callers can tell from the indices
            // whether a swap took place.
            std::swap(order[1], order[2]);
            u.Set(-u.x, -u.y, -u.z);
            d = -d;
        }
        mesh.faces.insert(mesh.faces.end(), order, order + 3);
        mesh.facePlanes.push_back(DbPlane{u.x, u.y, u.z, d});
    }
    mesh.vertexCount = static_cast<uint32_t>(mesh.positions.size());
    mesh.faceCount = static_cast<uint32_t>(triangles.size());
    // The bounding box is aligned with the node's axes: the centre is the midpoint of the
    // extremes, and the radius is half the box diagonal, so the sphere holds every corner.
    // UpdateBounds runs last, once the centre, axes and extents are set.
    CVector3 lo = mesh.positions[0], hi = mesh.positions[0];
    for (const CVector3& p : mesh.positions) {
        lo.Set(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi.Set(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    mesh.centre.Set((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    mesh.axes[0].Set(1, 0, 0);
    mesh.axes[1].Set(0, 1, 0);
    mesh.axes[2].Set(0, 0, 1);
    mesh.halfExtents[0] = (hi.x - lo.x) / 2;
    mesh.halfExtents[1] = (hi.y - lo.y) / 2;
    mesh.halfExtents[2] = (hi.z - lo.z) / 2;
    mesh.radius =
        std::sqrt(mesh.halfExtents[0] * mesh.halfExtents[0] + mesh.halfExtents[1] * mesh.halfExtents[1] +
                  mesh.halfExtents[2] * mesh.halfExtents[2]);
    mesh.UpdateBounds();
    return mesh;
}

using PointSet = std::set<std::pair<int, int>>;

// Collects what the last draw left in the shared polygon buffer. A set forgets order and merges
// vertices that land on one pixel, so tests that care about the sequence compare the points by
// index.
PointSet BufferPoints() {
    PointSet s;
    for (uint32_t k = 0; k < WireframePolygon.count; ++k)
        s.insert({WireframePolygon.points[k].x, WireframePolygon.points[k].y});
    return s;
}

class MeshWireframe : public ::testing::Test {
  protected:
    void SetUp() override {
        SetDebugView(camera);
        // The counters are shared by all tests and outlive each one, so they are zeroed here to
        // make the exact counts below independent of what ran before.
        WireframeStats = WireframeCounters{};
    }
    // Takes a camera-space point; node points serve directly because the fixture's node is left at
    // identity. The cast drops the fraction, as Pixel does.
    std::pair<int, int> Projected(const CVector3& p) const {
        CVector3 s;
        camera.Project(s, p);
        return {int(s.x), int(s.y)};
    }
    CCamera camera;
    CTransform node;
    const uint32_t white = 0xFFFFFFFF;
};

} // namespace

TEST_F(MeshWireframe, TriangleInViewIsOutlined) {
    const CVector3 a = V(-8, -8, 16), b = V(8, -8, 16), c = V(0, 8, 16);
    const CRenderMesh mesh = MakeMesh({{a, b, c}});
    DebugImage image, expected;
    DrawMeshWireframeFull(image, camera, node, mesh, white);
    ASSERT_EQ(WireframePolygon.count, 3u);
    EXPECT_EQ(BufferPoints(), (PointSet{Projected(a), Projected(b), Projected(c)}));
    // The corners are taken through the face indices, not as a, b, c, because MakeMesh swaps this
    // triangle. With the indices 0, 2, 1 the pixels are p0 (16, 16), p1 (32, 48) and p2 (48, 16).
    const uint16_t* f = mesh.faces.data();
    const ScreenPoint p0 = Pixel(mesh.positions[f[0]]), p1 = Pixel(mesh.positions[f[1]]),
                      p2 = Pixel(mesh.positions[f[2]]);
    // The closing edge comes first, then each vertex is joined back to the one before it. The
    // expected lines keep that order and direction, since the images are compared pixel by pixel.
    DrawImageLineFull(expected, p0, p2, white);
    DrawImageLineFull(expected, p1, p0, white);
    DrawImageLineFull(expected, p2, p1, white);
    EXPECT_TRUE(SameImage(image, expected));
    EXPECT_EQ(WireframeStats.facesVisited, 1u);
    EXPECT_EQ(WireframeStats.facesKept, 1u);
    // Only the sign can be checked: a draw this short may measure as zero on a coarse clock.
    EXPECT_GE(WireframeStats.drawTime, 0.0);

    // The clip form cuts the lines at the rectangle.
    DebugImage clipped, clippedExpected;
    const ClipRect clip{0, 31, 63, 0}; // the top half
    // The vertex at row 48 lies below the rectangle, so the two slanted edges are cut while the
    // edge along row 16 stays whole.
    DrawMeshWireframe(clipped, camera, node, mesh, clip, white);
    DrawImageLine(clippedExpected, p0, p2, clip, white);
    DrawImageLine(clippedExpected, p1, p0, clip, white);
    DrawImageLine(clippedExpected, p2, p1, clip, white);
    EXPECT_TRUE(SameImage(clipped, clippedExpected));
}

TEST_F(MeshWireframe, PolygonsAreCutAtTheNearAndFarPlanesInEdgeOrder) {
    // A point of the expected polygon: vertex c ('v'), or the crossing of the edge from vertex p to
    // vertex c with the near ('n') or the far ('f') plane.
    struct Point {
        // For 'v' only c is used; p matters for crossings, where the direction from p to c is the
        // direction of travel.
        char what;
        int p, c;
    };
    struct Case {
        const char* what;
        CVector3 a, b, c;
        std::vector<Point> points;
    };
    // The walk begins with the edge from vertex 2 to vertex 0. Each edge yields its plane
    // crossings in the order they are met, then its end vertex if that lies between the planes. In
    // "c near", edge 2-0 gives a near crossing and vertex 0, edge 0-1 gives vertex 1, and edge 1-2
    // gives only a near crossing: four points.
    const Case cases[] = {
        {"c near",
         V(-8, -8, 16),
         V(8, -8, 16),
         V(0, 4, 0.5f),
         {{'n', 2, 0}, {'v', 0, 0}, {'v', 1, 1}, {'n', 1, 2}}},
        {"c far",
         V(-8, -8, 16),
         V(8, -8, 16),
         V(0, 40, 100),
         {{'f', 2, 0}, {'v', 0, 0}, {'v', 1, 1}, {'f', 1, 2}}},
        // From far to near: the far crossing comes first, and from near to far the near one.
        {"b far, c near",
         V(-8, -8, 16),
         V(40, -8, 100),
         V(0, 4, 0.5f),
         {{'n', 2, 0}, {'v', 0, 0}, {'f', 0, 1}, {'f', 1, 2}, {'n', 1, 2}}},
        {"a near, b far",
         V(0, 4, 0.5f),
         V(40, -8, 100),
         V(-8, -8, 16),
         {{'n', 2, 0}, {'n', 0, 1}, {'f', 0, 1}, {'f', 1, 2}, {'v', 2, 2}}},
    };
    for (uint32_t kind : {PROJECTION_PERSPECTIVE, PROJECTION_ORTHOGRAPHIC, PROJECTION_WINDOW_FAR}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "kind " << kind << ", " << c.what);
            SetDebugView(camera, kind);
            // Kind 4 projects from an eye point beyond the window plane z = 0, puts its far plane
            // that far before the eye point and culls faces as the eye point sees them.
            camera.SetEyePoint(V(0.5f, -0.5f, 200));
            // For the window kind the eye point is at z = 200, so a far distance of 150 gives the
            // plane 200 - 150 = 50. All three kinds thus cut at the same far depth and can share
            // the cases.
            camera.SetFar(kind == PROJECTION_WINDOW_FAR ? 150.0f : 50.0f);
            const bool faceTheEyePoint = kind == PROJECTION_WINDOW_FAR;
            ASSERT_EQ(camera.farPlane, 50.0f);
            const float nearZ = camera.nearPlane, farZ = camera.farPlane;
            // The face's vertices in the order a, b, c: mirrored in x when that order faces away.
            CRenderMesh mesh = MakeMesh({{c.a, c.b, c.c}}, faceTheEyePoint);
            // A second index other than 1 means MakeMesh swapped b and c, which would break the
            // vertex numbers in the expected points. Mirroring in x reverses the winding without
            // touching any z, so the face points the required way in the order a, b, c and still
            // crosses the same planes.
            if (mesh.faces[1] != 1) {
                auto mirror = [](const CVector3& p) { return V(-p.x, p.y, p.z); };
                mesh = MakeMesh({{mirror(c.a), mirror(c.b), mirror(c.c)}}, faceTheEyePoint);
            }
            const CVector3* v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = &mesh.positions[mesh.faces[std::size_t(k)]];
            // In every case b and c have different depths, so comparing z is enough to prove they
            // were not swapped. These pointers refer into mesh.positions, so the mesh must not be
            // rebuilt after this point.
            ASSERT_TRUE(v[1]->z == c.b.z && v[2]->z == c.c.z);
            auto project = [&](float x, float y, float z) {
                const CVector3& e = camera.eyePoint;
                // s is the fraction of the way from the point to the eye point at which the line
                // meets z = 0. With z = 50 and the eye at 200 it is 50 / -150 = -1/3, so x becomes
                // 4/3 x - 1/3 e.x: points nearer the eye are magnified.
                const float s = z / (z - e.z);
                switch (kind) {
                case PROJECTION_ORTHOGRAPHIC:
                    return ScreenPoint(int32_t(32.0f + x * 32.0f), int32_t(32.0f + y * 32.0f));
                case PROJECTION_WINDOW_FAR:
                    return ScreenPoint(int32_t(32.0f + 32.0f * (s * e.x + (1.0f - s) * x)),
                                       int32_t(32.0f + 32.0f * (s * e.y + (1.0f - s) * y)));
                default:
                    return ScreenPoint(int32_t(32.0f + x * 32.0f / z), int32_t(32.0f + y * 32.0f / z));
                }
            };
            std::vector<ScreenPoint> want;
            for (const Point& p : c.points) {
                if (p.what == 'v') {
                    CVector3 screen;
                    camera.Project(screen, *v[p.c]);
                    want.push_back(ScreenPoint(int32_t(screen.x), int32_t(screen.y)));
                    continue;
                }
                const CVector3 &from = *v[p.p], &to = *v[p.c];
                const float z = p.what == 'n' ? nearZ : farZ;
                // Linear interpolation along the edge, for example from (8, -8, 16) to (0, 40,
                // 100) with the far plane at 50: t = 34 / 84, about 0.405, and y is about 11.4.
                // The plane's own z goes into the projection, so no rounding from interpolating z
                // creeps in.
                const float t = (z - from.z) / (to.z - from.z);
                want.push_back(project(from.x + t * (to.x - from.x), from.y + t * (to.y - from.y), z));
            }

            DebugImage image, expected;
            // SetUp runs once per test, not once per case, so the counters have to be cleared
            // inside the loop for facesKept to be 1 each time.
            WireframeStats = WireframeCounters{};
            DrawMeshWireframeFull(image, camera, node, mesh, white);
            ASSERT_EQ(WireframeStats.facesKept, 1u);
            // This must stop the case on a mismatch, because the loop below indexes the buffer by
            // the expected size.
            ASSERT_EQ(WireframePolygon.count, want.size());
            for (std::size_t k = 0; k < want.size(); ++k) {
                EXPECT_EQ(WireframePolygon.points[k].x, want[k].x) << k;
                EXPECT_EQ(WireframePolygon.points[k].y, want[k].y) << k;
            }
            DrawImageLineFull(expected, want[0], want.back(), white);
            for (std::size_t k = 1; k < want.size(); ++k)
                DrawImageLineFull(expected, want[k], want[k - 1], white);
            EXPECT_TRUE(SameImage(image, expected));
        }
    }
}

TEST_F(MeshWireframe, WindowKindEightRejectsEveryMesh) {
    // The pipeline transforms no vertex for a camera of kind 8, so no face loop runs.
    SetDebugView(camera, PROJECTION_WINDOW);
    camera.SetEyePoint(V(0.5f, -0.5f, 200));
    // The same triangle is outlined under the perspective view in TriangleInViewIsOutlined, so the
    // projection kind is what keeps it from being drawn here.
    const CRenderMesh mesh = MakeMesh({{V(-8, -8, 16), V(8, -8, 16), V(0, 8, 16)}});
    DebugImage image;
    DrawMeshWireframeFull(image, camera, node, mesh, white);
    EXPECT_EQ(WireframeStats.facesVisited, 0u);
    EXPECT_TRUE(image.Lit().empty());
}

TEST_F(MeshWireframe, CulledFacesAreVisitedButNotKept) {
    CRenderMesh mesh = MakeMesh({{V(-8, -8, 16), V(8, -8, 16), V(0, 8, 16)}});
    const CRenderMesh away = MakeMesh({{V(-8, 10, 20), V(8, 10, 20), V(0, 14, 20)}}, true);
    // One mesh holding both faces.
    mesh.positions.insert(mesh.positions.end(), away.positions.begin(), away.positions.end());
    for (uint16_t i : away.faces)
        mesh.faces.push_back(static_cast<uint16_t>(i + 3));
    // Planes run parallel to faces, one per three indices, so the second plane must be appended in
    // the same order as the second face. The indices above are shifted by 3 because the appended
    // vertices follow the first triangle's three.
    mesh.facePlanes.push_back(away.facePlanes[0]);
    mesh.vertexCount = 6;
    mesh.faceCount = 2;
    // Bounds of both triangles together: y runs from -8 to 14, giving centre 3 and half extent 11;
    // z runs from 16 to 20, giving 18 and 2. They must be set before UpdateBounds.
    mesh.centre.Set(0, 3, 18);
    mesh.halfExtents[0] = 8;
    mesh.halfExtents[1] = 11;
    mesh.halfExtents[2] = 2;
    mesh.UpdateBounds();

    DebugImage image, front;
    DrawMeshWireframeFull(image, camera, node, mesh, white);
    // The counters are read before the second draw below, so they describe the two-face mesh
    // alone. The image comparison then shows that the culled face left no pixel.
    EXPECT_EQ(WireframeStats.facesVisited, 2u);
    EXPECT_EQ(WireframeStats.facesKept, 1u);
    const CRenderMesh frontOnly = MakeMesh({{V(-8, -8, 16), V(8, -8, 16), V(0, 8, 16)}});
    DrawMeshWireframeFull(front, camera, node, frontOnly, white);
    EXPECT_TRUE(SameImage(image, front));
}

TEST_F(MeshWireframe, NothingIsDrawnOrTimedForMeshesOutsideOrUnknownProjections) {
    // Wholly left of the view.
    const CRenderMesh left = MakeMesh({{V(-80, -8, 16), V(-70, -8, 16), V(-75, 8, 16)}});
    DebugImage image;
    // A planted value: if the skipped mesh were timed, the field would be overwritten or increased
    // and no longer equal exactly 0.25.
    WireframeStats.drawTime = 0.25;
    DrawMeshWireframeFull(image, camera, node, left, white);
    EXPECT_TRUE(image.Lit().empty());
    EXPECT_EQ(WireframeStats.drawTime, 0.25);
    EXPECT_EQ(WireframeStats.facesVisited, 0u);

    // A projection kind with both bits 2 and 4 set chooses no face loop.
    const CRenderMesh mesh = MakeMesh({{V(-8, -8, 16), V(8, -8, 16), V(0, 8, 16)}});
    camera.SetProjectionKind(6);
    DrawMeshWireframeFull(image, camera, node, mesh, white);
    EXPECT_TRUE(image.Lit().empty());
    EXPECT_EQ(WireframeStats.facesKept, 0u);
}

TEST_F(MeshWireframe, EachCallDrawsInItsOwnColour) {
    const CRenderMesh first = MakeMesh({{V(-8, -8, 16), V(8, -8, 16), V(0, 8, 16)}});
    const CRenderMesh second = MakeMesh({{V(-8, -8, 8), V(-2, -8, 8), V(-5, -2, 8)}});
    DebugImage image;
    DrawMeshWireframeFull(image, camera, node, first, DEBUG_RED);
    DrawMeshWireframeFull(image, camera, node, second, DEBUG_GREEN);
    // Each pixel checked is a corner of just one triangle: (8, -8, 16) projects to 32 + 8 * 32 /
    // 16 = 48 across, and (-8, -8, 8) to 32 - 32 = 0. The red one shows that the second call did
    // not recolour the first outline.
    EXPECT_EQ(image.At(48, 16), Stored(DEBUG_RED)); // (8, -8, 16)
    EXPECT_EQ(image.At(0, 0), Stored(DEBUG_GREEN)); // (-8, -8, 8)
    EXPECT_EQ(WireframePolygon.colour, DEBUG_GREEN);
}

TEST_F(MeshWireframe, SingleFaceWithCornerNormals) {
    CRenderMesh mesh = MakeMesh({{V(-8, -8, 16), V(8, -8, 16), V(0, 8, 16)}});
    const uint16_t* f = mesh.faces.data();
    // These references stay valid because only normals and corner data are added to the mesh
    // later, never positions.
    const CVector3 &p0 = mesh.positions[f[0]], &p1 = mesh.positions[f[1]], &p2 = mesh.positions[f[2]];
    const uint32_t colour = 0xFF3366CC;
    DebugImage image, expected;
    DrawMeshFace3DFull(image, camera, node, mesh, 0, colour);
    DrawAxes3DFull(expected, camera, node, p0, p2, colour);
    DrawAxes3DFull(expected, camera, node, p0, p1, colour);
    DrawAxes3DFull(expected, camera, node, p1, p2, colour);
    EXPECT_TRUE(SameImage(image, expected));

    // With corner normals, a grey line 50 units long from each corner.
    mesh.cornerVertices = {0, 1, 2};
    // Normals are picked by corner, not by position index. The face's indices are 0, 2, 1, so the
    // odd third normal belongs to p2, which is position 1; a lookup by position index would give
    // it to p1 and fail the comparison.
    mesh.normals = {{0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.1f, 0.0f, 0.9f, 0.0f}};
    mesh.normalCount = 3;
    DebugImage withNormals, withNormalsExpected;
    DrawMeshFace3DFull(withNormals, camera, node, mesh, 0, colour);
    const uint32_t grey = 0xFF808080;
    auto tip = [&](const CVector3& p, uint16_t corner) {
        const Vector3Slot& n = mesh.normals[corner];
        // The normal is scaled as stored, without normalising: from p2 at (8, -8, 16) the tip is
        // (13, -8, 61).
        return V(p.x + 50 * n.x, p.y + 50 * n.y, p.z + 50 * n.z);
    };
    DrawAxes3DFull(withNormalsExpected, camera, node, p0, p2, colour);
    // The sequence matters now that there are two colours: edges and normals share corner pixels,
    // and the later line wins. Here the edge p0-p1 repaints the corner that this grey line has
    // just covered.
    DrawAxes3DFull(withNormalsExpected, camera, node, p0, tip(p0, 0), grey);
    DrawAxes3DFull(withNormalsExpected, camera, node, p0, p1, colour);
    DrawAxes3DFull(withNormalsExpected, camera, node, p1, p2, colour);
    DrawAxes3DFull(withNormalsExpected, camera, node, p1, tip(p1, 1), grey);
    DrawAxes3DFull(withNormalsExpected, camera, node, p2, tip(p2, 2), grey);
    EXPECT_TRUE(SameImage(withNormals, withNormalsExpected));

    // A face turned away from the eye, or a face index past the mesh, draws nothing.
    const CRenderMesh away = MakeMesh({{V(-8, -8, 16), V(8, -8, 16), V(0, 8, 16)}}, true);
    DebugImage blank;
    // Both rejected draws go to one image, so a single stray pixel from either fails the check.
    // The mesh has one face, which makes index 1 the first one past its end.
    DrawMeshFace3DFull(blank, camera, node, away, 0, colour);
    DrawMeshFace3DFull(blank, camera, node, mesh, 1, colour);
    EXPECT_TRUE(blank.Lit().empty());
}
