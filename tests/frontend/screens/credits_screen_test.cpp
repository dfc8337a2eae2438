// The credits: the roll's rise and restart, the blur of its items near the
// edges, the background's passes and dark middle, the content's order, and
// the screen's fades, keys and timers from the menu and at the game's end.
#include <tuple>

#include "frontend/screens/credits_content.h"
#include "tests/frontend/screens/credits_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::BatchVertex;

// ---- the roll --------------------------------------------------------------------------------

TEST(CreditsRollTest, ItemsRiseByTheirSumPlusOneDisplayThenStartAgain) {
    // The gaps sum to 0.6 of the display's height, and Restart stacks them below its bottom edge:
    // the first centre is 1 + 0.1 / 2 = 1.05, the third 1 + 0.3 + 0.3 / 2 = 1.45. Over the
    // duration they rise by 0.6 + 1 = 1.6, so the third ends at -0.15, its lower edge on the top
    // of the display.
    CreditsRoll roll;
    OverlayItem* items[3] = {roll.AddGap(0.1f), roll.AddGap(0.2f), roll.AddGap(0.3f)};
    roll.duration = CREDITS_DURATION;
    roll.Restart();
    EXPECT_FLOAT_EQ(roll.totalHeight, 0.6f);
    const float start[3] = {1.05f, 1.2f, 1.45f};
    const float end[3] = {-0.55f, -0.4f, -0.15f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(items[i]->centerY, start[i]) << i;
        EXPECT_FLOAT_EQ(items[i]->centerX, 0.5f);
    }
    // An eighth of a second has an exact binary value, so 1480 steps take the timer from 185 to
    // exactly zero with no rounding left over.
    FrameTime = 0.125;
    for (int frame = 0; frame < 1480; ++frame) // 185 s
        roll.Update();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(items[i]->centerY, end[i], 1e-4f) << i;
    EXPECT_FLOAT_EQ(roll.restartTimer, 0.0f);
    // A timer at zero does not restart the roll yet: this update still moves the items past their
    // end, and the one after it puts them back at the start with a full timer.
    roll.Update(); // the timer runs out
    EXPECT_LT(items[0]->centerY, end[0]);
    roll.Update();
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(items[i]->centerY, start[i]) << i;
    EXPECT_FLOAT_EQ(roll.restartTimer, CREDITS_DURATION);
    // This test has no fixture to reset the global frame time, so it puts it back itself for the
    // tests that follow.
    FrameTime = 0.0;
}

// The cases fit one rule: the count is 200 times the distance past 0.9, or past 0.1 at the top,
// cut to a whole number, and the divisor is 1 + 1.3 x count. At 0.9375 the distance 0.0375 gives
// 7.5, so 7 copies, and 1 + 9.1 = 10.1. The two limits themselves give no blur.
TEST(CreditsRollTest, BlurCountAndFadeDivisorByHeight) {
    const struct {
        float y;
        int count;
        float divisor;
    } cases[] = {{0.95f, 10, 14.0f}, {0.5f, 0, 1.0f},   {0.9f, 0, 1.0f},     {0.1f, 0, 1.0f},
                 {0.05f, 10, 14.0f}, {0.925f, 5, 7.5f}, {0.9375f, 7, 10.1f}, {0.0625f, 7, 10.1f},
                 {1.0f, 20, 27.0f},  {0.0f, 20, 27.0f}};
    for (const auto& c : cases) {
        const OverlayBlur blur = OverlayBlurAt(c.y);
        EXPECT_EQ(blur.count, c.count) << c.y;
        EXPECT_FLOAT_EQ(blur.divisor, c.divisor) << c.y;
    }
}

