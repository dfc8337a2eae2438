// Segment and sphere tests against single triangles and mesh faces with their side rules.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/face_geometry.h"
#include "engine/scene/point_geometry.h"
#include "tests/engine/scene/geometry_fixture.h"

using namespace Zarngen;
using namespace Zarngen::test;

// Flags packs two things: the low bits name the side hit (1 front, 2 back) and 8 marks a face hit,
// so 9 is a front hit, 10 a back hit and 0 a miss. The sides argument uses the same two low bits
// to say which sides may be hit. On a miss the point is the segment's start, so a caller has to
// look at the flags before using it.
TEST(FaceGeometry, SegmentAgainstFaceSidesAndEdges) {
    const FaceFixture triangle = FlatTriangle();
    const MeshFaces faces = triangle.View();
    struct Case {
        const char* what;
        CVector3 a, b;
        uint32_t sides;
        uint32_t flags;
        CVector3 point;
    };
    // The triangle lies in z = 0 with its normal along +z, so positive z is the front. An end that
    // lies exactly on the plane is no crossing here, even with both sides allowed, while a
    // crossing exactly on an edge or vertex does hit. IntersectSegmentTriangle, tested further
    // down, decides the on-plane ends the other way.
    const Case cases[] = {
        {"from the front", Vec(1, 1, 2), Vec(1, 1, -2), 1, 9, Vec(1, 1, 0)},
        {"from behind, front only", Vec(1, 1, -2), Vec(1, 1, 2), 1, 0, Vec(1, 1, -2)},
        {"from behind, both sides", Vec(1, 1, -2), Vec(1, 1, 2), 3, 10, Vec(1, 1, 0)},
        {"from the front, back only", Vec(1, 1, 2), Vec(1, 1, -2), 2, 0, Vec(1, 1, 2)},
        {"end exactly on the plane", Vec(1, 1, 2), Vec(1, 1, 0), 3, 0, Vec(1, 1, 2)},
        {"start exactly on the plane", Vec(1, 1, 0), Vec(1, 1, -2), 3, 0, Vec(1, 1, 0)},
        {"crossing exactly on edge 0-1", Vec(2, 0, 1), Vec(2, 0, -1), 1, 9, Vec(2, 0, 0)},
        {"crossing exactly on edge 2-0", Vec(0, 3, 1), Vec(0, 3, -3), 1, 9, Vec(0, 3, 0)},
        {"crossing on a vertex", Vec(4, 0, 1), Vec(4, 0, -1), 1, 9, Vec(4, 0, 0)},
        {"crossing outside", Vec(3, 3, 1), Vec(3, 3, -1), 3, 0, Vec(3, 3, 1)},
        // Edge 0-1 lies on y = 0: up to FLT_EPSILON outside it still hits.
        {"just outside edge 0-1, within FLT_EPSILON", Vec(2, -1e-7f, 1), Vec(2, -1e-7f, -1), 1, 9,
         Vec(2, -1e-7f, 0)},
        {"just outside edge 0-1, beyond FLT_EPSILON", Vec(2, -2e-7f, 1), Vec(2, -2e-7f, -1), 1, 0,
         Vec(2, -2e-7f, 1)},
        {"both ends in front", Vec(1, 1, 2), Vec(1, 1, 1), 3, 0, Vec(1, 1, 2)},
        {"slanted crossing", Vec(0, 0, 2), Vec(2, 2, -2), 1, 9, Vec(1, 1, 0)},
    };
    for (const Case& c : cases) {
        const FaceHit hit = IntersectFaceSegment(c.a, c.b, faces, 0, c.sides);
        EXPECT_EQ(hit.flags, c.flags) << c.what;
        EXPECT_TRUE(VectorNear(hit.point, c.point, 1e-6f)) << c.what;
    }
    // The upper half of the face index is ignored; a face the mesh lacks is a miss.
    EXPECT_EQ(IntersectFaceSegment(Vec(1, 1, 2), Vec(1, 1, -2), faces, 0x10000u, 1).flags, 9u);
    // The mesh has one face, so index 1 is already past the end. The index 0x10000 above has a low
    // half of 0 and therefore hits face 0.
    EXPECT_EQ(IntersectFaceSegment(Vec(1, 1, 2), Vec(1, 1, -2), faces, 1, 1).flags, 0u);
}

