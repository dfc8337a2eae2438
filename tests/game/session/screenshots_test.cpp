// Screenshots: the first free number, frame capture over game frames with the
// name drawn on screen only, and a folder that cannot be written.
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/clock.h"
#include "game/data/archive_set.h"
#include "game/session/game_hotkeys.h"
#include "game/session/game_session.h"
#include "platform/system/clock.h"
#include "platform/system/file_system.h"
#include "tests/engine/core/game_window_fixture.h"
#include "tests/support/temp_folder.h"

namespace Zarngen {
namespace {

// The tests take screenshots into a temporary folder that serves as the data root, on a clock that
// moves only when told to. A picture is taken directly through WriteScreenshot or by GameTick
// while FrameCapture is set, and ScreenshotNumber picks the file name and advances. These are
// globals shared with other tests, so SetUp resets them and TearDown undoes the window, root and
// clock settings.
class ScreenshotTest : public GameWindowTest {
  protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        // The test clock goes in before ClockInit, so the engine's time starts from its zero.
        platform::UseTestClock(platform::MONOTONIC_COUNTER_FREQUENCY, 0);
        ClockInit();
        Brask::ResetGameSession();
        Brask::ResetScreenshots();
        Brask::ResumeGameClock();
        platform::SetRootFolder(platform::PathRoot::Data, folder.Path());
        OpenActive(0);
        Brask::GameWindow = window.get();
        window->Clear(0xFF000000, false);
    }
    void TearDown() override {
        // The global only borrows the fixture's window, so it is cleared before the base class
        // tears down.
        Brask::GameWindow = nullptr;
        Brask::ResetGameSession();
        platform::SetRootFolder(platform::PathRoot::Data, {});
        platform::UseMonotonicClock();
        GameWindowTest::TearDown();
    }
    bool Exists(int n) const { return std::filesystem::exists(folder.Path() / Brask::ScreenshotName(n)); }

    brask_test::TempFolder folder;
};

TEST_F(ScreenshotTest, TheFirstCaptureTakesTheFirstFreeNumber) {
    folder.Write("F0000000.TGA", "x");
    folder.Write("F0000001.TGA", "x");
    folder.Write("F0000003.TGA", "x");
    // Numbers 0, 1 and 3 are taken; the search stops at the gap and does not continue after the
    // highest file.
    Brask::FindFirstFreeScreenshotNumber();
    EXPECT_EQ(Brask::ScreenshotNumber, 2);
    Brask::WriteScreenshot();
    EXPECT_TRUE(Exists(2));
    EXPECT_EQ(Brask::ScreenshotNumber, 3);
    EXPECT_EQ(Brask::ScreenshotName(1234567), "F1234567.TGA");
}

TEST_F(ScreenshotTest, CaptureWritesOneFilePerFrameWithTheNameOnScreenOnly) {
    Brask::FrameCapture = 1;
    for (int frame = 0; frame < 3; ++frame) {
        // Clearing before each frame keeps the name drawn in one frame out of the next frame's
        // file.
        window->Clear(0xFF000000, false);
        platform::AdvanceTestClockSeconds(0.01);
        Brask::GameTick(nullptr);
        // The clock moves 0.01 seconds, yet the frame lasts 1/24: capture uses a fixed step
        // whatever time has passed.
        EXPECT_DOUBLE_EQ(Brask::FrameTime, 1.0 / 24.0);
    }
    EXPECT_TRUE(Exists(0) && Exists(1) && Exists(2));
    EXPECT_FALSE(Exists(3));
    EXPECT_EQ(Brask::ScreenshotNumber, 3);

    const auto file = platform::ReadWholeFile(folder.Path() / "F0000002.TGA");
    ASSERT_TRUE(file);
    // An 18-byte header and two bytes per pixel: 18 + 614400 = 614418. The search for a non-zero
    // byte then starts at 18 to skip the header.
    ASSERT_EQ(file->size(), 18u + 640u * 480u * 2u);
    EXPECT_EQ(file->find_first_not_of('\0', 18), std::string::npos) << "the file holds the black frame only";

    // The name's glyphs lie in rows 16 to 31 from column 8.
    const platform::PresentedFrame& shown = platform::LastPresentedFrame();
    // The name has 12 characters of 8 pixels, hence the 96 by 16 box. A low threshold avoids
    // depending on the exact glyph shapes.
    int lit = 0;
    for (int y = 16; y < 32; ++y)
        for (int x = 8; x < 8 + 8 * 12; ++x)
            lit += shown.Pixel(x, y) != 0;
    EXPECT_GT(lit, 50) << "the name is drawn into the presented picture";
}

TEST_F(ScreenshotTest, AFileThatCannotBeWrittenStopsCaptureAndPlayGoesOn) {
    // A working folder below a plain file: nothing can be created there.
    folder.Write("blocker", "x");
    platform::SetRootFolder(platform::PathRoot::Data, folder.Path() / "blocker");
    Brask::FrameCapture = 1;
    platform::AdvanceTestClockSeconds(0.01);
    Brask::GameTick(nullptr);
    EXPECT_EQ(Brask::FrameCapture, 0);
    EXPECT_EQ(Brask::ScreenshotNumber, 1) << "the number still advances";
    EXPECT_EQ(Brask::FrameCounter, 1);
    platform::AdvanceTestClockSeconds(0.01);
    // A second frame shows that the failure switched capture off for good: the frame counter moves
    // on and the screenshot number does not.
    Brask::GameTick(nullptr);
    EXPECT_EQ(Brask::FrameCounter, 2);
    EXPECT_EQ(Brask::ScreenshotNumber, 1) << "capture is off";
}

} // namespace
} // namespace Zarngen
