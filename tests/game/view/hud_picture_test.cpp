// Pictures of the HUD over flat grey views with the show's HUD pictures, a seeded generator and a
// fixed game clock, compared with kept references (BRASK_WRITE_REFERENCES=1 rewrites them).
#include <gtest/gtest.h>

#include "engine/core/dx_registry.h"
#include "engine/render/vertex_batch.h"
#include "game/data/weapon_defs.h"
#include "game/session/hero_record.h"
#include "game/session/perso.h"
#include "game/view/camera_noise.h"
#include "platform/system/game_random.h"
#include "tests/game/view/hud_fixture.h"
#include "tests/support/reference_image.h"

namespace brask_test {
namespace {

using namespace Brask;

// Renders HUD states over a grey rectangle and compares each finished frame with a stored image.
// Each test fills in a noise state or the hero's globals, calls GreyView to start the frame and
// set the HUD origin, draws, and ends with Check. GreyView has to come before the draws that are
// to be seen, as it starts from a black screen. The seed and the clock are set again for each
// test, so random and timed parts repeat.
class HudPictureTest : public HudTest {
  protected:
    void SetUp() override {
        HudTest::SetUp();
        platform::GameSeed(11);
        SetGameClock(0.2617994); // the warning blink at full strength
    }

    // Black screen, a grey view rectangle, the origin at its corner.
    static void GreyView(int x, int y, int w, int h) {
        BeginFrame();
        const platform::ClearRect rect{x, y, x + w, y + h};
        // Clears the colour of this one rectangle, so the screen around a smaller view stays
        // black.
        Zarngen::DirectXRegistry.viewport->Clear2(1, &rect, platform::clearf::Target, 0xFF808080, 1.0f, 0);
        HudViewX = static_cast<float>(x);
        HudViewY = static_cast<float>(y);
    }

    static void Check(const char* name) {
        Zarngen::test::ReferenceImage::Check(Frame(), name, {WIDTH, HEIGHT, "tests/game/view/data"});
    }
};

TEST_F(HudPictureTest, OnAirViewWithSnowAndBands) {
    CameraNoiseState noise;
    noise.snow = 0.35f;
    noise.bandTime = 1.0f;
    NoiseHitScratches(noise);
    GreyView(0, 0, WIDTH, HEIGHT);
    TvHud(noise, WIDTH, HEIGHT);
    Check("hud_onair.tga");
}

TEST_F(HudPictureTest, MonitorRowWithItsFrame) {
    CameraNoiseState noise;
    noise.frameKind = 1;
    noise.bandTime = 1.0f;
    // The size given here and to TvHud must agree; the position reaches the HUD through HudViewX
    // and HudViewY alone.
    GreyView(500, 60, 256, 192);
    TvHud(noise, 256, 192);
    Check("hud_monitor.tga");
}

TEST_F(HudPictureTest, DroneScreen) {
    CameraNoiseState noise;
    noise.droneMode = 1;
    noise.lifeShown = 3;
    noise.distance = 12.5f;
    noise.interferenceShown = 4.25f;
    GreyView(0, 0, WIDTH, HEIGHT);
    TvHud(noise, WIDTH, HEIGHT);
    Check("hud_drone.tga");
}

TEST_F(HudPictureTest, IntercomInset) {
    CameraNoiseState noise;
    noise.frameKind = 5;
    GreyView(520, 380, 220, 160);
    TvHud(noise, 220, 160);
    Check("hud_intercom.tga");
}

TEST_F(HudPictureTest, GaugesMeterCounterAndLogo) {
    CurrentHeroForm = 1;
    TabPerso[1].Life = 60;
    HeroRecords[1].Magic = 24.0f;
    TabPerso[1].DrawnWeapon = 0;
    // The weapon table is global, so the cost is saved here and put back after the comparison.
    const float savedCost = TabWeaponDef[0].magic;
    TabWeaponDef[0].magic = 40.0f;
    HeroGaugeTimer = 3.0f;
    FrameTime = 0.04;
    // Eight draws at 0.04 seconds advance the gauges by 0.32 seconds. GreyView then starts a fresh
    // frame, so only the ninth draw shows in the picture.
    for (int frame = 0; frame < 8; ++frame)
        DrawHeroGauges();
    GreyView(0, 0, WIDTH, HEIGHT);
    DrawHeroGauges();
    // Moves the origin to 110, 599 for the draws that follow; the gauges above used the view's
    // corner.
    HudViewX = 110.0f;
    HudViewY = HEIGHT - 1.0f;
    DrawWeaponCounter(12);
    DrawChannelLogo();
    ShowAudienceMeter();
    // Set after ShowAudienceMeter so that these fixed values are the ones drawn.
    AudienceMeterTime = 1.0f;
    AudienceMeterValue = 55;
    DrawAudienceMeter(WIDTH);
    Check("hud_gauges.tga");
    TabWeaponDef[0].magic = savedCost;
    TabPerso[1].DrawnWeapon = -1;
    HeroRecords[1].Magic = 0.0f;
    CurrentHeroForm = 0;
}

TEST_F(HudPictureTest, CloseupPlate) {
    GreyView(60, 40, 240, 180);
    // The plate is drawn with no scene open, so the one left open by GreyView is ended first and
    // opened again before the frame is checked.
    Device().EndScene();
    DrawCloseupPlate(240, 180);
    Device().BeginScene();
    Check("hud_closeup.tga");
}

} // namespace
} // namespace brask_test
