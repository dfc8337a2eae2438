// A background frame over the show's menu pictures against a kept reference.
#include "engine/core/clock.h"
#include "frontend/menu/menu_background.h"
#include "platform/system/clock.h"
#include "tests/frontend/sprites/frontend_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Draws the menu background alone, without the menu task, for 30 frames on a test clock and
// compares the last frame with a kept picture; SetUp switches the clock and TearDown gives it
// back, with ClockInit after each switch.
class MenuPictureTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        platform::UseTestClock(1000, 0);
        Zarngen::ClockInit();
        OpenShowMenus();
    }
    void TearDown() override {
        platform::UseMonotonicClock();
        Zarngen::ClockInit();
        FrontendTest::TearDown();
    }
};

TEST_F(MenuPictureTest, BackgroundThreeSecondsAfterOpening) {
    MenuBackground background;
    background.Open(2.0f);
    FrameTime = 0.1;
    // The clock moves after the draw, so the last of the 30 draws happens at 2.9 s.
    for (int frame = 0; frame < 30; ++frame) {
        BeginFrame();
        background.Draw();
        platform::AdvanceTestClockSeconds(0.1);
    }
    Zarngen::test::ReferenceImage::Check(Frame(), "background_open.tga",
                                         {WIDTH, HEIGHT, "tests/frontend/menu/data"});
}

} // namespace
} // namespace brask_test