// At 0.95 the blur count is 10, and the text draws once in place and then in ten pairs of copies,
// 1 + 20 = 21 quads. The quad in place has half the fade of a copy, 0.5 / 14 against 1 / 14.
TEST_F(CreditsTest, NearTheBottomATextSmearsIntoTwentyCopiesInTheMiddleItDrawsOnce) {
    platform::FontDesc d;
    d.height = 16;
    d.faceName = CREDITS_FONT_FACE;
    platform::Font* font = platform::CreateFont(d);
    OverlayItem text("Engine core", font, CREDITS_LINE_SIZE);
    ASSERT_GT(text.width, 0.0f);
    ASSERT_GT(text.height, 0.0f);
    EXPECT_LT(text.right, 1.0f);
    EXPECT_LT(text.left, text.right);

    text.SetPosition(0.5f, 0.95f);
    Draws();
    text.Update();
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 21u);
    EXPECT_EQ(Alpha(draws[0][0]), static_cast<std::uint32_t>(SpriteAlpha(0.5f / 14.0f)));
    EXPECT_NEAR(CentreX(draws[0]), 400.0f, 1e-3f);
    for (int i = 0; i < 20; ++i) {
        // The copies come in pairs, right before left, each pair 2 pixels farther out: copies 0
        // and 1 are centred at 402 and 398, copies 18 and 19 at 420 and 380.
        const float k = static_cast<float>(i / 2 + 1) * 2.0f; // 0.0025 of 800 pixels
        EXPECT_NEAR(CentreX(draws[1 + i]), i % 2 == 0 ? 400.0f + k : 400.0f - k, 1e-3f) << i;
        EXPECT_EQ(Alpha(draws[1 + i][0]), static_cast<std::uint32_t>(SpriteAlpha(1.0f / 14.0f))) << i;
        EXPECT_NEAR(draws[1 + i][0].y, draws[0][0].y, 1e-4f);
    }

    text.SetPosition(0.5f, 0.5f);
    text.Update();
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(Alpha(draws[0][0]), static_cast<std::uint32_t>(SpriteAlpha(0.5f)));
    platform::DeleteFont(font);
}

// A picture differs from a text in its fade: in the middle it draws at 255 where a text draws at
// half, and near the edge its quad in place has the same 1 / 14 as the copies. Its size is a share
// of the display, so 128 pixels are 0.16 of the width.
TEST_F(CreditsTest, APictureDrawsAtFullFadeAndNothingDrawsOffTheDisplayButItemsStillMove) {
    CreditsRoll roll;
    Picture* picture = roll.AddPicture("CrTeam01", "cr_team01.tga");
    OverlayItem* item = roll.AddPictureItem(picture);
    EXPECT_FLOAT_EQ(item->width, 128.0f / 800.0f);
    EXPECT_FLOAT_EQ(item->height, 128.0f / 600.0f);
    item->SetPosition(0.5f, 0.5f);
    Draws();
    item->Update();
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(Alpha(draws[0][0]), 255u);

    item->SetPosition(0.5f, 0.95f);
    item->Update();
    draws = Draws();
    ASSERT_EQ(draws.size(), 21u);
    for (const auto& quad : draws)
        EXPECT_EQ(Alpha(quad[0]), static_cast<std::uint32_t>(SpriteAlpha(1.0f / 14.0f)));

    // The top edge starts 0.001 below the display. The update draws nothing, yet leaves that edge
    // back on the display, so whether to draw is judged by the position before the step.
    item->SetPosition(0.5f, 1.0f + item->height / 2.0f + 0.001f);
    item->MoveTo(0.5f, 0.0f, 10.0f);
    FrameTime = 0.5;
    item->Update();
    EXPECT_TRUE(Draws().empty());
    EXPECT_LT(item->centerY, 1.0f + item->height / 2.0f);
    FrameTime = 0.0;
}

// ---- the background --------------------------------------------------------------------------

TEST_F(CreditsTest, TheBackgroundDrawsTwoPassesTheSecondDarkeningAndItsMiddleColumnIsBlack) {
    OpenShowMenus();
    CreditsRoll roll;
    CreditsBackground background(roll.AddPicture(CREDITS_TUNNEL_PICTURE, "map1.tga"),
                                 roll.AddPicture(CREDITS_SHADE_PICTURE, "map.tga"));
    platform::AdvanceTestClockSeconds(7.3);
    StateLines();
    Draws();
    background.Draw();
    const std::vector<std::string> lines = StateLines();
    // The grid has 45 x 32 cells of six vertices, so one pass is a draw of 8640 vertices.
    ASSERT_EQ(std::count(lines.begin(), lines.end(), "draw 8640"), 2);
    // The split falls just after the first pass's draw, so the second list holds the states set
    // between the passes. Blending with ZERO and INVSRCCOLOR multiplies the display by one minus
    // the shade's colour, which can darken but not lighten.
    const auto second = std::find(lines.begin(), lines.end(), "draw 8640") + 1;
    const std::vector<std::string> before(lines.begin(), second), after(second, lines.end());
    EXPECT_EQ(LastValue(after, "SRCBLEND"), "ZERO");
    EXPECT_EQ(LastValue(after, "DESTBLEND"), "INVSRCCOLOR");
    EXPECT_NE(LastValue(before, "SRCBLEND"), "ZERO");

    // Columns are 800 / 45 = 17.8 pixels apart, which puts 22 and 23 at about 391 and 409. Both
    // must be dark for the pixels at 400, between them, to come out black.
    for (int r = 0; r < CREDITS_GRID_ROWS; ++r) {
        for (int c : {22, 23})
            EXPECT_LT(background.Vertex(r, c).grey, 1.0f) << r << "," << c;
        EXPECT_FLOAT_EQ(background.Vertex(r, 45).x, 800.0f);
        EXPECT_FLOAT_EQ(background.Vertex(r, 0).y, static_cast<float>(r) * 600.0f / 32.0f);
    }
    // Frame ends the scene, so it comes after the draw. The mask 0x7FFF drops a pixel's top bit
    // and keeps its three 5-bit colours. The count at x = 20 guards against a frame that is black
    // all over, which would pass the middle check by itself.
    const std::vector<std::uint16_t> frame = Frame();
    int litAtEdge = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        EXPECT_EQ(frame[static_cast<std::size_t>(y) * WIDTH + 400] & 0x7FFF, 0) << "row " << y;
        litAtEdge += (frame[static_cast<std::size_t>(y) * WIDTH + 20] & 0x7FFF) != 0;
    }
    EXPECT_GT(litAtEdge, HEIGHT / 2);
}

