// The show as a player runs it: the first level's documents handed over in
// room BB, the gallery (room CC) that ends the show once the journal is
// brought there, the credits and the menu after them, and the whole-show
// scenario against its golden log.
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
#include "tests/tools/play/golden_log.h"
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

TEST(WholeShow, TheGalleryEndsTheShowAndTheCreditsCloseBackToTheMenu) {
    brask_play::HarnessOptions options;
    options.step = 1.0 / 20.0;
    PlayHarness harness(options);
    ASSERT_TRUE(Started(harness)) << harness.Result();
    ASSERT_TRUE(harness.RunFrames(10));
    MoveHero(-300.0f, -1400.0f); // room CC without the journal: not yet the end
    ASSERT_TRUE(harness.RunFrames(10)) << harness.Result();
    MoveHero(-300.0f, -2200.0f); // room BB: the journal, not yet the end
    ASSERT_TRUE(harness.RunFrames(10)) << harness.Result();
    EXPECT_EQ(Brask::GetInventoryCount(91), 1);
    EXPECT_EQ(Brask::GameTable[20], 0);
    EXPECT_FALSE(Brask::Credits.task.IsScheduled());

    MoveHero(-300.0f, -1400.0f); // room CC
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

std::string Line(const std::string& log, const std::string& start) {
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0) return line;
    return {};
}

std::string Field(const std::string& line, const std::string& name) {
    const std::size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return {};
    const std::size_t from = at + name.size() + 2;
    return line.substr(from, line.find(' ', from) - from);
}

// The state with its clock and picture left out, as a load brings it back.
std::string WithoutClock(const std::string& line) {
    const std::size_t bar = line.find(" | ");
    const std::size_t picture = line.find(" picture=");
    if (bar == std::string::npos) return line;
    return line.substr(bar, picture == std::string::npos ? std::string::npos : picture - bar);
}

TEST(WholeShow, TheScenarioPlaysFromTheMenuToTheCreditsAndMatchesItsGoldenLog) {
    const auto text = platform::ReadWholeFile(kSource / "tools/play/scenarios/whole_show.play");
    ASSERT_TRUE(text);
    std::string error;
    const auto script = brask_play::ParsePlayScript(*text, &error);
    ASSERT_TRUE(script) << error;
    const brask_play::RunOutcome run = brask_play::RunPlayScript(*script, {});
    ASSERT_EQ(run.exitCode, 0) << run.error;

    // The named checkpoints of the scenario: frame, room and level.
    struct Checkpoint {
        const char* name;
        const char* line;
        const char* level;
        const char* room;
    };
    const std::vector<Checkpoint> checkpoints = {
        {"the Scorcher steps in", "frame 170: ", "11", "AA"},
        {"the Scorcher down", "frame 960: ", "11", "AA"},
        {"at the door", "frame 1260: ", "11", "AA"},
        {"healed", "frame 1380: ", "11", "AA"},
        {"through the door", "frame 1560: ", "11", "BB"},
        {"saved", "save 1: ", "11", "BB"},
        {"on level 12", "frame 3340: ", "12", ""},
        {"back on level 11", "frame 3610: ", "11", "AA"},
        {"loaded", "load 1: ", "11", "BB"},
        {"in the gallery", "frame 4270: ", "11", "CC"},
        {"after the credits", "frame 4750: ", "11", "CC"},
    };
    for (const Checkpoint& c : checkpoints) {
        SCOPED_TRACE(c.name);
        const std::string line = Line(run.log, c.line);
        ASSERT_FALSE(line.empty()) << c.line << " in\n" << run.log;
        EXPECT_EQ(Field(line, "level"), c.level) << line;
        if (*c.room) {
            EXPECT_NE(line.find(std::string("room=") + c.room), std::string::npos) << line;
        }
    }
    const std::string saved = Line(run.log, "save 1: "), loaded = Line(run.log, "load 1: ");
    ASSERT_FALSE(saved.empty());
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(WithoutClock(loaded), WithoutClock(saved));
    // Escape, Left, Enter on the start page end the program through its own quit.
    EXPECT_NE(run.log.find("\nended at frame "), std::string::npos);
    EXPECT_EQ(run.log.substr(run.log.size() - std::string(": exit code 0\n").size()), ": exit code 0\n");

    brask_play_test::ExpectGoldenLog(run.log, "whole_show.log");
}

} // namespace
