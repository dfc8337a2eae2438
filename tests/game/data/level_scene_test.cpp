// Level scene loading over generated scenes: names, tags, rooms and portals,
// the aligned render and collision lists, boxes, lightmaps and the release.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/core/transform.h"
#include "game/data/level_scene.h"
#include "slots_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::CSceneDb;
using Zarngen::DbNode;

const char* kLevels = "LEVEL_11 :\r\nL_FILENAME : DATAS/LEVEL11/LEVEL11\r\n";

class LevelSceneTest : public SlotsTest {
  protected:
    // Releases the level while the base fixture still stands. This also runs after the tests in
    // which the load threw.
    void TearDown() override {
        ReleaseLevel();
        SlotsTest::TearDown();
    }
    // Adds a box mesh of the name and a node carrying it.
    static void AddMesh(CSceneDb& scene, const std::string& node, const std::string& mesh,
                        const std::string& parent = {}) {
        // The mesh is built once per name, so several nodes can share it. Its half sizes 1, 2 and
        // 3 differ, which exposes mixed-up axes.
        if (!scene.meshes.count(mesh)) {
            BraskShow::MeshBuilder builder(mesh);
            builder.Box({-1, -2, -3}, {1, 2, 3}, builder.Material("wall"), 10.0f);
            scene.meshes[mesh] = builder.Finish();
        }
        scene.nodes[node] = NodeOf(node, parent, mesh);
    }
    // Both files must be in place before the load: LEVELS.GEN for the section and the archive for
    // the scene inside it.
    void Load(const CSceneDb& scene) {
        folder.Write("DATAS/GENs/LEVELS.GEN", kLevels);
        WriteArchive(folder, "Datas/Level11.gtz", {{"DATAS\\LEVEL11\\LEVEL11.DB", SceneBytes(scene)}});
        LoadLevelScene(11, 0, 0);
    }
    // Returns the index of the first part with the name, or -1, so callers check the result before
    // using it as an index.
    static int PositionOf(const std::string& name) {
        int i = 0;
        for (const auto& part : LevelRenderRoot.parts) {
            if (part.name == name) return i;
            ++i;
        }
        return -1;
    }
};

// One case of the naming rule: the mesh name goes in, and the name and tag are expected out. The
// node names are numbered to fix the order of the parts.
struct NamedCase {
    const char* node;
    const char* mesh;
    const char* name; // after the rule
    std::uint32_t tag;
};

// Bit 0x1 is collision and 0x2 display, so 0x3 is both, TOI is displayed without collision and CCC
// collides without display. ENC, MEU and POR add 0x8, MIR, CA3, CA4 and MI add 0x80, NFZ adds
// 0x200, and SU as the first room adds 0x40. Names come out in capitals, and an INT part becomes
// PART.
const NamedCase kNamed[] = {
    {"N00", "AA_PART1", "AA_PART1", 0x3},
    {"N01", "BB_PART1", "BB_PART1", 0x3},
    {"N02", "AA_ENC_BB", "AA_ENC_BB", 0xB},
    {"N03", "AA_MEU_ZZ", "AA_MEU_ZZ", 0xB},
    {"N04", "AA_POR_BB", "AA_POR_BB", 0xB},
    {"N05", "CC_PART", "CC_PART", 0x3},
    {"N06", "aa_toi01", "AA_TOI01", 0x2},
    {"N07", "AA_CCC01", "AA_CCC01", 0x1},
    {"N08", "AA_MIR01", "AA_MIR01", 0x83},
    {"N09", "AA_CA301", "AA_CA301", 0x83},
    {"N10", "AA_CA401", "AA_CA401", 0x83},
    {"N11", "SU_PART1", "SU_PART1", 0x43},
    {"N12", "X", "X", 0x3},
    {"N13", "as_int_1", "AS_PART1", 0x3},
    {"N14", "AA_WAL01", "AA_WAL01", 0x3},
    {"N15", "QQ_WAL01", "QQ_WAL01", 0x3},
    {"N16", "AA_MI", "AA_MI", 0x83},
    {"N17", "AA_NFZ01", "AA_NFZ01", 0x203},
    {"N18", "BB_WAL_SU", "BB_WAL_SU", 0x3}, // a second room SU is not F3D
};

