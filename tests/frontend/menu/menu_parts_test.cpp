// The menu's parts: slider, toggle, choice, titles, back button, pointer,
// key tables and text fields.
#include <cmath>
#include <numbers>

#include "engine/core/clock.h"
#include "engine/core/dx_dispatch.h"
#include "frontend/menu/choice_field.h"
#include "frontend/menu/key_names.h"
#include "frontend/menu/menu_pointer.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/menu_title.h"
#include "frontend/menu/slider_field.h"
#include "frontend/menu/text_field.h"
#include "frontend/menu/toggle_field.h"
#include "platform/system/clock.h"
#include "tests/frontend/sprites/frontend_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::BatchVertex;

// Checks the menu's parts one at a time, mostly without a page around them: a test sets a part up
// directly, calls its methods and reads its fields or the quads it drew. Time has two sources that
// a test moves by hand, FrameTime for the animations and the test clock for what follows the
// running time. A part moves its animation on inside Draw, so the number of Draw calls matters as
// much as the step. Tests that look at quads load the skin first, then collect with Draws(), which
// hands over what was drawn since it was last called. Cursor, mouse, band scroll and menu state
// are global, and the fixture resets the input and menu state around each test.
class MenuPartsTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        // The test clock goes in before ClockInit, so that the engine's clock starts from the
        // test's time and not from the machine's.
        platform::UseTestClock(1000, 0);
        Zarngen::ClockInit();
        Zarngen::ResetInputState();
        ResetMenuState();
    }
    void TearDown() override {
        ResetMenuState();
        Zarngen::ResetInputState();
        // The real clock comes back first and ClockInit runs again after it, so that later tests
        // do not count from a start taken on the test clock.
        platform::UseMonotonicClock();
        Zarngen::ClockInit();
        FrontendTest::TearDown();
    }
    void LoadSkin() {
        OpenShowMenus();
        LoadMenuSkin();
        // Drops the device calls made while loading, so that a test sees its own drawing alone.
        Device().ClearCalls();
    }
    // Sets the length of a frame but runs none. The value holds for each later Draw until the next
    // Step.
    static void Step(double seconds) { FrameTime = seconds; }
};

// ---- slider ---------------------------------------------------------------

TEST_F(MenuPartsTest, SliderPositionFollowsTheValueWithinItsRange) {
    SliderField s;
    // The range does not start at zero, so the position is (value - min) / (max - min): 1.0 gives
    // 0.9 / 3.9 = 0.2308. Values outside the range, such as -5 and 9, land on the ends 0 and 1.
    s.min = 0.1f;
    s.max = 4.0f;
    const struct {
        float value, position;
    } cases[] = {{1.0f, 0.9f / 3.9f}, {0.1f, 0.0f}, {4.0f, 1.0f}, {0.0f, 0.0f}, {-5.0f, 0.0f}, {9.0f, 1.0f}};
    for (const auto& c : cases) {
        s.SetValue(c.value);
        EXPECT_NEAR(s.position, c.position, 1e-6f) << c.value;
    }
    s.SetValue(1.0f);
    EXPECT_NEAR(s.position, 0.2308f, 1e-4f);
    const float before = s.Value();
    s.StepUp();
    // A step is 2 % of the range, 0.02 x 3.9 = 0.078, whatever the value. After one step up, two
    // steps down end one step below the start.
    EXPECT_NEAR(s.Value() - before, 0.078f, 1e-5f);
    s.StepDown();
    s.StepDown();
    EXPECT_NEAR(before - s.Value(), 0.078f, 1e-5f);
    // From 0.99 a whole step would reach 1.01, and from 0.01 it would reach -0.01; both stop
    // exactly at the end.
    s.position = 0.99f;
    s.StepUp();
    EXPECT_EQ(s.position, 1.0f);
    s.position = 0.01f;
    s.StepDown();
    EXPECT_EQ(s.position, 0.0f);
}

TEST_F(MenuPartsTest, SliderFollowsThePointerOnlyOverTheBar) {
    SliderField s;
    s.SetPosition(0.2f, 0.5f); // bar from 0.2 to 0.45
    // The bar is 0.25 wide, so 0.05 from its left edge is position 0.2. The height is not looked
    // at: y is 0 here while the bar lies at 0.5. A pointer left or right of the bar leaves the
    // position as it was.
    s.SetFromPointer(0.25f, 0.0f);
    EXPECT_NEAR(s.position, 0.2f, 1e-5f);
    s.SetFromPointer(0.1f, 0.5f);
    EXPECT_NEAR(s.position, 0.2f, 1e-5f);
    s.SetFromPointer(0.5f, 0.5f);
    EXPECT_NEAR(s.position, 0.2f, 1e-5f);
}

