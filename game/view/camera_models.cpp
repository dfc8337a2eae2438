// The TV cameras seen floating in the scene: every other camera of a visible room drawn as its model.
#include <algorithm>

#include "engine/core/oriented_box.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_queries.h"
#include "engine/render/mesh_renderer.h"
#include "frontend/menu/option_flags.h"
#include "game/data/item_defs.h"
#include "game/session/game_session.h"
#include "game/view/camera_cuts.h"
#include "game/view/cameras.h"
#include "game/view/entity_passes.h"
#include "game/view/light_selection.h"
#include "game/view/mesh_drawing.h"
#include "game/view/room_portals.h"
#include "game/view/scene_drawing.h"
#include "game/view/scene_passes.h"
#include "game/view/view_rows.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CTransform;
using Zarngen::CVector3;
using Zarngen::MeshRenderer;

namespace {

// Draws cameras as objects in one room. DrawCameraModels picks the records to show and works out a
// pose for each, and DrawCameraModel poses the item's model, drops it when it lies outside the
// view, lights it and draws it as a rigid or a skinned mesh. The models belong to the shared item
// table, so every pose must be set again for each camera before it is tested or drawn.
constexpr std::uint32_t OPTION_FLOATING_CAMERAS = 0x100;
constexpr int HIDDEN_CAMERA = 2;
constexpr int DRONE_MODEL = 117;
constexpr float CAMERA_LIGHT_RADIUS = 40.0f;
constexpr int CAMERA_LIGHT_COUNT = 1;
constexpr float ROTOR_RATE = 100.0f; // radians per second

bool ShownAsModel(int index, const CameraRecord& camera, const std::string& room) {
    if (!camera.active || !RoomCodeMatches(camera.room, room)) return false;
    // ReplaySavedCamera is -1 without a replay and then matches no index. During one, the camera
    // the replay was copied from is left out.
    if (index == ReplaySavedCamera || index == HIDDEN_CAMERA) return false;
    // StopSlowMotionReplay does not set the type back, so the replay camera can still be a
    // trajectory camera after the replay and must be skipped here.
    if (ReplayRunning != 1 && camera.type == CT_TRAJECTORY) return false;
    switch (camera.type) {
    case CT_STATIC:
    case CT_TURRET:
    case CT_KEEPSIGHT:
    case CT_TRAJECTORY:
        return true;
    default:
        return false;
    }
}

// Wholly outside when every mesh node of the model is.
bool RigidModelOutside(Zarngen::MeshOwner& model) {
    bool any = false;
    for (Zarngen::MeshPart& part : model.parts) {
        if (!part.mesh) continue;
        any = true;
        if (RenderCamera->ClassifyNodeBox(part, MeshBox(*part.mesh)) != Zarngen::CLIP_OUT) return false;
    }
    // A model without a mesh counts as not outside.
    return any;
}

void Light(int model, const CVector3& position, const Zarngen::CRenderMesh& mesh) {
    if (model != DRONE_MODEL) {
        SelectLightsForPoint(position, CAMERA_LIGHT_RADIUS, CAMERA_LIGHT_COUNT);
        return;
    }
    // The colour buffer must cover the larger of the two counts: 300 and 420 need 420 entries. It
    // only grows, and just the part in use is filled with white.
    const std::size_t count = std::max<std::size_t>(mesh.vertexCount, mesh.outputVertexCount);
    if (TintColours.size() < count) TintColours.resize(count);
    std::fill(TintColours.begin(), TintColours.begin() + static_cast<std::ptrdiff_t>(count), 0xFFFFFFFFu);
    MeshRenderer.lights.clear();
    // Taken after the resize, which may move the buffer. The drone model is thus drawn in plain
    // white with no lights selected.
    MeshRenderer.drawDiffuse = TintColours.data();
}

void DrawCameraModel(int model, const CVector3& position, const CQuaternion& rotation) {
    ItemDef& def = TabItemDef[model];
    if (def.skeleton != 1) {
        Zarngen::MeshPart* part = FirstMeshNode(def.meshes);
        if (!part) return;
        // Placed before the test, since RigidModelOutside classifies the boxes through the nodes
        // of these parts.
        def.meshes.SetPosition(*Zarngen::RootTransform, position);
        def.meshes.SetRotation(*Zarngen::RootTransform, rotation);
        if (RigidModelOutside(def.meshes)) return;
        SetFogModeFor(static_cast<std::uint32_t>(def.word));
        Light(model, position, *part->mesh);
        // The mesh is drawn through this transform and not through def.meshes, so scale, position
        // and rotation are all set here.
        CTransform& scratch = EntityScratchTransform();
        scratch.SetScale(*Zarngen::RootTransform, 1.0f);
        scratch.SetPosition(*Zarngen::RootTransform, position);
        scratch.SetRotation(*Zarngen::RootTransform, rotation);
        MeshRenderer.drawWord = 0;
        DrawRigidMesh(*RenderCamera, scratch, *part->mesh, MODEL_DRAW_FLAGS, model == DRONE_MODEL);
    } else {
        Zarngen::MeshPart* part = FirstMeshNode(def.meshes);
        if (!part) return;
        def.bones.SetPosition(*Zarngen::RootTransform, position);
        def.bones.SetRotation(*Zarngen::RootTransform, rotation);
        Zarngen::OrientedBox box;
        Zarngen::ComputeInstanceBox(box, *Zarngen::RootTransform, def.bones, *part->mesh);
        // The box was computed in root space, so it is classified against the root and not against
        // a bone.
        if (RenderCamera->ClassifyNodeBox(*Zarngen::RootTransform, box) == Zarngen::CLIP_OUT) return;
        // The axis is set to no rotation in the world, so the rotor stays level when the camera
        // tilts. The propeller turns on from its last angle, by 2 radians in a frame of 0.02 s,
        // and only when the model passed the view test.
        if (def.rotorAxis && def.propeller) {
            const CVector3 up{0.0f, -1.0f, 0.0f};
            CQuaternion still, turn;
            def.rotorAxis->SetRotation(*Zarngen::RootTransform, still.SetAxisAngle(up, 0.0f));
            def.propeller->Rotate(*def.propeller,
                                  turn.SetAxisAngle(up, static_cast<float>(FrameTime) * ROTOR_RATE));
        }
        SetFogModeFor(static_cast<std::uint32_t>(def.word));
        Light(model, position, *part->mesh);
        // Falls back to the skeleton's own transform when it has no node 0.
        const CTransform* bone = def.bones.GetNode(0);
        DrawSkinnedBones(*RenderCamera, def.bones, bone ? *bone : def.bones, *part->mesh, SKINNED_DRAW_FLAGS);
    }
    // Reached only by models handed to a draw call; those without a mesh or outside the view
    // returned earlier.
    ++EntityCounts.cameraModels;
}

} // namespace

void DrawCameraModels(const std::string& room) {
    if (!(OptionFlags & OPTION_FLOATING_CAMERAS)) return;
    EnableSceneLights(0);
    for (int n = 0; n < MAX_CAMERAS; ++n) {
        CameraRecord& camera = TabCamera[n];
        if (!ShownAsModel(n, camera, room)) continue;
        // Checked here because DrawCameraModel indexes the item table without a test of its own.
        if (camera.modelItem < 0 || camera.modelItem >= MAX_ITEM_DEFS) continue;
        const CTransform& frame = camera.camera.GetTransform();
        CVector3 position;
        CQuaternion world, half, rotation;
        frame.GetPosition(position, *Zarngen::RootTransform);
        frame.GetRotation(world, *Zarngen::RootTransform);
        // The model's pose is the camera's world rotation combined with half a turn about y, which
        // swaps +z and -z and leaves y alone.
        world.Multiply(rotation, half.SetAxisAngle(CVector3{0.0f, 1.0f, 0.0f}, 3.14159265f));
        DrawCameraModel(camera.modelItem, position, rotation);
    }
}

} // namespace Brask
