// The display layer: surfaces, presentation, gamma, device contexts,
// textures, the device facade, the viewport and the start-up environment.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/display/display_config.h"
#include "platform/display/draw3d.h"
#include "platform/display/draw_object.h"
#include "platform/display/raster_link.h"
#include "platform/display/surface.h"
#include "platform/display/system_environment.h"

using namespace platform;

namespace {

// The masks go red, green, blue, then an optional alpha. Green has six bits here and five in
// R5G5B5, so full green is 0x07E0 in one and 0x03E0 in the other; the tests below rely on that
// difference.
const PixelFormatDesc R5G6B5 = RgbFormat(16, 0xF800, 0x7E0, 0x1F);
const PixelFormatDesc R5G5B5 = RgbFormat(16, 0x7C00, 0x3E0, 0x1F);
const PixelFormatDesc A8R8G8B8 = RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);

// Gives each test a freshly reset display configuration and its own draw object, and fails the
// test if objects remain alive at the end. A test must therefore release each reference it owns,
// or TearDown reports it.
class DisplayLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDisplayConfiguration();
        // Counted before the draw object exists, so TearDown has to release draw_ before it
        // compares the two counts.
        live_ = Object::LiveObjects();
        ASSERT_EQ(CreateDrawObject(nullptr, &draw_, nullptr), ResultOk);
    }
    void TearDown() override {
        // The handlers set by the tests capture local variables by reference. Those locals are
        // gone by now, so the handler has to be removed before anything else can present.
        SetPresentHandler(nullptr);
        draw_->Release();
        ResetDisplayConfiguration();
        EXPECT_EQ(Object::LiveObjects(), live_) << "layer objects left behind";
    }
    // Creates a surface whose reference belongs to the caller. The flags name the fields that are
    // filled in. A failure is recorded by EXPECT_EQ, which does not stop the test, and the result
    // is then whatever CreateSurface left in s, which starts as null.
    Surface* Make(std::uint32_t w, std::uint32_t h, const PixelFormatDesc& format,
                  std::uint32_t caps = caps::OffscreenPlain | caps::SystemMemory) {
        SurfaceDesc d;
        d.flags = sd::Caps | sd::Width | sd::Height | sd::PixelFormat;
        d.width = w;
        d.height = h;
        d.pixelFormat = format;
        d.caps.caps = caps;
        Surface* s = nullptr;
        EXPECT_EQ(draw_->CreateSurface(&d, &s, nullptr), ResultOk);
        return s;
    }
    // Reads one 16-bit pixel straight from the surface memory, without a lock or a bounds check.
    // Pitch is in bytes, so with a pitch of 4 the pixel (1, 1) lies at byte 1 * 4 + 1 * 2 = 6.
    static std::uint16_t At16(const Surface* s, int x, int y) {
        std::uint16_t v;
        std::memcpy(&v, s->Bits() + y * s->Pitch() + x * 2, 2);
        return v;
    }
    // Writes behind the surface's back: no lock is taken here, so a texture's converted copy
    // learns of the change only from the Unlock, ReleaseDC or similar call that follows.
    static void Put16(Surface* s, int x, int y, std::uint16_t v) {
        std::memcpy(s->Bits() + y * s->Pitch() + x * 2, &v, 2);
    }

    DrawObject* draw_ = nullptr;
    int live_ = 0;
};

} // namespace

TEST_F(DisplayLayerTest, LockPublishesTheMemoryOnce) {
    Surface* s = Make(10, 4, R5G6B5);
    SurfaceDesc d;
    ASSERT_EQ(s->Lock(nullptr, &d, lockf::Wait, nullptr), ResultOk);
    EXPECT_EQ(d.surface, s->Bits());
    // Ten pixels of two bytes each, with no padding at the end of a row.
    EXPECT_EQ(d.pitch, 20);
    EXPECT_EQ(d.width, 10u);
    EXPECT_NE(d.flags & sd::LpSurface, 0u);
    SurfaceDesc again;
    // A second lock is refused even with lockf::Wait, and so is a fill. The failed calls leave the
    // first lock in place, since the Unlock after them still succeeds.
    EXPECT_EQ(s->Lock(nullptr, &again, lockf::Wait, nullptr), ErrSurfaceBusy);
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, blt::ColorFill, nullptr), ErrSurfaceBusy);
    EXPECT_EQ(s->Unlock(nullptr), ResultOk);
    EXPECT_EQ(s->Unlock(nullptr), ErrNotLocked);
    // Rectangles are left, top, right, bottom. The pointer handed out is that of the top left
    // corner: one row of 20 bytes plus two pixels of 2 bytes, 24 bytes in.
    Rect r{2, 1, 4, 3};
    ASSERT_EQ(s->Lock(&r, &d, 0, nullptr), ResultOk);
    EXPECT_EQ(d.surface, s->Bits() + 20 + 4);
    // Unlocked first, so that the next refusal can only come from the rectangle and not from a
    // lock still held.
    s->Unlock(nullptr);
    // The right edge, 11, lies past the width of 10.
    Rect outside{8, 0, 11, 1};
    EXPECT_EQ(s->Lock(&outside, &d, 0, nullptr), ErrInvalidRect);
    SurfaceDesc wrongSize;
    // The caller's descriptor states its own size, and a size that does not match is refused
    // before any lock is taken.
    wrongSize.size = 100;
    EXPECT_EQ(s->Lock(nullptr, &wrongSize, 0, nullptr), ErrInvalidParams);
    s->Release();
}

