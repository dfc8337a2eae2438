// The hero's aim and look: targets from the look deltas, limits by weapon,
// group and state, and the head, torso and arm bones bent by the eased values.
#include "game/combat/hero_aim.h"

#include <algorithm>

#include "engine/core/math_helpers.h"
#include "engine/core/quaternion.h"
#include "game/combat/character_combat.h"
#include "game/combat/hero_weapons.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/hero_record.h"
#include "game/session/hero_requests.h"
#include "game/session/perso.h"

namespace Brask {

// One set of look targets in radians, shared by both hero forms. The look moves them at once; the
// angles on the bones follow in ApplyAim.
HeroAimTargets HeroAim;

namespace {

// One bit per bone group, so they can be combined; 7 is all three together.
constexpr int MASK_HEAD_TORSO = 1;
constexpr int MASK_LEFT_ARM = 2;
constexpr int MASK_RIGHT_ARM = 4;
constexpr int MASK_ALL = 7;

bool IsAttackState(int s) {
    return s == A_SHOOT || (s >= 44 && s <= 46) || (s >= 72 && s <= 77);
}

bool HasAimBones(int slot) {
    const Perso& p = TabPerso[slot];
    // ApplyAim uses these bones without checking them, so both update functions stop here when one
    // is absent.
    return p.Head && p.Torso && HeroRecords[slot].LeftArm && p.RightArm;
}

// Adds the delta to a yaw target held within -limit..limit; at a limit the
// body turns by the delta.
void AddYawWithBodyTurn(float& target, float dY, float limit) {
    // Past the limit the body turns by the whole delta, not just the excess: a target of 0.9 with
    // a delta of 0.3 and a limit of 1 stays at 1 while the body turns 0.3. The left turn is passed
    // the negative delta as it is.
    target += dY;
    if (target < -limit) {
        target = -limit;
        TurnCharacterLeft(CurrentHeroForm, 0, dY);
    } else if (target > limit) {
        target = limit;
        TurnCharacterRight(CurrentHeroForm, 0, dY);
    }
}

// The torso yaw step shared by the weapon branches.
void LimitTorsoYaw(float dY) {
    if (Running)
        CenterHeroLookYaw();
    else
        AddYawWithBodyTurn(HeroAim.torsoYaw, dY, 1.0f);
}

// The head yaw look: the head within 1.3 rad, the torso at half of it.
void HeadYawLook(float dY) {
    if (Running) {
        CenterHeroLookYaw();
        return;
    }
    AddYawWithBodyTurn(HeroAim.headYaw, dY, 1.3f);
    // Taken after the limit, so the torso yaw stays within 0.65.
    HeroAim.torsoYaw = HeroAim.headYaw * 0.5f;
}

void RotateAbout(Zarngen::CTransform& node, const Zarngen::CTransform& root, const Zarngen::CVector3& axis,
                 float angle) {
    Zarngen::CQuaternion q;
    q.FromAxisAngle(axis, angle);
    node.Rotate(root, q);
}

// Eases (or snaps) the applied values to the copies and bends the bones the
// mask names; the left arm by the head pitch times the factor of its sign.
void ApplyAim(int slot, const HeroAimTargets& copy, int mask, bool snap, bool leftArm, float below,
              float above) {
    Perso& p = TabPerso[slot];
    HeroRecord& h = HeroRecords[slot];
    if (snap) {
        p.HeadPitch = copy.headPitch;
        p.HeadYaw = copy.headYaw;
        h.LookOffsetPitch = copy.torsoPitch;
        h.LookOffsetYaw = copy.torsoYaw;
    } else {
        // The share of the remaining gap closed this frame, about 0.27 at 60 frames per second, so
        // the bones approach the targets quickly at first and then more slowly.
        const float k = 16.0f * static_cast<float>(FrameTime);
        p.HeadPitch = Zarngen::LerpClamped(p.HeadPitch, copy.headPitch, k);
        p.HeadYaw = Zarngen::LerpClamped(p.HeadYaw, copy.headYaw, k);
        h.LookOffsetPitch = Zarngen::LerpClamped(h.LookOffsetPitch, copy.torsoPitch, k);
        h.LookOffsetYaw = Zarngen::LerpClamped(h.LookOffsetYaw, copy.torsoYaw, k);
    }
    const Zarngen::CVector3 xAxis{1.0f, 0.0f, 0.0f};
    const Zarngen::CVector3 yawAxis{0.0f, -1.0f, 0.0f};
    if (leftArm && (mask & MASK_LEFT_ARM)) {
        // The left arm follows the eased pitch, not the target. With factors 1.2 and 1.37, a pitch
        // of -0.5 bends it by -0.6 and a pitch of 0.5 by 0.685.
        const float factor = p.HeadPitch < 0.0f ? below : above;
        RotateAbout(*h.LeftArm, p.Root, xAxis, p.HeadPitch * factor);
    }
    if (mask & MASK_RIGHT_ARM) RotateAbout(*p.RightArm, p.Root, xAxis, p.HeadPitch);
    if (mask & MASK_HEAD_TORSO) {
        // Pitch goes on before yaw for both head and torso; rotations do not commute, so swapping
        // them would change the pose.
        RotateAbout(*p.Head, p.Root, xAxis, p.HeadPitch);
        RotateAbout(*p.Head, p.Root, yawAxis, p.HeadYaw);
        RotateAbout(*p.Torso, p.Root, xAxis, h.LookOffsetPitch);
        RotateAbout(*p.Torso, p.Root, yawAxis, h.LookOffsetYaw);
    }
}

// The targets as the player's look moves them, by drawn weapon and group.
void MoveRuzeTargets(int w, bool oddGroup, float dY, float dP) {
    HeroAimTargets& t = HeroAim;
    // Either the torso or the head carries the whole pitch, by the group's parity, and the other
    // is held at 0.
    if (w == 0 || w == 1) {
        t.headYaw = 0.0f;
        if (oddGroup) {
            t.headPitch = 0.0f;
            t.torsoPitch = std::clamp(t.torsoPitch + dP, -1.25f, 0.5f);
        } else {
            t.torsoPitch = 0.0f;
            t.headPitch = std::clamp(t.headPitch + dP, -1.25f, 0.5f);
        }
        LimitTorsoYaw(dY);
    } else if (w >= 2 && w <= 11) {
        t.headYaw = 0.0f;
        if (oddGroup) {
            t.headPitch = 0.0f;
            t.torsoPitch = std::clamp(t.torsoPitch + dP, -0.9f, 0.4f);
        } else {
            // Above 0 the head moves at a quarter of the look speed and the torso takes four times
            // its pitch: 0.05 plus a delta of 0.1 gives 0.075 for the head and 0.3 for the torso.
            // Below 0 the torso takes half. The fixed torso values at the limits, -0.45 and 0.4,
            // continue these same ratios, so there is no jump.
            t.headPitch += t.headPitch > 0.0f ? dP * 0.25f : dP;
            if (t.headPitch < -0.9f) {
                t.headPitch = -0.9f;
                t.torsoPitch = -0.45f;
            } else if (t.headPitch > 0.1f) {
                t.headPitch = 0.1f;
                t.torsoPitch = 0.4f;
            } else if (t.headPitch < 0.0f) {
                t.torsoPitch = t.headPitch * 0.5f;
            } else if (t.headPitch > 0.0f) {
                t.torsoPitch = t.headPitch * 4.0f;
            }
        }
        LimitTorsoYaw(dY);
    } else if (w == -1) {
        // With no weapon drawn, an odd group looks with the head alone, while an even one lets the
        // torso follow at half the head's yaw.
        if (oddGroup) {
            t.torsoYaw = t.torsoPitch = 0.0f;
            t.headPitch = std::clamp(t.headPitch + dP, -0.25f, 0.5f);
            if (Running)
                CenterHeroLookYaw();
            else
                AddYawWithBodyTurn(t.headYaw, dY, 1.0f);
        } else {
            t.headPitch = std::clamp(t.headPitch + dP, -1.25f, 0.5f);
            HeadYawLook(dY);
        }
    }
}

// The working copy and the bone mask by animation state.
int RuzeMask(const Perso& p, int w, HeroAimTargets& copy) {
    // A change to the copy bends only this frame's pose, while a change through t stays in HeroAim
    // for later frames. Each branch picks one or both on purpose, so keep them apart.
    HeroAimTargets& t = HeroAim;
    const bool drawn = w != -1;
    const int s = p.Anim;
    const float time = p.AnimTime;
    auto zero = [&copy] { copy = HeroAimTargets{}; };
    if (s == A_WALK || s == A_RUN || s == A_BACK || s == A_WALK_1)
        return (w == 0 || w == 1) ? MASK_ALL : MASK_HEAD_TORSO;
    if (IsAttackState(s)) {
        // Between times 5 and 18 of the attack these weapons level the head and arms. Only the
        // copy is zeroed, so the player's pitch returns afterwards.
        if ((w == 2 || w == 3 || w == 7 || w == 10) && time >= 5.0f && time <= 18.0f) copy.headPitch = 0.0f;
        return MASK_ALL;
    }
    if (s == A_DEGAINE) {
        // Groups other than 2 and 3 have no threshold and never bend the arms here. For those two
        // the aim is held at zero until the threshold time, then the arms join in.
        const float threshold = p.AnimGroup == 2 ? 7.0f : p.AnimGroup == 3 ? 11.0f : -1.0f;
        if (threshold < 0.0f) return MASK_HEAD_TORSO;
        if (time <= threshold) {
            zero();
            return MASK_HEAD_TORSO;
        }
        // While the target pitch is positive, the left arm stays out until time 18.
        return (t.headPitch > 0.0f && time <= 18.0f) ? (MASK_HEAD_TORSO | MASK_RIGHT_ARM) : MASK_ALL;
    }
    if (s == A_GETUP) {
        if (drawn) return MASK_ALL;
        // Unequal yaws are merged into half the head's yaw: a head at 0.8 and a torso at 0.4 both
        // become 0.4, in the targets and in this frame's copy.
        if (t.torsoYaw != t.headYaw) {
            t.torsoYaw = t.headYaw = t.headYaw * 0.5f;
            copy.headYaw = copy.torsoYaw = t.headYaw;
        }
        return MASK_HEAD_TORSO;
    }
    if (s == A_RENGAINE) {
        const float threshold = p.AnimGroup == 2 ? 13.0f : p.AnimGroup == 3 ? 11.0f : -1.0f;
        if (threshold < 0.0f) return MASK_HEAD_TORSO;
        // The reverse of drawing: the aim is held at zero with all bones up to the threshold, then
        // the arms are let go.
        if (time <= threshold) {
            zero();
            return MASK_ALL;
        }
        return MASK_HEAD_TORSO;
    }
    if (s == A_GETDOWN) {
        if (drawn) {
            // The head's pitch moves over to the torso: 0.3 on the head becomes 0 there and 0.3 on
            // the torso, in both the targets and the copy.
            if (t.headPitch != 0.0f) {
                copy.headPitch = 0.0f;
                copy.torsoPitch = t.torsoPitch = t.headPitch;
                t.headPitch = 0.0f;
            }
            return MASK_ALL;
        }
        copy.torsoYaw = t.torsoYaw = 0.0f;
        // Without a weapon the pitch may not go below -0.25 in this state. The target is limited
        // too, so it does not spring back later.
        t.headPitch = std::max(t.headPitch, -0.25f);
        copy.headPitch = std::max(copy.headPitch, -0.25f);
        return MASK_HEAD_TORSO;
    }
    return drawn ? MASK_ALL : MASK_HEAD_TORSO;
}

} // namespace

void UpdateHeroWeaponAim() {
    constexpr int slot = 0;
    if (!HasAimBones(slot)) return;
    const Perso& p = TabPerso[slot];
    const int w = p.DrawnWeapon;
    // The targets must move before they are copied, and the copy must pass through RuzeMask before
    // ApplyAim uses it.
    MoveRuzeTargets(w, (p.AnimGroup & 1) != 0, LookDeltaYaw, LookDeltaPitch);
    HeroAimTargets copy = HeroAim;
    const int mask = RuzeMask(p, w, copy);
    const bool pistol = w == 0 || w == 1;
    // The angles snap only while running with a weapon drawn; otherwise they ease. Weapons above
    // 11 leave the left arm alone.
    ApplyAim(slot, copy, mask, Running && w != -1, w >= 0 && w <= 11, pistol ? 1.2f : 1.55f,
             pistol ? 1.37f : 1.9f);
}

void UpdateHeroHeadAim() {
    constexpr int slot = 1;
    if (!HasAimBones(slot)) return;
    const Perso& p = TabPerso[slot];
    HeroAimTargets& t = HeroAim;
    const float dY = LookDeltaYaw;
    const float dP = LookDeltaPitch;
    const bool odd = (p.AnimGroup & 1) != 0;
    const bool drawn = p.DrawnWeapon != -1;
    // Without a weapon, or in an odd group, the head leads the yaw; otherwise the torso takes it
    // and the head stays straight.
    if (!drawn || odd) {
        t.headPitch = std::clamp(t.headPitch + dP, -1.25f, 0.5f);
        HeadYawLook(dY);
        // Recentring waits until the player's sideways look is still, so it does not work against
        // it.
        if (odd && dY == 0.0f) RecenterHeroLookYaw();
    } else {
        t.headYaw = 0.0f;
        t.headPitch = std::clamp(t.headPitch + dP, -1.25f, 0.5f);
        if (Running)
            CenterHeroLookYaw();
        else
            AddYawWithBodyTurn(t.torsoYaw, dY, 1.0f);
    }
    const HeroAimTargets copy = t;
    const int mask = IsPersoStateGroupA(p) ? MASK_ALL : MASK_HEAD_TORSO;
    const int s = p.Anim;
    if (s == A_SHOOT || s == 44 || s == 46 || (s >= 73 && s <= 77))
        t.headPitch = std::clamp(t.headPitch + dP, -0.5f, 0.5f);
    else if (s == 45)
        t.headPitch = std::clamp(t.headPitch + dP, -0.25f, 0.5f);
    else if (s == 72)
        t.headPitch = 0.0f;
    ApplyAim(slot, copy, mask, Running && drawn, true, 1.2f, 1.37f);
}

void DampHeroLookSpeeds(int reset) {
    HeroAimTargets& t = HeroAim;
    // Only the yaws are tested: with both at 0 nothing happens, even on a reset, and any pitch
    // stays.
    if (t.headYaw == 0.0f && t.torsoYaw == 0.0f) return;
    const int form = CurrentHeroForm;
    Perso& p = TabPerso[form];
    HeroRecord& h = HeroRecords[form];
    if (reset) {
        // The body takes over the whole yaw before the offsets are cleared; afterwards the sum
        // would be 0.
        TurnCharacter(form, -(t.headYaw + t.torsoYaw));
        t = HeroAimTargets{};
        p.HeadPitch = p.HeadYaw = 0.0f;
        h.LookOffsetPitch = h.LookOffsetYaw = 0.0f;
        return;
    }
    t.headPitch *= 0.5f;
    t.headYaw *= 0.5f;
    t.torsoPitch *= 0.5f;
    t.torsoYaw *= 0.5f;
    p.HeadPitch *= 0.5f;
    p.HeadYaw *= 0.5f;
    h.LookOffsetPitch *= 0.5f;
    h.LookOffsetYaw *= 0.5f;
    // After halving, the yaw that remains equals the yaw taken off, so this turns the body by the
    // removed part: 0.8 and 0.4 become 0.4 and 0.2, and the body turns by 0.6.
    TurnCharacter(form, -(t.torsoYaw + t.headYaw));
}

void CenterHeroLookYaw() {
    HeroAim.headYaw = HeroAim.torsoYaw = 0.0f;
    // With the yaw targets at 0, the whole sideways look goes into the body.
    TurnCharacterBy(CurrentHeroForm, 0, LookDeltaYaw);
}

void RecenterHeroLookYaw() {
    float& yaw = HeroAim.headYaw;
    if (yaw == 0.0f) return;
    const auto dt = static_cast<float>(FrameTime);
    // The head returns at 4/3 radians per second and the torso at half that, 2 together, which is
    // the rate the body turns at below. The min and max stop the yaw at 0 instead of letting it
    // cross.
    const float step = 4.0f / 3.0f * dt;
    if (yaw < 0.0f) {
        yaw = std::min(0.0f, yaw + step);
        TurnCharacterLeft(CurrentHeroForm, 0, -2.0f * dt);
    } else {
        yaw = std::max(0.0f, yaw - step);
        TurnCharacterRight(CurrentHeroForm, 0, 2.0f * dt);
    }
    HeroAim.torsoYaw = yaw * 0.5f;
}

void ResetHeroAimLook() {
    // Only the targets are cleared; the applied angles in the character records are left for
    // ApplyAim to bring back.
    HeroAim = HeroAimTargets{};
}

} // namespace Brask
