// Stand-in until the entity passes and mirrors land: nothing is drawn.
#include "game/view/entity_passes.h"

namespace Brask {

void DrawMirrorPass() {}
void DrawHeroAimBeam() {}
void DrawBullets() {}

} // namespace Brask
