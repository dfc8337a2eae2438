// The player's control of the current hero form: mouse look, the actions
// turned into requests, running, weapons and spells, attacks and the aim ray.
#include "game/session/hero_control.h"

#include <cmath>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/quaternion.h"
#include "frontend/menu/option_flags.h"
#include "game/combat/doors.h"
#include "game/combat/hero_weapons.h"
#include "game/data/game_settings.h"
#include "game/data/weapon_defs.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_input.h"
#include "game/session/game_session.h"
#include "game/session/hero_record.h"
#include "game/session/hero_requests.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"
#include "game/view/camera_behaviour.h"
#include "game/view/camera_cuts.h"
#include "game/view/hud.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CVector3;

// Turns player input into what the current hero form does. HeroControl reads the actions once,
// settles weapon changes, attack or door, and the run lock, then gives that same reading to
// MoveRuze for form 0 or MoveVyra for form 1. A weapon change spans several calls, with
// PendingWeapon set until it is done. ReadMouseLook leaves the look turn in LookDeltaYaw and
// LookDeltaPitch, which WeaponAnimation also reads. UpdateHeroAimTarget stores the aim ray and its
// hit in the form's HeroRecord, where the attack code finds the distance.
int RunLock = 0;
int RunForward = 0;
int RunBackward = 0;
int Running = 0;
DoubleTap ForwardTap;
DoubleTap BackwardTap;
int PendingWeapon = -1;
CVector3 FlyVelocity{};
float FlightLean = 0.0f;

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr std::uint32_t OPTION_INVERSE_MOUSE = 0x20;
constexpr std::uint32_t OPTION_UNLIMITED_AMMO = 0x400;
constexpr float AIM_LENGTH = 10000.0f;
constexpr int SLOW_MOTION_PATH = 7;

// Key codes of the top row: "1" to "=".
constexpr int KEY_ONE = 2;
constexpr int KEY_EQUALS = 13;
constexpr int KEY_SEVEN = 8;
constexpr int KEY_EIGHT = 9;
constexpr int KEY_NINE = 10;

int HeroForm() {
    return CurrentHeroForm == 1 ? 1 : 0;
}

bool Airborne(const Perso& p) {
    return (p.Flags & (F_FALLING | F_JUMPING)) != 0;
}

// A draw may replace an animation of equal or lower priority. When it is refused, a pending weapon
// is tried again on the next call of HeroControl.
bool PriorityAllowsDraw(const Perso& p) {
    return p.AnimPriority <= AnimNameTable[A_DEGAINE].priority;
}

double TapElapsed(const DoubleTap& tap) {
    return Zarngen::ClockNow() - tap.Base + tap.Offset;
}

void RestartTap(DoubleTap& tap) {
    tap.Base = Zarngen::ClockNow();
    tap.Span = 0.0;
    tap.Offset = 0.0;
}

struct Actions {
    bool forward, backward, left, right, strafe, strafeLeft, strafeRight, deguen, action, lever, run,
        cameraEx;
};

Actions ReadActions() {
    return Actions{IsActionPressed(ACTION_FORWARD),      IsActionPressed(ACTION_BACKWARD),
                   IsActionPressed(ACTION_LEFT_TURN),    IsActionPressed(ACTION_RIGHT_TURN),
                   IsActionPressed(ACTION_STRAFE),       IsActionPressed(ACTION_LEFT_STRAFE),
                   IsActionPressed(ACTION_RIGHT_STRAFE), IsActionPressed(ACTION_DEGUEN),
                   IsActionPressed(ACTION_ACTION),       IsActionPressed(ACTION_LEVER),
                   IsActionPressed(ACTION_RUN),          IsActionPressed(ACTION_CAMERA_EX)};
}

