// Face tests on built render meshes, instance boxes of skinned instances, segment-face queries on a
// posed closed mesh, and points projected to the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/matrix3.h"
#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_part.h"
#include "engine/render/mesh_queries.h"
#include "engine/render/render_mesh.h"
#include "engine/render/segment_face_query.h"
#include "engine/scene/db_mesh.h"
#include "tests/engine/core/math_expect.h"

using namespace Zarngen;
using namespace Zarngen::test;

namespace {

// The cube of corners (+-1, +-1, +-1), corner i at x = bit 0, y = bit 1, z = bit 2; two outward faces
// per side, sides in the order -x, +x, -y, +y, -z, +z.
CVector3 CubeCorner(int i) {
    return Vec(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
}
const std::vector<uint16_t> CUBE_FACES = {0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5, 0, 1, 5, 0, 5, 4,
                                          2, 6, 7, 2, 7, 3, 0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6};

DbMesh CubeRecord() {
    DbMesh record;
    record.name = "cube";
    for (int i = 0; i < 8; ++i)
        record.positions.push_back(CubeCorner(i));
    record.faceIndices = CUBE_FACES;
    record.vertexCount = 8;
    record.faceCount = 12;
    record.indexCount = 36;
    return record;
}

CMatrix3 Identity() {
    CMatrix3 m;
    return m.SetIdentity();
}

// The cube placed at (10, 0, 0) by three bones: the first carries corners 0-3, the second none (and
// stands far away), the third, turned a quarter about x, carries corners 4-7.
struct PosedCube {
    SkeletonNode instance;
    CRenderMesh mesh;

    PosedCube() {
        CMatrix3 turned;
        turned.FromAxisAngle(Vec(1, 0, 0), 1.5707964f);
        CQuaternion turn;
        turn.FromMatrix(turned);
        instance.Append(BonePart(nullptr, instance, "first", Identity(), Vec(10, 0, 0), 1.0f, 0));
        instance.Append(BonePart(nullptr, instance, "empty", Identity(), Vec(-500, 300, 0), 1.0f, 0));
        instance.Append(BonePart(nullptr, instance, "third", turned, Vec(10, 0, 0), 1.0f, 0));
        for (int i = 0; i < 8; ++i) {
            CVector3 local = CubeCorner(i);
            if (i >= 4) {
                const CVector3 world = local;
                QuatInverseRotate(local, turn, world);
            }
            mesh.positions.push_back(local);
        }
        mesh.faces = CUBE_FACES;
        mesh.vertexCount = 8;
        mesh.faceCount = 12;
        mesh.boneVertexCounts = {4, 0, 4};
    }
};

std::vector<SegmentFaceHit> calledHits;
void RecordHit(CVector3 point, int32_t face) {
    calledHits.push_back(SegmentFaceHit{point, static_cast<uint16_t>(face)});
}

std::vector<uint16_t> Faces(const std::vector<SegmentFaceHit>& hits) {
    std::vector<uint16_t> faces;
    for (const SegmentFaceHit& h : hits)
        faces.push_back(h.face);
    return faces;
}

} // namespace

TEST(MeshQueries, FaceTestsReadTheBuiltPlanes) {
    CRenderMesh mesh;
    mesh.Build(CubeRecord(), BUILD_FACE_GROUPS);
    ASSERT_EQ(mesh.faceCount, 12u);
    // Into the -x side at (y, z) = (0.3, -0.5): face 1 holds that point.
    const FaceHit front = IntersectFaceSegment(Vec(-5, 0.3f, -0.5f), Vec(5, 0.3f, -0.5f), mesh, 1, 1);
    EXPECT_EQ(front.flags, 9u);
    EXPECT_TRUE(VectorNear(front.point, Vec(-1, 0.3f, -0.5f), 1e-6f));
    EXPECT_EQ(IntersectFaceSegment(Vec(-5, 0.3f, -0.5f), Vec(5, 0.3f, -0.5f), mesh, 0, 1).flags, 0u);
    // Leaving through +x: the back of face 2.
    EXPECT_EQ(IntersectFaceSegment(Vec(-5, 0.3f, -0.5f), Vec(5, 0.3f, -0.5f), mesh, 2, 1).flags, 0u);
    EXPECT_EQ(IntersectFaceSegment(Vec(-5, 0.3f, -0.5f), Vec(5, 0.3f, -0.5f), mesh, 2, 3).flags, 10u);
    const FaceHit sphere = CollideSphereFace(Vec(-1.5f, 0.3f, -0.5f), 1.0f, mesh, 1, 9, 0.001f);
    EXPECT_EQ(sphere.flags, 9u);
    EXPECT_TRUE(VectorNear(sphere.point, Vec(-1, 0.3f, -0.5f), 1e-6f));
    const SphereContact moving =
        CollideMovingSphereFace(Vec(-5, 0.3f, -0.5f), Vec(5, 0.3f, -0.5f), 0.5f, mesh, 1);
    EXPECT_EQ(moving.code, 8u);
    EXPECT_TRUE(VectorNear(moving.centre, Vec(-1.5f, 0.3f, -0.5f), 1e-5f));

    // A mesh built without edge planes offers no face to the face tests.
    CRenderMesh bare;
    bare.Build(CubeRecord(), 0);
    EXPECT_EQ(FacesOf(bare).faceCount, 0u);
    EXPECT_EQ(IntersectFaceSegment(Vec(-5, 0.3f, -0.5f), Vec(5, 0.3f, -0.5f), bare, 1, 3).flags, 0u);
}

TEST(MeshQueries, InstanceBoxFollowsTheBones) {
    PosedCube cube;
    OrientedBox box;
    ComputeInstanceBox(box, *RootTransform, cube.instance, cube.mesh);
    EXPECT_TRUE(VectorNear(box.centre, Vec(10, 0, 0), 1e-5f));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(box.halfExtent[i], 1.0f, 1e-5f);
        EXPECT_TRUE(VectorNear(box.axis[i], Vec(i == 0, i == 1, i == 2), 0.0f));
    }
    EXPECT_NEAR(box.radius, std::sqrt(3.0f), 1e-5f);
    // In the frame of a node standing at (10, 0, 4) with scale 2.
    CTransform reference(*RootTransform, Vec(10, 0, 4), CQuaternion{}, 2.0f);
    ComputeInstanceBox(box, reference, cube.instance, cube.mesh);
    EXPECT_TRUE(VectorNear(box.centre, Vec(0, 0, -2), 1e-5f));
    EXPECT_NEAR(box.halfExtent[0], 0.5f, 1e-5f);

