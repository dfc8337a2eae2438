// Render meshes built from generated scene files: copies, planes, welding, prepared tables, box forms,
// SIMD blocks, second-node flags, refusal of broken records, materials and bone binding.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/debug_trace.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_part.h"
#include "engine/render/render_mesh.h"
#include "tests/engine/render/scene_file.h"

namespace Zarngen {
namespace {

using test::CubeRecord;
using test::MeshRecord;
using test::SceneFile;

// Builds meshes from small hand-written records and compares the resulting tables with values
// worked out by hand. Many tests send the record through ThroughFile first, so the scene file's
// writing and reading take part; then Build or BuildRenderMeshFromDb runs, and ExpectInvariants
// checks the rules that hold for a well-formed mesh. Build flag 1 asks for face groups and edge
// planes, 2 for vertex data and 0x10 for second-node flags. Trace text reaches the tests through
// Record and this list, a global because the callback is a plain function pointer.
std::vector<std::string> Traced;
// Storing the text as a string copies it, so the caller's buffer need not outlive the call.
void Record(const char* text) {
    Traced.push_back(text);
}

class RenderMeshTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Traced.clear();
        // The earlier callback is kept and put back in TearDown, so tests outside this fixture do
        // not trace into the list.
        previous = SetTraceCallback(&Record);
    }
    void TearDown() override { SetTraceCallback(previous); }
    TraceCallback previous = nullptr;
};

// The end markers have all bits set, which as a float is a NaN. A NaN compares unequal even to
// itself, so markers have to be compared as bits.
uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

// Signed distance under the convention that a plane holds the points whose dot product with the
// normal equals d. For the plane (0, 0, 1) with d = 2, the point (1, 1, 2) gives 0 and the point
// (0, 0, 5) gives 3.
float PlaneDistance(const DbPlane& p, const CVector3& v) {
    return p.x * v.x + p.y * v.y + p.z * v.z - p.d;
}

// A mesh taken through a generated scene file.
DbMesh ThroughFile(const DbMesh& record, uint32_t version = 11, std::vector<CVector3> oldNormals = {}) {
    SceneFile file;
    file.meshes = {record};
    file.meshVersion = version;
    // One list of normals for the one mesh. The version-5 test is the one that fills it; elsewhere
    // it stays empty.
    file.oldFaceNormals = {oldNormals};
    CSceneDb db = file.Load();
    EXPECT_EQ(db.meshes.size(), 1u);
    // The database is local, so the mesh is returned as a copy.
    return db.meshes.begin()->second;
}