// Runs a table of requests through CreateSurface. Apart from the last row, each differs from the
// plain one in few fields, so the expected result points at the field that decides it.
TEST_F(DisplayLayerTest, CreationChecksTheRequest) {
    struct Case {
        const char* what;
        std::uint32_t flags, width, height, caps;
        PixelFormatDesc format;
        Result expected;
    } cases[] = {
        {"plain", 0x1007, 8, 8, 0x840, R5G6B5, ResultOk},
        {"no size", 0x1001, 0, 0, 0x840, R5G6B5, ErrInvalidParams},
        {"too wide", 0x1007, 20000, 8, 0x840, R5G6B5, ErrInvalidParams},
        {"4-bit palette", 0x1007, 8, 8, 0x840,
         [] {
             PixelFormatDesc f;
             f.flags = pf::Rgb | pf::PaletteIndexed4;
             f.bitCount = 4;
             return f;
         }(),
         ErrInvalidPixelFormat},
        {"odd size", 0x1007, 8, 8, 0x840, RgbFormat(12, 0xF00, 0xF0, 0xF), ErrInvalidPixelFormat},
        {"compressed texture", 0x1007, 8, 8, 0x1000,
         [] {
             PixelFormatDesc f;
             f.flags = pf::FourCC;
             f.fourCC = 0x31545844;
             return f;
         }(),
         ResultOk},
        {"primary before a cooperative level", 0x1, 0, 0, caps::PrimarySurface, {}, ErrNoCooperativeLevelSet},
    };
    // No cooperative level is set in this test, which is what makes the primary surface row fail.
    for (const Case& c : cases) {
        SurfaceDesc d;
        d.flags = c.flags;
        d.width = c.width;
        d.height = c.height;
        d.caps.caps = c.caps;
        d.pixelFormat = c.format;
        Surface* s = nullptr;
        EXPECT_EQ(draw_->CreateSurface(&d, &s, nullptr), c.expected) << c.what;
        // The output pointer must be set exactly when creation succeeds, so callers may test
        // either one. Only a surface that was really made is released.
        EXPECT_EQ(s != nullptr, c.expected == ResultOk) << c.what;
        if (s) s->Release();
    }
    // A refused creation by injection.
    DisplayConfiguration().createSurfaceHook = [](const SurfaceDesc&) { return ErrOutOfMemory; };
    // Flags, format and caps are the same as in the accepted plain row, so the refusal comes from
    // the hook alone. TearDown resets the configuration for the next test.
    Surface* s = nullptr;
    SurfaceDesc d;
    d.flags = 0x1007;
    d.width = d.height = 4;
    d.pixelFormat = R5G6B5;
    d.caps.caps = 0x840;
    EXPECT_EQ(draw_->CreateSurface(&d, &s, nullptr), ErrOutOfMemory);
    EXPECT_EQ(s, nullptr);
}

TEST_F(DisplayLayerTest, BltFillsCopiesStretchesAndConverts) {
    Surface* a = Make(4, 4, R5G6B5);
    Surface* b = Make(2, 2, R5G6B5);
    Surface* c = Make(2, 2, A8R8G8B8);
    BltFx fx;
    fx.fillColor = 0x1234;
    ASSERT_EQ(a->Blt(nullptr, nullptr, nullptr, blt::ColorFill | blt::Wait, &fx), ResultOk);
    EXPECT_EQ(At16(a, 3, 3), 0x1234);
    // Right and bottom are exclusive: this covers only the pixels (1, 1) and (2, 1). The checks
    // below therefore look at one pixel to the right and one below, which must keep the old
    // 0x1234.
    Rect part{1, 1, 3, 2};
    fx.fillColor = 0xFFFF;
    ASSERT_EQ(a->Blt(&part, nullptr, nullptr, blt::ColorFill, &fx), ResultOk);
    EXPECT_EQ(At16(a, 1, 1), 0xFFFF);
    EXPECT_EQ(At16(a, 2, 1), 0xFFFF);
    EXPECT_EQ(At16(a, 3, 1), 0x1234);
    EXPECT_EQ(At16(a, 1, 2), 0x1234);

    // Four different colours, so that a swapped axis or a wrong source pixel shows up in the
    // checks after the stretch.
    Put16(b, 0, 0, 0xF800);
    Put16(b, 1, 0, 0x07E0);
    Put16(b, 0, 1, 0x001F);
    Put16(b, 1, 1, 0x0000);
    // Stretch by nearest pixel: each source pixel covers 2 x 2.
    ASSERT_EQ(a->Blt(nullptr, b, nullptr, blt::Wait, nullptr), ResultOk);
    // Target coordinates halve to find the source: (1, 1) reads (0, 0), (2, 0) reads (1, 0), (0,
    // 3) reads (0, 1).
    EXPECT_EQ(At16(a, 1, 1), 0xF800);
    EXPECT_EQ(At16(a, 2, 0), 0x07E0);
    EXPECT_EQ(At16(a, 0, 3), 0x001F);
    EXPECT_EQ(At16(a, 3, 3), 0x0000);
    // Conversion: 5 and 6 bits widen by repeating their top bits; no alpha reads full.
    ASSERT_EQ(c->Blt(nullptr, b, nullptr, blt::Wait, nullptr), ResultOk);
    std::uint32_t px[4];
    // Reads the whole surface at once, which relies on its two rows of 8 bytes lying directly one
    // after the other.
    std::memcpy(px, c->Bits(), 16);
    // Red 0xF800 is 31 in five bits; 31 widens to 255, and the missing alpha becomes 0xFF.
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[1], 0xFF00FF00u);
    EXPECT_EQ(px[2], 0xFF0000FFu);
    EXPECT_EQ(px[3], 0xFF000000u);
    // Rectangles past the edge without a clipper are refused.
    Rect past{3, 3, 5, 5};
    EXPECT_EQ(a->Blt(&past, b, nullptr, 0, nullptr), ErrInvalidRect);
    // Right is smaller than left, which is refused rather than treated as empty or mirrored.
    Rect inverted{2, 2, 1, 3};
    EXPECT_EQ(a->Blt(&inverted, b, nullptr, 0, nullptr), ErrInvalidRect);
    Rect srcPast{0, 0, 3, 2};
    EXPECT_EQ(a->Blt(nullptr, b, &srcPast, 0, nullptr), ErrInvalidRect);
    // A copy inside one surface reads the pixels as they were.
    Rect left{0, 0, 2, 1}, shifted{1, 0, 3, 1};
    const std::uint16_t p0 = At16(a, 0, 0), p1 = At16(a, 1, 0);
    ASSERT_EQ(a->Blt(&shifted, a, &left, 0, nullptr), ResultOk);
    EXPECT_EQ(At16(a, 1, 0), p0);
    EXPECT_EQ(At16(a, 2, 0), p1);
    a->Release();
    b->Release();
    c->Release();
}

