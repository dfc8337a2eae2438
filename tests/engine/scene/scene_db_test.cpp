/*
 * Checks how a scene database is read from and written to its binary file form. FileOfVersion
 * builds input bytes by hand for file versions 0 to 11, while SampleDb builds a database in memory
 * for the round trips through SavedBytes and Load. The tests cover which sections a version holds,
 * how repeated keys merge, that saving settles on version 11, and that cut or corrupted input ends
 * in a CException. Sizes are checked before entries are looked up with [], since that lookup would
 * add a missing entry.
 */
#include "engine/scene/scene_db.h"

#include <gtest/gtest.h>

#include "engine/core/exception.h"
#include "tests/support/db_fixture.h"

namespace Zarngen {
namespace {

using test::DbBytes;
using test::SavedBytes;
using test::StreamOf;

DbNode NamedNode(const std::string& name, const std::string& parent, std::uint32_t flags = 0) {
    DbNode n;
    n.name = name;
    n.parentName = parent;
    n.flags = flags;
    return n;
}

// A file of version v with one entry in every section the version has.
DbBytes FileOfVersion(std::uint32_t v) {
    DbBytes b;
    // The header is two 32-bit words, the marker 0xFF and the version. Version 0 ends right there.
    b.U32(0xFF).U32(v);
    if (v == 0) return b;
    b.U32(1).Str("author").Str("me");
    DbMesh mesh;
    mesh.name = "box";
    // A section is a count followed by pairs of key and record. Records carry a version of their
    // own, here 8, 11 and 4, independent of the file's.
    b.U32(1).Str("box").Mesh(mesh, 8);
    b.U32(1).Str("root").Node(NamedNode("root", ""), 11);
    b.U32(1).Str("mat").Material(DbMaterial{}, 4);
    b.U32(1).Str("anim").Animation(DbAnimation{}, 11);
    if (v >= 2) {
        DbCamera cam;
        cam.name = "cam";
        DbLight light;
        light.name = "lamp";
        b.U32(1).Str("cam").Camera(cam);
        b.U32(1).Str("lamp").Light(light);
    }
    // Versions 3 to 8 hold one more section, which fills none of the checked maps but must still
    // be read past. Its second block is empty, to cover a length of zero.
    if (v >= 3 && v <= 8) b.U32(2).Str("old").Block(std::vector<std::uint32_t>{1, 2, 3}).Str("old2").U32(0);
    return b;
}

TEST(SceneDb, FileVersionsLoadTheirSections) {
    for (std::uint32_t v = 0; v <= 11; ++v) {
        SCOPED_TRACE(v);
        DbBytes b = FileOfVersion(v);
        b.U32(0x12345678); // trailing bytes are not read
        auto in = StreamOf(b.bytes);
        CSceneDb db;
        db.Load(in);
        // Exactly the four extra bytes must be left. A section skipped or read too far would show
        // here even if the maps looked right.
        EXPECT_EQ(in.Remaining(), 4u);
        EXPECT_EQ(db.version, v);
        const std::size_t base = v >= 1 ? 1 : 0;
        const std::size_t late = v >= 2 ? 1 : 0;
        EXPECT_EQ(db.environment.size(), base);
        EXPECT_EQ(db.meshes.size(), base);
        EXPECT_EQ(db.nodes.size(), base);
        EXPECT_EQ(db.materials.size(), base);
        EXPECT_EQ(db.animations.size(), base);
        EXPECT_EQ(db.cameras.size(), late);
        EXPECT_EQ(db.lights.size(), late);
        if (v >= 1) {
            EXPECT_EQ(db.environment["author"], "me");
        }
    }
}

TEST(SceneDb, VersionAboveElevenIsRefusedAndLeavesTheMapsEmpty) {
    CSceneDb db;
    // An entry from before the load, which must be gone even though the load fails.
    db.nodes["stale"] = DbNode{};
    DbBytes b = FileOfVersion(11);
    // The version is stored low byte first after the 4-byte marker, so byte 4 alone turns 11 into
    // 12.
    b.bytes[4] = 12;
    auto in = StreamOf(b.bytes);
    try {
        db.Load(in);
        FAIL();
    } catch (const CException& e) {
        EXPECT_STREQ(e.what(), "Load, invalid .db file");
    }
    // The refused version stays in the database, so after a failure this field tells what the file
    // claimed.
    EXPECT_EQ(db.version, 12u);
    EXPECT_TRUE(db.nodes.empty());
    EXPECT_TRUE(db.meshes.empty());
}

TEST(SceneDb, DuplicateNamesMergeIntoTheFirstEntry) {
    DbMaterial first;
    first.names[0] = "first";
    first.valueB = 5;
    first.flags = 3;
    DbMaterial second;
    second.names[0] = "second";
    second.flags = 8;
    DbMesh m1;
    m1.name = "one";
    m1.listD = {1, 2};
    DbMesh m2;
    m2.name = "two";
    DbBytes b;
    // Marker, version 1 and an empty environment. The zero counts further down stand for the nodes
    // and the animations, as the sections have to come in this order.
    b.U32(0xFF).U32(1).U32(0);
    b.U32(2).Str("m").Mesh(m1, 11).Str("m").Mesh(m2, 3); // version 3 has no list D
    b.U32(0);
    b.U32(2).Str("mat").Material(first, 11).Str("mat").Material(second, 11);
    b.U32(0);
    auto in = StreamOf(b.bytes);
    CSceneDb db;
    db.Load(in);
    ASSERT_EQ(db.meshes.size(), 1u);
    EXPECT_EQ(db.meshes["m"].name, "two");
    // The second record is read over the first entry. Its older version has no list D, so the
    // first record's list survives next to the new name.
    EXPECT_EQ(db.meshes["m"].listD, (std::vector<std::uint16_t>{1, 2}));
    ASSERT_EQ(db.materials.size(), 1u);
    EXPECT_EQ(db.materials["mat"].names[0], "second");
    EXPECT_EQ(db.materials["mat"].flags, 8u);
    // The second material is a full version 11 record, so its zero replaces the 5 of the first
    // one.
    EXPECT_EQ(db.materials["mat"].valueB, 0.0f);
}

CSceneDb SampleDb() {
    CSceneDb db;
    db.version = 7;
    db.environment["b"] = "2";
    db.environment["a"] = "";
    // Starts with byte 0xE9, which is negative where char is signed, so the key order can be
    // tested beyond ASCII.
    db.environment["\xE9t\xE9"] = "accent";
    DbMesh mesh;
    mesh.name = "tri";
    mesh.vertexCount = 3;
    mesh.faceCount = 1;
    mesh.indexCount = 3;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.faceIndices = {0, 1, 2};
    mesh.facePlanes = {{0, 0, 1, 0}};
    // Only the half extents are set. The round trip is expected to give the radius sqrt(9 + 16) =
    // 5.
    mesh.bounds.halfExtent[0] = 3;
    mesh.bounds.halfExtent[1] = 4;
    db.meshes["tri"] = mesh;
    // Added before its own prefix "ab", so the order in the file cannot come from the order of
    // insertion.
    db.meshes["abc"] = DbMesh{};
    db.meshes["ab"] = DbMesh{};
    db.nodes["n"] = NamedNode("n", "", 1);
    db.materials["m"].names[2] = "tex.tga";
    DbAnimation anim;
    anim.frameCount = 10;
    anim.rotationKeys.resize(2);
    anim.eventKeys = {{0, "go"}};
    db.animations["n"] = anim;
    db.cameras["c"].farPlane = 100;
    db.lights["l"].diffuse = 0xFFFFFFFF;
    return db;
}

TEST(SceneDb, WriteReadWriteIsByteIdentical) {
    const std::vector<std::uint8_t> first = SavedBytes(SampleDb());
    ASSERT_GE(first.size(), 8u);
    EXPECT_EQ(first[0], 0xFF);
    // The sample says version 7, but saving writes 11.
    EXPECT_EQ(first[4], 11); // whatever the version word held
    auto in = StreamOf(first);
    CSceneDb db;
    db.Load(in);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(db.version, 11u);
    EXPECT_EQ(db.meshes["tri"].bounds.radius, 5.0f);
    EXPECT_EQ(SavedBytes(db), first);
    // Keys in unsigned byte order, a prefix first.
    std::vector<std::string> keys;
    for (const auto& [k, v] : db.meshes)
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"ab", "abc", "tri"}));
    // As unsigned bytes 0xE9 is 233 and sorts after the letters; compared as signed it would come
    // first.
    EXPECT_EQ(db.environment.rbegin()->first, "\xE9t\xE9");
}

