// A clean game session on the test clock, with the step trace on.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/key_tables.h"
#include "engine/core/task.h"
#include "engine/scene/scene_db.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/menu_task.h"
#include "frontend/menu/menu_tree.h"
#include "game/data/game_settings.h"
#include "game/data/game_tables.h"
#include "game/data/level_change.h"
#include "game/data/level_files.h"
#include "game/data/level_files_writer.h"
#include "game/data/script_assembler.h"
#include "game/data/script_file.h"
#include "game/session/game_session.h"
#include "game/view/display_device.h"
#include "platform/system/clock.h"
#include "platform/system/file_system.h"
#include "tests/game/data/data_fixture.h"
#include "tools/play/new_show_choice.h"

namespace brask_test {

// LEVELS.GEN naming levels 0 and 11, each with a scene of one lit room, its
// lists and configuration and a "Main" script that yields every frame.
inline const char* const kSessionLevels =
    "LEVEL_0 :\r\nL_FILENAME : DATAS/LEVEL0/LEVEL0\r\nLEVEL_11 :\r\nL_FILENAME : DATAS/LEVEL11/LEVEL11\r\n";

inline void WriteSessionLevels(const TempFolder& folder) {
    Zarngen::CSceneDb scene;
    Zarngen::DbLight light;
    light.range = 100.0f;
    scene.lights["LIGHT"] = light;
    std::ostringstream bytes;
    Zarngen::WriteSceneDb(bytes, scene);
    const auto text = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
    for (int level : {0, 11}) {
        const std::string n = std::to_string(level);
        std::vector<ArchiveFile> files{{"DATAS\\LEVEL" + n + "\\LEVEL" + n + ".DB", bytes.str()}};
        Brask::LevelDescription description;
        description.List(Brask::LevelList::Script).push_back("Main");
        Brask::ScriptAssembler assembler(description);
        files.push_back(
            {Brask::ScriptFilePath(Brask::LevelName(level), "Main"),
             text(Brask::WriteScriptFile(assembler.Assemble("Main.txt", "loop: YIELD\nJUMP loop\n")))});
        for (auto& [path, file] : Brask::LevelFilesWriter::WriteAll(level, description))
            files.push_back({path, text(file)});
        WriteArchive(folder, "Datas/Level" + n + ".gtz", files);
    }
}

// The data folder of the session tests: the levels above, LEVELS.GEN on the disk.
inline const TempFolder& SessionDataFolder() {
    static TempFolder folder;
    static const bool written = [] {
        folder.Write("DATAS/GENs/LEVELS.GEN", kSessionLevels);
        WriteSessionLevels(folder);
        return true;
    }();
    (void)written;
    return folder;
}

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::UseTestClock(platform::MONOTONIC_COUNTER_FREQUENCY, 0);
        Zarngen::ClockInit();
        Zarngen::ResetTasks(0.0);
        Zarngen::ResetInputState();
        Zarngen::InitKeyTables();
        Zarngen::SetKeyMode(1);
        Brask::ResetGameSession();
        Brask::ResetGameTables();
        Brask::SetDefaultSettings();
        Brask::LevelChangePending = 0;
        Brask::ResumeGameClock();
        ResetMenu();
        platform::SetRootFolder(platform::PathRoot::Data, SessionDataFolder().Path());
    }
    void TearDown() override {
        ResetMenu();
        // The game's window outlives a start-up: a later test's reset of the
        // window layer would leave it holding a dead window.
        Brask::ResetDisplayDevice();
        Brask::ResetGameSession();
        Zarngen::ResetTasks(0.0);
        Zarngen::ResetInputState();
        platform::UseMonotonicClock();
        platform::SetRootFolder(platform::PathRoot::Data, {});
    }

    // No menu built, the next build the run's first.
    static void ResetMenu() {
        Brask::ResetMenuTask();
        Brask::ResetMenuState();
        Brask::MenuTreeFirstCall = 1;
    }

    // One scheduler pass a millisecond later: the menu's first frame. Then
    // "New Show" chosen on its start page at the current difficulty and the
    // menu's frames until it closes and its exit action starts the show.
    static void RunMenuPass() {
        platform::AdvanceTestClockSeconds(0.001);
        Zarngen::TaskTick();
        if (!Brask::MenuTaskObject.IsScheduled()) return;
        ASSERT_TRUE(brask_play::ChooseNewShow(Brask::Difficulty));
        for (int pass = 0; pass < kMenuPassLimit && Brask::MenuTaskObject.IsScheduled(); ++pass) {
            platform::AdvanceTestClockSeconds(Brask::MENU_MAX_STEP);
            Zarngen::TaskTick();
        }
        ASSERT_FALSE(Brask::MenuTaskObject.IsScheduled());
    }
    static constexpr int kMenuPassLimit = 8;

    // One frame after `seconds` of engine time, traced.
    std::vector<std::string> Frame(double seconds = 0.01) {
        platform::AdvanceTestClockSeconds(seconds);
        Brask::ClearStepTrace();
        Brask::SetStepTrace(true);
        Brask::GameTick(nullptr);
        Brask::SetStepTrace(false);
        return Brask::StepTrace();
    }

    static bool Has(const std::vector<std::string>& trace, const std::string& step) {
        return std::find(trace.begin(), trace.end(), step) != trace.end();
    }
    static long Count(const std::vector<std::string>& trace, const std::string& step) {
        return std::count(trace.begin(), trace.end(), step);
    }
};

} // namespace brask_test