// The number keys: a weapon or spell wanted, and the second form's powers.
int ReadNumberKeys(int form, int wanted) {
    // Codes 2 to 13 become weapons 0 to 11, so code 6 gives 4. With several keys down the highest
    // code wins; with none down the value passed in comes back, which keeps the choice made
    // through ACTION_DEGUEN.
    if (form == 0) {
        for (int code = KEY_ONE; code <= KEY_EQUALS; ++code)
            if (IsKeyCodeDown(code)) wanted = code - KEY_ONE;
        return wanted;
    }
    // The first six keys become spells 20 to 25: code 4 gives 20 + 4 - 2 = 22. The next three act
    // at once and leave the wanted spell alone.
    for (int code = KEY_ONE; code < KEY_SEVEN; ++code)
        if (IsKeyCodeDown(code)) wanted = 20 + code - KEY_ONE;
    if (IsKeyCodeDown(KEY_SEVEN)) {
        if (TabPerso[1].Flags & F_SEDUCING)
            EndSeduction();
        else
            StartSeduction();
    }
    // The drone view is entered first, and the item is used only if that succeeded.
    if (IsKeyCodeDown(KEY_EIGHT) && EnterDroneView()) UseInventoryItem(ITEM_DRONE_SPELL);
    if (IsKeyCodeDown(KEY_NINE)) ToggleFlight();
    return wanted;
}

// The strafe action reverses the run lock: locked running drops to a walk, unlocked movement
// becomes a run. The double taps advance only in the last branch, so their states stand still
// while the lock or the strafe action decides.
void UpdateRunning(const Actions& a) {
    const bool either = a.forward || a.backward;
    if (a.strafe) {
        if (RunLock == 1)
            RunForward = RunBackward = Running = 0;
        else if (either)
            RunForward = RunBackward = Running = 1;
    } else if (RunLock == 1) {
        if (either) RunForward = RunBackward = Running = 1;
    } else {
        RunForward = UpdateDoubleTap(ForwardTap, a.forward, RunForward);
        RunBackward = UpdateDoubleTap(BackwardTap, a.backward, RunBackward);
        Running = (RunForward == 1 || RunBackward == 1) ? 1 : 0;
    }
}

void MoveRuze(const Actions& a) {
    const int slot = 0;
    // Bit 0 of AnimGroup marks the crouch. It is read before the lever requests, so the movement
    // below follows the stance held at the start of the call.
    const bool crouched = (TabPerso[slot].AnimGroup & 1) != 0;
    if (a.lever) {
        if (crouched)
            RequestGetUp(slot);
        else
            RequestGetDown(slot);
    }
    int moving = 0;
    if (a.forward) {
        if (crouched)
            RequestRollForward(slot);
        else if (RunForward == 1)
            RequestRunForward(slot);
        else
            RequestWalkForward(slot);
        moving = 1;
    } else if (a.backward) {
        if (crouched)
            RequestRollBackward(slot);
        else if (RunBackward == 1)
            RequestRunBackward(slot);
        else
            RequestWalkBackward(slot);
        moving = 1;
    }
    // With strafe held and no forward or backward, left and right sidestep; the return keeps them
    // from being read as turns too. Together with forward or backward they still turn.
    if (a.strafe && !a.forward && !a.backward) {
        if (a.left)
            RequestStrafeLeft(slot);
        else if (a.right)
            RequestStrafeRight(slot);
        return;
    }
    if (a.strafeLeft)
        RequestStrafeLeft(slot);
    else if (a.strafeRight)
        RequestStrafeRight(slot);
    else if (a.left)
        TurnLeftStep(slot, moving);
    else if (a.right)
        TurnRightStep(slot, moving);
}

void MoveVyra(const Actions& a) {
    const int slot = 1;
    if (a.lever) ToggleFlight();
    // Read after ToggleFlight, so a change it makes to bit 0 already picks between flight and
    // ground moves in this call.
    const bool flying = (TabPerso[slot].AnimGroup & 1) != 0;
    int moving = 0;
    if (a.forward) {
        if (flying)
            RunForward == 1 ? FlyForwardFast() : FlyForward();
        else if (RunForward == 1)
            RequestRunForward(slot);
        else
            RequestWalkForward(slot);
        moving = 1;
    } else if (a.backward) {
        if (flying)
            RunBackward == 1 ? FlyBackwardFast() : FlyBackward();
        else if (RunBackward == 1)
            RequestRunBackward(slot);
        else
            RequestWalkBackward(slot);
        moving = 1;
    }
    if (a.strafe && !a.forward && !a.backward) {
        if (a.left)
            flying ? FlyStrafeLeft() : RequestStrafeLeft(slot);
        else if (a.right)
            flying ? FlyStrafeRight() : RequestStrafeRight(slot);
        return;
    }
    if (a.strafeLeft) {
        flying ? FlyStrafeLeft() : RequestStrafeLeft(slot);
    } else if (a.strafeRight) {
        flying ? FlyStrafeRight() : RequestStrafeRight(slot);
    } else if (a.left) {
        TurnLeftStep(slot, 1);
    } else if (a.right) {
        TurnRightStep(slot, 1);
    } else if (!moving && !HeroMoving) {
        // Reached with no step, strafe or turn in this call. HeroControl zeroed HeroMoving at its
        // start, so a non-zero value would have been set since then, and the velocity and lean
        // would be kept.
        FlyVelocity = CVector3{};
        FlightLean = 0.0f;
    }
}

