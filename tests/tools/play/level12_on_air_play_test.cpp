// Level 12's TV show over the built show: on the hero's arrival its scripts
// play the back stage's music, the hero says a voiced line, a monitor and a
// message fill the TV picture and the on-air picture cuts to the back-stage
// camera and back; leaving puts level 11's picture and silence back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frontend/text/text_manager.h"
#include "game/data/level_files.h"
#include "game/data/script_interpreter.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/perso.h"
#include "game/view/camera_cuts.h"
#include "game/view/camera_noise.h"
#include "game/view/cameras.h"
#include "game/view/view_rows.h"
#include "media/sound/sound_system.h"
#include "tools/play/play_harness.h"
#include "tools/show/level11_scene.h"

namespace {

using namespace Brask;

constexpr std::uint32_t kBackStageTrack = 5; // PLAY_CD_TRACK 4
constexpr int kCornerCamera = 23;
constexpr int kCorridorCamera = 24;
constexpr int kMonitor = 2;
constexpr int kDefaultMonitorCamera = 2;
constexpr int kMessage = 1200001;
constexpr const char* kVoice = "show/Voice_Backstage";

int Var(const std::string& name) {
    const auto at = std::find(VarsIndex.begin(), VarsIndex.end(), name);
    if (at == VarsIndex.end()) return -999;
    return GetScriptVar(at - VarsIndex.begin());
}

// The hero just inside the corridor behind room AA's north wall.
void StepIntoTheWay() {
    const float x = (BraskShow::LEVEL11_WAY_OUT[0] + BraskShow::LEVEL11_WAY_OUT[1]) / 2.0f;
    SetPersoPosition(CurrentHeroForm, Zarngen::CVector3{x, 0.0f, -1650.0f});
}

bool VoicePlaying() {
    return CSoundSystem::IsSampleIdle(kVoice) == 0;
}

class Level12OnAir : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game.StartNewGame()) << game.Result();
        ASSERT_TRUE(game.RunUntil([] { return HeroControlEnabled == 1; }, 600)) << game.Result();
        ASSERT_TRUE(game.RunFrames(30)) << game.Result();
        ASSERT_EQ(CurrentLevel, 11);
        onAirOnLevel11 = OnAirCameraNumber;
        StepIntoTheWay();
        ASSERT_TRUE(UntilLevel(12)) << game.Result();
    }
    // Back on level 11: no cut, its on-air camera and monitor camera, no CD.
    void ExpectLevel11Back() {
        ASSERT_TRUE(UntilLevel(11)) << game.Result();
        ASSERT_TRUE(game.RunFrames(3));
        EXPECT_EQ(CutRunning, 0);
        EXPECT_EQ(OnAirCameraNumber, onAirOnLevel11);
        EXPECT_EQ(TabMonitor[kMonitor].camera, kDefaultMonitorCamera);
        EXPECT_EQ(CSoundSystem::CdCurrentTrack, CD_NO_TRACK);
    }
    bool UntilLevel(int level) {
        return game.RunUntil([level] { return CurrentLevel == level; }, 30);
    }
    brask_play::PlayHarness game;
    int onAirOnLevel11 = -1;
};

TEST_F(Level12OnAir, TheArrivalPlaysMusicSpeechMonitorMessageAndACut) {
    bool music = false, voice = false, speaking = false, message = false, monitor = false, framed = false,
         cut = false;
    int cutFrames = 0;
    for (int frame = 0; frame < 400 && Var("monitor") != 2; ++frame) {
        ASSERT_TRUE(game.RunFrame()) << game.Result();
        music = music || CSoundSystem::CdCurrentTrack == kBackStageTrack;
        voice = voice || VoicePlaying();
        speaking = speaking || TabPerso[CurrentHeroForm].FlagSpeaking == 1;
        message = message || TextManager::IsShown(kMessage);
        if (TabMonitor[kMonitor].camera == kCorridorCamera && TabMonitor[kMonitor].state == 1) {
            monitor = true;
            const CameraRecord& camera = TabCamera[kCorridorCamera];
            framed = framed || (camera.noise && camera.noise->frameKind != 0);
        }
        if (OnAirCameraNumber == kCornerCamera && CutRunning == 1) {
            cut = true;
            ++cutFrames;
        }
    }
    EXPECT_TRUE(music) << "CD track " << CSoundSystem::CdCurrentTrack;
    EXPECT_TRUE(voice) << "the line has a voice of its own";
    EXPECT_TRUE(speaking);
    EXPECT_TRUE(message);
    EXPECT_TRUE(monitor);
    EXPECT_TRUE(framed) << "the monitor is drawn with its TV frame";
    EXPECT_TRUE(cut);
    // A timed cut of 1.5 s at 60 frames a second.
    EXPECT_NEAR(cutFrames, 90, 3);

    // All of it over: the picture, the monitor and the hero's place are back.
    ASSERT_EQ(Var("monitor"), 2);
    EXPECT_EQ(CutRunning, 0);
    EXPECT_EQ(OnAirCameraNumber, onAirOnLevel11);
    EXPECT_EQ(TabMonitor[kMonitor].camera, kDefaultMonitorCamera);
    EXPECT_STREQ(TabPerso[CurrentHeroForm].Room, "AA");
    EXPECT_NEAR(TabPerso[CurrentHeroForm].Pos.x, BraskShow::LEVEL11_WAY_ARRIVAL[0], 50.0f)
        << "the show moves no one";
}

TEST_F(Level12OnAir, LeavingDuringTheCutGivesLevel11ItsPictureAndSilenceBack) {
    ASSERT_TRUE(game.RunUntil([] { return CutRunning == 1; }, 200)) << game.Result();
    ASSERT_EQ(OnAirCameraNumber, kCornerCamera);
    ASSERT_EQ(TabMonitor[kMonitor].camera, kCorridorCamera);
    ASSERT_EQ(CSoundSystem::CdCurrentTrack, kBackStageTrack);

    StepIntoTheWay();
    ExpectLevel11Back();
}

TEST_F(Level12OnAir, TheSignalPathPutsThePictureBackToo) {
    ASSERT_TRUE(game.RunUntil([] { return CutRunning == 1; }, 200)) << game.Result();
    ASSERT_TRUE(game.Signal("Main", 63));
    ExpectLevel11Back();
}

} // namespace
