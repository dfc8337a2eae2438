// The portal walk: rooms seen through open portals, each through the rectangle it is seen in.
#include "game/view/room_portals.h"
#include "game/view/cameras.h"

#include <algorithm>
#include <cstring>

#include "engine/core/direct3d.h"
#include "engine/render/camera.h"
#include "engine/render/screen_rect.h"
#include "frontend/menu/option_flags.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"
#include "game/view/entity_passes.h"
#include "game/view/scene_drawing.h"
#include "game/view/scene_passes.h"
#include "game/view/view_rows.h"

namespace Brask {

using Zarngen::CDirect3DViewport;
using Zarngen::ClipRect;
using Zarngen::CVector3;
using Zarngen::RoomClipEntry;

// Finds the rooms a camera can see and records them for later drawing. DrawRoomsThroughPortals
// locates the camera's room with UpdateCameraRoom, pushes it with the full viewport, then pops
// rooms until the stack is empty, gathering their objects and following their portals through
// rectangles that can only shrink. A room seen through two openings is entered once for each.
// DrawVisitedRooms replays the recorded rooms, so it has to come after the walk. PortalStack and
// PortalPath are shared with the mirror walk.
std::vector<RoomClipEntry> PortalStack;
std::vector<std::string> PortalPath;
std::vector<VisibleObject> VisibleObjects;
std::vector<RoomClipEntry> VisitedRooms;

namespace {

constexpr std::uint32_t OPTION_MIRRORS = 0x200;
// Positive y points down. For a camera at y = 0 the first probe runs from -50, just above it, to
// 2000 below.
constexpr float PROBE_DOWN_START = -50.0f;
constexpr float PROBE_DOWN_END = 2000.0f;
constexpr float PROBE = 3000.0f;

// The test uses the shared RenderCamera, so its viewport must already be set to rect. A room
// missing from the table adds nothing.
void ClassifyList(const std::map<std::string, RoomObjectList>& table, const std::string& room,
                  const ClipRect& rect, std::vector<VisibleObject>& out) {
    const auto it = table.find(room);
    if (it == table.end()) return;
    for (const RenderPair& pair : it->second) {
        const Zarngen::MeshPart* node = pair.instance;
        if (!node || !node->mesh) continue;
        // Rejects nodes wholly outside; those partly in view are kept.
        if (RenderCamera->ClassifyNodeBox(*node, MeshBox(*node->mesh)) == Zarngen::CLIP_OUT) continue;
        out.push_back({pair, rect});
    }
}

} // namespace

// On false, result is left untouched. Spans 0 to 100 and 100 to 200 do overlap and give 100 to
// 100, so the result may have no width.
bool OverlapClipRects(const ClipRect& a, const ClipRect& b, ClipRect& result) {
    if (!(a.top <= b.bottom && a.bottom >= b.top && a.right >= b.left && a.left <= b.right)) return false;
    result.top = std::max(a.top, b.top);
    result.bottom = std::min(a.bottom, b.bottom);
    result.right = std::min(a.right, b.right);
    result.left = std::max(a.left, b.left);
    return true;
}

Zarngen::OrientedBox MeshBox(const Zarngen::CRenderMesh& mesh) {
    Zarngen::OrientedBox box{};
    box.Set(mesh.centre, mesh.axes[0], mesh.axes[1], mesh.axes[2], mesh.halfExtents[0], mesh.halfExtents[1],
            mesh.halfExtents[2]);
    return box;
}

void ClassifyRoomObjects(const std::string& room, const ClipRect& rect, std::vector<VisibleObject>& out) {
    ClassifyList(RoomObjects, room, rect, out);
    ClassifyList(RoomPortalObjects, room, rect, out);
}

void FollowRoomPortals(const std::string& room, const ClipRect& rect) {
    const auto record = RoomTable.find(room);
    if (record == RoomTable.end()) return;
    // Compared with the size at the end to tell whether this room led anywhere.
    const std::size_t pushed = PortalStack.size();
    for (const auto& [portal, other] : record->second.links) {
        // A portal on the path is not taken again, which keeps the walk from going straight back
        // through the one it came by.
        if (std::find(PortalPath.begin(), PortalPath.end(), portal) != PortalPath.end()) continue;
        const auto entry = PortalTable.find(portal);
        if (entry == PortalTable.end() || entry->second.open == 0) continue;
        const Zarngen::MeshPart* node = entry->second.node;
        if (!node || !node->mesh) continue;
        Zarngen::ClipResult screen;
        Zarngen::ComputeInstanceScreenRect(screen, *RenderCamera, *node, MeshBox(*node->mesh));
        if (!screen.visible) continue;
        ClipRect overlap;
        if (!OverlapClipRects(screen, rect, overlap)) continue;
        // The next room sees no more than both openings allow: a view of 0 to 320 and a portal at
        // 300 to 400 leave 300 to 320.
        PortalStack.emplace_back(other, overlap);
        PortalPath.push_back(portal);
    }
    if (PortalStack.size() == pushed && !PortalPath.empty()) PortalPath.pop_back();
}

void DrawRoomsThroughPortals() {
    RenderCamera->SetViewport(CDirect3DViewport::GetViewport());
    VisibleObjects.clear();
    PortalStack.clear();
    PortalPath.clear();
    PortalPath.emplace_back("?");
    CVector3 position;
    RenderCamera->GetTransform().GetPosition(position, *Zarngen::RootTransform);
    UpdateCameraRoom(*RenderCameraRecord, position);
    // Reads at most two characters, so the name needs no terminator within them.
    const std::string start(RenderCameraRecord->room, strnlen(RenderCameraRecord->room, 2));
    PortalStack.emplace_back(start, CDirect3DViewport::GetViewport());

    while (!PortalStack.empty()) {
        // A copy, because the pop and the pushes in FollowRoomPortals would leave a reference into
        // the vector dangling.
        const RoomClipEntry entry = PortalStack.back();
        PortalStack.pop_back();
        RenderCamera->SetViewport(entry.rect);
        CDirect3DViewport::Viewport(entry.rect);
        AppendRoomTag(entry.room);
        ClassifyRoomObjects(entry.room, entry.rect, VisibleObjects);
        VisitedRooms.push_back(entry);
        if (OptionFlags & OPTION_MIRRORS) CollectVisibleMirrors(entry.room);
        FollowRoomPortals(entry.room, entry.rect);
    }
}

void SetCameraRoomFromHit() {
    RenderCameraRecord->room[0] = RayHit.name[0];
    RenderCameraRecord->room[1] = RayHit.name[0] ? RayHit.name[1] : 0;
    RenderCameraRecord->room[2] = 0;
}

// Probes downwards first, then along six directions fixed to the camera, and stops at the first
// hit so that RayHit still describes it. With no hit, a room already known is kept.
void UpdateCameraRoom(CameraRecord& record, const CVector3& p) {
    CameraRecord* const current = RenderCameraRecord;
    // SetCameraRoomFromHit writes to the current record, so the given one is made current here and
    // the old one put back at the end.
    RenderCameraRecord = &record;
    bool hit =
        RayHitsScene(CVector3{p.x, p.y + PROBE_DOWN_START, p.z}, CVector3{p.x, p.y + PROBE_DOWN_END, p.z});
    static const CVector3 offsets[] = {{0.0f, 0.0f, PROBE},   {0.0f, 0.0f, -PROBE}, {0.0f, PROBE, PROBE},
                                       {0.0f, PROBE, -PROBE}, {PROBE, PROBE, 0.0f}, {-PROBE, PROBE, 0.0f}};
    for (const CVector3& offset : offsets) {
        if (hit) break;
        CVector3 world;
        // The offset is a direction in the camera's frame; it is turned into world space and then
        // added to the position.
        Zarngen::CTransform::RotateBetween(world, *Zarngen::RootTransform, record.Frame(), offset);
        hit = RayHitsScene(p, CVector3{p.x + world.x, p.y + world.y, p.z + world.z});
    }
    if (hit) {
        SetCameraRoomFromHit();
    } else if (record.room[0] == 0) {
        const Perso& hero = TabPerso[CurrentHeroForm];
        std::memcpy(record.room, hero.Room, sizeof record.room);
        record.room[2] = 0;
    }
    RenderCameraRecord = current;
}

// A room recorded twice is drawn twice, each time cut to the opening it was seen through.
void DrawVisitedRooms() {
    for (const RoomClipEntry& entry : VisitedRooms) {
        RenderCamera->SetViewport(entry.rect);
        CDirect3DViewport::Viewport(entry.rect);
        DrawAnimatedObjects(0, entry.room);
        DrawRoomCharacters(entry.room);
        DrawEffectEmitters(entry.room);
        DrawCameraModels(entry.room);
        DrawDroppedItems(entry.room);
        DrawSouls(entry.room);
    }
}

} // namespace Brask
