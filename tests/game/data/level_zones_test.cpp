// Zone files: zone numbers, boxes, cameras and their matching, and the
// cleared set a missing file leaves.
#include <gtest/gtest.h>

#include "game/data/level_zones.h"
#include "slots_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::CSceneDb;

class LevelZonesTest : public SlotsTest {
  protected:
    // The zone sets are globals that outlive a test, so both are cleared here, before the base
    // fixture's own teardown.
    void TearDown() override {
        ClearColZone();
        ClearCamZone();
        SlotsTest::TearDown();
    }
    // The box is two units wide and centred on x, so a zone at 10 spans 9 to 11. One name serves
    // the node and its mesh, which is how a zone's box is found again in the checks.
    static void AddZone(CSceneDb& scene, const std::string& name, float x) {
        BraskShow::MeshBuilder builder(name);
        builder.Box({x - 1, -1, -1}, {x + 1, 1, 1}, builder.Material("zone"), 10.0f);
        scene.meshes[name] = builder.Finish();
        scene.nodes[name] = NodeOf(name, "", name);
    }
    // The field of view goes into the scene in radians; the loaded cameras are checked in degrees.
    static void AddCamera(CSceneDb& scene, const std::string& name, float fov) {
        Zarngen::DbCamera camera;
        camera.name = name;
        camera.position = {1.0f, 2.0f, 3.0f};
        camera.fieldOfView = fov;
        camera.nearPlane = 1.0f;
        camera.farPlane = 1000.0f;
        scene.cameras[name] = camera;
    }
    void Open(const std::vector<ArchiveFile>& files) {
        WriteArchive(folder, "Datas/Level11.gtz", files);
        OpenArchive(ArchiveId::Level, "Datas/Level11.gtz");
    }
};

TEST_F(LevelZonesTest, CollisionZonesKeepTheirNumbersAcrossLoads) {
    CSceneDb scene;
    AddZone(scene, "Z_B", 10.0f);
    AddZone(scene, "Z_A", 0.0f);
    // Z_C hangs under Z_A and has no mesh. It must take a number as a zone but get no box.
    scene.nodes["Z_C"] = NodeOf("Z_C", "Z_A");
    Open({{"DATAS\\LEVEL11\\ZONES\\COL.DB", SceneBytes(scene)}});

    std::vector<std::string> first;
    // The second pass loads over a filled set. If the load added to the old contents instead of
    // replacing them, the names and the pair count would double.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(LoadColZone("DATAS\\LEVEL11\\ZONES\\COL.DB"), 1);
        std::vector<std::string> names;
        for (CollisionPart* zone : ColZones.zones)
            names.push_back(zone->name);
        // Parents come in name order with their children straight after them, so Z_C sits between
        // Z_A and Z_B.
        EXPECT_EQ(names, (std::vector<std::string>{"Z_A", "Z_C", "Z_B"}));
        if (pass == 0) first = names;
        EXPECT_EQ(names, first);
        ASSERT_EQ(ColZones.pairs.size(), 2u);
        // A pair leads from a box back to its zone. Z_B owns the second box but is the third zone,
        // hence position 2.
        EXPECT_EQ(ColZones.pairs[1].position, 2);
        EXPECT_NEAR(ColZones.boxes[1].min.x, 9.0f, 1e-4f);
        EXPECT_NE(ColZones.tree, nullptr);
        EXPECT_EQ(ColZones.file, "DATAS\\LEVEL11\\ZONES\\COL.DB");
    }
}

