// The session over the built sample show: start-up, a new game and frames,
// and the settings written back at exit.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/app_main.h"
#include "game/data/archive_set.h"
#include "game/data/obj_anims.h"
#include "game/data/trajectories.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_input.h"
#include "game/session/speech_variants.h"
#include "media/sound/cd_audio_device.h"
#include "media/sound_system.h"
#include "media/video_task.h"
#include "platform/audio/audio_session.h"
#include "platform/input/input.h"
#include "platform/system/file_system.h"
#include "session_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/show/show_builder.h"

namespace brask_test {
namespace {

using namespace Brask;

// Runs the session from start-up through the menu and the movies into the game and out again, on a
// test clock. The show is built once for the suite, and each test plays in its own copy, because
// playing leaves a Config.ini in the data folder. The data root must point at that copy before
// OnGameStartup. From there RunMenuPass starts the new game, PlayVideo works off the scheduled
// movies, and TaskTick runs the game once GameTask is scheduled.
class ShowSessionTest : public SessionTest {
  protected:
    static void SetUpTestSuite() {
        show = new TempFolder();
        BraskShow::ShowOptions options;
        options.output = show->Path();
        BraskShow::BuildShow(options);
    }
    static void TearDownTestSuite() {
        delete show;
        show = nullptr;
    }
    void SetUp() override {
        SessionTest::SetUp();
        std::filesystem::copy(show->Path(), play.Path(), std::filesystem::copy_options::recursive);
        platform::SetRootFolder(platform::PathRoot::Data, play.Path());
        // Archives left open from before would still refer to another folder, so they are closed
        // before start-up opens its own.
        CloseAllArchives();
        platform::ResetInputLayer();
    }
    void TearDown() override {
        // A failed ASSERT leaves a test before its OnGameShutdown, so the clean-up is done here as
        // well.
        CloseGameInput();
        FreeSpeechVariants();
        CloseAllArchives();
        // The play member is destroyed after TearDown, so the data root must not keep pointing
        // into it.
        platform::SetRootFolder(platform::PathRoot::Data, {});
        SessionTest::TearDown();
    }

