// Timed character effects: each kind's frames and end values, and when they
// do not advance.
#include <gtest/gtest.h>

#include "game/session/character_effects.h"
#include "platform/system/game_random.h"
#include "tests/game/session/hero_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::CVector3;

// Drives UpdateCharacterEffects without the combat code. Placed must come before Start, because
// Start copies the position, flags and control mode that the character has at that moment.
class CharacterEffectTest : public HeroTest {
  protected:
    // Starts the effect with the fields the combat code's start sets.
    Perso& Start(int slot, int kind, float seconds) {
        Perso& p = TabPerso[slot];
        p.Effect = kind;
        p.EffectTime = 0.0f;
        p.EffectDuration = seconds;
        if (kind == EFFECT_RISE || kind == EFFECT_SINK) {
            p.EffectPoint = p.Pos;
            // The flags are saved before F_NOCOL is added and the control mode before it becomes
            // manual. In the other order the end of the effect would restore the temporary state.
            p.EffectSavedFlags = p.Flags;
            p.EffectSavedCtrl = p.Ctrl;
            p.Flags |= F_NOCOL;
            p.Ctrl = CTRL_MANUAL;
        } else if (kind == EFFECT_GROW) {
            p.ScaleOn = 1;
            // Growing runs from ShrinkScale to GrowScale and shrinking the other way, so a test
            // must set both fields before it calls Start.
            p.Scale = p.ShrinkScale;
        } else if (kind == EFFECT_SHRINK) {
            p.ScaleOn = 1;
            p.Scale = p.GrowScale;
        } else if (kind == EFFECT_FADE_IN) {
            p.Flags |= F_VISIBLE;
            // Transpa is 1 for fully transparent and 0 for opaque, so fading in starts at 1, with
            // the character already flagged visible.
            p.Transpa = 1.0f;
        } else if (kind == EFFECT_FADE_OUT) {
            p.Transpa = 0.0f;
        }
        return p;
    }
    Perso& Placed(int slot, CVector3 at) {
        Perso& p = MakeCharacter(slot, {A_STAT});
        // Replaces the default flags, so that the tests start from a known set.
        p.Flags = F_VISIBLE;
        p.Ctrl = CTRL_AUTO;
        PlacePersoAt(slot, at);
        return p;
    }
};

// The low point has the larger y, 200 above the start value. The offset is 200 * (1 - r): 150
// after a quarter of the second, 100 after half and 0 at the end.
TEST_F(CharacterEffectTest, RiseStartsNearTheLowPointAndEndsAtTheStartWithFlagsRestored) {
    Perso& p = Placed(3, {10.0f, -50.0f, 20.0f});
    const std::uint32_t before = p.Flags;
    Start(3, EFFECT_RISE, 1.0f);
    FrameTime = 0.25;
    UpdateCharacterEffects();
    EXPECT_FLOAT_EQ(p.Pos.y, -50.0f + 150.0f); // 200 below, a quarter back up
    EXPECT_FLOAT_EQ(p.Pos.x, 10.0f);
    UpdateCharacterEffects();
    EXPECT_FLOAT_EQ(p.Pos.y, -50.0f + 100.0f);
    // The end writes back the saved flags as a whole, so a flag set while the effect runs is lost
    // with F_NOCOL.
    p.Flags |= F_DEAD; // changed by others meanwhile
    UpdateCharacterEffects();
    UpdateCharacterEffects();
    EXPECT_EQ(p.Effect, -1);
    EXPECT_FLOAT_EQ(p.Pos.y, -50.0f);
    EXPECT_EQ(p.Flags, before);
    EXPECT_EQ(p.Ctrl, CTRL_AUTO);
}

// The offset is 200 * r, so one step of 0.125 out of 0.5 seconds gives 50. The end keeps the full
// 200 but gives the control mode back, and a further update moves nothing because Effect is -1 by
// then.
TEST_F(CharacterEffectTest, SinkGoesDownAndStaysAtTheLowPoint) {
    Perso& p = Placed(3, {0.0f, 0.0f, 0.0f});
    Start(3, EFFECT_SINK, 0.5f);
    FrameTime = 0.125;
    UpdateCharacterEffects();
    EXPECT_FLOAT_EQ(p.Pos.y, 50.0f);
    for (int i = 0; i < 3; ++i)
        UpdateCharacterEffects();
    EXPECT_EQ(p.Effect, -1);
    EXPECT_FLOAT_EQ(p.Pos.y, 200.0f);
    EXPECT_EQ(p.Ctrl, CTRL_AUTO);
    UpdateCharacterEffects();
    EXPECT_FLOAT_EQ(p.Pos.y, 200.0f);
}

