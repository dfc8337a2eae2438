// The TV-show HUD's drawing on the recorded device: the noise state's timers and layers, the digits,
// the weapon counter, the audience meter, the gauges and the deferred quad.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/debug_trace.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "game/data/weapon_defs.h"
#include "game/session/hero_record.h"
#include "game/session/perso.h"
#include "game/view/camera_noise.h"
#include "platform/system/game_random.h"
#include "tests/game/view/hud_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Factor on the expected band heights. At 1 the heights 16, 140 and 80 stand directly for pixels.
constexpr float S = 600.0f / 600.0f; // the full-screen view's scale at 800 x 600

// ---- TvHud -----------------------------------------------------------------------------------

TEST_F(HudTest, ANewStateDrawsNothingAndCountsItsTimersOncePerFrame) {
    CameraNoiseState noise;
    FrameTime = 0.1;
    TvHud(noise, WIDTH, HEIGHT);
    EXPECT_TRUE(Quads().empty()) << "no snow, glitch, scratch or band at first";
    EXPECT_NEAR(noise.bandTimer, 5.7f - 0.1f, 1e-5f) << "its first band chance came, and failed at glitch 0";
    EXPECT_NEAR(noise.scratchTimer, 4.9f, 1e-5f);
    // lastFrame is what separates advancing from drawing: a call that finds it equal to
    // FrameCounter leaves the timers and band positions alone but still emits the quads. Without
    // it, a picture shown in two views would run at double speed.
    EXPECT_EQ(noise.lastFrame, FrameCounter);

    // The same state in a second view of the frame: nothing advances again.
    noise.bandTime = 1.0f;
    TvHud(noise, WIDTH, HEIGHT);
    EXPECT_FLOAT_EQ(noise.bandPositions[0], 60.0f);
    EXPECT_FLOAT_EQ(noise.bandTime, 1.0f);
    EXPECT_NEAR(noise.scratchTimer, 4.9f, 1e-5f);
    EXPECT_EQ(Quads().size(), 3u) << "the three bands are drawn all the same";

    // A new frame of 0.1 s moves the bands by 7, 5 and 5.5 from 60, 300 and 480, so they run at
    // 70, 50 and 55 units a second and drift apart. The second call in this frame must leave the
    // first band at 67.
    ++FrameCounter;
    TvHud(noise, WIDTH, HEIGHT);
    EXPECT_FLOAT_EQ(noise.bandPositions[0], 67.0f);
    EXPECT_FLOAT_EQ(noise.bandPositions[1], 305.0f);
    EXPECT_FLOAT_EQ(noise.bandPositions[2], 485.5f);
    EXPECT_NEAR(noise.bandTime, 0.9f, 1e-6f);
    TvHud(noise, WIDTH, HEIGHT);
    EXPECT_FLOAT_EQ(noise.bandPositions[0], 67.0f);
}

