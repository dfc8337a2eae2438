// The HUD picture set: the generated textures' pixels, the device-context block write, the
// registry's exact names and the release, restore and reload around a display change.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/picture.h"
#include "platform/display/surface.h"
#include "platform/system/game_random.h"
#include "tests/game/view/hud_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// A device context over plain memory in the layout.
struct MemoryContext {
    // Every pixel starts as 0xBEEF, a marker that lets a test tell untouched pixels from written
    // ones. The context's bits point into this object's own vector, so a copied MemoryContext
    // would still write to the source's pixels; the helpers below avoid that by returning a
    // temporary directly.
    MemoryContext(int w, int h, std::uint32_t flags, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                  std::uint32_t a)
        : pixels(static_cast<std::size_t>(w) * h, 0xBEEF) {
        dc.bits = reinterpret_cast<std::uint8_t*>(pixels.data());
        // The pitch is in bytes, two for each 16-bit pixel, with no padding between rows.
        dc.pitch = w * 2;
        dc.width = static_cast<std::uint32_t>(w);
        dc.height = static_cast<std::uint32_t>(h);
        dc.format.flags = flags;
        dc.format.bitCount = 16;
        dc.format.redMask = r;
        dc.format.greenMask = g;
        dc.format.blueMask = b;
        dc.format.alphaMask = a;
    }
    // Indexes by width, which fits because the rows are unpadded. There is no range check, so
    // coordinates must lie inside the surface.
    std::uint16_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * dc.width + x]; }
    std::vector<std::uint16_t> pixels;
    platform::DeviceContext dc;
};

MemoryContext R5G6B5(int w, int h) {
    return MemoryContext(w, h, platform::pf::Rgb, 0xF800, 0x07E0, 0x001F, 0);
}
MemoryContext R5G5B5(int w, int h) {
    return MemoryContext(w, h, platform::pf::Rgb, 0x7C00, 0x03E0, 0x001F, 0);
}

TEST(DeviceBitsTest, FiveFiveFiveBlocksConvertToTheSurfaceFormatAndClip) {
    // Two rows of two, top row first: full red, full green, then full blue and a grey with 16 in
    // each channel.
    const std::uint16_t block[4] = {0x7C00, 0x03E0, 0x001F, 0x4210};
    MemoryContext wide = R5G6B5(2, 2);
    // The result is the number of rows written, which is why the clipped call further down gives 1
    // and the empty ones 0.
    EXPECT_EQ(platform::SetDIBitsToDevice(&wide.dc, 0, 0, 2, 2, block), 2);
    EXPECT_EQ(wide.At(0, 0), 0xF800);
    EXPECT_EQ(wide.At(1, 0), 0x07E0);
    EXPECT_EQ(wide.At(0, 1), 0x001F);
    // The sixth green bit repeats the top bit of the five: 16 becomes 32 + 1.
    EXPECT_EQ(wide.At(1, 1), 0x8430); // 16 of 31 widens to 33 of 63

    MemoryContext alpha(2, 2, platform::pf::Rgb | platform::pf::AlphaPixels, 0x7C00, 0x03E0, 0x001F, 0x8000);
    platform::SetDIBitsToDevice(&alpha.dc, 0, 0, 2, 2, block);
    EXPECT_EQ(alpha.At(0, 0), 0xFC00) << "opaque where the surface has alpha";
    // The grey 0x4210 with the alpha bit 0x8000 added.
    EXPECT_EQ(alpha.At(1, 1), 0xC210);

    // Clipped at the surface's edges; the block's rows stay aligned.
    MemoryContext small = R5G6B5(2, 2);
    // Moved right by one and up by one, the block loses its top row and its right column. Only its
    // lower left pixel, the blue one, lands on the surface, at the top right. Red there would mean
    // that the skipped row was not accounted for.
    EXPECT_EQ(platform::SetDIBitsToDevice(&small.dc, 1, -1, 2, 2, block), 1);
    EXPECT_EQ(small.At(1, 0), 0x001F);
    EXPECT_EQ(small.At(0, 0), 0xBEEF);
    EXPECT_EQ(small.At(1, 1), 0xBEEF);
    EXPECT_EQ(platform::SetDIBitsToDevice(&small.dc, 0, 0, 0, 2, block), 0);
    EXPECT_EQ(platform::SetDIBitsToDevice(nullptr, 0, 0, 2, 2, block), 0);
}

