// The built show's start-up loads every HUD picture, and a headless frame of level 11 lays the HUD
// over the on-air view and the channel logo over the 2D layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/view/camera_noise.h"
#include "game/view/cameras.h"
#include "game/view/hud_pictures.h"
#include "game/view/view_rows.h"
#include "tools/play/play_harness.h"

namespace {

using namespace brask_play;

TEST(ShowHud, TheStartUpFindsEveryHudPictureAndALevelFrameDrawsTheHud) {
    PlayHarness harness;
    ASSERT_TRUE(harness.StartNewGame()) << harness.Result();
    for (const char* name :
         {"ecranC", "ecranCont", "interphone", "Logo", "LogoAdd", "HGcoin", "HDcoin", "BDcoin", "BGcoin",
          "DroneI", "DroneLS", "DroneLL", "Imeuble", "ImIndic", "ImAud"}) {
        Brask::Picture* p = Brask::FindHudPicture(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_FALSE(p->Surface().width == 32 && p->Surface().height == 32) << name << ": the checkerboard";
    }
    for (const Brask::HudTexture& t : Brask::HudTextures)
        EXPECT_NE(t.texture.surface.surface, nullptr) << t.material.name;

    ASSERT_TRUE(harness.RunFrames(3)) << harness.Result();
    const int camera = Brask::TabMonitor[0].camera;
    ASSERT_GE(camera, 0);
    ASSERT_NE(Brask::TabCamera[camera].noise, nullptr) << "the on-air camera has a noise state";
    const int drawnIn = Brask::TabCamera[camera].noise->lastFrame;
    EXPECT_GE(drawnIn, 0);
    ASSERT_TRUE(harness.RunFrame()) << harness.Result();
    EXPECT_EQ(Brask::TabCamera[camera].noise->lastFrame, drawnIn + 1) << "the HUD runs over every frame";

    // The logo's yellow ring in the bottom-left corner of the picture.
    int w = 0, h = 0;
    const std::vector<std::uint32_t> picture = harness.Picture(&w, &h);
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(w) * h);
    int ring = 0;
    for (int y = h * 3 / 4; y < h; ++y)
        for (int x = 0; x < w / 4; ++x) {
            const std::uint32_t c = picture[static_cast<std::size_t>(y) * w + x];
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            ring += r > 200 && g > 170 && b < 140;
        }
    EXPECT_GT(ring, 50);
}

} // namespace