// Spells 24 to 29 map in order to animations 72 to 77, so 26 gives 72 + 26 - 24 = 74. Spell 20 and
// values outside the listed ones fall back to A_SHOOT.
int SpellAnimation(int spell) {
    switch (spell) {
    case 21:
        return 44;
    case 22:
        return 45;
    case 23:
        return 46;
    default:
        return spell >= 24 && spell <= 29 ? 72 + spell - 24 : A_SHOOT;
    }
}

int WeaponAnimation(int weapon) {
    if (weapon == 10) return HeroRecords[0].HitDistance <= 200.0f ? 44 : A_SHOOT;
    if (weapon == 11) {
        // The larger part of the look turn picks the strike. A yaw of 0.2 with a pitch of 0.1
        // gives 46, a yaw of -0.2 gives 45. Equal sizes go to the pitch test, so no turn at all
        // gives 44.
        if (std::fabs(LookDeltaPitch) < std::fabs(LookDeltaYaw)) return LookDeltaYaw >= 0.0f ? 46 : 45;
        return LookDeltaPitch > 0.0f ? A_SHOOT : 44;
    }
    return A_SHOOT;
}

bool ValidWeapon(int w) {
    return w >= 0 && w < MAX_WEAPON_DEFS;
}

} // namespace

// Steps the tap once per call and returns the new run flag. The first press moves state 0 to 1
// without running, the release moves to 2 and restarts the timer, and a press from 2 returns 1.
// While the key is held or the window runs the flag passes through unchanged, so a run outlives a
// short release; state 0 clears it.
int UpdateDoubleTap(DoubleTap& tap, bool pressed, int runFlag) {
    switch (tap.State) {
    case 0:
        runFlag = 0;
        if (pressed) tap.State = 1;
        break;
    case 1:
        if (!pressed) {
            tap.State = 2;
            RestartTap(tap);
        }
        break;
    default:
        if (TapElapsed(tap) > DOUBLE_TAP_WINDOW) tap.State = 0;
        if (pressed) {
            tap.State = 1;
            runFlag = 1;
        }
        break;
    }
    return runFlag;
}

void ReadMouseLook() {
    LookDeltaYaw = -static_cast<float>(Zarngen::MouseDeltaX) * TWO_PI / 2048.0f;
    LookDeltaPitch = static_cast<float>(Zarngen::MouseDeltaY) * TWO_PI / 2048.0f;
    if (IsActionPressed(ACTION_HEAD_UP)) LookDeltaPitch -= static_cast<float>(FrameTime);
    if (IsActionPressed(ACTION_HEAD_DOWN)) LookDeltaPitch += static_cast<float>(FrameTime);
    // Inversion and sensitivity come after the head keys are added, so they apply to keys and
    // mouse alike. A MouseSensibility of 25 gives a factor of 25 * 0.01 * 4 = 1.
    if (OptionFlags & OPTION_INVERSE_MOUSE) LookDeltaPitch = -LookDeltaPitch;
    const float sensitivity = static_cast<float>(GameSettings.MouseSensibility) * 0.01f * 4.0f;
    LookDeltaYaw *= sensitivity;
    LookDeltaPitch *= sensitivity;
}

