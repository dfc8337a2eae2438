// The mirror reflections of a view: the camera moved to its reflection in each seen mirror, the rooms
// drawn from there into the mirror's rectangle, then the mirror surfaces over them.
#include <algorithm>
#include <cstring>

#include "engine/core/direct3d.h"
#include "engine/core/quaternion.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/screen_rect.h"
#include "engine/render/vertex_batch.h"
#include "game/combat/real_time_lights.h"
#include "game/session/game_session.h"
#include "game/view/cameras.h"
#include "game/view/entity_passes.h"
#include "game/view/light_selection.h"
#include "game/view/mesh_drawing.h"
#include "game/view/room_geometry.h"
#include "game/view/room_portals.h"
#include "game/view/scene_drawing.h"
#include "game/view/scene_passes.h"
#include "game/view/view_rows.h"

namespace Brask {

using Zarngen::CDirect3DViewport;
using Zarngen::ClipRect;
using Zarngen::CQuaternion;
using Zarngen::CTransform;
using Zarngen::CVector3;
using Zarngen::MeshRenderer;

// Draws the reflection seen in each mirror of MirrorList, then the mirror surfaces over the
// finished reflections. DrawMirrorPass saves the pose and projection of the shared RenderCamera,
// reflects it in the mirror's first part, narrows the view to that part's screen rectangle and
// lets DrawMirrorRooms walk the portals from there. The camera is put back before the next mirror
// is handled. The walk reuses PortalStack and PortalPath, so it must not run inside another portal
// walk, while its room objects go to a list of their own.
std::vector<VisibleObject> MirrorVisibleObjects;

namespace {

struct CCameraState {
    CVector3 position;
    CQuaternion rotation;
    float scaleX = 0.0f, scaleY = 0.0f, centreX = 0.0f, centreY = 0.0f;
};

// A point of the frame's own space carried into the node's local space.
CVector3 IntoNode(const CTransform& frame, const CTransform& node, const CVector3& p) {
    frame.UpdateWorld();
    node.UpdateWorld();
    CVector3 turned;
    // Scale, rotation and position are applied in that order, then the node's are undone in the
    // opposite order.
    Zarngen::QuatRotate(turned, frame.worldRotation,
                        CVector3{p.x * frame.worldScale, p.y * frame.worldScale, p.z * frame.worldScale});
    const CVector3 world{turned.x + frame.worldPosition.x, turned.y + frame.worldPosition.y,
                         turned.z + frame.worldPosition.z};
    CVector3 local;
    Zarngen::QuatInverseRotate(local, node.worldRotation,
                               CVector3{world.x - node.worldPosition.x, world.y - node.worldPosition.y,
                                        world.z - node.worldPosition.z});
    // A zero scale counts as 1 to avoid dividing by zero.
    const float s = node.worldScale != 0.0f ? node.worldScale : 1.0f;
    return CVector3{local.x / s, local.y / s, local.z / s};
}

// The mirror plane is x = 0 in the node's local space, so the point (3, 4, 5) becomes (-3, 4, 5).
CVector3 Reflected(const CVector3& p) {
    CVector3 r;
    return Zarngen::ReflectPointInPlane(r, p, CVector3{-1.0f, 0.0f, 0.0f}, 0.0f);
}

CVector3 Sub(const CVector3& a, const CVector3& b) {
    return CVector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

// Empties the face lists and the open polygon, so nothing queued before the reflection is drawn
// along with it.
void BeginMirrorScene() {
    Zarngen::RenderStateManager.ResetStates();
    Zarngen::VertexBatch.polygonStart = nullptr;
    Zarngen::VertexBatch.BeginScene();
    MeshRenderer.ClearFaceLists();
}

// Must run while the camera of this scene is still set, because the deferred faces are drawn here
// and not when they were queued.
void EndMirrorScene() {
    MeshRenderer.DrawDeferred();
    Zarngen::VertexBatch.Flush();
    EndDeviceScene();
    Zarngen::RenderStateManager.BeginFrame();
}

// A node's room is the first two characters of its name: "A1glass" gives "A1". A shorter name is
// returned whole.
std::string RoomOfName(const std::string& name) {
    return name.substr(0, std::min<std::size_t>(2, name.size()));
}

void DrawMirrorVisibleObject(const VisibleObject& entry) {
    RenderCamera->SetViewport(entry.rect);
    CDirect3DViewport::Viewport(MirrorViewRect(ViewRect, entry.rect));
    RenderCamera->scaleX = -RenderCamera->scaleX;
    DrawSingleGouraud(entry);
}

} // namespace

void ResetEntityPasses() {
    EntityCounts = {};
    MirrorVisibleObjects.clear();
}

// Flips a rectangle about the vertical centre line of the reference. With a reference from 0 to
// 640, the span 100 to 200 becomes 440 to 540. Left and right trade places in the subtraction, so
// left stays the smaller.
ClipRect MirrorViewRect(const ClipRect& reference, const ClipRect& r) {
    const int m = reference.left + reference.right;
    ClipRect out;
    return out.Set(m - r.right, r.top, m - r.left, r.bottom);
}

// Rebuilds the camera pose from four reflected points: its origin and the tips of its three axes.
// All four are worked out before the frame is changed, since IntoNode reads the frame's current
// pose.
void ReflectCameraInMirror(CTransform& frame, const CTransform& node) {
    const CVector3 o = Reflected(IntoNode(frame, node, CVector3{0.0f, 0.0f, 0.0f}));
    const CVector3 x = Reflected(IntoNode(frame, node, CVector3{1.0f, 0.0f, 0.0f}));
    const CVector3 y = Reflected(IntoNode(frame, node, CVector3{0.0f, 1.0f, 0.0f}));
    const CVector3 z = Reflected(IntoNode(frame, node, CVector3{0.0f, 0.0f, 1.0f}));
    frame.SetPosition(node, o);
    CQuaternion rotation;
    // A reflection turns a right-handed set of axes into a left-handed one, which no rotation can
    // express, so the x axis is taken reversed. An unturned camera at node-local (5, 0, 0) gives o
    // = (-5, 0, 0) and x = (-6, 0, 0); o - x is (1, 0, 0) and the rotation stays the identity. The
    // negated scaleX of the callers makes up for the reversal.
    frame.SetRotation(node, rotation.FromAxes(Sub(o, x), Sub(y, o), Sub(z, o)));
}

// Expects the camera already reflected and its viewport set to the mirror's rectangle, which
// becomes the clip of the first room. Entities are drawn during the walk; room objects are
// gathered and drawn after it.
void DrawMirrorRooms(const std::string& nodeName) {
    const std::string start = RoomOfName(nodeName);
    const ClipRect first = RenderCamera->viewport;
    MirrorVisibleObjects.clear();
    PortalStack.clear();
    PortalPath.clear();
    PortalPath.emplace_back("?");
    PortalStack.emplace_back(start, first);
    // Zeroing the whole field first ends the name, as at most two characters are copied.
    std::memset(RenderCameraRecord->room, 0, sizeof RenderCameraRecord->room);
    std::memcpy(RenderCameraRecord->room, start.data(), start.size());
    while (!PortalStack.empty()) {
        const Zarngen::RoomClipEntry entry = PortalStack.back();
        PortalStack.pop_back();
        RenderCamera->SetViewport(entry.rect);
        CDirect3DViewport::Viewport(entry.rect);
        const float scaleX = RenderCamera->scaleX, scaleY = RenderCamera->scaleY;
        const float centreX = RenderCamera->centreX, centreY = RenderCamera->centreY;
        RenderCamera->scaleX = -scaleX;
        CDirect3DViewport::Viewport(MirrorViewRect(ViewRect, entry.rect));
        AppendRoomTag(entry.room);
        ClassifyRoomObjects(entry.room, entry.rect, MirrorVisibleObjects);
        DrawAnimatedObjects(1, entry.room);
        DrawRoomCharacters(entry.room);
        DrawEffectEmitters(entry.room);
        DrawCameraModels(entry.room);
        DrawDroppedItems(entry.room);
        DrawSouls(entry.room);
        // The unflipped projection must be back before the portals are followed, because their
        // screen rectangles are compared with entry.rect, which is not flipped either.
        RenderCamera->SetScale(scaleX, scaleY);
        RenderCamera->SetCentre(centreX, centreY);
        FollowRoomPortals(entry.room, entry.rect);
    }
    // The lights have to be in place before the objects are drawn: DrawSingleGouraud chooses its
    // flags by whether the light list is empty.
    EnableSceneLights(0);
    AddRealTimeLights();
    Zarngen::RenderStateManager.SetMode(true);
    // Odd frames go through the list backwards, even frames forwards, the same alternation as in
    // DrawRoomGeometry.
    if (FrameCounter & 1) {
        for (auto it = MirrorVisibleObjects.rbegin(); it != MirrorVisibleObjects.rend(); ++it)
            DrawMirrorVisibleObject(*it);
    } else {
        for (const VisibleObject& entry : MirrorVisibleObjects)
            DrawMirrorVisibleObject(entry);
    }
    MeshRenderer.lights.clear();
}

void DrawMirrorPass() {
    CameraRecord& record = *RenderCameraRecord;
    CCameraState saved;
    CTransform& frame = RenderCamera->GetTransform();
    frame.GetPosition(saved.position, *Zarngen::RootTransform);
    frame.GetRotation(saved.rotation, *Zarngen::RootTransform);
    saved.scaleX = RenderCamera->scaleX;
    saved.scaleY = RenderCamera->scaleY;
    saved.centreX = RenderCamera->centreX;
    saved.centreY = RenderCamera->centreY;

    for (const MirrorEntry& mirror : MirrorList) {
        ObjAnim& object = *mirror.object;
        // Part 0 is the glass and needs a mesh; part 1 is needed for its name, which gives the
        // room where the walk starts. Skipping here needs no restore, as the camera has not been
        // moved yet.
        if (object.meshes.parts.size() < 2 || !object.meshes.parts[0].mesh) continue;
        const Zarngen::MeshPart& node = object.meshes.parts[0];
        ReflectCameraInMirror(frame, node);
        RenderCamera->SetViewport(record.clip);
        Zarngen::ClipResult screen;
        Zarngen::ComputeInstanceScreenRect(screen, *RenderCamera, node, MeshBox(*node.mesh));
        ClipRect inside;
        if (screen.visible && OverlapClipRects(screen, record.clip, inside)) {
            RenderCamera->SetViewport(inside);
            // With its x axis reversed, the reflected camera sees the glass on the opposite side
            // of the view. Flipping the rectangle brings it back to where the glass stands on
            // screen.
            const ClipRect reflected = MirrorViewRect(record.clip, inside);
            CDirect3DViewport::Viewport(reflected);
            ClipRect depthClear;
            depthClear.Set(reflected.left, inside.top, reflected.right + 1, inside.bottom + 1);
            // Taken from the saved value, so the sign does not depend on what earlier mirrors or
            // SetViewport left behind.
            RenderCamera->scaleX = -saved.scaleX;
            RenderCamera->scaleY = saved.scaleY;
            // The views clear colour only: the last picture's depth (the glass itself) would hide the
            // reflection.
            ClearViewportDepth(depthClear);
            BeginMirrorScene();
            EnableSceneLights(0);
            DrawHeroAimBeam();
            DrawMirrorRooms(object.meshes.parts[1].name);
            DrawBullets();
            DrawEffectEmitters("XX");
            DrawCameraModels("XX");
            EndMirrorScene();
            // Drops the depth of the reflected rooms, which would otherwise hide the glass drawn
            // over them at the end.
            ClearViewportDepth(depthClear);
            EntityCounts.lastMirrorDepthClear = depthClear;
            ++EntityCounts.mirrorsDrawn;
        }
        // Also needed when the mirror was not visible, because the camera was reflected before
        // that test. Without it the next mirror would reflect an already reflected camera.
        frame.SetPosition(*Zarngen::RootTransform, saved.position);
        frame.SetRotation(*Zarngen::RootTransform, saved.rotation);
        RenderCamera->SetViewport(record.clip);
        CDirect3DViewport::Viewport(record.clip);
        RenderCamera->SetScale(saved.scaleX, saved.scaleY);
        RenderCamera->SetCentre(saved.centreX, saved.centreY);
    }

    // Surfaces wait until every reflection is done and the real camera is back. A mirror with a
    // single part gets no reflection above but still has its surface drawn here.
    BeginMirrorScene();
    for (const MirrorEntry& mirror : MirrorList) {
        ObjAnim& object = *mirror.object;
        Zarngen::MeshPart* part = object.meshes.parts.empty() ? nullptr : &object.meshes.parts[0];
        if (!part || !part->mesh) continue;
        const CTransform* bone = object.bones.GetNode(0);
        DrawSkinnedBones(*RenderCamera, object.bones, bone ? *bone : object.bones, *part->mesh,
                         SKINNED_DRAW_FLAGS);
    }
    EndMirrorScene();
}

} // namespace Brask