TEST_F(MenuPartsTest, SliderDrawsBarFillAndAKnobKeptOffTheEnds) {
    LoadSkin();
    SliderField s;
    s.SetPosition(0.2f, 0.5f);
    s.fade = 1.0f;
    s.position = 0.75f;
    s.Draw();
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    // The quads come in the order bar, fill, knob. The fill is two triangles, six vertices, whose
    // four different corners are numbers 0, 1, 2 and 5.
    const std::vector<BatchVertex>& fill = draws[1];
    ASSERT_EQ(fill.size(), 6u);
    // In pixels of an 800 x 600 screen the bar starts at 160 and is 200 wide, so position 0.75
    // ends the fill at 310. The fill runs from 290 to 310 in height, but its lower left corner is
    // raised to 307, which makes it a wedge that widens to the right.
    const float left = 0.2f * 800, right = left + 0.75f * 200.0f;
    const float top = (0.5f - 1.0f / 60) * 600, bottom = (0.5f + 1.0f / 60) * 600;
    const float raised = (0.5f + 0.7f / 60) * 600;
    const float expected[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, raised}};
    const BatchVertex* corner[4] = {&fill[0], &fill[1], &fill[2], &fill[5]};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(corner[k]->x, expected[k][0], 0.01f) << k;
        EXPECT_NEAR(corner[k]->y, expected[k][1], 0.01f) << k;
    }
    // (2 - 0.75) x 128 = 160 in green and blue, full alpha.
    EXPECT_EQ(fill[0].diffuse.argb, 0xFFFFA0A0u);
    EXPECT_EQ(draws[0][0].diffuse.argb, 0xFFFFFFFFu);

    // The knob's centre at the clamped place.
    const struct {
        // The knob's centre is kept between 0.05 and 0.95 of the bar while the position itself is
        // not changed. Position 0.02 therefore draws the knob at 160 + 0.05 x 200 = 170.
        float position, knob;
    } cases[] = {{0.0f, 0.05f}, {0.02f, 0.05f}, {0.5f, 0.5f}, {1.0f, 0.95f}};
    for (const auto& c : cases) {
        s.position = c.position;
        s.Draw();
        draws = Draws();
        ASSERT_EQ(draws.size(), 3u);
        const float cx = (draws[2][0].x + draws[2][1].x) / 2.0f;
        EXPECT_NEAR(cx, left + c.knob * 200.0f, 0.05f) << c.position;
        EXPECT_NEAR(draws[2][5].y - draws[2][0].y, 20.0f, 0.05f) << "as tall as the bar";
    }
}

TEST_F(MenuPartsTest, SliderOpensFromTheRightAndStaysHiddenAfterClosing) {
    SliderField s;
    s.SetPosition(0.2f, 0.5f);
    s.StartOpenAnimation(0.5f);
    // The bar starts 0.05 to the right of its place. Half of the 0.5 s brings it to 0.025 with a
    // fade of 0.5, and the second frame finishes the move.
    EXPECT_FLOAT_EQ(s.animatedX, s.x + 0.05f);
    Step(0.25);
    s.Draw();
    EXPECT_FLOAT_EQ(s.animatedX, s.x + 0.025f);
    EXPECT_FLOAT_EQ(s.fade, 0.5f);
    s.Draw();
    EXPECT_EQ(s.state, PART_AT_REST);
    s.StartCloseAnimation(0.5f);
    for (int i = 0; i < 3; ++i)
        s.Draw();
    // The state is the same after opening and after closing, so it does not tell whether the
    // slider can be seen; the fade does, 0 being hidden.
    EXPECT_EQ(s.state, PART_AT_REST);
    EXPECT_EQ(s.fade, 0.0f);
}

// ---- toggle ---------------------------------------------------------------

TEST_F(MenuPartsTest, ToggleIgnoresASecondSwitchWhileTheFirstRuns) {
    ToggleField t;
    Step(0.1);
    t.Set(1);
    // The state changes as soon as Set is called, and the animation follows it. Code that reads
    // the state need not wait for the fade to end.
    EXPECT_EQ(t.state, 1);
    EXPECT_EQ(t.mode, PART_SWITCHING_ON);
    t.Draw();
    // A Set during the animation is dropped, not queued: after the switch has run out the state is
    // still 1, and just a new Set turns it off.
    t.Set(0);
    EXPECT_EQ(t.state, 1);
    EXPECT_EQ(t.mode, PART_SWITCHING_ON);
    for (int i = 0; i < 5; ++i)
        t.Draw();
    EXPECT_EQ(t.mode, PART_AT_REST);
    t.Set(0);
    EXPECT_EQ(t.state, 0);
    EXPECT_EQ(t.mode, PART_SWITCHING_OFF);
}

