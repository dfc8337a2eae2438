// Stand-in until the level's ray queries land: no level, no object.
#include "game/session/ray_queries.h"

namespace Brask {

RayHitResult RayHit;

int FindNamedLevelObject(const std::string&) {
    return -1;
}

int RayHitsScene(const Zarngen::CVector3&, const Zarngen::CVector3&) {
    RayHit = RayHitResult{};
    return 0;
}
int RayHitsSceneAnyFace(const Zarngen::CVector3&, const Zarngen::CVector3&) {
    RayHit = RayHitResult{};
    return 0;
}
std::string RayHitMeshName() {
    return {};
}
std::uint32_t RayHitMeshTags() {
    return 0;
}

} // namespace Brask
