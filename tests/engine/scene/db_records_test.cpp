// Record forms of every version: bytes consumed and fields kept.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/exception.h"
#include "engine/scene/scene_db.h"
#include "tests/support/db_fixture.h"

namespace Zarngen {
namespace {

using test::DbBytes;
using test::StreamOf;

// Bytes a reader consumes from the given record bytes followed by a sentinel.
std::size_t Consumed(std::vector<std::uint8_t> bytes, const std::function<void(std::istream&)>& read) {
    // The size is noted before the sentinel is added. A reader that stops one byte early leaves 5
    // bytes and yields size - 1; one that reads a byte too many leaves 3 and yields size + 1.
    const std::size_t size = bytes.size();
    bytes.insert(bytes.end(), {0xAA, 0xBB, 0xCC, 0xDD});
    auto in = StreamOf(bytes);
    read(in);
    return size + 4 - static_cast<std::size_t>(in.Remaining());
}

TEST(DbRecords, EmptyRecordSizesPerVersion) {
    // Each row gives the full length of a record with default fields. Version 0 takes 4 bytes for
    // each kind listed, and a later version is not always longer: a mesh falls from 230 bytes at 5
    // to 186 at 6.
    struct Case {
        const char* kind;
        std::uint32_t version;
        std::size_t bytes;
    } cases[] = {
        {"mesh", 0, 4},       {"mesh", 3, 174},     {"mesh", 4, 222},      {"mesh", 5, 230},
        {"mesh", 6, 186},     {"mesh", 7, 186},     {"mesh", 8, 178},      {"mesh", 11, 178},
        {"node", 0, 4},       {"node", 6, 56},      {"node", 7, 60},       {"node", 8, 60},
        {"node", 9, 64},      {"node", 10, 76},     {"node", 11, 76},      {"material", 0, 4},
        {"material", 3, 67},  {"material", 4, 71},  {"material", 11, 71},  {"animation", 0, 4},
        {"animation", 3, 34}, {"animation", 4, 38}, {"animation", 10, 38}, {"animation", 11, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " version " + std::to_string(c.version));
        DbBytes b;
        // The lambdas assigned to this capture the records above by reference, so it must be
        // called within the same pass of the loop.
        std::function<void(std::istream&)> read;
        DbMesh mesh;
        DbNode node;
        DbMaterial material;
        DbAnimation animation;
        const std::string kind = c.kind;
        if (kind == "mesh") {
            b.Mesh(DbMesh{}, c.version);
            read = [&](std::istream& in) { ReadDbMesh(in, mesh); };
        } else if (kind == "node") {
            b.Node(DbNode{}, c.version);
            read = [&](std::istream& in) { ReadDbNode(in, node); };
        } else if (kind == "material") {
            b.Material(DbMaterial{}, c.version);
            read = [&](std::istream& in) { ReadDbMaterial(in, material); };
        } else {
            b.Animation(DbAnimation{}, c.version);
            read = [&](std::istream& in) { ReadDbAnimation(in, animation); };
        }
        // The first check measures the fixture's bytes and the second what the reader takes. Both
        // go against the table, so an error shared by fixture and reader would still show.
        EXPECT_EQ(b.bytes.size(), c.bytes);
        EXPECT_EQ(Consumed(b.bytes, read), c.bytes);
    }
}

TEST(DbRecords, VersionElevenWritersMatchTheirSizes) {
    test::ByteOutput out;
    WriteDbMesh(out, DbMesh{});
    EXPECT_EQ(out.Bytes().size(), 178u);
    // Each size is that of a single record, so the output is emptied between writers.
    out.Clear();
    WriteDbNode(out, DbNode{});
    EXPECT_EQ(out.Bytes().size(), 76u);
    out.Clear();
    WriteDbMaterial(out, DbMaterial{});
    EXPECT_EQ(out.Bytes().size(), 71u);
    out.Clear();
    WriteDbAnimation(out, DbAnimation{});
    EXPECT_EQ(out.Bytes().size(), 50u);
    out.Clear();
    WriteDbCamera(out, DbCamera{});
    EXPECT_EQ(out.Bytes().size(), 54u);
    out.Clear();
    WriteDbLight(out, DbLight{});
    EXPECT_EQ(out.Bytes().size(), 74u);
}

// A triangle pair with every list filled.
DbMesh SampleMesh() {
    // The lists agree with each other, and most values differ from the defaults, so a field that
    // is skipped or read out of place shows up in a comparison.
    DbMesh m;
    m.name = "quad";
    m.secondName = "second";
    m.bounds.centre = CVector3{0.5f, 0.5f, 0};
    m.bounds.axis[0] = CVector3{1, 0, 0};
    m.bounds.axis[1] = CVector3{0, 1, 0};
    m.bounds.axis[2] = CVector3{0, 0, 1};
    // No radius is set here. The half extents 0.5, 0.5 and 0 give sqrt(0.25 + 0.25), the value the
    // mesh test expects after reading.
    m.bounds.halfExtent[0] = 0.5f;
    m.bounds.halfExtent[1] = 0.5f;
    m.bounds.halfExtent[2] = 0;
    m.vertexCount = 4;
    m.faceCount = 2;
    m.indexCount = 6;
    m.materialNames = {"red", "blue"};
    m.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 2}, {0, 1, 0}};
    m.listA = {1};
    m.faceMaterials = {0, 1};
    m.listB = {2, 3};
    // Face 0 starts at vertex 0 and face 1 at vertex 2, which is (1, 1, 2). These first vertices
    // fix the plane distances expected for old versions.
    m.faceIndices = {0, 1, 2, 2, 3, 0};
    m.cornerColours = {0x00FF0000, 1, 2, 3, 4, 5};
    m.cornerNormals = std::vector<CVector3>(6, CVector3{0, 0, 1});
    m.texCoords1 = {{0, 0}, {1, 0}};
    m.texCoords2 = {{0.5f, 0.5f}};
    m.texCoords3 = {{2, 2}};
    m.listC = {4};
    m.listD = {5, 6};
    // One face for each material, which adds up to faceCount.
    m.materialFaceCounts = {1, 1};
    m.boneNames = {"bone"};
    m.vertexBones = {0, 0, 0, 0};
    m.cornerRenderVertices = {0, 1, 2, 3, 4, 5};
    // Three render vertices per material, six in all, one for each face corner. Their sources
    // below repeat the order of faceIndices.
    m.materialRenderVertexCounts = {3, 3};
    m.renderVertexSources = {0, 1, 2, 2, 3, 0};
    m.renderVertexNormals = {0, 0, 0, 0, 0, 0};
    m.normals = {{0, 0, 1}};
    // The z of 1 differs on purpose from the 2 in the old face normals of the mesh test, so a
    // plane read back tells which source it came from.
    m.facePlanes = {{0, 0, 1, 0}, {0, 0, 1, 0}};
    // One plane for each edge of each face: 2 * 3 = 6.
    m.edgePlanes = std::vector<DbPlane>(6, DbPlane{1, 0, 0, 0});
    return m;
}