TEST(SceneDb, OldFileIsWrittenBackAsVersionEleven) {
    const DbBytes file = FileOfVersion(3);
    auto in = StreamOf(file.bytes);
    CSceneDb db;
    db.Load(in);
    const std::vector<std::uint8_t> saved = SavedBytes(db);
    // Every record's version word follows its key in the written file.
    DbBytes expected;
    expected.U32(0xFF).U32(11);
    expected.U32(1).Str("author").Str("me");
    expected.U32(1).Str("box");
    test::ByteOutput mesh;
    // The expected mesh bytes come from the writer itself, applied to the loaded mesh, so this
    // test is about the framing and the version words, not the mesh layout.
    WriteDbMesh(mesh, db.meshes["box"]);
    const std::vector<std::uint8_t> meshBytes = mesh.Bytes();
    expected.Raw(meshBytes.data(), meshBytes.size());
    // Must come before the comparison: std::equal is given no end for the saved bytes and would
    // read past them if they were shorter.
    ASSERT_GT(saved.size(), expected.bytes.size());
    EXPECT_TRUE(std::equal(expected.bytes.begin(), expected.bytes.end(), saved.begin()));
    // The mesh was read from a version 8 record and is written as version 11.
    EXPECT_EQ(mesh.Bytes()[0], 11);
    auto again = StreamOf(saved);
    CSceneDb back;
    back.Load(again);
    EXPECT_EQ(back.version, 11u);
    EXPECT_EQ(SavedBytes(back), saved);
}

