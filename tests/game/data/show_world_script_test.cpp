// Level 11's World script of the sample show run on the level's scene.
#include <gtest/gtest.h>

#include "game/data/level_objects.h"
#include "game/data/level_scene.h"

#include "game/combat/doors.h"
#include "game/combat/dropped_items.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/game_tables.h"
#include "game/data/level_files.h"
#include "game/data/level_zones.h"
#include "game/data/light_templates.h"
#include "game/data/script_commands.h"
#include "game/data/script_interpreter.h"
#include "game/data/sfx_defs.h"
#include "game/session/game_session.h"
#include "game/session/ray_queries.h"
#include "slots_fixture.h"
#include "tools/show/show_builder.h"

namespace brask_test {
namespace {

using namespace Brask;

// Runs the level's script against the real scene, doors, lights and sounds of the built show, so a
// name in the script that the data lacks shows up here.
class ShowWorldScriptTest : public SlotsTest {
  protected:
    // The order matters: the show is written before its archives open, the definitions come out of
    // the open archives, and the door table is built only once the scene is loaded. Scripts and
    // game tables are reset before the commands are registered.
    void SetUp() override {
        SlotsTest::SetUp();
        BraskShow::ShowOptions options;
        options.output = folder.Path();
        BraskShow::BuildShow(options);
        OpenArchive(ArchiveId::Gens, ArchiveRowOf(ArchiveId::Gens).dataPath);
        OpenArchive(ArchiveId::Level, "Datas/Level11.gtz");
        OpenArchive(ArchiveId::Objects, ArchiveRowOf(ArchiveId::Objects).dataPath);
        InitAllSfx();
        LoadRealTimeLights("DATAS/OBJECTS/LIGHTS/LIGHTS.DB");
        LoadLevelScene(11, 0, 0);
        ResetDoors();
        BuildDoorTable();
        ResetScripts();
        ResetGameTables();
        CurrentLevel = 11;
        RegisterWorldCommands();
        RegisterMediaCommands();
    }
    // Clears the global tables the script may have written to, then the scene, and puts
    // CurrentLevel and FrameTime back to zero before the base class takes down the slots.
    void TearDown() override {
        FreeAllSfx();
        FreeRealTimeLights();
        ResetDroppedItems();
        ResetScripts();
        ResetLevelLists();
        ResetGameTables();
        ResetDoors();
        ClearColZone();
        ClearCamZone();
        ReleaseLevel();
        CurrentLevel = 0;
        FrameTime = 0.0;
        SlotsTest::TearDown();
    }
};

TEST_F(ShowWorldScriptTest, TheGalleryDoorOpensWithItsSoundModelAndTheMirrorComesBack) {
    LoadLevelLists();
    // The door's index is used on TabObjAction.doors below, so a failed lookup must stop the test
    // here.
    const int door = FindDoorByName("CC_PCL_CC");
    ASSERT_GE(door, 0);
    StartScript(LevelName(11), "World", 1);
    ASSERT_FALSE(TabScript[1].Code.empty());
    // Each call of RunScripts stands for one frame of 0.02 seconds. The loop below therefore
    // covers at most 400 x 0.02 = 8 seconds of game time.
    FrameTime = 0.02;
    RunScripts();
    // The first turn: sound model 9 recorded, the door opening, then the wait.
    EXPECT_EQ(DoorSampleType.SoundModelOf(door), 9);
    EXPECT_NE(TabObjAction.doors[door].state, DOOR_CLOSED);
    // Stops as soon as the script leaves the running state. The limit of 400 frames keeps a script
    // that never does so from hanging the test.
    for (int frame = 0; frame < 400 && TabScript[1].State == SCRIPT_RUNNING; ++frame)
        RunScripts();
    EXPECT_NE(TabScript[1].State, SCRIPT_FREE); // still waiting for the finale
    EXPECT_EQ(TabObjAction.doors[door].lock, VL_NONE);
    EXPECT_EQ(TabObjAction.doors[door].stayOpen, 0);
    const int mirror = FindNamedLevelObject("AA_MIR1");
    ASSERT_GE(mirror, 0);
    // Both low bits of the tag must be set on the mirror's collision part once the script has
    // brought it back.
    EXPECT_EQ(LevelCollisionRoot.parts[static_cast<std::size_t>(mirror)].tag & 0x3, 0x3);
    // The restored mirror carries the effect and the light; the item lies where it was dropped.
    int emitters = 0, lights = 0, items = 0;
    // Each comparison adds 0 or 1, so the sums count matching records. Unused records, with kind
    // or state 0, are left out, and the owner is the mirror's index among the level's parts.
    for (const SfxEmitter& e : TabSfx)
        emitters += e.kind != 0 && e.attachMode == 3 && e.owner == mirror;
    for (const RealTimeLight& l : TabRealTimeLight)
        lights += l.state != 0 && l.attachMode == 3 && l.owner == mirror;
    for (const DroppedItem& d : TabItems)
        items += d.state != 0 && d.item == 1 && d.position.x == -1800.0f && d.position.z == -1700.0f;
    EXPECT_EQ(emitters, 1);
    EXPECT_EQ(lights, 1);
    EXPECT_EQ(items, 1);
}

} // namespace
} // namespace brask_test