TEST_F(CreditsTest, TheShadeIsPushedAwayFromEachLightPointByFourFifths) {
    CreditsBackground background(nullptr, nullptr);
    platform::AdvanceTestClockSeconds(3.0);
    background.Animate();
    const CreditsLight p1 = background.lights[0];
    // At run clock 3: P1 = (cos(2.1882) x 0.47 + 0.7, cos(1.4637) x 0.33 + 0.63).
    EXPECT_NEAR(p1.x, std::cos(3.0f * 0.7294f) * 0.47f + 0.7f, 1e-5f);
    EXPECT_NEAR(background.lights[2].y, (std::cos(3.0f * 0.679f) + 1.0f) * 0.43f, 1e-5f);
    for (const auto& [r, c] : {std::pair{0, 0}, std::pair{16, 22}, std::pair{32, 45}, std::pair{9, 31}}) {
        const CreditsVertex& v = background.Vertex(r, c);
        const float x = v.x / 800.0f, y = v.y / 600.0f;
        float du = 0.0f, dv = 0.0f;
        for (const CreditsLight& p : background.lights) {
            // Dividing by the distance leaves just the direction, so a light pushes by 0.8 whether
            // near or far: one straight to the left of the vertex adds 0.8 to du and nothing to
            // dv. The pushes add up, and the sum is the difference between the vertex's two pairs
            // of texture coordinates.
            const float l = std::hypot(x - p.x, y - p.y);
            du += 0.8f * (x - p.x) / l;
            dv += 0.8f * (y - p.y) / l;
        }
        EXPECT_NEAR(v.ub - v.ua, du, 1e-4f) << r << "," << c;
        EXPECT_NEAR(v.vb - v.va, dv, 1e-4f) << r << "," << c;
    }
}

// ---- the content ------------------------------------------------------------------------------

