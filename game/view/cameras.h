// The TV cameras: CameraRecord, the table TabCamera, the saved camera head and the camera set-ups.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/image/clip_rect.h"
#include "engine/render/camera.h"

namespace Brask {

struct CameraNoiseState;

constexpr int MAX_CAMERAS = 110;
constexpr std::size_t CAMERA_HEAD_SIZE = 243;
// The ItemDef index of the standard camera model.
constexpr int CAMERA_MODEL_ITEM = 46;

// Fixed uses of camera indexes.
enum CameraIndex {
    CAMERA_FOLLOW = 0,
    CAMERA_KEEPSIGHT = 1,
    CAMERA_TURRET = 2,
    CAMERA_CAMERAMAN = 3,
    CAMERA_DRONE = 4,
    CAMERA_GLIDE = 5,
    CAMERA_STATIC = 6,
    CAMERA_REPLAY = 10,
    CAMERA_FIRST_CLOSEUP = 11,
    CAMERA_TARGET_CHOICE = 15,
};

enum CameraType : std::int32_t {
    CT_STATIC = 0,
    CT_TURRET = 1,
    CT_GLIDE = 2,
    CT_FOLLOW = 3,
    CT_KEEPSIGHT = 4,
    CT_TRAJECTORY = 5,
    CT_CLOSEUP = 6,
    CT_NODE = 7,
};

struct CameraRecord {
    // --- the saved head, in offset order ---
    std::int32_t active = 0;
    std::int32_t autoZoom = 0;
    std::int32_t indestructible = 0;
    std::int32_t modelItem = 0;
    std::int32_t distanceLevel = 0;
    std::int32_t life = 0;
    float interferenceTime = 0.0f;
    std::int32_t contactLatch = 0;
    std::int32_t fogOn = 0;
    float fogStart = 0.0f;
    float fogEnd = 0.0f;
    std::uint32_t fogColour = 0;
    float zoomRate = 0.0f;
    std::int32_t aimed = 0;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    std::int32_t type = CT_STATIC;
    std::int32_t followed = 0;
    std::int32_t lookedAt = 0;
    std::int32_t reserved = 0;
    char room[3] = {};
    Zarngen::ClipRect clip{0, 0, 0, 0};
    Zarngen::CVector3 position{};
    Zarngen::CVector3 previousPosition{};
    Zarngen::CVector3 currentPoint{};
    Zarngen::CVector3 targetPoint{};
    Zarngen::CVector3 currentLook{};
    Zarngen::CVector3 targetLook{};
    Zarngen::CQuaternion glideRotation{0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t width = 0;
    std::int32_t height = 0;
    float fieldOfView = 0.0f;
    float targetFieldOfView = 0.0f;
    std::int32_t refWidth = 0;
    std::int32_t refHeight = 0;
    Zarngen::CVector3 glideVelocity{};
    float glideRoll = 0.0f;
    float glitchWait = 0.0f;
    std::int32_t glitchPhase = 0;
    float glitchLevel = 0.0f;
    float glitchPeak = 0.0f;

    // --- runtime, never saved as such ---
    Zarngen::CCamera camera;
    std::unique_ptr<CameraNoiseState> noise;

    CameraRecord();
    ~CameraRecord();
    CameraRecord(const CameraRecord&) = delete;
    CameraRecord& operator=(const CameraRecord&) = delete;

    // The camera frame.
    Zarngen::CTransform& Frame() { return camera.GetTransform(); }
    const Zarngen::CTransform& Frame() const { return camera.GetTransform(); }
};

extern CameraRecord TabCamera[MAX_CAMERAS];
// True while the TV camera is in use (its record's active word).
bool CameraIsActive(int camera);

// --- the saved head -------------------------------------------------------------------------

void WriteCameraHead(const CameraRecord& record, std::uint8_t out[CAMERA_HEAD_SIZE]);
// Takes the head's fields as they are (check them first), then corrects what the game itself may
// write out of range: a field of view outside (0, 180) becomes 76, a near below 1 or a far not beyond
// the near gives 3 and 3000, and the room's third byte is read as 0.
void ReadCameraHead(CameraRecord& record, const std::uint8_t in[CAMERA_HEAD_SIZE]);
// Empty when the head may be applied; otherwise the name of the first field that refuses it
// (followed or looked-at outside -1..63, model item outside the item table, a non-finite float).
std::string CheckCameraHead(const std::uint8_t in[CAMERA_HEAD_SIZE]);

// --- set-up ---------------------------------------------------------------------------------

void SetCameraDefaults(int camera);
// Every camera cleared and defaulted, then the standard cameras of the current hero.
void ResetCameras();
void ClearCamera(int camera);
void ClearAllCameras();
void RetargetCamerasToHero();
void CopyCamera(int source, int destination);
// A life of 0 makes the camera indestructible; any other value gives it that many life points.
void SetupFollowCamera(int slot, int camera, int life = 0);
void SetupKeepSightCamera(int slot, int camera, int life = 0);
void SetupTurretCamera(int slot, int camera, int life = 0);
void SetupGlideCamera(int camera, int life, float x, float y, float z);
void SetupStaticCamera(int camera, const Zarngen::CVector3& position, const Zarngen::CVector3& look,
                       int life = 0);
void SetupNodeCamera(int camera, const Zarngen::CTransform& node, int life = 0);
// (x, y, 1 / z) of the world point on the camera's screen; (-1, -1, -1) outside its view volume.
Zarngen::CVector3 ProjectToCameraScreen(int camera, const Zarngen::CVector3& point);

// --- glide commands -------------------------------------------------------------------------

void SetCameraDestination(int camera, float x, float y, float z);
void SetCameraTarget(int camera, int slot);
void AimGlideCameraAtTarget(int camera);
int HasCameraArrived(int camera);

// Every record back to the program-start state (tests).
void ResetCameraTable();

} // namespace Brask