TEST_F(HudTest, ALostPictureHoldsTheSnowAndRunsTheBands) {
    CameraNoiseState noise;
    noise.flags = NOISE_PICTURE_LOST;
    noise.bandPositions[0] = 605.0f;
    FrameTime = 0.05;
    TvHud(noise, WIDTH, HEIGHT);
    // Quads() hands over only what was drawn since it was last called. That is why the later frame
    // in this test again counts 19 quads and not 38.
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 16u + 3u);
    // The snow is a 4 x 4 grid of 200 x 150 cells, each spanning one full texture width from an
    // offset of at most 0.3. The alpha is 0.6 x 255 = 153. Cell 5 is column 1 of row 1, hence its
    // corner at (200, 150).
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Alpha(quads[i]), 153) << "snow 0.6";
        EXPECT_NEAR(quads[i].x2 - quads[i].x1, WIDTH / 4.0f, 1e-3f);
        EXPECT_NEAR(quads[i].u2 - quads[i].u1, 1.0f, 1e-6f);
        EXPECT_LE(quads[i].u1, 0.3f);
    }
    EXPECT_NEAR(quads[5].x1, 200.0f, 1e-3f) << "cells row by row";
    EXPECT_NEAR(quads[5].y1, 150.0f, 1e-3f);
    // Bands: the first wrapped past 608 (605 + 3.5 - 616), heights 16, 140 and 80 at s = 1.
    const float heights[3] = {16.0f, 140.0f, 80.0f};
    const float centres[3] = {-7.5f, 302.5f, 482.75f};
    for (int k = 0; k < 3; ++k) {
        const Quad& band = quads[16 + k];
        EXPECT_EQ(band.diffuse, 0xFFFFFFFFu);
        EXPECT_NEAR(band.y2 - band.y1, heights[k] * S, 1e-3f) << k;
        EXPECT_NEAR(band.CentreY(), centres[k], 1e-3f) << k;
        EXPECT_NEAR(band.x2 - band.x1, WIDTH, 1e-3f);
    }
    // The quads show the held values, and the frame time comes off afterwards: snow is drawn at
    // 0.6 and left at 0.55, and the band time is set to 1 and left at 0.95.
    EXPECT_NEAR(noise.snow, 0.6f - 0.05f, 1e-6f);
    EXPECT_NEAR(noise.bandTime, 0.95f, 1e-6f);

    // However the timers stand, the next frame holds both again.
    noise.bandTime = -4.0f;
    // With the band time run out and the next band chance 100 s away, only the picture-lost flag
    // can bring the three bands back.
    noise.bandTimer = 100.0f;
    ++FrameCounter;
    TvHud(noise, WIDTH, HEIGHT);
    EXPECT_EQ(Quads().size(), 16u + 3u);
}

// Both states hold the same glitch value, so the view size alone makes the difference: the 320 x
// 240 call counts as a monitor, the full-width call as on air. The sound flag belongs to the
// state, not to the view drawn last.
TEST_F(HudTest, TheInterferenceLoopStartsOnAirOnlyAndAMonitorStopsIt) {
    CameraNoiseState onAir, monitor;
    onAir.glitchValue = monitor.glitchValue = 0.8f;
    TvHud(monitor, 320, 240);
    EXPECT_EQ(monitor.soundOn, 0) << "a monitor view never starts the loop";
    EXPECT_EQ(Quads().size(), 16u) << "but shows its interference";
    TvHud(onAir, WIDTH, HEIGHT);
    EXPECT_EQ(onAir.soundOn, 1);
    // The on-air state keeps its flag while a monitor is drawn after it (the loop is stopped).
    TvHud(monitor, 320, 240);
    EXPECT_EQ(onAir.soundOn, 1);
    // Below 0.5 the on-air state stops it and clears the flag.
    onAir.glitchValue = 0.2f;
    TvHud(onAir, WIDTH, HEIGHT);
    EXPECT_EQ(onAir.soundOn, 0);
}

// Pausing has to stop the scratch even though FrameCounter goes on, so the loop raises the counter
// before each draw. Both frames must give the same quad: alpha 1.0 / 2.0 x 255 = 127, centre 0.5 x
// 600 = 300, height 0.25 x 8 = 2 pixels.
TEST_F(HudTest, PausedScratchesDrawWithoutJitter) {
    CameraNoiseState noise;
    NoiseScratch& s = noise.scratches[3];
    s.active = 1;
    s.position = 0.5f;
    s.width = 0.25f;
    s.totalLife = 2.0f;
    s.life = 1.0f;
    s.jumpTimer = 1.0f;
    s.picture = 1;
    GamePaused = 1;
    for (int frame = 0; frame < 2; ++frame) {
        ++FrameCounter;
        TvHud(noise, WIDTH, HEIGHT);
        const std::vector<Quad> quads = Quads();
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_FLOAT_EQ(quads[0].u1, 2.5f);
        EXPECT_FLOAT_EQ(quads[0].u2, 3.5f);
        EXPECT_EQ(Alpha(quads[0]), 127) << "remaining over total, no random part";
        EXPECT_NEAR(quads[0].y2 - quads[0].y1, 0.25f * 8.0f, 1e-4f) << "picture 1: width x 8";
        EXPECT_NEAR(quads[0].CentreY(), 300.0f, 1e-3f);
    }
    EXPECT_FLOAT_EQ(s.position, 0.5f) << "no jump while the frame time is 0";

    // Running: the alpha and offset carry random parts.
    GamePaused = 0;
    ++FrameCounter;
    TvHud(noise, WIDTH, HEIGHT);
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_GE(Alpha(quads[0]), 127);
    EXPECT_NE(quads[0].u1, 2.5f);
}

