// The play harness over the built show: golden runs, input timing, resets
// between runs, fatal errors and the script reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/combat/character_combat.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "media/sound_system.h"
#include "platform/system/file_system.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb.h"
#include "tests/tools/play/golden_log.h"
#include "tools/play/play_harness.h"
#include "tools/play/play_run.h"
#include "tools/play/play_script.h"

namespace {

using namespace brask_play;

// Play scripts are run against the built show, and their logs, exit codes, pictures and recordings
// are compared with what is expected. Most runs go through RunPlayScript, which takes a parsed
// script and its options and returns the outcome; the fixture tests drive a PlayHarness frame by
// frame and read the game's globals between frames. Those globals belong to the process, so
// several tests run twice in a row to show that one run leaves nothing behind for the next. The
// last tests record a run on the real clock and play the recording back.
const std::filesystem::path kSource = BRASK_SOURCE_DIR;

// EXPECT is used since ASSERT cannot stand in a function that returns a value. After a failed read
// or parse the caller still gets a default script, with the failure already recorded.
PlayScript Load(const std::filesystem::path& file) {
    const auto text = platform::ReadWholeFile(file);
    EXPECT_TRUE(text) << file;
    std::string error;
    const auto script = ParsePlayScript(text ? *text : "", &error);
    EXPECT_TRUE(script) << error;
    return script ? *script : PlayScript{};
}

TEST(PlayRun, EachScenarioMatchesItsGoldenLogAndRepeatsInOneProcess) {
    for (const char* name : {"new_game_idle", "new_game_keys"}) {
        SCOPED_TRACE(name);
        const PlayScript script = Load(kSource / "tools/play/scenarios" / (std::string(name) + ".play"));
        const RunOutcome first = RunPlayScript(script, {});
        ASSERT_EQ(first.exitCode, 0) << first.error;
        brask_play_test::ExpectGoldenLog(first.log, std::string(name) + ".log");
        // The second run is held against the first one's log, so state left over in the process
        // shows up as a difference between the two.
        const RunOutcome second = RunPlayScript(script, {});
        EXPECT_EQ(second.log, first.log) << "every module starts clean";
    }
}

// The player steers the hero: walking, a double tap that runs, the run lock,
// a turn, the lever, the weapon drawn. Run as the process's first game.
TEST(PlayRun, TheHeroScenarioMatchesItsGoldenLog) {
    const PlayScript script = Load(kSource / "tools/play/scenarios/new_game_hero.play");
    const RunOutcome run = RunPlayScript(script, {});
    ASSERT_EQ(run.exitCode, 0) << run.error;
    brask_play_test::ExpectGoldenLog(run.log, "new_game_hero.log");
    // These two searches name the move that is missing, where the golden comparison only covers
    // the log as a whole.
    EXPECT_NE(run.log.find("anim=0/2@"), std::string::npos) << "the double tap runs";
    EXPECT_NE(run.log.find("anim=2/17@"), std::string::npos) << "the weapon is drawn";
}

TEST(PlayRun, EachStartDirectiveRunsOrEndsWithItsMessage) {
    struct Case {
        const char* start;
        int exitCode;
        const char* error;
    };
    // Slot 3 has no save here, so that start must end with exit code 1 and the full message. The
    // other two run their five frames and leave the error empty.
    const Case cases[] = {
        {"start new-game", 0, ""},
        {"start menu", 0, ""},
        {"start load 3", 1, "Unable to read the saved game Slot3.kvx"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto script = ParsePlayScript(std::string(c.start) + "\nframes 5\n", &error);
        ASSERT_TRUE(script) << error;
        const RunOutcome run = RunPlayScript(*script, {});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.start;
        EXPECT_EQ(run.error, c.error) << c.start;
    }
}

TEST(PlayRun, AMissingArchiveEndsTheRunAndTheNextRunStartsClean) {
    brask_test::TempFolder data;
    // The show is copied first, so that removing an archive does not touch the data the other
    // tests run on.
    std::filesystem::copy(BRASK_SHOW_DIR, data.Path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove(data.Path() / "Datas" / "Us.gtz");
    PlayScript script = Load(kSource / "tools/play/scenarios/new_game_idle.play");
    RunOptions broken;
    broken.data = data.Path();
    const RunOutcome failed = RunPlayScript(script, broken);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.error.find("Datas/Us.gtz"), std::string::npos) << failed.error;
    EXPECT_NE(failed.log.find("stopped: "), std::string::npos);

    // The same script with default options: only the data folder differs from the failed run, so a
    // mismatch with the golden log means the failure left something behind.
    const RunOutcome next = RunPlayScript(script, {});
    EXPECT_EQ(next.exitCode, 0) << next.error;
    brask_play_test::ExpectGoldenLog(next.log, "new_game_idle.log");
}

TEST(PlayRun, OutWritesTheLogAndThePicturesAskedFor) {
    brask_test::TempFolder out;
    std::string error;
    // Over 6 frames, "every 3" gives pictures at 3 and 6 and "at 4" adds one, so three in all.
    // "log every 2" writes frames 2, 4 and 6, which is why frame 6 is looked for below and frame 5
    // must be absent.
    const auto script = ParsePlayScript("frames 6\npicture every 3\npicture at 4\nlog every 2\n", &error);
    ASSERT_TRUE(script) << error;
    RunOptions options;
    options.out = out.Path();
    const RunOutcome run = RunPlayScript(*script, options);
    ASSERT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(run.pictures, 3);
    for (int frame : {3, 4, 6})
        EXPECT_TRUE(std::filesystem::exists(out.Path() / PictureName(frame))) << frame;
    EXPECT_EQ(platform::ReadWholeFile(out.Path() / "state.log"), run.log);
    EXPECT_NE(run.log.find("frame 6: "), std::string::npos);
    EXPECT_EQ(run.log.find("frame 5: "), std::string::npos);
}

// GoogleTest builds a new fixture object for each test, so each gets its own harness, two frames
// into a new game. A failed ASSERT in SetUp keeps the test body from running.
class HarnessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness.StartNewGame()) << harness.Result();
        ASSERT_TRUE(harness.RunFrames(2)) << harness.Result();
    }
    PlayHarness harness;
};