void HeroControl() {
    const int form = HeroForm();
    Perso& hero = TabPerso[form];
    HeroMoving = 0;
    UpdateJoystick();
    const Actions a = ReadActions();

    if (a.cameraEx && !ReplayRunning && HeroControlEnabled == 1) {
        const int target = ChooseHeroTarget();
        if (target != -1) StartSlowMotionReplay(target, SLOW_MOTION_PATH, 1.0f);
    }

    int wanted = -1;
    if (a.deguen) {
        if (hero.DrawnWeapon != -1)
            HolsterHeroWeapon(form);
        else
            wanted = hero.DefaultWeapon;
    }
    wanted = ReadNumberKeys(form, wanted);
    if (wanted != -1 && FindInventoryEntry(wanted) != -1) PendingWeapon = wanted;
    // Each call takes one step toward the pending weapon. Going from 2 to 5, calls holster 2 until
    // DrawnWeapon is -1, then draw 5 until DrawnWeapon is 5, then clear PendingWeapon. A step
    // refused by a running animation is repeated on the next call.
    if (PendingWeapon != -1) {
        if (PendingWeapon == hero.DrawnWeapon)
            PendingWeapon = -1;
        else if (hero.DrawnWeapon != -1)
            HolsterHeroWeapon(form);
        else
            DrawHeroWeapon(form, PendingWeapon);
    }

    if (a.action) {
        if (hero.DrawnWeapon != -1)
            RequestHeroAttack();
        else
            HeroUseDoor();
    }

    // MessageLineTime doubles as the lock on this switch: set to 1.0 here, it must run down to 0
    // before the action counts again, so a held key does not flip RunLock on each call.
    if (a.run && MessageLineTime <= 0.0) {
        RunLock = RunLock ? 0 : 1;
        MessageLineTime = 1.0;
        MessageLineText.clear();
    }

    UpdateRunning(a);
    if (form == 0)
        MoveRuze(a);
    else
        MoveVyra(a);
}

void DrawHeroWeapon(int form, int weapon) {
    if (form == 0)
        DrawWeaponRuze(0, weapon);
    else
        DrawWeaponVyra(form, weapon);
}

void HolsterHeroWeapon(int form) {
    if (form == 0)
        HolsterWeaponRuze(0);
    else
        HolsterWeaponVyra(form);
}

void DrawWeaponRuze(int slot, int weapon) {
    if (!IsCharacterSlot(slot) || FindInventoryEntry(weapon) == -1) return;
    Perso& p = TabPerso[slot];
    if (p.Anim == A_DEGAINE || p.Anim == A_RENGAINE || Airborne(p) || !PriorityAllowsDraw(p)) return;
    // The amount added is even, so the crouch in bit 0 survives: weapon 3 takes group 1 to 1 + 8 =
    // 9. Being a sum, it expects no earlier weapon's share in the group, which is why HeroControl
    // holsters first.
    p.AnimGroup += 2 * weapon + 2;
    p.DefaultWeapon = weapon;
    RequestCharacterAnim(slot, A_DEGAINE, 0.0f);
    HeroGaugeTimer = 3.0f;
}

void HolsterWeaponRuze(int slot) {
    if (!IsCharacterSlot(slot)) return;
    const Perso& p = TabPerso[slot];
    if ((p.Flags & F_FLYING) || Airborne(p) || p.Anim == A_DEGAINE || p.Anim == A_RENGAINE) return;
    RequestCharacterAnim(HeroForm(), A_RENGAINE, 1.0f);
}

void DrawWeaponVyra(int slot, int spell) {
    if (!IsCharacterSlot(slot) || FindInventoryEntry(spell) == -1) return;
    Perso& p = TabPerso[slot];
    if (p.Anim != A_STAT || Airborne(p) || !PriorityAllowsDraw(p)) return;
    // Bit 0, the flight, is kept: group 0 becomes 2 and group 1 becomes 3.
    p.AnimGroup = p.AnimGroup != 0 ? 3 : 2;
    p.DefaultWeapon = spell;
    RequestCharacterAnim(slot, A_DEGAINE, 0.0f);
    HeroGaugeTimer = 3.0f;
}

void HolsterWeaponVyra(int slot) {
    if (!IsCharacterSlot(slot)) return;
    const Perso& p = TabPerso[slot];
    if (Airborne(p) || p.Anim != A_STAT) return;
    RequestCharacterAnim(HeroForm(), A_RENGAINE, 1.0f);
}

