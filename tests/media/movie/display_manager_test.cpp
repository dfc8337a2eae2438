#include "media/movie/display_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "media/movie/frame_surface_ring.h"
#include "platform/display/display_config.h"
#include "platform/display/draw_object.h"
#include "platform/display/surface.h"
#include "platform/system/backend.h"
#include "platform/window/window.h"

using namespace Zarngen;

namespace {

platform::PixelFormatDesc Rgb(std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    platform::PixelFormatDesc f;
    f.flags = platform::pf::Rgb;
    f.bitCount = bits;
    f.redMask = r;
    f.greenMask = g;
    f.blueMask = b;
    return f;
}

TEST(PixelFormatInfo, MasksShiftsAndPacking) {
    struct Case {
        const char* name;
        platform::PixelFormatDesc format;
        int total, bytes, redShift, greenShift, blueShift, redBits, greenBits, blueBits;
        std::uint32_t white, red;
    };
    const Case cases[] = {
        {"565", Rgb(16, 0xF800, 0x07E0, 0x001F), 16, 2, 11, 5, 0, 5, 6, 5, 0xFFFF, 0xF800},
        {"555", Rgb(16, 0x7C00, 0x03E0, 0x001F), 15, 2, 10, 5, 0, 5, 5, 5, 0x7FFF, 0x7C00},
        {"888", Rgb(24, 0xFF0000, 0xFF00, 0xFF), 24, 3, 16, 8, 0, 8, 8, 8, 0xFFFFFF, 0xFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPixelFormatInfo info;
        ASSERT_TRUE(info.FromPixelFormat(&c.format));
        EXPECT_EQ(info.totalBits, c.total);
        EXPECT_EQ(info.bytesPerPixel, c.bytes);
        EXPECT_EQ(info.redShift, c.redShift);
        EXPECT_EQ(info.greenShift, c.greenShift);
        EXPECT_EQ(info.blueShift, c.blueShift);
        EXPECT_EQ(info.redBits, c.redBits);
        EXPECT_EQ(info.greenBits, c.greenBits);
        EXPECT_EQ(info.blueBits, c.blueBits);
        EXPECT_EQ(info.Pack(255, 255, 255), c.white);
        EXPECT_EQ(info.Pack(255, 0, 0), c.red);
        EXPECT_EQ(info.Pack(0, 0, 0), 0u);
    }
    CPixelFormatInfo fromBits;
    fromBits.FromBits(5, 6, 5, 11, 5, 0);
    EXPECT_EQ(fromBits.greenMask, 0x07E0u);
    EXPECT_EQ(fromBits.bytesPerPixel, 2);
    platform::PixelFormatDesc paletted;
    paletted.flags = platform::pf::PaletteIndexed8;
    CPixelFormatInfo p;
    ASSERT_TRUE(p.FromPixelFormat(&paletted));
    EXPECT_EQ(p.Pack(255, 255, 255), 0u);
    paletted.flags = platform::pf::PaletteIndexed4;
    EXPECT_FALSE(p.FromPixelFormat(&paletted));
    EXPECT_FALSE(p.FromPixelFormat(nullptr));
}

TEST(MovieDisplayMode, SizesTakeTheSmallestModeThatHoldsThem) {
    struct Case {
        int w, h, mw, mh;
    };
    const Case cases[] = {{320, 200, 320, 200}, {320, 201, 320, 240},  {400, 300, 400, 300},
                          {512, 320, 512, 384}, {640, 400, 640, 400},  {640, 480, 640, 480},
                          {800, 600, 800, 600}, {1024, 768, 1024, 768}};
    for (const Case& c : cases) {
        int mw = 0, mh = 0;
        MovieDisplayMode(c.w, c.h, &mw, &mh);
        EXPECT_EQ(mw, c.mw) << c.w << "x" << c.h;
        EXPECT_EQ(mh, c.mh) << c.w << "x" << c.h;
    }
}

class DisplayManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("BRASK_PLATFORM", "null", 1);
        platform::ResetBackendChoice();
        platform::ResetDisplayConfiguration();
        platform::WindowClass wc;
        wc.proc = platform::DefWindowProc;
        wc.className = "MovieHostWindow";
        wc.windowExtra = 8;
        platform::RegisterClass(wc);
        window = platform::CreateWindow(0, "MovieHostWindow", "t", 0, 0, 0, 640, 480);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(platform::CreateDrawObject(nullptr, &draw, nullptr), platform::ResultOk);
    }
    void TearDown() override {
        manager.Release();
        draw->Release();
        platform::DestroyWindow(window);
    }
    void Attach(int width, int height) {
        manager.SetInstance(this);
        manager.SetMovieSize(width, height, 16);
        ASSERT_EQ(manager.CreateOrAttachWindow(window), 0);
        ASSERT_EQ(manager.SetDirectDraw(draw), 0);
        ASSERT_EQ(manager.SetDirectDraw2(nullptr), 0);
    }

    platform::WindowHandle window = nullptr;
    platform::DrawObject* draw = nullptr;
    CDisplayManager manager;
};

