// Pictures and sprites drawn on the recorded device: sizes, the alpha curve,
// the timed changes, the rotated square, each blend mode's states and the
// material's flags around a draw.
#include <cmath>

#include "frontend/sprites/picture.h"
#include "frontend/sprites/sprite.h"
#include "tests/frontend/sprites/frontend_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::BatchVertex;

// Checks sprite drawing end to end: a test writes a picture file, puts it in the list, binds it to
// the sprite, draws, and reads back the vertices or state lines the device recorded. The fixture
// keeps one list and one sprite, so a test that changes fade, angle or scale carries that change
// into its later draws. A draw also advances the running timed changes by FrameTime, which makes
// the number of draws part of the expected values. Positions and sizes are fractions of the
// display, 800 by 600 unless a test sets another.
class SpriteTest : public FrontendTest {
  protected:
    // A sprite bound to a new picture of that size.
    Sprite& Bound(std::uint32_t w, std::uint32_t h, const std::string& file = "pic.tga") {
        WritePicture(file, PlainPicture(w, h, 0xFFFFFF));
        pictures.Add("pic", file);
        // The list puts new pictures in front, so its head is the picture added on the line above.
        sprite.SetPicture(pictures.Head());
        return sprite;
    }
    // The one draw of the sprite.
    std::vector<BatchVertex> DrawOnce(int mode, float r = 1, float g = 1, float b = 1) {
        // Calls recorded by earlier draws or by the setup would otherwise be counted in the check
        // for exactly one draw.
        Device().ClearCalls();
        sprite.Draw(mode, r, g, b);
        auto draws = Draws();
        EXPECT_EQ(draws.size(), 1u);
        // A failed EXPECT does not leave the function, so an empty result is returned instead of
        // indexing an empty list; callers can then assert the vertex count.
        return draws.empty() ? std::vector<BatchVertex>{} : draws[0];
    }
    // Members are destroyed in reverse order, so the sprite goes before the pictures whose
    // material it points to.
    PictureList pictures;
    Sprite sprite;
};

TEST_F(SpriteTest, PicturesTakeTheirMaterialFromTheFileName) {
    WritePicture("&glow.tga", PlainPicture(16, 8, 0xFF0000));
    WritePicture("plain.tga", PlainPicture(400, 300, 0x00FF00));
    Picture alpha("Glow", "&glow.tga");
    Picture plain("Plain", "plain.tga");
    // The two flag words differ only in the lowest bit, which the leading & of the file name turns
    // on.
    EXPECT_EQ(alpha.material.flags, 0x2003u);
    EXPECT_EQ(plain.material.flags, 0x2002u);
    EXPECT_EQ(plain.material.alphaRef, 127);
    EXPECT_EQ(plain.material.texture, &plain.texture);
    EXPECT_EQ(plain.material.diffuse.r + plain.material.diffuse.g + plain.material.diffuse.b +
                  plain.material.diffuse.a,
              4.0f);
    EXPECT_EQ(plain.Name(), "Plain");
    // The fractions are taken against 800 by 600: 400 / 800 and 300 / 600 both give 0.5.
    EXPECT_FLOAT_EQ(plain.GetWidthFraction(), 0.5f);
    EXPECT_FLOAT_EQ(plain.GetHeightFraction(), 0.5f);
    EXPECT_EQ(alpha.Surface().width, 16u);

    Picture empty;
    EXPECT_EQ(empty.material.flags, 0x2002u);
    EXPECT_EQ(empty.material.texture, nullptr);
    empty.Reload(); // nothing to load
    EXPECT_EQ(empty.Surface().surface, nullptr);
    // A default picture has no texture in its material until this call points it at the picture's
    // own texture field, even though no surface was loaded.
    empty.BindSurface();
    EXPECT_EQ(empty.material.texture, &empty.texture);

    // A missing file is the 32 x 32 checkerboard.
    Picture missing("None", "absent.tga");
    EXPECT_EQ(missing.Surface().width, 32u);
    EXPECT_EQ(missing.Surface().height, 32u);
    // The fallback is measured like a loaded picture: 32 / 800 = 0.04.
    EXPECT_FLOAT_EQ(missing.GetWidthFraction(), 0.04f);
}

