// The hero draws the pistol and fires it in level 11 of the built show.
#include <gtest/gtest.h>

#include <cstring>

#include "game/combat/weapon_fire.h"
#include "game/data/item_defs.h"
#include "game/data/weapon_defs.h"
#include "game/session/carried_items.h"
#include "game/session/character_anim.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/perso.h"
#include "tools/play/play_harness.h"

namespace {

using namespace Brask;

// Kept outside the test so that the sound hook, a lambda that captures nothing, can count in it.
int PistolShots = 0;

TEST(WeaponsPlay, TheHeroDrawsThePistolAndFiresOneShotPerAttack) {
    brask_play::PlayHarness game;
    ASSERT_TRUE(game.Start()) << game.Result();
    ASSERT_TRUE(game.StartNewGame()) << game.Result();
    ASSERT_TRUE(game.RunFrames(30));
    ASSERT_EQ(CurrentLevel, 11);
    Perso& ruze = TabPerso[0];
    const int clip = FindItemDef("CLIP");
    ASSERT_GE(clip, 0);
    // Three are given so that one shot leaves a count of 2, which tells one used from none or all
    // used.
    AddInventoryItem(clip, 3);
    PistolShots = 0;
    // The hook counts the pistol's shot sound by its exact name and passes every sound on to the
    // sound system's own function.
    WeaponSounds.randomPitch = [](const char* name, const Zarngen::CVector3& at, const Zarngen::CVector3& o,
                                  int looping) {
        if (std::strcmp(name, "weapons/COLTMAT_TIR_1_ARMDAV_1") == 0) ++PistolShots;
        SoundSystemWeaponSounds.randomPitch(name, at, o, looping);
    };

    // The pistol hangs on the holster node until the draw moves it to the hand.
    const WeaponDef& pistol = TabWeaponDef[0];
    ASSERT_NE(pistol.model.parent, nullptr);
    EXPECT_EQ(static_cast<const Zarngen::ModelPart*>(pistol.model.parent)->name, "attache colt");
    ASSERT_TRUE(game.Tap("space"));
    ASSERT_TRUE(game.RunUntil([&] { return ruze.DrawnWeapon == 0; }, 200));
    EXPECT_EQ(static_cast<const Zarngen::ModelPart*>(pistol.model.parent)->name, "arme");
    ASSERT_TRUE(game.RunUntil([&] { return ruze.Anim == A_STAT; }, 200));

    // The button is down for exactly one frame, which makes a single attack.
    game.MouseButton(0, true);
    ASSERT_TRUE(game.RunFrame());
    game.MouseButton(0, false);
    ASSERT_TRUE(game.RunUntil([&] { return PistolShots > 0; }, 100));
    EXPECT_EQ(GetInventoryCount(clip), 2);
    // The count is checked after the shooting animation has ended, not at the first sound, so that
    // a second shot from the same attack would be noticed.
    ASSERT_TRUE(game.RunUntil([&] { return ruze.Anim != A_SHOOT; }, 300));
    EXPECT_EQ(PistolShots, 1);
    WeaponSounds = SoundSystemWeaponSounds;
}

} // namespace