TEST_F(HarnessTest, ATapBeforeAFrameIsSeenByThatFramesTick) {
    harness.RunFrames(7);
    EXPECT_TRUE(harness.Tap("f11"));
    // The tap only queues the key: the level is still 0 here and becomes 1 once the next frame has
    // run.
    EXPECT_EQ(Brask::TimeScaleLevel, 0);
    harness.TraceSteps(true);
    ASSERT_TRUE(harness.RunFrame());
    harness.TraceSteps(false);
    // Tracing is on for that single frame, so the count covers one pass and not the frames before
    // it.
    EXPECT_EQ(std::count(harness.Steps().begin(), harness.Steps().end(), "MeasureFrameTime"), 1)
        << "one game frame a pass at steps above 0.005 s";
    EXPECT_EQ(Brask::TimeScaleLevel, 1);
    EXPECT_EQ(Brask::MessageLineText, "/2");
    // The frame after runs at half speed.
    ASSERT_TRUE(harness.RunFrame());
    // At "/2" the game time of a frame is half the harness step, so a step of 0.02 s would give
    // 0.01 s. The tolerance takes up floating-point rounding.
    EXPECT_NEAR(Brask::FrameTime, harness.Step() * 0.5, 1e-6);
}

TEST_F(HarnessTest, PauseStopsGameTimeAndASecondPauseResumesTheSounds) {
    // Counts the channels in one state. A channel that is not in use is left out, whatever state
    // it still holds.
    const auto channelsIn = [](int state) {
        int n = 0;
        for (const auto& channel : Brask::CSoundSystem::Channels)
            n += channel.inUse && channel.state == state;
        return n;
    };
    Brask::CSoundSystem::Play2D("menus/Speaker_0102", 100, 50);
    ASSERT_TRUE(harness.RunFrame());
    // At least one sound must be playing before the pause, or the comparisons of channel counts
    // below would hold with no sound at all.
    ASSERT_GT(channelsIn(Brask::CHANNEL_PLAYING), 0);
    harness.Tap("p");
    ASSERT_TRUE(harness.RunFrames(2));
    EXPECT_EQ(Brask::GamePaused, 1);
    EXPECT_EQ(Brask::FrameTime, 0.0);
    const int framesPaused = harness.Frames();
    ASSERT_TRUE(harness.RunFrame());
    EXPECT_EQ(harness.Frames(), framesPaused + 1) << "the views are still drawn";
    EXPECT_EQ(channelsIn(Brask::CHANNEL_PLAYING), 0);
    const int paused = channelsIn(Brask::CHANNEL_PAUSED);
    EXPECT_GT(paused, 0);
    harness.Tap("p");
    ASSERT_TRUE(harness.RunFrame());
    EXPECT_EQ(Brask::GamePaused, 0);
    EXPECT_EQ(channelsIn(Brask::CHANNEL_PAUSED), 0);
    // As many channels play again as were paused, so the resume neither loses a sound nor adds
    // one.
    EXPECT_EQ(channelsIn(Brask::CHANNEL_PLAYING), paused);
}

