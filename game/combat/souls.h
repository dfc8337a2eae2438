// The souls that leave dying soul carriers and fly to their next carrier.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/transform.h"
#include "engine/core/vector3.h"

namespace Brask {

constexpr int MAX_SOULS = 10;
constexpr std::size_t SOUL_IMAGE_SIZE = 159;
constexpr int SOUL_BALLISTIC_WORDS = 16;

// Soul modes.
constexpr std::int32_t SOUL_WAITING = 0;
constexpr std::int32_t SOUL_DRIFTING = 1;
constexpr std::int32_t SOUL_TO_VYRA = 2;
constexpr std::int32_t SOUL_TO_CARRIER = 5;
constexpr std::int32_t SOUL_MERGING = 6;
constexpr std::int32_t SOUL_TO_GATE = 7;
constexpr std::int32_t SOUL_RISING = 8;

struct Soul {
    std::int32_t state = 0; // 1 in use
    std::int32_t kind = 0;
    std::int32_t mode = 0;
    std::int32_t carried = 0;
    char room[3] = {};
    float speed = 0.0f;
    float timer = 0.0f;
    Zarngen::CVector3 previous{0.0f, 0.0f, 0.0f};
    Zarngen::CVector3 start{0.0f, 0.0f, 0.0f};
    Zarngen::CVector3 position{0.0f, 0.0f, 0.0f};
    Zarngen::CVector3 target{0.0f, 0.0f, 0.0f};
    std::int32_t targetIndex = -1;
    std::int32_t randomValue = 0;
    std::int32_t light = -1;
    std::int32_t emitter = -1;
    // Position, velocity, gravity, drag, constant force and mass, then two spare words.
    float ballistic[SOUL_BALLISTIC_WORDS] = {};
    float flicker = 0.0f;
    // --- in memory only ---
    float flashTimer = 0.0f;
    Zarngen::CTransform node;
};

extern Soul TabSoul[MAX_SOULS];

void ResetSouls();
// The first slot not in use, or -1.
int FirstFreeSoul();
void FreeAllSouls();
int SpawnSoul(int kind, const Zarngen::CVector3& position, const char* room);
void FreeSoul(int soul);
void SetSoulTarget(int soul, const Zarngen::CVector3& point, int mode, int index, float time);
// The souls a dying carrier (or Vyra, slot 1) gives off.
void ReleaseSouls(int slot);
void UpdateSouls();
void MoveSoul(int soul);
void ChooseSoulTarget(int soul);
// Up to tries random points around the centre; the first one the segment from
// from reaches freely is the result (true); else the last one tried (false).
bool FindFreePointNear(const Zarngen::CVector3& from, const Zarngen::CVector3& centre, float halfWidth,
                       float halfHeight, int tries, Zarngen::CVector3& result);
// The living soul carrier hostile to the active hero form nearest to the point, or -1.
int FindNearestSoulCarrier(const Zarngen::CVector3& point);

// The saved 159 bytes (unaligned). Reading refuses a state, mode, light or
// emitter index out of range (false, slot untouched).
void WriteSoulImage(const Soul& soul, std::uint8_t out[SOUL_IMAGE_SIZE]);
bool ReadSoulImage(int slot, const std::uint8_t in[SOUL_IMAGE_SIZE]);

} // namespace Brask
