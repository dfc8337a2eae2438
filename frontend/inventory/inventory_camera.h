// The inventory's camera: the screen's own camera flown along key curves of
// position, target and field of view through the small inventory scene.
#pragma once

#include <memory>

#include "engine/core/vector3.h"
#include "game/session/key_curve.h"

namespace Zarngen {
class CCamera;
}

namespace Brask {

// The camera the inventory scene is drawn with (the game's TV cameras are
// left as play left them).
Zarngen::CCamera& InventoryViewCamera();

class InventoryCamera {
  public:
    // Identity rotation, position (0, 0, -100), target the origin, field of
    // view 85; near 2, far 500, centre and viewport the whole display.
    explicit InventoryCamera(Zarngen::CCamera& camera);
    ~InventoryCamera();
    InventoryCamera(const InventoryCamera&) = delete;
    InventoryCamera& operator=(const InventoryCamera&) = delete;

    // New empty curves: a flight starts at time 0.
    void ResetPaths();
    void AddPositionKey(float x, float y, float z, float time);
    void AddTargetKey(float x, float y, float z, float time);
    void AddFovKey(float degrees, float time);
    void BakePaths();
    // Advances the flight and places the camera looking at the target.
    void Update(float dt);
    // The nine values of the rotation, row by row.
    const float* GetRotation() const { return rotation; }
    // The field of view the camera ends a flight on, for any item.
    static float ViewFovForItem(const Zarngen::CVector3& itemPosition);
    // A flight of the given length to a viewing point outside the current
    // ring, reached at half the time and held (origin when nothing is
    // selected).
    void FocusOnSelection(float duration);

    Zarngen::CCamera& camera;
    Zarngen::CVector3 position;
    Zarngen::CVector3 target;
    float fieldOfView = 85.0f;
    float rotation[9];
    std::unique_ptr<CKeyCurve> positionCurve;
    std::unique_ptr<CKeyCurve> targetCurve;
    std::unique_ptr<CKeyCurve> fovCurve;
};

} // namespace Brask
