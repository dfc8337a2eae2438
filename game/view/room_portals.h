// The rooms a camera sees through portals, and the room it stands in.
#pragma once

#include <string>
#include <vector>

#include "engine/image/clip_rect.h"
#include "game/data/level_scene.h"

namespace Brask {

struct CameraRecord;

// A room-object entry seen through a rectangle.
struct VisibleObject {
    RenderPair entry;
    Zarngen::ClipRect rect;
};

// Lists of the last walk (emptied at the start of every walk).
extern std::vector<Zarngen::RoomClipEntry> PortalStack; // last in, first out
extern std::vector<std::string> PortalPath;             // starts with "?"
extern std::vector<VisibleObject> VisibleObjects;
// The rooms entered by the walk, in order; DrawScene empties it.
extern std::vector<Zarngen::RoomClipEntry> VisitedRooms;

// True when the rectangles overlap, touching edges included; the overlap goes to result.
bool OverlapClipRects(const Zarngen::ClipRect& a, const Zarngen::ClipRect& b, Zarngen::ClipRect& result);

// The oriented bounding box of a render mesh.
Zarngen::OrientedBox MeshBox(const Zarngen::CRenderMesh& mesh);

// Appends to the list every entry of the room's object lists in the camera's frustum, with the
// rectangle.
void ClassifyRoomObjects(const std::string& room, const Zarngen::ClipRect& rect,
                         std::vector<VisibleObject>& out);
// Pushes the rooms behind the open, visible portals of the room that overlap the rectangle, skipping
// those on the path; drops the path's last entry when nothing was pushed.
void FollowRoomPortals(const std::string& room, const Zarngen::ClipRect& rect);

// The walk for the current camera.
void DrawRoomsThroughPortals();
// Sets the room field of the record from ray probes around the position; the active hero's room
// when nothing was hit and the field is empty.
void UpdateCameraRoom(CameraRecord& record, const Zarngen::CVector3& position);
// The first two letters of the last level hit's name into the current camera record's room field.
void SetCameraRoomFromHit();
// The per-room entity passes for every visited room.
void DrawVisitedRooms();

} // namespace Brask