// The flags argument combines the allowed sides (1 front, 2 back) with the allowed contact kinds
// (4 edge, 8 face): 9 asks for face contact from the front, 5 for edge contact from the front. The
// result uses the same bits for the contact that was found, and a miss returns the sphere's centre
// as the point.
TEST(FaceGeometry, SphereAgainstFace) {
    const FaceFixture triangle = FlatTriangle();
    const MeshFaces faces = triangle.View();
    struct Case {
        const char* what;
        CVector3 centre;
        float radius;
        uint32_t flags;
        float margin;
        uint32_t result;
        CVector3 point;
    };
    // The margin shrinks the area that counts as face. With 0.001, a foot 0.0005 inside edge 0-1
    // already belongs to the edge: the face pass misses and the edge pass gives (2, 0, 0). At
    // 0.002 inside it is a face contact again. Reach is strict, so a centre at distance 2 with
    // radius 2 is a miss. A centre on the plane misses when only the front is allowed, but reports
    // the front when both sides are.
    const Case cases[] = {
        {"face contact from the front", Vec(1, 1, 5), 10, 9, 0.001f, 9, Vec(1, 1, 0)},
        {"centre on the plane, front only", Vec(1, 1, 0), 10, 9, 0.001f, 0, Vec(1, 1, 0)},
        {"centre on the plane, both sides", Vec(1, 1, 0), 10, 11, 0.001f, 9, Vec(1, 1, 0)},
        {"behind, front only", Vec(1, 1, -1), 2, 9, 0.001f, 0, Vec(1, 1, -1)},
        {"behind, back allowed", Vec(1, 1, -1), 2, 10, 0.001f, 10, Vec(1, 1, 0)},
        {"exactly at the radius", Vec(1, 1, 2), 2, 9, 0.001f, 0, Vec(1, 1, 2)},
        {"foot inside the margin, face pass", Vec(2, 0.0005f, 5), 10, 9, 0.001f, 0, Vec(2, 0.0005f, 5)},
        {"foot inside the margin, edge pass", Vec(2, 0.0005f, 5), 10, 5, 0.001f, 5, Vec(2, 0, 0)},
        {"foot inside by the margin, face pass", Vec(2, 0.002f, 5), 10, 9, 0.001f, 9, Vec(2, 0.002f, 0)},
        {"beyond the edge, out of reach", Vec(2, -3, 0.5f), 2, 5, 0.001f, 0, Vec(2, -3, 0.5f)},
        {"beyond the edge, within reach", Vec(2, -1, 0.5f), 2, 5, 0.001f, 5, Vec(2, 0, 0)},
        {"beyond two edges: the vertex of the first", Vec(-1, -1, 0.5f), 2, 5, 0.001f, 5, Vec(0, 0, 0)},
        {"beyond the edge without edge contact", Vec(2, -1, 0.5f), 2, 9, 0.001f, 0, Vec(2, -1, 0.5f)},
    };
    for (const Case& c : cases) {
        const FaceHit hit = CollideSphereFace(c.centre, c.radius, faces, 0, c.flags, c.margin);
        EXPECT_EQ(hit.flags, c.result) << c.what;
        EXPECT_TRUE(VectorNear(hit.point, c.point, 1e-6f)) << c.what;
    }
}

TEST(FaceGeometry, FirstEdgeInCornerOrderDecides) {
    // With a margin of 0.5 the foot (0.25, -0.25) counts as outside edges 0-1 and 2-0. Edge 0-1 comes
    // first in corner order and gives its own closest point; edge 2-0 would have given the vertex.
    const FaceFixture triangle = FlatTriangle();
    // The radius leaves both edges in play: (0.25, 0, 0) on edge 0-1 is about 0.35 away and the
    // vertex that edge 2-0 would give about 0.43, both below 1. Only the order of the edges
    // settles the result.
    const FaceHit hit = CollideSphereFace(Vec(0.25f, -0.25f, 0.25f), 1.0f, triangle.View(), 0, 5, 0.5f);
    EXPECT_EQ(hit.flags, 5u);
    EXPECT_TRUE(SameVector(hit.point, Vec(0.25f, 0, 0)));
}

