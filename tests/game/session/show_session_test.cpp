// The session over the built sample show: start-up, a new game and frames,
// and the settings written back at exit.
#include <filesystem>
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
#include "media/video_task.h"
#include "platform/input/input.h"
#include "platform/system/file_system.h"
#include "session_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/show/show_builder.h"

namespace brask_test {
namespace {

using namespace Brask;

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
        CloseAllArchives();
        platform::ResetInputLayer();
    }
    void TearDown() override {
        CloseGameInput();
        FreeSpeechVariants();
        CloseAllArchives();
        platform::SetRootFolder(platform::PathRoot::Data, {});
        SessionTest::TearDown();
    }

    static TempFolder* show;
    TempFolder play;
};
TempFolder* ShowSessionTest::show = nullptr;

TEST_F(ShowSessionTest, ANewShowPlaysTheGenericMovieAndTheIntroThenTheGame) {
    platform::SetRootFolder(platform::PathRoot::Cd, play.Path() / "CD");
    platform::SetTestClockStep(platform::MONOTONIC_COUNTER_FREQUENCY / 50); // 20 ms a clock read
    Zarngen::Application app;
    OnGameStartup(app);
    std::vector<std::string> played;
    for (int movie = 0; movie < 4 && VideoTask.IsScheduled(); ++movie) {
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
    for (int pass = 0; pass < 400; ++pass) {
        platform::AdvanceTestClockSeconds(0.005);
        Zarngen::TaskTick();
    }
    EXPECT_GE(FrameCounter, 150);
    EXPECT_EQ(LevelJustLoaded, 0);
    EXPECT_NEAR(GameClockNow(), 2.0, 0.05);
    EXPECT_GT(RunningTime, 1.5f);
    // The new game's level built its animated objects and trajectories.
    EXPECT_EQ(ObjAnimCount, 3);
    EXPECT_EQ(TrajectCount, 3);

    OnGameShutdown(app);
    EXPECT_TRUE(std::filesystem::exists(play.Path() / "Config.ini"));
    for (int i = 0; i < ARCHIVE_SET_SIZE; ++i)
        EXPECT_EQ(ArchiveSet[i], nullptr) << i;
}

} // namespace
} // namespace brask_test