// Follows a full-screen chain from mode setting to a lost and restored presentation. The exclusive
// cooperative level has to come first, because without it SetDisplayMode is refused, as the
// windowed test shows.
TEST_F(DisplayLayerTest, FlipPresentsTheBackBufferAndKeepsTheChain) {
    // Only the address of this variable matters: it stands in for a window handle and is compared
    // later, never used as a window.
    int window = 0;
    ASSERT_EQ(draw_->SetCooperativeLevel(&window, coop::FullScreen | coop::AllowReboot | coop::Exclusive),
              ResultOk);
    ASSERT_EQ(draw_->SetDisplayMode(320, 200, 16, 0, 0), ResultOk);
    SurfaceDesc d;
    // No width, height or format is requested, so the primary must take them from the display
    // mode: 320 x 200 with five bits per colour.
    d.flags = sd::Caps | sd::BackBufferCount;
    d.backBufferCount = 1;
    d.caps.caps = caps::PrimarySurface | caps::Flip | caps::Complex | caps::Device3D | caps::VideoMemory;
    Surface* primary = nullptr;
    ASSERT_EQ(draw_->CreateSurface(&d, &primary, nullptr), ResultOk);
    EXPECT_EQ(primary->Width(), 320u);
    EXPECT_EQ(primary->Height(), 200u);
    EXPECT_TRUE(std::memcmp(&primary->Format(), &R5G5B5, sizeof R5G5B5) == 0);
    SurfaceCaps wanted;
    wanted.caps = caps::BackBuffer;
    Surface* back = nullptr;
    // The test never releases this pointer, yet the live object count must come out even, so the
    // attached surface stays owned by the chain and not by the caller.
    ASSERT_EQ(primary->GetAttachedSurface(&wanted, &back), ResultOk);
    EXPECT_NE(back->Caps().caps & caps::Device3D, 0u);

    std::vector<PresentRequest> seen;
    SetPresentHandler([&](const PresentRequest& f) { seen.push_back(f); });
    Put16(back, 5, 6, 0x7FFF);
    ASSERT_EQ(primary->Flip(nullptr, flipf::Wait), ResultOk);
    ASSERT_EQ(seen.size(), 1u);
    // The handler sees the back buffer itself, with its own memory, while the gamma ramp comes
    // from the primary. After the flip the primary also holds the drawn pixel, so reading it back
    // shows the presented frame.
    EXPECT_EQ(seen[0].source, back);
    EXPECT_EQ(seen[0].bits, back->Bits());
    EXPECT_TRUE(seen[0].fullScreen);
    EXPECT_EQ(seen[0].window, &window);
    EXPECT_EQ(seen[0].gamma, &primary->Gamma());
    EXPECT_EQ(At16(primary, 5, 6), 0x7FFF);
    Surface* again = nullptr;
    primary->GetAttachedSurface(&wanted, &again);
    // Callers keep their back buffer pointer over many flips, so a flip must not swap the surface
    // objects.
    EXPECT_EQ(again, back) << "the back buffer keeps its identity";

    // A lost presentation is answered, then restored.
    DisplayConfiguration().losesOnPresent = 1;
    EXPECT_EQ(primary->Flip(nullptr, flipf::Wait), ErrSurfaceLost);
    EXPECT_EQ(primary->IsLost(), ErrSurfaceLost);
    // The loss persists: flips keep failing until RestoreAllSurfaces is called.
    EXPECT_EQ(primary->Flip(nullptr, flipf::Wait), ErrSurfaceLost);
    EXPECT_EQ(draw_->RestoreAllSurfaces(), ResultOk);
    EXPECT_EQ(primary->Flip(nullptr, flipf::Wait), ResultOk);
    // One frame from the first flip and one from after the restore. The two failed flips never
    // reached the handler.
    EXPECT_EQ(seen.size(), 2u);
    primary->Release();
}

TEST_F(DisplayLayerTest, WindowedPresentationIsABltOntoThePrimary) {
    int window = 0;
    ASSERT_EQ(draw_->SetCooperativeLevel(&window, coop::Normal), ResultOk);
    EXPECT_EQ(draw_->SetDisplayMode(640, 480, 16, 0, 0), ErrNoExclusiveMode);
    SurfaceDesc d;
    d.flags = sd::Caps;
    d.caps.caps = caps::PrimarySurface;
    Surface* primary = nullptr;
    ASSERT_EQ(draw_->CreateSurface(&d, &primary, nullptr), ResultOk);
    EXPECT_EQ(primary->Width(), DisplayConfiguration().desktopWidth);
    Surface* second = nullptr;
    // Only one primary may exist at a time, so the second request fails while the first is still
    // held.
    EXPECT_EQ(draw_->CreateSurface(&d, &second, nullptr), ErrPrimaryAlreadyExists);
    // The windowed back buffer takes the desktop's format.
    SurfaceDesc bd;
    bd.flags = sd::Caps | sd::Width | sd::Height;
    bd.width = 8;
    bd.height = 8;
    bd.caps.caps = caps::OffscreenPlain | caps::Device3D;
    Surface* back = nullptr;
    ASSERT_EQ(draw_->CreateSurface(&bd, &back, nullptr), ResultOk);
    EXPECT_TRUE(std::memcmp(&back->Format(), &R5G5B5, sizeof R5G5B5) == 0);
    Clipper* clipper = nullptr;
    ASSERT_EQ(CreateClipper(0, &clipper, nullptr), ResultOk);
    clipper->SetHWnd(0, &window);
    primary->SetClipper(clipper);
    // The test gives up its reference straight after attaching, although the clipping below still
    // has to work. The primary must therefore hold a reference of its own.
    clipper->Release();

    std::vector<PresentRequest> seen;
    SetPresentHandler([&](const PresentRequest& f) { seen.push_back(f); });
    const std::uint64_t before = PresentCount();
    // Eight by eight pixels, the size of the back buffer, placed at (100, 50) on the desktop. The
    // request must carry these desktop coordinates.
    Rect client{100, 50, 108, 58};
    ASSERT_EQ(primary->Blt(&client, back, nullptr, blt::Wait, nullptr), ResultOk);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(PresentCount(), before + 1);
    EXPECT_EQ(seen[0].destination.left, 100);
    EXPECT_EQ(seen[0].destination.bottom, 58);
    EXPECT_FALSE(seen[0].fullScreen);
    EXPECT_EQ(seen[0].window, &window);
    // A client area partly off the desktop is clipped, not refused.
    const std::int32_t w = std::int32_t(primary->Width());
    // Half of this rectangle lies beyond the right edge. Without the clipper the same call would
    // be answered with ErrInvalidRect.
    Rect offEdge{w - 4, 0, w + 4, 8};
    EXPECT_EQ(primary->Blt(&offEdge, back, nullptr, blt::Wait, nullptr), ResultOk);
    back->Release();
    primary->Release();
}