// ---- digits, counter, meter ------------------------------------------------------------------

TEST_F(HudTest, NumbersShowTwoWholeDigitsAndThreeDecimalsClamped) {
    // Digit 10 is the decimal point's place in the digit strip, so each list reads as two whole
    // digits, the point and three decimals.
    struct Case {
        float value;
        std::vector<int> digits;
    };
    // 123.4 is held at 99.999 and -3 at 0, so the number keeps its six quads whatever the value.
    // 0.001 checks that the last decimal is not lost on the way from float to digits.
    const Case cases[] = {
        {123.4f, {9, 9, 10, 9, 9, 9}},
        {7.25f, {0, 7, 10, 2, 5, 0}},
        {-3.0f, {0, 0, 10, 0, 0, 0}},
        {0.001f, {0, 0, 10, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        DrawHudNumber(400, c.value, 300, 1.0f, 1.0f, false);
        const std::vector<Quad> quads = Quads();
        ASSERT_EQ(quads.size(), 6u) << c.value;
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(Digit(quads[i]), c.digits[i]) << c.value << " digit " << i;
            EXPECT_FLOAT_EQ(quads[i].v1, 0.5f);
        }
        // The decimals are half size and sit lower.
        EXPECT_NEAR(quads[3].y2 - quads[3].y1, (quads[0].y2 - quads[0].y1) / 2.0f, 1e-3f);
        EXPECT_GT(quads[3].CentreY(), quads[0].CentreY());
    }
}

TEST_F(HudTest, TheWeaponCounterBlinksBelowTwentyAndStopsAt999) {
    // DrawWeaponCounter takes only the count, so its place comes from these globals, which must be
    // set first. The first digit's centre then lies 0.0075 x 800 = 6 pixels right of 110, at 116.
    HudViewX = 110.0f;
    HudViewY = HEIGHT - 1.0f;
    SetGameClock(0.7853982); // sin(6 t) = -1: the blink at its faintest
    DrawWeaponCounter(5);
    std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 3u);
    // Leading zeros are drawn: 5 appears as 005.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Digit(quads[i]), i == 2 ? 5 : 0);
        EXPECT_FLOAT_EQ(quads[i].v1, 0.625f) << "the warning row";
        EXPECT_NEAR(Alpha(quads[i]), 127, 2);
    }
    EXPECT_NEAR(quads[0].CentreX(), 110.0f + 0.0075f * WIDTH, 0.01f);

    SetGameClock(0.2617994); // sin(6 t) = 1
    // 1500 is shown as 999, in the normal digit row and at full alpha.
    DrawWeaponCounter(1500);
    quads = Quads();
    ASSERT_EQ(quads.size(), 3u);
    for (const Quad& q : quads) {
        EXPECT_EQ(Digit(q), 9);
        EXPECT_FLOAT_EQ(q.v1, 0.5f);
        EXPECT_EQ(Alpha(q), 255);
    }
}

