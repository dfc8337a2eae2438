// Object and animation slots, and the definition tables of the game.
#pragma once

namespace Brask {

void InitAllBullets();
void InitAllSfx();
void InitAllItems();
void InitAllWeapons();
void LoadRealTimeLights(const char* path);
void FreeAllBullets();
void FreeAllSfx();
void FreeAllItems();
void FreeAllWeapons();
void FreeRealTimeLights();
void FreeAllAnimations();
void FreeAllObject3D();
void ReleaseAllTextureSurfaces();
void RebuildAllTextures();

} // namespace Brask