TEST_F(DisplayLayerTest, GammaRampIsKeptAndAppliedToPresentedFrames) {
    int window = 0;
    draw_->SetCooperativeLevel(&window, coop::Normal);
    SurfaceDesc d;
    d.flags = sd::Caps;
    d.caps.caps = caps::PrimarySurface;
    Surface* primary = nullptr;
    ASSERT_EQ(draw_->CreateSurface(&d, &primary, nullptr), ResultOk);
    Surface* plain = Make(2, 1, R5G5B5);
    void* object = nullptr;
    // Only the primary offers the gamma interface; an ordinary surface answers that it has none.
    EXPECT_EQ(plain->QueryInterface(iid::GammaControl, &object), ErrNoInterface);
    ASSERT_EQ(primary->QueryInterface(iid::GammaControl, &object), ResultOk);
    auto* gamma = static_cast<GammaControl*>(object);
    GammaRamp ramp;
    ASSERT_EQ(gamma->GetGammaRamp(0, &ramp), ResultOk);
    EXPECT_EQ(ramp.red[255], 0xFFFF);
    // The default ramp is the identity, stretched from 8 to 16 bits by a factor of 257: 255
    // becomes 65535 and 128 becomes 32896.
    EXPECT_EQ(ramp.green[128], 128 * 257);
    // Each channel gets a different curve, so mixed-up channels cannot pass: red inverted, green
    // unchanged, blue always zero. The 8-bit value sits in the upper byte of the entry.
    for (int i = 0; i < 256; ++i) {
        ramp.red[i] = std::uint16_t((255 - i) << 8);
        ramp.green[i] = std::uint16_t(i << 8);
        ramp.blue[i] = 0;
    }
    ASSERT_EQ(gamma->SetGammaRamp(0, &ramp), ResultOk);
    // Releasing the interface must not drop the ramp, which still has to apply to the frame
    // presented below.
    gamma->Release();

    Put16(plain, 0, 0, 0x7FFF); // white
    // Widening 16 from five bits repeats the top bits: 16 * 8 + 16 / 4 = 132, or 0x84.
    Put16(plain, 1, 0, 0x4210); // 16, 16, 16 in 5 bits -> 132
    PresentRequest frame;
    // The request is copied out and converted after the Blt has returned. It holds pointers to
    // pixels and gamma, so the surfaces are released only after the last conversion.
    SetPresentHandler([&](const PresentRequest& f) { frame = f; });
    Rect at{0, 0, 2, 1};
    ASSERT_EQ(primary->Blt(&at, plain, nullptr, blt::Wait, nullptr), ResultOk);
    std::uint32_t out[2] = {};
    ConvertFrameToXrgb(frame, out, 2);
    // White is 255 in each channel: inverted red gives 0, green stays 255 and blue is forced to 0.
    EXPECT_EQ(out[0], 0x00FF00u);
    EXPECT_EQ(out[1], 0x7B8400u); // red 255-132, green 132, blue 0
    // Without a ramp the conversion yields the plain widened colours, which shows that the ramp
    // was not baked into the pixels.
    frame.gamma = nullptr;
    ConvertFrameToXrgb(frame, out, 2);
    EXPECT_EQ(out[0], 0xFFFFFFu);
    EXPECT_EQ(out[1], 0x848484u);
    plain->Release();
    primary->Release();
}

TEST_F(DisplayLayerTest, DeviceContextAndTextureCacheFollowEveryWrite) {
    Surface* t = Make(2, 2, R5G6B5, caps::Texture | caps::VideoMemory);
    Surface* other = Make(2, 2, R5G6B5, caps::Texture | caps::SystemMemory);
    ASSERT_NE(t->Raster(), nullptr);
    // One reference is kept for the whole test, so each change has to show up in the same texture
    // object. Texels are stored row by row as 32-bit colour with alpha on top.
    const RasterTexture& cache = t->Raster()->texture;
    ASSERT_EQ(cache.width, 2);
    // A new texture is zeroed, and a format without alpha reads as opaque, hence solid black.
    EXPECT_EQ(cache.texels[0], 0xFF000000u);

    // Unlock.
    SurfaceDesc d;
    t->Lock(nullptr, &d, 0, nullptr);
    Put16(t, 0, 0, 0xF800);
    t->Unlock(nullptr);
    EXPECT_EQ(cache.texels[0], 0xFFFF0000u);
    // Colour fill.
    BltFx fx;
    fx.fillColor = 0x001F;
    t->Blt(nullptr, nullptr, nullptr, blt::ColorFill, &fx);
    // Index 3 is pixel (1, 1): row 1 times width 2, plus 1.
    EXPECT_EQ(cache.texels[3], 0xFF0000FFu);
    // Device context.
    DeviceContext* dc = nullptr;
    ASSERT_EQ(t->GetDC(&dc), ResultOk);
    EXPECT_EQ(dc->pitch, 4);
    // An open device context counts as a lock, so the memory has one writer at a time.
    EXPECT_EQ(t->Lock(nullptr, &d, 0, nullptr), ErrSurfaceBusy);
    Put16(t, 1, 1, 0x07E0);
    ASSERT_EQ(t->ReleaseDC(dc), ResultOk);
    EXPECT_EQ(cache.texels[3], 0xFF00FF00u);
    // Load from another texture; from itself nothing happens.
    Put16(other, 0, 1, 0xFFFF);
    void* object = nullptr;
    ASSERT_EQ(t->QueryInterface(iid::Texture2, &object), ResultOk);
    auto* texture = static_cast<Texture*>(object);
    // The serial marks writes to the surface. Loading a texture from itself must succeed without
    // raising it, or users of the serial would take unchanged pixels for new ones.
    const std::uint32_t serial = t->WriteSerial();
    EXPECT_EQ(texture->Load(texture), ResultOk);
    EXPECT_EQ(t->WriteSerial(), serial);
    ASSERT_EQ(texture->Load(other->TextureInterface()), ResultOk);
    // Index 2 is pixel (0, 1), the one made white in the other texture.
    EXPECT_EQ(cache.texels[2], 0xFFFFFFFFu);
    EXPECT_EQ(At16(t, 0, 1), 0xFFFF);
    // Restore after a loss.
    t->InjectLoss();
    EXPECT_EQ(t->Lock(nullptr, &d, 0, nullptr), ErrSurfaceLost);
    EXPECT_EQ(texture->Load(other->TextureInterface()), ErrSurfaceLost);
    // Taken after the loss, so the increase is owed to Restore alone: a restored surface counts as
    // written.
    const std::uint32_t lostSerial = t->WriteSerial();
    EXPECT_EQ(t->Restore(), ResultOk);
    EXPECT_GT(t->WriteSerial(), lostSerial);
    // This reference came from QueryInterface and needs its own release, besides the one for the
    // surface.
    texture->Release();
    // A plain surface has no texture interface.
    Surface* plain = Make(2, 2, R5G6B5);
    EXPECT_EQ(plain->QueryInterface(iid::Texture2, &object), ErrNoInterface);
    EXPECT_EQ(plain->Raster(), nullptr);
    plain->Release();
    t->Release();
    other->Release();
}