// This test works from the three corners and needs no stored planes. Flags and sides mean the same
// as for the face test, and a miss again returns the segment's start.
TEST(FaceGeometry, SegmentAgainstTriangle) {
    const CVector3 v0 = Vec(0, 0, 0), v1 = Vec(4, 0, 0), v2 = Vec(0, 4, 0);
    struct Case {
        const char* what;
        CVector3 o, e;
        uint32_t sides, flags;
        CVector3 point;
    };
    // An end or start exactly on the triangle is a hit here, whereas IntersectFaceSegment reports
    // a miss for both. Swapping one function for the other changes the result for segments that
    // begin or stop on the surface.
    const Case cases[] = {
        {"end exactly on the triangle", Vec(1, 1, 1), Vec(1, 1, 0), 1, 9, Vec(1, 1, 0)},
        {"start exactly on the triangle", Vec(1, 1, 0), Vec(1, 1, -1), 1, 9, Vec(1, 1, 0)},
        {"crossing on an edge", Vec(2, 0, 1), Vec(2, 0, -1), 1, 9, Vec(2, 0, 0)},
        {"crossing on the hypotenuse", Vec(2, 2, 1), Vec(2, 2, -1), 1, 9, Vec(2, 2, 0)},
        {"from behind, front only", Vec(1, 1, -1), Vec(1, 1, 1), 1, 0, Vec(1, 1, -1)},
        {"from behind, back allowed", Vec(1, 1, -1), Vec(1, 1, 1), 2, 10, Vec(1, 1, 0)},
        {"stops short", Vec(1, 1, 2), Vec(1, 1, 1), 3, 0, Vec(1, 1, 2)},
        {"parallel", Vec(0, 0, 1), Vec(4, 4, 1), 3, 0, Vec(0, 0, 1)},
        {"outside", Vec(3, 3, 1), Vec(3, 3, -1), 3, 0, Vec(3, 3, 1)},
    };
    for (const Case& c : cases) {
        const FaceHit hit = IntersectSegmentTriangle(c.o, c.e, v0, v1, v2, c.sides);
        EXPECT_EQ(hit.flags, c.flags) << c.what;
        EXPECT_TRUE(VectorNear(hit.point, c.point, 1e-6f)) << c.what;
        // The yes-or-no form has to agree with the form that returns a point, in every case of the
        // table.
        EXPECT_EQ(SegmentCrossesTriangle(c.o, c.e, v0, v1, v2, c.sides), c.flags != 0) << c.what;
    }
    // Collinear vertices never hit.
    EXPECT_EQ(
        IntersectSegmentTriangle(Vec(1, 0, 1), Vec(1, 0, -1), Vec(0, 0, 0), Vec(1, 0, 0), Vec(2, 0, 0), 3)
            .flags,
        0u);
    // The line forms reach beyond the segment.
    const FaceHit line = IntersectLineTriangle(Vec(1, 1, 2), Vec(1, 1, 1), v0, v1, v2, 3);
    // The two points stop at z = 1, above the triangle. The line carries on to z = 0 at twice
    // their distance, so the line forms hit and the segment form below does not.
    EXPECT_EQ(line.flags, 9u);
    EXPECT_TRUE(VectorNear(line.point, Vec(1, 1, 0), 1e-6f));
    EXPECT_TRUE(LineCrossesTriangle(Vec(1, 1, 2), Vec(1, 1, 1), v0, v1, v2, 3));
    EXPECT_FALSE(SegmentCrossesTriangle(Vec(1, 1, 2), Vec(1, 1, 1), v0, v1, v2, 3));
}

TEST(FaceGeometry, FaceAndTriangleTestsAgreeAwayFromBoundaries) {
    // A tilted triangle; segments whose crossing lies clearly inside or outside the face.
    const FaceFixture face({Vec(-3, -1, 0.5f), Vec(4, -2, 1.5f), Vec(0.5f, 3, -1)}, {0, 1, 2});
    const MeshFaces faces = face.View();
    // The fixed seed repeats the same sequence, so the n printed on a failure leads back to the
    // same segment.
    TestRandom random(5);
    int hits = 0;
    for (int n = 0; n < 2000; ++n) {
        const CVector3 a = random.GridVector(-6, 6), b = random.GridVector(-6, 6);
        const FaceHit byPlanes = IntersectFaceSegment(a, b, faces, 0, 3);
        const FaceHit byCorners =
            IntersectSegmentTriangle(a, b, face.positions[0], face.positions[1], face.positions[2], 3);
        if (byPlanes.flags != byCorners.flags) {
            // Only crossings within rounding of an edge, or ends within rounding of the plane, may differ.
            const DbPlane& p = face.facePlanes[0];
            // Signed distances of both ends from the face plane. The plane normal has unit length,
            // so they can be compared with 1e-4 directly.
            const float sa = p.x * a.x + p.y * a.y + p.z * a.z - p.d;
            const float sb = p.x * b.x + p.y * b.y + p.z * b.z - p.d;
            // The flags differ, so at least one of them is not 0, and this picks a point from a
            // test that hit. The point of a miss is just the segment's start and would say nothing
            // about the edges.
            const CVector3 x = byPlanes.flags ? byPlanes.point : byCorners.point;
            float nearest = 1e9f;
            for (int i = 0; i < 3; ++i) {
                const DbPlane& e = face.edgePlanes[i];
                nearest = std::min(nearest, std::fabs(e.x * x.x + e.y * x.y + e.z * x.z - e.d));
            }
            EXPECT_TRUE(nearest < 1e-4f || std::fabs(sa) < 1e-4f || std::fabs(sb) < 1e-4f) << n;
            // The points are not compared after a disagreement, since one of them may be the start
            // point of a miss.
            continue;
        }
        if (byPlanes.flags) {
            ++hits;
            EXPECT_TRUE(VectorNear(byPlanes.point, byCorners.point, 1e-4f)) << n;
        }
    }
    // Two functions that missed everything would also agree, so a minimum number of shared hits
    // keeps the loop meaningful.
    EXPECT_GT(hits, 50);
}

