// The per-room passes of a view (animated objects, dropped items, souls), the mirror collection of
// the portal walk, the close-up picture and the channel logo.
#pragma once

#include <string>
#include <vector>

#include "engine/image/clip_rect.h"
#include "game/data/obj_anims.h"

namespace Brask {

struct AnimatedObject;

// True when the record's two-letter code equals the first two letters of the room name.
bool RoomCodeMatches(const char* code, const std::string& room);

struct MirrorEntry {
    ObjAnim* object;
    Zarngen::ClipRect rect;
};
// The mirrors the walk saw in this view; MirrorSeen is 1 once one was listed.
extern std::vector<MirrorEntry> MirrorList;
extern int MirrorSeen;

void DrawAnimatedObjects(int includeMirrors, const std::string& room);
void DrawDroppedItems(const std::string& room);
void DrawSouls(const std::string& room);
void CollectVisibleMirrors(const std::string& room);
// The close-up picture of the camera: its followed character, then its HUD.
void DrawSceneSpecialCamera(int camera);
// The channel logo while camera 1, 2, 3 or 6 is on air.
void DrawLogoOnAir();

} // namespace Brask
