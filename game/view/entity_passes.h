// The entity passes of a view: characters, effects, TV camera models, bullets, the aim beam and the
// mirror reflections.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/transform.h"
#include "engine/core/vector3.h"

namespace Brask {

// The mirror reflections of the current view, drawn before its fog is set.
void DrawMirrorPass();
// The aim laser of the hero.
void DrawHeroAimBeam();
// The characters, effect emitters and TV camera models of the room (first two letters).
void DrawRoomCharacters(const std::string& room);
void DrawEffectEmitters(const std::string& room);
void DrawCameraModels(const std::string& room);
// One character, whatever its room.
void DrawCharacter(int slot);
// Every flying bullet.
void DrawBullets();
// A sprite of the model slot at the world point, of the size, in the colour.
void DrawSprite3D(int slot, const Zarngen::CVector3& position, float size, std::uint32_t colour);
// A flat ground shadow at the point, of the scale.
void DrawShadowModelFlat(const Zarngen::CVector3& position, float scale);

} // namespace Brask