TEST_F(SpriteTest, PictureListsAreNewestFirstAndFindByExactName) {
    WritePicture("a.tga", PlainPicture(8, 8, 0));
    Picture* first = pictures.Add("Mhaut", "a.tga");
    // A repeated name is accepted and makes a second entry. The newer one hides the older from
    // Find, which stays reachable through next.
    Picture* second = pictures.Add("Mhaut", "a.tga");
    EXPECT_EQ(pictures.Head(), second);
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(pictures.Find("Mhaut"), second);
    EXPECT_EQ(pictures.Find("mhaut"), nullptr);
    EXPECT_EQ(pictures.Find(""), nullptr);
}

TEST_F(SpriteTest, TheAlphaCurveOnTheDrawnVertices) {
    Bound(64, 64);
    // The curve folds back outside 0 to 1: a fade of 2 is as transparent as 0, and -1 is as opaque
    // as 1. At 0.5 the product 127.5 is cut to 127, not rounded up.
    const struct {
        float fade;
        std::uint32_t alpha;
    } cases[] = {{0.0f, 0}, {1.0f, 255}, {0.5f, 127}, {2.0f, 0}, {-1.0f, 255}};
    for (const auto& c : cases) {
        // No timed fade is running here, so the draw leaves this value alone and each case sees
        // its own fade.
        sprite.fade = c.fade;
        const auto v = DrawOnce(SPRITE_ADDITIVE);
        ASSERT_EQ(v.size(), 6u);
        for (const BatchVertex& k : v)
            EXPECT_EQ(k.diffuse.argb, c.alpha << 24 | 0xFFFFFFu) << c.fade;
    }
}

TEST_F(SpriteTest, SizesAreFractionsOfTheDisplayAtAnyResolution) {
    Bound(400, 300);
    EXPECT_FLOAT_EQ(sprite.width, 0.5f);
    EXPECT_FLOAT_EQ(sprite.height, 0.5f);
    for (const auto& size : {std::pair{640, 480}, std::pair{1024, 768}}) {
        // The sprite is not bound again after the change, so its stored fractions must be scaled
        // at draw time. With width 0.5 around centre 0.5 the edges are 160 and 480 at 640 pixels,
        // and 256 and 768 at 1024.
        DisplayWidth = size.first;
        DisplayHeight = size.second;
        const auto v = DrawOnce(SPRITE_BLEND);
        ASSERT_EQ(v.size(), 6u);
        // Triangles (A, B, C) and (C, A, D): A top left, C bottom right.
        EXPECT_FLOAT_EQ(v[0].x, size.first * 0.25f);
        EXPECT_FLOAT_EQ(v[0].y, size.second * 0.25f);
        EXPECT_FLOAT_EQ(v[2].x, size.first * 0.75f);
        EXPECT_FLOAT_EQ(v[2].y, size.second * 0.75f);
        EXPECT_FLOAT_EQ(v[0].rhw, 0.99999f);
        EXPECT_FLOAT_EQ(v[0].z, 1.0f - 0.99999f);
        EXPECT_EQ(v[0].u1, 0.0f);
        EXPECT_EQ(v[2].u1, 1.0f);
        EXPECT_EQ(v[2].v1, 1.0f);
    }
}

