// Stand-in until the level's scene object table lands: no scene objects.
#include "game/data/level_objects.h"

namespace Brask {

Zarngen::CTransform* SceneObjectNode(int) {
    return nullptr;
}
const char* SceneObjectRoom(int) {
    return "";
}
std::uint32_t SceneObjectFlags(int) {
    return 0;
}

} // namespace Brask
