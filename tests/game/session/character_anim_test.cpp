// Character animation on characters built in code: requests, cross-fades,
// restarts, follow-ups, frame events and a walk of 240 frames.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "tests/game/session/character_fixture.h"

namespace {

using namespace Brask;
using brask_test::CharacterTest;

// A start is gated by the priority of the animation already running. RequestCharacterAnim reports
// 0 when it accepts, the running priority when it refuses and -1 for an animation id or slot
// outside the tables, while PlayCharacterAnim reduces the outcome to 1 or 0.
TEST_F(CharacterTest, RequestsBelowTheRunningPriorityAreRefused) {
    Perso& p = MakeCharacter(2, {A_STAT, A_DEADING, 44});
    ASSERT_EQ(PlayCharacterAnim(2, A_DEADING, 0.0f), 1);
    EXPECT_EQ(p.AnimPriority, 95);
    // The 95 returned is the priority of the running A_DEADING, not that of the refused animation,
    // so a caller can tell what blocked it.
    EXPECT_EQ(RequestCharacterAnim(2, 44, 1.0f), 95); // priority 55
    EXPECT_EQ(p.Anim, A_DEADING);
    EXPECT_EQ(RequestCharacterAnim(2, 81, 1.0f), -1);
    EXPECT_EQ(RequestCharacterAnim(64, 0, 1.0f), -1);
    // With the running priority cleared, the refusal below can only come from the group number.
    // Group 30 must be rejected before it is used as an index into AnimTable.
    p.AnimPriority = 0;
    p.AnimGroup = 30; // from a script: nothing
    EXPECT_EQ(PlayCharacterAnim(2, A_STAT, 0.0f), 0);
    EXPECT_EQ(p.Anim, A_DEADING);
}

// The fallback goes through the same start as a direct request and still counts as accepted, so
// the return value does not tell the caller that A_STAT took the place of A_RUN.
TEST_F(CharacterTest, AMissingIdPlaysTheGroupsStatWithAOneFrameBlend) {
    Perso& p = MakeCharacter(2, {A_STAT, A_WALK});
    ASSERT_EQ(PlayCharacterAnim(2, A_WALK, 0.0f), 1);
    EXPECT_EQ(RequestCharacterAnim(2, A_RUN, 3.0f), 0);
    EXPECT_EQ(p.Anim, A_STAT);
    // A blend is stored as a negative start time. The fallback uses one frame instead of the three
    // asked for, so the time is -1 and not -3.
    EXPECT_EQ(p.AnimTime, -1.0f);
    EXPECT_EQ(p.BlendFrames, 1.0f);
    EXPECT_EQ(p.AnimSlotId, p.AnimTable[0][A_STAT]);
}

// When neither the id nor A_STAT exists in the group, there is nothing to fall back on. The
// running walk must then keep both its id and its slot, because a half-made change would leave the
// character pointing at no animation.
TEST_F(CharacterTest, AGroupWithoutTheIdOrStatLeavesTheAnimationAlone) {
    Perso& p = MakeCharacter(2, {A_WALK});
    ASSERT_EQ(PlayCharacterAnim(2, A_WALK, 0.0f), 1);
    // MakeCharacter fills group 0 only, so switching the group is enough to make both the run and
    // its fallback unavailable.
    p.AnimGroup = 1; // nothing in group 1
    EXPECT_EQ(PlayCharacterAnim(2, A_RUN, 2.0f), 0);
    EXPECT_EQ(p.Anim, A_WALK);
    EXPECT_EQ(p.AnimSlotId, p.AnimTable[0][A_WALK]);
}

// The blend runs on the same clock as the animation: times below zero are the blend, and the
// animation proper begins at zero. FrameTime is 1/24 in the fixture, which moves the time by one
// frame for each update.
TEST_F(CharacterTest, ABlendOfThreeRunsFromMinusThreeToFullWeightAtZero) {
    Perso& p = MakeCharacter(2, {A_STAT});
    // The track has keys at frames 0 and 29, so -290 is spread over 29 steps and each frame moves
    // the bone by -10.
    p.AnimTable[0][A_WALK] =
        brask_test::AddAnimSlot(A_WALK, 30.0f, {brask_test::MoveTrack("Bip01", 30.0f, -290.0f)});
    ASSERT_EQ(PlayCharacterAnim(2, A_STAT, 0.0f), 1);
    // One update runs the stat first, so the walk has a running animation to blend from.
    UpdateAllCharacters();
    ASSERT_EQ(RequestCharacterAnim(2, A_WALK, 3.0f), 0);
    EXPECT_EQ(p.AnimTime, -3.0f);
    EXPECT_EQ(p.BlendFrames, 3.0f);
    // The new animation's frame 0 (z 0) is held while the weight climbs; the
    // old one's pose is z 0 too, so the bone stays at 0 until full weight.
    for (int i = 0; i < 3; ++i)
        UpdateAllCharacters();
    EXPECT_FLOAT_EQ(p.AnimTime, 0.0f);
    UpdateAllCharacters();
    UpdateAllCharacters();
    // Five updates after a start at -3 put the time at 2, yet the pose is that of frame 1: an
    // update binds the pose for the current time before it moves the time on.
    EXPECT_NEAR(p.Root.parts.front().localPosition.z, -10.0f, 1e-4f); // frame 1 bound
}

// Asking again for the running animation is accepted but changes nothing until the last frame, 29,
// has passed. After that the new time is the old one minus the length of 30, so the step beyond
// the end is not lost and a loop keeps its rhythm.
TEST_F(CharacterTest, TheRunningWalkRestartsOnlyAfterItsEndAndCarriesTheOvershoot) {
    Perso& p = MakeCharacter(2, {A_STAT, A_WALK});
    ASSERT_EQ(PlayCharacterAnim(2, A_WALK, 0.0f), 1);
    p.AnimTime = 12.0f;
    // The request returns 0 although the time stays at 12. This lets a caller ask for the walk in
    // each frame without starting it over.
    EXPECT_EQ(RequestCharacterAnim(2, A_WALK, 3.0f), 0);
    EXPECT_EQ(p.AnimTime, 12.0f);
    p.AnimTime = 31.5f; // 1.5 beyond the length
    EXPECT_EQ(PlayCharacterAnim(2, A_WALK, 3.0f), 1);
    EXPECT_FLOAT_EQ(p.AnimTime, 1.5f);
    p.AnimTime = 29.5f; // between the last frame and the length
    EXPECT_EQ(PlayCharacterAnim(2, A_WALK, 3.0f), 1);
    // 29.5 - 30 = -0.5, which lies in the blend range. The gap from the last frame back to frame 0
    // is therefore bridged by a blend of one frame, whatever blend was asked for.
    EXPECT_FLOAT_EQ(p.AnimTime, -0.5f);
    EXPECT_EQ(p.BlendFrames, 1.0f);
    p.AnimTime = 70.0f; // more than a whole loop beyond
    EXPECT_EQ(PlayCharacterAnim(2, A_WALK, 3.0f), 1);
    // 70 - 30 = 40 is still beyond the length, so the overshoot is dropped and the animation
    // starts at 0.
    EXPECT_EQ(p.AnimTime, 0.0f);
}

// The roll may restart before its end, unlike the walk above. With a length of 25 it is refused at
// 18 and accepted at 19, and the restart clears AnimAction.
TEST_F(CharacterTest, TheRollChainsIntoItselfForTheFirstFormInOddGroups) {
    Perso& p = MakeCharacter(0, {});
    p.AnimGroup = 1;
    // The slot is entered by hand because MakeCharacter writes to group 0, while this rule needs
    // an odd group.
    p.AnimTable[1][A_ROLL] =
        brask_test::AddAnimSlot(A_ROLL, 25.0f, {brask_test::MoveTrack("Bip01", 25.0f, -100.0f)});
    ASSERT_EQ(PlayCharacterAnim(0, A_ROLL, 0.0f), 1);
    p.AnimTime = 18.0f;
    EXPECT_EQ(PlayCharacterAnim(0, A_ROLL, 0.0f), 0);
    p.AnimTime = 19.0f;
    p.AnimAction = 3;
    EXPECT_EQ(PlayCharacterAnim(0, A_ROLL, 0.0f), 1);
    // The restart blends over one frame even though the caller asked for a blend of 0.
    EXPECT_EQ(p.AnimTime, -1.0f);
    EXPECT_EQ(p.BlendFrames, 1.0f);
    EXPECT_EQ(p.AnimAction, 0);
}

// 200 updates are far more than the 30 frames of the animation, so its end is reached and passed.
// The time must stay within the length, and the priority of 95 must remain so that weaker requests
// are still refused.
TEST_F(CharacterTest, ADyingCharacterHoldsItsLastFrame) {
    Perso& p = MakeCharacter(2, {A_STAT, A_DEADING});
    ASSERT_EQ(PlayCharacterAnim(2, A_DEADING, 0.0f), 1);
    for (int frame = 0; frame < 200; ++frame) {
        UpdateAllCharacters();
        ASSERT_EQ(p.Anim, A_DEADING);
        ASSERT_LE(p.AnimTime, 30.0f);
    }
    EXPECT_EQ(p.AnimPriority, 95);
    EXPECT_TRUE(p.Flags & F_NOCOL);
}

// Each row starts one animation, ends it by a direct call and checks what follows. The choice
// depends on what the group holds, on the slot and on the life left: A_IMPACT leads to A_DEADING
// with life 1 but to A_STAT with life 50, and animation 50 leads to 51 in slot 1 but to A_STAT in
// slot 2.
TEST_F(CharacterTest, EachEndingAnimationRequestsItsFollowUp) {
    struct Case {
        int ending;
        std::vector<int> groupHas;
        int slot;
        int life;
        int expectAnim;
        // A new animation starts at minus its blend. The rows with -0.5 restart the slot that just
        // ended, so they take 29.5 - 30 instead.
        float expectTime; // -blend
    };
    const Case cases[] = {
        {A_WALK, {A_ENDWALK_R}, 2, 100, A_ENDWALK_R, -1.0f},
        {A_WALK, {}, 2, 100, A_STAT, -3.0f},
        {A_WALK_1, {A_ENDWALK_R}, 2, 100, A_ENDWALK_R, -1.0f},
        {A_RUN, {A_ENDRUN_R}, 2, 100, A_ENDRUN_R, -1.0f},
        {A_BACK, {}, 2, 100, A_STAT, -3.0f},
        {A_BACK, {A_ENDBACK_L}, 2, 100, A_ENDBACK_L, -1.0f},
        {A_IMPACT, {A_DEADING}, 2, 1, A_DEADING, -1.0f},
        {A_IMPACT, {A_DEADING}, 2, 50, A_STAT, -1.0f},
        {A_STARTWALK, {A_WALK}, 2, 100, A_WALK, -3.0f},
        {A_STARTRUN, {A_RUN}, 2, 100, A_RUN, -3.0f},
        {A_FALL, {}, 2, 100, A_FALL, -0.5f}, // the same slot restarts: a one-frame blend into the loop
        {A_HIGHLAND, {A_GETUP}, 2, 100, A_GETUP, -1.0f},
        {A_ENDWALK_L, {}, 2, 100, A_STAT, 0.0f},
        {48, {}, 2, 100, 48, -0.5f},
        {50, {51}, 1, 100, 51, -1.0f},
        {50, {51}, 2, 100, A_STAT, -1.0f},
        {A_STARTBACKRUN, {A_BACKRUN}, 2, 100, A_BACKRUN, -2.0f},
        {A_BACKRUN, {}, 2, 100, A_STAT, -3.0f},
        {A_STARTBACK, {A_BACK}, 2, 100, A_BACK, -1.0f},
        {A_STAT_2, {A_STAT_2}, 1, 100, A_STAT_2, -0.5f},
        {A_SHOOT, {}, 2, 100, A_STAT, -1.0f},
        {4, {}, 2, 100, A_STAT, -1.0f},
    };
    for (const Case& c : cases) {
        // MakeCharacter adds a bone and table entries without clearing the slot, so what one row
        // built must be gone before the next row reuses the slot.
        ResetCharacterTable();
        ResetObjectSlots();
        std::vector<int> ids = c.groupHas;
        ids.push_back(A_STAT);
        // A row may name its ending animation in groupHas as well. It then gets two animation
        // slots, and the table keeps the later one.
        if (c.ending != A_STAT) ids.push_back(c.ending);
        Perso& p = MakeCharacter(c.slot, ids);
        p.Life = c.life;
        ASSERT_EQ(PlayCharacterAnim(c.slot, c.ending, 0.0f), 1);
        // 29.5 is past the last frame but short of the length, which makes a restart of the same
        // slot visible as -0.5.
        p.AnimTime = 29.5f;
        OnCharacterAnimEnd(c.slot);
        EXPECT_EQ(p.Anim, c.expectAnim) << "ending " << c.ending;
        EXPECT_EQ(p.AnimTime, c.expectTime) << "ending " << c.ending;
        EXPECT_EQ(p.RunningAttack, -1);
    }
}

// Some endings change the animation group or hold the last pose instead of requesting a follow-up
// from the same group.
TEST_F(CharacterTest, HoldingAndGroupChangesAtTheEnd) {
    Perso& p = MakeCharacter(0, {A_STAT, A_GETDOWN});
    ASSERT_EQ(PlayCharacterAnim(0, A_GETDOWN, 0.0f), 1);
    p.AnimTime = 30.0f;
    OnCharacterAnimEnd(0);
    EXPECT_EQ(p.AnimGroup, 1);

    p.AnimGroup = 0;
    p.AnimTable[0][A_RENGAINE] = brask_test::AddAnimSlot(A_RENGAINE, 20.0f, {});
    ASSERT_EQ(PlayCharacterAnim(0, A_RENGAINE, 0.0f), 1);
    // The group is moved to 3 after the start, so the 1 expected below must come from the ending
    // and not from the step before.
    p.AnimGroup = 3;
    OnCharacterAnimEnd(0);
    EXPECT_EQ(p.AnimGroup, 1);

    Perso& gaze = MakeCharacter(3, {A_STAT, A_IMPACT_VT});
    gaze.Class = CLASS_GAZE;
    ASSERT_EQ(PlayCharacterAnim(3, A_IMPACT_VT, 0.0f), 1);
    OnCharacterAnimEnd(3);
    EXPECT_EQ(gaze.Anim, A_IMPACT_VT); // held like a death
    EXPECT_FLOAT_EQ(gaze.TimeDead, 0.1f);
    EXPECT_EQ(gaze.AnimPriority, 90);
}

// Both walks are in the group, so only the flag can explain the swap. The request still returns 0,
// and a caller has to read Anim to see which walk runs.
TEST_F(CharacterTest, SeducingTurnsAWalkIntoTheSecondWalk) {
    Perso& p = MakeCharacter(1, {A_STAT, A_WALK, A_WALK_1});
    p.Flags |= F_SEDUCING;
    EXPECT_EQ(RequestCharacterAnim(1, A_WALK, 0.0f), 0);
    EXPECT_EQ(p.Anim, A_WALK_1);
}

// A whole frame on the starting time counts, so 0.0 to 0.5 reports 0, but a step of no length
// reports nothing and a standing clock cannot repeat an event. A target below the start means a
// wrap: 28.7 to 1.3 gives 29, then 0 and 1.
TEST(AnimFrames, PassedFramesFollowTheWrapRule) {
    auto frames = [](float from, float to, float length) {
        std::vector<int> out;
        ForEachPassedFrame(from, to, length, [&](int f) { out.push_back(f); });
        return out;
    };
    EXPECT_EQ(frames(3.6f, 5.2f, 30.0f), (std::vector<int>{4, 5}));
    EXPECT_EQ(frames(28.7f, 1.3f, 30.0f), (std::vector<int>{29, 0, 1}));
    EXPECT_EQ(frames(0.0f, 0.5f, 30.0f), (std::vector<int>{0}));
    EXPECT_EQ(frames(-0.5f, 1.2f, 30.0f), (std::vector<int>{0, 1}));
    EXPECT_EQ(frames(4.0f, 4.0f, 30.0f), (std::vector<int>{}));
    // After a restart into the blend at -0.5, frame 0 is still ahead. It is reported by the next
    // step, as in the case from -0.5 to 1.2, and so is not reported twice.
    EXPECT_EQ(frames(28.5f, -0.5f, 30.0f), (std::vector<int>{29}));
}

// A text is either read whole or rejected with action 0. Rejected are an unknown letter, a missing
// or malformed field, an emitter number out of range and a sample path that climbs with "..".
TEST(AnimFrames, EventTextsAreReadByColumnWithinTheText) {
    const struct {
        const char* text;
        char action;
        int frame;
    } cases[] = {
        {"S 000000012 weapons/STEP_1", 'S', 12},
        {"A 5", 'A', 5},
        {"D        7", 'D', 7},
        {"F 3", 'F', 3},
        {"X 000000004   012 Bip01", 'A', 4}, // no "_": an A event
        {"X_000000004   012 Bip01", 'X', 4},
        {"T 000000002   120045", 'T', 2},
        {"Q 000000001", 0, -1},
        {"S", 0, -1},
        {"S 12x", 0, -1},
        {"S 000000012 ../secret", 0, -1},
        {"X_000000004   120 Bip01", 0, -1}, // emitter beyond the definitions
        {"X_000000004", 0, -1},
        {"T 000000002", 0, -1},
        {"", 0, -1},
    };
    for (const auto& c : cases) {
        const AnimEvent e = ParseAnimEvent(c.text);
        EXPECT_EQ(e.action, c.action) << c.text;
        // The frame is compared for accepted texts only, so the -1 in the rejected rows is not
        // checked.
        if (c.action) {
            EXPECT_EQ(e.frame, c.frame) << c.text;
        }
    }
    const AnimEvent x = ParseAnimEvent("X_000000004   012 Bip01");
    // The digits are read as decimal despite the leading zero: 012 is 12, not the octal 10.
    EXPECT_EQ(x.emitter, 12);
    EXPECT_EQ(x.nodeName, "Bip01");
    EXPECT_EQ(ParseAnimEvent("T 000000002   120045").textId, 120045);
    EXPECT_EQ(ParseAnimEvent("S 000000012 weapons/STEP_1").sample, "weapons/STEP_1");
}

// At detail 2 the limit lies just below 1000, and at detail 3 it is 2500 inclusive. A blocked path
// gives Cone at 2000 but still Plain at 500, and a link gives Mapped even when the path is
// blocked. Details 0 and 4 are silent.
TEST(AnimFrames, EventSoundsDependOnDistanceAndDetail) {
    const struct {
        float distance;
        int detail;
        bool link;
        bool blocked;
        EventSound sound;
    } cases[] = {
        {500.0f, 0, false, false, EventSound::None},  {500.0f, 1, false, false, EventSound::Plain},
        {999.0f, 2, false, false, EventSound::Plain}, {1000.0f, 2, false, false, EventSound::None},
        {1200.0f, 2, false, false, EventSound::None}, {2500.0f, 3, false, false, EventSound::Plain},
        {2501.0f, 3, false, false, EventSound::None}, {2000.0f, 3, false, true, EventSound::Cone},
        {500.0f, 2, false, true, EventSound::Plain},  {500.0f, 1, true, false, EventSound::Mapped},
        {2400.0f, 3, true, true, EventSound::Mapped}, {500.0f, 4, true, false, EventSound::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseEventSound(c.distance, c.detail, c.link, c.blocked), c.sound)
            << c.distance << " detail " << c.detail;
}

// The search takes the first key at or after the time: 5.0 skips the key at 4 and finds the one at
// 9. Past the last key the result is an empty text.
TEST(AnimFrames, KeysAreFoundAtTheFrameOrTheNextOne) {
    Zarngen::CAnimTrack t;
    t.events = {{4.0f, "A 4"}, {9.0f, "F 9"}};
    EXPECT_EQ(FindAnimKeyAtTime(t, 4.0f), "A 4");
    EXPECT_EQ(FindAnimKeyAtTime(t, 5.0f), "F 9");
    EXPECT_EQ(FindAnimKeyAtTime(t, 10.0f), "");
}

// A character walking by its root bone: 240 frames of requested walking,
// then no more requests: the walk ends, its end plays, then it stands.
TEST_F(CharacterTest, AWalkingCharacterAdvancesAcrossLoopsAndStops) {
    Perso& p = MakeCharacter(2, {A_STAT});
    p.AnimTable[0][A_WALK] =
        brask_test::AddAnimSlot(A_WALK, 30.0f, {brask_test::MoveTrack("Bip01", 30.0f, -290.0f)});
    // The end moves -45 over 9 steps, or -5 a frame, in the same direction as the walk, so the
    // position keeps falling while the character stops.
    p.AnimTable[0][A_ENDWALK_R] =
        brask_test::AddAnimSlot(A_ENDWALK_R, 10.0f, {brask_test::MoveTrack("Bip01", 10.0f, -45.0f)});
    RequestIdleAnim(2);
    std::vector<int> anims;
    float lastZ = 0.0f;
    int loops = 0;
    float previousTime = 0.0f;
    for (int frame = 0; frame < 300; ++frame) {
        // The request comes before the update in each frame, so a walk that has passed its end is
        // restarted before the update could choose a follow-up. Once the requests stop, the end is
        // reached and A_ENDWALK_R is taken from the group.
        if (frame < 240) RequestCharacterAnim(2, A_WALK, 3.0f);
        UpdateAllCharacters();
        // Only changes are recorded, which reduces 300 frames to the order of the animations.
        if (anims.empty() || anims.back() != p.Anim) anims.push_back(p.Anim);
        if (p.Anim == A_WALK && p.AnimTime < previousTime) ++loops;
        previousTime = p.AnimTime;
        // At each loop the root bone jumps from -290 back to 0, and the character must not follow
        // that jump. The first frames are left out while the walk blends in.
        if (frame > 5 && frame < 240) {
            ASSERT_LE(p.Pos.z, lastZ + 1e-3f) << "frame " << frame; // never snaps back
        }
        lastZ = p.Pos.z;
    }
    EXPECT_EQ(anims, (std::vector<int>{A_WALK, A_ENDWALK_R, A_STAT}));
    // The walk blends in for 3 frames and one pass takes 30, so the remaining 237 frames hold
    // seven whole passes.
    EXPECT_GE(loops, 7);
    // About 10 units a frame over 240 frames of walking.
    EXPECT_LT(p.Pos.z, -2000.0f);
    EXPECT_EQ(p.Anim, A_STAT);
}

} // namespace
