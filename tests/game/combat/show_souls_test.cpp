// Souls in level 11 of the built show, on the play harness: an opponent's
// soul flies to Vyra, and the souls she gives up fly to the room's gate and
// sink into it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/math_helpers.h"
#include "game/combat/souls.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_forms.h"
#include "tools/play/play_harness.h"
#include "tools/show/level11_opponents.h"
#include "tools/show/level11_souls.h"

namespace {

using namespace Brask;
using Zarngen::CVector3;

constexpr int kVyra = 1;

int SoulInMode(int mode) {
    for (int i = 0; i < MAX_SOULS; ++i)
        if (TabSoul[i].state == 1 && TabSoul[i].mode == mode) return i;
    return -1;
}

int SoulsInUse() {
    int n = 0;
    for (const Soul& s : TabSoul)
        n += s.state == 1 ? 1 : 0;
    return n;
}

TEST(ShowSouls, AnOpponentsSoulReachesVyraAndHerSoulsSinkIntoTheGate) {
    brask_play::PlayHarness harness;
    ASSERT_TRUE(harness.Start()) << harness.Result();
    ASSERT_TRUE(harness.StartNewGame()) << harness.Result();
    ASSERT_TRUE(harness.RunFrames(30)) << harness.Result();
    SwitchHeroForm(0);
    ASSERT_TRUE(harness.RunUntil([] { return CurrentHeroForm == kVyra; }, 600)) << harness.Result();
    ASSERT_TRUE(harness.RunFrames(30));

    // Vyra in room BB, the Gazer beside her giving up its soul as it would dying.
    SetPersoPosition(kVyra, CVector3{-100.0f, 0.0f, -2100.0f});
    const BraskShow::ShowOpponent& gazer = BraskShow::LEVEL11_OPPONENTS[0];
    ASSERT_TRUE(LoadCharacter(gazer.slot, gazer.genName, gazer.genName));
    PlacePersoAt(gazer.slot, CVector3{-400.0f, 0.0f, -2300.0f});
    ASSERT_TRUE(harness.RunFrames(2));
    ASSERT_EQ(std::string(TabPerso[kVyra].Room, 2), "BB");
    ASSERT_NE(TabPerso[gazer.slot].Flags & F_SOUL, 0u);
    const int carried = TabPerso[kVyra].Souls;
    ReleaseSouls(gazer.slot);
    ASSERT_EQ(SoulsInUse(), 1);

    // The soul waits, then flies to Vyra, who takes it.
    ASSERT_TRUE(harness.RunUntil([] { return SoulInMode(SOUL_TO_VYRA) >= 0; }, 600));
    ASSERT_TRUE(harness.RunUntil([] { return SoulsInUse() == 0; }, 1200));
    EXPECT_EQ(TabPerso[kVyra].Souls, carried + 1);

    // Given up, every soul flies to the gate's point 150 above its foot ...
    const int souls = TabPerso[kVyra].Souls;
    ReleaseSouls(kVyra);
    EXPECT_EQ(TabPerso[kVyra].Souls, 0);
    ASSERT_EQ(SoulsInUse(), souls);
    const CVector3 gate{BraskShow::LEVEL11_SOUL_GATE_AT[0], BraskShow::LEVEL11_SOUL_GATE_AT[1] - 150.0f,
                        BraskShow::LEVEL11_SOUL_GATE_AT[2]};
    const int first = SoulInMode(SOUL_TO_GATE);
    ASSERT_GE(first, 0);
    EXPECT_EQ(Zarngen::DistanceBetween(TabSoul[first].target, gate), 0.0);
    // ... reaches it, sinks to the floor and is gone.
    ASSERT_TRUE(harness.RunUntil([&] { return TabSoul[first].mode == SOUL_RISING; }, 1200));
    EXPECT_LT(Zarngen::DistanceBetween(TabSoul[first].position, gate), 1.0);
    ASSERT_TRUE(harness.RunUntil([] { return SoulsInUse() == 0; }, 1200));
}

} // namespace
