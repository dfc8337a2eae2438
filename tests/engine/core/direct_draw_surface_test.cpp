// CDirectDrawSurface and CDirectDrawPalette over the display layer.
#include <gtest/gtest.h>

#include <vector>

#include "dx_fixture.h"
#include "engine/core/direct_draw_surface.h"
#include "engine/image/pixel_format.h"
#include "platform/display/draw_object.h"
#include "platform/display/surface.h"

using namespace Zarngen;

namespace {

// Records the descriptions the layer is asked to create.
struct CreationLog {
    std::vector<platform::SurfaceDesc> requests;
    // The hook keeps a pointer to this log, so the log must outlive every surface created while
    // the hook is installed. Returning ResultOk lets the creation go ahead, so the tests get a
    // real surface as well as the recorded request.
    void Install() {
        platform::DisplayConfiguration().createSurfaceHook = [this](const platform::SurfaceDesc& d) {
            requests.push_back(d);
            return platform::ResultOk;
        };
    }
};

// Reads the layer's memory directly, without a lock. Surface::Pitch() counts bytes, unlike the
// pitch of the image classes, so only x is scaled by the two bytes of a pixel. The low byte comes
// first.
uint16_t Pixel16(platform::Surface* s, int x, int y) {
    const uint8_t* p = s->Bits() + y * s->Pitch() + x * 2;
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

// No driver is selected when a test starts, so a test that needs a real surface calls SelectDriver
// first.
class SurfaceTest : public DirectXTest {};

// Each row gives the creation flags and the exact request they must lead to. Bit 0x1 asks for a
// texture, and 0x10 for a managed one, which overrides the placement bits 0x2, 0x4 and 0x8: 0x1F
// yields the same caps as 0x11. The stage comes from the bits above the low byte, so 0x311 gives
// stage 3. A compressed texture goes without the 0x4000000 bit that the other textures carry.
TEST_F(SurfaceTest, InitializeAsksForTheCapsOfItsFlags) {
    struct Case {
        const char* what;
        uint32_t flags;
        uint32_t format;
        uint32_t descFlags, caps, caps2, stage;
    } cases[] = {
        {"picture in system memory", 0x2, PF_R5G5B5, 0x1007, 0x40 | 0x800, 0, 0},
        {"plain picture", 0x0, PF_R5G5B5, 0x1007, 0x40 | 0x800, 0, 0},
        {"managed texture", 0x11, PF_A1R5G5B5, 0x121007, 0x4401008 | 0x1000, 0x10, 0},
        {"managed wins over placement", 0x1F, PF_A1R5G5B5, 0x121007, 0x4401008 | 0x1000, 0x10, 0},
        {"texture in local video memory", 0x5, PF_R5G6B5, 0x121007, 0x4401008 | 0x10004000, 0, 0},
        {"texture in AGP memory", 0x9, PF_R5G6B5, 0x121007, 0x4401008 | 0x20004000, 0, 0},
        {"texture in system memory", 0x3, PF_R5G6B5, 0x121007, 0x4401008 | 0x800, 0, 0},
        {"texture placed by the device", 0x1, PF_R5G6B5, 0x121007, 0x4401008 | 0x10004000, 0, 0},
        {"static hint", 0x31, PF_R5G6B5, 0x121007, 0x4401008 | 0x1000, 0x10 | 0x8, 0},
        {"dynamic hint", 0x51, PF_R5G6B5, 0x121007, 0x4401008 | 0x1000, 0x10 | 0x4, 0},
        {"opaque hint", 0x91, PF_R5G6B5, 0x121007, 0x4401008 | 0x1000 | 0x20000, 0x10 | 0x80, 0},
        {"texture stage", 0x311, PF_R5G6B5, 0x121007, 0x4401008 | 0x1000, 0x10, 3},
        {"compressed texture", 0x11, PF_DXT1, 0x121007, 0x401008 | 0x1000, 0x10, 0},
        {"depth surface", 0x0, PF_D16, 0x1007, 0x40 | 0x20000 | 0x800, 0, 0},
    };
    SelectDriver();
    for (const Case& c : cases) {
        CreationLog log;
        log.Install();
        CDirectDrawSurface s;
        s.Initialize(64, 32, PixelFormatFromId(c.format), c.flags);
        ASSERT_EQ(log.requests.size(), 1u) << c.what;
        const platform::SurfaceDesc& d = log.requests[0];
        EXPECT_EQ(d.size, 124u) << c.what;
        EXPECT_EQ(d.flags, c.descFlags) << c.what;
        EXPECT_EQ(d.caps.caps, c.caps) << c.what;
        EXPECT_EQ(d.caps.caps2, c.caps2) << c.what;
        EXPECT_EQ(d.textureStage, c.stage) << c.what;
        EXPECT_EQ(d.width, 64u);
        EXPECT_EQ(d.height, 32u);
        EXPECT_EQ(d.mipMapCount, 1u);
        // The low 28 bits of the caller's flags are kept and 0x40000000 is added, so 0x311 becomes
        // 0x40000311.
        EXPECT_EQ(s.flags, (c.flags & 0x0FFFFFFF) | 0x40000000u) << c.what;
        EXPECT_EQ(s.width, 64u);
        EXPECT_EQ(s.format, PixelFormatFromId(c.format)) << c.what;
        // The texture interface is held only when bit 0x1 was given; a plain picture leaves it
        // null.
        EXPECT_EQ(s.texture != nullptr, (c.flags & 1) != 0) << c.what;
    }
}

// With flag 0x1 alone the caller names no memory, so the selected device decides. Its hardware
// description counts when that description's flags are not zero, otherwise the emulation one. In
// the chosen devCaps 0x1000 is looked at before 0x200, so 0x1200 gives 0x20004000. With neither
// bit, or with no selected device, the texture goes to system memory, 0x800.
TEST_F(SurfaceTest, TexturePlacementFollowsTheSelectedDevice) {
    struct Case {
        const char* what;
        uint32_t hwFlags, hwDevCaps, helDevCaps;
        bool select;
        uint32_t memory;
    } cases[] = {
        {"hardware, video memory", 1, 0x200, 0, true, 0x10004000},
        {"hardware, non-local wins", 1, 0x1200, 0, true, 0x20004000},
        {"hardware, neither", 1, 0, 0x200, true, 0x800},
        {"emulation description when not hardware", 0, 0x1000, 0x200, true, 0x10004000},
        {"no selected device", 1, 0x200, 0, false, 0x800},
    };
    for (const Case& c : cases) {
        // The device list is filled when the driver is selected, so the registry starts afresh and
        // is counted in again before the capabilities change.
        DirectXRegistry.Reset();
        DirectXRegistry.CountIn();
        auto& device = platform::DisplayConfiguration().devices[0];
        device.hardware.flags = c.hwFlags;
        device.hardware.devCaps = c.hwDevCaps;
        device.emulation.devCaps = c.helDevCaps;
        SelectDriver(c.select);
        CreationLog log;
        log.Install();
        CDirectDrawSurface s;
        s.Initialize(8, 8, PixelFormatFromId(PF_R5G6B5), 0x1);
        ASSERT_EQ(log.requests.size(), 1u);
        // The mask joins the three possible memory answers, 0x10004000, 0x20004000 and 0x800, and
        // so leaves out the caps that are the same for every texture.
        EXPECT_EQ(log.requests[0].caps.caps & 0x30004800u, c.memory) << c.what;
    }
}

TEST_F(SurfaceTest, PitchIsCountedInPixels) {
    SelectDriver();
    CDirectDrawSurface s;
    s.Initialize(640, 480, PixelFormatFromId(PF_R5G6B5), 0x2);
    ASSERT_NE(s.surface, nullptr);
    EXPECT_EQ(s.surface->Pitch(), 1280);
    // The layer's 1280 bytes divided by 2 bytes per pixel give 640. Code that steps through rows
    // by bytes must multiply by the pixel size again.
    EXPECT_EQ(s.pitch, 640);
    s.Lock(0);
    EXPECT_EQ(s.bits, s.surface->Bits());
    EXPECT_EQ(s.pitch, 640);
    s.Unlock();

    CDirectDrawSurface big;
    big.Initialize(10, 3, PixelFormatFromId(PF_A8R8G8B8), 0x2);
    EXPECT_EQ(big.pitch, 10);
}

TEST_F(SurfaceTest, CompressedTexturePitchIsTheLinearSize) {
    SelectDriver();
    CDirectDrawSurface s;
    s.Initialize(64, 64, PixelFormatFromId(PF_DXT1), 0x11);
    ASSERT_NE(s.surface, nullptr);
    // For a compressed format the pitch is the byte size of the whole picture, here 2048, so it
    // can't be used to step from row to row.
    EXPECT_EQ(s.pitch, 16 * 16 * 8); // 4 x 4 blocks of 8 bytes
    EXPECT_EQ(s.flags & SURFACE_STAGED_LOCK, 0u);
}

// Without a DirectDraw object Initialize returns quietly instead of throwing. Callers have to look
// at surface, and Release must cope with the empty state.
TEST_F(SurfaceTest, InitializeWithoutDirectDrawLeavesAnEmptySurface) {
    CDirectDrawSurface s;
    s.Initialize(8, 8, PixelFormatFromId(PF_R5G6B5), 0x11);
    EXPECT_EQ(s.surface, nullptr);
    EXPECT_EQ(s.pitch, 0);
    s.Release();
}

TEST_F(SurfaceTest, RefusedCreationThrowsWithTheLayersCode) {
    SelectDriver();
    platform::DisplayConfiguration().createSurfaceHook = [](const platform::SurfaceDesc&) {
        return platform::ErrOutOfMemory;
    };
    CDirectDrawSurface s;
    // The layer's code travels in the exception, and the text is built from its name and the
    // method that failed. The surface pointer must stay null, so that a later release finds
    // nothing to give back.
    const CDirectDrawException e = CatchDraw([&] { s.Initialize(8, 8, PixelFormatFromId(PF_R5G6B5), 0x11); });
    EXPECT_EQ(uint32_t(e.ResultCode()), platform::ErrOutOfMemory);
    EXPECT_STREQ(e.what(), "Direct Draw (DDERR_OUTOFMEMORY) : CDirectDrawSurface::Initialize\n");
    EXPECT_EQ(s.surface, nullptr);
}

// When the layer refuses to lock a texture, Initialize sets SURFACE_STAGED_LOCK. Lock then creates
// a second surface and points bits at it, and Unlock loads its pixels into the texture and
// releases it. The log is installed after Initialize, so its single request is the staging
// surface.
TEST_F(SurfaceTest, TextureThatRefusesLocksGoesThroughAStagingCopyEndingInALoad) {
    SelectDriver();
    platform::DisplayConfiguration().refuseTextureLocks = true;
    CDirectDrawSurface t;
    t.Initialize(4, 2, PixelFormatFromId(PF_R5G6B5), 0x11);
    ASSERT_NE(t.surface, nullptr);
    EXPECT_NE(t.flags & SURFACE_STAGED_LOCK, 0u);

    CreationLog log;
    log.Install();
    // Comparing this count after Unlock shows that all objects made for the staging copy are gone,
    // not just the pointer to them.
    const int liveBefore = platform::Object::LiveObjects();
    // The access flag is set by the caller before Lock and cleared through IMAGE_UNLOCK_MASK
    // before Unlock; the other tests that write through bits follow the same order.
    t.flags |= IMAGE_LOCK_WRITE;
    t.Lock(0);
    ASSERT_EQ(log.requests.size(), 1u);
    EXPECT_EQ(log.requests[0].flags, 0x1007u);
    EXPECT_EQ(log.requests[0].caps.caps, 0x1800u);
    ASSERT_NE(t.stagingSurface, nullptr);
    EXPECT_EQ(t.bits, t.stagingSurface->Bits());
    EXPECT_EQ(t.pitch, 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<uint16_t*>(t.bits + y * t.pitch * 2)[x] = uint16_t(0x1000 + y * 4 + x);
    t.flags &= IMAGE_UNLOCK_MASK;
    // The serial grows when the layer's surface is written to. Taken just before Unlock, it shows
    // that the pixels arrive during that call.
    const uint32_t serial = t.surface->WriteSerial();
    t.Unlock();
    EXPECT_EQ(t.stagingSurface, nullptr);
    EXPECT_EQ(platform::Object::LiveObjects(), liveBefore);
    EXPECT_GT(t.surface->WriteSerial(), serial);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel16(t.surface, x, y), 0x1000 + y * 4 + x);
}

TEST_F(SurfaceTest, ReleaseIsIdempotentAndUnlocksFirst) {
    SelectDriver();
    CDirectDrawSurface never;
    never.Release();
    never.Release();

    // A locked staged texture: the release unlocks it, which loads the staged pixels.
    platform::DisplayConfiguration().refuseTextureLocks = true;
    CDirectDrawSurface t;
    t.Initialize(2, 1, PixelFormatFromId(PF_R5G6B5), 0x11);
    platform::Surface* layer = t.surface;
    layer->AddRef(); // keep it to look at it afterwards
    t.flags |= IMAGE_LOCK_WRITE;
    t.Lock(0);
    reinterpret_cast<uint16_t*>(t.bits)[0] = 0xBEEF;
    t.Release();
    EXPECT_EQ(t.surface, nullptr);
    EXPECT_EQ(t.pitch, 0);
    EXPECT_EQ(t.flags, 0u);
    // The one reference left is the test's own from AddRef, so both the texture and the surface
    // gave theirs back.
    EXPECT_EQ(layer->ReferenceCount(), 1u) << "the texture and the surface were released";
    // The staged pixel reached the layer, so Release must unlock before it drops its pointers; the
    // other order would lose the write.
    EXPECT_EQ(Pixel16(layer, 0, 0), 0xBEEF);
    t.Release();
    layer->Release();
}

// A surface built over an existing layer surface borrows it. Release ends a pending lock but
// leaves the reference count alone, and so does the destructor. The creator stays the owner and
// must release the layer itself, after the wrapper is done with it.
TEST_F(SurfaceTest, AnAttachedSurfaceReleasesNothingAndUnlocks) {
    SelectDriver();
    platform::SurfaceDesc desc;
    desc.flags = 0x1007;
    desc.width = 16;
    desc.height = 4;
    desc.pixelFormat = ToDDPixelFormat(PixelFormatFromId(PF_R5G6B5));
    desc.caps.caps = 0x840;
    platform::Surface* layer = nullptr;
    ASSERT_EQ(DirectXRegistry.directDraw->CreateSurface(&desc, &layer, nullptr), platform::ResultOk);
    {
        CDirectDrawSurface s(layer);
        EXPECT_EQ(s.width, 16u);
        EXPECT_EQ(s.height, 4u);
        EXPECT_EQ(s.pitch, 16);
        EXPECT_EQ(s.flags, 0u);
        EXPECT_EQ(s.format, PixelFormatFromId(PF_R5G6B5));
        EXPECT_EQ(layer->ReferenceCount(), 1u) << "no reference added";
        s.flags |= IMAGE_LOCK_READ;
        s.Lock(0);
        EXPECT_TRUE(layer->IsLocked());
        s.Release();
        EXPECT_FALSE(layer->IsLocked());
        EXPECT_EQ(layer->ReferenceCount(), 1u);
    }
    EXPECT_EQ(layer->ReferenceCount(), 1u);
    layer->Release();
}

TEST_F(SurfaceTest, ClearIsSoftwareWhenLockedAndABltOtherwise) {
    SelectDriver();
    CDirectDrawSurface s;
    s.Initialize(8, 4, PixelFormatFromId(PF_R5G6B5), 0x2);
    // Unlocked: a colour fill of the converted colour; the image's bits are not used.
    s.bits = nullptr;
    const uint32_t serial = s.surface->WriteSerial();
    CDirectDrawSurface::Clear(s, 0x00FF8040);
    EXPECT_GT(s.surface->WriteSerial(), serial);
    // 0xFF8040 in 5-6-5 bits: red 255 >> 3 = 31, green 128 >> 2 = 32, blue 64 >> 3 = 8, which
    // together make 0xFC08.
    EXPECT_EQ(Pixel16(s.surface, 7, 3), 0xFC08);
    // Locked: written through the image, the layer sees no operation (a Blt
    // on a locked surface would fail).
    s.flags |= IMAGE_LOCK_WRITE;
    s.Lock(0);
    CDirectDrawSurface::Clear(s, 0x000000FF);
    EXPECT_EQ(Pixel16(s.surface, 0, 0), 0x001F);
    s.flags &= IMAGE_UNLOCK_MASK;
    s.Unlock();
}

TEST_F(SurfaceTest, ClearRectCoversTheInclusiveRectangle) {
    SelectDriver();
    CDirectDrawSurface s;
    s.Initialize(8, 8, PixelFormatFromId(PF_R5G6B5), 0x2);
    ClipRect r;
    // Both edges belong to the rectangle, so columns 2 to 4 and rows 1 to 3 are filled, nine
    // pixels in all.
    r.Set(2, 1, 4, 3); // left, top, right, bottom
    // Clearing a rectangle has a software path for a locked surface and a layer path for an
    // unlocked one; both must fill exactly the same pixels.
    for (bool locked : {false, true}) {
        CDirectDrawSurface::Clear(s, 0);
        if (locked) {
            s.flags |= IMAGE_LOCK_WRITE;
            s.Lock(0);
        }
        CDirectDrawSurface::ClearRect(s, r, 0x00FFFFFF);
        if (locked) {
            s.flags &= IMAGE_UNLOCK_MASK;
            s.Unlock();
        }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= 2 && x <= 4 && y >= 1 && y <= 3;
                EXPECT_EQ(Pixel16(s.surface, x, y), inside ? 0xFFFF : 0)
                    << x << "," << y << " locked " << locked;
            }
    }
}

TEST_F(SurfaceTest, BlitCopiesAndStretchesWithConversion) {
    SelectDriver();
    CDirectDrawSurface src, dst;
    src.Initialize(2, 2, PixelFormatFromId(PF_A8R8G8B8), 0x2);
    dst.Initialize(4, 4, PixelFormatFromId(PF_R5G6B5), 0x2);
    src.flags |= IMAGE_LOCK_WRITE;
    src.Lock(0);
    // The indices rely on rows without padding: p[0] and p[1] are the top row, p[2] and p[3] the
    // bottom one.
    auto* p = reinterpret_cast<uint32_t*>(src.bits);
    p[0] = 0xFFFF0000;
    p[1] = 0xFF00FF00;
    p[2] = 0xFF0000FF;
    p[3] = 0xFFFFFFFF;
    src.flags &= IMAGE_UNLOCK_MASK;
    src.Unlock();
    // Doubling the size turns each source pixel into a 2 x 2 block. Target pixel (3, 0) therefore
    // comes from p[1], green, and (1, 3) from p[2], blue, each converted to 16 bits.
    CDirectDrawSurface::Blit(dst, src, 0x01000000);
    EXPECT_EQ(Pixel16(dst.surface, 0, 0), 0xF800);
    EXPECT_EQ(Pixel16(dst.surface, 3, 0), 0x07E0);
    EXPECT_EQ(Pixel16(dst.surface, 1, 3), 0x001F);
    EXPECT_EQ(Pixel16(dst.surface, 3, 3), 0xFFFF);

    ClipRect from, to;
    // Equal edges mean one pixel, since rectangles are inclusive. White from (1, 1) lands on (0,
    // 0), and its neighbour (1, 0) must keep its red.
    from.Set(1, 1, 1, 1);
    to.Set(0, 0, 0, 0);
    CDirectDrawSurface::BlitRect(dst, to, src, from, 0x01000000);
    EXPECT_EQ(Pixel16(dst.surface, 0, 0), 0xFFFF);
    EXPECT_EQ(Pixel16(dst.surface, 1, 0), 0xF800);
}

// The result is 0 when nothing was lost, when the restore worked and when there is no surface at
// all. Otherwise it is the layer's own code, returned rather than thrown, and the surface stays
// lost, so a later call tries again.
TEST_F(SurfaceTest, RestoreIfLostAnswersTheRestore) {
    SelectDriver();
    CDirectDrawSurface s;
    s.Initialize(4, 4, PixelFormatFromId(PF_R5G6B5), 0x2);
    EXPECT_EQ(s.RestoreIfLost(), 0u);
    s.surface->InjectLoss();
    platform::DisplayConfiguration().restoreResult = platform::ErrWrongMode;
    EXPECT_EQ(s.RestoreIfLost(), platform::ErrWrongMode);
    platform::DisplayConfiguration().restoreResult = platform::ResultOk;
    EXPECT_EQ(s.RestoreIfLost(), 0u);
    EXPECT_FALSE(s.surface->Lost());
    CDirectDrawSurface empty;
    EXPECT_EQ(empty.RestoreIfLost(), 0u);
}

TEST_F(SurfaceTest, DeviceContextOverTheSurface) {
    SelectDriver();
    CDirectDrawSurface s;
    s.Initialize(8, 2, PixelFormatFromId(PF_R5G5B5), 0x2);
    platform::DeviceContext* dc = s.GetDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->bits, s.surface->Bits());
    EXPECT_EQ(dc->width, 8u);
    // Only one device context can be out at a time. The refused second request leaves the first
    // one valid, and it still has to be given back.
    const CDirectDrawException twice = CatchDraw([&] { s.GetDC(); });
    EXPECT_EQ(uint32_t(twice.ResultCode()), platform::ErrDcAlreadyCreated);
    s.ReleaseDC(dc);
    const CDirectDrawException again = CatchDraw([&] { s.ReleaseDC(dc); });
    EXPECT_STREQ(again.what(), "Direct Draw (DDERR_NODC) : CDirectDrawSurface::ReleaseDC\n");
}