// The meter lives for 3 s, with 0.3 s of fade at each end: 0.15 / 0.3 = 0.5 going in and (3 -
// 2.85) / 0.3 = 0.5 going out. At exactly 3 s it is already hidden.
TEST_F(HudTest, TheAudienceMeterFadesInAndOutAndEndsHidden) {
    struct Case {
        float time;
        float fade; // < 0: hidden, nothing drawn
    };
    const Case cases[] = {{0.15f, 0.5f}, {1.0f, 1.0f}, {2.85f, 0.5f}, {3.0f, -1.0f}, {3.1f, -1.0f}};
    FrameTime = 0.3;
    for (const Case& c : cases) {
        // Shown again for each case, because a case that reaches the end clears
        // AudienceMeterShown. The time is written afterwards so that the case's own value is the
        // one drawn.
        ShowAudienceMeter();
        AudienceMeterTime = c.time;
        DrawAudienceMeter(WIDTH);
        const std::vector<Quad> quads = Quads();
        if (c.fade < 0.0f) {
            EXPECT_TRUE(quads.empty()) << c.time;
            EXPECT_EQ(AudienceMeterShown, 0) << c.time;
            continue;
        }
        ASSERT_EQ(quads.size(), 3u) << c.time;
        EXPECT_NEAR(Alpha(quads[0]), SpriteAlpha(c.fade), 1) << c.time;
        EXPECT_NEAR(quads[0].CentreX(), 0.0625f * c.fade * WIDTH, 0.05f) << "slides in with the fade";
        // The clock moves on by 0.1 although the frame lasts 0.3, and only after the fade was
        // taken from the old time: at 0.15 the fade is 0.5, not the full fade that 0.25 would come
        // closer to.
        EXPECT_NEAR(AudienceMeterTime, c.time + 0.1f, 1e-5f);
        EXPECT_EQ(AudienceMeterShown, 1);
    }

    // A monitor view neither draws nor advances it.
    ShowAudienceMeter();
    AudienceMeterTime = 1.0f;
    DrawAudienceMeter(320);
    EXPECT_TRUE(Quads().empty());
    EXPECT_FLOAT_EQ(AudienceMeterTime, 1.0f);
}

TEST_F(HudTest, TheMeterLightClimbsWithTheValueAndTheSignTakesItsColour) {
    struct Case {
        std::int32_t value;
        int step;
        std::uint32_t rgb; // 0: blinking, green between 0.2 and 1
    };
    // The step is the value over ten, rounded down, after holding the value to 0..100: 55 gives 5,
    // 150 gives 10 and -20 gives 0.
    const Case cases[] = {{55, 5, 0xFFFFFF00}, {25, 2, 0xFFFF00FF}, {150, 10, 0}, {-20, 0, 0xFFFF00FF}};
    for (const Case& c : cases) {
        ShowAudienceMeter();
        AudienceMeterTime = 1.0f;
        AudienceMeterValue = c.value;
        DrawAudienceMeter(WIDTH);
        const std::vector<Quad> quads = Quads();
        ASSERT_EQ(quads.size(), 3u);
        // For 55 the level is (0.25 + 0.078125) / 3 = 0.109375, which puts the light at (0.9166667
        // - 0.109375) x 600 = 484.375. One step more raises it by 10 pixels.
        const float level = (0.05f * static_cast<float>(c.step) + 0.078125f) * 0.33333334f;
        EXPECT_NEAR(quads[2].CentreY(), (0.9166667f - level) * HEIGHT, 0.05f) << c.value;
        // The blinking colour depends on the clock, so only its lower bound is checked: 0.2 x 255
        // = 51 = 0x33 in the green byte.
        if (c.rgb)
            EXPECT_EQ(quads[1].diffuse, c.rgb) << c.value;
        else
            EXPECT_GE((quads[1].diffuse >> 8) & 0xFF, 0x33u);
    }
    // The last case was -20. Drawing writes the held value back to the global, so later readers
    // see 0.
    EXPECT_EQ(AudienceMeterValue, 0) << "clamped in place";
}

// ---- gauges ------------------------------------------------------------------------------------

