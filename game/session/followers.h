// Trajectory followers: characters walking a trajectory key by key, and the
// 100 rows that carry a camera, a character, a level object or an effect
// emitter along a trajectory in time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"

namespace Brask {

constexpr int MAX_FOLLOWERS = 100;
constexpr std::size_t FOLLOWER_HEAD_SIZE = 208;

enum FollowerKind : std::int32_t {
    FOLLOW_CAMERA = 1,
    FOLLOW_CHARACTER = 2,
    FOLLOW_LEVEL_OBJECT = 3,
    FOLLOW_EMITTER = 5,
};
constexpr std::int32_t FOLLOWER_SCRIPT = 2;
constexpr std::int32_t FOLLOWER_REPLAY = 4;

constexpr float FOLLOWER_DEFAULT_RATE = 8.0f;
constexpr float FOLLOWER_CHARACTER_RATE = 6.0f;
constexpr float REPLAY_APPROACH_TIME = 0.75f;
constexpr float REPLAY_RETURN_TIME = 0.5f;
constexpr float FOLLOWER_SETTLE_TIME = 0.75f;
// Tag bit of a level object moved by a follower.
constexpr std::uint32_t TAG_FOLLOWED = 0x400;

struct TrajectoryFollower {
    // --- the saved head, in offset order ---
    std::int32_t active = 0;
    std::int32_t mode = 0;
    std::int32_t easeFlag = 0;
    float positionRate = 0.0f;
    float rotationRate = 0.0f;
    float fovRate = 0.0f;
    std::int32_t cut = 0;
    std::int32_t kind = 0;
    std::int32_t index = 0;
    std::int32_t trajectory = 0;
    std::int32_t key = 0;
    std::int32_t keyCount = 0;
    float speed = 1.0f;
    float length = 0.0f;
    float time = 0.0f;
    std::int32_t passes = 0;
    Zarngen::CVector3 startPosition{}, position{}, endPosition{};
    Zarngen::CQuaternion startRotation{}, rotation{}, endRotation{};
    float startExtras[2] = {}, extras[2] = {}, endExtras[2] = {};
    Zarngen::CVector3 returnPosition{};
    Zarngen::CQuaternion returnRotation{};
    float returnExtras[2] = {};

    // --- beside the head: where a relative trajectory is laid ---
    Zarngen::CTransform base;
};

extern TrajectoryFollower TabFollower[MAX_FOLLOWERS];

void WriteFollowerHead(const TrajectoryFollower& row, std::uint8_t out[FOLLOWER_HEAD_SIZE]);
void ReadFollowerHead(TrajectoryFollower& row, const std::uint8_t in[FOLLOWER_HEAD_SIZE]);
// Empty when a restored head's kind, index, trajectory and keys are usable
// (an inactive row always is); else the name of the first bad field.
const char* CheckFollowerHead(const std::uint8_t in[FOLLOWER_HEAD_SIZE]);

// Trajectory access; an index out of range or a free slot has no keys.
bool IsTrajectoryIndex(int trajectory);
Zarngen::CVector3 GetTrajectoryKey(int trajectory, int key);
int GetTrajectoryKeyCount(int trajectory);
int FindNearestTrajectoryKey(int slot, int trajectory);
int FindVisibleTrajectoryKey(int slot, int trajectory);
void ResumeCharacterTrajectory(int slot);

// The row, or -1 (dead character, no free row, a target out of range or a
// path without the keys its mode needs).
int StartFollower(int trajectory, int mode, int passes, int kind, int index, const Zarngen::CTransform& base,
                  float speed);
int StartFollowerFromScript(int trajectory, int passes, int kind, int index, float speed);
int StartReplayFollower(int trajectory, int passes, int kind, int index, const Zarngen::CTransform& base,
                        float speed);
void UpdateFollower(int row);
void UpdateAllFollowers();
void StopFollower(int row);
void StopFollowersOf(int kind, int index);
void StopCharacterFollowers(int slot);
int FindFreeFollowerRow();
// True while the follower row runs.
bool IsFollowerActive(int row);
// Clears the active word of every row.
void DeactivateAllFollowers();
// Every row back to its start-up state (tests, game reset).
void ResetFollowers();

} // namespace Brask