TEST_F(DisplayLayerTest, TheSourceColourKeyIsKeptUntilRemoved) {
    Surface* s = Make(4, 4, R5G6B5);
    ColorKey key;
    EXPECT_EQ(s->GetColorKey(ckey::SrcBlt, &key), ErrNoColorKey);
    // Red and blue at full strength, 0xF800 plus 0x001F. Low and high are equal, so the key is a
    // single colour and not a range.
    const ColorKey magenta{0xF81F, 0xF81F};
    EXPECT_EQ(s->SetColorKey(0x2, &magenta), ErrInvalidParams) << "only the source-blit key";
    // The refused call must not have stored its key.
    EXPECT_EQ(s->GetColorKey(ckey::SrcBlt, &key), ErrNoColorKey);
    ASSERT_EQ(s->SetColorKey(ckey::SrcBlt, &magenta), ResultOk);
    ASSERT_EQ(s->GetColorKey(ckey::SrcBlt, &key), ResultOk);
    EXPECT_EQ(key.low, 0xF81Fu);
    EXPECT_EQ(key.high, 0xF81Fu);
    // A null key removes the stored one, and the next query reports that there is none.
    EXPECT_EQ(s->SetColorKey(ckey::SrcBlt, nullptr), ResultOk);
    EXPECT_EQ(s->GetColorKey(ckey::SrcBlt, &key), ErrNoColorKey);
    s->Release();
}

TEST_F(DisplayLayerTest, PalettesAndDeviceIdentity) {
    PaletteEntry entries[256] = {};
    // A marker at index 3 shows that the entries were taken over. The two-entry palette has no
    // such index, which explains the count check in the loop.
    entries[3].green = 9;
    struct Case {
        std::uint32_t flags;
        Result result;
        std::uint32_t count;
    } cases[] = {{palcaps::Bits1, ResultOk, 2},  {palcaps::Bits2, ResultOk, 4},
                 {palcaps::Bits4, ResultOk, 16}, {palcaps::Bits8 | palcaps::Allow256, ResultOk, 256},
                 {0, ErrInvalidParams, 0},       {palcaps::Bits4 | palcaps::Allow256, ErrInvalidParams, 0}};
    for (const Case& c : cases) {
        Palette* p = nullptr;
        EXPECT_EQ(draw_->CreatePalette(c.flags, entries, &p, nullptr), c.result);
        if (!p) continue;
        EXPECT_EQ(p->EntryCount(), c.count);
        if (c.count > 3) {
            EXPECT_EQ(p->Entries()[3].green, 9);
        }
        // Two entries starting at the last index run one past the end: for 16 entries they would
        // be 15 and 16. The whole call is refused.
        EXPECT_EQ(p->SetEntries(0, c.count - 1, 2, entries), ErrInvalidParams);
        p->Release();
    }
    DeviceIdentifier id;
    ASSERT_EQ(draw_->GetDeviceIdentifier(&id, 0), ResultOk);
    EXPECT_EQ(id.vendorId, 0u);
    // Changed after draw_ was created, so the identifier must be read from the configuration on
    // each call and not stored at creation.
    DisplayConfiguration().vendorId = 0x10DE;
    draw_->GetDeviceIdentifier(&id, 0);
    EXPECT_EQ(id.vendorId, 0x10DEu);
    DriverCaps hal, hel;
    ASSERT_EQ(draw_->GetCaps(&hal, &hel), ResultOk);
    EXPECT_EQ(hal.caps2 & (drivercaps::CanRenderWindowed | drivercaps::PrimaryGamma),
              drivercaps::CanRenderWindowed | drivercaps::PrimaryGamma);
    // As with surface descriptors, a structure whose size field does not match is refused.
    hal.size = 100;
    EXPECT_EQ(draw_->GetCaps(&hal, nullptr), ErrInvalidParams);
}