TEST(DbRecords, MeshVersionsKeepWhatTheyCarry) {
    const DbMesh sample = SampleMesh();
    // One normal for each face, neither equal to the sample's own planes. The first has length 2,
    // which shows whether a reader rescales it.
    const std::vector<CVector3> oldNormals{{0, 0, 2}, {0, 1, 0}};
    for (std::uint32_t r : {1u, 3u, 4u, 5u, 6u, 7u, 8u, 11u}) {
        SCOPED_TRACE(r);
        DbBytes b;
        b.Mesh(sample, r, oldNormals, 3);
        DbMesh m;
        EXPECT_EQ(Consumed(b.bytes, [&](std::istream& in) { ReadDbMesh(in, m); }), b.bytes.size());
        EXPECT_EQ(m.name, "quad");
        EXPECT_EQ(m.bounds.radius, std::sqrt(0.5f));
        EXPECT_EQ(m.faceIndices, sample.faceIndices);
        EXPECT_EQ(m.listB, sample.listB);
        EXPECT_EQ(m.cornerColours, sample.cornerColours);
        ASSERT_EQ(m.texCoords1.size(), 2u);
        EXPECT_EQ(m.texCoords1[1].u, 1.0f);
        ASSERT_EQ(m.texCoords2.size(), 1u);
        EXPECT_EQ(m.texCoords2[0].u, 0.5f);
        EXPECT_EQ(m.texCoords3.size(), 1u);
        EXPECT_EQ(m.listC, sample.listC);
        // These lists are in the record from version 4 on. Below that the reader must leave them
        // empty instead of taking bytes of the next field for them.
        EXPECT_EQ(m.listD.empty(), r < 4);
        EXPECT_EQ(m.materialFaceCounts.empty(), r < 4);
        EXPECT_EQ(m.boneNames.empty(), r < 4);
        EXPECT_EQ(m.normals.empty(), r < 4);
        EXPECT_EQ(m.renderVertexSources.empty(), r < 4);
        if (r <= 5) {
            // Face planes from the old face normals through each face's first vertex.
            ASSERT_EQ(m.facePlanes.size(), 2u);
            // Still 2, so the old normal goes into the plane without being normalised.
            EXPECT_EQ(m.facePlanes[0].z, 2.0f);
            // Face 0 starts at the origin, so the distance is 0 whatever the normal.
            EXPECT_EQ(m.facePlanes[0].d, 0.0f);
            EXPECT_EQ(m.facePlanes[1].y, 1.0f);
            // The distance is the dot product of normal and vertex: (0, 1, 0) with (1, 1, 2) gives
            // 1.
            EXPECT_EQ(m.facePlanes[1].d, 1.0f); // first vertex of face 1 is (1, 1, 2)
            EXPECT_TRUE(m.edgePlanes.empty());
        } else {
            EXPECT_EQ(m.facePlanes.size(), 2u);
            // From version 6 on the planes stored in the record are used, so z is the sample's 1
            // and not the old normal's 2.
            EXPECT_EQ(m.facePlanes[0].z, 1.0f);
            EXPECT_EQ(m.edgePlanes.size(), 6u);
        }
    }
}

