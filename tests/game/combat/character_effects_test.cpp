// Character effects: one at a time, and what each kind starts.
#include "game/combat/character_combat.h"

#include "tests/game/combat/effects_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

using CharacterEffectsTest = EffectsTest;

// -1 stands for no effect. While one runs, a new request changes nothing and returns the running
// kind, so the caller can compare the result with what it asked for.
TEST_F(CharacterEffectsTest, ARunningEffectRefusesAnotherAndReturnsItsKind) {
    Perso& p = PlaceCharacter(3, {5.0f, 6.0f, 7.0f});
    p.Effect = -1;
    EXPECT_EQ(StartCharacterEffect(3, 6, 1.0f), 6);
    EXPECT_EQ(p.Effect, 6);
    EXPECT_EQ(StartCharacterEffect(3, 0, 2.0f), 6);
    EXPECT_EQ(p.Effect, 6);
    EXPECT_EQ(UsedEmitters(), 0); // the burst did not start
}

// These three kinds do their work at the start and do not occupy the character, so kind 7 can
// follow without a reset.
TEST_F(CharacterEffectsTest, FlamesAndCameraCutsLeaveNoneRunning) {
    Perso& p = PlaceCharacter(3, {0.0f, 0.0f, 0.0f});
    for (int kind : {2, 3, 8}) {
        p.Effect = -1;
        StartCharacterEffect(3, kind, 1.0f);
        EXPECT_EQ(p.Effect, -1) << kind;
    }
    EXPECT_EQ(StartCharacterEffect(3, 7, 0.5f), 7);
}

// The burst keeps the old flags and control before it adds F_NOCOL and takes the control away.
// Saving afterwards would preserve the changed values.
TEST_F(CharacterEffectsTest, TheBurstSavesControlAndLightsTheBody) {
    Perso& p = PlaceCharacter(3, {5.0f, 6.0f, 7.0f});
    p.Effect = -1;
    p.Flags = F_VISIBLE;
    p.Ctrl = CTRL_AUTO;
    StartCharacterEffect(3, 0, 2.0f);
    EXPECT_EQ(p.EffectSavedFlags, F_VISIBLE);
    EXPECT_EQ(p.EffectSavedCtrl, CTRL_AUTO);
    EXPECT_EQ(p.Flags, F_VISIBLE | F_NOCOL);
    EXPECT_EQ(p.Ctrl, CTRL_MANUAL);
    EXPECT_FLOAT_EQ(p.EffectPoint.z, 7.0f);
    EXPECT_EQ(p.EffectDuration, 2.0f);
    ASSERT_EQ(UsedEmitters(), 1);
    EXPECT_EQ(TabSfx[0].effect, 30);
    EXPECT_STREQ(TabSfx[0].room, "AA");
    // Definition, remaining time and colour sum for each light. The times are 100, 75, 50 and 25
    // percent of the duration of 2, so the brightest light is the shortest.
    const float expected[4][3] = {{0, 2.0f, 2.0f}, {2, 1.5f, 4.0f}, {0, 1.0f, 8.0f}, {2, 0.5f, 12.0f}};
    for (int i = 0; i < 4; ++i) {
        const RealTimeLight& l = TabRealTimeLight[i];
        EXPECT_EQ(l.definition, static_cast<int>(expected[i][0])) << i;
        EXPECT_FLOAT_EQ(l.remaining, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(RealTimeLightColourSum(l), expected[i][2]) << i;
    }
}

TEST_F(CharacterEffectsTest, StateSwitchesAndAppearing) {
    Perso& p = PlaceCharacter(3, {0.0f, 0.0f, 0.0f});
    p.EffectSources[0] = 11;
    p.EffectSources[1] = 22;
    // Kinds 4 and 5 differ only in the source they copy: the first or the second.
    for (int kind : {4, 5}) {
        p.Effect = -1;
        StartCharacterEffect(3, kind, 1.5f);
        EXPECT_EQ(p.EffectStates[0], 1);
        EXPECT_EQ(p.EffectStates[1], kind == 4 ? 11 : 22);
        EXPECT_EQ(p.EffectDuration, 1.5f);
    }
    p.Effect = -1;
    p.Flags = 0;
    // Kind 6 makes a hidden character visible at once, with Transpa at 1; kind 7 sets it to 0.
    StartCharacterEffect(3, 6, 1.0f);
    EXPECT_EQ(p.Flags, F_VISIBLE);
    EXPECT_EQ(p.Transpa, 1.0f);
    p.Effect = -1;
    StartCharacterEffect(3, 7, 1.0f);
    EXPECT_EQ(p.Transpa, 0.0f);
    // MAX_PERSO is one past the last slot and is refused with -1.
    EXPECT_EQ(StartCharacterEffect(MAX_PERSO, 0, 1.0f), -1);
}

} // namespace
} // namespace brask_test