TEST_F(MenuPartsTest, ToggleCrossFadesInWhenOnAndOutWhenOff) {
    LoadSkin();
    ToggleField t;
    Step(0.25);
    t.Set(1);
    // Draw shows the current fade and then moves it on. With 0.25 s a frame and a switch of 0.5 s,
    // three calls show the cross at 0, 0.5 and 1.
    t.Draw(); // box at full, cross at fade 0
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0][0].diffuse.argb >> 24, 255u);
    EXPECT_EQ(draws[1][0].diffuse.argb >> 24, 0u);
    t.Draw(); // fade 0.5
    draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    // Half of 255 is 127.5, and the tolerance of 1 allows for rounding either way.
    EXPECT_NEAR(static_cast<double>(draws[1][0].diffuse.argb >> 24), 127.5, 1.0);
    t.Draw();
    // Collects and throws away the quads of the frame before, or they would be counted with those
    // of the next one.
    Draws();
    t.Set(0);
    t.Draw(); // the cross still drawn, at fade 1, while it fades out
    draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1][0].diffuse.argb >> 24, 255u);
    t.Draw();
    t.Draw();
    Draws();
    t.Draw(); // at rest, off: the box alone
    EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(MenuPartsTest, ToggleSwitchesOnAClickInsideItsBox) {
    ToggleField t;
    // SetPosition takes the left edge, so a click at x 0.43 falls inside the box and one at 0.5
    // falls to its right.
    t.SetPosition(0.4f, 0.5f); // box 0.4 to 0.445
    t.OnClick(0.5f, 0.5f);
    EXPECT_EQ(t.state, 0);
    t.OnClick(0.43f, 0.51f);
    EXPECT_EQ(t.state, 1);
}

// ---- choice ---------------------------------------------------------------

TEST_F(MenuPartsTest, ChoiceChangesAtMostEveryThreeTenthsAndWraps) {
    ChoiceSet set("itemQ", 3);
    ChoiceField c;
    c.Bind(&set);
    // Draw adds the frame to the time since the last change, so one frame of 0.3 s is needed
    // before the first Next counts. Later 0.29 s is too short, and another 0.02 s makes 0.31,
    // which is enough.
    Step(0.3);
    c.Draw();
    c.Next();
    EXPECT_EQ(c.Index(), 1);
    Step(0.29);
    c.Draw();
    c.Next();
    EXPECT_EQ(c.Index(), 1) << "within 0.3 s";
    Step(0.02);
    c.Draw();
    c.Next();
    EXPECT_EQ(c.Index(), 2);
    Step(0.3);
    c.Draw();
    c.Next();
    // The raw index is not wrapped; Index() maps it to a place in the set, so 3 of 3 is 0 again.
    // The set has no items here, so it is the capacity that counts.
    EXPECT_EQ(c.index, 3) << "the index keeps growing";
    EXPECT_EQ(c.Index(), 0);

    ChoiceField p;
    p.Bind(&set);
    p.Draw();
    p.Previous();
    EXPECT_EQ(p.Index(), 2) << "from 0 to the last";
    // The mapping holds below zero as well, where a plain remainder in C++ would be negative: -1
    // gives 2, and 7 gives 1.
    EXPECT_EQ(set.Slot(-1), 2);
    EXPECT_EQ(set.Slot(7), 1);
}

