// Scene drawing for one camera view: the walk, the geometry, the passes and the HUD scene.
#include "game/view/scene_drawing.h"
#include "game/view/cameras.h"

#include <cstring>

#include "engine/core/debug_trace.h"
#include "engine/core/direct3d.h"
#include "engine/core/dx_registry.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "frontend/menu/option_flags.h"
#include "game/data/level_scene.h"
#include "game/session/game_session.h"
#include "game/view/entity_passes.h"
#include "game/view/hud.h"
#include "game/view/mesh_drawing.h"
#include "game/view/room_geometry.h"
#include "game/view/room_portals.h"
#include "game/view/scene_passes.h"
#include "game/view/view_rows.h"
#include "platform/display/draw3d.h"

namespace Brask {

using Zarngen::CDirect3DViewport;
using Zarngen::ClipRect;
using Zarngen::MeshRenderer;
using Zarngen::RenderStateManager;
using Zarngen::VertexBatch;

// Starts with the same "XX-" that ResetGlobalTagString writes, so an append before the first reset
// still follows that entry.
char GlobalTagString[GLOBAL_TAG_STRING_SIZE] = "XX-";
int XXPassCounter = 0;
ClipRect ViewRect{0, 0, 0, 0};

namespace {

constexpr std::size_t TAG_ENTRY = 3; // two letters and "-"
// Longest text the buffer may hold, 151 characters, which leaves the last byte for the terminator.
constexpr std::size_t TAG_LIMIT = GLOBAL_TAG_STRING_SIZE - 1;
constexpr std::uint32_t OPTION_MIRRORS = 0x200;
constexpr float FOG_DEVICE_START = 0.995f;
constexpr float FOG_DEVICE_END = 1.0f;

// Keeps the first entry of every room code.
void CompactTagString() {
    char out[GLOBAL_TAG_STRING_SIZE] = {};
    std::size_t n = 0;
    const std::size_t length = strnlen(GlobalTagString, GLOBAL_TAG_STRING_SIZE);
    for (std::size_t i = 0; i + TAG_ENTRY <= length; i += TAG_ENTRY) {
        bool seen = false;
        // Compares the two letters of the entry with those already kept, so "XX-AB-CD-AB-" shrinks
        // to "XX-AB-CD-" with the first-seen order intact.
        for (std::size_t j = 0; j < n && !seen; j += TAG_ENTRY)
            seen = out[j] == GlobalTagString[i] && out[j + 1] == GlobalTagString[i + 1];
        if (seen) continue;
        std::memcpy(out + n, GlobalTagString + i, TAG_ENTRY);
        n += TAG_ENTRY;
    }
    // The whole buffer is copied, so the zeros after the kept entries also terminate the shortened
    // text.
    std::memcpy(GlobalTagString, out, GLOBAL_TAG_STRING_SIZE);
}

} // namespace

void ResetGlobalTagString() {
    std::memset(GlobalTagString, 0, GLOBAL_TAG_STRING_SIZE);
    std::memcpy(GlobalTagString, "XX-", TAG_ENTRY);
}

void AppendRoomTag(const std::string& room) {
    if (room.size() < 2) return;
    std::size_t length = strnlen(GlobalTagString, GLOBAL_TAG_STRING_SIZE);
    // Entries are three characters long, so 50 of them take 150. One more would need 153, past the
    // limit of 151, and repeats are cut out first. The length is measured again afterwards, since
    // the compaction has moved the end of the text.
    if (length + TAG_ENTRY > TAG_LIMIT) {
        CompactTagString();
        length = strnlen(GlobalTagString, GLOBAL_TAG_STRING_SIZE);
        if (length + TAG_ENTRY > TAG_LIMIT) {
            Zarngen::TraceMessage("GlobalTagString full: room %.2s dropped\n", room.c_str());
            return;
        }
    }
    GlobalTagString[length] = room[0];
    GlobalTagString[length + 1] = room[1];
    GlobalTagString[length + 2] = '-';
    GlobalTagString[length + 3] = 0;
}

void InitSceneRenderGlobals() {
    MeshRenderer.batch = &VertexBatch;
    MeshRenderer.stateManager = &RenderStateManager;
    RenderStateManager.Setup();
}

void EnableSceneLights(int on) {
    // Switching on only adds lights. The list is emptied by the other branch, so a caller that
    // wants a fresh set passes another value first.
    if (on == 1) {
        RenderStateManager.SetMode(true);
        for (Zarngen::SceneLight& light : LevelLights)
            MeshRenderer.AddLight(&light);
    } else {
        MeshRenderer.ClearLights();
        RenderStateManager.SetMode(false);
    }
}

void SetFogLimits(float fogStart, float fogEnd) {
    // The limits are kept as reciprocals, so the nearer limit gives the larger number. Start 100
    // and end 1000 give 0.01 and 0.001, a span of 0.009 and a scale of about 28333, which spreads
    // 255 steps over that span. Both limits must be nonzero for the reciprocals to be finite.
    MeshRenderer.fogNear = 1.0f / fogStart;
    MeshRenderer.fogFar = 1.0f / fogEnd;
    const float span = MeshRenderer.fogNear - MeshRenderer.fogFar;
    // Equal limits would give an endless scale: no fog gradient then.
    MeshRenderer.fogScale = span != 0.0f ? 255.0f / span : 0.0f;
}

void EndDeviceScene() {
    platform::Device3D* device = Zarngen::DirectXRegistry.device;
    if (device) device->EndScene();
}

namespace {

void BeginBatchScene() {
    VertexBatch.BeginScene();
    VertexBatch.polygonStart = nullptr;
}

// The camera and the device each hold a view rectangle. They are set together here so that both
// work with the same one.
void SetViewport(const ClipRect& rect) {
    RenderCamera->SetViewport(rect);
    CDirect3DViewport::Viewport(rect);
}

} // namespace

// DrawScene empties only MirrorList, VisitedRooms and MirrorSeen for itself, and RenderViews
// resets the tag string each frame. The other lists here are not cleared by either of them.
void ResetSceneDrawing() {
    ResetGlobalTagString();
    XXPassCounter = 0;
    ViewRect = ClipRect{0, 0, 0, 0};
    MirrorList.clear();
    MirrorSeen = 0;
    VisitedRooms.clear();
    VisibleObjects.clear();
    PortalStack.clear();
    PortalPath.clear();
}

// Expects an index inside TabCamera and a device viewport already set to the view's rectangle;
// RenderCameraView sees to both. The picture is built in one device scene and the HUD in a second
// one.
void DrawScene(int camera) {
    CameraRecord& record = TabCamera[camera];
    RenderCameraRecord = &record;
    RenderCamera = &record.camera;
    RenderStateManager.LoadCameraProjection(record.camera);
    // Emptied before the walk, because CollectVisibleMirrors appends to the list and only ever
    // sets MirrorSeen to 1. Left alone, mirrors of the previous view would be drawn in this one.
    MirrorList.clear();
    VisitedRooms.clear();
    MirrorSeen = 0;

    ViewRect = CDirect3DViewport::GetViewport();
    SetViewport(ViewRect);

    DrawRoomsThroughPortals();
    if ((OptionFlags & OPTION_MIRRORS) && MirrorSeen == 1) DrawMirrorPass();

    // Puts back the full view rectangle, whatever the walk and the mirror pass left in the
    // viewport.
    SetViewport(ViewRect);
    MeshRenderer.ClearFaceLists();
    BeginBatchScene();
    RenderStateManager.ResetStates();

    // FogOn must agree with the device state set here, because it decides further down whether fog
    // is switched off again. With fog off, the device is left as it was.
    if (record.fogOn == 1) {
        SetFogLimits(record.fogStart, record.fogEnd);
        RenderStateManager.SetFog(true, record.fogColour, FOG_DEVICE_START, FOG_DEVICE_END);
        FogOn = 1;
    } else {
        FogOn = 0;
    }

    EnableSceneLights(0);
    DrawHeroAimBeam();
    DrawRoomGeometry();
    DrawVisitedRooms();

    CDirect3DViewport::Viewport(record.clip);
    RenderCamera->SetViewport(CDirect3DViewport::GetViewport());
    DrawBullets();
    DrawEffectEmitters("XX");
    DrawCameraModels("XX");

    if (FogOn == 1) RenderStateManager.SetFog(false, 0, FOG_DEVICE_START, FOG_DEVICE_END);

    // Deferred faces go out before the flush, and the flush before the scene ends, so that the
    // batch is empty when the device scene closes.
    MeshRenderer.DrawDeferred();
    VertexBatch.Flush();
    EndDeviceScene();
    RenderStateManager.BeginFrame();

    BeginBatchScene();
    RenderStateManager.ResetStates();
    // The HUD is drawn against the whole display, with inclusive edges: 640 by 480 gives 0 to 639
    // and 0 to 479. The view's own rectangle is put back afterwards.
    if (record.noise) {
        ClipRect screen;
        CDirect3DViewport::Viewport(screen.Set(0, 0, DisplayWidth - 1, DisplayHeight - 1));
        TvHud(*record.noise, record.refWidth, record.refHeight);
        CDirect3DViewport::Viewport(record.clip);
    }
    VertexBatch.Flush();
    EndDeviceScene();
    RenderStateManager.BeginFrame();
}

} // namespace Brask