TEST(SceneDb, ReadSceneDbAddsToTheDatabase) {
    CSceneDb db;
    db.meshes["kept"] = DbMesh{};
    const DbBytes file = FileOfVersion(2);
    auto in = StreamOf(file.bytes);
    ReadSceneDb(in, db);
    // ReadSceneDb leaves existing entries in place, so "kept" is joined by "box"; Load, by
    // contrast, empties the maps first.
    EXPECT_EQ(db.meshes.size(), 2u);
    db.Clear();
    EXPECT_TRUE(db.meshes.empty());
    // Clear empties the maps but does not touch the version.
    EXPECT_EQ(db.version, 2u);
}

TEST(SceneDb, EveryTruncationIsRefused) {
    const std::vector<std::uint8_t> full = FileOfVersion(5).bytes;
    // Tries the lengths from 0 to one byte short of the whole file, so cuts fall inside words,
    // strings and records as well as between sections.
    for (std::size_t n = 0; n < full.size(); ++n) {
        std::vector<std::uint8_t> cut(full.begin(), full.begin() + n);
        auto in = StreamOf(cut);
        CSceneDb db;
        EXPECT_THROW(db.Load(in), CException) << "cut at " << n;
        EXPECT_TRUE(db.meshes.empty() && db.nodes.empty() && db.environment.empty());
    }
}

TEST(SceneDb, CorruptedCountsAreRefused) {
    struct Case {
        // Bytes 0 to 7 are the marker and the version, so the environment count lies at 8 and the
        // length of its first key at 12.
        std::size_t offset; // of a u32 in the version 11 sample file
        std::uint32_t value;
    } cases[] = {
        {8, 0xFFFFFFFF},  // environment count
        {12, 0x7FFFFFFF}, // first key length
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = SavedBytes(SampleDb());
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        auto in = StreamOf(bytes);
        CSceneDb db;
        // It has to be a CException: running out of memory over a huge count would throw another
        // type and fail the test.
        EXPECT_THROW(db.Load(in), CException) << c.offset;
    }
}

} // namespace
} // namespace Zarngen
