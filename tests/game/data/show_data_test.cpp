// The data access over the sample show: every archive of the set opens from
// the built show, and the GEN reader finds the level table in the GEN archive.
#include <gtest/gtest.h>

#include <string>

#include "game/data/archive_set.h"
#include "game/data/game_settings.h"
#include "game/data/gen_file.h"
#include "platform/system/file_system.h"
#include "tests/support/temp_folder.h"
#include "tools/show/show_builder.h"

using namespace Brask;

namespace {

class ShowDataTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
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
        EXPECT_NO_THROW(OpenArchive(id, Path(row.dataPath), row.indexPath ? Path(row.indexPath) : ""))
            << row.dataPath;
        EXPECT_NE(ArchiveSet[row.entry], nullptr) << row.dataPath;
    }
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
    EXPECT_EQ(ArchiveSet[ARCHIVE_CURRENT], ArchiveSet[ARCHIVE_GENS]);
    gen.SelectSection("LEVEL", 11);
    EXPECT_EQ(gen.GetString("L_FILENAME"), "DATAS/LEVEL11/LEVEL11");
}