TEST(HudTexturesTest, BandProfileRowsAndNoiseLayout) {
    MemoryContext band = R5G5B5(2, 16);
    FillBandSurface(&band.dc, 2, 16);
    struct Row {
        int row;
        std::uint16_t pixel;
    };
    // The expected values fit (1 - k * c) squared, with k at 0.1 for red, 0.15 for green and 0.5
    // for blue. In row 4, c is 0.8333, so blue is 0.5833 squared, or 0.34; times 255 that is 86
    // after truncation, and dropping three bits leaves 10.
    const Row rows[] = {
        {0, 0x7FFF},                   // white at the edge
        {8, 25 << 10 | 23 << 5 | 7},   // 0.81, 0.7225, 0.25 in the middle
        {15, 30 << 10 | 29 << 5 | 25}, // c = 0.125 x 1.6666666
        {4, 26 << 10 | 24 << 5 | 10},  // b = 0.5, c = 0.8333333
    };
    for (const Row& r : rows) {
        EXPECT_EQ(band.At(0, r.row), r.pixel) << r.row;
        // Both columns must match, as the profile changes by row only.
        EXPECT_EQ(band.At(1, r.row), r.pixel) << r.row;
    }

    platform::GameSeed(7);
    std::vector<std::uint16_t> expected;
    // Replays the generator for the first two rows, one number per pixel from left to right. A
    // draw of 16384 gives 127, which is 15 in five bits and 0x3DEF as a grey pixel.
    for (int i = 0; i < 128 * 2; ++i) {
        const auto g =
            static_cast<std::uint32_t>(static_cast<float>(platform::GameRandom()) / 32767.0f * 255.0f);
        expected.push_back(static_cast<std::uint16_t>((g >> 3) << 10 | (g >> 3) << 5 | (g >> 3)));
    }
    // Seeding again restarts the same sequence. An extra or reordered draw inside FillNoiseSurface
    // would shift the pixels and fail the comparison.
    platform::GameSeed(7);
    MemoryContext noise = R5G5B5(128, 128);
    FillNoiseSurface(&noise.dc, 128, 128);
    for (int i = 0; i < 128 * 2; ++i)
        ASSERT_EQ(noise.pixels[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)]) << i;
}

using HudPicturesTest = HudTest;