TEST_F(DisplayLayerTest, ModesListTheFixedSizesAndTheDesktop) {
    struct Seen {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
    } seen;
    draw_->EnumDisplayModes(enummodes::RefreshRates | enummodes::StandardVgaModes, nullptr, &seen,
                            [](SurfaceDesc* m, void* ctx) -> std::uint32_t {
                                // The callback captures nothing, so the list it fills travels
                                // through the context pointer.
                                static_cast<Seen*>(ctx)->sizes.push_back({m->width, m->height});
                                EXPECT_EQ(m->pixelFormat.bitCount, 16u);
                                EXPECT_EQ(m->pixelFormat.redMask, 0x7C00u);
                                return EnumContinue;
                            });
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
        {640, 480},  {800, 600},   {1024, 768},  {1152, 864},
        {1280, 960}, {1280, 1024}, {1600, 1200}, {1920, 1080}};
    EXPECT_EQ(seen.sizes, expected);
    // A desktop size already listed appears once.
    DisplayConfiguration().desktopWidth = 1024;
    DisplayConfiguration().desktopHeight = 768;
    seen.sizes.clear();
    draw_->EnumDisplayModes(0, nullptr, &seen, [](SurfaceDesc* m, void* ctx) -> std::uint32_t {
        static_cast<Seen*>(ctx)->sizes.push_back({m->width, m->height});
        return EnumContinue;
    });
    // Seven remain of the eight above: 1920 x 1080 was there only as the desktop size, and 1024 x
    // 768 must not appear twice.
    EXPECT_EQ(seen.sizes.size(), 7u);
}

// Checks the device from creation to clearing: what it records, which references it holds, and
// whether state reaches the rasterizer. The setup calls come first and are wiped from the record
// before the measured sequence starts.
TEST_F(DisplayLayerTest, DeviceRecordsItsCallsAndDraws) {
    DisplayConfiguration().recordDeviceCalls = true;
    Surface* target = Make(16, 16, R5G5B5, caps::OffscreenPlain | caps::Device3D);
    Surface* depth = Make(16, 16, DepthPixelFormat(16, 0xFFFF), caps::ZBuffer | caps::SystemMemory);
    ASSERT_EQ(target->AddAttachedSurface(depth), ResultOk);
    EXPECT_EQ(target->AddAttachedSurface(depth), ErrSurfaceAlreadyAttached);
    // The target keeps the attached depth surface alive, so the test can drop its own reference
    // here and still use AttachedDepth later.
    depth->Release();
    Surface* texture = Make(2, 2, R5G6B5, caps::Texture);
    void* object = nullptr;
    ASSERT_EQ(draw_->QueryInterface(iid::Direct3D3, &object), ResultOk);
    auto* d3d = static_cast<Draw3D*>(object);
    Device3D* device = nullptr;
    Surface* flat = Make(4, 4, R5G5B5);
    EXPECT_EQ(d3d->CreateDevice(HalDeviceGuid, flat, &device, nullptr), ErrInvalidCaps) << "no 3D caps";
    EXPECT_EQ(d3d->CreateDevice(NullDeviceGuid, target, &device, nullptr), ErrInvalidParams);
    flat->Release();
    // Set before CreateDevice, because the new device is expected to have this thread count right
    // away.
    DisplayConfiguration().rasterThreads = 3; // the setting of the rasterizer's threads
    ASSERT_EQ(d3d->CreateDevice(HalDeviceGuid, target, &device, nullptr), ResultOk);
    EXPECT_EQ(device->Raster().ThreadCount(), 3);
    EXPECT_EQ(device->Depth(), target->AttachedDepth());
    Viewport3D* viewport = nullptr;
    ASSERT_EQ(d3d->CreateViewport(&viewport, nullptr), ResultOk);
    // A viewport has nothing to clear until AddViewport ties it to a device, so the order of these
    // calls matters.
    EXPECT_EQ(viewport->Clear2(0, nullptr, clearf::Target, 0, 1, 0), ErrInvalidObject) << "not on a device";
    ASSERT_EQ(device->AddViewport(viewport), ResultOk);
    ASSERT_EQ(device->SetCurrentViewport(viewport), ResultOk);
    ViewportDesc vd;
    // The viewport covers columns and rows 4 to 11, that is 4 up to but not including 12. The
    // clear checks at the end rest on these edges.
    vd.x = 4;
    vd.y = 4;
    vd.width = 8;
    vd.height = 8;
    vd.maxZ = 1;
    ASSERT_EQ(viewport->SetViewport2(&vd), ResultOk);
    // Drops the calls recorded during setup, so index 0 below is BeginScene.
    device->ClearCalls();

    Texture* tex = texture->TextureInterface();
    device->BeginScene();
    device->SetRenderState(14, 1);
    device->SetTextureStageState(1, 1, 4);
    device->SetTexture(0, tex);
    // Read while the texture is bound; unbinding has to lower the count by exactly one, so the
    // device holds one reference for the binding.
    const std::uint32_t refsBound = texture->ReferenceCount();
    // Three vertices of ten 4-byte values make 120 bytes, the amount of vertex data the record
    // must contain.
    float verts[30] = {};
    EXPECT_EQ(device->DrawPrimitive(PrimitiveTriangleList, VertexFormatScreen, verts, 3, 0x18), ResultOk);
    // An unsupported primitive type is refused and leaves no trace: the expected list holds a
    // single DrawPrimitive.
    EXPECT_EQ(device->DrawPrimitive(5, VertexFormatScreen, verts, 3, 0x18), ErrInvalidParams);
    device->SetLightState(4, 7);
    Matrix4 m;
    m.m[0][0] = 2;
    device->SetTransform(1, &m);
    std::uint32_t passes = 0;
    EXPECT_EQ(device->ValidateDevice(&passes), ResultOk);
    device->EndScene();
    device->SetTexture(0, nullptr);
    EXPECT_EQ(texture->ReferenceCount(), refsBound - 1);

    const std::vector<DeviceCallKind> kinds = {
        DeviceCallKind::BeginScene,   DeviceCallKind::SetRenderState, DeviceCallKind::SetTextureStageState,
        DeviceCallKind::SetTexture,   DeviceCallKind::DrawPrimitive,  DeviceCallKind::SetLightState,
        DeviceCallKind::SetTransform, DeviceCallKind::ValidateDevice, DeviceCallKind::EndScene,
        DeviceCallKind::SetTexture};
    ASSERT_EQ(device->Calls().size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(device->Calls()[i].kind, kinds[i]) << i;
    // Arguments are stored in call order as a, b and c: a is the state number here, while c is the
    // value of the stage state and the vertex count of the draw.
    EXPECT_EQ(device->Calls()[1].a, 14u);
    EXPECT_EQ(device->Calls()[2].c, 4u);
    EXPECT_EQ(device->Calls()[3].texture, tex);
    EXPECT_EQ(device->Calls()[4].c, 3u);
    EXPECT_EQ(device->Calls()[4].data.size(), 120u);
    std::uint32_t value = 0;
    device->GetRenderState(14, &value);
    EXPECT_EQ(value, 1u);
    // State has to arrive in the rasterizer as well as in the device's own copy, since the two are
    // read through separate calls.
    EXPECT_EQ(device->Raster().GetRenderState(14), 1u);
    EXPECT_EQ(device->Raster().GetTextureStageState(1, 1), 4u);
    device->GetLightState(4, &value);
    EXPECT_EQ(value, 7u);
    Matrix4 back;
    device->GetTransform(1, &back);
    EXPECT_EQ(back.m[0][0], 2.0f);
    // The answer of ValidateDevice comes from the configuration at call time, which lets a test
    // provoke a failure on an existing device.
    DisplayConfiguration().validateDeviceResult = 0x88760819;
    EXPECT_EQ(device->ValidateDevice(&passes), 0x88760819u);

    // Clear2 fills inside the viewport only.
    ClearRect all{0, 0, 16, 16};
    // The rectangle spans the whole target but is cut to the viewport. Pixel 11 is the last one
    // filled, while 3 and 12 keep their zero. Depth 1.0 is stored as 0xFFFF, the largest 16-bit
    // value.
    ASSERT_EQ(viewport->Clear2(1, &all, clearf::Target | clearf::ZBuffer, 0xFFFF0000, 1.0f, 0), ResultOk);
    EXPECT_EQ(At16(target, 4, 4), 0x7C00);
    EXPECT_EQ(At16(target, 11, 11), 0x7C00);
    EXPECT_EQ(At16(target, 3, 4), 0);
    EXPECT_EQ(At16(target, 12, 11), 0);
    EXPECT_EQ(At16(target->AttachedDepth(), 5, 5), 0xFFFF);
    EXPECT_EQ(At16(target->AttachedDepth(), 0, 0), 0);
    ClearRect one{6, 6, 7, 7};
    // Only the depth flag is given, so the colour under the same pixel must stay red.
    ASSERT_EQ(viewport->Clear2(1, &one, clearf::ZBuffer, 0, 0.0f, 0), ResultOk);
    EXPECT_EQ(At16(target->AttachedDepth(), 6, 6), 0);
    EXPECT_EQ(At16(target, 6, 6), 0x7C00) << "depth only";

    viewport->Release();
    device->Release();
    d3d->Release();
    texture->Release();
    target->Release();
}

TEST_F(DisplayLayerTest, ZBufferFormatsAndDevices) {
    void* object = nullptr;
    ASSERT_EQ(draw_->QueryInterface(iid::Direct3D3, &object), ResultOk);
    auto* d3d = static_cast<Draw3D*>(object);
    std::vector<PixelFormatDesc> formats;
    d3d->EnumZBufferFormats(
        HalDeviceGuid,
        [](const PixelFormatDesc* f, void* ctx) -> std::uint32_t {
            static_cast<std::vector<PixelFormatDesc>*>(ctx)->push_back(*f);
            return EnumContinue;
        },
        &formats);
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[0].flags, pf::ZBuffer);
    EXPECT_EQ(formats[0].bitCount, 16u);
    // For depth formats the mask of the depth bits travels in greenMask.
    EXPECT_EQ(formats[0].greenMask, 0xFFFFu);
    EXPECT_EQ(formats[1].bitCount, 32u);
    EXPECT_EQ(formats[1].greenMask, 0xFFFFFFFFu);
    std::vector<std::string> names;
    d3d->EnumDevices(
        [](const Guid*, const char*, const char* name, const DeviceDesc* hw, const DeviceDesc*,
           void* ctx) -> std::uint32_t {
            static_cast<std::vector<std::string>*>(ctx)->push_back(name);
            // The two alpha comparisons must be offered, while the w-buffer and hidden-surface
            // removal without a depth buffer must not be.
            EXPECT_NE(hw->triCaps.alphaCmpCaps & cmpcaps::Greater, 0u);
            EXPECT_NE(hw->triCaps.alphaCmpCaps & cmpcaps::GreaterEqual, 0u);
            EXPECT_EQ(hw->triCaps.rasterCaps & (rastercaps::WBuffer | rastercaps::ZBufferLessHsr), 0u);
            return EnumContinue;
        },
        &names);
    // Comparing the whole list also proves that no second device is offered.
    EXPECT_EQ(names, std::vector<std::string>{"Direct3D HAL"});
    d3d->Release();
}

