// Stand-in until the head turning of characters lands: heads follow the animation.
#include "game/session/characters.h"

namespace Brask {

void UpdateCharacterHeadLook() {}

} // namespace Brask