// Values run linearly between the two ends: halfway between 0.25 and 1.0 is 0.625 in both
// directions. F_VISIBLE is dropped only by the fade-out, and only when it ends.
TEST_F(CharacterEffectTest, ScaleAndFadeKindsFramesAndEndValues) {
    struct Case {
        int kind;
        float half;   // the value at r = 0.5
        float end;    // the value at the end
        bool scale;   // Scale, else Transpa
        bool visible; // F_VISIBLE at the end
    };
    const Case cases[] = {
        {EFFECT_GROW, 0.625f, 1.0f, true, true},
        {EFFECT_SHRINK, 0.625f, 0.25f, true, true},
        {EFFECT_FADE_IN, 0.5f, 0.0f, false, true},
        {EFFECT_FADE_OUT, 0.5f, 1.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each case builds its character in slot 4 again, and Placed appends a bone without
        // clearing the slot.
        ResetCharacterTable();
        Perso& p = Placed(4, {0.0f, 0.0f, 0.0f});
        p.ShrinkScale = 0.25f;
        p.GrowScale = 1.0f;
        Start(4, c.kind, 1.0f);
        FrameTime = 0.5;
        UpdateCharacterEffects();
        EXPECT_FLOAT_EQ(c.scale ? p.Scale : p.Transpa, c.half);
        EXPECT_EQ(p.Effect, c.kind);
        UpdateCharacterEffects();
        EXPECT_EQ(p.Effect, -1);
        EXPECT_FLOAT_EQ(c.scale ? p.Scale : p.Transpa, c.end);
        // The end also switches ScaleOn off, while Scale keeps its last value.
        if (c.scale) {
            EXPECT_EQ(p.ScaleOn, 0);
        }
        EXPECT_EQ((p.Flags & F_VISIBLE) != 0, c.visible);
    }
}

// A duration of 0 must finish in the first update without using elapsed time over duration as a
// ratio, which would divide by zero. The end values and the restored flags still have to be
// applied.
TEST_F(CharacterEffectTest, DurationZeroEndsInTheFirstFrameWithTheEndValuesOnly) {
    Perso& rise = Placed(3, {0.0f, 10.0f, 0.0f});
    const std::uint32_t before = rise.Flags;
    Start(3, EFFECT_RISE, 0.0f);
    Perso& fade = Placed(5, {0.0f, 0.0f, 0.0f});
    Start(5, EFFECT_FADE_OUT, 0.0f);
    FrameTime = 0.01;
    UpdateCharacterEffects();
    EXPECT_EQ(rise.Effect, -1);
    EXPECT_FLOAT_EQ(rise.Pos.y, 10.0f);
    EXPECT_EQ(rise.Flags, before);
    EXPECT_EQ(rise.Ctrl, CTRL_AUTO);
    EXPECT_EQ(fade.Effect, -1);
    EXPECT_FALSE(fade.Flags & F_VISIBLE);
    EXPECT_EQ(fade.Transpa, 1.0f);
}

// Effect time advances only with a FrameTime above zero and only on a character without F_UNVALID.
// An effect held back this way is kept, not cancelled: once the flag is cleared, it goes on from
// 0.
TEST_F(CharacterEffectTest, PausedAndInvalidCharactersDoNotAdvance) {
    Perso& paused = Placed(3, {0.0f, 0.0f, 0.0f});
    Start(3, EFFECT_FADE_IN, 1.0f);
    FrameTime = 0.0;
    UpdateCharacterEffects();
    EXPECT_EQ(paused.EffectTime, 0.0f);
    EXPECT_EQ(paused.Effect, EFFECT_FADE_IN);

    Perso& frozen = Placed(4, {0.0f, 0.0f, 0.0f});
    Start(4, EFFECT_FADE_OUT, 1.0f);
    frozen.Flags |= F_UNVALID;
    FrameTime = 0.5;
    UpdateCharacterEffects();
    EXPECT_EQ(frozen.EffectTime, 0.0f);
    frozen.Flags &= ~F_UNVALID;
    UpdateCharacterEffects();
    EXPECT_EQ(frozen.EffectTime, 0.5f);

    Perso& other = Placed(6, {0.0f, 0.0f, 0.0f});
    // The slot holds a kind outside the known ones, and the update must pass over it without
    // touching its timer.
    other.Effect = 9; // unknown kinds count as none
    UpdateCharacterEffects();
    EXPECT_EQ(other.EffectTime, 0.0f);
}

// The smallest and largest of 200000 draws must equal the bounds, which shows both that the ends
// can be reached and that no draw lies beyond them. The fixed seed makes the run repeatable.
TEST(RandomRange, ReachesBothEndsAndStaysInside) {
    platform::GameSeed(1);
    // Both start outside the range on the wrong side, so the first draw replaces them.
    float lo = 10.0f, hi = -10.0f;
    for (int i = 0; i < 200000; ++i) {
        const float v = RandomRange(-2.0f, 3.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_FLOAT_EQ(lo, -2.0f);
    EXPECT_FLOAT_EQ(hi, 3.0f);
    platform::GameSeed(1);
}

} // namespace
} // namespace brask_test
