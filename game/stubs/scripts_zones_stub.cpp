// Stand-in until the hero zones land: the hero stands in no zone.
#include "game/data/script_interpreter.h"

namespace Brask {

bool IsHeroInZone(int, int) {
    return false;
}

} // namespace Brask