// Everything a built mesh promises its readers, checked against the record it came from.
void ExpectInvariants(const CRenderMesh& mesh, const DbMesh& source, uint32_t buildFlags) {
    const uint32_t n = mesh.vertexCount, f = mesh.faceCount;
    // Names, counts and array sizes use the fatal ASSERT form, which ends the check before a loop
    // could index past a short array. The values themselves use EXPECT, so one run can show
    // several differences.
    ASSERT_EQ(mesh.name, source.name);
    ASSERT_EQ(n, source.vertexCount);
    ASSERT_EQ(f, source.faceCount);
    ASSERT_EQ(mesh.cornerCount, 3 * f);

    // One element more than the positions, to hold the end marker checked after the loop.
    ASSERT_EQ(mesh.positions.size(), n + 1u);
    for (uint32_t i = 0; i < n; ++i) {
        EXPECT_EQ(mesh.positions[i].x, source.positions[i].x);
        EXPECT_EQ(mesh.positions[i].z, source.positions[i].z);
    }
    EXPECT_EQ(Bits(mesh.positions[n].x), 0xFFFFFFFFu);
    EXPECT_EQ(mesh.positions[n].y, 0.0f);
    EXPECT_EQ(mesh.positions[n].z, 0.0f);

    ASSERT_EQ(mesh.faces.size(), 3u * f + 1);
    // The end marker cannot be confused with a corner, since each corner index must be below the
    // vertex count.
    EXPECT_EQ(mesh.faces.back(), 0xFFFF);
    for (uint32_t c = 0; c < 3 * f; ++c)
        ASSERT_LT(mesh.faces[c], n);
    EXPECT_EQ(mesh.auxWords, source.listB);

    ASSERT_EQ(mesh.facePlanes.size(), f + 1u);
    EXPECT_EQ(Bits(mesh.facePlanes[f].x), 0xFFFFFFFFu);
    EXPECT_EQ(mesh.facePlanes[f].y, 0.0f);
    // The end plane differs from the end position here: its z is 1, where the position's is 0.
    EXPECT_EQ(mesh.facePlanes[f].z, 1.0f);
    EXPECT_EQ(mesh.facePlanes[f].d, 0.0f);
    for (uint32_t i = 0; i < f; ++i) {
        const DbPlane& p = mesh.facePlanes[i];
        // The normal must have unit length, or the distances measured in the next loop would be
        // scaled by it.
        EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f, 1e-5f);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(PlaneDistance(p, mesh.positions[mesh.faces[3 * i + k]]), 0.0f, 1e-5f);
    }

    if (buildFlags & BUILD_FACE_GROUPS) {
        EXPECT_TRUE(mesh.flags & MESH_FACE_GROUPS);
        ASSERT_EQ(mesh.faceGroups.size(), f);
        ASSERT_EQ(mesh.edgePlanes.size(), 3u * f);
        for (uint32_t i = 0; i < f; ++i) {
            const DbPlane& face = mesh.facePlanes[i];
            for (int k = 0; k < 3; ++k) {
                const DbPlane& e = mesh.edgePlanes[3 * i + k];
                const CVector3& start = mesh.positions[mesh.faces[3 * i + k]];
                // Edge k runs from corner k to the next one, and the remaining corner lies
                // opposite. For k = 2 the edge goes from corner 2 to corner 0, and corner 1 is the
                // opposite one.
                const CVector3& end = mesh.positions[mesh.faces[3 * i + (k + 1) % 3]];
                const CVector3& other = mesh.positions[mesh.faces[3 * i + (k + 2) % 3]];
                EXPECT_NEAR(e.x * e.x + e.y * e.y + e.z * e.z, 1.0f, 1e-5f);
                // A dot product of zero with the face normal means that the edge plane stands
                // upright on the face.
                EXPECT_NEAR(e.x * face.x + e.y * face.y + e.z * face.z, 0.0f, 1e-5f);
                EXPECT_NEAR(PlaneDistance(e, start), 0.0f, 1e-5f);
                EXPECT_NEAR(PlaneDistance(e, end), 0.0f, 1e-5f);
                EXPECT_GT(PlaneDistance(e, other), 0.0f) << "edge planes point into the face";
            }
        }
    } else {
        EXPECT_FALSE(mesh.flags & MESH_FACE_GROUPS);
        EXPECT_TRUE(mesh.edgePlanes.empty());
    }

    if (buildFlags & BUILD_VERTEX_DATA) {
        EXPECT_TRUE(mesh.flags & MESH_VERTEX_DATA);
        EXPECT_EQ(mesh.groupCount, mesh.groupFaceCounts.size());
        // Each face belongs to exactly one group, so the group counts must add up to the face
        // count.
        EXPECT_EQ(std::accumulate(mesh.groupFaceCounts.begin(), mesh.groupFaceCounts.end(), 0u), f);
        EXPECT_EQ((mesh.flags & MESH_TEXCOORDS) != 0, !mesh.texCoords.empty());
        if (mesh.outputVertexCount) {
            EXPECT_TRUE(mesh.flags & MESH_LIT);
            EXPECT_EQ(mesh.normalCount, mesh.outputVertexCount);
            ASSERT_EQ(mesh.outputPositions.size(), mesh.outputVertexCount);
            // These are two different tables: outputNormals holds an index for each output vertex,
            // normals the vector itself. Both run parallel to outputPositions.
            ASSERT_EQ(mesh.outputNormals.size(), mesh.outputVertexCount);
            ASSERT_EQ(mesh.normals.size(), mesh.outputVertexCount);
            ASSERT_EQ(mesh.cornerVertices.size(), 3u * f);
            ASSERT_EQ(mesh.cornerNormals.size(), 3u * f + 1);
            EXPECT_EQ(mesh.cornerNormals.back(), 0xFFFF);
            // The table may be longer than the number of groups, but not shorter; the sum below
            // covers its whole length.
            ASSERT_GE(mesh.groupVertexCounts.size(), mesh.groupCount);
            EXPECT_EQ(std::accumulate(mesh.groupVertexCounts.begin(), mesh.groupVertexCounts.end(), 0u),
                      mesh.outputVertexCount);
            // Each output vertex lies in the group of the faces that use it.
            std::vector<uint32_t> groupOfOutput;
            // Spreads the counts into one group number per output vertex. Counts of 4, 0, 4 give
            // four zeros followed by four twos, so an empty group takes no room but still uses up
            // its number.
            for (uint32_t g = 0; g < mesh.groupVertexCounts.size(); ++g)
                groupOfOutput.insert(groupOfOutput.end(), mesh.groupVertexCounts[g], g);
            for (uint32_t c = 0; c < 3 * f; ++c) {
                const uint16_t v = mesh.cornerVertices[c];
                ASSERT_LT(v, mesh.outputVertexCount);
                // Both routes from a corner must end at the same position: directly through faces,
                // or through its output vertex.
                EXPECT_EQ(mesh.outputPositions[v], mesh.faces[c]) << "corner " << c;
                EXPECT_EQ(mesh.cornerNormals[c], mesh.outputNormals[v]);
                if (!mesh.faceGroups.empty()) {
                    // Three corners make a face, so corner c belongs to face c / 3.
                    EXPECT_EQ(groupOfOutput[v], mesh.faceGroups[c / 3]);
                }
            }
        } else {
            EXPECT_FALSE(mesh.flags & MESH_LIT);
        }
    }

    // Box forms.
    for (int k = 0; k < 3; ++k) {
        // Each row of boxFrame holds one coordinate: the centre's, followed by that of the three
        // scaled axes. The scaledAxes table stores the same products with the indices swapped, so
        // boxFrame[1][3] equals scaledAxes[2][1].
        const float c = k == 0 ? mesh.centre.x : (k == 1 ? mesh.centre.y : mesh.centre.z);
        EXPECT_EQ(mesh.boxFrame[k][0], c);
        EXPECT_EQ(mesh.boxCentre[k], c);
        for (int i = 0; i < 3; ++i) {
            const CVector3& a = mesh.axes[i];
            const float ak = k == 0 ? a.x : (k == 1 ? a.y : a.z);
            EXPECT_EQ(mesh.boxFrame[k][i + 1], mesh.halfExtents[i] * ak);
            EXPECT_EQ(mesh.scaledAxes[i][k], mesh.halfExtents[i] * ak);
        }
    }

    // Blocks: data, filler, end marker, zeros.
    const std::size_t dataBlocks = ((n + 3) / 4 + 1) / 2 * 2;
    // The array is longer than its contents: nine positions give 16 + 1 = 17 blocks, of which four
    // hold data and one the end marker.
    ASSERT_EQ(mesh.positionBlocks.size(), ((n + 7u) & ~7u) + 1u);
    for (std::size_t b = 0; b < dataBlocks; ++b)
        for (int lane = 0; lane < 4; ++lane) {
            std::size_t i = 4 * b + lane;
            // Two kinds of filler: a block that is partly used repeats the last position, while a
            // block added just to make the count even repeats position 0.
            if (i >= n) i = 4 * b < n ? n - 1 : 0;
            EXPECT_EQ(mesh.positionBlocks[b].x[lane], mesh.positions[i].x);
            EXPECT_EQ(mesh.positionBlocks[b].y[lane], mesh.positions[i].y);
            EXPECT_EQ(mesh.positionBlocks[b].z[lane], mesh.positions[i].z);
        }
    EXPECT_EQ(Bits(mesh.positionBlocks[dataBlocks].x[0]), 0xFFFFFFFFu);
    // Unlike position blocks, plane blocks are not rounded up to an even number, so the end marker
    // comes directly after the last block in use.
    const std::size_t planeData = (f + 3) / 4;
    ASSERT_EQ(mesh.planeBlocks.size(), ((f + 3u) & ~3u) + 1u);
    for (std::size_t b = 0; b < planeData; ++b)
        for (int lane = 0; lane < 4; ++lane) {
            const std::size_t i = std::min<std::size_t>(4 * b + lane, f - 1);
            EXPECT_EQ(mesh.planeBlocks[b].nx[lane], mesh.facePlanes[i].x);
            EXPECT_EQ(mesh.planeBlocks[b].nz[lane], mesh.facePlanes[i].z);
            // A filler lane repeats the last normal but takes the largest finite float as d.
            // Subtracting that leaves a hugely negative distance, so the lane never counts as
            // facing the viewer.
            EXPECT_EQ(mesh.planeBlocks[b].d[lane], 4 * b + lane < f ? mesh.facePlanes[i].d : 3.4028235e38f);
        }
    EXPECT_EQ(Bits(mesh.planeBlocks[planeData].nx[0]), 0xFFFFFFFFu);
}