TEST_F(LevelZonesTest, CameraZonesTakeTheLastMatchingCamera) {
    CSceneDb scene;
    AddZone(scene, "ZC_AB_12", 0.0f);
    AddZone(scene, "zc_ab_99", 5.0f);
    // With no parts after the prefix there is nothing to match a camera by, so this zone must end
    // with tag -1.
    AddZone(scene, "ZC", 9.0f);
    AddCamera(scene, "ab_c1_12", 1.0f);
    AddCamera(scene, "AB_C2_12", 1.5707963f);
    AddCamera(scene, "AB_C3_13", 1.0f);
    Open({{"DATAS\\LEVEL11\\ZONES\\CAM.DB", SceneBytes(scene)}});

    ASSERT_EQ(LoadCamZone("DATAS\\LEVEL11\\ZONES\\CAM.DB"), 1);
    ASSERT_EQ(ZoneCameraCount, 3);
    // Scene order is byte order: AB_C2_12, AB_C3_13, ab_c1_12.
    EXPECT_EQ(ZoneCameras[2].name, "AB_C1_12");
    // 1.5707963 radians is a quarter turn, 90 degrees.
    EXPECT_NEAR(ZoneCameras[0].fieldOfView, 90.0f, 1e-3f);
    EXPECT_NEAR(ZoneCameras[2].position.z, 3.0f, 1e-4f);
    ASSERT_EQ(CamZones.zones.size(), 3u);
    EXPECT_EQ(CamZones.zones[0]->name, "ZC");
    EXPECT_EQ(CamZones.zones[0]->tag, -1);
    EXPECT_EQ(CamZones.zones[1]->name, "ZC_AB_12");
    EXPECT_EQ(CamZones.zones[1]->tag, 2); // AB_C2_12 and the later ab_c1_12 match
    // This is zc_ab_99, sorted last because lower case follows upper case in byte order. No camera
    // ends in 99, so it stays unmatched.
    EXPECT_EQ(CamZones.zones[2]->tag, -1);
}

TEST_F(LevelZonesTest, MissingFileLeavesTheSetCleared) {
    CSceneDb scene;
    AddZone(scene, "Z_A", 0.0f);
    AddCamera(scene, "AB_C1_12", 1.0f);
    Open({{"DATAS\\LEVEL11\\ZONES\\COL.DB", SceneBytes(scene)}});
    ASSERT_EQ(LoadColZone("DATAS\\LEVEL11\\ZONES\\COL.DB"), 1);
    // One file can feed both loaders. The two sets are filled first so that the failed loads below
    // have something to clear.
    ASSERT_EQ(LoadCamZone("DATAS\\LEVEL11\\ZONES\\COL.DB"), 1);

    EXPECT_EQ(LoadColZone("DATAS\\LEVEL11\\ZONES\\NONE.DB"), 0);
    EXPECT_EQ(LoadCamZone("DATAS\\LEVEL11\\ZONES\\NONE.DB"), 0);
    for (const ZoneSet* set : {&ColZones, &CamZones}) {
        EXPECT_TRUE(set->zones.empty() && set->boxes.empty() && set->pairs.empty() && set->meshes.Empty());
        EXPECT_EQ(set->root.Count(), 0u);
        EXPECT_EQ(set->tree, nullptr);
        EXPECT_TRUE(set->file.empty());
    }
    EXPECT_EQ(ZoneCameraCount, 0);
}

TEST_F(LevelZonesTest, OnlyTheFirstCamerasAreKept) {
    CSceneDb scene;
    for (int i = 0; i < MAX_ZONE_CAMERAS + 5; ++i) {
        char name[16];
        // The zero padding makes byte order equal to number order, so the cameras dropped are the
        // last five.
        std::snprintf(name, sizeof name, "C%04d", i);
        AddCamera(scene, name, 1.0f);
    }
    Open({{"DATAS\\LEVEL11\\ZONES\\CAM.DB", SceneBytes(scene)}});
    ASSERT_EQ(LoadCamZone("DATAS\\LEVEL11\\ZONES\\CAM.DB"), 1);
    EXPECT_EQ(ZoneCameraCount, MAX_ZONE_CAMERAS);
    // C0179 in the last place means the limit is 180, counted from C0000.
    EXPECT_EQ(ZoneCameras[MAX_ZONE_CAMERAS - 1].name, "C0179");
}

} // namespace
} // namespace brask_test
