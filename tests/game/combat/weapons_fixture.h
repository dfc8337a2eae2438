// Both hero forms with the bones the aim bends, on a fixed frame time.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "game/combat/character_combat.h"
#include "game/combat/hero_aim.h"
#include "game/combat/hero_weapons.h"
#include "game/session/hero_control.h"
#include "game/session/hero_record.h"
#include "game/session/hero_requests.h"
#include "tests/game/session/character_fixture.h"

namespace brask_test {

// Builds both hero forms afresh for each test. The frame time of 1/64 s is exact in binary, so
// steps that add it up gain no rounding error from it.
class AimTest : public CharacterTest {
  protected:
    void SetUp() override {
        CharacterTest::SetUp();
        Brask::FrameTime = 1.0 / 64.0;
        Brask::ResetHeroAimLook();
        Brask::Running = 0;
        Brask::LookDeltaYaw = Brask::LookDeltaPitch = 0.0f;
        // The record is emptied before MakeHero runs, because MakeHero stores the left arm in it;
        // the other way round the pointer would be lost.
        for (int form = 0; form < Brask::HERO_FORMS; ++form) {
            Brask::HeroRecords[form] = Brask::HeroRecord{};
            MakeHero(form);
        }
    }
    void TearDown() override {
        // These globals outlive the test. The records also point at bones of the characters, so
        // they are emptied before the base class takes its turn.
        Brask::Running = 0;
        Brask::LookDeltaYaw = Brask::LookDeltaPitch = 0.0f;
        Brask::ResetHeroAimLook();
        for (int form = 0; form < Brask::HERO_FORMS; ++form)
            Brask::HeroRecords[form] = Brask::HeroRecord{};
        CharacterTest::TearDown();
    }
    // The head hangs from the torso and both arms hang from the root, so turning the torso carries
    // the head along but leaves the arms where they are.
    void MakeHero(int form) {
        Brask::Perso& p = MakeCharacter(form, {});
        Zarngen::CTransform* root = &p.Root.parts.front();
        p.Torso = &AddBone(p, "Torso", root);
        p.Head = &AddBone(p, "Head", p.Torso);
        p.RightArm = &AddBone(p, "RightArm", root);
        // The left arm is kept in the hero record, while the other bones are kept in the character
        // itself.
        Brask::HeroRecords[form].LeftArm = &AddBone(p, "LeftArm", root);
        for (auto& group : p.AnimTable)
            for (std::int32_t& anim : group)
                anim = -1;
        // -1 stands for no weapon drawn; a test sets the slot it wants to fire.
        p.DrawnWeapon = -1;
    }
    // The node's rotation relative to the form's root.
    static Zarngen::CQuaternion RotationOf(int form, const Zarngen::CTransform& node) {
        Zarngen::CQuaternion q;
        node.GetRotation(q, Brask::TabPerso[form].Root);
        return q;
    }
};

// A quaternion and its negative are the same rotation, so the sign of the dot product is dropped.
// For (0, 0, 0, 1) and (0, 0, 0, -1) the dot is -1 and the check passes. Both inputs have to be of
// unit length.
inline void ExpectSameRotation(const Zarngen::CQuaternion& a, const Zarngen::CQuaternion& b) {
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

} // namespace brask_test

#include <string>
#include <vector>

#include "frontend/menu/option_flags.h"
#include "game/combat/bullets.h"
#include "game/combat/effects.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/combat/weapon_fire.h"
#include "game/data/light_templates.h"
#include "game/data/sfx_defs.h"
#include "game/data/weapon_defs.h"
#include "game/session/carried_items.h"
#include "platform/system/game_random.h"

namespace brask_test {

using Zarngen::CVector3;

// The weapon sounds, "<kind>:<sample>".
inline std::vector<std::string> WeaponSamples;

// Weapon models with named nodes, both forms able to fire, bullets, effects
// and lights on clean tables and the weapon sounds caught.
class FireTest : public AimTest {
  protected:
    void SetUp() override {
        // This has to come first, as it makes the two characters that the lines below change.
        AimTest::SetUp();
        // A fixed seed gives the same scatter in every run, so the checks on spread cannot pass
        // one time and fail the next.
        platform::GameSeed(1);
        Brask::ResetHeroWeapons();
        Brask::ResetBullets();
        Brask::ResetEffectTables();
        Brask::ResetCarriedItems();
        Brask::OptionFlags = 0;
        // Every tick starts lowered, and a test raises the one it needs.
        for (int& flag : Brask::IntervalFlags)
            flag = 0;
        // Marks each effect definition as usable without loading any data, so the firing code can
        // start whichever effect it asks for.
        for (Brask::SfxDef& def : Brask::TabSfxDef) {
            def.type = 1;
            def.time = 0.5f;
        }
        for (Brask::RealTimeLightDef& def : Brask::TabRealTimeLightDef)
            def.used = 1;
        WeaponSamples.clear();
        // The four hooks are filled in the order of the struct's members, so the order of the
        // lambdas matters. Each one only notes its prefix and sample, and tests can compare the
        // exact sequence of sounds.
        Brask::WeaponSounds = {[](const char* s, const CVector3&, const CVector3&, int) { Note("pitch", s); },
                               [](std::uint32_t, const char* s, const CVector3&, int, int, int, float, float,
                                  const Brask::DistanceMapping&) { Note("mapped", s); },
                               [](std::uint32_t, const char* s, const CVector3&, int) { Note("3D", s); },
                               [](const char* s) { Note("stop", s); }};
        Brask::Perso& ruze = Brask::TabPerso[0];
        // Ruze fires only in an attack state, so this lets a test call the update without setting
        // the state first.
        ruze.Anim = Brask::A_SHOOT;
        // The aim point lies straight ahead at the height of FIRE, which is why an unscattered
        // shot has heading 0.
        Brask::HeroRecords[0].AimEnd = {0.0f, 100.0f, 1000.0f};
        Brask::Perso& vyra = Brask::TabPerso[1];
        Brask::HeroRecords[1].RightHand = &AddBone(vyra, "Right Hand", &vyra.Root.parts.front(), {0, 100, 0});
    }
    void TearDown() override {
        // The weapon table is global, so each slot is put back to an empty, unattached model in
        // its starting pose.
        for (Brask::WeaponDef& d : Brask::TabWeaponDef) {
            d.model.Clear();
            d.model.SetParent(*Zarngen::RootTransform, false);
            d.model.SetPosition(*Zarngen::RootTransform, CVector3{0.0f, 0.0f, 0.0f});
            d.model.SetRotation(*Zarngen::RootTransform, Zarngen::CQuaternion{});
            float one = 1.0f;
            d.model.SetScale(*Zarngen::RootTransform, one);
            d.attached = 0;
            // These point at parts of the model that was just cleared, so they must not be kept.
            d.fire = d.target = d.fire2 = d.target2 = d.sfxA = d.sfxB = d.sfxC = nullptr;
            d.used = 0;
        }
        for (Brask::SfxDef& def : Brask::TabSfxDef)
            def.type = 0;
        for (Brask::RealTimeLightDef& def : Brask::TabRealTimeLightDef)
            def.used = 0;
        Brask::ResetEffectTables();
        Brask::ResetBullets();
        Brask::ResetCarriedItems();
        Brask::ResetHeroWeapons();
        // The base class goes last, after the tables that were filled on top of its characters are
        // empty.
        AimTest::TearDown();
    }
    static void Note(const char* kind, const char* sample) {
        WeaponSamples.push_back(std::string(kind) + ":" + sample);
    }
    // Appends a named node to the weapon's model and returns a pointer to the stored part, which
    // the definition then keeps.
    static Zarngen::MeshPart* AddNode(Brask::WeaponDef& d, const char* name, CVector3 at) {
        Zarngen::CMatrix3 identity;
        identity.SetIdentity();
        return &d.model.Append(Zarngen::MeshPart(nullptr, d.model, name, identity, at, 1.0f, 0));
    }
    // A weapon firing bullet kind `bullet`, with FIRE and TARGET and the
    // other nodes when asked, held unattached at the origin.
    Brask::WeaponDef& MakeWeapon(int slot, int bullet, bool allNodes = true) {
        Brask::WeaponDef& d = Brask::TabWeaponDef[slot];
        d.used = 1;
        d.bullet = bullet;
        // Slot 3 reloads with item 33 and slot 18 with item 38. Slots with the same last digit
        // share an item, which matters if a test loads two of them.
        d.reloadItem = 30 + slot % 10;
        d.magic = 10.0f;
        d.fire = AddNode(d, "FIRE", {0.0f, 100.0f, 0.0f});
        // TARGET lies 50 ahead of FIRE at the same height, so the barrel points level along +z.
        d.target = AddNode(d, "TARGET", {0.0f, 100.0f, 50.0f});
        if (allNodes) {
            // The offset of 10 in x lets a test tell from a bullet's position which barrel it
            // left.
            d.fire2 = AddNode(d, "FIRE2", {10.0f, 100.0f, 0.0f});
            d.sfxA = AddNode(d, "SFX_A", {0.0f, 100.0f, 5.0f});
            d.sfxB = AddNode(d, "SFX_B", {0.0f, 100.0f, 6.0f});
            d.sfxC = AddNode(d, "SFX_C", {0.0f, 100.0f, 7.0f});
        }
        return d;
    }
    // Counts each entry whose state is not 0, so entries that a test marks by hand with another
    // state count too.
    static int Bullets() {
        int n = 0;
        for (const Brask::Bullet& b : Brask::TabBullet)
            n += b.state != 0;
        return n;
    }
    // Counts the running emitters of one effect number; an entry of kind 0 is free and is passed
    // over.
    static int Effects(int effect) {
        int n = 0;
        for (const Brask::SfxEmitter& e : Brask::TabSfx)
            n += e.kind != 0 && e.effect == effect;
        return n;
    }
};

// A bullet flies along its own +z, so turning that axis by the orientation gives the direction of
// flight.
inline CVector3 BulletForward(const Brask::Bullet& b) {
    CVector3 f;
    return Zarngen::QuatRotate(f, b.orientation, CVector3{0.0f, 0.0f, 1.0f});
}

} // namespace brask_test