TEST_F(SpriteTest, TextureRectMultipliesTheSizeEachTime) {
    Bound(256, 256);
    // The size starts at 256 / 800 = 0.32 by 256 / 600 = 0.4267, and the rectangle's extent of 0.5
    // by 1 is multiplied in, giving 0.16 wide. The product is stored, so setting the same
    // rectangle again halves the width once more to 0.08.
    sprite.SetTextureRect(0, 0, 0.5f, 1);
    EXPECT_FLOAT_EQ(sprite.width, 0.16f);
    EXPECT_FLOAT_EQ(sprite.height, 0.4266667f);
    sprite.SetTextureRect(0, 0, 0.5f, 1);
    EXPECT_FLOAT_EQ(sprite.width, 0.08f);
    Sprite other;
    // The copy takes over the size already reduced by the rectangle together with the texture
    // limits, so the extent is not applied again.
    other.CopyFrame(sprite);
    EXPECT_EQ(other.width, sprite.width);
    EXPECT_EQ(other.uMax, 0.5f);
    const auto v = DrawOnce(SPRITE_BLEND);
    EXPECT_EQ(v[1].u1, 0.5f); // B (uMax, vMin)
    EXPECT_EQ(v[1].v1, 0.0f);
}

TEST_F(SpriteTest, TimedChangesOvershootByOneStepAndStop) {
    Bound(64, 64);
    FrameTime = 0.3;
    sprite.fade = 1.0f;
    sprite.FadeTo(0.0f, 1.0f);
    // Each draw takes a full step of -1 x 0.3 while time remains. The time left runs 1, 0.7, 0.4,
    // 0.1, -0.2, so the fourth step still runs and passes the target, and the fifth draw changes
    // nothing.
    const float expected[] = {0.7f, 0.4f, 0.1f, -0.2f, -0.2f};
    for (float f : expected) {
        DrawOnce(SPRITE_ADDITIVE);
        EXPECT_NEAR(sprite.fade, f, 1e-5f);
    }
    EXPECT_LT(sprite.fadeTime, 0.0f);
    // The curve is even, so a fade that overshot to -0.2 shows the same alpha as 0.2.
    EXPECT_EQ(SpriteAlpha(-0.2f), SpriteAlpha(0.2f));

    // Scale, move and angle advance alike; a duration of 0 never runs.
    sprite.ScaleTo(2.0f, 3.0f, 0.6f);
    sprite.MoveTo(0.8f, 0.2f, 0.6f);
    sprite.RotateTo(1.0f, 0.6f);
    sprite.FadeTo(5.0f, 0.0f);
    DrawOnce(SPRITE_ADDITIVE);
    // One frame of 0.3 is half of the 0.6 duration, so each value is halfway: scale 1 to 2 gives
    // 1.5, centre 0.5 to 0.8 gives 0.65, angle 0 to 1 gives 0.5.
    EXPECT_NEAR(sprite.scaleX, 1.5f, 1e-5f);
    EXPECT_NEAR(sprite.scaleY, 2.0f, 1e-5f);
    EXPECT_NEAR(sprite.centerX, 0.65f, 1e-5f);
    EXPECT_NEAR(sprite.centerY, 0.35f, 1e-5f);
    EXPECT_NEAR(sprite.angle, 0.5f, 1e-5f);
    // The fade towards 5 had a duration of 0, so no time was left for even one step and the value
    // stays where the first fade ended.
    EXPECT_NEAR(sprite.fade, -0.2f, 1e-5f);

    // Pulsing waits for a running fade.
    sprite.FadeTo(1.0f, 1.0f);
    const float before = sprite.fade;
    sprite.PulseFade(10.0f);
    EXPECT_EQ(sprite.fade, before);
    // Clearing the remaining time by hand ends the fade without a draw, which is what lets the
    // second pulse through.
    sprite.fadeTime = 0.0f;
    sprite.PulseFade(10.0f);
    EXPECT_NEAR(sprite.fade, before + 0.05f, 1e-6f);
}

