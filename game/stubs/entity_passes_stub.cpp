// Stand-in until the bullets pass lands (it needs the bullet's trail and spin fields): no bullet is drawn.
#include "game/view/entity_passes.h"

namespace Brask {

void DrawBullets() {}

} // namespace Brask
