// Stand-in until the object slots and definition tables land: empty tables.
#include "game/data/object_tables.h"

namespace Brask {

void InitAllBullets() {}
void InitAllSfx() {}
void InitAllItems() {}
void InitAllWeapons() {}
void LoadRealTimeLights(const char*) {}
void FreeAllBullets() {}
void FreeAllSfx() {}
void FreeAllItems() {}
void FreeAllWeapons() {}
void FreeRealTimeLights() {}
void FreeAllAnimations() {}
void FreeAllObject3D() {}
void ReleaseAllTextureSurfaces() {}
void RebuildAllTextures() {}

} // namespace Brask