TEST_F(SpriteTest, AnyAngleDrawsASquareWithTheTopRowAtTheLowerEdge) {
    Bound(400, 150); // 0.5 x 0.25
    // Any angle other than 0 takes the rotated path. This one is small enough that the turn itself
    // disappears in the tolerance of 1e-3, leaving only the shape to be checked.
    sprite.angle = 0.0001f;
    const auto v = DrawOnce(SPRITE_BLEND);
    ASSERT_EQ(v.size(), 6u);
    // The second triangle is C, A, D, so the fourth corner is vertex 5; vertices 3 and 4 repeat C
    // and A.
    const BatchVertex corners[4] = {v[0], v[1], v[2], v[5]}; // A B C D
    // Half the diagonal of the 0.5 by 0.25 frame, about 0.2795. With corners on the 45 degree
    // lines, each lies about 0.198 from the centre on both axes, so the picture's own proportions
    // are lost.
    const float rr = std::sqrt(0.25f * 0.25f + 0.125f * 0.125f);
    for (const BatchVertex& k : corners) {
        const float dx = k.x / WIDTH - 0.5f, dy = k.y / HEIGHT - 0.5f;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), rr, 1e-5f);
        EXPECT_NEAR(std::fabs(dx), rr / std::sqrt(2.0f), 1e-3f); // a square in fractions
    }
    // Screen y grows downwards, so a y above the centre value means lower on the display.
    EXPECT_GT(corners[0].y, HEIGHT * 0.5f); // A (uMin, vMin) below the centre
    EXPECT_GT(corners[1].y, HEIGHT * 0.5f);
    EXPECT_EQ(corners[0].v1, 0.0f);

    // Exactly 0 returns to the upright path, which keeps the real sides: left 0.5 - 0.25 and top
    // 0.5 - 0.125.
    sprite.angle = 0.0f;
    const auto upright = DrawOnce(SPRITE_BLEND);
    EXPECT_FLOAT_EQ(upright[0].x, WIDTH * 0.25f);
    EXPECT_FLOAT_EQ(upright[0].y, HEIGHT * 0.375f);
}

TEST_F(SpriteTest, ColoursScaleClampAndDarkenByTheRawFade) {
    Bound(64, 64);
    sprite.fade = 0.5f;
    // In this mode the fade goes into the colour channels, 0.5 x 255 cut to 7F, while the alpha
    // stays full.
    EXPECT_EQ(DrawOnce(SPRITE_DARKEN)[0].diffuse.argb, 0xFF7F7F7Fu);
    sprite.fade = 1.0f;
    // Both out-of-range inputs end at FF: 2 is limited to full, and -1 also comes out as full red,
    // not as 0.
    EXPECT_EQ(DrawOnce(SPRITE_BLEND, -1.0f, 0.5f, 2.0f)[0].diffuse.argb, 0xFFFF7FFFu);
    EXPECT_EQ(DrawOnce(SPRITE_BLEND, 0.25f, 0.0f, 1.0f)[0].diffuse.argb, 0xFF3F00FFu);
}