TEST_F(HarnessTest, StateLineHoldsTheHeroesAndTheOnAirCamera) {
    const std::string line = harness.StateLine();
    EXPECT_EQ(line.rfind("t=", 0), 0u) << line;
    // The spaces around "cam=1" are part of the search: without the last one, "cam=12" would match
    // too.
    for (const char* part : {" level=11", "0:Ruze life=", "1:Vyra life=", " cam=1 ", " picture="})
        EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
}

TEST_F(HarnessTest, StateLineLeavesOutReleasedSlots) {
    const int slot = Brask::FindFreeCharacterSlot();
    ASSERT_TRUE(Brask::LoadCharacter(slot, "Gazer", "Gazer"));
    // The text a slot's entry starts with: for slot 2 it is " | 2:Gazer life=".
    const std::string entry = " | " + std::to_string(slot) + ":Gazer life=";
    EXPECT_NE(harness.StateLine().find(entry), std::string::npos);
    Brask::DamageCharacter(slot, 1000); // dead, its body still lies
    // A character killed by the damage is still listed, with a life of 1; the space after the 1
    // keeps 10 or 100 from matching.
    EXPECT_NE(harness.StateLine().find(entry + "1 "), std::string::npos);
    Brask::ReleaseCharacter(slot);
    // Because the name outlives the release, a name in the slot does not show that it is in use,
    // and StateLine must tell by something else.
    ASSERT_EQ(Brask::TabPerso[slot].Name[0], 'G'); // the slot keeps its name
    EXPECT_EQ(harness.StateLine().find(":Gazer"), std::string::npos) << harness.StateLine();
}

