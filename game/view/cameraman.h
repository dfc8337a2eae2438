// The cameraman: a character who carries camera 3, picks what to film and frames it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/vector3.h"

namespace Brask {

constexpr std::size_t CAMERAMAN_STATE_SIZE = 116;

struct CameramanState {
    std::int32_t slot = -1; // TabPerso slot, -1 none
    std::int32_t mode = 0;
    float pitchTurn = 0.0f; // head turns toward the aim, radians
    float yawTurn = 0.0f;
    std::int32_t zoomTarget = -1;
    std::int32_t previousZoomTarget = -1;
    std::int32_t reserved = -1;
    std::int32_t primary = -1;
    std::int32_t secondary = -1;
    std::int32_t lookTarget = -1;
    float hold = 0.0f; // seconds the choice still lasts
    float turnSpeed = 0.0f;
    float shotStamp = 0.0f;
    float aheadTime = 0.0f;
    float headTime = 0.0f;
    float bodyOffset = 0.0f; // within -0.65..0.65
    float blend = 1.0f;      // 0..1 from the previous shot to this one
    float previousFieldOfView = 95.0f;
    float scanAngle = 0.0f;
    std::uint8_t reserved76[4] = {};
    std::int32_t scriptValue = 0;
    float scriptValues[2] = {};
    Zarngen::CVector3 previousAim{};
    Zarngen::CVector3 aim{};
};

extern CameramanState Cameraman;
// The cameraman's slot, -1 none (the state's first field).
extern int& CameramanSlot;

void WriteCameramanState(const CameramanState& state, std::uint8_t out[CAMERAMAN_STATE_SIZE]);
void ReadCameramanState(CameramanState& state, const std::uint8_t in[CAMERAMAN_STATE_SIZE]);
// Empty when the state may be applied; otherwise the name of the first bad field (a slot field
// outside -1..63, a non-finite float).
std::string CheckCameramanState(const std::uint8_t in[CAMERAMAN_STATE_SIZE]);
// Reads a checked state; a slot holding no active character leaves no cameraman.
void ApplyCameramanState(const std::uint8_t in[CAMERAMAN_STATE_SIZE]);

void MakeCameraman(int slot);
void RemoveCameraman();
void CameramanUpdate();
int ChooseCameramanTarget();
int ChooseCameramanLookTarget();
int IsSeenByCameraman(int slot);

// No cameraman, the state at its start-up values (tests).
void ResetCameraman();

} // namespace Brask