// A palette is also an image, one row high with one pixel per entry, so it is filled through Lock
// and bits. Unlock passes the entries on to the layer's palette. The bytes of an entry lie in the
// order red, green, blue.
TEST_F(SurfaceTest, PaletteCapsByEntryCount) {
    SelectDriver();
    struct Case {
        uint32_t entries, caps;
    } cases[] = {{2, 0x100}, {4, 0x200}, {16, 0x1}, {256, 0x44}};
    for (const Case& c : cases) {
        CDirectDrawPalette p;
        p.Initialize(c.entries);
        ASSERT_NE(p.palette, nullptr) << c.entries;
        uint32_t caps = 0;
        p.palette->GetCaps(&caps);
        EXPECT_EQ(caps, c.caps);
        EXPECT_EQ(p.palette->EntryCount(), c.entries);
        EXPECT_EQ(p.width, c.entries);
        EXPECT_EQ(p.height, 1u);
        EXPECT_EQ(p.pitch, int32_t(c.entries));
        EXPECT_EQ(p.format, PixelFormatFromId(PF_X8B8G8R8));
        // Entries written into the image reach the palette on Unlock.
        p.Lock(0);
        p.bits[0] = 0x11;
        p.bits[1] = 0x22;
        p.bits[2] = 0x33;
        p.Unlock();
        EXPECT_EQ(p.palette->Entries()[0].red, 0x11);
        EXPECT_EQ(p.palette->Entries()[0].green, 0x22);
        EXPECT_EQ(p.palette->Entries()[0].blue, 0x33);
    }
    // A count of zero is accepted and leaves the object empty, without an exception.
    CDirectDrawPalette none;
    none.Initialize(0);
    EXPECT_EQ(none.palette, nullptr);
    EXPECT_EQ(none.width, 0u);

    // The exception carries the refused count itself as its code. 65536 is among them because its
    // low 16 bits are zero: cut to 16 bits it would pass for an empty palette.
    for (uint32_t bad : {65536u, 3u, 512u}) {
        CDirectDrawPalette p;
        const CDirectDrawException e = CatchDraw([&] { p.Initialize(bad); });
        EXPECT_EQ(uint32_t(e.ResultCode()), bad);
        EXPECT_EQ(p.palette, nullptr);
    }
}

// Initialize creates a palette of 256 entries for an 8-bit paletted format and attaches it, so
// callers needn't do so themselves.
TEST_F(SurfaceTest, PalettedSurfaceGetsItsPalette) {
    SelectDriver();
    CDirectDrawSurface s;
    s.Initialize(4, 4, PixelFormatFromId(PF_PALETTE8), 0x2);
    ASSERT_NE(s.surface, nullptr);
    EXPECT_EQ(s.format, PixelFormatFromId(PF_PALETTE8));
    ASSERT_NE(s.palette.palette, nullptr);
    EXPECT_EQ(s.palette.width, 256u);
    EXPECT_EQ(s.surface->AttachedPalette(), s.palette.palette);
}