    static TempFolder* show;
    // GoogleTest makes a new fixture object for each test, which gives each one a separate folder.
    TempFolder play;
};
TempFolder* ShowSessionTest::show = nullptr;

TEST_F(ShowSessionTest, ANewShowPlaysTheGenericMovieAndTheIntroThenTheGame) {
    platform::SetRootFolder(platform::PathRoot::Cd, play.Path() / "CD");
    // With this step, time passes inside PlayVideo although the test does not advance the clock
    // there.
    platform::SetTestClockStep(platform::MONOTONIC_COUNTER_FREQUENCY / 50); // 20 ms a clock read
    Zarngen::Application app;
    OnGameStartup(app);
    RunMenuPass();
    std::vector<std::string> played;
    // The limit of 4 is above the two movies expected, so an extra movie shows up as a wrong list
    // and endless rescheduling cannot hang the test.
    for (int movie = 0; movie < 4 && VideoTask.IsScheduled(); ++movie) {
        // The path is noted before PlayVideo, since finishing a movie can put the next one in its
        // place.
        played.push_back(std::filesystem::path(VideoPath).filename().string());
        PlayVideo(&VideoTask);
    }
    platform::SetTestClockStep(0);
    EXPECT_EQ(played, (std::vector<std::string>{"Generic.hnm", "UsIntro.hnm"}));
    EXPECT_GT(VideoFramesFlipped, 2) << "both movies showed their frames";
    EXPECT_TRUE(GameTask.IsScheduled());
    OnGameShutdown(app);
    platform::SetRootFolder(platform::PathRoot::Cd, {});
}

TEST_F(ShowSessionTest, StartsANewGameAndPlaysFrames) {
    Zarngen::Application app;
    OnGameStartup(app);
    RunMenuPass();
    EXPECT_TRUE(SettingsLoaded);
    EXPECT_EQ(CurrentLevel, 11);
    for (int form : {0, 1}) {
        EXPECT_GT(TabPerso[form].Life, 1) << form;
        EXPECT_GE(TabPerso[form].Model, 0) << form;
        EXPECT_GE(TabPerso[form].AnimTable[0][A_STAT], 0) << form;
    }
    for (int movie = 0; movie < 3 && VideoTask.IsScheduled(); ++movie)
        PlayVideo(&VideoTask);
    ASSERT_TRUE(GameTask.IsScheduled());
    const double started = GameClockNow(); // after the menu's closing
    // 400 passes of 0.005 s make the 2.0 s that the game clock is checked for below.
    for (int pass = 0; pass < 400; ++pass) {
        platform::AdvanceTestClockSeconds(0.005);
        Zarngen::TaskTick();
    }
    // The bound is well under the 400 passes, so a tick may go by without a new frame.
    EXPECT_GE(FrameCounter, 150);
    EXPECT_EQ(LevelJustLoaded, 0);
    EXPECT_NEAR(GameClockNow() - started, 2.0, 0.05);
    EXPECT_GT(RunningTime, 1.5f);
    // The new game's level built its animated objects and trajectories.
    EXPECT_EQ(ObjAnimCount, 3);
    EXPECT_EQ(TrajectCount, 3);

    OnGameShutdown(app);
    EXPECT_TRUE(std::filesystem::exists(play.Path() / "Config.ini"));
    // Checked before TearDown, whose own CloseAllArchives would hide an archive that the shutdown
    // left open.
    for (int i = 0; i < ARCHIVE_SET_SIZE; ++i)
        EXPECT_EQ(ArchiveSet[i], nullptr) << i;
}

TEST_F(ShowSessionTest, TheStudioPlaysItsTrackFromTheCdFolder) {
    platform::SetRootFolder(platform::PathRoot::Cd, play.Path() / "CD");
    // The CD volume is 0 until the player raises it.
    std::ofstream(play.Path() / "Config.ini") << "[SOUND]\r\nCDVolume = 80\r\n";
    Zarngen::Application app;
    OnGameStartup(app);
    RunMenuPass();
    platform::SetTestClockStep(platform::MONOTONIC_COUNTER_FREQUENCY / 50); // the movies play first
    for (int movie = 0; movie < 3 && VideoTask.IsScheduled(); ++movie)
        PlayVideo(&VideoTask);
    platform::SetTestClockStep(0);
    ASSERT_TRUE(GameTask.IsScheduled());
    ASSERT_TRUE(CSoundSystem::Mixer);
    // In manual time the test itself moves the mixer on, through AdvanceAudio, so the captured
    // sound does not depend on real time.
    CSoundSystem::Mixer->SetManualTime(true);
    for (int pass = 0; pass < 20; ++pass) {
        platform::AdvanceTestClockSeconds(0.02);
        Zarngen::TaskTick();
    }
    EXPECT_EQ(CurrentLevel, 11);
    // The studio's Main plays its track 2: the CD folder's Track03.wav.
    EXPECT_EQ(CSoundSystem::CdCurrentTrack, 3u);
    EXPECT_EQ(CSoundSystem::CdDevice.GetMode(), MCI_MODE_PLAY);
    // Dropping the earlier capture makes the peak below measure just the sound of the next
    // AdvanceAudio, not start-up or movie sound.
    CSoundSystem::Mixer->ClearCapture();
    CSoundSystem::Mixer->AdvanceAudio(22050);
    float loudest = 0.0f;
    for (float v : CSoundSystem::Mixer->Capture())
        loudest = std::max(loudest, std::abs(v));
    EXPECT_GT(loudest, 0.05f) << "the music is heard";

    OnGameShutdown(app);
    platform::SetRootFolder(platform::PathRoot::Cd, {});
}

} // namespace
} // namespace brask_test
