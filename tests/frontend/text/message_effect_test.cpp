// Message drawing and effects at s = 1 (30 frames a second), read back from
// the quads recorded on the device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/material.h"
#include "frontend/text/message_effect.h"
#include "frontend/text/text_map.h"
#include "game/session/game_session.h"
#include "tests/frontend/text/text_fixture.h"

namespace Brask {
namespace {

using test::Quad;

// Checks message effects frame by frame: a call to Animate or one of the draw methods stands for
// one frame, after which the test reads the map's fields and the quads recorded on the device.
// Each test starts with one message of a single line. FrameTime, TimeScaleLevel and GamePaused are
// globals that set the size of the steps, so SetUp gives them known values before the message is
// created. Recorded calls pile up, so tests that look at a later frame clear them first.
class MessageEffectTest : public test::TextFixture {
  protected:
    void SetUp() override {
        // The base goes first because the message below needs its font.
        TextFixture::SetUp();
        FrameTime = 1.0 / 30.0;
        TimeScaleLevel = 0;
        GamePaused = 0;
        map.CreateMessage("Welcome back", font_, 0xFFFFFF, 1);
        // The tests index the first chunk and its first line directly, so a different layout has
        // to stop them here.
        ASSERT_EQ(map.chunks.size(), 1u);
        ASSERT_EQ(map.chunks[0]->lineCount, 1);
    }
    void TearDown() override {
        // Empties the map while the base fixture is still set up.
        map.Clear();
        TextFixture::TearDown();
    }
    static std::uint32_t Alpha(std::uint32_t argb) { return argb >> 24; }

    // The text quads (every second quad: each line is a shadow then a text quad).
    static std::vector<Quad> TextQuads() {
        // Relies on strict pairs of shadow and text. It does not fit the gradient bar, which has
        // no shadow, or the page, whose band comes first and shifts the order; those tests read
        // Quads directly.
        std::vector<Quad> all = Quads(), text;
        for (std::size_t i = 1; i < all.size(); i += 2)
            text.push_back(all[i]);
        return text;
    }

