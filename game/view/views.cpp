// The per-frame drawing of the views: the on-air view, the shown monitors and the 2D layer.
#include "game/view/views.h"
#include "game/view/cameras.h"

#include "engine/core/direct3d.h"
#include "engine/core/dx_registry.h"
#include "engine/render/camera.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "frontend/menu/option_flags.h"
#include "frontend/text/text_manager.h"
#include "game/combat/real_time_lights.h"
#include "game/data/weapon_defs.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/perso.h"
#include "game/view/camera_noise.h"
#include "game/view/hud.h"
#include "game/view/scene_drawing.h"
#include "game/view/scene_passes.h"
#include "platform/display/draw3d.h"
#include "platform/display/rasterizer.h"

namespace Brask {

using Zarngen::CDirect3DViewport;
using Zarngen::RenderStateManager;
using Zarngen::VertexBatch;

namespace {

constexpr std::uint32_t MONITOR_CLEARED_OPTIONS = 0x02 | 0x08;
constexpr std::uint32_t MONITOR_SET_OPTIONS = 0x04;
constexpr int INSET_ROW = 7;
constexpr float WEAPON_COUNTER_X = 110.0f;

// The row is tested before the camera, so camera 1 in the inset row gives 5, not 4.
int NoiseFrameKind(int row, int camera) {
    if (row == INSET_ROW) return 5;
    if (camera == 1) return 4;
    if (camera == 2) return 3;
    return 1;
}

void SetDepthWrites(bool on) {
    platform::Device3D* device = Zarngen::DirectXRegistry.device;
    if (device) device->SetRenderState(platform::RenderStateId::ZWriteEnable, on ? 1u : 0u);
}

} // namespace

void RenderCameraView(int row) {
    const ViewRow& view = TabMonitor[row];
    if (view.camera < 0 || view.camera >= MAX_CAMERAS) return;
    // Must come first: the clip used for the viewport below is computed from the row here.
    ApplyViewRowToCamera(row);
    CameraRecord& record = TabCamera[view.camera];
    Zarngen::CTransform& frame = record.Frame();
    Zarngen::CVector3 savedPosition;
    Zarngen::CQuaternion savedRotation;
    // Read once and reused at the end, so the pose is restored exactly when it was saved, even if
    // the earthquake's state changes while drawing.
    const bool shake = Earthquake.state != 0;
    if (shake) {
        // The pose is saved and written back rather than moved back by the opposite offsets, so no
        // rounding error builds up in the camera from frame to frame.
        frame.GetPosition(savedPosition, *Zarngen::RootTransform);
        frame.GetRotation(savedRotation, *Zarngen::RootTransform);
        frame.Translate(*Zarngen::RootTransform, Earthquake.positionOffset);
        frame.Rotate(*Zarngen::RootTransform, Earthquake.rotationOffset);
    }
    CDirect3DViewport::Viewport(record.clip);
    if (record.type == CT_CLOSEUP) {
        // Only the depth is cleared, so the close-up is drawn over the colours already in its
        // rectangle. The other branch clears both.
        ClearViewportDepth(record.clip);
        HudViewX = static_cast<float>(view.x);
        HudViewY = static_cast<float>(view.y);
        DrawSceneSpecialCamera(view.camera);
        DrawCloseupPlate(view.width, view.height);
    } else {
        // Depth too: what an earlier frame or view left in the rectangle would hide this picture.
        if (record.fogOn == 1)
            ClearGameWindowColourWithDepth(record.fogColour);
        else
            ClearGameWindowBlackAndDepth();
        HudViewX = static_cast<float>(view.x);
        HudViewY = static_cast<float>(view.y);
        // Row 0 keeps the frame kind its noise record already has; only the other rows choose one
        // here.
        if (row != 0 && record.noise) SetNoiseFrameKind(*record.noise, NoiseFrameKind(row, view.camera));
        DrawScene(view.camera);
    }
    if (shake) {
        frame.SetPosition(*Zarngen::RootTransform, savedPosition);
        frame.SetRotation(*Zarngen::RootTransform, savedRotation);
    }
}

void RenderViews() {
    // Nothing to draw into before the display is set up.
    if (!Zarngen::DirectXRegistry.device || !Zarngen::DirectXRegistry.viewport) return;
    // Advanced once per frame and not once per view, so all the views of a frame shake by the same
    // offsets.
    if (Earthquake.state != 0) UpdateEarthquake();
    // Reset once before the first view, so the string gathers the rooms of all the views in the
    // frame.
    ResetGlobalTagString();
    RenderCameraView(0);
    // The monitors are drawn with changed options, and the saved word is put back after the loop.
    // A value of 0x20B becomes 0x205, so the mirror bit 0x200 that DrawScene tests is unaffected.
    const std::uint32_t options = OptionFlags;
    OptionFlags = (OptionFlags & ~MONITOR_CLEARED_OPTIONS) | MONITOR_SET_OPTIONS;
    // Row 0 was drawn above whatever its state, and this loop does not draw row 1. Later rows are
    // painted over earlier ones where they overlap.
    for (int row = 2; row < MAX_VIEW_ROWS; ++row)
        if (TabMonitor[row].state == 1) RenderCameraView(row);
    OptionFlags = options;

    const int onAir = TabMonitor[0].camera;
    // Each view drawn above made its own camera current. This points back to the one on air, so
    // the 2D layer does not run with the last monitor's camera.
    if (onAir >= 0 && onAir < MAX_CAMERAS) {
        RenderCameraRecord = &TabCamera[onAir];
        RenderCamera = &TabCamera[onAir].camera;
    }
    VertexBatch.BeginScene();
    VertexBatch.polygonStart = nullptr;
    RenderStateManager.ResetStates();
    // The 2D layer must not leave depth values behind; writing is switched on again once its
    // drawing calls are done.
    SetDepthWrites(false);
    Zarngen::ClipRect screen;
    CDirect3DViewport::Viewport(screen.Set(0, 0, DisplayWidth - 1, DisplayHeight - 1));

    TextManager::Update();
    DrawLogoOnAir();
    const Perso& hero = TabPerso[CurrentHeroForm];
    // The counter appears only for hero form 0. The range test comes before the weapon table is
    // read and also covers a negative weapon number.
    if (CurrentHeroForm == 0 && hero.DrawnWeapon >= 0 && hero.DrawnWeapon < MAX_WEAPON_DEFS) {
        // The HUD origin is reused as the counter's place: x 110 on the bottom line of the
        // display.
        HudViewX = WEAPON_COUNTER_X;
        HudViewY = static_cast<float>(DisplayHeight - 1);
        DrawWeaponCounter(GetInventoryCount(TabWeaponDef[hero.DrawnWeapon].reloadItem));
    }
    DrawHeroGauges();

    SetDepthWrites(true);
    VertexBatch.Flush();
    EndDeviceScene();
    RenderStateManager.BeginFrame();
    // Comes after the frame's scene has ended, so the inset lands on top of the views and the 2D
    // layer.
    if (ItemInsetPending()) DrawItemInset();
}

} // namespace Brask