TEST_F(MenuPartsTest, ChoiceGhostsStartBesideThePlace) {
    ChoiceSet set("itemReso", 2);
    ChoiceField c;
    c.Bind(&set);
    c.x = 0.6f;
    c.y = 0.4f;
    c.itemWidth = 0.2f;
    Step(0.3);
    c.Draw();
    c.Next();
    // Next has measured the new item, which has no text, so the width is put back by hand for the
    // closing animation below.
    c.itemWidth = 0.2f;
    // The item has no text here: ghosts start at the place itself.
    EXPECT_FLOAT_EQ(c.ghosts[3].centerX, 0.6f);
    // Each ghost is 0.05 wider than the one before it, 3 x 0.05 = 0.15 for number 3, and takes
    // 0.03 s longer, 9 x 0.03 = 0.27 for number 9.
    EXPECT_FLOAT_EQ(c.ghosts[3].scaleX, 1.0f + 0.1f + 0.15f);
    EXPECT_EQ(c.ghosts[3].scaleY, 0.0f);
    EXPECT_FLOAT_EQ(c.ghostTime, 0.4f);
    EXPECT_FLOAT_EQ(c.ghosts[9].scaleTime, 0.3f + 0.27f);

    c.StartCloseAnimation(0.5f);
    // On closing the ghosts are spread by the item's width: number 4 stands 0.05 x 4 x 0.2 = 0.04
    // to the right of the place, at 0.64.
    EXPECT_FLOAT_EQ(c.ghosts[4].centerX, 0.6f + 0.05f * 4 * 0.2f);
    EXPECT_FLOAT_EQ(c.ghostTime, 1.5f);
    c.StartOpenAnimation(1.3f);
    EXPECT_FLOAT_EQ(c.ghosts[2].scaleX, 1.0f + 0.3f + 0.3f);
    EXPECT_FLOAT_EQ(c.ghosts[2].scaleY, 1.1f);
    // Later ghosts run longer on opening too: for number 2 the time is 0.3 + 0.2 = 0.5 s.
    EXPECT_FLOAT_EQ(c.ghosts[2].scaleTime, 0.3f + 2 * 1.0f * 0.1f);
}

TEST_F(MenuPartsTest, AChoiceSetOfNoCapacityIsSafe) {
    ChoiceSet set("none", 0);
    EXPECT_EQ(set.AddItem("one"), 0);
    // Both start at 1 so that the zeros below show they were written, and not merely left alone.
    float w = 1, h = 1;
    set.GetMaxItemSize(w, h);
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(set.GetItem(3), nullptr);
    EXPECT_EQ(set.GetItemSurface(3), nullptr);
    EXPECT_EQ(set.GetItemTexture(-1), nullptr);
    ChoiceField c;
    c.Bind(&set);
    Step(1.0);
    c.Draw();
    // With no places there is nothing to wrap around, so the index stays at 0. A ghostTime of -1
    // shows that neither call started an animation.
    c.Next();
    c.Previous();
    EXPECT_EQ(c.Index(), 0);
    EXPECT_EQ(c.ghostTime, -1.0f);
    c.GetSize(w, h);
    EXPECT_EQ(w, 0.0f);
    EXPECT_TRUE(Draws().empty());
}

// ---- titles and the back button -------------------------------------------

TEST_F(MenuPartsTest, LogoCopiesFollowTheInterference) {
    // sin(3 tg) = -1 and no jolt (a = fmod(t + 0.57, ...) >= 0.5): no copies.
    const double tg = 3.0 * std::numbers::pi / 2.0 / 3.0;
    const LogoInterference quiet = LogoInterferenceAt(0.5, tg);
    EXPECT_EQ(quiet.jolt, 0.0f);
    EXPECT_LT(quiet.n, 1.0f);
    EXPECT_EQ(quiet.copies, 0);
    // Sweeps both clocks over many phases. The copies stay within 2 x (10 + jolt), so 20 without a
    // jolt, and from n = 1 on they are twice n rounded down: 3.7 gives 7.
    for (double t = 0.0; t < 20.0; t += 0.037)
        for (double g = 0.0; g < 3.0; g += 0.29) {
            const LogoInterference li = LogoInterferenceAt(t, g);
            EXPECT_LE(li.copies, static_cast<int>(std::floor(2.0f * (10.0f + li.jolt))));
            if (li.n >= 1.0f) {
                EXPECT_EQ(li.copies, static_cast<int>(std::floor(2.0f * li.n)));
            }
        }
}

TEST_F(MenuPartsTest, LogoTitleDrawsItsCopiesAndTheRoll) {
    LoadSkin();
    MenuTitle title("", 1);
    title.SetPosition(0.5f, 0.2f);
    title.Reset();
    // Whatever the clocks, one band of three quads, the logo, and each copy once or twice with the roll.
    platform::SetTestClockTicks(300);
    // The test reads the same two clocks that the title draws by. The test clock stands still
    // between here and Draw, so both work out the same number of copies and the same roll.
    const double t = MenuPulseClock();
    const LogoInterference li = LogoInterferenceAt(t, GameClockNow());
    title.Draw();
    // With 4 copies and a roll below 1 this gives 3 + 1 + 4 x 2 = 12 quads; with the roll at 1 it
    // gives 8.
    const std::size_t expected = 3 + 1 + li.copies * (li.roll < 1.0f ? 2 : 1);
    EXPECT_EQ(Draws().size(), expected);
}

