// Loading frames over the show's menu pictures against kept reference pictures.
#include "frontend/screens/loading_screen.h"
#include "tests/frontend/sprites/frontend_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

class LoadingPictureTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        OpenShowMenus();
    }
    static void Check(const std::string& name) {
        Zarngen::test::ReferenceImage::Check(Frame(), name, {WIDTH, HEIGHT, "tests/frontend/screens/data"});
    }
};

TEST_F(LoadingPictureTest, StartUpFrameAtHalfway) {
    LoadingScreen screen(false, false);
    FrameTime = 0.1;
    screen.FadeIn(1.0f);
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
    BeginFrame();
    screen.Draw(70); // the veil at a quarter
    Check("loading_level.tga");
}

} // namespace
} // namespace brask_test