TEST_F(CreditsTest, TheRollOpensWithTheLogoAndClosesWithTheFanArtGroup) {
    OpenShowMenus();
    BuildCreditsScreen(0);
    CreditsRoll& roll = *Credits.roll;
    int pictures = 0;
    for (Picture* p = roll.FirstPicture(); p; p = p->next, ++pictures)
        EXPECT_FALSE(p->Surface().width == 32 && p->Surface().height == 32) << p->fileName;
    EXPECT_EQ(pictures, CREDITS_PICTURE_COUNT);
    ASSERT_NE(Credits.background, nullptr);
    EXPECT_EQ(Credits.background->picture1, roll.FindPicture("Fcredits"));
    EXPECT_EQ(Credits.background->picture2, roll.FindPicture("Map"));
    EXPECT_EQ(Credits.background->picture1->fileName, "map1.tga");

    std::vector<OverlayItem*> items;
    for (OverlayItem* i = roll.firstItem; i; i = i->next)
        items.push_back(i);
    ASSERT_GT(items.size(), 10u);
    ASSERT_NE(items[0]->sprite, nullptr);
    EXPECT_EQ(items[0]->sprite->material, &roll.FindPicture("CrLogo")->material);
    for (OverlayItem* i : items)
        if (i->sprite) {
            EXPECT_NE(i->sprite->material, nullptr) << "every picture item has its picture";
        }

    // Gap 1, gap 8/600, "Fan Art!", gap, three pictures with their gaps, the closing line.
    const std::size_t n = items.size();
    // The group is read by counting back from the end, so items added before it do not shift these
    // indices, while one added after it does. The pictures are n - 8, n - 6 and n - 4, and the gap
    // after picture k is n - 7 + 2k.
    ASSERT_NE(items[n - 2]->textMap, nullptr);
    EXPECT_EQ(items[n - 2]->textMap->text, "You too, send us your wonderful pictures of our heros");
    const Picture* fan[3] = {roll.FindPicture("CrFan1"), roll.FindPicture("CrFan2"),
                             roll.FindPicture("CrFan3")};
    const float fanGaps[3] = {CREDITS_GAP_SMALL, CREDITS_GAP_SMALL, CREDITS_GAP_GROUP};
    for (int k = 0; k < 3; ++k) {
        OverlayItem* picture = items[n - 8 + 2 * static_cast<std::size_t>(k)];
        ASSERT_NE(picture->sprite, nullptr) << k;
        EXPECT_EQ(picture->sprite->material, &fan[k]->material) << k;
        EXPECT_FLOAT_EQ(items[n - 7 + 2 * static_cast<std::size_t>(k)]->height, fanGaps[k]) << k;
    }
    ASSERT_NE(items[n - 10]->textMap, nullptr);
    EXPECT_EQ(items[n - 10]->textMap->text, "Fan Art!");
    EXPECT_FLOAT_EQ(items[n - 9]->height, CREDITS_GAP_SMALL);
    EXPECT_FLOAT_EQ(items[n - 11]->height, CREDITS_GAP_SMALL);
    EXPECT_FLOAT_EQ(items[n - 12]->height, CREDITS_GAP_SCREEN);

    EXPECT_FLOAT_EQ(roll.duration, 185.0f);
    EXPECT_FLOAT_EQ(roll.restartTimer, 185.0f);
    EXPECT_FLOAT_EQ(Credits.endTimer, 185.0f);
    const platform::FontDesc* heading = platform::GetFontDesc(Credits.headingFont);
    const platform::FontDesc* line = platform::GetFontDesc(Credits.lineFont);
    ASSERT_TRUE(heading && line);
    EXPECT_EQ(heading->faceName, "Calligraph421 BT");
    EXPECT_EQ(std::tuple(heading->height, heading->weight, heading->italic, heading->underline),
              std::tuple(24, 700, 1, 1));
    EXPECT_EQ(std::tuple(line->height, line->weight, line->italic, line->underline),
              std::tuple(16, 700, 1, 0));
}

// The gap is stored in one of two ways: in the row's own gapAfter, or as a Gap row directly behind
// a line whose gapAfter is zero. Headings must use the first.
TEST_F(CreditsTest, EveryHeadingAndGroupLineIsFollowedByItsGap) {
    for (std::size_t i = 0; i < CreditsRows().size(); ++i) {
        const CreditsRow& row = CreditsRows()[i];
        if (row.kind == CreditsRowKind::Heading) {
            EXPECT_FLOAT_EQ(row.gapAfter, CREDITS_GAP_SMALL) << row.text;
        }
        if (row.kind == CreditsRowKind::Gap) {
            EXPECT_EQ(row.text, nullptr);
        }
        if (row.kind == CreditsRowKind::Line && row.gapAfter == 0.0f) {
            // This must stop the test, not just report, because the next line reads row i + 1.
            ASSERT_LT(i + 1, CreditsRows().size()) << "a bare line is followed by a gap";
            EXPECT_EQ(CreditsRows()[i + 1].kind, CreditsRowKind::Gap) << row.text;
        }
    }
}

// ---- the screen ------------------------------------------------------------------------------