TEST_F(RenderMeshTest, CubeBuildsFacePlanesEdgePlanesAndWeldedVertices) {
    const DbMesh record = ThroughFile(CubeRecord());
    // Covers neither part, each part alone, both together, and vertex data with second-node flags.
    for (uint32_t buildFlags : {0u, 1u, 2u, 3u, 0x12u}) {
        SCOPED_TRACE(buildFlags);
        CRenderMesh mesh;
        mesh.Build(record, buildFlags);
        ExpectInvariants(mesh, record, buildFlags);
        EXPECT_EQ(mesh.radius, record.bounds.radius);
        // A well-formed record must build without a trace line.
        EXPECT_TRUE(Traced.empty());
        if (buildFlags & BUILD_VERTEX_DATA) {
            // Three flat sides meet at every corner: 24 output vertices, 24 normal indices.
            EXPECT_EQ(mesh.outputVertexCount, 24u);
            // The 36 corners come down to 24 because the two triangles of a side share two
            // corners: six sides with four vertices each, all in the cube's single group.
            EXPECT_EQ(mesh.groupVertexCounts, (std::vector<uint16_t>{24}));
            // The lowest bit means face groups both in the build flags and in the mesh flags,
            // which lets it be masked straight across. Bit 0x10 leaves no trace in the mesh flags.
            EXPECT_EQ(mesh.flags, MESH_VERTEX_DATA | MESH_LIT | (buildFlags & 1u));
            for (uint32_t c = 0; c < 36; ++c) {
                const Vector3Slot& n = mesh.normals[mesh.cornerVertices[c]];
                EXPECT_EQ(n.x, record.cornerNormals[c].x);
                EXPECT_EQ(n.y, record.cornerNormals[c].y);
                EXPECT_EQ(n.z, record.cornerNormals[c].z);
            }
            // Output vertices ascend by position within the one group.
            EXPECT_TRUE(std::is_sorted(mesh.outputPositions.begin(), mesh.outputPositions.end()));
        }
    }
    // The cube is centred on the origin with its sides one unit away, so an outward normal gives d
    // = 1 and an inward one would give -1.
    CRenderMesh mesh;
    mesh.Build(record, 3);
    // Every face normal points out of the cube.
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_NEAR(mesh.facePlanes[i].d, 1.0f, 1e-6f);
}

