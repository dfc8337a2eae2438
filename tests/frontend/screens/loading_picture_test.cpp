// Loading frames over the show's menu pictures against kept reference pictures.
#include "frontend/menu/menu_background.h"
#include "frontend/screens/loading_screen.h"
#include "tests/frontend/sprites/frontend_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

class LoadingPictureTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        // The base SetUp closes the archives and points the data root at the temporary folder, so
        // the archive has to be opened after it.
        OpenShowMenus();
    }
    static void Check(const std::string& name) {
        // Frame ends the scene, so this has to be the last step on a drawn frame.
        Zarngen::test::ReferenceImage::Check(Frame(), name, {WIDTH, HEIGHT, "tests/frontend/screens/data"});
    }
};

TEST_F(LoadingPictureTest, StartUpFrameAtHalfway) {
    LoadingScreen screen(false, false);
    FrameTime = 0.1;
    screen.FadeIn(1.0f);
    // Ten frames of 0.1 s use up the 1 s fade, so the frame compared shows the bar at full alpha.
    for (int frame = 0; frame < 10; ++frame) {
        BeginFrame();
        screen.Draw(0);
    }
    BeginFrame();
    screen.Draw(50);
    Check("loading_start_up.tga");
}

TEST_F(LoadingPictureTest, LevelFrameWhileFadingOut) {
    LoadingScreen screen(true, false);
    FrameTime = 0.25;
    screen.FadeOut(1.0f);
    BeginFrame();
    screen.Draw(70);
    // The first draw was still at alpha 255; this one is at 191, and 1 - 191 / 255 is about 0.25.
    BeginFrame();
    screen.Draw(70); // the veil at a quarter
    Check("loading_level.tga");
}

TEST_F(LoadingPictureTest, TheShowHoldsEveryPictureTheScreensLoad) {
    // A missing picture would be the 32 x 32 checkerboard.
    auto allLoaded = [](Picture* head) {
        int count = 0;
        for (Picture* p = head; p; p = p->next, ++count)
            EXPECT_FALSE(p->Surface().width == 32 && p->Surface().height == 32) << p->fileName;
        return count;
    };
    std::vector<std::unique_ptr<LoadingScreen>> screens;
    screens.push_back(std::make_unique<LoadingScreen>(false, false));
    screens.push_back(std::make_unique<LoadingScreen>(true, true));
    for (int set = 0; set < 5; ++set) {
        // The constructor picks its set with the game's random numbers, so the test looks for a
        // seed whose first number gives the wanted set and seeds the game with it just before.
        std::uint32_t seed = 0;
        while (LoadingSetForRandom(platform::RandomGenerator(seed).Next()) != set)
            ++seed;
        platform::GameSeed(seed);
        screens.push_back(std::make_unique<LoadingScreen>(true, false));
        EXPECT_EQ(screens.back()->pictureSet, set);
    }
    // The walk starts at the named picture, so the counts hold as long as that picture heads its
    // list.
    for (const auto& screen : screens)
        EXPECT_EQ(allLoaded(screen->FindPicture(screen->levelMode ? "BasDroit" : "Brask")),
                  screen->levelMode ? 5 : 2);
    MenuBackground background;
    EXPECT_EQ(allLoaded(background.FindPicture("mapRota1")), 12);
}

} // namespace
} // namespace brask_test