TEST_F(HudTest, GaugesSlideInStaySinkAndVanish) {
    TabPerso[0].Life = 7;
    CurrentHeroForm = 0;
    HeroGaugeTimer = 1.0f;
    FrameTime = 0.125;
    std::vector<int> slides;
    for (int frame = 0; frame < 30 && HeroGaugeTimer != -1.0f; ++frame) {
        DrawHeroGauges();
        slides.push_back(HeroGaugeSlide);
        const std::vector<Quad> quads = Quads();
        if (HeroGaugeTimer == -1.0f) {
            EXPECT_TRUE(quads.empty());
            continue;
        }
        ASSERT_EQ(quads.size(), 5u) << "the life bar and four frame bars";
        EXPECT_FLOAT_EQ(quads[0].x1, 51.0f);
        EXPECT_FLOAT_EQ(quads[0].x2, 57.0f);
        // The bar's top follows the slide up from the bottom edge: y 600 at slide 1, 593 at slide
        // 8.
        EXPECT_FLOAT_EQ(quads[0].y1, static_cast<float>(HEIGHT - HeroGaugeSlide + 1));
        EXPECT_EQ(quads[0].diffuse, 0xC8FF0000u);
        EXPECT_EQ(quads[1].diffuse, 0xC8404040u);
    }
    // Up one a frame while the timer is 0 or more (8 frames of 0.125), then down while below 0, gone at -1.
    EXPECT_EQ(slides, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(HeroGaugeTimer, -1.0f);
    // -1 is the resting value: a further call draws nothing and does not count the timer lower.
    DrawHeroGauges();
    EXPECT_TRUE(Quads().empty());
    EXPECT_EQ(HeroGaugeTimer, -1.0f);
}

// The hero form picks the character and magic record, and the drawn weapon picks the cost. The bar
// and ticks share the centre W - 54 = 746: 10 magic covers 741 to 751, while the ticks' inner
// edges at 731 and 761 lie 30 apart, the cost.
TEST_F(HudTest, MagicShortOfTheWeaponsCostTurnsTheFrameRedWithTicks) {
    CurrentHeroForm = 1;
    TabPerso[1].Life = 40;
    HeroRecords[1].Magic = 10.0f;
    TabPerso[1].DrawnWeapon = 0;
    const float savedCost = TabWeaponDef[0].magic;
    TabWeaponDef[0].magic = 30.0f;
    HeroGaugeTimer = 2.0f;
    DrawHeroGauges();
    std::vector<Quad> quads = Quads();
    // Life bar, its frame (4), magic bar, two ticks, magic frame (4).
    ASSERT_EQ(quads.size(), 12u);
    const float W = WIDTH;
    EXPECT_FLOAT_EQ(quads[5].x1, W - 59.0f);
    EXPECT_FLOAT_EQ(quads[5].x2, W - 49.0f);
    EXPECT_EQ(quads[5].diffuse, 0xC80000FFu);
    EXPECT_FLOAT_EQ(quads[6].x1, W - 15.0f - 56.0f);
    EXPECT_FLOAT_EQ(quads[6].x2, W - 54.0f - 15.0f);
    EXPECT_FLOAT_EQ(quads[7].x1, W - 54.0f + 15.0f);
    EXPECT_EQ(quads[6].diffuse, 0x960000FFu);
    for (int i = 8; i < 12; ++i)
        EXPECT_EQ(quads[i].diffuse, 0xC8FF0000u);

    // Enough magic: grey frame and no ticks.
    HeroRecords[1].Magic = 30.0f;
    // Magic equal to the cost already counts as enough. Without the two ticks, 12 quads become 10
    // and the last frame bar moves to index 9.
    DrawHeroGauges();
    quads = Quads();
    ASSERT_EQ(quads.size(), 10u);
    EXPECT_EQ(quads[9].diffuse, 0xC8404040u);
    // These tables and the hero form are globals shared with the other tests, so the changed
    // values are put back.
    TabWeaponDef[0].magic = savedCost;
    TabPerso[1].DrawnWeapon = -1;
    HeroRecords[1].Magic = 0.0f;
    CurrentHeroForm = 0;
}

// ---- deferred quad ---------------------------------------------------------------------------

TEST_F(HudTest, ADeferredQuadIsDroppedWhenACornerIsNearerThanTheNearPlane) {
    Zarngen::CCamera camera;
    Zarngen::ClipRect view;
    camera.SetViewport(view.Set(0, 0, WIDTH - 1, HEIGHT - 1));
    camera.SetCentre(400.0f, 300.0f);
    camera.SetProjection(1.2f, WIDTH, HEIGHT, WIDTH, HEIGHT);
    camera.SetNear(10.0f);
    camera.SetFar(5000.0f);
    Zarngen::CMeshRenderer& renderer = Zarngen::MeshRenderer;
    renderer.ClearFaceLists();
    renderer.SetPolygonFrame(camera, *Zarngen::RootTransform);
    const Zarngen::CVector3 right{20.0f, 0.0f, 0.0f}, up{0.0f, 20.0f, 0.0f};
    AddDeferredQuad(Zarngen::CVector3{0.0f, 0.0f, 100.0f}, right, up, 0x81FFFFFFu);
    ASSERT_EQ(renderer.deferredPolygons.Count(), 1u);
    const Zarngen::DeferredPolygon& face = renderer.deferredPolygons[0];
    EXPECT_EQ(face.vertexCount, 4);
    // For alpha 0x81, clearing the lowest bit leaves 0x80, and 0x80 << 23 is 0x40000000.
    EXPECT_EQ(face.drawWord, 0x40000000u) << "(alpha AND 0xFE) << 23";
    EXPECT_EQ(renderer.deferredVertices[face.firstVertex + 2].u1, 1.0f);
    EXPECT_EQ(renderer.deferredVertices[face.firstVertex].diffuse, 0x81FFFFFFu);

    // Leaning toward the camera: two corners pass the near plane and the quad is not queued.
    AddDeferredQuad(Zarngen::CVector3{0.0f, 0.0f, 12.0f}, right, Zarngen::CVector3{0.0f, 0.0f, 20.0f},
                    0xFFFFFFFFu);
    // The count stays at 1: a quad crossing the near plane is dropped whole, not clipped, and the
    // one queued before it stays.
    EXPECT_EQ(renderer.deferredPolygons.Count(), 1u);
    renderer.ClearFaceLists();
}

} // namespace
} // namespace brask_test