TEST(FaceGeometry, MovingSphereAgainstFace) {
    const FaceFixture triangle = FlatTriangle();
    const MeshFaces faces = triangle.View();
    // Starting on or behind the plane, not reaching it, or moving away: none, the start twice.
    struct Miss {
        const char* what;
        CVector3 s, e;
    };
    // Being close is not enough for a contact. The last sphere starts 0.5 above the plane with
    // radius 1 and already overlaps it, yet moving away gives none.
    const Miss misses[] = {
        {"starts on the plane", Vec(1, 1, 0), Vec(1, 1, -5)},
        {"starts behind", Vec(1, 1, -1), Vec(1, 1, -5)},
        {"stops short", Vec(1, 1, 5), Vec(1, 1, 3)},
        {"moves away", Vec(1, 1, 0.5f), Vec(1, 1, 3)},
    };
    for (const Miss& m : misses) {
        const SphereContact c = CollideMovingSphereFace(m.s, m.e, 1.0f, faces, 0);
        EXPECT_EQ(c.code, 0u) << m.what;
        EXPECT_TRUE(SameVector(c.centre, m.s)) << m.what;
        EXPECT_TRUE(SameVector(c.contact, m.s)) << m.what;
    }
    // Code 8 is a face contact. The sphere of radius 1 sinks from z = 5 and touches when its
    // centre is at z = 1, with the contact straight below at z = 0.
    const SphereContact face = CollideMovingSphereFace(Vec(1, 1, 5), Vec(1, 1, -5), 1.0f, faces, 0);
    EXPECT_EQ(face.code, 8u);
    EXPECT_TRUE(VectorNear(face.centre, Vec(1, 1, 1), 1e-6f));
    EXPECT_TRUE(VectorNear(face.contact, Vec(1, 1, 0), 1e-6f));

    // Down beside edge 0-1: the sphere meets the edge where its centre is 0.5 from the edge line.
    const SphereContact edge = CollideMovingSphereFace(Vec(2, -0.5f, 5), Vec(2, -0.5f, -5), 1.0f, faces, 0);
    EXPECT_EQ(edge.code, 4u);
    // With radius 1 and 0.5 of sideways offset, the height at contact is sqrt(1 - 0.25) =
    // sqrt(0.75), about 0.866.
    EXPECT_TRUE(VectorNear(edge.centre, Vec(2, -0.5f, std::sqrt(0.75f)), 1e-5f));
    EXPECT_TRUE(VectorNear(edge.contact, Vec(2, 0, 0), 1e-5f));

    // Down beyond vertex 1 along the edge's line: a vertex contact.
    const SphereContact vertex =
        CollideMovingSphereFace(Vec(4.5f, -0.25f, 5), Vec(4.5f, -0.25f, -5), 1.0f, faces, 0);
    // The endless line of edge 0-1 would be touched at x = 4.5, past the edge's end at x = 4, so
    // the contact moves to vertex 1 and the code is 16 instead of 4. The contact must equal the
    // corner exactly, hence the tolerance of 0.
    EXPECT_EQ(vertex.code, 16u);
    EXPECT_TRUE(VectorNear(vertex.contact, Vec(4, 0, 0), 0.0f));
    CVector3 gap;
    vertex.centre.Sub(gap, Vec(4, 0, 0));
    // At first contact the centre is exactly one radius away from the vertex.
    EXPECT_NEAR(std::sqrt(gap.LengthSquared()), 1.0f, 1e-5f);
}