TEST_F(HudPicturesTest, RegistryFindsEveryPictureByItsExactName) {
    EXPECT_EQ(HudPicturesLoaded, 1);
    for (const char* name :
         {"ecranC", "ecranCont", "interphone", "Logo", "LogoAdd", "HGcoin", "HDcoin", "BDcoin", "BGcoin",
          "DroneI", "DroneLS", "DroneLL", "Imeuble", "ImIndic", "ImAud"}) {
        Picture* p = FindHudPicture(name);
        ASSERT_NE(p, nullptr) << name;
        // A 32 x 32 surface is the sign of the checkerboard, so finding the name alone would not
        // prove that the picture was loaded.
        EXPECT_FALSE(p->Surface().width == 32 && p->Surface().height == 32)
            << name << " is the show's picture, not the checkerboard";
    }
    // The lookup is case-sensitive: these differ from loaded names by capitals only.
    EXPECT_EQ(FindHudPicture("logo"), nullptr);
    EXPECT_EQ(FindHudPicture("ecrancont"), nullptr);
    EXPECT_EQ(HudPictures.Head()->Name(), "ImAud") << "new entries at the head";

    // The corners, bound in order, and the six textures with their white 0x2002 materials.
    const char* corners[4] = {"HGcoin", "HDcoin", "BDcoin", "BGcoin"};
    for (int k = 0; k < 4; ++k) {
        ASSERT_NE(CornerSprites[k], nullptr);
        // The sprite points at the picture's own material rather than a copy, so the picture has
        // to stay alive as long as the sprite is used.
        EXPECT_EQ(CornerSprites[k]->material, &FindHudPicture(corners[k])->material) << k;
    }
    // The order is that of the HudTextures array, so a texture that moves there must move here
    // too.
    const char* names[HUD_TEXTURES] = {"grezille", "TraitDefaut", "LBruit01",
                                       "LBruit02", "LBruit03",    "ligne.tga"};
    for (int k = 0; k < HUD_TEXTURES; ++k) {
        EXPECT_EQ(HudTextures[k].material.name, names[k]);
        EXPECT_EQ(HudTextures[k].material.flags, 0x2002u);
        // Each material points at the texture in its own array element.
        EXPECT_EQ(HudTextures[k].material.texture, &HudTextures[k].texture);
        EXPECT_NE(HudTextures[k].texture.surface.surface, nullptr) << names[k];
    }
    EXPECT_EQ(HudTextures[HUD_NOISE].texture.surface.width, 128u);
    EXPECT_EQ(HudTextures[HUD_BAND].texture.surface.height, 16u);
    // Loading leaves the global data directory on this path, and the reload test below relies on
    // that being visible.
    EXPECT_EQ(DataDirectory, "datas/objects/");
}

TEST_F(HudPicturesTest, ReleaseRestoreAndReloadAroundADisplayChange) {
    Picture* logo = FindHudPicture("Logo");
    ASSERT_NE(logo, nullptr);
    // Release: every surface goes, the list and the sprites stay.
    FreeHudPictures(0);
    // The same entry, not a new one with the same name: pointers held elsewhere stay valid through
    // a release with 0.
    EXPECT_EQ(FindHudPicture("Logo"), logo);
    EXPECT_EQ(logo->Surface().surface, nullptr);
    for (const HudTexture& t : HudTextures)
        EXPECT_EQ(t.texture.surface.surface, nullptr);
    EXPECT_NE(CornerSprites[0], nullptr);
    EXPECT_EQ(HudPicturesLoaded, 1);

    // Fills the existing entries again, so the logo pointer taken at the start can still be used.
    ReloadHudPictures();
    EXPECT_NE(logo->Surface().surface, nullptr);
    EXPECT_GT(logo->Surface().width, 32u);
    for (const HudTexture& t : HudTextures)
        EXPECT_NE(t.texture.surface.surface, nullptr);

    // Restore brings back surfaces lost underneath.
    HudTextures[HUD_NOISE].texture.surface.surface->InjectLoss();
    logo->Surface().surface->InjectLoss();
    RestoreHudPictures();
    EXPECT_FALSE(HudTextures[HUD_NOISE].texture.surface.surface->Lost());
    EXPECT_FALSE(logo->Surface().surface->Lost());

    // After the exit's release nothing is left, and a reload does nothing.
    FreeHudPictures(1);
    EXPECT_EQ(HudPicturesLoaded, 0);
    EXPECT_EQ(HudPictures.Head(), nullptr);
    EXPECT_EQ(CornerSprites[0], nullptr);
    // A marker value: if the reload got as far as its loading step, the directory would no longer
    // read this.
    DataDirectory = "elsewhere/";
    ReloadHudPictures();
    EXPECT_EQ(HudPictures.Head(), nullptr);
    EXPECT_EQ(HudTextures[HUD_NOISE].texture.surface.surface, nullptr);
    EXPECT_EQ(DataDirectory, "elsewhere/");
}

} // namespace
} // namespace brask_test