TEST_F(RenderMeshTest, TwoFaceGroupsSplitSharedPositionsAndShareNormals) {
    // A strip of four faces over positions 0..5; faces 0, 1 in group 0, faces 2, 3 in group 2 (group 1
    // is empty), all with the normal (0, 0, 1). Positions 2 and 3 are used by both groups.
    DbMesh record = MeshRecord("strip", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                               {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5});
    // A group's number is the index of its material name, so the name without faces still holds
    // its place and the third material stays group 2.
    record.materialNames = {"red", "unused", "blue"};
    record.faceMaterials = {0, 0, 2, 2};
    record.cornerNormals.assign(12, CVector3{0, 0, 1});
    // The u coordinate equals the corner's number, so one look at entry 7 later shows whether the
    // corner order was kept.
    for (int c = 0; c < 12; ++c)
        record.texCoords1.push_back(DbPair{float(c), 0.5f});
    record = ThroughFile(record);

    // The name "unused" is deliberately left out of the library, so its slot in the mesh is
    // expected to be null and the later slots not to move up.
    MaterialLibrary materials;
    materials.Insert("red");
    materials.Insert("blue");
    CRenderMesh mesh;
    // Used in place of Build because this call also looks up the material names in the library.
    BuildRenderMeshFromDb(record, mesh, materials, 3);
    ExpectInvariants(mesh, record, 3);
    EXPECT_EQ(mesh.groupFaceCounts, (std::vector<uint16_t>{2, 0, 2}));
    // Group 0 uses positions 0 to 3 and group 2 uses 2 to 5, four each. Positions 2 and 3 appear
    // twice, which makes eight output vertices from six positions.
    EXPECT_EQ(mesh.groupVertexCounts, (std::vector<uint16_t>{4, 0, 4}));
    EXPECT_EQ(mesh.outputPositions, (std::vector<uint16_t>{0, 1, 2, 3, 2, 3, 4, 5}));
    // One normal index per position: the group-2 copies of positions 2 and 3 keep theirs.
    EXPECT_EQ(mesh.outputNormals, (std::vector<uint16_t>{0, 1, 2, 3, 2, 3, 4, 5}));
    EXPECT_EQ(mesh.faceGroups, (std::vector<uint16_t>{0, 0, 2, 2}));
    EXPECT_EQ(mesh.flags, MESH_FACE_GROUPS | MESH_VERTEX_DATA | MESH_LIT | MESH_TEXCOORDS);
    ASSERT_EQ(mesh.texCoords.size(), 12u);
    EXPECT_EQ(mesh.texCoords[7].u, 7.0f);
    ASSERT_EQ(mesh.materials.size(), 3u);
    EXPECT_EQ(mesh.materials[0], materials.Find("red"));
    EXPECT_EQ(mesh.materials[1], nullptr);
    EXPECT_EQ(mesh.materials[2], materials.Find("blue"));

    // A copy shares the materials and owns its arrays.
    CRenderMesh copy = mesh;
    EXPECT_EQ(copy.materials, mesh.materials);
    // Destroying the copy's arrays clears its name and geometry but keeps its material list. The
    // original still has its seven entries, six positions and the end marker.
    copy.DestroyArrays();
    EXPECT_TRUE(copy.name.empty());
    EXPECT_TRUE(copy.positions.empty());
    EXPECT_EQ(copy.materials.size(), 3u);
    EXPECT_EQ(mesh.positions.size(), 7u);
}

TEST_F(RenderMeshTest, GroupsComeFromFaceCountsWhenGroupBytesAreMissing) {
    DbMesh record = MeshRecord("counted", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 1, 3, 2});
    record.materialNames = {"a", "b"};
    // Without a group for each face, the counts are used in face order: the first face goes to
    // group 0, the next to group 1.
    record.materialFaceCounts = {1, 1};
    record.cornerNormals.assign(6, CVector3{0, 0, 1});
    CRenderMesh mesh;
    mesh.Build(ThroughFile(record), 3);
    ExpectInvariants(mesh, record, 3);
    EXPECT_EQ(mesh.faceGroups, (std::vector<uint16_t>{0, 1}));
    // Positions 1 and 2 belong to both faces, but vertices are not shared across groups, so each
    // group has three of its own.
    EXPECT_EQ(mesh.groupVertexCounts, (std::vector<uint16_t>{3, 3}));
}

TEST_F(RenderMeshTest, WeldingJoinsNormalsWithinTolerance) {
    struct Case {
        // The normal of corner 3, which is the second corner to use position 0; the first has the
        // normal (1, 0, 0).
        CVector3 second;
        uint32_t atPositionZero; // output vertices of position 0
    };
    const Case cases[] = {
        {{1, 0, 0.03f}, 1}, // squared difference 0.0009: shared
        {{1, 0, 0.04f}, 2}, // 0.0016: split
        {{1, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second.z);
        DbMesh record = MeshRecord("weld", {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, 0}}, {0, 1, 2, 0, 2, 3});
        record.materialNames = {"m"};
        record.faceMaterials = {0, 0};
        record.cornerNormals = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, c.second, {1, 0, 0}, {1, 0, 0}};
        CRenderMesh mesh;
        mesh.Build(record, 2);
        ExpectInvariants(mesh, record, 2);
        // The three other positions give one output vertex each, so the total is 4 when the
        // normals at position 0 are joined and 5 when they are split.
        EXPECT_EQ(mesh.outputVertexCount, 3 + c.atPositionZero);
        // The first normal seen at a position stands for the entry.
        EXPECT_EQ(mesh.normals[0].z, 0.0f);
    }
}

// The first face's corners lie on one line, so their cross product is zero and gives no direction.
// The build then uses (0, 0, 1), and d becomes 2 because the corners lie at z = 2. The second face
// is a proper triangle that contains the z direction, so its normal has no z part.
TEST_F(RenderMeshTest, CollinearFaceGetsTheUpNormal) {
    const DbMesh record =
        MeshRecord("line", {{0, 0, 2}, {1, 1, 2}, {2, 2, 2}, {0, 0, 0}}, {0, 1, 2, 0, 1, 3});
    CRenderMesh mesh;
    mesh.Build(record, 1);
    EXPECT_EQ(mesh.facePlanes[0].x, 0.0f);
    EXPECT_EQ(mesh.facePlanes[0].y, 0.0f);
    EXPECT_EQ(mesh.facePlanes[0].z, 1.0f);
    EXPECT_EQ(mesh.facePlanes[0].d, 2.0f);
    EXPECT_NEAR(mesh.facePlanes[1].z, 0.0f, 1e-6f);
}