TEST(DbRecords, OldMeshWithoutFaceNormalsForItsFacesIsRefused) {
    DbBytes b;
    // One normal for two faces: the plane of face 1 cannot be formed, so reading has to throw.
    b.Mesh(SampleMesh(), 5, {{0, 0, 1}});
    auto in = StreamOf(b.bytes);
    DbMesh m;
    EXPECT_THROW(ReadDbMesh(in, m), CException);

    DbMesh badIndex = SampleMesh();
    // This is the first corner of face 1, the vertex its plane has to go through, and the mesh has
    // just 4 vertices. Both normals are supplied here, so the index is all that is wrong.
    badIndex.faceIndices[3] = 40;
    DbBytes c;
    c.Mesh(badIndex, 3, {{0, 0, 1}, {0, 0, 1}});
    auto in2 = StreamOf(c.bytes);
    EXPECT_THROW(ReadDbMesh(in2, m), CException);
}

TEST(DbRecords, VersionZeroMeshIsTheVersionWordAlone) {
    DbBytes b;
    b.U32(0);
    DbMesh m;
    EXPECT_EQ(Consumed(b.bytes, [&](std::istream& in) { ReadDbMesh(in, m); }), 4u);
    EXPECT_TRUE(m.facePlanes.empty());
    EXPECT_EQ(m.faceCount, 0u);
}

// Each list holds a single entry, so its size after reading tells whether the version carried it.
DbNode SampleNode() {
    DbNode n;
    n.name = "arm";
    n.kindName = "skeleton";
    n.meshName = "armMesh";
    n.parentName = "body";
    n.rotation = CQuaternion{0, 1, 0, 0};
    n.position = CVector3{1, 2, 3};
    n.scale = 2;
    n.flags = 1;
    n.listE = {7};
    n.listF = {{1, 2}};
    n.listG = {"g"};
    n.listH = {9};
    return n;
}

TEST(DbRecords, NodeVersions) {
    const DbNode n = SampleNode();
    for (std::uint32_t r : {1u, 6u, 7u, 8u, 9u, 10u, 11u}) {
        SCOPED_TRACE(r);
        DbBytes b;
        b.Node(n, r);
        DbNode m;
        // Set beforehand to a value that is neither the sample's 1 nor 0, so the check below can
        // tell a field the reader resets from one it leaves alone.
        m.flags = 5;
        EXPECT_EQ(Consumed(b.bytes, [&](std::istream& in) { ReadDbNode(in, m); }), b.bytes.size());
        EXPECT_EQ(m.name, "arm");
        EXPECT_EQ(m.kindName, "skeleton");
        EXPECT_EQ(m.meshName, "armMesh");
        EXPECT_EQ(m.parentName, "body");
        EXPECT_EQ(m.rotation.y, 1.0f);
        EXPECT_EQ(m.position.z, 3.0f);
        EXPECT_EQ(m.scale, 2.0f);
        // Versions before 7 have no flags, and the reader must then store 0 over the 5.
        EXPECT_EQ(m.flags, r >= 7 ? 1u : 0u);
        EXPECT_EQ(m.listE.size(), r >= 9 ? 1u : 0u);
        EXPECT_EQ(m.listF.size(), r >= 10 ? 1u : 0u);
        EXPECT_EQ(m.listG.size(), r >= 10 ? 1u : 0u);
        EXPECT_EQ(m.listH.size(), r >= 10 ? 1u : 0u);
    }
}