    // Bones that carry nothing: centre 0, half extents of the negative largest float, infinite radius.
    cube.mesh.boneVertexCounts = {0, 0, 0};
    ComputeInstanceBox(box, *RootTransform, cube.instance, cube.mesh);
    EXPECT_TRUE(VectorNear(box.centre, Vec(0, 0, 0), 0.0f));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(box.halfExtent[i], -3.4028235e38f);
    EXPECT_EQ(box.radius, std::numeric_limits<float>::infinity());
}

TEST(MeshQueries, SegmentCrossesAClosedPosedMeshTwice) {
    PosedCube cube;
    CSegmentFaceQuery query;
    const CVector3 start = Vec(5, 0.3f, -0.5f), end = Vec(15, 0.3f, -0.5f);
    struct Case {
        uint32_t mask;
        std::vector<uint16_t> faces;
    };
    const Case cases[] = {{3, {1, 2}}, {1, {1}}, {2, {2}}};
    for (const Case& c : cases) {
        query.FindCrossings(cube.instance, cube.mesh, start, end, c.mask);
        EXPECT_EQ(Faces(query.hits), c.faces) << c.mask;
    }
    query.FindCrossings(cube.instance, cube.mesh, start, end, 3);
    ASSERT_EQ(query.hits.size(), 2u);
    EXPECT_TRUE(VectorNear(query.hits[0].point, Vec(9, 0.3f, -0.5f), 1e-5f));
    EXPECT_TRUE(VectorNear(query.hits[1].point, Vec(11, 0.3f, -0.5f), 1e-5f));
    // Every vertex posed into world space, in the mesh's order.
    ASSERT_EQ(query.posedVertices.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const CVector3 c = CubeCorner(i);
        EXPECT_TRUE(VectorNear(query.posedVertices[i], Vec(c.x + 10, c.y, c.z), 1e-5f)) << i;
    }

    // The callback gets the same hits and the list stays empty.
    calledHits.clear();
    query.FindCrossings(cube.instance, cube.mesh, start, end, 3, RecordHit);
    EXPECT_TRUE(query.hits.empty());
    EXPECT_EQ(Faces(calledHits), (std::vector<uint16_t>{1, 2}));

    // A miss after a hit leaves the list empty; so does a segment that misses the instance's box.
    query.FindCrossings(cube.instance, cube.mesh, start, end, 3);
    query.FindCrossings(cube.instance, cube.mesh, Vec(5, 1.5f, 0), Vec(15, 1.5f, 0), 3);
    EXPECT_TRUE(query.hits.empty());
    query.FindCrossings(cube.instance, cube.mesh, Vec(5, 0.3f, -0.5f), Vec(8.5f, 0.3f, -0.5f), 3);
    EXPECT_TRUE(query.hits.empty());
}

