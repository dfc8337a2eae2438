// The per-room passes of a view and the entries around them.
#include "game/view/scene_passes.h"
#include "game/view/cameras.h"

#include <algorithm>

#include "engine/core/direct3d.h"
#include "engine/render/camera.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "game/combat/dropped_items.h"
#include "game/combat/souls.h"
#include "game/data/item_defs.h"
#include "game/data/sfx_defs.h"
#include "game/session/game_session.h"
#include "game/session/perception.h"
#include "game/session/perso.h"
#include "game/view/entity_passes.h"
#include "game/view/hud.h"
#include "game/view/light_selection.h"
#include "game/view/mesh_drawing.h"
#include "game/view/room_portals.h"
#include "game/view/scene_drawing.h"
#include "game/view/view_rows.h"

namespace Brask {

using Zarngen::CVector3;
using Zarngen::MeshRenderer;

// Entries point into TabObjAnim and own nothing. DrawScene empties the list at the start of each
// view.
std::vector<MirrorEntry> MirrorList;
int MirrorSeen = 0;

namespace {

constexpr float OBJECT_LIGHT_RADIUS = 40.0f;
constexpr int OBJECT_LIGHT_COUNT = 2;
constexpr std::uint32_t SOUL_MODEL_COLOUR = 0xFF20FF20;
constexpr std::uint32_t SOUL_SPRITE_COLOUR = 0xFE20FF20;
constexpr int SOUL_MODEL_DEF = 24;
constexpr int SOUL_SPRITE_DEF = 8;
constexpr int SOUL_MODE_MODEL = 4;
constexpr float SOUL_SPRITE_SIZE = 30.0f;

CVector3 WorldPosition(const Zarngen::CTransform& node) {
    CVector3 p;
    return node.GetPosition(p, *Zarngen::RootTransform);
}

// The skinned protocol at the skeleton, lit and fogged at its first bone.
void DrawOnSkeleton(Zarngen::MeshOwner& meshes, Zarngen::BoneOwner& skeleton) {
    Zarngen::MeshPart* part = FirstMeshNode(meshes);
    // An owner without a mesh draws nothing. A skeleton without bones falls back to its own
    // transform; that matters for dropped items, which reach this point without the bone check
    // that DrawAnimatedObjects makes.
    if (!part) return;
    const Zarngen::CTransform* bone = skeleton.GetNode(0);
    DrawSkinnedBones(*RenderCamera, skeleton, bone ? *bone : skeleton, *part->mesh, SKINNED_DRAW_FLAGS);
}

Zarngen::CTransform& ItemTransform() {
    // One node serves every dropped item. It is built on the first call and keeps its values
    // between calls, so DrawDroppedItems sets scale, position and rotation before each use.
    static Zarngen::CTransform transform;
    return transform;
}

} // namespace

bool RoomCodeMatches(const char* code, const std::string& room) {
    // A name shorter than two letters matches no record, in line with AppendRoomTag, which adds no
    // tag for it. The comparison is case-sensitive.
    if (room.size() < 2) return false;
    return code[0] == room[0] && code[1] == room[1];
}

void DrawAnimatedObjects(int includeMirrors, const std::string& room) {
    // Turns the lit mode on without adding all the level's lights, as EnableSceneLights(1) would.
    // SelectLightsForPoint is called for each object instead.
    Zarngen::RenderStateManager.SetMode(true);
    // Bounded by the table size as well as the count, so a count above MAX_OBJ_ANIMS cannot index
    // past the table.
    for (int n = 0; n < ObjAnimCount && n < MAX_OBJ_ANIMS; ++n) {
        ObjAnim& object = TabObjAnim[n];
        if (!object.used || !RoomCodeMatches(object.room, room)) continue;
        // Mirrors are drawn only when the caller passes exactly 1; any other value leaves them
        // out.
        if (includeMirrors != 1 && object.kind == OBJ_ANIM_MIRROR) continue;
        const Zarngen::BonePart* bone = object.bones.GetNode(0);
        // Checked before the light and fog setup, so an object that cannot be drawn changes
        // neither.
        if (!bone || !FirstMeshNode(object.meshes)) continue;
        // The light position is that of the first bone, the same one DrawOnSkeleton hands to the
        // skinned draw.
        SelectLightsForPoint(WorldPosition(*bone), OBJECT_LIGHT_RADIUS, OBJECT_LIGHT_COUNT);
        SetFogModeFor(static_cast<std::uint32_t>(object.state));
        DrawOnSkeleton(object.meshes, object.bones);
    }
}

void DrawDroppedItems(const std::string& room) {
    Zarngen::CTransform& scratch = ItemTransform();
    const float one = 1.0f;
    // Scale is set once for the whole loop; the items change only position and rotation.
    scratch.SetScale(*Zarngen::RootTransform, one);
    // Clears the lights and the lit mode, which DrawAnimatedObjects leaves on.
    EnableSceneLights(0);
    for (DroppedItem& item : TabItems) {
        if (item.state == ITEM_FREE || item.state == ITEM_PICKED_UP || item.item == -1) continue;
        if (!RoomCodeMatches(item.room, room)) continue;
        // Guards the TabItemDef lookup below against an index outside the table.
        if (item.item < 0 || item.item >= MAX_ITEM_DEFS) continue;
        ItemDef& def = TabItemDef[item.item];
        Zarngen::CQuaternion spin;
        spin.SetAxisAngle(CVector3{0.0f, 1.0f, 0.0f}, item.spin);
        scratch.SetPosition(*Zarngen::RootTransform, item.position);
        scratch.SetRotation(*Zarngen::RootTransform, spin);
        if (item.state == ITEM_FALLING) {
            // The shadow lies on the floor under a falling item and grows as the gap closes. A gap
            // of 80 gives 16 - 5 = 11, and landing gives 16. At a gap of 256 the scale reaches 0.
            const float scale = 16.0f - (item.floorY - item.position.y) * 0.0625f;
            DrawShadowModelFlat(CVector3{item.position.x, item.floorY, item.position.z}, scale);
        }
        if (!def.skeleton) {
            DrawMeshInstanceList(*RenderCamera, scratch, def.meshes);
        } else {
            CVector3 p;
            Zarngen::CQuaternion q;
            // The skeleton belongs to the definition, not to the item, so items of one kind share
            // it. It is moved to this item's place right before drawing and stays there until the
            // next item of that kind moves it.
            def.bones.SetPosition(*Zarngen::RootTransform, scratch.GetPosition(p, *Zarngen::RootTransform));
            def.bones.SetRotation(*Zarngen::RootTransform, scratch.GetRotation(q, *Zarngen::RootTransform));
            SetFogModeFor(static_cast<std::uint32_t>(def.word));
            DrawOnSkeleton(def.meshes, def.bones);
        }
    }
}

void DrawSouls(const std::string& room) {
    for (Soul& soul : TabSoul) {
        // State 0 marks a slot with no soul to draw.
        if (soul.state == 0 || !RoomCodeMatches(soul.room, room)) continue;
        // Only mode 4 is drawn as a tinted mesh at the soul's node. Every other mode becomes a
        // sprite at its position.
        if (soul.mode == SOUL_MODE_MODEL)
            DrawMeshInstanceTinted(*RenderCamera, soul.node, TabSfxDef[SOUL_MODEL_DEF].model,
                                   SOUL_MODEL_COLOUR);
        else
            DrawSprite3D(TabSfxDef[SOUL_SPRITE_DEF].modelSlot, soul.position, SOUL_SPRITE_SIZE,
                         SOUL_SPRITE_COLOUR);
    }
}

void CollectVisibleMirrors(const std::string& room) {
    for (int n = 0; n < ObjAnimCount && n < MAX_OBJ_ANIMS; ++n) {
        ObjAnim& object = TabObjAnim[n];
        if (!object.used || object.kind != OBJ_ANIM_MIRROR || !RoomCodeMatches(object.room, room)) continue;
        Zarngen::MeshPart* part = FirstMeshNode(object.meshes);
        if (!part) continue;
        // Tested against the camera's present viewport, so a mirror wholly outside it is left out
        // even when its room was reached.
        if (RenderCamera->ClassifyNodeBox(*part, MeshBox(*part->mesh)) == Zarngen::CLIP_OUT) continue;
        // The viewport is stored as it stands at this moment of the walk. Nothing here looks for
        // an earlier entry, so a mirror met in two calls is listed twice, each time with its own
        // rectangle.
        MirrorList.push_back({&object, RenderCamera->viewport});
        MirrorSeen = 1;
    }
}

// Makes the same setup as DrawScene but without the portal walk, fog or room passes. The viewport
// must be set from the record's clip before the camera takes it over.
void DrawSceneSpecialCamera(int camera) {
    CameraRecord& record = TabCamera[camera];
    RenderCameraRecord = &record;
    RenderCamera = &record.camera;
    Zarngen::RenderStateManager.LoadCameraProjection(record.camera);
    MeshRenderer.ClearFaceLists();
    Zarngen::VertexBatch.BeginScene();
    Zarngen::RenderStateManager.ResetStates();
    Zarngen::CDirect3DViewport::Viewport(record.clip);
    record.camera.SetViewport(Zarngen::CDirect3DViewport::GetViewport());
    // A slot outside TabPerso means nobody is followed. The scene is still opened and closed and
    // the HUD still drawn, only without a character or a room tag.
    const int slot = record.followed;
    if (slot >= 0 && slot < MAX_PERSO) AppendRoomTag(TabPerso[slot].Room);
    EnableSceneLights(0);
    if (slot >= 0 && slot < MAX_PERSO) DrawCharacter(slot);
    Zarngen::VertexBatch.Flush();
    EndDeviceScene();
    Zarngen::RenderStateManager.BeginFrame();
    // The HUD gets a device scene of its own, after the character's has ended. The viewport is
    // left at the full display on return.
    if (record.noise) {
        Zarngen::VertexBatch.BeginScene();
        Zarngen::RenderStateManager.ResetStates();
        Zarngen::ClipRect screen;
        Zarngen::CDirect3DViewport::Viewport(screen.Set(0, 0, DisplayWidth - 1, DisplayHeight - 1));
        TvHud(*record.noise, record.refWidth, record.refHeight);
        Zarngen::VertexBatch.Flush();
        EndDeviceScene();
        Zarngen::RenderStateManager.BeginFrame();
    }
}

void DrawLogoOnAir() {
    // This number follows row 0, so a monitor that shows camera 2 does not bring up the logo by
    // itself.
    const int n = OnAirCameraNumber;
    if (n == 1 || n == 2 || n == 3 || n == 6) DrawChannelLogo();
}

} // namespace Brask
