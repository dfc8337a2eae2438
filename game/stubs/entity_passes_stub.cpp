// Stand-in until the entity passes and mirrors land: nothing is drawn.
#include "game/view/entity_passes.h"

namespace Brask {

void DrawMirrorPass() {}
void DrawHeroAimBeam() {}
void DrawEffectEmitters(const std::string&) {}
void DrawBullets() {}
void DrawSprite3D(int, const Zarngen::CVector3&, float, std::uint32_t) {}

} // namespace Brask
