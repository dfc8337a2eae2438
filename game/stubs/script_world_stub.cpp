// Stand-in until the world script commands land: no owner has a position.
#include "game/data/script_world.h"

namespace Brask {

bool GetEntityPosition(int, int, Zarngen::CVector3*) {
    return false;
}

} // namespace Brask