TEST(SystemEnvironmentTest, DefaultMachineHasEverything) {
    // This test has no fixture, so it resets the shared environment itself before relying on its
    // defaults.
    ResetEnvironment();
    SystemEnvironment& env = Environment();
    OsVersionInfo os;
    ASSERT_TRUE(env.GetVersion(&os));
    EXPECT_EQ(os.platformId, PlatformNt);
    EXPECT_GE(os.majorVersion, 5u);
    // The size field is checked here too, and a wrong one makes the query fail.
    os.size = 10;
    EXPECT_FALSE(env.GetVersion(&os));
    ModuleHandle draw = env.LoadLibrary("ddraw.dll");
    ASSERT_NE(draw, nullptr);
    // Module names ignore case, and the lookup returns the same handle that LoadLibrary gave.
    EXPECT_EQ(env.FindLoadedModule("DDRAW.DLL"), draw);
    for (const char* name :
         {"DirectDrawCreate", "DirectDrawCreateEx", "DirectDrawEnumerateExA", "DirectDrawEnumerateA"})
        EXPECT_NE(env.FindExport(draw, name), nullptr) << name;
    EXPECT_EQ(env.FindExport(draw, "Nothing"), nullptr);
    ModuleHandle input = env.LoadLibrary("DINPUT.DLL");
    ASSERT_NE(input, nullptr);
    EXPECT_NE(env.FindExport(input, "DirectInputCreateA"), nullptr);
    EXPECT_EQ(env.LoadLibrary("OTHER.DLL"), nullptr);
    // Only the two successful loads count; the failed one and the lookup by name add nothing. Each
    // FreeLibrary takes one away again.
    EXPECT_EQ(env.LoadedLibraries(), 2);
    env.FreeLibrary(input);
    env.FreeLibrary(draw);
    EXPECT_EQ(env.LoadedLibraries(), 0);
    void* music = nullptr;
    EXPECT_NE(env.CreateComponent(iid::MusicClass, iid::Music, &music), ResultOk) << "not initialised";
    env.InitializeComponents();
    ASSERT_EQ(env.CreateComponent(iid::MusicClass, iid::Music, &music), ResultOk);
    // The component is released while the component system is still initialised.
    static_cast<Object*>(music)->Release();
    env.UninitializeComponents();
    // The extended creation answers only the seventh interface.
    auto createEx = reinterpret_cast<DrawCreateExProc>(
        env.FindExport(env.FindLoadedModule("DDRAW.DLL"), "DirectDrawCreateEx"));
    void* out = nullptr;
    EXPECT_EQ(createEx(nullptr, &out, iid::Draw4, nullptr), ErrInvalidParams);
    ASSERT_EQ(createEx(nullptr, &out, iid::Draw7, nullptr), ResultOk);
    static_cast<DrawObject*>(out)->Release();
}

