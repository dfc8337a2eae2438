/*
 * Keeps for each character a short list of the others it sees or remembers, and picks from it whom
 * to attack or look at. A refresh ages the list, measures the direction to every other active
 * character with an eye, tests view cone and line of sight, records the hits and sorts by
 * distance. The measuring functions leave their result in the shared RelativeDirection, which the
 * sight tests, the recording and the target choice then read. A direction must therefore be
 * computed for the right pair just before it is used, since the next measurement replaces it.
 */
#include "game/session/perception.h"

#include <cmath>

#include "engine/core/math_helpers.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"
#include "game/view/cameras.h"

namespace Brask {

RelativeDirectionRecord RelativeDirection;

namespace {

constexpr int DRONE_CAMERA = 4;
constexpr float MEMORY_DECAY_FACTOR = 4.0f;

bool HasEye(const Perso& p) {
    return p.Eye != nullptr;
}

// Fills the hole with the last row, so the order is lost and row holds a different entry
// afterwards. Needs at least one entry; removing the last row copies it onto itself and just drops
// the count.
void RemoveEntry(Perso& p, int row) {
    p.Perceptions[row] = p.Perceptions[p.PerceptionCount - 1];
    --p.PerceptionCount;
}

// Insertion sort on the whole part of the distance: stable, so runs repeat.
void SortEntries(Perso& p) {
    for (int i = 1; i < p.PerceptionCount; ++i) {
        const PerceptionEntry e = p.Perceptions[i];
        // Fractions are cut off: 12.9 and 12.1 both give 12 and keep their present order.
        const auto key = static_cast<long long>(e.distance);
        int j = i - 1;
        while (j >= 0 && static_cast<long long>(p.Perceptions[j].distance) > key) {
            p.Perceptions[j + 1] = p.Perceptions[j];
            --j;
        }
        p.Perceptions[j + 1] = e;
    }
}

// Both edges of the cone are inside.
bool InsideCone(std::int32_t own, std::int32_t toward, std::int32_t half) {
    // Masking wraps the edges round the circle: toward 100 with half 300 gives low 3896 and high
    // 400, so the cone spans angle 0.
    const std::int32_t low = (toward - half) & Zarngen::ANGLE_MASK;
    const std::int32_t high = (toward + half) & Zarngen::ANGLE_MASK;
    return Zarngen::AngleTurnDirection(own, low) != -1 && Zarngen::AngleTurnDirection(own, high) != 1;
}

// Tests the direction now in RelativeDirection, not one of its own. ViewAngle is the full opening,
// halved to each side, and serves heading and pitch alike. Angles is packed like an entry's
// direction: 0x400123 means heading 1024 and pitch 291.
bool SeesDirection(const Perso& a) {
    if (RelativeDirection.distance > a.ViewDistance) return false;
    const std::int32_t half = a.ViewAngle / 2;
    const auto heading = static_cast<std::int32_t>((a.Angles >> 12) & 0xFFFu);
    const auto pitch = static_cast<std::int32_t>(a.Angles & 0xFFFu);
    return InsideCone(heading, RelativeDirection.heading, half) &&
           InsideCone(pitch, RelativeDirection.pitch, half);
}

void SetFromEntry(const PerceptionEntry& e) {
    RelativeDirection.distance = e.distance;
    RelativeDirection.heading = static_cast<std::int32_t>((e.direction >> 12) & 0xFFFu);
    RelativeDirection.pitch = static_cast<std::int32_t>(e.direction & 0xFFFu);
}

void SetFromAttack(const Perso& p) {
    RelativeDirection.distance = p.TargetDistance;
    RelativeDirection.heading = static_cast<std::int32_t>((p.TargetDirection >> 12) & 0xFFFu);
    RelativeDirection.pitch = static_cast<std::int32_t>(p.TargetDirection & 0xFFFu);
}

bool IsValidSlot(int slot) {
    return slot >= 0 && slot < MAX_PERSO;
}

} // namespace

void ResetPerception() {
    RelativeDirection = {};
    ResetFollowers();
}

// On false, out is left untouched.
bool EyePosition(const Perso& perso, Zarngen::CVector3& out) {
    if (!perso.Eye || !Zarngen::RootTransform) return false;
    perso.Eye->GetPosition(out, *Zarngen::RootTransform);
    return true;
}

// The distance runs between the two Pos points while the angles run from eye to eye. Without both
// eyes the zeroed distance would pass a range test, but HeadLineBlocked then reports blocked, so
// CanSeeCharacter still fails.
void ComputeRelativeDirection(int a, int b) {
    const Perso& pa = TabPerso[a];
    const Perso& pb = TabPerso[b];
    Zarngen::CVector3 ea, eb;
    if (!EyePosition(pa, ea) || !EyePosition(pb, eb)) {
        RelativeDirection = {};
        return;
    }
    RelativeDirection.distance = static_cast<float>(Zarngen::DistanceBetween(pa.Pos, pb.Pos));
    // The direction from a's eye toward b's.
    Zarngen::HeadingBetween(eb, ea);
    RelativeDirection.heading = Zarngen::LastHeading & Zarngen::ANGLE_MASK;
    RelativeDirection.pitch = Zarngen::LastPitch & Zarngen::ANGLE_MASK;
}

void ComputeDirectionToPoint(const Zarngen::CVector3& from, const Zarngen::CVector3& to) {
    RelativeDirection.distance = static_cast<float>(Zarngen::DistanceBetween(from, to));
    Zarngen::HeadingBetween(to, from);
    RelativeDirection.heading = Zarngen::LastHeading & Zarngen::ANGLE_MASK;
    RelativeDirection.pitch = Zarngen::LastPitch & Zarngen::ANGLE_MASK;
}

bool HeadLineBlocked(int a, int b) {
    Zarngen::CVector3 ea, eb;
    if (!EyePosition(TabPerso[a], ea) || !EyePosition(TabPerso[b], eb)) return true;
    return SegmentHitsScene(ea, eb);
}

// RelativeDirection must already hold the direction from a to b, as UpdatePerception arranges. The
// cone test comes first so that the scene ray is cast just for candidates within view.
bool CanSeeCharacter(int a, int b) {
    if (!SeesDirection(TabPerso[a])) return false;
    return !HeadLineBlocked(a, b);
}

// Unlike CanSeeCharacter, this measures for itself, from the eye, and so overwrites
// RelativeDirection once the eye is found.
bool CanSeePoint(const Perso& record, const Zarngen::CVector3& point) {
    Zarngen::CVector3 eye;
    if (!EyePosition(record, eye)) return false;
    ComputeDirectionToPoint(eye, point);
    if (!SeesDirection(record)) return false;
    return !SegmentHitsScene(eye, point);
}

int FindPerceptionEntry(const Perso& record, int other) {
    for (int i = 0; i < record.PerceptionCount && i < MAX_PERCEPTIONS; ++i)
        if (record.Perceptions[i].slot == other) return i;
    return -1;
}

// Stores the current RelativeDirection, so the caller must have computed it from slot to other. A
// known character keeps its row, and each call refills the memory time.
int RecordPerception(int slot, int other, int kind) {
    if (!IsValidSlot(slot) || !IsValidSlot(other)) return -1;
    Perso& p = TabPerso[slot];
    if (p.PerceptionCount >= MAX_PERCEPTIONS) return -1;
    int row = FindPerceptionEntry(p, other);
    if (row < 0) row = p.PerceptionCount++;
    PerceptionEntry& e = p.Perceptions[row];
    e.slot = other;
    e.kind = kind;
    e.distance = RelativeDirection.distance;
    e.direction = PackDirection(e.direction, RelativeDirection.heading, RelativeDirection.pitch);
    e.memory = p.TimeMemory;
    return row;
}

// Marks every kept entry as remembered; UpdatePerception then turns those still in sight back to
// seen. An entry whose memory is already 0 is not counted down or measured again and stays until
// its character becomes inactive.
void AgePerceptionMemory(int slot) {
    Perso& p = TabPerso[slot];
    if (p.PerceptionCount > MAX_PERCEPTIONS) p.PerceptionCount = MAX_PERCEPTIONS;
    if (p.PerceptionCount < 0) p.PerceptionCount = 0;
    int i = 0;
    while (i < p.PerceptionCount) {
        PerceptionEntry& e = p.Perceptions[i];
        e.kind = PERCEIVED_REMEMBERED;
        if (!IsValidSlot(e.slot) || !IsCharacterActive(TabPerso[e.slot])) {
            // No step forward here: the former last entry now sits in row i and needs its own
            // check.
            RemoveEntry(p, i);
            continue;
        }
        if (e.memory > 0.0f) {
            // With a FrameTime of 0.02 each call takes 0.08, so a memory of 1.0 runs out on the
            // 13th call.
            e.memory -= MEMORY_DECAY_FACTOR * static_cast<float>(FrameTime);
            if (e.memory <= 0.0f) {
                RemoveEntry(p, i);
                continue;
            }
            ComputeRelativeDirection(slot, e.slot);
            e.distance = RelativeDirection.distance;
            e.direction = PackDirection(e.direction, RelativeDirection.heading, RelativeDirection.pitch);
        }
        ++i;
    }
}

void UpdatePerception() {
    for (int i = 0; i < MAX_PERSO; ++i) {
        Perso& p = TabPerso[i];
        if (!IsCharacterActive(p) || !HasEye(p) || p.Life == 1) continue;
        // Ageing goes first because it frees rows, and RecordPerception refuses a full list.
        AgePerceptionMemory(i);
        for (int j = 0; j < MAX_PERSO; ++j) {
            if (j == i) continue;
            const Perso& q = TabPerso[j];
            if (!IsCharacterActive(q) || !HasEye(q)) continue;
            ComputeRelativeDirection(i, j);
            if (CanSeeCharacter(i, j)) RecordPerception(i, j, PERCEIVED_SEEN);
        }
        if (p.PerceptionCount >= 2) SortEntries(p);
    }
}

// Uses the distances stored in slot's own list. The direction is measured from the other character
// back to slot, because the entry goes into the other's list.
void AlertNearbyCharacters(int slot, float radius) {
    if (!IsValidSlot(slot)) return;
    const Perso& s = TabPerso[slot];
    for (int i = 0; i < s.PerceptionCount && i < MAX_PERCEPTIONS; ++i) {
        const PerceptionEntry& e = s.Perceptions[i];
        if (!(e.distance < radius) || !IsValidSlot(e.slot)) continue;
        ComputeRelativeDirection(e.slot, slot);
        RecordPerception(e.slot, slot, PERCEIVED_REMEMBERED);
    }
}

// Tries in turn the attack target in state group A, the first seen hostile, the attack target in
// other states, then anyone seen. The list is sorted, so first means nearest by whole distance.
// With an empty list just the first case can succeed; -1 leaves RelativeDirection as it was.
int FindPerceivedTarget(int slot) {
    const Perso& a = TabPerso[slot];
    const bool attacking = a.Status == S_ATTACK && IsValidSlot(a.AttackTarget);
    if (attacking && IsPersoStateGroupA(a)) {
        SetFromAttack(a);
        return a.AttackTarget;
    }
    if (a.PerceptionCount <= 0) return -1;
    const int count = a.PerceptionCount < MAX_PERCEPTIONS ? a.PerceptionCount : MAX_PERCEPTIONS;
    for (int i = 0; i < count; ++i) {
        const PerceptionEntry& e = a.Perceptions[i];
        if (e.kind == PERCEIVED_SEEN && IsValidSlot(e.slot) && IsHostile(a, TabPerso[e.slot])) {
            SetFromEntry(e);
            return e.slot;
        }
    }
    if (attacking) {
        SetFromAttack(a);
        return a.AttackTarget;
    }
    for (int i = 0; i < count; ++i) {
        const PerceptionEntry& e = a.Perceptions[i];
        if (e.kind == PERCEIVED_SEEN && IsValidSlot(e.slot)) {
            SetFromEntry(e);
            return e.slot;
        }
    }
    return -1;
}

bool PickVisibleTarget(int slot) {
    RelativeDirection.distance = 100000.0f;
    int t = FindPerceivedTarget(slot);
    // Slots 0 and 1 are the two hero forms, which never look at each other.
    if ((slot == 0 && t == 1) || (slot == 1 && t == 0)) t = -1;
    if (t == -1) RelativeDirection.distance = 100000.0f;
    // CanSeePoint overwrites RelativeDirection, so the character's direction is set aside. With a
    // target at 500, a visible drone at 300 wins and its direction stays; one at 700 loses and the
    // kept direction is put back.
    const RelativeDirectionRecord kept = RelativeDirection;
    if (DroneViewOn == 1) {
        Zarngen::CVector3 drone;
        Zarngen::GetWorldPosition(drone, TabCamera[DRONE_CAMERA].Frame());
        if (CanSeePoint(TabPerso[slot], drone) && RelativeDirection.distance < kept.distance) return true;
    }
    if (t == -1) return false;
    RelativeDirection = kept;
    return true;
}

} // namespace Brask