TEST_F(RenderMeshTest, PlanesOfTheRecordAreCopiedAndOldRecordsGetEdgePlanesComputed) {
    DbMesh record = CubeRecord();
    // These planes do not fit a cube at all, so finding them in the mesh proves that they were
    // copied and not computed.
    record.facePlanes.assign(12, DbPlane{0.0f, 1.0f, 0.0f, 5.0f});
    record.edgePlanes.assign(36, DbPlane{1.0f, 0.0f, 0.0f, 6.0f});
    CRenderMesh copied;
    copied.Build(ThroughFile(record), 1);
    // Entries 11 and 35 are the last of the 12 faces and of the 36 edges, which shows that the
    // copy reaches the end.
    EXPECT_EQ(copied.facePlanes[11].d, 5.0f);
    EXPECT_EQ(copied.edgePlanes[35].d, 6.0f);

    // A version-5 record: face planes from its face normals (by the reader), edge planes by the build.
    const DbMesh cube = CubeRecord();
    std::vector<CVector3> oldNormals;
    // The old format has one normal per face. A cube side is flat, so the normal of a face's first
    // corner, number 3 * f, serves for the whole face.
    for (int f = 0; f < 12; ++f)
        oldNormals.push_back(cube.cornerNormals[3 * f]);
    const DbMesh old = ThroughFile(cube, 5, oldNormals);
    EXPECT_TRUE(old.edgePlanes.empty());
    CRenderMesh mesh;
    mesh.Build(old, 1);
    // The edge planes were absent from the record, so the full check here tests the ones that the
    // build worked out itself.
    ExpectInvariants(mesh, old, 1);
}

TEST_F(RenderMeshTest, PositionBlocksFillLanesAndEvenOut) {
    struct Case {
        uint32_t positions;
        std::vector<std::vector<int>> lanes; // position of each lane, block by block, before the end block
    };
    const Case cases[] = {
        {1, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {2, {{0, 1, 1, 1}, {0, 0, 0, 0}}},
        {3, {{0, 1, 2, 2}, {0, 0, 0, 0}}},
        {4, {{0, 1, 2, 3}, {0, 0, 0, 0}}},
        {5, {{0, 1, 2, 3}, {4, 4, 4, 4}}},
        {8, {{0, 1, 2, 3}, {4, 5, 6, 7}}},
        {9, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 8, 8, 8}, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.positions);
        // Each coordinate has its own scale, so swapped axes or positions would be noticed:
        // position 2 is (3, 30, 300).
        std::vector<CVector3> p;
        for (uint32_t i = 0; i < c.positions; ++i)
            p.push_back(CVector3{float(i + 1), float(10 * (i + 1)), float(100 * (i + 1))});
        CRenderMesh mesh;
        // A single face using position 0 three times is enough, as this test looks only at the
        // position blocks.
        mesh.Build(MeshRecord("p", p, {0, 0, 0}), 0);
        ASSERT_EQ(mesh.positionBlocks.size(), ((c.positions + 7u) & ~7u) + 1u);
        for (std::size_t b = 0; b < c.lanes.size(); ++b)
            for (int lane = 0; lane < 4; ++lane) {
                // Turns the expected position index back into its x value, which is the index plus
                // one.
                const float i = float(c.lanes[b][lane] + 1);
                EXPECT_EQ(mesh.positionBlocks[b].x[lane], i);
                EXPECT_EQ(mesh.positionBlocks[b].y[lane], 10 * i);
                EXPECT_EQ(mesh.positionBlocks[b].z[lane], 100 * i);
            }
        // The end block directly follows the expected data blocks. Its first lane alone holds the
        // marker, and the blocks behind it are zero.
        const PositionBlock& end = mesh.positionBlocks[c.lanes.size()];
        EXPECT_EQ(Bits(end.x[0]), 0xFFFFFFFFu);
        EXPECT_EQ(end.x[1], 0.0f);
        for (std::size_t b = c.lanes.size() + 1; b < mesh.positionBlocks.size(); ++b)
            EXPECT_EQ(mesh.positionBlocks[b].z[3], 0.0f);
    }
}

TEST_F(RenderMeshTest, PlaneBlocksFillLanesWithNeverFacingPlanes) {
    // One face leaves three lanes to fill, four fill a block exactly, and six leave two lanes open
    // in the second block.
    for (uint32_t faceCount : {1u, 4u, 6u}) {
        SCOPED_TRACE(faceCount);
        DbMesh record = MeshRecord("f", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {});
        for (uint32_t i = 0; i < faceCount; ++i) {
            record.faceIndices.insert(record.faceIndices.end(), {0, 1, 2});
            // The normal's y and the distance both carry the face's number, so each lane shows
            // which face it came from.
            record.facePlanes.push_back(DbPlane{0.0f, float(i), 1.0f, float(i)});
        }
        // MeshRecord was given no faces, so both counts have to be brought in line with the lists
        // by hand, or the record would be refused.
        record.faceCount = faceCount;
        record.indexCount = 3 * faceCount;
        CRenderMesh mesh;
        mesh.Build(record, 0);
        const std::size_t dataBlocks = (faceCount + 3) / 4;
        ASSERT_EQ(mesh.planeBlocks.size(), ((faceCount + 3) & ~3u) + 1u);
        for (std::size_t b = 0; b < dataBlocks; ++b)
            for (uint32_t lane = 0; lane < 4; ++lane) {
                const uint32_t i = 4 * uint32_t(b) + lane;
                const uint32_t source = std::min(i, faceCount - 1);
                EXPECT_EQ(mesh.planeBlocks[b].ny[lane], float(source));
                EXPECT_EQ(mesh.planeBlocks[b].d[lane], i < faceCount ? float(i) : 3.4028235e38f);
            }
        EXPECT_EQ(Bits(mesh.planeBlocks[dataBlocks].nx[0]), 0xFFFFFFFFu);
    }
}

