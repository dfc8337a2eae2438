// Stand-in until the level's ray queries land: no level, no object.
#include "game/session/ray_queries.h"

namespace Brask {

RayHitResult RayHit;

int FindNamedLevelObject(const std::string&) {
    return -1;
}

} // namespace Brask
