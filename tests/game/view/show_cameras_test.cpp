// The built show's first level, started headless, gets the standard cameras and the default rows.
#include "game/data/archive_set.h"
#include "game/data/game_settings.h"
#include "game/session/characters.h"
#include "game/session/game_reset.h"
#include "game/view/views.h"
#include "tests/game/session/session_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

class ShowCamerasTest : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        platform::SetRootFolder(platform::PathRoot::Data, BRASK_SHOW_DIR);
        ReadSettingsAndOpenArchives();
        for (ArchiveId id : {ArchiveId::Persos, ArchiveId::Objects, ArchiveId::Trajects, ArchiveId::Gens}) {
            const ArchiveRow& row = ArchiveRowOf(id);
            OpenArchive(id, row.dataPath, row.indexPath ? row.indexPath : "");
        }
        // As the start-up does; the heroes have no model in the show yet.
        ResetCharacterTable();
        LoadCharacter(0, "Ruze", "Ruze");
        LoadCharacter(1, "Vyra", "Vyra");
    }
    void TearDown() override {
        ResetCameraTable();
        ResetViewTable();
        ResetCharacterTable();
        // The start-up's text manager, the heroes' models and the archives they hold.
        ResetGame();
        SessionTest::TearDown();
    }
};

TEST_F(ShowCamerasTest, TheFirstLevelHasTheStandardCamerasAndDefaultRows) {
    // Left over from an earlier level: cleared by the level start.
    TabCamera[40].active = 1;
    TabMonitor[5].state = 1;
    CurrentLevel = 11;
    LoadNewGameLevel();

    for (int camera : {0, 1, 2, 5, 6})
        EXPECT_EQ(TabCamera[camera].active, 1) << camera;
    EXPECT_EQ(TabCamera[40].active, 0);
    EXPECT_EQ(TabCamera[0].type, CT_FOLLOW);
    EXPECT_EQ(TabCamera[1].type, CT_KEEPSIGHT);
    EXPECT_EQ(TabCamera[1].followed, CurrentHeroForm);
    EXPECT_EQ(TabCamera[2].type, CT_TURRET);
    EXPECT_EQ(TabCamera[5].type, CT_GLIDE);
    EXPECT_EQ(TabCamera[6].type, CT_STATIC);
    EXPECT_FLOAT_EQ(TabCamera[6].fieldOfView, 100.0f);
    EXPECT_NE(TabCamera[1].noise, nullptr);

    EXPECT_EQ(OnAirCameraNumber, 1);
    EXPECT_EQ(TabMonitor[0].camera, 1);
    EXPECT_EQ(TabMonitor[0].state, 1);
    EXPECT_EQ(TabMonitor[0].width, DisplayWidth);
    EXPECT_EQ(TabMonitor[0].height, DisplayHeight);
    const int monitors[] = {2, 3, 1};
    for (int row = 2; row <= 4; ++row) {
        EXPECT_EQ(TabMonitor[row].camera, monitors[row - 2]);
        EXPECT_EQ(TabMonitor[row].state, 0);
    }
    EXPECT_EQ(TabMonitor[5].state, 0);

    // A played frame keeps the on-air camera.
    Frame(1.0 / 60.0);
    Frame(1.0 / 60.0);
    EXPECT_EQ(OnAirCameraNumber, 1);
}

} // namespace
} // namespace brask_test
