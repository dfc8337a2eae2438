// Stand-in until the entity passes and mirrors land: nothing is drawn.
#include "game/view/entity_passes.h"

namespace Brask {

void DrawMirrorPass() {}
void DrawHeroAimBeam() {}
void DrawRoomCharacters(const std::string&) {}
void DrawEffectEmitters(const std::string&) {}
void DrawCameraModels(const std::string&) {}
void DrawCharacter(int) {}
void DrawBullets() {}
void DrawSprite3D(int, const Zarngen::CVector3&, float, std::uint32_t) {}
void DrawShadowModelFlat(const Zarngen::CVector3&, float) {}

} // namespace Brask
