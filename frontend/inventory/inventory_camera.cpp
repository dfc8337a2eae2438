// The inventory camera's flights and its placing of the camera.
#include "frontend/inventory/inventory_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/matrix3.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "frontend/inventory/inventory_rings.h"
#include "game/session/game_session.h"

namespace Brask {

namespace {

// Flies the inventory camera along three key curves, for position, target and field of view, and
// turns the result into the transform, projection and 3 x 3 rotation the scene is drawn with. A
// flight is made in a fixed order: ResetPaths, the Add calls, BakePaths, then Update once per
// frame. FocusOnSelection builds such a flight from the selected entry's place and the current
// ring. Fields of view are kept in degrees and become radians where the projection is set.
constexpr float PI = std::numbers::pi_v<float>;
constexpr float ITEM_FOV = 85.0f;

// acos of a ratio, 0 when the ratio has no length under it.
float AngleOf(float num, float length) {
    // The negated test also turns away a NaN length. A view straight along y has no horizontal
    // length, and its heading becomes 0 here instead of a division by zero.
    if (!(length > 0.0f)) return 0.0f;
    // Rounding can push the ratio just past 1, for which acos would give NaN.
    return std::acos(std::clamp(num / length, -1.0f, 1.0f));
}

} // namespace

Zarngen::CCamera& InventoryViewCamera() {
    static Zarngen::CCamera camera;
    return camera;
}

InventoryCamera::InventoryCamera(Zarngen::CCamera& c) : camera(c) {
    for (int i = 0; i < 9; ++i)
        rotation[i] = i % 4 == 0 ? 1.0f : 0.0f;
    position.Set(0.0f, 0.0f, -100.0f);
    target.Set(0.0f, 0.0f, 0.0f);
    camera.SetNear(2.0f);
    camera.SetFar(500.0f);
    Zarngen::CQuaternion q;
    camera.GetTransform().SetPosition(*Zarngen::RootTransform, position);
    camera.GetTransform().SetRotation(*Zarngen::RootTransform, q.FromEuler(0.0f, 0.0f, 0.0f));
    camera.SetCentre(static_cast<float>(DisplayWidth) / 2.0f, static_cast<float>(DisplayHeight) / 2.0f);
    Zarngen::ClipRect screen;
    camera.SetViewport(screen.Set(0, 0, DisplayWidth - 1, DisplayHeight - 1));
    camera.SetProjection(fieldOfView * PI / 180.0f, DisplayWidth, DisplayHeight, 4, 3);
}

InventoryCamera::~InventoryCamera() = default;

// Until the first call the curves are null: the Add calls drop their keys and Update keeps the
// position, target and field of view it has.
void InventoryCamera::ResetPaths() {
    positionCurve = std::make_unique<CKeyCurve>(3);
    targetCurve = std::make_unique<CKeyCurve>(3);
    fovCurve = std::make_unique<CKeyCurve>(1);
}

void InventoryCamera::AddPositionKey(float x, float y, float z, float time) {
    const float v[3] = {x, y, z};
    if (positionCurve) positionCurve->AddKey(v, time);
}

void InventoryCamera::AddTargetKey(float x, float y, float z, float time) {
    const float v[3] = {x, y, z};
    if (targetCurve) targetCurve->AddKey(v, time);
}

void InventoryCamera::AddFovKey(float degrees, float time) {
    if (fovCurve) fovCurve->AddKey(&degrees, time);
}

void InventoryCamera::BakePaths() {
    for (CKeyCurve* curve : {positionCurve.get(), targetCurve.get(), fovCurve.get()})
        if (curve) curve->Bake();
}

void InventoryCamera::Update(float dt) {
    float v[3];
    if (positionCurve) {
        positionCurve->Advance(dt);
        positionCurve->Evaluate(v);
        position.Set(v[0], v[1], v[2]);
    }
    if (targetCurve) {
        targetCurve->Advance(dt);
        targetCurve->Evaluate(v);
        target.Set(v[0], v[1], v[2]);
    }
    if (fovCurve) {
        fovCurve->Advance(dt);
        fovCurve->Evaluate(v);
        fieldOfView = v[0];
    }
    float dx = target.x - position.x, dy = target.y - position.y, dz = target.z - position.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
        dz /= length;
    }
    float heading = AngleOf(dz, std::sqrt(dx * dx + dz * dz));
    // acos gives only 0 to PI, so the side comes from dx: the direction (-0.6, 0, 0.8) gives 36.9
    // degrees, then -36.9.
    if (dx < 0.0f) heading = -heading;
    // The part of the direction along that heading. For the same example it is 0.8 * 0.8 + 0.6 *
    // 0.6 = 1, so the pitch is 0.
    const float forward = std::cos(heading) * dz + std::sin(heading) * dx;
    float pitch = AngleOf(forward, std::sqrt(forward * forward + dy * dy));
    if (dy > 0.0f) pitch = -pitch;

    Zarngen::CQuaternion q;
    q.FromEuler(pitch, heading, 0.0f);
    camera.GetTransform().SetPosition(*Zarngen::RootTransform, position);
    camera.GetTransform().SetRotation(*Zarngen::RootTransform, q);
    camera.SetProjection(fieldOfView * PI / 180.0f, -1, -1, 4, 3);
    Zarngen::CMatrix3 m;
    m.FromQuaternion(q);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation[3 * r + c] = m.m[r][c];
}

float InventoryCamera::ViewFovForItem(const Zarngen::CVector3&) {
    return ITEM_FOV;
}

void InventoryCamera::FocusOnSelection(float duration) {
    ResetPaths();
    // Starting from the current values keeps the picture from jumping when a new flight cuts an
    // old one short.
    AddTargetKey(target.x, target.y, target.z, 0.0f);
    const Zarngen::CVector3 p = InventoryEntryPosition(InventoryChosenIndex);
    const float half = duration / 2.0f;
    // The curves hold their last key: a second key of the same point at the
    // end would give the middle key a tangent and swing the camera past it.
    AddTargetKey(p.x, p.y, p.z, half);
    AddPositionKey(position.x, position.y, position.z, 0.0f);
    // The unit direction from the ring's axis through the entry carries the camera outwards: a
    // weapon at (60, 0, 80) has r = 100 and is viewed from (111, -15, 148).
    const float r = std::sqrt(p.x * p.x + p.z * p.z);
    const float ux = r > 0.0f ? p.x / r : 0.0f;
    const float uz = r > 0.0f ? p.z / r : 0.0f;
    float distance = 0.0f, drop = 0.0f;
    bool known = true;
    switch (InventoryCurrentRing) {
    case SpellRing:
        distance = 70.0f;
        drop = 35.0f;
        break;
    case WeaponRing:
        distance = 85.0f;
        drop = 15.0f;
        break;
    case FoundRing:
        distance = 50.0f;
        drop = 15.0f;
        break;
    default:
        known = false;
        break;
    }
    // For an unknown ring the start key stands alone, and only the target and the field of view
    // move.
    if (known) AddPositionKey(p.x + distance * ux, p.y - drop, p.z + distance * uz, half);
    const float f = fieldOfView;
    AddFovKey(f, 0.0f);
    // From a field of view of 110 this gives 101.75 at half time, before the 85 at the end.
    AddFovKey(f + (ITEM_FOV - f) * 0.33f, half);
    AddFovKey(ViewFovForItem(p), duration);
    BakePaths();
}

} // namespace Brask