TEST_F(MenuPartsTest, ClosingATitleTwiceStartsOneFade) {
    MenuTitle title("", 1);
    title.StartCloseAnimation(1.0f);
    Step(0.4);
    title.Draw();
    EXPECT_NEAR(title.fade, 0.6f, 1e-5f);
    // A second close during the first must not start the time again, or the title would jump back
    // to full brightness. The fade goes on from 0.6 and then stays at 0, though the extra frames
    // run past the end.
    title.StartCloseAnimation(1.0f);
    EXPECT_NEAR(title.fade, 0.6f, 1e-5f);
    EXPECT_NEAR(title.time, 0.6f, 1e-5f);
    title.Draw();
    title.Draw();
    title.Draw();
    EXPECT_EQ(title.fade, 0.0f);
    EXPECT_EQ(title.state, 2);
}

TEST_F(MenuPartsTest, TheBandScrollIsSharedAndWraps) {
    LoadSkin();
    MenuTitle a("", 1), b("", 1);
    // The scroll belongs to the titles together, so each one drawn moves it. Two draws of 0.5 s
    // add 0.1 in all, and 999.95 + 0.1 passes 1000 and wraps to 0.05.
    BandScroll = 999.95f;
    Step(0.5);
    a.Draw();
    b.Draw();
    EXPECT_NEAR(BandScroll, 0.05f, 1e-3f);
    const auto draws = Draws();
    ASSERT_GE(draws.size(), 3u);
    // The band: black at the screen edges, white at the splits, u from the scroll.
    EXPECT_EQ(draws[0][0].diffuse.argb, 0xFF000000u);
    EXPECT_EQ(draws[0][1].diffuse.argb, 0xFFFFFFFFu);
    EXPECT_NEAR(draws[0][1].x, 0.33f * 800, 0.01f);
    // Puts the shared scroll back, since it would otherwise carry over into later tests.
    BandScroll = 0.0f;
}

TEST_F(MenuPartsTest, TheBackHighlightVanishesEveryQuarterPeriod) {
    LoadSkin();
    BackButton button;
    button.hovered = 1;
    // A whole period of sin(2 t) ahead of the menu's free-running clock.
    const double base = std::ceil(MenuPulseClock() / std::numbers::pi + 1.0) * std::numbers::pi;
    const struct {
        double t;
        unsigned alpha;
    } cases[] = {{0.0, 0},
                 {std::numbers::pi / 4, 255},
                 {std::numbers::pi / 2, 0},
                 {3 * std::numbers::pi / 4, 255},
                 {std::numbers::pi, 0}};
    for (const auto& c : cases) {
        // Advances by what is still missing to the target, not by a fixed step, so rounding does
        // not add up over the cases. Both the peak and the trough of the sine give full alpha.
        platform::AdvanceTestClockSeconds(base + c.t - MenuPulseClock());
        button.Draw();
        const auto draws = Draws();
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_NEAR(static_cast<double>(draws[1][0].diffuse.argb >> 24), c.alpha, 2.0) << c.t;
    }
    float w, h;
    button.GetSize(w, h);
    // A button not yet placed has its centre at 0.5, so its edge is half a width away. The two
    // points lie 0.001 inside and outside it.
    EXPECT_TRUE(button.HitTest(0.5f + w / 2 - 0.001f, 0.5f));
    EXPECT_FALSE(button.HitTest(0.5f + w / 2 + 0.001f, 0.5f));
}

// ---- pointer --------------------------------------------------------------

