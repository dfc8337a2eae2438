/*
 * Steers the characters that the player does not control, through a state held in Status. Each
 * update may pick a hostile character from the perception list, which switches to S_ATTACK, or
 * walks toward Goal, which is a fixed point, the next trajectory key or the target's position.
 * When a goal or an attack ends, EndCharacterGoal resumes an interrupted trajectory or returns to
 * waiting. The other functions here start, stop or override these states from outside.
 */
#include "game/session/ai.h"

#include <cmath>

#include "engine/core/math_helpers.h"
#include "engine/core/quaternion.h"
#include "game/combat/doors.h"
#include "game/combat/hero_weapons.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/followers.h"
#include "game/session/game_session.h"
#include "game/session/hero_requests.h"
#include "game/session/perception.h"
#include "game/session/perso.h"
#include "platform/system/game_random.h"

namespace Brask {

namespace {

bool IsValidSlot(int slot) {
    return slot >= 0 && slot < MAX_PERSO;
}

// Clamps the stored count to the array, so loops over the entries stay in bounds.
int EntryCount(const Perso& p) {
    if (p.PerceptionCount < 0) return 0;
    return p.PerceptionCount < MAX_PERCEPTIONS ? p.PerceptionCount : MAX_PERCEPTIONS;
}

int AttackCount(const Perso& p) {
    if (p.MaxAttack < 0) return 0;
    return p.MaxAttack < MAX_ATTACKS ? p.MaxAttack : MAX_ATTACKS;
}

// Both distance limits are inclusive, and the distance is the one last stored by
// RefreshAttackTarget.
bool AttackFits(const Perso& p, const AttackDef& a) {
    return a.used == 1 && a.group == p.AnimGroup && a.distMin <= p.TargetDistance &&
           p.TargetDistance <= a.distMax;
}

// Ignores height, so a goal above or below the character still counts as reached.
float FlatDistance(const Zarngen::CVector3& a, const Zarngen::CVector3& b) {
    return Zarngen::Distance2D(a.x, a.z, b.x, b.z);
}

} // namespace

void UpdateAllCharacterAI() {
    for (int slot = 0; slot < MAX_PERSO; ++slot) {
        const Perso& p = TabPerso[slot];
        if (IsCharacterActive(p) && p.Life != 1 && p.Ctrl != CTRL_HERO) UpdateCharacterAI(slot);
    }
}

void UpdateCharacterAI(int slot) {
    Perso& p = TabPerso[slot];
    switch (p.Status) {
    case S_WAIT:
        if (!IsPersoStateGroupB(p)) RequestIdleAnim(slot);
        if (p.Ctrl == CTRL_AUTO) ChooseAttackTarget(slot);
        break;
    case S_ATTACK:
        UpdateAttack(slot);
        // The status is tested again because UpdateAttack may have ended the attack. A timer that
        // starts at 0 or less never gets here, so such an attack keeps its target until it ends.
        if (p.Status == S_ATTACK && p.AttackTimer > 0.0f) {
            p.AttackTimer -= static_cast<float>(FrameTime);
            if (p.AttackTimer <= 0.0f) {
                p.AttackTimer = ATTACK_DECISION_PERIOD;
                // When no hostile entry is found, the current attack goes on.
                ChooseAttackTarget(slot);
            }
        }
        break;
    case S_TRAJECT:
        if (p.Ctrl == CTRL_AUTO) ChooseAttackTarget(slot);
        // ChooseAttackTarget may have just switched to S_ATTACK and replaced Goal, hence the
        // second status test. The && order matters: the key advances only once the current one is
        // reached, and the goal ends only after the last key.
        if (p.Status == S_TRAJECT && MoveTowardGoal(slot) == 1 && AdvanceTrajectoryKey(slot) == 1)
            EndCharacterGoal(slot);
        break;
    case S_GOTO:
    case S_GOTORUN:
        if (p.Ctrl == CTRL_AUTO) ChooseAttackTarget(slot);
        if ((p.Status == S_GOTO || p.Status == S_GOTORUN) && MoveTowardGoal(slot) == 1)
            EndCharacterGoal(slot);
        break;
    default:
        break;
    }
}

void ChooseAttackTarget(int slot) {
    Perso& p = TabPerso[slot];
    for (int i = 0; i < EntryCount(p); ++i) {
        const int other = p.Perceptions[i].slot;
        if (!IsValidSlot(other)) continue;
        const Perso& q = TabPerso[other];
        // The first match in list order wins, not the nearest.
        if (IsHostile(p, q) && q.Life > 1) {
            StartAttack(p, i, ATTACK_DECISION_PERIOD);
            return;
        }
    }
}

// Called on each attack update so that Goal follows a moving target. The row must be valid, as it
// is not checked here; an invalid slot in the entry leaves Goal as it was.
void RefreshAttackTarget(Perso& record, int row) {
    const PerceptionEntry& e = record.Perceptions[row];
    record.TargetPerception = row;
    record.TargetDirection = e.direction;
    record.TargetDistance = e.distance;
    if (IsValidSlot(e.slot)) record.Goal = TabPerso[e.slot].Pos;
}

void StartAttack(Perso& record, int row, float time) {
    if (row < 0 || row >= MAX_PERCEPTIONS) return;
    record.Status = S_ATTACK;
    record.AttackTarget = record.Perceptions[row].slot;
    RefreshAttackTarget(record, row);
    record.AttackTimer = time;
}

// Forces an attack by entering b in a's perceptions as remembered. UpdateAttack strikes only at a
// target that is seen, so until then the character just approaches.
void SetAttackTarget(int a, int b, float time) {
    if (!IsValidSlot(a) || !IsValidSlot(b)) return;
    if (TabPerso[b].Flags & F_SEDUCING) return;
    ComputeRelativeDirection(a, b);
    const int row = RecordPerception(a, b, PERCEIVED_REMEMBERED);
    if (row != -1) StartAttack(TabPerso[a], row, time);
}

// The target is searched by slot, not by a stored row. One that has left the list, or whose Life
// is 1 or less, gives -1 and so ends the attack.
int FindAttackTargetEntry(const Perso& record) {
    for (int i = 0; i < EntryCount(record); ++i) {
        const int other = record.Perceptions[i].slot;
        if (other == record.AttackTarget && IsValidSlot(other) && TabPerso[other].Life > 1) return i;
    }
    return -1;
}

bool IsAttackInRange(int slot) {
    const Perso& p = TabPerso[slot];
    for (int i = 0; i < AttackCount(p); ++i)
        if (AttackFits(p, p.Attacks[i])) return true;
    return false;
}

void ChooseAttack(int slot) {
    const Perso& p = TabPerso[slot];
    // No new attack is chosen while one is running.
    if (p.RunningAttack != -1) return;
    for (int i = 0; i < AttackCount(p); ++i) {
        if (!AttackFits(p, p.Attacks[i])) continue;
        // Scales the draw to 0 to 100, so freqFire acts as a percentage per call: a draw of 50
        // starts an attack with freqFire 60 but not one with 40.
        const double r = static_cast<double>(platform::GameRandom()) / platform::GAME_RANDOM_MAX * 100.0;
        if (static_cast<double>(p.Attacks[i].freqFire) >= r) StartAttackAnim(slot, i);
    }
}

void UpdateAttack(int slot) {
    Perso& p = TabPerso[slot];
    const int row = FindAttackTargetEntry(p);
    if (row != -1) {
        RefreshAttackTarget(p, row);
        if (IsAttackInRange(slot) && p.Perceptions[row].kind == PERCEIVED_SEEN) {
            ChooseAttack(slot);
            FaceGoal(slot);
            return;
        }
        // 0 means still on the way. Reaching the target without a fitting attack or without seeing
        // it ends the attack below, as does losing it.
        if (ApproachTarget(slot) == 0) return;
    }
    EndCharacterGoal(slot);
}

void ProvokeCharacter(int attacker, int victim) {
    if (!IsValidSlot(attacker) || !IsValidSlot(victim)) return;
    const Perso& a = TabPerso[attacker];
    const Perso& v = TabPerso[victim];
    if (!IsCharacterActive(a) || !IsCharacterActive(v)) return;
    // Slots 0 and 1 are never provoked, nor is a character that is not under automatic control.
    if (victim == 0 || victim == 1 || v.Ctrl != CTRL_AUTO) return;
    if (ClassRelationOf(a.Class, v.Class) == 1) return;
    SetAttackTarget(victim, attacker, PROVOKED_ATTACK_TIME);
}

void OpenDoorAhead(int slot) {
    const Perso& p = TabPerso[slot];
    if (!(p.DoorBits & 1u)) return;
    const int d = FindDoorAhead(slot, Zarngen::CVector3{0.0f, 0.0f, -DOOR_SEARCH_DISTANCE});
    if (d != -1) OpenDoorIfFree(slot, d);
}

void FaceGoal(int slot) {
    Perso& p = TabPerso[slot];
    if (p.Root.parts.empty()) return;
    const Zarngen::CTransform& root = p.Root.parts.front();
    // Uses the character's own height, so only the heading matters.
    const Zarngen::CVector3 goal{p.Goal.x, p.Pos.y, p.Goal.z};
    float s = SideOfPoint(root, goal);
    if (s > 0.0f) {
        TurnRightStep(slot, 1);
        s = SideOfPoint(root, goal);
        // Still on the same side or exactly aligned: one step per call is enough. If the step went
        // too far, the sign has flipped and the remainder is turned back, so going from 0.3 to
        // -0.1 calls TurnCharacter with -0.1 and avoids swinging around the goal.
        if (s >= 0.0f) return;
        TurnCharacter(slot, s);
    } else if (s < 0.0f) {
        TurnLeftStep(slot, 1);
        s = SideOfPoint(root, goal);
        if (s > 0.0f) TurnCharacter(slot, s);
    }
}

namespace {

int WalkToward(int slot, float reach, bool touching) {
    Perso& p = TabPerso[slot];
    if (IntervalFlags[INTERVAL_250MS]) OpenDoorAhead(slot);
    if (FlatDistance(p.Pos, p.Goal) < reach) return 1;
    // Touching the target counts as arrival even when the centres are farther apart than the
    // reach. It is ignored for characters without collision.
    if (touching && !(p.Flags & F_NOCOL) && p.TouchedSlot == p.AttackTarget && p.AttackTarget != -1) return 1;
    if (p.Flags & F_RUNNING)
        RequestRunForward(slot);
    else
        RequestWalkForward(slot);
    FaceGoal(slot);
    return 0;
}

} // namespace

int MoveTowardGoal(int slot) {
    return WalkToward(slot, GOAL_REACHED_DISTANCE, false);
}

int ApproachTarget(int slot) {
    return WalkToward(slot, TARGET_REACHED_DISTANCE, true);
}

void CharacterGoTo(int slot, const Zarngen::CVector3& point) {
    if (!IsValidSlot(slot)) return;
    Perso& p = TabPerso[slot];
    p.Goal = point;
    p.Status = S_GOTO;
    // WalkToward picks walking or running from this flag, not from the status, so both must be set
    // together.
    p.Flags &= ~F_RUNNING;
}

void CharacterRunTo(int slot, const Zarngen::CVector3& point) {
    if (!IsValidSlot(slot)) return;
    Perso& p = TabPerso[slot];
    p.Goal = point;
    p.Status = S_GOTORUN;
    p.Flags |= F_RUNNING;
}

void CharacterFollowTrajectory(int slot, int trajectory) {
    if (!IsValidSlot(slot) || !IsTrajectoryIndex(trajectory)) return;
    Perso& p = TabPerso[slot];
    p.Trajectory = trajectory;
    p.KeyTraject = 0;
    p.KeyCount = GetTrajectoryKeyCount(trajectory);
    if (!p.Root.parts.empty()) p.Root.parts.front().SetRotation(p.Root.parts.front(), Zarngen::CQuaternion{});
    ResumeCharacterTrajectory(slot);
}

void PlaceCharacterAtTrajectoryKey(int slot, int trajectory, int key) {
    if (!IsValidSlot(slot) || !IsTrajectoryIndex(trajectory)) return;
    const int count = GetTrajectoryKeyCount(trajectory);
    if (count <= 0) return;
    if (key < 0) key = 0;
    // With 5 keys, a key of 9 is clamped to 4.
    if (key > count - 1) key = count - 1;
    PlacePersoAt(slot, GetTrajectoryKey(trajectory, key));
}

int AdvanceTrajectoryKey(int slot) {
    Perso& p = TabPerso[slot];
    ++p.KeyTraject;
    // With 3 keys, the calls move from key 0 to 1 and 2; the next one reaches 3, clears the
    // trajectory and reports the end.
    if (p.KeyTraject >= p.KeyCount) {
        p.Trajectory = -1;
        p.KeyTraject = -1;
        return 1;
    }
    p.Goal = GetTrajectoryKey(p.Trajectory, p.KeyTraject);
    return 0;
}

void StopCharacterTrajectory(int slot) {
    if (!IsValidSlot(slot)) return;
    Perso& p = TabPerso[slot];
    // Must be cleared before EndCharacterGoal, which would otherwise resume the trajectory.
    p.Trajectory = -1;
    p.KeyTraject = -1;
    EndCharacterGoal(slot);
}

void EndCharacterGoal(int slot) {
    if (!IsValidSlot(slot)) return;
    Perso& p = TabPerso[slot];
    // A trajectory survives an attack or a detour and is taken up again here, except for slots 0
    // and 1. If resuming does not give S_TRAJECT, the character falls through to waiting.
    if (slot != 0 && slot != 1 && p.Trajectory != -1) {
        ResumeCharacterTrajectory(slot);
        if (p.Status == S_TRAJECT) return;
    }
    p.Status = S_WAIT;
    p.AttackTarget = -1;
    RequestIdleAnim(slot);
}

void HandCharacterToFollower(int slot) {
    if (!IsValidSlot(slot)) return;
    Perso& p = TabPerso[slot];
    // Dropped so that a later EndCharacterGoal does not put the character back on its old path.
    p.Trajectory = -1;
    p.Status = S_CARRIED;
    p.Flags |= F_FLYING;
}

void SetCharacterCollision(int slot, int on) {
    if (!IsValidSlot(slot)) return;
    Perso& p = TabPerso[slot];
    if (on == 1)
        p.Flags &= ~F_NOCOL;
    else {
        // Switching collision off also ends flying, falling and jumping; switching it on leaves
        // those flags alone.
        p.Flags &= ~(F_FLYING | F_FALLING | F_JUMPING);
        p.Flags |= F_NOCOL;
    }
}

} // namespace Brask