// A position is flagged when one of its corners has exactly the colour 0x00FF0000. The other
// corners at positions 0 and 5 stay white here, so a single red corner is enough.
TEST_F(RenderMeshTest, OnlyPureRedCornersFollowTheSecondNode) {
    DbMesh record = CubeRecord();
    record.cornerColours.assign(36, 0xFFFFFFFFu);
    record.cornerColours[0] = 0x00FF0000u;  // position 0
    record.cornerColours[4] = 0xFFFF0000u;  // position 3, alpha set: not flagged
    record.cornerColours[35] = 0x00FF0000u; // position 5
    record = ThroughFile(record);
    CRenderMesh mesh;
    mesh.Build(record, 0x12);
    EXPECT_EQ(mesh.secondNodeFlags, (std::vector<uint8_t>{1, 0, 0, 0, 0, 1, 0, 0}));
    CRenderMesh without;
    // The same record without bit 0x10 builds no flag table at all, not one filled with zeros.
    without.Build(record, 0x2);
    EXPECT_TRUE(without.secondNodeFlags.empty());
}

// This record brings its own output vertex tables, so the build takes them over instead of
// welding. The normal index 7 points past the two normals; it is reported once and replaced by 0,
// and the mesh is still built, unlike those of the broken records below.
TEST_F(RenderMeshTest, PreparedTablesAreCopiedAndABadNormalIndexIsReported) {
    DbMesh record = MeshRecord("prepared", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    record.materialNames = {"m"};
    record.materialFaceCounts = {1};
    record.cornerRenderVertices = {2, 0, 1};
    record.materialRenderVertexCounts = {3};
    record.renderVertexSources = {1, 2, 0};
    record.renderVertexNormals = {1, 7, 0}; // 7: no such normal
    record.normals = {{0, 0, 1}, {0, 1, 0}};
    record = ThroughFile(record);
    CRenderMesh mesh;
    mesh.Build(record, 2);
    EXPECT_EQ(Traced, (std::vector<std::string>{"Error\n"}));
    ExpectInvariants(mesh, record, 2);
    EXPECT_EQ(mesh.cornerVertices, (std::vector<uint16_t>{2, 0, 1}));
    EXPECT_EQ(mesh.outputNormals, (std::vector<uint16_t>{1, 0, 0}));
    // Follows each corner through its output vertex: corner 0 uses vertex 2 with normal 0, corner
    // 1 uses vertex 0 with normal 1, and corner 2 uses vertex 1 with the replaced normal 0.
    EXPECT_EQ(mesh.cornerNormals, (std::vector<uint16_t>{0, 1, 0, 0xFFFF}));
    // The record's two distinct normals are spread out to one for each output vertex, hence three.
    ASSERT_EQ(mesh.normals.size(), 3u);
    EXPECT_EQ(mesh.normals[0].y, 1.0f);
    EXPECT_EQ(mesh.normals[1].z, 1.0f); // the stand-in: distinct normal 0
    EXPECT_EQ(mesh.normalCount, 3u);
}

TEST_F(RenderMeshTest, BrokenRecordsBecomeEmptyMeshesWithATraceLine) {
    struct Case {
        const char* what;
        // The part of the build that the case is about. The loop adds 0x13, which contains each
        // value listed here, so in practice the cases run with all three parts switched on.
        uint32_t buildFlags;
        std::function<void(DbMesh&)> breakIt;
    };
    // Gives the cube output vertex tables of matching lengths, with 8 output vertices, so a case
    // that calls it first breaks just the entry it changes afterwards.
    auto prepared = [](DbMesh& m) {
        m.cornerRenderVertices.assign(36, 0);
        m.materialRenderVertexCounts = {8};
        m.renderVertexSources = {0, 1, 2, 3, 4, 5, 6, 7};
        m.renderVertexNormals.assign(8, 0);
        m.normals = {{0, 0, 1}};
    };
    // The cube has 8 positions, 12 faces, 36 corners and one material, so 8 is the first bad
    // position index and 1 the first bad group.
    const Case cases[] = {
        {"face corner past the positions", 0, [](DbMesh& m) { m.faceIndices[7] = 8; }},
        {"corner count not three per face", 0, [](DbMesh& m) { m.indexCount = 35; }},
        {"positions shorter than the count", 0, [](DbMesh& m) { m.vertexCount = 9; }},
        {"faces shorter than the corners", 0, [](DbMesh& m) { m.faceIndices.resize(30); }},
        {"face planes shorter than the faces", 0, [](DbMesh& m) { m.facePlanes.resize(11); }},
        {"corner colours short", 0x10, [](DbMesh& m) { m.cornerColours.assign(10, 0x00FF0000u); }},
        {"group byte past the groups", 1, [](DbMesh& m) { m.faceMaterials[3] = 1; }},
        {"group bytes short", 2, [](DbMesh& m) { m.faceMaterials.resize(5); }},
        {"group face counts over the faces", 2, [](DbMesh& m) { m.materialFaceCounts = {13}; }},
        {"more groups than materials", 2,
         [](DbMesh& m) {
             // The counts do add up to 12 faces, so what is wrong is having two groups for one
             // material. The face bytes are cleared to leave the counts as the source of the
             // groups.
             m.materialFaceCounts = {6, 6};
             m.faceMaterials.clear();
         }},
        {"edge planes short", 1, [](DbMesh& m) { m.edgePlanes.resize(35); }},
        {"texture coordinates short", 2, [](DbMesh& m) { m.texCoords1.resize(35); }},
        {"corner normals short", 2, [](DbMesh& m) { m.cornerNormals.resize(35); }},
        {"vertex bone past the bone names", 2,
         [](DbMesh& m) {
             m.boneNames = {"a", "b", "c"};
             // There is a byte for each of the eight positions, so the length is right and only
             // the value 3 lies past the three names.
             m.vertexBones = {0, 1, 2, 3, 0, 0, 0, 0};
         }},
        {"vertex bones short", 2,
         [](DbMesh& m) {
             m.boneNames = {"a"};
             m.vertexBones = {0, 0};
         }},
        {"output position past the positions", 2,
         [&](DbMesh& m) {
             prepared(m);
             m.renderVertexSources[3] = 8;
         }},
        {"corner vertex past the output vertices", 2,
         [&](DbMesh& m) {
             prepared(m);
             m.cornerRenderVertices[20] = 8;
         }},
        {"output normals short", 2,
         [&](DbMesh& m) {
             prepared(m);
             m.renderVertexNormals.resize(7);
         }},
        {"group vertex counts over the output vertices", 2,
         [&](DbMesh& m) {
             prepared(m);
             m.materialRenderVertexCounts = {9};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Traced.clear();
        DbMesh record = CubeRecord("broken");
        // Planes and texture coordinates are filled to full length first. Several cases shorten
        // them with resize, which would lengthen an empty list instead.
        record.facePlanes.assign(12, DbPlane{});
        record.edgePlanes.assign(36, DbPlane{});
        for (int i = 0; i < 36; ++i)
            record.texCoords1.push_back(DbPair{});
        c.breakIt(record);
        MaterialLibrary materials;
        CRenderMesh mesh;
        mesh.flags = 0x7777; // stale values are replaced
        BuildRenderMeshFromDb(record, mesh, materials, c.buildFlags | 0x13);
        // One trace line per refused record, and it has to name the mesh so that the bad record
        // can be found.
        ASSERT_EQ(Traced.size(), 1u);
        EXPECT_NE(Traced[0].find("\"broken\""), std::string::npos) << Traced[0];
        EXPECT_EQ(mesh.name, "broken");
        EXPECT_EQ(mesh.flags, 0u);
        EXPECT_EQ(mesh.vertexCount, 0u);
        EXPECT_EQ(mesh.faceCount, 0u);
        EXPECT_EQ(mesh.groupCount, 0u);
        EXPECT_EQ(mesh.outputVertexCount, 0u);
        // An emptied mesh still has its end markers, so each of these tables holds exactly one
        // element and a reader that runs up to the marker stops at once.
        ASSERT_EQ(mesh.positions.size(), 1u);
        EXPECT_EQ(Bits(mesh.positions[0].x), 0xFFFFFFFFu);
        EXPECT_EQ(mesh.faces, (std::vector<uint16_t>{0xFFFF}));
        ASSERT_EQ(mesh.facePlanes.size(), 1u);
        EXPECT_EQ(Bits(mesh.facePlanes[0].x), 0xFFFFFFFFu);
        ASSERT_EQ(mesh.positionBlocks.size(), 1u);
        EXPECT_EQ(Bits(mesh.positionBlocks[0].x[0]), 0xFFFFFFFFu);
        ASSERT_EQ(mesh.planeBlocks.size(), 1u);
        EXPECT_EQ(Bits(mesh.planeBlocks[0].nx[0]), 0xFFFFFFFFu);
        EXPECT_TRUE(mesh.secondNodeFlags.empty());
        // This table has an end marker in a built mesh but is left without one here, so an empty
        // list has to be expected.
        EXPECT_TRUE(mesh.cornerNormals.empty());
        EXPECT_TRUE(mesh.edgePlanes.empty());
        // The check called by itself must also reject the record; it answers with a text, and an
        // empty text means that the record is accepted.
        EXPECT_EQ(CheckDbMesh(record, c.buildFlags | 0x13).empty(), false);
    }
    // The unbroken record builds.
    DbMesh record = CubeRecord("fine");
    EXPECT_EQ(CheckDbMesh(record, 0x13), "");
}

TEST_F(RenderMeshTest, LibraryKeepsTheFirstMeshOfAName) {
    MeshLibrary library;
    MaterialLibrary materials;
    const DbMesh cube = CubeRecord();
    auto [first, inserted] = library.Insert(cube.name, CRenderMesh{});
    ASSERT_TRUE(inserted);
    BuildRenderMeshFromDb(cube, first->second, materials, 2);
    // The address is kept to show that the second insertion hands back the very same mesh and not
    // an equal one.
    CRenderMesh* address = &first->second;
    auto [again, insertedAgain] = library.Insert(cube.name, CRenderMesh{});
    EXPECT_FALSE(insertedAgain);
    EXPECT_EQ(&again->second, address);
    // The second insertion offered an empty mesh. The count of 8 shows that it did not replace the
    // one already built.
    EXPECT_EQ(again->second.vertexCount, 8u);
}

// A skinned strip of six positions carried by three bones.
struct SkinnedModel {
    BoneOwner bones;
    CTransform meshNode;
    DbMesh record;

    SkinnedModel() {
        record = MeshRecord("skin", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}, {1, 2, 0}},
                            {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5});
        record.materialNames = {"m"};
        record.faceMaterials.assign(4, 0);
        record.cornerNormals.assign(12, CVector3{0, 0, 1});
        record.boneNames = {"hip", "ghost", "knee"};
        // Each byte is an index into the record's bone names, one for each position: positions 0,
        // 2 and 5 belong to "knee", 1 and 4 to "hip", 3 to "ghost".
        record.vertexBones = {2, 0, 2, 1, 0, 2}; // "ghost" is no bone of the owner
        record.cornerColours.assign(12, 0xFFFFFFFFu);
        record.cornerColours[0] = 0x00FF0000u; // position 0 follows the second node
        record = ThroughFile(record);

        CMatrix3 identity;
        identity.SetIdentity();
        CMatrix3 turn;
        turn.FromAxisAngle(CVector3{0, 0, 1}, 0.5f);
        // The hip must be appended first, because the knee is constructed from parts[0] as its
        // parent. This also fixes the numbers the test expects, hip 0 and knee 1.
        bones.Append(BonePart(nullptr, bones, "hip", identity, CVector3{0.5f, 0, 0}, 1.0f, 1));
        bones.Append(BonePart(nullptr, bones.parts[0], "knee", turn, CVector3{0, 1, 0}, 2.0f, 1));
        // The mesh node is moved, turned and scaled, so the binding must account for all three;
        // with a plain node, a forgotten step could go unnoticed.
        meshNode.SetPosition(*RootTransform, CVector3{3, 0, 0});
        CQuaternion q;
        meshNode.SetRotation(*RootTransform, q.SetAxisAngle(CVector3{0, 1, 0}, 0.25f));
        const float half = 0.5f;
        meshNode.SetScale(*RootTransform, half);
    }
};

// Applies scale, then rotation, then translation; another order would give a different point.
// UpdateWorld comes first so that the world values read below are current.
CVector3 WorldOf(const CTransform& frame, const CVector3& p) {
    frame.UpdateWorld();
    CVector3 scaled, rotated, world;
    QuatRotate(rotated, frame.worldRotation, p.Scale(scaled, frame.worldScale));
    return rotated.Add(world, frame.worldPosition);
}

TEST_F(RenderMeshTest, BindingReexpressesPositionsPerBoneAndSortsThem) {
    SkinnedModel model;
    CRenderMesh mesh;
    mesh.Build(model.record, 0x12);
    // World points are noted per corner and not per position, because binding renumbers the
    // positions while the corners keep their order.
    std::vector<CVector3> worldBefore;
    for (uint32_t c = 0; c < 12; ++c)
        worldBefore.push_back(WorldOf(model.meshNode, mesh.positions[mesh.faces[c]]));

    mesh.BindToBones(model.meshNode, model.bones);
    // Bytes 0 and 1 ("hip", "ghost") go to bone 0, byte 2 ("knee") to bone 1.
    EXPECT_EQ(mesh.boneVertexCounts, (std::vector<uint16_t>{3, 3}));
    // The bytes change meaning here: before binding they index the record's bone names, afterwards
    // the owner's bone parts.
    EXPECT_EQ(mesh.vertexBones, (std::vector<uint8_t>{0, 0, 0, 1, 1, 1}));
    EXPECT_TRUE(mesh.boneNames.empty());
    // Old positions 1, 3, 4 (bone 0) then 0, 2, 5 (bone 1).
    EXPECT_EQ(mesh.faces, (std::vector<uint16_t>{3, 0, 4, 4, 0, 1, 4, 1, 2, 2, 1, 5, 0xFFFF}));
    // The output vertices keep their own order; just the positions they refer to are renumbered,
    // which leaves cornerVertices valid.
    EXPECT_EQ(mesh.outputPositions, (std::vector<uint16_t>{3, 0, 4, 1, 2, 5}));
    // Per-position flags move with their positions.
    EXPECT_EQ(mesh.secondNodeFlags, (std::vector<uint8_t>{0, 0, 0, 1, 0, 0}));
    ASSERT_EQ(mesh.positions.size(), 7u);
    EXPECT_EQ(Bits(mesh.positions[6].x), 0xFFFFFFFFu);
    for (uint32_t c = 0; c < 12; ++c) {
        EXPECT_EQ(mesh.outputPositions[mesh.cornerVertices[c]], mesh.faces[c]);
        const uint16_t v = mesh.faces[c];
        // A bound position is relative to its bone, so it is taken back to the world through that
        // bone's frame and must land where the mesh node had put it.
        const CVector3 world = WorldOf(model.bones.parts[mesh.vertexBones[v]], mesh.positions[v]);
        EXPECT_NEAR(world.x, worldBefore[c].x, 1e-5f);
        EXPECT_NEAR(world.y, worldBefore[c].y, 1e-5f);
        EXPECT_NEAR(world.z, worldBefore[c].z, 1e-5f);
    }

    // A second call changes nothing.
    const std::vector<CVector3> bound = mesh.positions;
    mesh.BindToBones(model.meshNode, model.bones);
    EXPECT_EQ(mesh.positions[2].x, bound[2].x);
    EXPECT_EQ(mesh.boneVertexCounts, (std::vector<uint16_t>{3, 3}));
}

TEST_F(RenderMeshTest, BindingNeedsBonesBytesAndNames) {
    SkinnedModel model;
    BoneOwner noBones;
    CRenderMesh mesh;
    mesh.Build(model.record, 0x12);
    // An owner without bones leaves the mesh unbound: no counts appear and the three names remain,
    // so the data for a later binding is still there.
    mesh.BindToBones(model.meshNode, noBones);
    EXPECT_TRUE(mesh.boneVertexCounts.empty());
    EXPECT_EQ(mesh.boneNames.size(), 3u);

    // A bone byte past the names (changed after the build) goes to the first bone part.
    CRenderMesh changed;
    changed.Build(model.record, 0x12);
    changed.vertexBones[5] = 9;
    changed.BindToBones(model.meshNode, model.bones);
    // Position 5 moves from the knee to the first bone, so the counts change from 3 and 3 to 4 and
    // 2.
    EXPECT_EQ(changed.boneVertexCounts, (std::vector<uint16_t>{4, 2}));

    CRenderMesh rigid;
    rigid.Build(CubeRecord(), 0x12);
    // The cube has no bone names or bytes, so binding must leave it alone even though the owner
    // has bones; its first position keeps x = -1.
    rigid.BindToBones(model.meshNode, model.bones);
    EXPECT_TRUE(rigid.boneVertexCounts.empty());
    EXPECT_EQ(rigid.positions[0].x, -1.0f);
}

} // namespace
} // namespace Zarngen