// Every way of writing a texture reaches what the device samples: a colour
// fill, a copy Blt and a device context, each followed by a draw.
TEST_F(DisplayLayerTest, TextureWrittenByBltAndDeviceContextIsSampledWithItsNewPixels) {
    Surface* target = Make(4, 4, R5G5B5, caps::OffscreenPlain | caps::Device3D);
    Surface* texture = Make(2, 2, R5G6B5, caps::Texture | caps::VideoMemory);
    Surface* source = Make(2, 2, R5G6B5);
    void* object = nullptr;
    ASSERT_EQ(draw_->QueryInterface(iid::Direct3D3, &object), ResultOk);
    auto* d3d = static_cast<Draw3D*>(object);
    Device3D* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(HalDeviceGuid, target, &device, nullptr), ResultOk);
    // The target has no depth surface, so depth testing is switched off.
    device->SetRenderState(RenderStateId::ZEnable, 0);
    device->SetTextureStageState(0, StageStateId::ColorArg1, StageArg::Texture);
    // The output is the first argument alone, the texture colour, so the vertex colours cannot
    // influence the result.
    device->SetTextureStageState(0, StageStateId::ColorOp, StageOp::SelectArg1);
    // Linear filtering at the middle of a 2 x 2 texture blends all four texels, so even one stale
    // texel would change the drawn colour.
    device->SetTextureStageState(0, StageStateId::MagFilter, TextureFilter::Linear);
    device->SetTextureStageState(0, StageStateId::MinFilter, TextureFilter::Linear);
    device->SetTexture(0, texture->TextureInterface());
    // Two triangles over the whole target, sampling the texture's middle.
    auto vertex = [](float x, float y) {
        return RasterVertex{x, y, 0.5f, 1.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.5f, 0.5f, 0, 0};
    };
    // The corners lie outside the 4 x 4 target, from -1 to 5, so all of its pixels are covered
    // whatever the rule for triangle edges.
    const RasterVertex quad[6] = {vertex(-1, -1), vertex(5, -1), vertex(5, 5),
                                  vertex(5, 5),   vertex(-1, 5), vertex(-1, -1)};
    // Clears the target, draws the quad and returns one pixel. Without the clear, a draw that did
    // nothing could pass on the colour of an earlier step.
    auto drawn = [&]() {
        BltFx clear;
        clear.fillColor = 0;
        target->Blt(nullptr, nullptr, nullptr, blt::ColorFill, &clear);
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitive(PrimitiveTriangleList, VertexFormatScreen, quad, 6, 0), ResultOk);
        device->EndScene();
        return At16(target, 2, 1);
    };

    struct Step {
        const char* how;
        // A failed ASSERT inside one of these functions leaves only that function, so the loop
        // still draws and compares afterwards.
        std::function<void()> write;
        std::uint16_t expected; // x1r5g5b5
    } steps[] = {
        {"colour fill",
         [&] {
             BltFx fx;
             // Red keeps its five bits but sits one place lower in the target: 0xF800 is drawn as
             // 0x7C00.
             fx.fillColor = 0xF800; // red in r5g6b5
             ASSERT_EQ(texture->Blt(nullptr, nullptr, nullptr, blt::ColorFill, &fx), ResultOk);
         },
         0x7C00},
        {"copy",
         [&] {
             for (int y = 0; y < 2; ++y)
                 for (int x = 0; x < 2; ++x)
                     Put16(source, x, y, 0x001F); // blue
             ASSERT_EQ(texture->Blt(nullptr, source, nullptr, blt::Wait, nullptr), ResultOk);
         },
         0x001F},
        {"device context",
         [&] {
             DeviceContext* dc = nullptr;
             ASSERT_EQ(texture->GetDC(&dc), ResultOk);
             for (int y = 0; y < 2; ++y)
                 for (int x = 0; x < 2; ++x) {
                     // Six green bits shrink to five on the way to the target, 0x07E0 to 0x03E0.
                     // The pixels go in through the context's own pointer and pitch, and ReleaseDC
                     // is what makes them count.
                     const std::uint16_t green = 0x07E0;
                     std::memcpy(dc->bits + y * dc->pitch + x * 2, &green, 2);
                 }
             ASSERT_EQ(texture->ReleaseDC(dc), ResultOk);
         },
         0x03E0},
    };
    // The texture stays bound for all the steps, with no new SetTexture, so the device has to
    // notice each write by itself. Each step uses another colour than the one before, so old
    // pixels cannot pass for new ones.
    for (const Step& s : steps) {
        s.write();
        EXPECT_EQ(drawn(), s.expected) << s.how;
    }

    // The binding holds a reference to the texture; it is given back before the device and the
    // texture are released.
    device->SetTexture(0, nullptr);
    device->Release();
    d3d->Release();
    source->Release();
    texture->Release();
    target->Release();
}