TEST_F(MenuPartsTest, PointerFollowsTheCursorAndWritesItBack) {
    MenuPointer p;
    Zarngen::CursorX = 400;
    Zarngen::CursorY = 150;
    // The direction is the mouse movement divided by its length: 3 and 4 have length 5, giving 0.6
    // and 0.8. Since the length is cut to a whole number, short moves can give a direction longer
    // than 1.
    Zarngen::MouseDeltaX = 3;
    Zarngen::MouseDeltaY = 4;
    p.Update();
    EXPECT_FLOAT_EQ(p.x, 0.5f);
    EXPECT_FLOAT_EQ(p.y, 0.25f);
    EXPECT_FLOAT_EQ(p.directionX, 0.6f);
    EXPECT_FLOAT_EQ(p.directionY, 0.8f);
    Zarngen::MouseDeltaX = 1;
    Zarngen::MouseDeltaY = 1; // length 1.41 truncated to 1
    p.Update();
    EXPECT_FLOAT_EQ(p.directionX, 1.0f);
    // Without movement the length is 0, and the direction becomes 0 instead of being divided by
    // it.
    Zarngen::MouseDeltaX = Zarngen::MouseDeltaY = 0;
    p.Update();
    EXPECT_EQ(p.directionX, 0.0f);
    EXPECT_EQ(p.directionY, 0.0f);

    // Positions are fractions of the display, so with another size 0.5 stands for other pixels:
    // 0.5 x 640 = 320.
    DisplayWidth = 640;
    DisplayHeight = 480;
    p.SetPosition(0.5f, 0.5f);
    EXPECT_EQ(Zarngen::CursorX, 320);
    EXPECT_EQ(Zarngen::CursorY, 240);
    SetMenuPointerPosition(0.1f, 0.1f); // no menu pointer: nothing
    EXPECT_EQ(Zarngen::CursorX, 320);
}

TEST_F(MenuPartsTest, StillTrailPointsHaveCoincidingEdges) {
    MenuPointer p;
    for (const TrailPoint& t : p.trail) {
        float x1, y1, x2, y2;
        t.GetEdges(x1, y1, x2, y2);
        EXPECT_EQ(x1, 0.0f);
        EXPECT_EQ(y2, 0.0f);
        EXPECT_EQ(t.width, 0.0f);
        EXPECT_EQ(t.fade, 1.0f);
    }
    TrailPoint still;
    // The edges lie to both sides of the direction of movement. With no direction there is no
    // side, so they coincide in spite of the width of 0.015.
    still.Set(0.3f, 0.4f, 0.0f, 0.0f, 0.015f, 0.5f);
    float x1, y1, x2, y2;
    still.GetEdges(x1, y1, x2, y2);
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(y1, y2);
    TrailPoint moving;
    // Moving to the right, the point has its edges above and below, each half of the 0.02 width
    // away. Over its 0.5 s of life both width and fade fall evenly, and a frame longer than the
    // rest stops them at 0.
    moving.Set(0.3f, 0.4f, 1.0f, 0.0f, 0.02f, 0.5f);
    moving.GetEdges(x1, y1, x2, y2);
    EXPECT_FLOAT_EQ(y1, 0.41f);
    EXPECT_FLOAT_EQ(y2, 0.39f);
    Step(0.25);
    moving.Age();
    EXPECT_FLOAT_EQ(moving.fade, 0.5f);
    EXPECT_FLOAT_EQ(moving.width, 0.01f);
    Step(1.0);
    moving.Age();
    EXPECT_EQ(moving.fade, 0.0f);
    EXPECT_EQ(moving.width, 0.0f);
}

TEST_F(MenuPartsTest, MouseButtonsAndWheelThresholds) {
    const struct {
        int delta;
        bool up, down;
    } cases[] = {
        {15, false, false}, {16, true, false}, {-15, false, false}, {-16, false, true}, {0, false, false}};
    for (const auto& c : cases) {
        Zarngen::MouseDeltaZ = c.delta;
        EXPECT_EQ(IsWheelUp(), c.up) << c.delta;
        EXPECT_EQ(IsWheelDown(), c.down) << c.delta;
    }
    Zarngen::MouseButtons = 2;
    EXPECT_FALSE(IsMouseLeftDown());
    EXPECT_TRUE(IsMouseRightDown());
    Zarngen::MouseButtons = 1;
    EXPECT_TRUE(IsMouseLeftDown());
}

TEST_F(MenuPartsTest, ASparkStartsAtMostOnceASecond) {
    LoadSkin();
    MenuPointer& p = *Menu.pointer;
    int starts = 0;
    bool wasSpinning = false;
    Step(0.05);
    for (int frame = 0; frame < 200; ++frame) { // 10 s
        // Clock and FrameTime move together by 50 ms, since the wait between sparks follows the
        // one and the spin the other.
        platform::AdvanceTestClock(50);
        p.Draw();
        const bool spinning = p.spark->angleTime > 0.0f;
        // A spin lasts over several frames, so just the change from still to spinning counts as a
        // start.
        if (spinning && !wasSpinning) ++starts;
        wasSpinning = spinning;
    }
    Draws();
    EXPECT_GE(starts, 1);
    EXPECT_LE(starts, 10);
}