// Checks the cost of an attack and requests its animation; the magic or ammunition itself is not
// deducted here. Lack of magic is answered with a spoken line, lack of ammunition with a clink,
// and an unfit state with nothing.
void RequestHeroAttack() {
    const int form = HeroForm();
    const Perso& hero = TabPerso[form];
    if (Airborne(hero) || !IsPersoStateGroupB(hero) || hero.AnimSlotId == -1 || IsPersoStateGroupA(hero))
        return;
    const int weapon = hero.DrawnWeapon;
    int id = A_SHOOT;
    if (form == 1) {
        // A cost equal to the magic left still passes: 10 against 10 casts, 10 against 9.5 does
        // not. A weapon outside the table costs 0.
        const float cost = ValidWeapon(weapon) ? TabWeaponDef[weapon].magic : 0.0f;
        if (cost > HeroRecords[1].Magic) {
            SayRandomHeroLine();
            return;
        }
        id = SpellAnimation(weapon);
    } else {
        if (!(OptionFlags & OPTION_UNLIMITED_AMMO) && ValidWeapon(weapon) &&
            GetInventoryCount(TabWeaponDef[weapon].reloadItem) <= 0) {
            PlayWeaponClink();
            return;
        }
        id = WeaponAnimation(weapon);
    }
    RequestCharacterAnim(form, id, 0.0f);
}

void UpdateHeroAimTarget() {
    const int form = HeroForm();
    Perso& hero = TabPerso[form];
    if (IsPersoStateGroupA(hero) && hero.DrawnWeapon != 9) return;

    CQuaternion halfTurn;
    halfTurn.SetAxisAngle(CVector3{0.0f, 1.0f, 0.0f}, TWO_PI / 2.0f);
    Zarngen::CTransform frame;
    bool placed = form == 0 && PlaceAtHeroWeaponMuzzle(frame) == 1;
    if (!placed) {
        if (!hero.Eye) return;
        CQuaternion eye, turned;
        hero.Eye->GetRotation(eye, *Zarngen::RootTransform);
        eye.Multiply(turned, halfTurn);
        if (form == 1) {
            CQuaternion pitch, pitched;
            pitch.SetAxisAngle(CVector3{1.0f, 0.0f, 0.0f}, -HeroRecords[1].LookOffsetPitch);
            turned.Multiply(pitched, pitch);
            turned = pitched;
        }
        CVector3 position;
        Zarngen::GetWorldPosition(position, *hero.Eye);
        frame.SetPosition(*Zarngen::RootTransform, position);
        frame.SetRotation(*Zarngen::RootTransform, turned);
    }
    CVector3 start, forward;
    CQuaternion rotation;
    frame.GetPosition(start, *Zarngen::RootTransform);
    frame.GetRotation(rotation, *Zarngen::RootTransform);
    Zarngen::QuatRotate(forward, rotation, CVector3{0.0f, 0.0f, 1.0f});
    CVector3 end{start.x + forward.x * AIM_LENGTH, start.y + forward.y * AIM_LENGTH,
                 start.z + forward.z * AIM_LENGTH};

    HeroRecord& r = HeroRecords[form];
    r.AimStart = start;
    // Set before the ray, so a miss reads as RAY_NONE. On a miss the end stays 10000 units out,
    // while slot, face, distance, mesh and name keep the previous hit's values; HitKind tells
    // whether they belong to this ray.
    r.HitKind = RAY_NONE;
    if (RayHitsSceneOrCharacter(form, start, end)) {
        end = RayHit.point;
        r.HitKind = RayHit.kind;
        r.HitSlot = RayHit.object;
        r.HitFace = RayHit.face;
        r.HitDistance = RayHit.distance;
        r.HitMesh = RayHit.kind == RAY_CHARACTER ? RayHit.nodeIndex : RayHit.object;
        std::memcpy(r.HitName, RayHit.name, sizeof r.HitName);
        r.HitName[sizeof r.HitName - 1] = '\0';
    }
    r.AimEnd = end;
    hero.AttackTarget = r.HitKind == RAY_CHARACTER ? r.HitSlot : -1;
}

// Reads record 0 even while the second form is current, because SyncHeroForms copies the current
// form's AimEnd into it.
Zarngen::CVector3 HeroAimPoint() {
    return HeroRecords[0].AimEnd;
}

void ResetHeroControl() {
    RunLock = RunForward = RunBackward = Running = 0;
    ForwardTap = DoubleTap{};
    BackwardTap = DoubleTap{};
    PendingWeapon = -1;
    FlyVelocity = CVector3{};
    FlightLean = 0.0f;
    HeroMoving = 0;
    LookDeltaYaw = LookDeltaPitch = 0.0f;
}

} // namespace Brask