TEST_F(SpriteTest, EachModeSetsItsBlendFactorsAndAlphaOperation) {
    Bound(64, 64);
    // With SELECTARG2 the alpha comes from the vertex colour alone; MODULATE in mode 2 multiplies
    // it with the texture's alpha.
    const struct {
        int mode;
        const char *source, *destination, *alphaOp;
    } cases[] = {
        {0, "SRCALPHA", "ONE", "SELECTARG2"},
        {1, "ZERO", "INVSRCCOLOR", "SELECTARG2"},
        {2, "SRCALPHA", "INVSRCALPHA", "MODULATE"},
        {3, "SRCALPHA", "INVSRCALPHA", "SELECTARG2"},
        {4, "SRCALPHA", "INVSRCALPHA", "SELECTARG2"},
        {5, "INVSRCALPHA", "ONE", "SELECTARG2"},
        {6, "", "", "SELECTARG1"},
    };
    for (const auto& c : cases) {
        // Mode 4 leaves the sprite without a material, so the picture has to be bound again before
        // each mode or the modes after it would draw nothing.
        sprite.SetPicture(pictures.Head());
        Device().ClearCalls();
        sprite.Draw(c.mode, 1, 1, 1);
        const auto lines = StateLines();
        EXPECT_EQ(LastValue(lines, "SRCBLEND"), c.source) << c.mode;
        EXPECT_EQ(LastValue(lines, "DESTBLEND"), c.destination) << c.mode;
        EXPECT_EQ(LastValue(lines, "stage0.ALPHAOP"), c.alphaOp) << c.mode;
        EXPECT_EQ(LastValue(lines, "stage0.ALPHAARG2"), c.mode == 6 ? "" : "DIFFUSE") << c.mode;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "draw 6"), 1) << c.mode;
        // Only the untextured mode draws without the picture; textured ones clamp (flag 0x10).
        EXPECT_EQ(LastValue(lines, "texture0"), c.mode == 4 ? "none" : "set") << c.mode;
        if (c.mode != 4) {
            EXPECT_EQ(LastValue(lines, "stage0.ADDRESSU"), "CLAMP") << c.mode;
        }
    }
}

TEST_F(SpriteTest, TheMaterialsFlagsArePutBackAndModeFourLeavesNoMaterial) {
    WritePicture("&alpha.tga", PlainPicture(32, 32, 0xFFFFFF));
    Picture* picture = pictures.Add("A", "&alpha.tga");
    sprite.SetPicture(picture);
    // Mode 4 is left out because it would drop the material the following rounds need.
    for (int mode : {0, 1, 2, 3, 5, 6}) {
        Device().ClearCalls();
        sprite.Draw(mode, 1, 1, 1);
        const auto lines = StateLines();
        EXPECT_EQ(picture->material.flags, 0x2003u) << mode;
        if (mode == 2) {
            // 0xA011 during the draw: the alpha test at the new reference.
            EXPECT_EQ(LastValue(lines, "ALPHAREF"), "20");
            // Unlike the flags, the new reference is not put back: 20 stays in the picture's
            // material after the draw.
            EXPECT_EQ(picture->material.alphaRef, 20);
        }
    }
    sprite.Draw(SPRITE_UNTEXTURED, 0, 0, 0);
    EXPECT_EQ(sprite.material, nullptr);
    // Dropping the material only clears the sprite's pointer; the picture's own flags are
    // untouched.
    EXPECT_EQ(picture->material.flags, 0x2003u);
}

TEST_F(SpriteTest, ASpriteWithoutAMaterialDrawsOnlyUntextured) {
    sprite.SetPicture(nullptr);
    // Without a picture the sprite covers the whole display, so the untextured draw below runs
    // from 0 to 800.
    EXPECT_EQ(sprite.width, 1.0f);
    EXPECT_EQ(sprite.texture, nullptr);
    FrameTime = 0.5;
    sprite.FadeTo(0.0f, 1.0f);
    for (int mode : {0, 1, 2, 3, 5, 6}) {
        Device().ClearCalls();
        sprite.Draw(mode, 1, 1, 1);
        EXPECT_TRUE(Draws().empty()) << mode;
    }
    const auto v = DrawOnce(SPRITE_UNTEXTURED, 0, 0, 0);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 0.0f);
    EXPECT_FLOAT_EQ(v[2].x, 800.0f);
}

TEST_F(SpriteTest, HitTestIsStrictOnEveryEdge) {
    Bound(160, 120); // 0.2 x 0.2
    // Half of 0.2 on each side puts the edges at 0.4 and 0.6; points exactly on them are outside.
    sprite.centerX = 0.5f;
    sprite.centerY = 0.5f;
    EXPECT_TRUE(sprite.HitTest(0.5f, 0.5f));
    EXPECT_TRUE(sprite.HitTest(0.599f, 0.401f));
    for (const auto& p :
         {std::pair{0.6f, 0.5f}, std::pair{0.4f, 0.5f}, std::pair{0.5f, 0.6f}, std::pair{0.5f, 0.4f}})
        EXPECT_FALSE(sprite.HitTest(p.first, p.second)) << p.first << ", " << p.second;
    // The scale counts in the hit area: a half width of 0.1 x 2 moves the right edge to 0.7, so
    // 0.65 is now inside.
    sprite.scaleX = 2.0f;
    EXPECT_TRUE(sprite.HitTest(0.65f, 0.5f));
}