TEST_F(MenuPartsTest, PointerDrawsTheTrailQuadsTheCursorAndNoMore) {
    LoadSkin();
    MenuPointer& p = *Menu.pointer;
    // A last check far ahead of the clock keeps the one-second wait from running out during this
    // test.
    p.lastSparkCheck = 1e9; // no spark
    Zarngen::CursorX = 100;
    Zarngen::CursorY = 100;
    Zarngen::MouseDeltaX = 5;
    Step(0.02);
    // Enough frames are drawn first to fill the trail, and their quads are thrown away. The single
    // Draw after that gives one quad for each trail step and one for the cursor, which comes last
    // and so lies on top.
    for (int i = 0; i < 25; ++i)
        p.Draw();
    Draws();
    p.Draw();
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), static_cast<std::size_t>(TRAIL_STEPS + 1));
    const BatchVertex& first = draws[0][0];
    // The green falls along the trail from 0x80 to 0x6C, 20 less after one step, while red and
    // blue stay the same.
    EXPECT_EQ(first.diffuse.argb & 0xFFFFFF, 0x6480D0u);
    EXPECT_EQ(draws[0][1].diffuse.argb & 0xFFFFFF, 0x646CD0u);
    EXPECT_NEAR(draws[1][0].u1, 1.0f / 75.0f, 1e-6f);
    EXPECT_NEAR(draws.back()[0].x, 100.0f, 0.01f); // the cursor's top-left corner
}

// ---- key tables -----------------------------------------------------------

TEST_F(MenuPartsTest, KeyLettersFollowTheRows) {
    const std::string rows = "qwertyuiop";
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(KeyCodeToLetter(16 + i), rows[static_cast<std::size_t>(i)]);
    EXPECT_EQ(KeyCodeToLetter(30), 'a');
    EXPECT_EQ(KeyCodeToLetter(38), 'l');
    EXPECT_EQ(KeyCodeToLetter(44), 'z');
    EXPECT_EQ(KeyCodeToLetter(50), 'm');
    // Codes just before and after the letter rows, such as 15, 26, 39 and 51, give a space, and so
    // do -1 and 0xFFFF, which lie outside the keys.
    for (int code : {0, 2, 15, 26, 29, 39, 43, 51, 124, 0xFFFF, -1})
        EXPECT_EQ(KeyCodeToLetter(code), ' ') << code;
}

