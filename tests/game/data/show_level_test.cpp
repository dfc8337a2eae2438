// Level 11 of the sample show: its rooms, portals, tags, lightmapped and
// vertex-coloured rooms, and its zone files.
#include <gtest/gtest.h>

#include "game/data/level_objects.h"
#include "game/data/level_scene.h"
#include "game/data/level_zones.h"
#include "slots_fixture.h"
#include "tools/show/level11_scene.h"
#include "tools/show/show_builder.h"

namespace brask_test {
namespace {

using namespace Brask;

// Builds the show and loads level 11 afresh for each test, so a test may load zones or change
// tables without affecting the next.
class ShowLevelTest : public SlotsTest {
  protected:
    void SetUp() override {
        // The base goes first because it provides the folder the show is written to. The GEN
        // archive is then opened before LoadLevelScene runs.
        SlotsTest::SetUp();
        BraskShow::ShowOptions options;
        options.output = folder.Path();
        BraskShow::BuildShow(options);
        OpenArchive(ArchiveId::Gens, ArchiveRowOf(ArchiveId::Gens).dataPath);
        LoadLevelScene(11, 0, 0);
    }
    void TearDown() override {
        // The zones are cleared before the level is released, and both before the base takes down
        // what they were loaded through.
        ClearColZone();
        ClearCamZone();
        ReleaseLevel();
        SlotsTest::TearDown();
    }
    // Turns an object name into its position, which is the common index of the render parts, the
    // collision parts, the lightmap table and the vertex colour table. Returns -1 for an unknown
    // name, so check the result before using it as an index.
    static int PositionOf(const std::string& name) {
        int i = 0;
        for (const auto& part : LevelRenderRoot.parts) {
            if (part.name == name) return i;
            ++i;
        }
        return -1;
    }
};

TEST_F(ShowLevelTest, Level11BuildsItsRoomsAndPortals) {
    std::vector<std::string> rooms;
    for (const auto& [code, record] : RoomTable)
        rooms.push_back(code);
    EXPECT_EQ(rooms, (std::vector<std::string>{"AA", "BB", "CC", "EX", "SU"}));
    // The links map a portal's name to the room on its other side. Each portal is therefore listed
    // by both rooms: AA_ENC_BB leads to BB from AA, and to AA from BB.
    EXPECT_EQ(RoomTable["AA"].links,
              (std::map<std::string, std::string>{{"AA_ENC_BB", "BB"}, {"AA_ENC_EX", "EX"}}));
    EXPECT_EQ(RoomTable["BB"].links,
              (std::map<std::string, std::string>{{"AA_ENC_BB", "AA"}, {"BB_MEU_CC", "CC"}}));
    EXPECT_EQ(RoomTable["CC"].links,
              (std::map<std::string, std::string>{{"BB_MEU_CC", "BB"}, {"CC_ENC_SU", "SU"}}));
    EXPECT_EQ(RoomTable["SU"].links, (std::map<std::string, std::string>{{"CC_ENC_SU", "CC"}}));
    EXPECT_EQ(RoomTable["EX"].links, (std::map<std::string, std::string>{{"AA_ENC_EX", "AA"}}));
    // Four portals give the eight links above, since each is counted once from either side.
    EXPECT_EQ(PortalTable.size(), 4u);
    EXPECT_EQ(RoomObjects["AA"].size(), 2u);

    // The tags are compared whole. The portals have 0xB, which is the ordinary 0x3 with bit 0x8
    // added.
    const std::pair<const char*, std::uint32_t> tags[] = {
        {"AA_PART1", 0x3},  {"AA_ENC_BB", 0xB}, {"AA_POR_BB", 0xB}, {"AA_MIR1", 0x83},
        {"BB_CCC1", 0x1},   {"CC_TOI1", 0x2},   {"BB_DEC1", 0x3},   {"CC_CCC2", 0x1},
        {"SU_PART1", 0x43}, {"SU_PART2", 0x43}, {"CC_NFZ1", 0x203},
    };
    for (const auto& [name, tag] : tags) {
        const int at = PositionOf(name);
        ASSERT_GE(at, 0) << name;
        // Render and collision parts must agree at the same position, so one index serves both
        // lists.
        EXPECT_EQ(LevelRenderRoot.parts[at].flags, tag) << name;
        EXPECT_EQ(static_cast<std::uint32_t>(LevelCollisionRoot.parts[at].tag), tag) << name;
    }
    EXPECT_EQ(LevelHighestLight, 3);
    EXPECT_NE(LevelInstanceTree, nullptr);
}

TEST_F(ShowLevelTest, SceneObjectsAreTheRenderInstancesByPosition) {
    const int portal = PositionOf("AA_ENC_BB");
    ASSERT_GE(portal, 0);
    EXPECT_EQ(SceneObjectNode(portal), LevelRenderRoot.GetNode(static_cast<std::size_t>(portal)));
    // For this portal the room text is the full object name and not just the two-letter code.
    EXPECT_STREQ(SceneObjectRoom(portal), "AA_ENC_BB");
    EXPECT_EQ(SceneObjectFlags(portal), 0xBu);
    EXPECT_NE(SceneObjectFlags(portal) & SCENE_OBJECT_TWO_ROOMS, 0u);
    // The count is the first position past the end. It and -1 are the nearest invalid numbers on
    // either side, and both must give null, an empty text and zero flags.
    const int past = static_cast<int>(LevelRenderRoot.Count());
    for (int object : {-1, past}) {
        EXPECT_EQ(SceneObjectNode(object), nullptr) << object;
        EXPECT_STREQ(SceneObjectRoom(object), "") << object;
        EXPECT_EQ(SceneObjectFlags(object), 0u) << object;
    }
}

TEST_F(ShowLevelTest, LightmappedAndVertexColouredRooms) {
    const int floor = PositionOf("AA_PART1");
    ASSERT_GE(floor, 0);
    // The table holds a null pointer for an object without a lightmap, so the record is checked
    // before it is read.
    const LightmapRecord* lightmap = LevelLightmapTable[floor];
    ASSERT_NE(lightmap, nullptr);
    ASSERT_FALSE(lightmap->faceMaterial.empty());
    for (const Zarngen::Material* material : lightmap->faceMaterial)
        EXPECT_NE(material, nullptr);
    // One material for each face and three coordinates, one for each corner: 2 faces would need 6
    // coordinates.
    EXPECT_EQ(lightmap->coords.size(), lightmap->faceMaterial.size() * 3);

    for (const char* name : {"CC_PART1", "CC_PART2"}) {
        const int at = PositionOf(name);
        ASSERT_GE(at, 0);
        ASSERT_NE(LevelVertexColourTable[at], nullptr) << name;
        // The vertex-coloured parts must have no lightmap as well; the two kinds of lighting
        // exclude each other here.
        EXPECT_EQ(LevelLightmapTable[at], nullptr) << name;
    }
    EXPECT_EQ(LevelVertexColourTable[PositionOf("BB_PART1")], nullptr);
}

TEST_F(ShowLevelTest, ZoneFilesAndTheirCameras) {
    ASSERT_EQ(LoadColZone(BraskShow::LEVEL11_COL_ZONES), 1);
    EXPECT_EQ(ColZones.zones.size(), 3u);
    EXPECT_EQ(ColZones.pairs.size(), 3u);
    ASSERT_EQ(LoadCamZone(BraskShow::LEVEL11_CAM_ZONES), 1);
    // Exactly as many cameras as zones, so each zone can have one of its own.
    ASSERT_EQ(ZoneCameraCount, 3);
    ASSERT_EQ(CamZones.zones.size(), 3u);
    for (const CollisionPart* zone : CamZones.zones) {
        // After loading, the tag of a camera zone is the index of its camera. It is checked first
        // because a negative one would read outside ZoneCameras.
        ASSERT_GE(zone->tag, 0) << zone->name;
        // Characters 3 and 4 of the zone name hold the room code. If they are AA, the camera must
        // be called AA_CAM01.
        EXPECT_EQ(ZoneCameras[zone->tag].name, zone->name.substr(3, 2) + "_CAM01");
    }
}

} // namespace
} // namespace brask_test
