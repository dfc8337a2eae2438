// Perception: the characters' lists of whom they see and remember, the
// sight tests and the look target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/render/mesh_part.h"
#include "game/session/ai.h"
#include "game/session/animated_objects.h"
#include "game/session/followers.h"
#include "game/session/hero_zones.h"

namespace Brask {

struct Perso;

// Kinds of a perception entry.
constexpr std::int32_t PERCEIVED_SEEN = 2;
constexpr std::int32_t PERCEIVED_REMEMBERED = 3;

// Distance, heading and pitch (0..4095) of the last direction computed.
struct RelativeDirectionRecord {
    float distance = 0.0f;
    std::int32_t heading = 0;
    std::int32_t pitch = 0;
};
extern RelativeDirectionRecord RelativeDirection;

// The packed direction of an entry: pitch in bits 0-11, heading in 12-23;
// the bits above are kept.
inline std::uint32_t PackDirection(std::uint32_t old, std::int32_t heading, std::int32_t pitch) {
    return (old & 0xFF000000u) | ((static_cast<std::uint32_t>(heading) & 0xFFFu) << 12) |
           (static_cast<std::uint32_t>(pitch) & 0xFFFu);
}

// RelativeDirection and every follower row back to the start-up state.
void ResetPerception();

// The 0.25 s refresh of every list.
void UpdatePerception();
void AgePerceptionMemory(int slot);
// The row of the entry, or -1 when the list is full (refreshes included).
int RecordPerception(int slot, int other, int kind);
int FindPerceptionEntry(const Perso& record, int other);

// From a's eye toward b's eye; all 0 without both eye nodes.
void ComputeRelativeDirection(int a, int b);
void ComputeDirectionToPoint(const Zarngen::CVector3& from, const Zarngen::CVector3& to);
// The eye node's world position; false without one.
bool EyePosition(const Perso& perso, Zarngen::CVector3& out);

bool CanSeeCharacter(int a, int b);
bool CanSeePoint(const Perso& record, const Zarngen::CVector3& point);
bool HeadLineBlocked(int a, int b);

// Everyone that slot perceives nearer than the radius remembers it.
void AlertNearbyCharacters(int slot, float radius);
int FindPerceivedTarget(int slot);
// The look target of the head into RelativeDirection; false for none.
bool PickVisibleTarget(int slot);

} // namespace Brask