TEST_F(MenuPartsTest, KeyNamesAreFixedOrEmpty) {
    // An empty name covers both a key that has none here, such as 59, and a code out of range,
    // such as -3, so a caller cannot tell the two apart by the name.
    const struct {
        int code;
        const char* name;
    } cases[] = {{2, ""},        {26, "["},      {41, "\xE8"},    {43, "\\"},    {71, "numP 7"},
                 {83, "numP ."}, {93, "numP ="}, {107, "Alt Gr"}, {121, "Ctrl"}, {123, "Shift"},
                 {0, ""},        {124, ""},      {0xFFFF, ""},    {59, ""},      {-3, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(KeyCodeToName(c.code), c.name) << c.code;
}

// ---- text fields ----------------------------------------------------------

TEST_F(MenuPartsTest, MaskedFieldKeepsEightTypedCharactersAsStars) {
    TextField f("", 1);
    // An empty masked field shows eight spaces, its full length, and not an empty string.
    EXPECT_EQ(f.shownText, "        ");
    f.AppendChar('x');
    EXPECT_TRUE(f.typedText.empty()) << "inactive";
    f.active = 1;
    for (char ch : {'a', 'B', ' '})
        f.AppendChar(ch);
    // The typed text keeps the characters as they are, a space included, while the shown text has
    // one star for each.
    EXPECT_EQ(f.typedText, "aB ");
    EXPECT_EQ(f.shownText, "***");
    for (char ch : std::string("cdefg"))
        f.AppendChar(ch);
    EXPECT_EQ(f.typedText.size(), 8u);
    // The eight places are taken, 3 + 5, so this character is dropped without moving the others.
    f.AppendChar('h');
    EXPECT_EQ(f.typedText, "aB cdefg");
    // One deletion more than there are characters: the ninth meets an empty text and must leave it
    // empty.
    for (int i = 0; i < 9; ++i)
        f.DeleteLastChar();
    EXPECT_TRUE(f.typedText.empty());
    EXPECT_EQ(f.shownText, "        ");
    EXPECT_TRUE(f.rendered.Empty());
    f.AppendChar('q');
    EXPECT_EQ(f.shownText, "*");
    f.Reset();
    EXPECT_TRUE(f.typedText.empty());
    // Reset clears the text but leaves the field active, so typing can go on at once.
    EXPECT_EQ(f.active, 1);
    f.SetText("0123456789");
    EXPECT_EQ(f.typedText, "01234567");
    EXPECT_EQ(f.shownText, "********");
}

TEST_F(MenuPartsTest, PlainFieldShowsTwelveCharacters) {
    TextField f("Backspace", 0);
    EXPECT_EQ(f.shownText, "Backspace");
    f.active = 1;
    for (char ch : std::string("1234"))
        f.AppendChar(ch);
    // Nine letters leave room for three of the four digits, so the 4 is lost.
    EXPECT_EQ(f.shownText, "Backspace123");
    f.SetText("a long slot text here");
    EXPECT_EQ(f.shownText, "a long slot ");
    // On a plain field Reset leaves the shown text alone, unlike on a masked one.
    f.Reset();
    EXPECT_EQ(f.shownText, "a long slot ");
}

TEST_F(MenuPartsTest, FieldHighlightRisesWhileActive) {
    TextField f("", 1);
    f.active = 1;
    Step(0.4);
    f.Draw();
    // The highlight changes by 1.5 a second: 0.4 s gives 0.6, a second frame stops at 1, and one
    // frame without the field active takes it back to 0.4.
    EXPECT_FLOAT_EQ(f.highlight, 0.6f);
    f.Draw();
    EXPECT_EQ(f.highlight, 1.0f);
    f.active = 0;
    f.Draw();
    EXPECT_FLOAT_EQ(f.highlight, 0.4f);
    f.Dim(0.5f);
    Step(0.25);
    f.Draw();
    // Dim sets a target that the brightness approaches by 1 a second, from 1 to 0.75 in this frame
    // and then to 0.5, where it stays.
    EXPECT_FLOAT_EQ(f.brightness, 0.75f);
    f.Draw();
    f.Draw();
    EXPECT_FLOAT_EQ(f.brightness, 0.5f);
}

// ---- the skin -------------------------------------------------------------

TEST_F(MenuPartsTest, TheSkinLoadsTwentySevenPicturesInOrder) {
    LoadSkin();
    for (int i = 0; i < MENU_SKIN_COUNT; ++i) {
        // The place in the table is the place in the skin, so the file table and the SKIN_
        // constants have to keep the same order.
        const Picture* p = Menu.skin[static_cast<std::size_t>(i)];
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Name(), MENU_SKIN_FILES[i].name);
        EXPECT_EQ(p->fileName, MENU_SKIN_FILES[i].file) << i;
    }
    // Two pictures share one name here, so a name alone does not pick a skin picture; the index
    // does.
    EXPECT_EQ(Menu.skin[SKIN_BACK]->Name(), Menu.skin[SKIN_BACK_HIGHLIGHT]->Name());
    EXPECT_NE(Menu.skin[SKIN_BACK], Menu.skin[SKIN_BACK_HIGHLIGHT]);
    EXPECT_EQ(Menu.skin[SKIN_POINTER]->texture.surface.width, 32u);
    EXPECT_EQ(DataDirectory, "datas/Menus/");
    EXPECT_NE(Menu.pointer, nullptr);
    EXPECT_EQ(Menu.closing, 0);
    for (platform::Font* f : Menu.fonts)
        EXPECT_NE(f, nullptr);
}

TEST_F(MenuPartsTest, RegistriesPutTheNewestFirstAndMatchExactly) {
    LoadSkin();
    ChoiceSet* a = CreateChoiceSet("itemQ", 2);
    ChoiceSet* b = CreateChoiceSet("itemQ", 3);
    CreateChoiceSet("itemReso", 1);
    // Both sets stay registered under the same name, and the search meets the newer one first,
    // which hides the older. Neither another case nor the beginning of a name is a match.
    EXPECT_EQ(FindChoiceSet("itemQ"), b);
    EXPECT_NE(FindChoiceSet("itemQ"), a);
    EXPECT_EQ(FindChoiceSet("itemq"), nullptr);
    EXPECT_EQ(FindChoiceSet("item"), nullptr);
    auto* first = new Picture();
    auto* second = new Picture();
    RegisterMenuPicture(first);
    RegisterMenuPicture(second);
    EXPECT_EQ(Menu.pictures.Head(), second);
    // Registering puts a picture in front and links it to the former head.
    EXPECT_EQ(second->next, first);
    LoadMenuSkin();
    EXPECT_EQ(FindChoiceSet("itemReso"), nullptr) << "a new build empties the registries";
    EXPECT_EQ(Menu.pictures.Head(), nullptr);
}

} // namespace
} // namespace brask_test