TEST(PlayScriptReader, BadLinesAreReportedWithTheirNumbers) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"frames 10\nwobble 3\n", "line 2: unknown directive \"wobble\""},
        {"# comment\n\nat 0 key tap p\n", "line 3: expected \"at FRAME ...\" with a frame from 1"},
        {"at 5 key tap nosuchkey\n", "line 1: unknown key \"nosuchkey\""},
        {"step 0\n", "line 1: expected \"step SECONDS\" above 0, at most 3600"},
        {"size 640by480\n", "line 1: expected \"size WIDTHxHEIGHT\""},
        {"start load 16\n", "line 1: expected \"start new-game|load N|menu\" (slots 1 to 15)"},
        {"at 2 joystick x 40000\n", "line 1: axis value outside -32768..32767"},
        {"at 2 mouse left sideways\n", "line 1: expected down or up"},
        {"frames -1\n", "line 1: expected \"frames N\""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParsePlayScript(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(PlayScriptReader, AWrittenScriptReadsBackTheSame) {
    // The first event is at frame 20 and the next at 3, so the reader has to sort them.
    const char* text =
        "seed 7 # the generator\nstep 0.01\nsize 800x600\nstart load 2\nmovies play\nframes 90\n"
        "log every 5\npicture every 30\npicture at 12\n"
        "at 20 key up left\nat 3 key down left\nat 4 key tap f11\nat 5 mouse move -3 4\n"
        "at 6 mouse middle down\nat 7 joystick y -100\nat 8 joystick button 31 up\n"
        "at 9 focus lost\nat 10 dt 0.02\n";
    std::string error;
    const auto script = ParsePlayScript(text, &error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->seed, 7u);
    EXPECT_EQ(script->width, 800);
    EXPECT_EQ(script->start, PlayScript::Load);
    EXPECT_EQ(script->events.front().frame, 3) << "events in frame order";
    EXPECT_EQ(script->events.back().frame, 20);
    const std::string written = WritePlayScript(*script);
    const auto again = ParsePlayScript(written, &error);
    ASSERT_TRUE(again) << error << "\n" << written;
    // The two written texts are compared, not the written text and the input, since writing puts
    // the events in frame order.
    EXPECT_EQ(WritePlayScript(*again), written);
    // One event for each of the nine "at" lines, the "dt" line included; "picture at 12" is not
    // counted as an event.
    EXPECT_EQ(again->events.size(), 9u);
}

} // namespace

namespace {

// A run with scripted input recorded on the real clock replays to the same log.
void ExpectRecordingReplays(bool sdl) {
    brask_test::TempFolder folder;
    std::string error;
    // Each frame is logged, and the script passes through a time-scale change at frame 5 and a
    // pause from 12 to 20, so the replay has to match at changing game speeds as well.
    const auto script = ParsePlayScript("frames 40\nlog every 1\nat 5 key tap f11\nat 9 mouse move 4 -2\n"
                                        "at 12 key tap p\nat 20 key tap p\nat 25 mouse left down\n",
                                        &error);
    ASSERT_TRUE(script) << error;
    RunOptions options;
    options.sdl = sdl;
    options.record = folder.Path() / "recorded.play";
    const RunOutcome recorded = RunPlayScript(*script, options);
    ASSERT_EQ(recorded.exitCode, 0) << recorded.error;
    const auto text = platform::ReadWholeFile(options.record);
    ASSERT_TRUE(text);
    const auto replay = ParsePlayScript(*text, &error);
    ASSERT_TRUE(replay) << error << "\n" << *text;
    // The script taps the key, but the recording must hold it as a key going down.
    EXPECT_NE(text->find("key down f11"), std::string::npos) << *text;
    EXPECT_NE(text->find("mouse left down"), std::string::npos) << *text;
    // The replay uses default options even when the recording was made with SDL. The logs can only
    // agree if the recording carries the frame times along with the input.
    const RunOutcome replayed = RunPlayScript(*replay, {});
    EXPECT_EQ(replayed.log, recorded.log);
}

} // namespace

TEST(PlayRecording, ARunRecordedOnTheRealClockReplaysToTheSameLog) {
    ExpectRecordingReplays(false);
}

TEST(PlayOnSdl, TheIdleScenarioGivesTheSameLogInAWindowAndARecordingReplaysOnNull) {
    // Outside the Xvfb child the test starts itself again under a virtual display and passes on
    // the result: "skip: " and a reason, an empty text for success, or else the failure. The
    // filter repeats the suite's name, so both must be renamed together.
    if (!test_support::InXvfbChild()) {
        const std::string r = test_support::RunUnderXvfb("PlayOnSdl.*");
        if (r.rfind("skip: ", 0) == 0) GTEST_SKIP() << r.substr(6);
        EXPECT_EQ(r, "");
        return;
    }
    const PlayScript script = Load(kSource / "tools/play/scenarios/new_game_idle.play");
    RunOptions options;
    options.sdl = true;
    const RunOutcome run = RunPlayScript(script, options);
    ASSERT_EQ(run.exitCode, 0) << run.error;
    // This is the golden log the runs without a window are checked against, so the window must not
    // change the game's state.
    brask_play_test::ExpectGoldenLog(run.log, "new_game_idle.log");
    ExpectRecordingReplays(true);
}
