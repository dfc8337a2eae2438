/*
 * Plays short generated movies through the video task and checks which task is scheduled
 * afterwards. A kind selects the movie file and a follow-up number selects what comes after it:
 * the game or another movie. Play schedules a movie and then calls the task's function directly,
 * which returns once the movie has ended, been skipped or been refused and its follow-up has run.
 * The path, follow-up and flip count are globals, so the fixture resets them around each test.
 */
#include "media/video_task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "game/data/game_settings.h"
#include "game/session/game_session.h"
#include "media/movie/hnm_writer.h"
#include "platform/system/file_system.h"
#include "tests/engine/core/game_window_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// PC set 1 scan codes. The first three skip a movie when released; A stands for a key that does
// not.
constexpr std::uint32_t SCAN_ESCAPE = 0x01;
constexpr std::uint32_t SCAN_ENTER = 0x1C;
constexpr std::uint32_t SCAN_SPACE = 0x39;
constexpr std::uint32_t SCAN_A = 0x1E;

class VideoTaskTest : public Zarngen::GameWindowTest {
  protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        OpenActive(Zarngen::DDW_FULL_SCREEN | Zarngen::DDW_3D);
        Brask::GameWindow = window.get();
        Brask::ResetGameSession();
        // Set again after the session reset, so the tests have their window whatever the reset
        // does to the session's globals.
        Brask::GameWindow = window.get();
        Brask::SetDefaultSettings();
        Brask::ResetVideoTask();
        platform::SetRootFolder(platform::PathRoot::Cd, cd.Path());
    }
    void TearDown() override {
        // Tasks are removed and the window pointer is cleared before the base class tears down, so
        // no global still points to the window.
        Brask::ResetVideoTask();
        Brask::RemoveGameTasks();
        Brask::GameWindow = nullptr;
        platform::SetRootFolder(platform::PathRoot::Cd, {});
        GameWindowTest::TearDown();
    }
    // A silent 640 x 480 movie of the frames under Datas/Videos.
    void WriteMovie(const std::string& name, int frames) {
        // Each frame is one flat 16-bit colour, f * 977, so neighbouring frames differ: 0, 977,
        // 1954. Frames are held unpacked at 614400 bytes each, so a 150-frame movie needs about 92
        // MB while it is built.
        Zarngen::HnmMovieSource s;
        s.width = 640;
        s.height = 480;
        for (int f = 0; f < frames; ++f)
            s.frames.emplace_back(std::size_t(640) * 480, std::uint16_t(f * 977));
        std::string error;
        const auto bytes = Zarngen::WriteHnmMovie(s, &error);
        // The writer reports failure as an empty result, with the reason in `error`.
        ASSERT_FALSE(bytes.empty()) << error;
        cd.Write("Datas/Videos/" + name, std::string(bytes.begin(), bytes.end()));
    }
    // Starts a kind and runs the task's one pass (the movie to its end).
    double Play(int kind, int followUp) {
        Brask::PlayVideoByKind(kind, followUp);
        // Timing starts after the scheduling, so the result is the wall time of the movie and its
        // follow-up.
        const auto start = std::chrono::steady_clock::now();
        Brask::PlayVideo(&Brask::VideoTask);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    static std::string Name(const std::string& path) {
        return std::filesystem::path(path).filename().string();
    }

    brask_test::TempFolder cd;
};

// Most paths here name files that do not exist: the path is built from the kind alone, and a
// missing file shows up only when it is played. Kinds outside 0 to 5 give an empty path.
TEST_F(VideoTaskTest, KindsNameTheirMoviesUnderTheCdRoot) {
    Brask::GameSettings.Language = "Fr";
    EXPECT_EQ(Name(Brask::VideoPathOfKind(0)), "FrIntro.hnm");
    EXPECT_EQ(Name(Brask::VideoPathOfKind(1)), "Generic.hnm");
    EXPECT_EQ(Name(Brask::VideoPathOfKind(2)), "Generic.hnm");
    EXPECT_EQ(Name(Brask::VideoPathOfKind(3)), "Logo1.hnm");
    EXPECT_EQ(Name(Brask::VideoPathOfKind(5)), "Logo3.hnm");
    EXPECT_EQ(Brask::VideoPathOfKind(6), "");
    EXPECT_EQ(Brask::VideoPathOfKind(-1), "");
    // A language that is not a plain two-letter code must not get into the file name, so the intro
    // falls back to the Us one.
    for (const char* bad : {"../x", "Francais", "", "F/"}) {
        Brask::GameSettings.Language = bad;
        EXPECT_EQ(Name(Brask::VideoPathOfKind(0)), "UsIntro.hnm") << bad;
    }
    // A file of another letter case is found.
    WriteMovie("GENERIC.HNM", 1);
    // The returned path has the spelling found on disk, not the one asked for.
    EXPECT_EQ(Name(Brask::VideoPathOfKind(1)), "GENERIC.HNM");
}