    TextMap map;
};

TEST_F(MessageEffectTest, FadeInStartsAtZeroAndClimbsSixteenAFrame) {
    // The first call only sets the starting state, so the climb begins with the second.
    EXPECT_EQ(map.Animate(EFFECT_FADE), EFFECT_RUNNING_IN);
    EXPECT_EQ(map.alpha, 0);
    for (int i = 1; i <= 16; ++i) {
        Device().ClearCalls();
        EXPECT_EQ(map.Animate(EFFECT_FADE), EFFECT_RUNNING_IN) << i;
        // The sixteenth step would reach 256 and is held at 255. Even that frame reports running;
        // done comes one call later.
        EXPECT_EQ(map.alpha, std::min(255, 16 * i)) << i;
        const std::vector<Quad> quads = TextQuads();
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(Alpha(quads[0].diffuse[0]), static_cast<std::uint32_t>(map.alpha));
    }
    Device().ClearCalls();
    EXPECT_EQ(map.Animate(EFFECT_FADE), EFFECT_DONE_IN);
    EXPECT_TRUE(Quads().empty());
    // Once leaving, an in word answers 0 at once.
    map.Animate(EFFECT_FADE | EFFECT_OUT);
    EXPECT_EQ(map.Animate(EFFECT_FADE), 0u);
}

TEST_F(MessageEffectTest, FadeOutFallsEightAFrameThenAnswersZero) {
    int calls = 0;
    int previous = map.alpha;
    // The frame that reaches 0 still answers running, so the loop body sees it; the next call
    // answers 0 and ends the loop.
    while (map.Animate(EFFECT_FADE | EFFECT_OUT) == EFFECT_RUNNING_OUT) {
        ++calls;
        EXPECT_EQ(map.alpha, std::max(0, previous - 8));
        previous = map.alpha;
        // Stops the test if the effect never ends.
        ASSERT_LT(calls, 100);
    }
    // After 31 steps of 8 the alpha is 255 - 248 = 7, so a thirty-second step, held at 0, is
    // needed.
    EXPECT_EQ(calls, 32); // 255 down to 0
    EXPECT_EQ(map.alpha, 0);
    EXPECT_TRUE(map.outPhaseStarted);
}

TEST_F(MessageEffectTest, PendingSlideMovesUpSixPixelsSevenTimes) {
    // Gives the line its position before the first draw, so that y0 can serve as the base for the
    // slide.
    map.PlaceLines();
    const int y0 = map.chunks[0]->lineY[0];
    map.AddSlide(40);
    for (int i = 1; i <= 8; ++i) {
        map.Draw();
        // The slide runs in whole steps of 6: after six of them 4 of the 40 pixels remain, and the
        // seventh still moves a full 6. The line ends 42 pixels higher and the eighth draw leaves
        // it there.
        EXPECT_EQ(map.chunks[0]->lineY[0], y0 - 6 * std::min(i, 7)) << i;
    }
    // The 2 pixels of overshoot are dropped, so they do not carry into the next slide.
    EXPECT_EQ(map.pendingSlide, 0);
    // Paused, a pending slide stands.
    map.AddSlide(12);
    GamePaused = 1;
    map.Draw();
    EXPECT_EQ(map.pendingSlide, 12);
}

TEST_F(MessageEffectTest, DrawCastsAShadowAtTheDisplayHeightOver200) {
    map.Draw();
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    // The offset is 600 / 200 = 3 pixels on both axes, and the shadow comes first so that the text
    // covers it.
    EXPECT_FLOAT_EQ(quads[0].left, quads[1].left + 3.0f);
    EXPECT_FLOAT_EQ(quads[0].top, quads[1].top + 3.0f);
    EXPECT_EQ(quads[0].diffuse[0], 0xFF000000u);
    EXPECT_EQ(quads[1].diffuse[0], 0xFFFFFFFFu);
    // The line's texture rows start at the top of the chunk.
    EXPECT_FLOAT_EQ(quads[1].v0, 0.0f);
    // The texture is 256 rows high, so one line takes lineHeight / 256 of it.
    EXPECT_FLOAT_EQ(quads[1].v1, map.lineHeight / 256.0f);
}

TEST_F(MessageEffectTest, TimeScaleLevelThreeMakesEveryStepAThird) {
    const auto slideStep = [this](int level) {
        TimeScaleLevel = level;
        // A new message restarts the effect. The first Animate puts the line at its start and the
        // second makes one step, which is the distance returned.
        map.CreateMessage("Welcome back", font_, 0xFFFFFF, 1);
        map.Animate(EFFECT_SLIDE_X);
        const float start = map.slideX;
        map.Animate(EFFECT_SLIDE_X);
        return start - map.slideX;
    };
    const float normal = slideStep(0);
    // Four display widths a second: 4 x 800 / 30 is about 106.7 pixels a frame, and about 35.6 at
    // level 3.
    EXPECT_NEAR(normal, 4.0f * 800.0f / 30.0f, 0.01f);
    EXPECT_NEAR(slideStep(3), normal / 3.0f, 0.01f);
    EXPECT_FLOAT_EQ(slideStep(1), normal); // levels below 2 keep the steps
}

TEST_F(MessageEffectTest, SlideInEndsAtItsPlaceAndReportsDone) {
    int calls = 0;
    while (map.Animate(EFFECT_SLIDE_X) == EFFECT_RUNNING_IN)
        ASSERT_LT(++calls, 100);
    // 800 is 7.5 steps of 106.7, so whole steps would miss 0; the effect has to set the final
    // place exactly.
    EXPECT_EQ(map.slideX, 0.0f);
    EXPECT_EQ(calls, 9); // 800 by 106.7 a frame, ending within one line height
}

TEST_F(MessageEffectTest, FadingTickerDrawsOnceAtFiveThenStops) {
    // Each call takes 5 off: 10 becomes 5 and is drawn, then 5 becomes 0, which draws nothing and
    // answers 0.
    map.alpha = 10;
    map.tickerX = 400.0f;
    EXPECT_EQ(map.DrawTickerFading(0), 1);
    std::vector<Quad> quads = TextQuads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(Alpha(quads[0].diffuse[0]), 5u);
    Device().ClearCalls();
    EXPECT_EQ(map.DrawTickerFading(0), 0);
    EXPECT_TRUE(Quads().empty());
}

TEST_F(MessageEffectTest, TickerScrollsUntilItsWholeWidthHasLeft) {
    const float start = map.tickerX;
    EXPECT_EQ(map.DrawTicker(100), 1);
    EXPECT_FLOAT_EQ(map.tickerX, start - 100);
    GamePaused = 1;
    EXPECT_EQ(map.DrawTicker(100), 1);
    EXPECT_FLOAT_EQ(map.tickerX, start - 100);
    GamePaused = 0;
    // One pixel before the text has fully left. A step of 0 still answers 1; the next pixel puts
    // the position at minus the whole width and ends the ticker.
    map.tickerX = static_cast<float>(-map.totalWidth) + 1.0f;
    EXPECT_EQ(map.DrawTicker(0), 1);
    EXPECT_EQ(map.DrawTicker(1), 0);
}

TEST_F(MessageEffectTest, GradientBandSpansFromMinusHalfToThreeHalves) {
    Zarngen::Material material;
    material.flags = Zarngen::MF_KEEP_VERTEX_COLOURS;
    map.DrawGradientBar(50, material);
    std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u); // no shadow in gradient mode
    // 50 is a percentage of the display width: the place is 400, and the band runs from -0.5 x 400
    // to 1.5 x 400.
    EXPECT_FLOAT_EQ(quads[0].left, -200.0f);
    EXPECT_FLOAT_EQ(quads[0].right, 600.0f);
    EXPECT_EQ(quads[0].diffuse[0], 0xFFFFFFFFu);
    EXPECT_EQ(Alpha(quads[0].diffuse[1]), 0u);
    EXPECT_EQ(Alpha(quads[0].diffuse[2]), 0u);
    EXPECT_EQ(quads[0].diffuse[3], 0xFFFFFFFFu);
    // The mode must be off again afterwards, or later draws would lose their shadows.
    EXPECT_FALSE(map.gradientMode);
    Device().ClearCalls();
    map.DrawGradientBarFull(material);
    quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ((quads[0].left + quads[0].right) / 2.0f, 400.0f);
}

TEST_F(MessageEffectTest, PageWindowDrawsItsRowsOverADarkBand) {
    // Three lines of half-width 300: one row each, row numbers 1 to 3.
    map.Clear();
    map.spaceWidth = 10;
    for (int i = 0; i < 3; ++i) {
        if (map.chunks.empty()) map.chunks.push_back(std::make_unique<TextMapChunk>());
        TextMapChunk& chunk = *map.chunks.back();
        // Only the half width is filled in, as this test needs lines to place and no rendered
        // text. All three share the chunk made in the first round.
        chunk.lineHalfWidth[chunk.lineCount++] = 300;
    }
    map.ReflowRows();
    map.lineHeight = 32;
    map.halfLineHeight = 16.0f;
    map.laidOut = false;
    map.DrawPage(0, 200.0f, 1);
    std::vector<Quad> quads = Quads();
    // The band, then shadow and text of rows 1 and 2.
    ASSERT_EQ(quads.size(), 5u);
    EXPECT_EQ(Alpha(quads[0].diffuse[0]), 107u); // 0.42
    // Adding half the line height gives the row's centre: 600 - 96 = 504 for row 1, and 536 for
    // row 2.
    EXPECT_FLOAT_EQ(quads[2].top + 16.0f, 600.0f - 3 * 32.0f);
    EXPECT_EQ(Alpha(quads[2].diffuse[0]), 200u);
    EXPECT_FLOAT_EQ(quads[4].top + 16.0f, 600.0f - 2 * 32.0f);
    EXPECT_EQ(Alpha(quads[4].diffuse[0]), 105u); // the last visible row fades
    // On a page lineY holds the row number, and drawing must not replace it with a pixel position.
    EXPECT_EQ(map.chunks[0]->lineY[2], 3);

    Device().ClearCalls();
    map.DrawPage(0, 200.0f, -1);
    quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    // The band alone is drawn here, and its strength follows the alpha passed in: 200 x
    // 0.0016470588 x 255 is 84.
    EXPECT_EQ(Alpha(quads[0].diffuse[0]), 84u); // 200 x 0.0016470588
}

TEST(ColorChannelTest, PicksTheChannelByIndex) {
    EXPECT_EQ(ColorChannel(0x80112233, 0), 0x11u);
    EXPECT_EQ(ColorChannel(0x80112233, 1), 0x22u);
    EXPECT_EQ(ColorChannel(0x80112233, 2), 0x33u);
    EXPECT_EQ(ColorChannel(0x80112233, 3), 0x80u);
    // An index beyond 2 gives the top byte, so 3 and 7 both return the alpha.
    EXPECT_EQ(ColorChannel(0x80112233, 7), 0x80u);
}

} // namespace
} // namespace Brask