TEST(MeshQueries, ClosestFacesWithinARadius) {
    PosedCube cube;
    CSegmentFaceQuery query;
    const CVector3 start = Vec(5, 0.3f, -0.5f), end = Vec(15, 0.3f, -0.5f);
    // Radius 0: nothing is strictly nearer.
    query.FindClosest(cube.instance, cube.mesh, start, end, 0.0f, 3);
    EXPECT_TRUE(query.hits.empty());
    // The crossed faces at their crossings (distance 0); the other faces lie 0.5 or more away.
    query.FindClosest(cube.instance, cube.mesh, start, end, 0.25f, 3);
    ASSERT_EQ(Faces(query.hits), (std::vector<uint16_t>{1, 2}));
    EXPECT_TRUE(VectorNear(query.hits[0].point, Vec(9, 0.3f, -0.5f), 1e-5f));
    EXPECT_TRUE(VectorNear(query.hits[1].point, Vec(11, 0.3f, -0.5f), 1e-5f));
    // A segment passing 0.5 above the cube reaches, with radius 0.75 only, the two top faces and the two
    // side faces whose top edges it passes over; the box test is grown by the radius, so it is not
    // rejected early.
    query.FindClosest(cube.instance, cube.mesh, Vec(5, 1.5f, 0.25f), Vec(15, 1.5f, 0.25f), 0.5f, 3);
    EXPECT_TRUE(query.hits.empty());
    query.FindClosest(cube.instance, cube.mesh, Vec(5, 1.5f, 0.25f), Vec(15, 1.5f, 0.25f), 0.75f, 3);
    EXPECT_EQ(Faces(query.hits), (std::vector<uint16_t>{1, 2, 6, 7}));
    for (const SegmentFaceHit& hit : query.hits) {
        EXPECT_NEAR(hit.point.y, 1.0f, 1e-5f);
        EXPECT_NEAR(hit.point.z, 0.25f, 1e-5f);
    }
    calledHits.clear();
    query.FindClosest(cube.instance, cube.mesh, Vec(5, 1.5f, 0.25f), Vec(15, 1.5f, 0.25f), 0.75f, 3,
                      RecordHit);
    EXPECT_TRUE(query.hits.empty());
    EXPECT_EQ(Faces(calledHits), (std::vector<uint16_t>{1, 2, 6, 7}));
}

TEST(MeshQueries, ClosestPointsOfSegmentAndTriangle) {
    PointPair pair;
    // Piercing: the crossing twice.
    ClosestPointsSegmentTriangle(pair, Vec(1, 1, 3), Vec(1, 1, -3), Vec(0, 0, 0), Vec(4, 0, 0), Vec(0, 4, 0));
    EXPECT_TRUE(VectorNear(pair.first, Vec(1, 1, 0), 1e-5f));
    EXPECT_TRUE(VectorNear(pair.second, Vec(1, 1, 0), 1e-5f));
    // Passing beside the hypotenuse, above the plane.
    EXPECT_EQ(&ClosestPointsSegmentTriangle(pair, Vec(3, 3, 1), Vec(3, 3, 5), Vec(0, 0, 0), Vec(4, 0, 0),
                                            Vec(0, 4, 0)),
              &pair);
    EXPECT_TRUE(VectorNear(pair.first, Vec(3, 3, 1), 1e-5f));
    EXPECT_TRUE(VectorNear(pair.second, Vec(2, 2, 0), 1e-5f));
}

TEST(MeshQueries, PointsProjectedToTheScreen) {
    CCamera camera;
    CTransform frame(*RootTransform, Vec(0, 0, 5), CQuaternion{}, 2.0f);
    // (1, 1, 2) of the frame lies at (2, 2, 9) in world space, in front of the camera at the origin.
    const PointResult seen = ProjectPointToScreen(camera, frame, Vec(1, 1, 2));
    ASSERT_TRUE(seen.found);
    CVector3 expected;
    camera.Project(expected, Vec(2, 2, 9));
    EXPECT_TRUE(VectorNear(seen.point, expected, 1e-4f));
    EXPECT_NEAR(seen.point.z, 1.0f / 9.0f, 1e-6f);
    // Nearer than the near plane: the point back, not found.
    const PointResult near = ProjectPointToScreen(camera, frame, Vec(0, 0, -2.3f));
    EXPECT_FALSE(near.found);
    EXPECT_TRUE(VectorNear(near.point, Vec(0, 0, -2.3f), 0.0f));
}