TEST_F(DisplayManagerTest, FullScreenSetsTheModeAndCentresTheMovie) {
    Attach(512, 320);
    ASSERT_EQ(manager.SetupFullScreen(), 0);
    EXPECT_EQ(draw->ScreenWidth(), 512u);
    EXPECT_EQ(draw->ScreenHeight(), 384u);
    ASSERT_NE(manager.BackBuffer(), nullptr);
    EXPECT_EQ(manager.GetFrameBits() == 15 || manager.GetFrameBits() == 16, true);

    CFrameSurfaceRing ring;
    ASSERT_EQ(ring.Create(manager, 2, 512, 320), 0);
    EXPECT_EQ(ring.PreviousIndex(), 0);
    EXPECT_EQ(ring.CurrentIndex(), 1);
    platform::Surface* frame = ring.CurrentSurface();
    ASSERT_EQ(manager.FillSurface(frame, 255, 255, 255), 0);
    platform::Surface* back = manager.BackBuffer();
    ASSERT_EQ(manager.FillSurface(back, 0, 0, 0), 0);
    ASSERT_EQ(ring.ShowCurrent(manager, 0), 0);
    EXPECT_EQ(ring.CurrentIndex(), 0) << "advanced";
    EXPECT_EQ(ring.PreviousIndex(), 1);
    auto pixel = [&](int x, int y) {
        return *reinterpret_cast<const std::uint16_t*>(
            back->Bits() + std::size_t(y) * std::size_t(back->Pitch()) + std::size_t(x) * 2);
    };
    EXPECT_EQ(pixel(0, 31), 0) << "above the movie";
    EXPECT_NE(pixel(0, 32), 0) << "the movie's first row";
    EXPECT_NE(pixel(511, 351), 0) << "its last row";
    EXPECT_EQ(pixel(0, 352), 0) << "below it";
    ring.Release();
    EXPECT_EQ(ring.Count(), 0);
}

TEST_F(DisplayManagerTest, AHostsPrimaryKeepsItsMode) {
    ASSERT_EQ(draw->SetCooperativeLevel(window, platform::coop::FullScreen | platform::coop::Exclusive), 0u);
    ASSERT_EQ(draw->SetDisplayMode(800, 600, 16, 0, 0), 0u);
    platform::SurfaceDesc d;
    d.flags = platform::sd::Caps | platform::sd::BackBufferCount;
    d.backBufferCount = 1;
    d.caps.caps = platform::caps::PrimarySurface | platform::caps::Flip | platform::caps::Complex;
    platform::Surface* primary = nullptr;
    ASSERT_EQ(draw->CreateSurface(&d, &primary, nullptr), 0u);
    Attach(640, 480);
    ASSERT_EQ(manager.SetSurfaces(primary, nullptr), 0);
    manager.SetCooperativeLevelOwned(true);
    ASSERT_EQ(manager.SetPixelFormat(nullptr), 0);
    ASSERT_EQ(manager.SetupFullScreen(), 0);
    EXPECT_EQ(draw->ScreenWidth(), 800u) << "mode kept";
    EXPECT_EQ(manager.GetClientWidth(), 800);
    EXPECT_NE(manager.BackBuffer(), nullptr) << "the attached back buffer";
    manager.Release();
    EXPECT_EQ(primary->Release(), 0u) << "the host's primary is not released by the manager";
}

TEST_F(DisplayManagerTest, WindowLongIndexes) {
    EXPECT_EQ(manager.SetWindowLongAt(MOVIE_USER_DATA_INDEX, 1), -24) << "no window";
    Attach(640, 480);
    EXPECT_EQ(manager.SetWindowLongAt(MOVIE_USER_DATA_INDEX, 1234), 0);
    EXPECT_EQ(MovieWindowUserData(window), 1234);
    EXPECT_EQ(manager.SetWindowLongAt(2, 1), -36);
    EXPECT_EQ(manager.SetWindowLongAt(4, 99), 0);
    EXPECT_EQ(platform::GetWindowWord(window, 4), 99);
    EXPECT_EQ(manager.SetWindowLongAt(8, 1), -36) << "past the extra bytes";
    manager.Release();
    EXPECT_EQ(MovieWindowUserData(window), 0) << "forgotten on release";
}

TEST_F(DisplayManagerTest, TextSurfacesTakeTheTextsExtent) {
    Attach(640, 480);
    ASSERT_EQ(manager.SetupFullScreen(), 0);
    platform::Surface* s = nullptr;
    int w = 0, h = 0;
    EXPECT_EQ(manager.CreateTextSurface("", nullptr, 0xFFFFFF, &s, &w, &h), -6);
    EXPECT_EQ(manager.CreateTextSurface(nullptr, nullptr, 0xFFFFFF, &s, &w, &h), -6);
    EXPECT_EQ(s, nullptr);
    ASSERT_EQ(manager.CreateTextSurface("Tarrik", nullptr, 0xFFFFFF, &s, &w, &h), 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(int(s->Width()), w);
    EXPECT_EQ(int(s->Height()), h);
    EXPECT_GT(w, 6 * 5) << "six characters";
    EXPECT_GE(h, 14);
    // Black around the letters, something lit inside them.
    bool lit = false;
    for (std::uint32_t y = 0; y < s->Height(); ++y)
        for (std::uint32_t x = 0; x < s->Width(); ++x)
            lit |=
                *reinterpret_cast<const std::uint16_t*>(s->Bits() + y * std::size_t(s->Pitch()) + x * 2) != 0;
    EXPECT_TRUE(lit);
    // Black is the source colour key: the text blits over a picture.
    platform::ColorKey key{0x1234, 0x5678};
    ASSERT_EQ(s->GetColorKey(platform::ckey::SrcBlt, &key), platform::ResultOk);
    EXPECT_EQ(key.low, 0u);
    EXPECT_EQ(key.high, 0u);
    s->Release();
}

TEST_F(DisplayManagerTest, ASetUpNeedsItsPieces) {
    EXPECT_EQ(manager.SetupFullScreen(), -33);
    EXPECT_EQ(manager.CreateOrAttachWindow(window), -30);
    manager.SetMovieSize(640, 480, 16);
    EXPECT_EQ(manager.CreateOrAttachWindow(window), -31);
    EXPECT_EQ(manager.RegisterClass(nullptr), -31);
    EXPECT_EQ(manager.GetFrameBits(), 0);
    EXPECT_EQ(manager.BlitFrame(nullptr, 0), -6);
}

} // namespace