TEST_F(CreditsTest, FromTheMenuAKeyInTheFirstTwoSecondsDoesNothingAfterItTheFadeRunsAndTheMenuReturns) {
    OpenAt(160, 120);
    OpenShowMenus();
    OpenCreditsScreen(0);
    ASSERT_TRUE(Credits.task.IsScheduled());
    EXPECT_EQ(Credits.openedAtEnd, 0);
    Run(0.5, 0.1);
    EXPECT_NE(CSoundSystem::CdCurrentTrack, CD_NO_TRACK) << "the credits' CD track was asked for";

    // Enter goes down at 0.5 s and up at 1.7 s, and the run goes on to 2.7 s to show that the
    // early press was dropped rather than kept for later.
    Key(KEY_ENTER, true);
    Run(1.2, 0.1); // held until 1.7 s
    Key(KEY_ENTER, false);
    Run(1.0, 0.1);
    EXPECT_EQ(Credits.exitRequested, 0);

    Key(KEY_ESCAPE, true);
    Run(0.1, 0.1);
    EXPECT_EQ(Credits.exitRequested, 1);
    Key(KEY_ESCAPE, false);
    // Of the 2 s fade out, 1.8 s leave the screen scheduled and the next 0.3 s end it. The menu's
    // task is scheduled by the close and not before, so the two do not run together.
    Run(1.8, 0.1);
    EXPECT_TRUE(Credits.task.IsScheduled()) << "the fade out takes 2 s";
    EXPECT_FALSE(MenuTaskObject.IsScheduled());
    Run(0.3, 0.1);
    EXPECT_FALSE(Credits.task.IsScheduled());
    EXPECT_EQ(Credits.roll, nullptr);
    EXPECT_EQ(Credits.headingFont, nullptr);
    EXPECT_TRUE(MenuTaskObject.IsScheduled());
    EXPECT_EQ(Zarngen::LastKey, 0);
    EXPECT_EQ(CSoundSystem::CdCurrentTrack, CD_NO_TRACK);
}

TEST_F(CreditsTest, TheVeilFadesInOverTwoSecondsAndOutAfterTheRequest) {
    OpenAt(160, 120);
    OpenShowMenus();
    OpenCreditsScreen(0);
    // The last draw of a frame is the veil, an untextured full-display quad.
    auto veilAlpha = []() -> int {
        const auto draws = Draws();
        if (draws.empty() || draws.back().size() != 6) return -1;
        const BatchVertex& v = draws.back()[0];
        if (v.x != 0.0f || v.y != 0.0f || (v.diffuse.argb & 0xFFFFFF) != 0) return -1;
        return static_cast<int>(v.diffuse.argb >> 24);
    };
    Draws();
    Run(0.5, 0.5); // the first frame: fade-in timer 2
    EXPECT_EQ(veilAlpha(), SpriteAlpha(1.0f));
    Run(1.0, 0.5); // timer 1.5, then 1.0
    EXPECT_EQ(veilAlpha(), SpriteAlpha(0.5f));
    Run(1.5, 0.5);
    EXPECT_EQ(veilAlpha(), -1) << "no veil once faded in";
    // While fading out, the veil's alpha is (2 - timer) / 2. The frame after the request draws
    // with the timer at 1.5, giving 0.25, and two more bring it to 0.5, giving 0.75. A fully black
    // frame is still drawn at 0, and the task ends one frame later.
    Key(KEY_ENTER, true);
    Run(0.5, 0.5); // requested at the end of this frame, the fade-out timer at 1.5
    Key(KEY_ENTER, false);
    Run(0.5, 0.5);
    EXPECT_EQ(veilAlpha(), SpriteAlpha(0.25f));
    Run(1.0, 0.5);
    EXPECT_EQ(veilAlpha(), SpriteAlpha(0.75f));
    Run(0.5, 0.5);
    EXPECT_EQ(veilAlpha(), SpriteAlpha(1.0f));
    EXPECT_TRUE(Credits.task.IsScheduled());
    Run(0.5, 0.5);
    EXPECT_FALSE(Credits.task.IsScheduled());
}

// With keys ignored, the close depends on the 185 s timer. Escape goes down at 3 s, past the first
// two seconds, and is still down at 183 s with no request made. By 185.25 s the timer has
// requested the exit itself, and the fade out ends between 187 and 187.5 s.
TEST_F(CreditsTest, OpenedAtTheEndKeysDoNothingAndTheScreenClosesAfterOnePass) {
    OpenAt(160, 120);
    OpenShowMenus();
    OpenCreditsScreen(1);
    EXPECT_EQ(Credits.openedAtEnd, 1);
    Run(3.0, 0.25);
    Key(KEY_ESCAPE, true);
    Run(180.0, 5.0);
    EXPECT_EQ(Credits.exitRequested, 0);
    EXPECT_EQ(CSoundSystem::CdCurrentTrack, CD_NO_TRACK) << "no CD track at the game's end";
    Run(2.25, 0.25); // 185.25 s
    EXPECT_EQ(Credits.exitRequested, 1);
    Run(1.75, 0.25);
    EXPECT_TRUE(Credits.task.IsScheduled());
    Run(0.5, 0.25);
    EXPECT_FALSE(Credits.task.IsScheduled());
    EXPECT_TRUE(MenuTaskObject.IsScheduled());
}

} // namespace
} // namespace brask_test
