// The game window helpers: colour clears, colour-and-depth clears, the depth
// of one viewport rectangle, and presenting.
#include "game/session/game_session.h"
#include "platform/display/draw3d.h"
#include "tests/engine/core/game_window_fixture.h"

namespace Zarngen {
namespace {

// Runs the Brask window helpers against a real 3D window and checks the result by reading pixels
// and raw depth values back. The helpers find their window through the global Brask::GameWindow,
// which is set once the base fixture has opened a window and cleared before that fixture goes
// down. A test fills the depth with a known value, calls one helper, then compares colour and
// depth at chosen points. Depths are only compared with each other, so no test relies on how a
// depth is encoded.
class SessionWindowTest : public GameWindowTest {
  protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        OpenGame(DDW_3D);
        // A fatal failure here ends SetUp and keeps the test body from running, so Depth never
        // locks a null surface.
        ASSERT_NE(DirectXRegistry.zBuffer, nullptr);
        Brask::GameWindow = window.get();
    }
    void TearDown() override {
        Brask::GameWindow = nullptr;
        GameWindowTest::TearDown();
    }
    // Depth of every pixel set to z, colour left alone.
    static void FillDepth(float z) {
        const platform::ViewportDesc& v = DirectXRegistry.viewportDesc;
        const platform::ClearRect all{static_cast<std::int32_t>(v.x), static_cast<std::int32_t>(v.y),
                                      static_cast<std::int32_t>(v.x + v.width),
                                      static_cast<std::int32_t>(v.y + v.height)};
        // Only the ZBuffer flag is passed, so the colour argument of 0 has no effect.
        DirectXRegistry.viewport->Clear2(1, &all, platform::clearf::ZBuffer, 0, z, 0);
    }
    static std::uint32_t Depth(int x, int y) {
        platform::Surface* z = DirectXRegistry.zBuffer;
        platform::SurfaceDesc d;
        d.size = platform::SurfaceDescSize;
        EXPECT_EQ(z->Lock(nullptr, &d, platform::lockf::Wait, nullptr), platform::ResultOk);
        std::uint32_t v;
        // The pitch is in bytes and a depth value takes four, so pixel (5, 5) lies at 5 * pitch +
        // 20.
        std::memcpy(&v, static_cast<const std::uint8_t*>(d.surface) + y * d.pitch + x * 4, 4);
        z->Unlock(nullptr);
        return v;
    }
};

TEST_F(SessionWindowTest, BlackClearsColourOnlyAndTheDepthVariantClearsBoth) {
    FillDepth(0.0f);
    const std::uint32_t nearDepth = Depth(5, 5);
    window->Clear(0xFFFFFFFF, false);
    // Filled again after the white clear, so the depth check does not hang on what that clear did
    // to the depth.
    FillDepth(0.0f);
    Brask::ClearGameWindowBlack();
    EXPECT_EQ(BackPixel(5, 5), 0);
    EXPECT_EQ(Depth(5, 5), nearDepth);

    Brask::ClearGameWindowColour(0xFF00FF00);
    // Full green in a 5-5-5 pixel is 31 << 5, which is 0x03E0.
    EXPECT_EQ(BackPixel(5, 5), 0x03E0);
    EXPECT_EQ(Depth(5, 5), nearDepth);

    Brask::ClearGameWindowBlackAndDepth();
    EXPECT_EQ(BackPixel(5, 5), 0);
    const std::uint32_t farDepth = Depth(5, 5);
    EXPECT_GT(farDepth, nearDepth);

    FillDepth(0.0f);
    Brask::ClearGameWindowColourWithDepth(0xFF00FF00);
    EXPECT_EQ(BackPixel(5, 5), 0x03E0);
    EXPECT_EQ(Depth(5, 5), farDepth);
}

TEST_F(SessionWindowTest, ViewportDepthClearsOneRectangleOnly) {
    window->Clear(0xFF00FF00, false);
    FillDepth(0.0f);
    const std::uint32_t nearDepth = Depth(0, 0);
    ClipRect r;
    r.Set(10, 20, 30, 40);
    Brask::ClearViewportDepth(r);
    EXPECT_GT(Depth(15, 25), nearDepth);
    EXPECT_EQ(Depth(5, 25), nearDepth);
    // Row 45 lies past 40 but within 20 + 40, so this also shows that the fourth value of Set is
    // the bottom edge and not a height.
    EXPECT_EQ(Depth(15, 45), nearDepth);
    EXPECT_EQ(BackPixel(15, 25), 0x03E0); // colour untouched
}

TEST_F(SessionWindowTest, FlipPresentsAndNoWindowMeansNothingHappens) {
    OpenActive(0);
    Brask::GameWindow = window.get();
    const auto before = platform::LastPresentedFrame().count;
    Brask::FlipGameWindow();
    EXPECT_EQ(platform::LastPresentedFrame().count, before + 1);
    Brask::GameWindow = nullptr;
    Brask::FlipGameWindow();
    Brask::ClearGameWindowBlackAndDepth();
    ClipRect r;
    Brask::ClearViewportDepth(r.Set(0, 0, 1, 1));
    // The count has not moved since the first flip, so the flip without a window presented
    // nothing. The two clears only have to return.
    EXPECT_EQ(platform::LastPresentedFrame().count, before + 1);
}

} // namespace
} // namespace Zarngen