// Makes one mesh and one root node per case. N05A sorts between N05 and N06, which puts a part
// without a mesh in the middle of the list rather than at its end.
CSceneDb NamingScene() {
    CSceneDb scene;
    for (const NamedCase& c : kNamed) {
        BraskShow::MeshBuilder builder(c.mesh);
        builder.Box({-1, -1, -1}, {1, 1, 1}, builder.Material("wall"), 10.0f);
        scene.meshes[c.mesh] = builder.Finish();
        scene.nodes[c.node] = NodeOf(c.node, "", c.mesh);
    }
    scene.nodes["N05A"] = NodeOf("N05A", ""); // no mesh
    return scene;
}

TEST_F(LevelSceneTest, NamingRuleGivesNamesTagsRoomsAndPortals) {
    Load(NamingScene());
    ASSERT_EQ(LevelRenderRoot.Count(), std::size(kNamed) + 1);
    ASSERT_EQ(LevelCollisionRoot.Count(), LevelRenderRoot.Count());
    for (const NamedCase& c : kNamed) {
        SCOPED_TRACE(c.mesh);
        // The search uses the expected name, so a wrong renaming gives -1 and the assertion stops
        // before it is used as an index.
        const int at = PositionOf(c.name);
        ASSERT_GE(at, 0);
        EXPECT_EQ(LevelRenderRoot.parts[at].flags, c.tag);
        EXPECT_EQ(LevelCollisionRoot.parts[at].name, c.name);
        EXPECT_EQ(static_cast<std::uint32_t>(LevelCollisionRoot.parts[at].tag), c.tag);
    }

    std::vector<std::string> rooms;
    // Rooms come from the PART names. QQ has just a WAL mesh and ZZ is merely named by a portal,
    // so neither becomes a room.
    for (const auto& [code, record] : RoomTable)
        rooms.push_back(code);
    EXPECT_EQ(rooms, (std::vector<std::string>{"AA", "AS", "BB", "CC", "SU"}));
    // RoomObjects takes the PART meshes, one each for CC and AA; the other AA meshes are expected
    // in RoomPortalObjects below.
    EXPECT_EQ(RoomObjects["CC"].size(), 1u);
    EXPECT_EQ(RoomObjects["AA"].size(), 1u);

    // The ENC portal links both rooms; the MEU portal to an unknown room none.
    EXPECT_EQ(RoomTable["AA"].links, (std::map<std::string, std::string>{{"AA_ENC_BB", "BB"}}));
    // The same portal name is the key on both sides, each side giving the room opposite.
    EXPECT_EQ(RoomTable["BB"].links, (std::map<std::string, std::string>{{"AA_ENC_BB", "AA"}}));
    // AA_POR_BB has the same tag as the two portals here but gets no entry, so the tag alone does
    // not make a portal.
    ASSERT_EQ(PortalTable.size(), 2u);
    EXPECT_EQ(PortalTable["AA_ENC_BB"].open, 1);
    // The entry holds the address of a render part, so it is good for as long as that list keeps
    // its parts in place.
    EXPECT_EQ(PortalTable["AA_ENC_BB"].node, &LevelRenderRoot.parts[PositionOf("AA_ENC_BB")]);
    EXPECT_EQ(PortalTable["AA_MEU_ZZ"].open, 1);

    auto names = [](const RoomObjectList& list) {
        std::vector<std::string> out;
        for (const RenderPair& entry : list)
            out.push_back(entry.instance->name);
        return out;
    };
    EXPECT_EQ(
        names(RoomPortalObjects["AA"]),
        (std::vector<std::string>{"AA_ENC_BB", "AA_MEU_ZZ", "AA_POR_BB", "AA_TOI01", "AA_CCC01", "AA_MIR01",
                                  "AA_CA301", "AA_CA401", "AA_WAL01", "AA_MI", "AA_NFZ01"}));
    // The first two meshes reach BB through their second room, although POR creates no link; the
    // third has BB as its first room.
    EXPECT_EQ(names(RoomPortalObjects["BB"]),
              (std::vector<std::string>{"AA_ENC_BB", "AA_POR_BB", "BB_WAL_SU"}));
    // count is used because indexing with [] would insert the missing room.
    EXPECT_FALSE(RoomPortalObjects.count("QQ"));
    EXPECT_FALSE(RoomPortalObjects.count("ZZ"));

    // Pairs for instances with a mesh; the meshless one repeats the last number.
    EXPECT_EQ(LevelPairs.size(), std::size(kNamed));
    const int empty = PositionOf("N05A");
    ASSERT_GE(empty, 1);
    // Each entry holds the highest pair number up to that part. N05 is part 5 with pair 5; N05A is
    // part 6 and stays at 5; N06 is part 7 with pair 6.
    EXPECT_EQ(LevelLastPair[empty], LevelLastPair[empty - 1]);
    EXPECT_EQ(LevelLastPair.front(), 0);
    EXPECT_EQ(LevelLastPair.back(), static_cast<int>(LevelPairs.size()) - 1);
}