namespace brask_test {
namespace {

// Kept outside the test because the trace callback is a plain function pointer and cannot carry a
// captured list. It is emptied before use.
std::vector<std::string> traced;
void Collect(const char* text) {
    traced.emplace_back(text);
}

// Three frames of two calls would give nine messages if each failed lookup were traced. The logo
// needs two pictures and the counter one, so three are expected, the logo's first.
TEST_F(HudTest, AMissingPictureIsNotDrawnAndTracedOnce) {
    Brask::FreeHudPictures(1);
    traced.clear();
    const Zarngen::TraceCallback previous = Zarngen::SetTraceCallback(&Collect);
    for (int frame = 0; frame < 3; ++frame) {
        Brask::DrawChannelLogo();
        Brask::DrawWeaponCounter(7);
    }
    // The earlier callback goes back before the checks, since a failing ASSERT leaves the test at
    // once and would keep Collect installed.
    Zarngen::SetTraceCallback(previous);
    EXPECT_TRUE(Quads().empty());
    ASSERT_EQ(traced.size(), 3u) << "\"Logo\", \"LogoAdd\" and \"ecranCont\", once each";
    EXPECT_NE(traced[0].find("\"Logo\""), std::string::npos) << traced[0];
}

} // namespace
} // namespace brask_test