DbMaterial SampleMaterial() {
    DbMaterial mat;
    // Each name gets its own number, so names read in the wrong order would differ.
    for (int i = 0; i < 7; ++i)
        mat.names[i] = "n" + std::to_string(i);
    mat.colours[0] = 0xFF102030;
    mat.colours[3] = 0x01020304;
    mat.valueA = 0.25f;
    mat.transparency = 0.5f;
    // The top bit is set next to the named flag to show that the whole word is kept, not just the
    // bits that have a name.
    mat.flags = DBMAT_TILE | 0x80000000u;
    mat.valueB = 3;
    return mat;
}

TEST(DbRecords, MaterialVersions) {
    const DbMaterial mat = SampleMaterial();
    // Versions 3 and 4 lie on either side of the change: valueB is read from 4 on, and before that
    // it becomes 1.
    struct Case {
        std::uint32_t r;
        float valueB;
    } cases[] = {{0, 1.0f}, {3, 1.0f}, {4, 3.0f}, {11, 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        DbBytes b;
        b.Material(mat, c.r);
        DbMaterial m;
        // Neither the default of 1 nor the sample's 3, so a reader that does not write the field
        // is noticed.
        m.valueB = 8;
        EXPECT_EQ(Consumed(b.bytes, [&](std::istream& in) { ReadDbMaterial(in, m); }), b.bytes.size());
        EXPECT_EQ(m.valueB, c.valueB);
        EXPECT_EQ(m.names[6], c.r >= 1 ? "n6" : "");
        EXPECT_EQ(m.colours[3], c.r >= 1 ? 0x01020304u : 0u);
        EXPECT_EQ(m.flags, c.r >= 1 ? (DBMAT_TILE | 0x80000000u) : 0u);
        // For version 0 these two are not checked, as the record holds no value to compare them
        // with.
        if (c.r >= 1) {
            EXPECT_EQ(m.valueA, 0.25f);
            EXPECT_EQ(m.transparency, 0.5f);
        }
    }
}

DbAnimation SampleAnimation() {
    DbAnimation a;
    a.name = "walk";
    a.secondName = "x";
    a.frameCount = 30;
    DbRotKey rk;
    rk.time = 3;
    // The value and its two controls each have their 1 in a different component, z, x and y, so
    // swapping any two of them would fail the checks.
    rk.value = CQuaternion{0, 0, 1, 0};
    rk.inControl = CQuaternion{1, 0, 0, 0};
    rk.outControl = CQuaternion{0, 1, 0, 0};
    rk.word = 77;
    // Five different numbers make the order testable: the third must come back as tension and the
    // fifth as extra2.
    rk.params = DbTcbParams{0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    a.rotationKeys = {rk};
    a.scaleKeys = {DbScaleKey{1, {2, 2, 2}, {}}};
    a.positionKeys = {DbPosKey{4, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 2, 3, 4, 5}}};
    a.morphKeys = {DbMorphKey{"m", 6, {{1, 1, 1}}, {}}};
    a.eventKeys = {DbEventKey{5, "step"}};
    a.rotationSamples = {DbRotSample{0, {0, 0, 0, 1}}};
    a.scaleSamples = {DbVecSample{0, {1, 1, 1}}};
    // Two position samples against one of the other kinds, which is why the version 11 size ends
    // in 32 where the scale sample adds 16.
    a.positionSamples = {DbVecSample{0, {0, 0, 0}}, DbVecSample{1, {1, 0, 0}}};
    return a;
}

TEST(DbRecords, AnimationVersionsAndKeyLayouts) {
    const DbAnimation sample = SampleAnimation();
    // From version 9 on the rotation, scale and position keys are shorter by 16, 12 and 12 bytes.
    // The total therefore falls by 40, from 314 at versions 4 and 8 to 274 at 9, and the samples
    // and longer empty record bring version 11 to 354.
    struct Case {
        std::uint32_t r;
        std::size_t bytes;
    } cases[] = {
        // empty record + longer names 5 + keys (92 + 48 + 72 | 76 + 36 + 60) + morph 46 + event 13
        {3, 34 + 92 + 48 + 72 + 5 + 46},
        {4, 38 + 92 + 48 + 72 + 5 + 46 + 13},
        {8, 38 + 92 + 48 + 72 + 5 + 46 + 13},
        {9, 38 + 76 + 36 + 60 + 5 + 46 + 13},
        {11, 50 + 76 + 36 + 60 + 5 + 46 + 13 + 20 + 16 + 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        DbBytes b;
        b.Animation(sample, c.r);
        EXPECT_EQ(b.bytes.size(), c.bytes);
        // A new record for each version, so nothing read in one pass can satisfy the checks of the
        // next.
        DbAnimation a;
        EXPECT_EQ(Consumed(b.bytes, [&](std::istream& in) { ReadDbAnimation(in, a); }), c.bytes);
        ASSERT_EQ(a.rotationKeys.size(), 1u);
        EXPECT_EQ(a.rotationKeys[0].time, 3);
        EXPECT_EQ(a.rotationKeys[0].value.z, 1.0f);
        EXPECT_EQ(a.rotationKeys[0].inControl.x, 1.0f);
        EXPECT_EQ(a.rotationKeys[0].outControl.y, 1.0f);
        // The key checks have no version condition: the short layout must yield the same fields as
        // the long one.
        EXPECT_EQ(a.rotationKeys[0].word, 77u);
        EXPECT_EQ(a.rotationKeys[0].params.tension, 0.3f);
        EXPECT_EQ(a.rotationKeys[0].params.extra2, 0.5f);
        EXPECT_EQ(a.positionKeys[0].inTangent.z, 6.0f);
        EXPECT_EQ(a.positionKeys[0].outTangent.x, 7.0f);
        EXPECT_EQ(a.positionKeys[0].params.extra2, 5.0f);
        EXPECT_EQ(a.scaleKeys[0].value.x, 2.0f);
        EXPECT_EQ(a.morphKeys[0].vectors.size(), 1u);
        // Event keys begin at version 4, matching the 13 bytes missing from the version 3 size.
        EXPECT_EQ(a.eventKeys.size(), c.r >= 4 ? 1u : 0u);
        EXPECT_EQ(a.positionSamples.size(), c.r >= 11 ? 2u : 0u);
    }
}

TEST(DbRecords, VersionElevenWritersMatchTheIndependentWriter) {
    test::ByteOutput out;
    WriteDbMesh(out, SampleMesh());
    // Comparing all bytes goes further than the size test: two fields written in the wrong order
    // would keep the length and still fail here.
    EXPECT_EQ(out.Bytes(), DbBytes().Mesh(SampleMesh(), 11).bytes) << "mesh";
    out.Clear();
    WriteDbNode(out, SampleNode());
    EXPECT_EQ(out.Bytes(), DbBytes().Node(SampleNode(), 11).bytes) << "node";
    out.Clear();
    WriteDbMaterial(out, SampleMaterial());
    EXPECT_EQ(out.Bytes(), DbBytes().Material(SampleMaterial(), 11).bytes) << "material";
    out.Clear();
    WriteDbAnimation(out, SampleAnimation());
    EXPECT_EQ(out.Bytes(), DbBytes().Animation(SampleAnimation(), 11).bytes) << "animation";
}

TEST(DbRecords, CameraAndLightRoundTrip) {
    DbCamera cam;
    cam.name = "cam";
    cam.secondName = "target";
    cam.rotation = CQuaternion{0.5f, 0.5f, 0.5f, 0.5f};
    cam.position = CVector3{1, 2, 3};
    cam.fieldOfView = 0.8f;
    cam.nearPlane = 0.25f; // kept below 1.0 as stored
    cam.farPlane = 5000;
    cam.value = 9;
    DbLight light;
    light.name = "sun";
    light.ambient = 0x11223344;
    light.diffuse = 0x55667788;
    light.specular = 0x99AABBCC;
    light.range = 100;
    // A negative value, so the round trip also shows that the sign is kept.
    light.attenuation1 = -1;
    light.attenuation2 = 0.5f;
    light.spotAngle = 0.3f;
    light.intensity = 2;
    light.flags = 0x601;
    DbBytes b;
    // Both records go into one stream without a gap, so a camera read at the wrong length would
    // also spoil the light behind it.
    b.Camera(cam).Light(light);
    test::ByteOutput out;
    WriteDbCamera(out, cam);
    WriteDbLight(out, light);
    // The writers are checked against the fixture's bytes before anything is read, so a mistake
    // made alike in writer and reader cannot hide in the round trip.
    EXPECT_EQ(out.Bytes(), b.bytes);
    auto in = StreamOf(b.bytes);
    DbCamera c2;
    DbLight l2;
    ReadDbCamera(in, c2);
    ReadDbLight(in, l2);
    // Nothing may be left over: the two readers together must take exactly what was written.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(c2.nearPlane, 0.25f);
    EXPECT_EQ(c2.value, 9u);
    EXPECT_EQ(c2.secondName, "target");
    EXPECT_EQ(l2.specular, 0x99AABBCCu);
    EXPECT_EQ(l2.attenuation1, -1.0f);
    EXPECT_EQ(l2.flags, 0x601u);
}

} // namespace
} // namespace Zarngen
