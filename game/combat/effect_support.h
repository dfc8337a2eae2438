// Helpers shared by the effect tables: the attach modes, the game's draws and
// bounded copies of names and room letters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "platform/system/game_random.h"

namespace Brask {

// The owner kinds of emitters, lights and bullets.
enum AttachMode : std::int32_t {
    ATTACH_NONE = 0,
    ATTACH_CAMERA = 1,
    ATTACH_CHARACTER = 2,
    ATTACH_SCENE_OBJECT = 3,
    ATTACH_NODE = 4,
    ATTACH_EMITTER = 5,
    ATTACH_BULLET = 6,
    ATTACH_NODE_TRANSIENT = 8, // souls
    ATTACH_NODE_KEPT = 9,
};

// random / 32767: 0 to 1, 1 at the generator's maximum.
inline float Random01() {
    return static_cast<float>(platform::GameRandom()) / static_cast<float>(platform::GAME_RANDOM_MAX);
}
// Uniform in -half .. +half.
inline float RandomSpread(float half) {
    return -half + 2.0f * half * Random01();
}
// trunc(random x n).
inline int RandomBelow(int n) {
    return static_cast<int>(Random01() * static_cast<float>(n));
}

// Copies at most size - 1 bytes of the text and always ends with 0 (null gives "").
inline void CopyBounded(char* out, std::size_t size, const char* text) {
    std::size_t n = 0;
    if (text)
        while (n + 1 < size && text[n] != 0) {
            out[n] = text[n];
            ++n;
        }
    std::memset(out + n, 0, size - n);
}
// Two room letters and 0.
inline void CopyRoom(char out[3], const char* room) {
    CopyBounded(out, 3, room);
}
inline bool SameRoom(const char* a, const char* b) {
    return a[0] == b[0] && a[1] == b[1];
}

// The node's world position and rotation.
inline void GetWorldPose(const Zarngen::CTransform& node, Zarngen::CVector3& position,
                         Zarngen::CQuaternion& rotation) {
    node.GetPosition(position, *Zarngen::RootTransform);
    node.GetRotation(rotation, *Zarngen::RootTransform);
}
inline void SetWorldPose(Zarngen::CTransform& node, const Zarngen::CVector3& position,
                         const Zarngen::CQuaternion& rotation) {
    node.SetPosition(*Zarngen::RootTransform, position);
    node.SetRotation(*Zarngen::RootTransform, rotation);
}
// The node takes the other's world pose and scale, without a parent change.
inline void CopyWorldPose(Zarngen::CTransform& node, const Zarngen::CTransform& other) {
    Zarngen::CVector3 p;
    Zarngen::CQuaternion q;
    GetWorldPose(other, p, q);
    SetWorldPose(node, p, q);
}
inline Zarngen::CVector3 WorldPosition(const Zarngen::CTransform& node) {
    Zarngen::CVector3 p;
    return node.GetPosition(p, *Zarngen::RootTransform);
}

// Little-endian fields of the saved images.
void PutImageInt(std::uint8_t* out, std::size_t offset, std::int32_t v);
void PutImageFloat(std::uint8_t* out, std::size_t offset, float v);
std::int32_t GetImageInt(const std::uint8_t* in, std::size_t offset);
float GetImageFloat(const std::uint8_t* in, std::size_t offset);
void PutImageVector(std::uint8_t* out, std::size_t offset, const Zarngen::CVector3& v);
Zarngen::CVector3 GetImageVector(const std::uint8_t* in, std::size_t offset);
// A bounded text field: at most size - 1 bytes and zeros after.
void PutImageText(std::uint8_t* out, std::size_t offset, std::size_t size, const char* text);
void GetImageText(const std::uint8_t* in, std::size_t offset, std::size_t size, char* text);

} // namespace Brask