TEST(LevelNamingRule, ShortNamesMatchNothing) {
    for (const char* text : {"", "A", "AA", "AA_", "AA_TO", "AA_TOI_B"}) {
        std::string name = text;
        // The rule may rewrite the name it is given, so it gets a copy, and the length is tested
        // on the result.
        const LevelName pieces = ApplyNamingRule(name);
        EXPECT_TRUE(pieces.secondRoom.empty()) << text;
        // Of these inputs, "AA_TOI_B" alone has a full TOI part and gets the display tag; its
        // one-letter ending is too short to be a second room.
        EXPECT_EQ(TagOfName(pieces),
                  name.size() >= 6 && pieces.part == "TOI" ? TAG_DISP : TAG_COL | TAG_DISP);
    }
}

TEST_F(LevelSceneTest, ListsAlignChildrenHangUnderTheirPartsAndBoxesFollowTheNode) {
    CSceneDb scene;
    AddMesh(scene, "A", "AA_PART1");
    AddMesh(scene, "B", "BB_PART1", "A");
    scene.nodes["C"] = NodeOf("C", "A");
    AddMesh(scene, "D", "AA_WAL01", "C");
    // AddMesh assigns a whole node, so the transform has to be set after it or it would be
    // overwritten.
    DbNode& a = scene.nodes["A"];
    a.position = {10.0f, 0.0f, 0.0f};
    // A quaternion holds the sine and cosine of half the angle, hence the division by 2.
    a.rotation = {0.0f, 0.0f, std::sin(0.7853982f / 2), std::cos(0.7853982f / 2)}; // 45 degrees about z
    a.scale = 2.0f;
    Load(scene);

    ASSERT_EQ(LevelRenderRoot.Count(), 4u);
    ASSERT_EQ(LevelCollisionRoot.Count(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(LevelRenderRoot.parts[i].name, LevelCollisionRoot.parts[i].name);
        EXPECT_EQ(LevelRenderRoot.parts[i].flags,
                  static_cast<std::uint32_t>(LevelCollisionRoot.parts[i].tag));
    }
    // B hangs under A, D under the meshless C; the render parts likewise.
    EXPECT_TRUE(LevelRenderRoot.parts[0].IsInSubtree(LevelRenderRoot.parts[1], false));
    // The parts follow the nodes A, B, C, D as 0 to 3, so these checks read as A over B and C over
    // D.
    EXPECT_TRUE(LevelCollisionRoot.parts[0].IsInSubtree(LevelCollisionRoot.parts[1], false));
    EXPECT_TRUE(LevelCollisionRoot.parts[2].IsInSubtree(LevelCollisionRoot.parts[3], false));

    // Box of +-1, +-2, +-3 rotated 45 degrees about z and doubled: x and y
    // reach (1 + 2) x 2 / sqrt 2, z reaches 6.
    ASSERT_EQ(LevelInstanceBoxes.size(), 3u);
    // For the corner (1, 2) this is 3 x 2 / 1.414, about 4.243, so x runs from about 5.757 to
    // 14.243 around the node's position at 10.
    const float r = 3.0f * 2.0f / std::sqrt(2.0f);
    const Zarngen::AxisBox& box = LevelInstanceBoxes[0];
    EXPECT_NEAR(box.min.x, 10.0f - r, 1e-3f);
    EXPECT_NEAR(box.max.x, 10.0f + r, 1e-3f);
    EXPECT_NEAR(box.min.y, -r, 1e-3f);
    EXPECT_NEAR(box.max.y, r, 1e-3f);
    EXPECT_NEAR(box.min.z, -6.0f, 1e-3f);
    EXPECT_NEAR(box.max.z, 6.0f, 1e-3f);
    // C has no mesh and gets no box, so the third box belongs to D, which is part 3. Box numbers
    // and part numbers therefore differ.
    EXPECT_EQ(LevelInstancePairs[2].position, 3);
    EXPECT_NE(LevelInstanceTree, nullptr);
}

TEST_F(LevelSceneTest, LightmapAndVertexColourTablesPerRenderInstance) {
    CSceneDb scene;
    AddMesh(scene, "A", "AA_PART1");
    AddMesh(scene, "B", "AA_PART2");
    scene.nodes["C"] = NodeOf("C", "");
    Zarngen::DbMaterial wall;
    wall.names[0] = "wall";
    // "wall" exists in the scene while "missing" does not, which gives the lightmap one name that
    // resolves and one that fails.
    scene.materials["wall"] = wall;
    DbNode& a = scene.nodes["A"];
    const std::size_t faces = scene.meshes["AA_PART1"].faceCount;
    // One coordinate pair for each of the three corners of a face.
    a.listF.assign(faces * 3, Zarngen::DbPair{0.5f, 0.25f});
    a.listG = {"wall", "missing"};
    // listH holds, per face, an index into listG. Face 0 finds "wall", face 1 finds the unknown
    // name and face 2 points past the end; the last two must give a null material.
    a.listH.assign(faces, 0);
    a.listH[1] = 1;
    a.listH[2] = 7; // out of range
    scene.nodes["B"].listE.assign(scene.meshes["AA_PART2"].vertexCount, 0xFF102030u);
    scene.nodes["C"].listE = {1u, 2u};
    Load(scene);

    // The tables have one entry per render part, with or without a mesh, and null where there is
    // no data, so they can be indexed by part number.
    ASSERT_EQ(LevelLightmapTable.size(), 3u);
    ASSERT_NE(LevelLightmapTable[0], nullptr);
    EXPECT_EQ(LevelLightmapTable[0]->coords.size(), faces * 3);
    EXPECT_NE(LevelLightmapTable[0]->faceMaterial[0], nullptr);
    EXPECT_EQ(LevelLightmapTable[0]->faceMaterial[1], nullptr);
    EXPECT_EQ(LevelLightmapTable[0]->faceMaterial[2], nullptr);
    EXPECT_EQ(LevelLightmapTable[1], nullptr);
    EXPECT_EQ(LevelVertexColourTable[0], nullptr);
    ASSERT_NE(LevelVertexColourTable[1], nullptr);
    EXPECT_EQ(LevelVertexColourTable[1]->colours.front(), 0xFF102030u);
    // The meshless node keeps its record in the map, not in the table.
    EXPECT_EQ(LevelVertexColours.count("C"), 1u);
    EXPECT_EQ(LevelVertexColourTable[2], nullptr);

    // The render meshes draw with the level slot's materials.
    const Zarngen::CRenderMesh* mesh = LevelRenderRoot.parts[0].mesh;
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->materials.size(), 1u);
    EXPECT_NE(mesh->materials[0], nullptr);
    // Comparing the pointers shows that the mesh refers to the material in the level's slot and
    // not to a copy.
    EXPECT_EQ(mesh->materials[0], TabObject3D[LevelObject3D].materials.Find("wall"));
}

