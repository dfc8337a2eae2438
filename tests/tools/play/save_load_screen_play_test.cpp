// The save and load screen on the sample show: the running show saved into
// slot 1 from a save-mode screen, the show resumed, then loaded back through
// a load-mode screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "frontend/menu/menu_callbacks.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/menu_task.h"
#include "frontend/menu/save_load_screen.h"
#include "game/data/game_tables.h"
#include "game/data/level_change.h"
#include "game/data/save_files.h"
#include "game/session/game_session.h"
#include "platform/system/file_system.h"
#include "tools/play/play_harness.h"

namespace {

using namespace Brask;

// The menu opened over the paused show with one screen of that mode, as the
// menu tree builds it for a save request or for "Load Show".
SaveLoadScreen* OpenScreen(int mode) {
    RemoveGameTasks();
    LoadMenuSkin();
    auto* screen = new SaveLoadScreen("Save Show", "Load Show", mode);
    RegisterSaveLoadScreen(screen);
    ReadSaveSlotList(screen, nullptr, nullptr);
    SetMenuExitAction(&ResumeGameAction);
    ShowSaveLoadScreen(screen);
    OpenMenu();
    return screen;
}

TEST(SaveLoadScreenPlay, SavesSlotOneAndLoadsItBack) {
    brask_play::PlayHarness game;
    ASSERT_TRUE(game.Start()) << game.Result();
    ASSERT_TRUE(game.StartNewGame()) << game.Result();
    ASSERT_TRUE(game.RunFrames(20));
    ASSERT_EQ(CurrentLevel, 11);
    const std::filesystem::path slot = platform::RootFolder(platform::PathRoot::Data) / "Slot1.kvx";
    std::filesystem::remove(slot);

    GameTable[5] = 77;
    SaveLoadScreen* save = OpenScreen(1);
    CaptureSaveThumbnail();
    save->SelectLine(0, 1);
    save->Activate();
    ASSERT_TRUE(std::filesystem::exists(slot));
    EXPECT_EQ(CheckSaveFile("Slot1.kvx"), "");
    EXPECT_EQ(GameLoadedFlag, 1);
    save->Leave();
    game.SetStep(0.1);
    ASSERT_TRUE(game.RunUntil([] { return !MenuTaskObject.IsScheduled(); }, 40)) << game.Result();
    EXPECT_FALSE(MenuTaskObject.IsScheduled());
    EXPECT_EQ(Menu.currentScreen, nullptr);

    GameTable[5] = 5;
    SaveLoadScreen* load = OpenScreen(0);
    ASSERT_TRUE(load->LineAt(0)->HasSave());
    load->SelectLine(0, 1);
    load->Activate();
    EXPECT_EQ(PendingLoadName, "Slot1.kvx");
    ASSERT_TRUE(game.RunUntil([] { return !MenuTaskObject.IsScheduled(); }, 40)) << game.Result();
    EXPECT_FALSE(MenuTaskObject.IsScheduled());
    EXPECT_EQ(GameTable[5], 77);
    EXPECT_EQ(CurrentLevel, 11);
    ASSERT_TRUE(game.RunFrames(10)) << game.Result();
}

} // namespace