TEST_F(VideoTaskTest, KindSixChangesNothing) {
    Brask::PlayVideoByKind(6, 0);
    EXPECT_FALSE(Brask::VideoTask.IsScheduled());
    EXPECT_EQ(Brask::VideoPath, "");
}

TEST_F(VideoTaskTest, FollowUpsStartTheGameOrChainTheNextMovie) {
    WriteMovie("Generic.hnm", 2);
    WriteMovie("UsIntro.hnm", 2);
    // 0: the game runs.
    Play(1, Brask::VIDEO_FOLLOW_UP_START_GAME);
    EXPECT_TRUE(Brask::GameTask.IsScheduled());
    EXPECT_EQ(Brask::VideoFramesFlipped, 2) << "one flip a frame";
    // Clears the scheduled game so that the check below, that the chained movie has not started
    // it, means something.
    Brask::RemoveGameTasks();
    // 3: the generic movie next, with follow-up 2.
    Play(1, Brask::VIDEO_FOLLOW_UP_GENERIC);
    // The chain takes three passes: Generic with follow-up 3 schedules Generic with 2, that
    // schedules the intro with 0, and the intro starts the game. Each call to PlayVideo runs one
    // link.
    EXPECT_TRUE(Brask::VideoTask.IsScheduled());
    EXPECT_EQ(Name(Brask::VideoPath), "Generic.hnm");
    EXPECT_EQ(Brask::VideoFollowUpKind, Brask::VIDEO_FOLLOW_UP_GAME);
    EXPECT_FALSE(Brask::GameTask.IsScheduled());
    // 2: the language's intro, then the game.
    Brask::PlayVideo(&Brask::VideoTask);
    EXPECT_EQ(Name(Brask::VideoPath), "UsIntro.hnm");
    EXPECT_EQ(Brask::VideoFollowUpKind, Brask::VIDEO_FOLLOW_UP_START_GAME);
    Brask::PlayVideo(&Brask::VideoTask);
    EXPECT_FALSE(Brask::VideoTask.IsScheduled());
    EXPECT_TRUE(Brask::GameTask.IsScheduled());
}

TEST_F(VideoTaskTest, RefusedMoviesRunTheirFollowUpAtOnce) {
    std::string ubb(64, '\0');
    ubb.replace(0, 4, "UBB2");
    cd.Write("Datas/Videos/Logo1.hnm", ubb);
    cd.Write("Datas/Videos/Logo2.hnm", "HNM6 damaged");
    // A movie that cannot play must not strand the player. Its follow-up runs as if the movie had
    // ended, well within the one-second bound.
    for (int kind : {3, 4, 5}) { // UBB2, damaged, missing
        SCOPED_TRACE(kind);
        Brask::RemoveGameTasks();
        EXPECT_LT(Play(kind, Brask::VIDEO_FOLLOW_UP_START_GAME), 1.0);
        EXPECT_TRUE(Brask::GameTask.IsScheduled());
        EXPECT_FALSE(Brask::VideoTask.IsScheduled());
    }
}

TEST_F(VideoTaskTest, ReleasingASkipKeyEndsTheMovie) {
    // Played in full the movie would take 150 / 15 = 10 seconds, so a run under 3 seconds can only
    // come from the skip.
    WriteMovie("Generic.hnm", 150); // 10 s at 15 frames a second
    for (std::uint32_t key : {SCAN_ESCAPE, SCAN_SPACE, SCAN_ENTER}) {
        SCOPED_TRACE(key);
        Brask::RemoveGameTasks();
        // Both events are queued before the movie starts and are read while it plays.
        platform::ScriptKey(key, true);
        platform::ScriptKey(key, false);
        EXPECT_LT(Play(1, Brask::VIDEO_FOLLOW_UP_START_GAME), 3.0);
        EXPECT_TRUE(Brask::GameTask.IsScheduled());
    }
}

TEST_F(VideoTaskTest, KeysPressedDuringTheMovieNeverReachTheGame) {
    WriteMovie("Generic.hnm", 3);
    // The skip hangs on the release, so Escape held down lets all three frames through.
    platform::ScriptKey(SCAN_ESCAPE, true); // pressed, not released: no skip
    platform::ScriptKey(SCAN_A, true);
    platform::ScriptKey(SCAN_A, false);
    Play(1, Brask::VIDEO_FOLLOW_UP_START_GAME);
    EXPECT_EQ(Brask::VideoFramesFlipped, 3) << "the movie played to its end";
    ASSERT_TRUE(Brask::GameTask.IsScheduled());
    // The first pass of the game after the movie must not find the Escape press, or the game would
    // act on a key meant for the movie.
    Pass();
    EXPECT_EQ(Brask::EscapePending, 0);
}

} // namespace