TEST_F(LevelSceneTest, ReleaseEmptiesEverythingAndASecondLoadMatches) {
    CSceneDb scene = NamingScene();
    Zarngen::DbLight light;
    light.position = {1, 2, 3};
    light.range = 5.0f;
    scene.lights["L0"] = light;
    scene.lights["L1"] = light;
    Load(scene);
    // This is the highest light index, so two lights give 1.
    EXPECT_EQ(LevelHighestLight, 1);
    // The light at z 3 with a range of 5 reaches z 8.
    EXPECT_NEAR(LevelLightBoxes[1].max.z, 8.0f, 1e-5f);
    EXPECT_GE(LevelObject3D, 0);
    // The sizes are taken now because the release empties these tables.
    const std::size_t rooms = RoomTable.size(), portals = RoomPortalObjects["AA"].size();

    ReleaseLevel();
    EXPECT_EQ(LevelObject3D, -1);
    EXPECT_EQ(ArchiveSet[ARCHIVE_LEVEL], nullptr);
    // Sizes cannot be negative, so a sum of 0 means that each of the lists is empty.
    EXPECT_EQ(LevelRenderRoot.Count() + LevelCollisionRoot.Count() + LevelPairs.size() + LevelLastPair.size(),
              0u);
    EXPECT_TRUE(LevelMeshes.Empty() && LevelCollisionMeshes.Empty());
    EXPECT_TRUE(LevelInstanceBoxes.empty() && LevelInstancePairs.empty() && LevelLights.empty() &&
                LevelLights2.empty() && LevelLightBoxes.empty() && LevelLightNumbers.empty());
    EXPECT_EQ(LevelInstanceTree, nullptr);
    EXPECT_EQ(LevelLightTree, nullptr);
    EXPECT_TRUE(RoomTable.empty() && PortalTable.empty() && RoomObjects.empty() && RoomPortalObjects.empty());

    // Entries left over from the first load would show as larger counts here.
    Load(scene);
    EXPECT_EQ(RoomTable.size(), rooms);
    EXPECT_EQ(RoomPortalObjects["AA"].size(), portals);
    EXPECT_EQ(LevelRenderRoot.Count(), std::size(kNamed) + 1);
}

TEST_F(LevelSceneTest, MissingLevelSectionIsFatal) {
    folder.Write("DATAS/GENs/LEVELS.GEN", kLevels);
    // The archive for level 12 exists, so the failure comes from the section that LEVELS.GEN
    // lacks.
    WriteArchive(folder, "Datas/Level12.gtz", {});
    try {
        LoadLevelScene(12, 0, 0);
        // Reached when nothing was thrown; FAIL records the failure and leaves the test.
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "No level 12 in LEVELS.GEN");
    }
}

TEST_F(LevelSceneTest, DamagedSceneFailsNamingTheFile) {
    folder.Write("DATAS/GENs/LEVELS.GEN", kLevels);
    WriteArchive(folder, "Datas/Level11.gtz", {{"DATAS\\LEVEL11\\LEVEL11.DB", "\x0B\0\0\0garbage"}});
    try {
        LoadLevelScene(11, 0, 0);
        FAIL();
    } catch (const std::runtime_error& error) {
        // Looks for the file name within the message instead of comparing the whole text, so the
        // reader's own wording may change.
        EXPECT_NE(std::string(error.what()).find("LEVEL11.DB"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace brask_test
