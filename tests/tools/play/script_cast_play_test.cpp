// The cast of level 11's room BB over the built show: the hero steps into the
// room, the created characters walk to their marks, speak, the hero changes
// form, and the cameras fill the monitors, fog, glide, fly and cut. A state
// log of the characters, cameras and views is compared with its golden copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/data/level_files.h"
#include "game/data/script_interpreter.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/view/camera_cuts.h"
#include "game/view/cameras.h"
#include "game/view/view_rows.h"
#include "platform/system/file_system.h"
#include "tests/tools/play/golden_log.h"
#include "tools/play/play_harness.h"

namespace {

using namespace Brask;

// The root for the golden copies and data of the source tree, set by the build, so the test does
// not depend on the folder it is started from.
const std::filesystem::path kSource = BRASK_SOURCE_DIR;

// The place of the name in VarsIndex is the number GetScriptVar takes. An unknown name gives -999,
// which equals none of the values 0, 1 and 2 the test compares with, so a renamed script variable
// fails the checks.
int Var(const std::string& name) {
    const auto at = std::find(VarsIndex.begin(), VarsIndex.end(), name);
    if (at == VarsIndex.end()) return -999;
    return GetScriptVar(at - VarsIndex.begin());
}

// Makes one line of the golden log. Positions are rounded to one decimal, so smaller drifts do not
// show. Any change of the fields, their order or their format needs a new golden copy.
std::string StateLine(int frame) {
    char buffer[256];
    std::string line = "frame " + std::to_string(frame) + ": form=" + std::to_string(CurrentHeroForm);
    for (const char* name : {"Gazer", "st_ripper", "jack"}) {
        const int c = FindCharacterByName(name);
        // A character that is not there still gets its entry, and TabPerso is not indexed with the
        // negative number.
        if (c < 0) {
            line += std::string(" | ") + name + " none";
            continue;
        }
        const Perso& p = TabPerso[c];
        std::snprintf(buffer, sizeof buffer, " | %d:%s pos=%.1f,%.1f,%.1f anim=%d status=%d speaking=%d/%d",
                      c, name, p.Pos.x, p.Pos.y, p.Pos.z, p.Anim, p.Status, p.FlagSpeaking,
                      p.FlagWindowSpeaking);
        line += buffer;
    }
    for (int camera : {5, 20, 21, 22}) {
        const CameraRecord& r = TabCamera[camera];
        Zarngen::CVector3 at;
        Zarngen::GetWorldPosition(at, r.Frame());
        std::snprintf(buffer, sizeof buffer, " | cam%d active=%d type=%d pos=%.1f,%.1f,%.1f fog=%d/%08X",
                      camera, r.active, r.type, at.x, at.y, at.z, r.fogOn, r.fogColour);
        line += buffer;
    }
    line += " | views";
    for (int row = 0; row < 5; ++row)
        line += " " + std::to_string(TabMonitor[row].camera) + "/" + std::to_string(TabMonitor[row].state);
    std::snprintf(buffer, sizeof buffer, " | cut=%d arrived=%d cutstep=%d glided=%d", CutRunning,
                  Var("arrived"), Var("cut"), Var("glided"));
    return line + buffer + "\n";
}

// Height is ignored, and x and z are compared separately, so the accepted area is a square: with
// tolerance 60 a character off by 60 on both axes passes.
bool Near(const Zarngen::CVector3& p, float x, float z, float tolerance) {
    return std::fabs(p.x - x) <= tolerance && std::fabs(p.z - z) <= tolerance;
}

TEST(ScriptCastPlay, TheCastWalksSpeaksAndTheCamerasCut) {
    brask_play::PlayHarness game;
    ASSERT_TRUE(game.Start()) << game.Result();
    ASSERT_TRUE(game.StartNewGame()) << game.Result();
    ASSERT_TRUE(game.RunFrames(30));
    ASSERT_EQ(CurrentLevel, 11);
    EXPECT_LT(FindCharacterByName("Gazer"), 0) << "nobody before the hero enters room BB";

    PlacePersoAt(0, {-700.0f, 0.0f, -2300.0f});
    ASSERT_TRUE(game.RunUntil([] { return FindCharacterByName("jack") >= 0; }, 60));

    std::string log;
    bool spoke = false, windowed = false, cutSeen = false;
    // At most 1200 frames. Speaking and the cut are looked at in every frame, since the log has
    // only each 40th frame and could step over a short line.
    for (int frame = 1; frame <= 1200; ++frame) {
        ASSERT_TRUE(game.RunFrame());
        const int jack = FindCharacterByName("jack");
        if (jack >= 0 && TabPerso[jack].FlagSpeaking == 1) {
            spoke = true;
            windowed = windowed || TabPerso[jack].FlagWindowSpeaking == 1;
        }
        // Both must hold in the same frame: the script has reached its cut step and the camera cut
        // is really running.
        if (Var("cut") == 1 && CutRunning == 1) cutSeen = true;
        if (frame % 40 == 0) log += StateLine(frame);
        // Leaves only on a frame that was just logged, so the log ends with the finished state: if
        // the variable turns 2 at frame 410, the run goes on to 440.
        if (Var("cut") == 2 && frame % 40 == 0) break;
    }

    const int gazer = FindCharacterByName("Gazer");
    const int ripper = FindCharacterByName("st_ripper");
    // Must stop the test here, because a character that is not found has a negative number and the
    // checks below index TabPerso with it.
    ASSERT_GE(gazer, 2);
    ASSERT_GE(ripper, 2);
    EXPECT_EQ(Var("arrived"), 1);
    EXPECT_TRUE(Near(TabPerso[gazer].Pos, 100.0f, -2600.0f, 60.0f)) << TabPerso[gazer].Pos.x;
    EXPECT_TRUE(Near(TabPerso[ripper].Pos, 100.0f, -2000.0f, 60.0f)) << TabPerso[ripper].Pos.x;
    EXPECT_TRUE(spoke) << "jack's line has a voice, so jack speaks";
    EXPECT_TRUE(windowed);
    EXPECT_TRUE(cutSeen);
    EXPECT_EQ(Var("cut"), 2);
    EXPECT_EQ(CutRunning, 0);
    EXPECT_EQ(CurrentHeroForm, 0);
    for (int row = 2; row <= 4; ++row)
        EXPECT_EQ(TabMonitor[row].state, 1) << row;
    EXPECT_EQ(TabCamera[20].fogColour, 0xFFFF80FFu);

    brask_play_test::ExpectGoldenLog(log, "level11_cast.log");
}

} // namespace
