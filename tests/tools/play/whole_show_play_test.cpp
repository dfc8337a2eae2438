// The show as a player runs it: the first level's documents handed over in
// room BB, the yard (room SU) that ends the show with the credits and the
// menu after them, and the whole-show scenario against its golden log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/menu/menu_task.h"
#include "frontend/screens/credits_screen.h"
#include "game/data/game_tables.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/perso.h"
#include "platform/system/file_system.h"
#include "tools/play/play_harness.h"
#include "tools/play/play_run.h"
#include "tools/play/play_script.h"

namespace {

using brask_play::PlayHarness;

const std::filesystem::path kSource = BRASK_SOURCE_DIR;
constexpr int kBooks[3] = {91, 94, 95};

bool Started(PlayHarness& harness) {
    return harness.StartNewGame() && harness.RunUntil([] { return Brask::HeroControlEnabled == 1; }, 600);
}

void MoveHero(float x, float z) {
    Brask::SetPersoPosition(Brask::CurrentHeroForm, Zarngen::CVector3{x, 0.0f, z});
}

TEST(WholeShow, TheDocumentsAreHandedOverOnceTheHeroStepsIntoRoomBB) {
    PlayHarness harness;
    ASSERT_TRUE(Started(harness)) << harness.Result();
    ASSERT_TRUE(harness.RunFrames(30));
    for (int book : kBooks)
        EXPECT_EQ(Brask::GetInventoryCount(book), 0) << "nothing in room AA: " << book;

    MoveHero(-600.0f, -2300.0f);
    ASSERT_TRUE(harness.RunFrames(30)) << harness.Result();
    for (int book : kBooks)
        EXPECT_EQ(Brask::GetInventoryCount(book), 1) << book;
    // Handed over once: walking on in the room adds nothing.
    MoveHero(-500.0f, -2200.0f);
    ASSERT_TRUE(harness.RunFrames(30)) << harness.Result();
    for (int book : kBooks)
        EXPECT_EQ(Brask::GetInventoryCount(book), 1) << book;
}

TEST(WholeShow, TheYardEndsTheShowAndTheCreditsCloseBackToTheMenu) {
    brask_play::HarnessOptions options;
    options.step = 1.0 / 20.0;
    PlayHarness harness(options);
    ASSERT_TRUE(Started(harness)) << harness.Result();
    ASSERT_TRUE(harness.RunFrames(10));
    MoveHero(-300.0f, -1000.0f); // room CC: not yet the end
    ASSERT_TRUE(harness.RunFrames(10)) << harness.Result();
    EXPECT_EQ(Brask::GameTable[20], 0);
    EXPECT_FALSE(Brask::Credits.task.IsScheduled());

    MoveHero(100.0f, 100.0f); // room SU
    ASSERT_TRUE(harness.RunUntil([] { return Brask::GameTable[20] == 1; }, 10))
        << harness.Result() << " room " << Brask::TabPerso[Brask::CurrentHeroForm].Room;
    // The World script looks at the entry once its own cues are done.
    ASSERT_TRUE(harness.RunUntil([] { return Brask::Credits.task.IsScheduled(); }, 100)) << harness.Result();
    EXPECT_FALSE(Brask::GameTask.IsScheduled());
    EXPECT_EQ(Brask::Credits.openedAtEnd, 1);

    // At the end keys are ignored: the roll runs its full length (on a coarse clock here).
    ASSERT_TRUE(harness.RunFrames(20));
    harness.Tap("enter");
    ASSERT_TRUE(harness.RunFrames(100));
    EXPECT_EQ(Brask::Credits.exitRequested, 0);
    EXPECT_TRUE(Brask::Credits.task.IsScheduled());
    harness.SetStep(0.5);
    ASSERT_TRUE(harness.RunUntil([] { return Brask::MenuTaskObject.IsScheduled(); }, 400))
        << harness.Result();
    EXPECT_FALSE(Brask::Credits.task.IsScheduled());
    EXPECT_FALSE(harness.Stopped()) << harness.Result();
}

} // namespace
