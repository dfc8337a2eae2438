// A level with assembled scripts written into the level archive of a
// temporary working folder, and the script tables reset around each test.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/data/game_tables.h"
#include "game/data/level_files.h"
#include "game/data/level_state.h"
#include "game/data/script_assembler.h"
#include "game/data/script_file.h"
#include "game/data/script_interpreter.h"
#include "game/session/game_session.h"
#include "game/view/display_device.h"
#include "tests/game/data/data_fixture.h"

namespace brask_test {

constexpr int TEST_LEVEL = 3;

inline std::string AsText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}
inline std::string DiskPath(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

class ScriptTest : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        Brask::ResetScripts();
        Brask::ResetLevelLists();
        Brask::ResetLevelEntries();
        Brask::ResetGameTables();
        // A game window left open by an earlier test would keep a test's own from opening.
        Brask::ResetDisplayDevice();
        Brask::CurrentLevel = TEST_LEVEL;
        Brask::FrameTime = 0.0;
        Brask::EscapeEndsWait = 0;
        Brask::LevelJustLoaded = 0;
        Brask::PendingLevel = 0;
    }
    void TearDown() override {
        Brask::ResetScripts();
        Brask::ResetLevelLists();
        Brask::ResetLevelEntries();
        Brask::ResetGameTables();
        Brask::CurrentLevel = 0;
        Brask::FrameTime = 0.0;
        DataTest::TearDown();
    }

    // Assembles the scripts (name, text) in order, so the first is listed
    // first, and writes the level's files into its archive.
    void WriteLevel(const std::vector<std::pair<std::string, std::string>>& scripts, int level = TEST_LEVEL) {
        std::vector<ArchiveFile> files;
        auto& list = description.List(Brask::LevelList::Script);
        for (const auto& [name, text] : scripts)
            if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
        Brask::ScriptAssembler assembler(description);
        for (const auto& [name, text] : scripts)
            files.push_back({Brask::ScriptFilePath(Brask::LevelName(level), name),
                             AsText(Brask::WriteScriptFile(assembler.Assemble(name + ".txt", text)))});
        for (auto& [path, bytes] : Brask::LevelFilesWriter::WriteAll(level, description))
            files.push_back({path, AsText(bytes)});
        WriteArchive(folder, "Datas/Level" + std::to_string(level) + ".gtz", files);
        Brask::OpenArchive(Brask::ArchiveId::Level, "Datas/Level" + std::to_string(level) + ".gtz");
    }

    // Writes the level and starts its scripts with "Main".
    void StartLevel(const std::vector<std::pair<std::string, std::string>>& scripts) {
        WriteLevel(scripts);
        Brask::StartLevelScripts();
    }

    // Runs n frames of the given frame time.
    void RunFrames(int n, double frameTime = 0.02) {
        for (int i = 0; i < n; ++i) {
            Brask::FrameTime = frameTime;
            Brask::RunScripts();
        }
    }

    int Var(const std::string& name) const {
        const auto& vars = description.List(Brask::LevelList::Vars);
        const auto at = std::find(vars.begin(), vars.end(), name);
        EXPECT_NE(at, vars.end()) << name;
        const std::size_t i = static_cast<std::size_t>(at - vars.begin());
        return i < Brask::ScriptVars.size() ? Brask::ScriptVars[i] : -999;
    }
    static Brask::ScriptSlot& Slot(int i) { return Brask::TabScript[static_cast<std::size_t>(i)]; }

    Brask::LevelDescription description;
};

} // namespace brask_test
