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

class AimTest : public CharacterTest {
  protected:
    void SetUp() override {
        CharacterTest::SetUp();
        Brask::FrameTime = 1.0 / 64.0;
        Brask::ResetHeroAimLook();
        Brask::Running = 0;
        Brask::LookDeltaYaw = Brask::LookDeltaPitch = 0.0f;
        for (int form = 0; form < Brask::HERO_FORMS; ++form) {
            Brask::HeroRecords[form] = Brask::HeroRecord{};
            MakeHero(form);
        }
    }
    void TearDown() override {
        Brask::Running = 0;
        Brask::LookDeltaYaw = Brask::LookDeltaPitch = 0.0f;
        Brask::ResetHeroAimLook();
        for (int form = 0; form < Brask::HERO_FORMS; ++form)
            Brask::HeroRecords[form] = Brask::HeroRecord{};
        CharacterTest::TearDown();
    }
    void MakeHero(int form) {
        Brask::Perso& p = MakeCharacter(form, {});
        Zarngen::CTransform* root = &p.Root.parts.front();
        p.Torso = &AddBone(p, "Torso", root);
        p.Head = &AddBone(p, "Head", p.Torso);
        p.RightArm = &AddBone(p, "RightArm", root);
        Brask::HeroRecords[form].LeftArm = &AddBone(p, "LeftArm", root);
        for (auto& group : p.AnimTable)
            for (std::int32_t& anim : group)
                anim = -1;
        p.DrawnWeapon = -1;
    }
    // The node's rotation relative to the form's root.
    static Zarngen::CQuaternion RotationOf(int form, const Zarngen::CTransform& node) {
        Zarngen::CQuaternion q;
        node.GetRotation(q, Brask::TabPerso[form].Root);
        return q;
    }
};

inline void ExpectSameRotation(const Zarngen::CQuaternion& a, const Zarngen::CQuaternion& b) {
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

} // namespace brask_test
