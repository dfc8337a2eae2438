// Object and animation slots, and the definition tables of the game.
#pragma once

#include <string_view>

namespace Brask {

void InitAllBullets();
void InitAllSfx();
void InitAllItems();
void InitAllWeapons();
void LoadRealTimeLights(std::string_view path);
void FreeAllBullets();
void FreeAllSfx();
void FreeAllItems();
void FreeAllWeapons();
void FreeRealTimeLights();
void FreeAllAnimations();
void FreeAllObject3D();
void ReleaseAllTextureSurfaces();
// Loads every texture again unless restore (then only lost surfaces).
void RebuildAllTextures(bool restore = false);

} // namespace Brask