TEST_F(SpriteTest, DriftingLeavesOneSideFullyBeforeReenteringTheOther) {
    Bound(160, 120); // 0.2 x 0.2
    FrameTime = 0.5;
    // A step is speed x FrameTime = 0.025. The centre may run from -0.1 to 1.1, half a sprite past
    // either side, and wraps by that span of 1.2: 1.115 - 1.2 = -0.085, and -0.115 + 1.2 = 1.085.
    // The excess is kept, so the motion stays even.
    const struct {
        bool alongX;
        float start, speed, expected;
    } cases[] = {
        {true, 1.09f, 0.05f, -0.085f}, // 1.115 is past 1.1
        {true, 1.07f, 0.05f, 1.095f},  // 1.095 is not
        {true, -0.09f, -0.05f, 1.085f}, {false, 1.09f, 0.05f, -0.085f}, {false, -0.09f, -0.05f, 1.085f},
    };
    for (const auto& c : cases) {
        // Each drift call also moves the fade by 0.01, so it has to start from 1 again for every
        // case to end at 1.01.
        sprite.fade = 1.0f;
        sprite.centerX = c.alongX ? c.start : 0.3f;
        sprite.centerY = c.alongX ? 0.3f : c.start;
        if (c.alongX)
            sprite.DriftX(0.0f, 1.0f, c.speed, 2.0f);
        else
            sprite.DriftY(0.0f, 1.0f, c.speed, 2.0f);
        EXPECT_NEAR(c.alongX ? sprite.centerX : sprite.centerY, c.expected, 1e-5f) << c.start;
        EXPECT_FLOAT_EQ(c.alongX ? sprite.centerY : sprite.centerX, 0.3f);
        EXPECT_NEAR(sprite.fade, 1.01f, 1e-6f);
    }
}

TEST_F(SpriteTest, ReleaseReloadAndRestoreDrawTheSameFrame) {
    WritePicture("grid.tga", TgaPicture(64, 64, [](std::uint32_t x, std::uint32_t y) {
                     return ((x / 8 + y / 8) & 1) ? 0xFF8000u : 0x2040FFu;
                 }));
    Picture* picture = pictures.Add("Grid", "grid.tga");
    // Sets the whole sprite state again on each call, so the picture's surface is the only thing
    // that can differ between the three frames.
    auto frame = [&] {
        Zarngen::VertexBatch.BeginScene();
        sprite.SetPicture(picture);
        sprite.centerX = 0.3f;
        sprite.scaleX = sprite.scaleY = 3.0f;
        sprite.Draw(SPRITE_BLEND, 1, 1, 1);
        return Frame();
    };
    const auto first = frame();
    picture->ReleaseSurface();
    EXPECT_EQ(picture->Surface().surface, nullptr);
    picture->Reload();
    const auto reloaded = frame();
    // Restore is called here with the surface still loaded, while Reload above followed a release.
    picture->Restore();
    const auto restored = frame();
    EXPECT_EQ(first, reloaded);
    EXPECT_EQ(first, restored);
    // Row 300, column 240 is the sprite's centre: 0.3 x 800 across and 0.5 x 600 down. Without
    // this check three equally empty frames would pass.
    const std::uint16_t orange = first[static_cast<std::size_t>(300) * WIDTH + 240];
    EXPECT_NE(orange, 0); // the picture is there
}

} // namespace
} // namespace brask_test
