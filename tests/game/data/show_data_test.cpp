// The data access over the sample show: every archive of the set opens from
// the built show, and the GEN reader finds the level table in the GEN archive.
#include <gtest/gtest.h>

#include <string>

#include "game/data/archive_set.h"
#include "game/data/game_settings.h"
#include "game/data/gen_file.h"
#include "game/data/level_files.h"
#include "game/data/level_state.h"
#include "game/data/script_interpreter.h"
#include "game/session/game_session.h"
#include "platform/system/file_system.h"
#include "tests/support/temp_folder.h"
#include "tools/show/show_builder.h"

using namespace Brask;

namespace {

// The show is built once for the whole suite, because the tests only read it. Each test then
// points the data root at it and starts with closed archives and default settings, so the order of
// the tests does not matter.
class ShowDataTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Held by pointer so that the folder is created and deleted with the suite and not at
        // program start and exit.
        show = new brask_test::TempFolder();
        BraskShow::ShowOptions options;
        options.output = show->Path();
        BraskShow::BuildShow(options);
    }
    static void TearDownTestSuite() {
        delete show;
        show = nullptr;
    }
    void SetUp() override {
        platform::SetRootFolder(platform::PathRoot::Data, show->Path());
        CloseAllArchives();
        GameSettings = SettingsRecord();
    }
    void TearDown() override {
        // The archives are closed before the data root is taken away from the show folder.
        CloseAllArchives();
        GameSettings = SettingsRecord();
        platform::SetRootFolder(platform::PathRoot::Data, {});
    }

    static brask_test::TempFolder* show;
};
brask_test::TempFolder* ShowDataTest::show = nullptr;

// The usual paths of a row, with the show's level and language.
std::string Path(const char* pattern) {
    std::string path = pattern;
    // Fills in the first %d and the first %s only; a pattern such as "Level%d" becomes "Level11".
    // A pattern with neither comes back unchanged.
    if (auto at = path.find("%d"); at != std::string::npos) path.replace(at, 2, "11");
    if (auto at = path.find("%s"); at != std::string::npos) path.replace(at, 2, "Us");
    return path;
}

} // namespace

TEST_F(ShowDataTest, EveryArchiveOpens) {
    for (ArchiveId id :
         {ArchiveId::Books, ArchiveId::Level, ArchiveId::Persos, ArchiveId::Objects, ArchiveId::Trajects,
          ArchiveId::Gens, ArchiveId::Sound, ArchiveId::Language, ArchiveId::Text, ArchiveId::Menus}) {
        const ArchiveRow& row = ArchiveRowOf(id);
        // A row may have no index path; the null pointer is then passed on as an empty string,
        // since it cannot be turned into one itself.
        EXPECT_NO_THROW(OpenArchive(id, Path(row.dataPath), row.indexPath ? Path(row.indexPath) : ""))
            << row.dataPath;
        EXPECT_NE(ArchiveSet[row.entry], nullptr) << row.dataPath;
    }
    // File calls read from the archive selected last, so the level archive is chosen before its
    // files are asked for, and the trajectory archive before its own.
    SelectArchive(ARCHIVE_LEVEL);
    EXPECT_GT(GetFileSize("DATAS\\LEVEL11\\LEVEL11.DB"), 0u);
    EXPECT_TRUE(LoadWholeFile("DATAS\\LEVEL11\\LEVEL11.DB"));
    SelectArchive(ARCHIVE_TRAJECTS);
    EXPECT_TRUE(LoadWholeFile("DATAS\\TRAJECT\\L11_HALL.TRJ"));

    // The start-up opens the language, text, menu, sound and book archives.
    CloseAllArchives();
    ReadSettingsAndOpenArchives();
    for (int entry : {ARCHIVE_LANGUAGE, ARCHIVE_TEXT, ARCHIVE_MENUS, ARCHIVE_SOUND, ARCHIVE_BOOKS})
        EXPECT_NE(ArchiveSet[entry], nullptr) << entry;
}

TEST_F(ShowDataTest, TheLevelTableIsReadFromTheGenArchive) {
    OpenArchive(ArchiveId::Gens, "Datas\\Gens.gtz");
    GenFile gen;
    std::string path = "DATAS\\GENs\\LEVELS";
    ASSERT_TRUE(gen.Open(path));
    // Opening the GEN file is expected to leave the GEN archive selected as the current one.
    EXPECT_EQ(ArchiveSet[ARCHIVE_CURRENT], ArchiveSet[ARCHIVE_GENS]);
    gen.SelectSection("LEVEL", 11);
    EXPECT_EQ(gen.GetString("L_FILENAME"), "DATAS/LEVEL11/LEVEL11");
}

// Main starts the studio clock, which waits 1.5 s and signals Main three
// times; on frames of 0.5 s each cue reaches Main one frame after it is given.
TEST_F(ShowDataTest, LevelElevensScriptsRunAsWritten) {
    OpenArchive(ArchiveId::Level, "Datas/Level11.gtz");
    InitLevelScripts(11);
    // The slots are used by number from here on: 0 is Main and 1 is the clock, whose state the
    // table follows.
    ASSERT_STREQ(TabScript[0].Name, "Main");
    const auto var = [](const char* name) {
        // VarsIndex and ScriptVars run in parallel, so the position of the name is the position of
        // the value. An unknown name fails the test and yields -1, which no row expects.
        for (std::size_t i = 0; i < VarsIndex.size(); ++i)
            if (VarsIndex[i] == name) return ScriptVars[i];
        ADD_FAILURE() << name;
        return -1;
    };
    struct Frame {
        int frames, cues, ticks, clockState;
    };
    // One row for each frame. The clock starts waiting in frame 1, and three more steps of 0.5 s
    // make the 1.5 s, so ticks rises in frames 4, 7 and 10 and cues in 5, 8 and 11. The clock's
    // slot is free from frame 10, its third tick. Main's own count moves in the frame after each
    // cue, and again in frame 13.
    const Frame expected[] = {
        {1, 0, 0, SCRIPT_RUNNING}, {1, 0, 0, SCRIPT_RUNNING}, {1, 0, 0, SCRIPT_RUNNING},
        {1, 0, 1, SCRIPT_RUNNING}, {1, 1, 1, SCRIPT_RUNNING}, {2, 1, 1, SCRIPT_RUNNING},
        {2, 1, 2, SCRIPT_RUNNING}, {2, 2, 2, SCRIPT_RUNNING}, {3, 2, 2, SCRIPT_RUNNING},
        {3, 2, 3, SCRIPT_FREE},    {3, 3, 3, SCRIPT_FREE},    {4, 3, 3, SCRIPT_FREE},
        {5, 3, 3, SCRIPT_FREE},
    };
    int frame = 1;
    for (const Frame& f : expected) {
        FrameTime = 0.5;
        RunScripts();
        EXPECT_EQ(var("frames"), f.frames) << "frame " << frame;
        EXPECT_EQ(var("cues"), f.cues) << "frame " << frame;
        EXPECT_EQ(var("ticks"), f.ticks) << "frame " << frame;
        EXPECT_EQ(TabScript[1].State, f.clockState) << "frame " << frame;
        ++frame;
    }
    // Scripts, level entries, frame time and level number are global and not covered by the
    // fixture, so they are put back here.
    ResetScripts();
    ResetLevelEntries();
    FrameTime = 0.0;
    CurrentLevel = 0;
}
