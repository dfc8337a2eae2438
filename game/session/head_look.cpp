/*
 * Turns the heads of active characters towards a target they can see, and back to the middle when
 * there is none. Each frame the target's direction, relative to the character's own angles,
 * becomes a limited yaw and pitch. The stored head angles ease towards these and are then applied
 * to the head node. It relies on FrameTime and on the direction PickVisibleTarget leaves in
 * RelativeDirection.
 */
#include "game/session/head_look.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/core/math_helpers.h"
#include "engine/core/quaternion.h"
#include "game/data/archive_set.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/perception.h"
#include "game/view/camera_behaviour.h"

namespace Brask {

namespace {

constexpr float UNIT_RADIANS = 6.2831855f / 4096.0f;

bool IsJack(const Perso& p) {
    const std::size_t n = ::strnlen(p.GenName, PERSO_NAME_SIZE);
    if (n != 4) return false;
    const char* jack = "jack";
    for (std::size_t i = 0; i < 4; ++i) {
        char c = p.GenName[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != jack[i]) return false;
    }
    return true;
}

bool Skipped(int slot) {
    const Perso& p = TabPerso[slot];
    if (slot == CurrentHeroForm && HeroControlEnabled == 1) return true;
    if (slot == CameramanSlot) return true;
    // The head is tested here, so UpdateCharacterHeadLook can use it without a check.
    if (!IsCharacterActive(p) || p.Life == 1 || !p.Head) return true;
    if (!GlobalTagsContain(std::string_view(p.Room, ::strnlen(p.Room, sizeof p.Room)))) return true;
    return IsJack(p);
}

} // namespace

int ShortestAngleDifference(int from, int to) {
    // The mask wraps the difference into one turn, and the upper half becomes negative: from 4000
    // to 100 gives 196, from 100 to 4000 gives -196.
    int d = (to - from) & Zarngen::ANGLE_MASK;
    if (d >= Zarngen::ANGLE_HALF_TURN) d -= Zarngen::ANGLE_UNITS;
    return d;
}

void UpdateCharacterHeadLook() {
    const float k = static_cast<float>(FrameTime) * HEAD_LOOK_RATE;
    for (int slot = 0; slot < MAX_PERSO; ++slot) {
        if (Skipped(slot)) continue;
        Perso& p = TabPerso[slot];
        float pitch = 0.0f;
        float yaw = 0.0f;
        if (PickVisibleTarget(slot)) {
            const auto heading = static_cast<int>((p.Angles >> 12) & 0xFFFu);
            const auto ownPitch = static_cast<int>(p.Angles & 0xFFFu);
            yaw = static_cast<float>(ShortestAngleDifference(heading, RelativeDirection.heading)) *
                  UNIT_RADIANS;
            pitch = -static_cast<float>(ShortestAngleDifference(ownPitch, RelativeDirection.pitch)) *
                    UNIT_RADIANS;
        }
        yaw = std::clamp(yaw, -HEAD_LOOK_LIMIT, HEAD_LOOK_LIMIT);
        pitch = std::clamp(pitch, -HEAD_LOOK_LIMIT, HEAD_LOOK_LIMIT);
        // The clamped factor keeps a long frame from overshooting the goal.
        p.HeadPitch = Zarngen::LerpClamped(p.HeadPitch, pitch, k);
        p.HeadYaw = Zarngen::LerpClamped(p.HeadYaw, yaw, k);
        Zarngen::CQuaternion turn;
        turn.SetAxisAngle(Zarngen::CVector3{0.0f, 1.0f, 0.0f}, p.HeadYaw);
        // Yaw goes before pitch; the other order would give a different pose.
        p.Head->Rotate(*p.Head, turn);
        turn.SetAxisAngle(Zarngen::CVector3{1.0f, 0.0f, 0.0f}, p.HeadPitch);
        p.Head->Rotate(*p.Head, turn);
    }
}

} // namespace Brask
