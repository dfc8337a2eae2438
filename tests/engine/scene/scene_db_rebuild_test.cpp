/*
 * Checks the data that a scene database derives from its raw contents, and the text it dumps. The
 * tests build meshes, animations or whole databases in memory, run one operation on them in place
 * and compare the outcome with values worked out by hand. Since ComputeMeshDerivedData and Rebuild
 * overwrite or empty their input lists, the mesh tests keep an untouched copy to compare against.
 * Cube supplies most meshes, and its face and corner order matters: tests single out face 11 and
 * corners 33 to 35. The dump tests compare exact strings, spaces included.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/core/exception.h"
#include "engine/scene/scene_db.h"

namespace Zarngen {
namespace {

// Cube of eight corners (bit 0: +x, bit 1: +y, bit 2: +z), two faces per
// side, each corner normal the normal of its side.
DbMesh Cube() {
    DbMesh m;
    m.name = "cube";
    m.materialNames = {"only"};
    // The bits of the vertex number choose the signs, so vertex 5 (bits 0 and 2) lies at (1, -1,
    // 1).
    for (int v = 0; v < 8; ++v)
        m.positions.push_back(CVector3{v & 1 ? 1.0f : -1.0f, v & 2 ? 1.0f : -1.0f, v & 4 ? 1.0f : -1.0f});
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            const int bit = 1 << axis;
            const int other1 = 1 << ((axis + 1) % 3);
            const int other2 = 1 << ((axis + 2) % 3);
            const int base = side ? bit : 0;
            // The four corners run around the side, changing one bit per step. For axis 0, side 1
            // the base is 1, and a, b, c, d are 1, 3, 7, 5.
            const std::uint16_t a = base, b = base | other1, c = base | other1 | other2, d = base | other2;
            CVector3 n{0, 0, 0};
            (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = side ? 1.0f : -1.0f;
            // Two triangles share the diagonal a-c. Indexes and normals are pushed in pairs, so
            // corner c of the mesh finds its normal at the same position as its index.
            for (std::uint16_t i : {a, b, c, a, c, d}) {
                m.faceIndices.push_back(i);
                m.cornerNormals.push_back(n);
            }
            m.faceMaterials.push_back(0);
            m.faceMaterials.push_back(0);
        }
    }
    // The counts are separate from the lists and must agree with them: 12 faces of 3 corners make
    // 36 indexes. BadIndexesNameTheMesh breaks this agreement on purpose.
    m.vertexCount = 8;
    m.faceCount = 12;
    m.indexCount = 36;
    m.facePlanes.resize(12);
    return m;
}

// Every corner's render vertex has the corner's position and normal.
void ExpectConsistent(const DbMesh& before, const DbMesh& after) {
    // An ASSERT here ends only this helper, not the calling test; it keeps the loop from indexing
    // past the list.
    ASSERT_EQ(after.cornerRenderVertices.size(), before.indexCount);
    for (std::size_t c = 0; c < before.indexCount; ++c) {
        // The path under test goes from corner to render vertex, and from there to a source vertex
        // and a normal. The expected values come from the copy made before the rebuild, because
        // the rebuilt mesh has lost its corner normals and may have renumbered its vertices.
        const std::uint16_t rv = after.cornerRenderVertices[c];
        ASSERT_LT(rv, after.renderVertexSources.size());
        const CVector3& p = after.positions[after.renderVertexSources[rv]];
        const CVector3& q = before.positions[before.faceIndices[c]];
        // Exact comparison is meant: positions and normals should be carried over, not
        // recalculated.
        EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << c;
        const CVector3& n = after.normals[after.renderVertexNormals[rv]];
        const CVector3& m = before.cornerNormals[c];
        EXPECT_TRUE(n.x == m.x && n.y == m.y && n.z == m.z) << c;
    }
}

TEST(SceneDbRebuild, CubeSplitsIntoTwentyFourRenderVertices) {
    const DbMesh cube = Cube();
    DbMesh m = cube;
    ComputeMeshDerivedData(m);
    EXPECT_EQ(m.materialFaceCounts, (std::vector<std::uint16_t>{12}));
    EXPECT_EQ(m.materialRenderVertexCounts, (std::vector<std::uint16_t>{24}));
    // A side has six corners, but the two triangles agree on vertex and normal at both ends of the
    // diagonal. That leaves 4 per side, and 6 x 4 = 24.
    EXPECT_EQ(m.renderVertexSources.size(), 24u);
    // There are 24 normals although the cube has only six directions, so equal normals at
    // different vertices are not pooled.
    EXPECT_EQ(m.normals.size(), 24u);
    EXPECT_TRUE(m.cornerNormals.empty());
    // Render vertices follow the vertices in order, three sides each.
    for (std::size_t rv = 0; rv < 24; ++rv)
        EXPECT_EQ(m.renderVertexSources[rv], rv / 3);
    ExpectConsistent(cube, m);
    EXPECT_EQ(m.vertexCount, 8u);
}

TEST(SceneDbRebuild, SecondMaterialAddsRenderVerticesAfterTheFirst) {
    DbMesh cube = Cube();
    cube.materialNames.push_back("second");
    // Faces 10 and 11 form the last side, with vertices 4, 5, 7 and 4, 7, 6.
    cube.faceMaterials[11] = 1; // second triangle of the last side
    DbMesh m = cube;
    ComputeMeshDerivedData(m);
    EXPECT_EQ(m.materialFaceCounts, (std::vector<std::uint16_t>{11, 1}));
    // Face 10 still needs vertices 4 and 7 for the first material, so that material loses only the
    // render vertex at 6: 24 - 1 = 23. The second material shares none with it and gets three of
    // its own.
    EXPECT_EQ(m.materialRenderVertexCounts, (std::vector<std::uint16_t>{23, 3}));
    EXPECT_EQ(m.normals.size(), 24u); // two of its three groups already had normals
    ExpectConsistent(cube, m);
    // Corners 33 to 35 belong to face 11 (11 x 3 = 33). Their render vertices must be numbered
    // after the 23 of the first material.
    for (int k = 0; k < 3; ++k)
        EXPECT_GE(m.cornerRenderVertices[33 + k], 23);
}

TEST(SceneDbRebuild, MaterialFaceCountsGroupFacesWithoutFaceMaterials) {
    DbMesh cube = Cube();
    cube.materialNames.push_back("second");
    cube.faceMaterials.clear();
    // With no material per face, the counts are handed out in face order: faces 0 to 10 take
    // material 0 and face 11 takes material 1, which is the split of the previous test.
    cube.materialFaceCounts = {11, 1};
    DbMesh m = cube;
    ComputeMeshDerivedData(m);
    EXPECT_EQ(m.materialRenderVertexCounts, (std::vector<std::uint16_t>{23, 3}));
    cube.faceMaterials = std::vector<std::uint8_t>(12, 0);
    cube.faceMaterials[11] = 1;
    ExpectConsistent(cube, m);

    // Neither list: every face takes material 0.
    DbMesh none = Cube();
    none.faceMaterials.clear();
    ComputeMeshDerivedData(none);
    EXPECT_EQ(none.materialFaceCounts, (std::vector<std::uint16_t>{12}));
    EXPECT_EQ(none.materialRenderVertexCounts, (std::vector<std::uint16_t>{24}));
}

TEST(SceneDbRebuild, CornerNormalsWithinTheThresholdShareARenderVertex) {
    // Two faces around the edge 0-2; the second face's corner at vertex 0 leans by d.
    struct Case {
        float squaredLean;
        // Four means one render vertex per vertex; five means that vertex 0 was split in two.
        std::size_t renderVertices;
    } cases[] = {{0.0009f, 4}, {0.0011f, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.squaredLean);
        DbMesh m;
        m.name = "pair";
        m.materialNames = {"only"};
        m.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        m.faceIndices = {0, 1, 2, 0, 2, 3};
        const CVector3 up{0, 0, 1};
        // The fourth entry is the second face's corner at vertex 0. It is left unnormalized so
        // that it differs from up by exactly (d, 0, 0). With d squared at 0.0009 the corners merge
        // and at 0.0011 they do not, so the limit lies between.
        m.cornerNormals = {up, up, up, CVector3{std::sqrt(c.squaredLean), 0, 1}, up, up};
        m.faceMaterials = {0, 0};
        m.vertexCount = 4;
        m.faceCount = 2;
        m.indexCount = 6;
        m.facePlanes.resize(2);
        ComputeMeshDerivedData(m);
        EXPECT_EQ(m.renderVertexSources.size(), c.renderVertices);
    }
}

TEST(SceneDbRebuild, UnusedVerticesAreDropped) {
    DbMesh m;
    m.name = "tri";
    // No face uses vertex 1. Its position and its bone 9 are odd values that would show up if it
    // survived.
    m.positions = {{0, 0, 0}, {5, 5, 5}, {1, 0, 0}, {0, 1, 0}};
    m.vertexBones = {0, 9, 1, 2};
    m.vertexCount = 4;
    m.faceCount = 1;
    m.indexCount = 3;
    m.faceIndices = {3, 0, 2};
    ComputeMeshDerivedData(m);
    EXPECT_EQ(m.vertexCount, 3u);
    ASSERT_EQ(m.positions.size(), 3u);
    EXPECT_EQ(m.positions[1].x, 1.0f);
    EXPECT_EQ(m.vertexBones, (std::vector<std::uint8_t>{0, 1, 2}));
    // The remaining vertices close up in their old order: 0 stays 0, 2 becomes 1 and 3 becomes 2,
    // which turns 3, 0, 2 into 2, 0, 1.
    EXPECT_EQ(m.faceIndices, (std::vector<std::uint16_t>{2, 0, 1}));
    EXPECT_TRUE(m.cornerRenderVertices.empty()); // no corner normals
}

TEST(SceneDbRebuild, BadIndexesNameTheMesh) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. Each damages one
        // list or count and leaves the rest of the cube consistent; index 8, for instance, is one
        // past the last vertex.
        void (*damage)(DbMesh&);
    } cases[] = {
        {"face index", [](DbMesh& m) { m.faceIndices[4] = 8; }},
        {"vertex count", [](DbMesh& m) { m.vertexCount = 9; }},
        {"face count", [](DbMesh& m) { m.faceCount = 13; }},
        {"index count", [](DbMesh& m) { m.indexCount = 40; }},
        {"corner normals", [](DbMesh& m) { m.cornerNormals.resize(20); }},
        {"face materials", [](DbMesh& m) { m.faceMaterials.resize(3); }},
        {"vertex bones",
         [](DbMesh& m) {
             // Cube leaves this list empty, which is accepted; a list that is present needs one
             // entry per vertex, and here two stand against eight.
             m.vertexBones = {1, 2};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DbMesh m = Cube();
        c.damage(m);
        try {
            ComputeMeshDerivedData(m);
            // Reached only when the damage went unnoticed. The handler then checks that the
            // message quotes the mesh's name.
            ADD_FAILURE();
        } catch (const CException& e) {
            EXPECT_NE(std::string(e.what()).find("\"cube\""), std::string::npos) << e.what();
        }
    }
}

CQuaternion AboutZ(float angle) {
    CQuaternion q;
    q.SetAxisAngle(CVector3{0, 0, 1}, angle);
    return q;
}

// Compares component by component, so q and -q count as different although they describe the same
// rotation.
void ExpectNear(const CQuaternion& a, const CQuaternion& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
    EXPECT_NEAR(a.w, b.w, 1e-5f);
}

TEST(SceneDbRebuild, PositionTangents) {
    DbAnimation a;
    a.positionKeys = {DbPosKey{0, {0, 0, 0}, {}, {}, {}}, DbPosKey{10, {10, 0, 0}, {}, {}, {}},
                      DbPosKey{40, {40, 0, 0}, {}, {}, {}}};
    // A marker value, which shows below that the calculation leaves this field alone.
    a.positionKeys[0].inTangent = CVector3{7, 7, 7};
    ComputeAnimationTangents(a);
    EXPECT_EQ(a.positionKeys[0].outTangent.x, 20.0f);       // 2 x dN
    EXPECT_EQ(a.positionKeys[0].inTangent.x, 7.0f);         // the first key has no incoming tangent
    EXPECT_FLOAT_EQ(a.positionKeys[1].inTangent.x, 10.0f);  // 0.5 x (5 + 15)
    // The factors 0.5 and 1.5 match the spans of 10 and 30 frames on either side of the key,
    // divided by their mean of 20.
    EXPECT_FLOAT_EQ(a.positionKeys[1].outTangent.x, 30.0f); // 1.5 x (5 + 15)
    EXPECT_EQ(a.positionKeys[2].inTangent.x, 60.0f);        // 2 x dP

    // Continuity 0.5 and bias 0.25 on every key.
    for (auto& k : a.positionKeys)
        k.params = DbTcbParams{0.5f, 0.25f, 0.0f, 0.0f, 0.0f};
    // Running again on the same keys is fine: the expected results depend on values, times and
    // parameters, not on the tangents of the first run.
    ComputeAnimationTangents(a);
    // First: (2 - 0.5) (1 - c)(1 - b) dN; last: (2 - 0.5) (1 - c)(1 + b) dP.
    EXPECT_FLOAT_EQ(a.positionKeys[0].outTangent.x, 5.625f);
    // 1.5 x 0.5 x 1.25 x 30 = 28.125, and for the first key above 1.5 x 0.5 x 0.75 x 10 = 5.625.
    EXPECT_FLOAT_EQ(a.positionKeys[2].inTangent.x, 28.125f);
    // Inner: fin' 0.75 x (0.3125 dP + 0.5625 dN), fout' 1.25 x (0.9375 dP + 0.1875 dN).
    EXPECT_FLOAT_EQ(a.positionKeys[1].inTangent.x, 15.0f);
    // Continuity 0.5 moves the span factors halfway towards 1, from 0.5 to 0.75 and from 1.5 to
    // 1.25. The sum is 1.25 x (9.375 + 5.625) = 18.75.
    EXPECT_FLOAT_EQ(a.positionKeys[1].outTangent.x, 18.75f);

    // Tension 1 flattens every tangent.
    for (auto& k : a.positionKeys)
        k.params.tension = 1;
    ComputeAnimationTangents(a);
    EXPECT_EQ(a.positionKeys[1].outTangent.x, 0.0f);
    EXPECT_EQ(a.positionKeys[2].inTangent.x, 0.0f);
}

TEST(SceneDbRebuild, RotationControls) {
    const float quarter = 1.5707964f;
    DbAnimation a;
    for (int i = 0; i < 3; ++i) {
        DbRotKey k;
        k.time = 10 * i;
        // The keys stand at no turn, a quarter turn and a half turn, ten frames apart, so the
        // spacing in time adds no correction.
        k.value = AboutZ(quarter * static_cast<float>(i));
        a.rotationKeys.push_back(k);
    }
    ComputeAnimationTangents(a);
    // Evenly spaced turns about one axis: the inner key's controls are the key.
    ExpectNear(a.rotationKeys[1].inControl, a.rotationKeys[1].value);
    ExpectNear(a.rotationKeys[1].outControl, a.rotationKeys[1].value);
    ExpectNear(a.rotationKeys[0].outControl, a.rotationKeys[0].value);
    // The outer controls of the end keys mirror the neighbouring key: a quarter turn before the
    // first key here, and a quarter turn beyond the last one below.
    ExpectNear(a.rotationKeys[0].inControl, AboutZ(-quarter));
    ExpectNear(a.rotationKeys[2].inControl, a.rotationKeys[2].value);
    ExpectNear(a.rotationKeys[2].outControl, AboutZ(3 * quarter));

    // Continuity 0.5 and bias 0.25: each control turns about z by its factors times the logs
    // (a quarter turn's log is an eighth of a turn).
    for (auto& k : a.rotationKeys)
        k.params = DbTcbParams{0.5f, 0.25f, 0.0f, 0.0f, 0.0f};
    ComputeAnimationTangents(a);
    const float eighth = quarter / 2;
    // First key: kQ 0.46875 and kR 0.09375 out, kO 0.46875 and kP 0.84375 in.
    ExpectNear(a.rotationKeys[0].outControl, AboutZ(-0.5625f * eighth));
    // The two factors add up: 0.46875 + 0.84375 = 1.3125, and for the control above 0.46875 +
    // 0.09375 = 0.5625.
    ExpectNear(a.rotationKeys[0].inControl, AboutZ(-1.3125f * eighth));
    // Inner key: kQ 0.9375 and 1 - kR 0.8125 out, 1 - kO 0.6875 and kP 0.5625 in.
    ExpectNear(a.rotationKeys[1].outControl, AboutZ(quarter + 0.125f * eighth));
    // At an inner key the neighbours pull in opposite directions, so the factors are subtracted:
    // 0.6875 - 0.5625 and 0.9375 - 0.8125 both give 0.125.
    ExpectNear(a.rotationKeys[1].inControl, AboutZ(quarter + 0.125f * eighth));
    // Last key: u = 1.5, n = 0.5; kQ 1.40625, kR 0.28125, kO 0.15625, kP 0.28125.
    ExpectNear(a.rotationKeys[2].outControl, AboutZ(2 * quarter + 1.6875f * eighth));
    ExpectNear(a.rotationKeys[2].inControl, AboutZ(2 * quarter + 0.4375f * eighth));
}

TEST(SceneDbRebuild, SingleKeysGetNoTangents) {
    DbAnimation a;
    // With no neighbour there is no difference to take, so the markers 4 and 5, and the control
    // set below, must come through unchanged.
    a.positionKeys = {DbPosKey{0, {1, 2, 3}, {4, 4, 4}, {5, 5, 5}, {}}};
    DbRotKey r;
    r.inControl = CQuaternion{1, 0, 0, 0};
    a.rotationKeys = {r};
    ComputeAnimationTangents(a);
    EXPECT_EQ(a.positionKeys[0].inTangent.x, 4.0f);
    EXPECT_EQ(a.positionKeys[0].outTangent.x, 5.0f);
    EXPECT_EQ(a.rotationKeys[0].inControl.x, 1.0f);
}

CSceneDb AnimatedDb() {
    CSceneDb db;
    db.version = 4;
    DbAnimation a;
    a.positionKeys = {DbPosKey{0, {1, 0, 0}, {}, {}, {}}, DbPosKey{5, {2, 0, 0}, {}, {}, {}}};
    a.rotationKeys.resize(3);
    a.scaleKeys = {DbScaleKey{2, {3, 3, 3}, {}}};
    // An old sample at time 9, a time that no key has, so the tests can tell whether samples were
    // kept or made anew.
    a.positionSamples = {DbVecSample{9, {9, 9, 9}}};
    a.eventKeys = {{1, "e"}};
    a.morphKeys.resize(1);
    db.animations["a"] = a;
    db.meshes["cube"] = Cube();
    return db;
}

TEST(SceneDbRebuild, RebuildOptions) {
    CSceneDb keep = AnimatedDb();
    // With option 0 the keys stay and get tangents, and the old sample remains. The first outgoing
    // tangent is 2 x (2 - 1) = 2.
    keep.Rebuild(0);
    EXPECT_EQ(keep.version, 11u);
    const DbAnimation& k = keep.animations["a"];
    EXPECT_EQ(k.positionKeys.size(), 2u);
    EXPECT_EQ(k.positionKeys[0].outTangent.x, 2.0f);
    ASSERT_EQ(k.positionSamples.size(), 1u);
    EXPECT_EQ(k.positionSamples[0].time, 9);
    const DbMesh& mesh = keep.meshes["cube"];
    // Once the render vertices exist, the lists they were built from are emptied.
    EXPECT_TRUE(mesh.facePlanes.empty() && mesh.faceMaterials.empty() && mesh.cornerNormals.empty());
    EXPECT_EQ(mesh.renderVertexSources.size(), 24u);

    CSceneDb compact = AnimatedDb();
    // With option 1 the keys become samples and are then emptied. The two position samples replace
    // the old one instead of joining it, or there would be three.
    compact.Rebuild(1);
    const DbAnimation& c = compact.animations["a"];
    EXPECT_TRUE(c.positionKeys.empty() && c.rotationKeys.empty() && c.scaleKeys.empty());
    ASSERT_EQ(c.positionSamples.size(), 2u);
    EXPECT_EQ(c.positionSamples[1].time, 5);
    EXPECT_EQ(c.positionSamples[1].value.x, 2.0f);
    EXPECT_EQ(c.rotationSamples.size(), 3u);
    ASSERT_EQ(c.scaleSamples.size(), 1u);
    EXPECT_EQ(c.scaleSamples[0].value.x, 3.0f);
    // Event and morph keys have no sampled form here and stay as they are.
    EXPECT_EQ(c.eventKeys.size(), 1u);
    EXPECT_EQ(c.morphKeys.size(), 1u);
}

TEST(SceneDbRebuild, ABadMeshLeavesTheDatabaseAsItWas) {
    CSceneDb db = AnimatedDb();
    DbMesh bad = Cube();
    bad.name = "zz";
    bad.faceIndices[4] = 8;
    db.meshes["zz"] = bad; // rebuilt after "cube"
    db.version = 10;
    EXPECT_THROW(db.Rebuild(1), CException);
    EXPECT_EQ(db.version, 10u);
    const DbMesh& cube = db.meshes["cube"];
    // The cube comes first in key order and is sound, yet it must still hold its 36 corner
    // normals: nothing may be changed in the database until the whole rebuild has succeeded.
    EXPECT_EQ(cube.cornerNormals.size(), 36u) << "the mesh before the bad one was stripped";
    EXPECT_TRUE(cube.renderVertexSources.empty());
    EXPECT_EQ(db.animations["a"].positionKeys.size(), 2u);
    EXPECT_EQ(db.animations["a"].positionSamples.size(), 1u);
}

std::string Dump(const CSceneDb& db) {
    std::ostringstream out;
    DumpSceneDb(out, db);
    return out.str();
}

const std::string kSep = "\n" + std::string(80, '-') + "\n";

TEST(SceneDbDump, EmptyDatabase) {
    // Sections without entries leave out their headings too; only the environment section, which
    // carries the version, is printed.
    EXPECT_EQ(Dump(CSceneDb{}), kSep + "Environnement :\n\n.db version : 0\n\n");
}

DbNode Node(const std::string& name, const std::string& mesh, const std::string& parent,
            std::uint32_t flags = 0) {
    DbNode n;
    n.name = name;
    n.meshName = mesh;
    n.parentName = parent;
    n.flags = flags;
    return n;
}

TEST(SceneDbDump, EverySection) {
    CSceneDb db;
    db.version = 11;
    db.environment["author"] = "me";
    DbMaterial wood;
    wood.names[2] = "wood.tga";
    // The dump lists flags in its own fixed order, so tile comes before opacity in the expected
    // text.
    wood.flags = DBMAT_OPACITY | DBMAT_TILE | DBMAT_MIPMAP;
    wood.transparency = 0.25f;
    db.materials["wood"] = wood;
    db.materials["glass"].transparency = 1.0f / 3.0f;
    db.meshes["box"].vertexCount = 8;
    db.meshes["box"].faceCount = 12;
    db.meshes["tri"].vertexCount = 3;
    db.meshes["tri"].faceCount = 1;
    db.nodes["root"] = Node("root", "box", "", 1);
    db.nodes["arm"] = Node("arm", "tri", "root");
    // Only bit 0 of the flags prints "(s)": root has 1 and hand has 3, while arm has 0 and prints
    // none. The nodes appear by parentage, not in key order, which would put arm first.
    db.nodes["hand"] = Node("hand", "", "arm", 3);
    DbAnimation walk;
    walk.frameCount = 20;
    walk.rotationKeys.resize(2);
    walk.positionKeys.resize(1);
    // Keys win over samples in the printed count: walk shows 1 p despite its seven samples, while
    // idle has no keys and shows its 3 samples.
    walk.positionSamples.resize(7);
    walk.morphKeys.resize(1);
    db.animations["walk"] = walk;
    DbAnimation idle;
    idle.frameCount = 5;
    idle.positionSamples.resize(3);
    db.animations["idle"] = idle;
    db.cameras["cam"] = DbCamera{};
    DbLight lamp;
    // Colours are packed with alpha in the top byte but printed as red, green, blue, alpha, so
    // 0x80FF0000 gives 255 0 0 128.
    lamp.ambient = 0x80FF0000;
    lamp.diffuse = 0xFF00FF00;
    lamp.specular = 0x01020304;
    db.lights["lamp"] = lamp;
    EXPECT_EQ(
        Dump(db),
        kSep + "Environnement :\n\n.db version : 11\n\nauthor : me\n" + kSep +
            "Materials :\n\nglass :  0.333333\nwood : wood.tga tile opacity mipmap 0.25\n" + kSep +
            "Meshes :\n\nbox : 8 vertices, 12 faces\ntri : 3 vertices, 1 faces\n\n11 vertices, 13 faces\n" +
            kSep + "Hierarchy :\n\nroot : box (s)  : root \n  arm : tri : arm \n    hand :  (s)  : hand \n" +
            kSep +
            "Animations :\n\nidle : 5 frames, 0 r, 3 p, 0 s, 0 m\nwalk : 20 frames, 2 r, 1 p, 0 s, 1 m\n" +
            kSep + "Cameras :\n\ncam\n" + kSep +
            "Lights :\n\nlamp - a : 255 0 0 128 - d : 0 255 0 255 - s : 2 3 4 1\n");
}

TEST(SceneDbDump, ParentCyclesEnd) {
    CSceneDb db;
    db.nodes["a"] = Node("a", "", "b");
    db.nodes["b"] = Node("b", "", "a");
    db.nodes["top"] = Node("top", "", "");
    db.nodes["loop"] = Node("top", "", "top"); // named like its parent
    db.nodes["self"] = Node("", "", "");       // its name is the top-level parent
    std::ostringstream out;
    DumpHierarchy(out, db, "", 0);
    // The line starts with the map key and ends with the node's name, which is why loop ends in
    // "top". Both self and loop would list themselves as their own children, yet appear once.
    EXPECT_EQ(out.str(), "self :  :  \ntop :  : top \n  loop :  : top \n");
    out.str("");
    DumpHierarchy(out, db, "a", 0);
    // Starting from "a" finds b, whose child is a; the walk stops there instead of listing b
    // again.
    EXPECT_EQ(out.str(), "b :  : b \n  a :  : a \n");
}

} // namespace
} // namespace Zarngen
