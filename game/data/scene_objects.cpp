// The level's scene objects: the render instances of the level scene, by position.
#include "game/data/level_objects.h"
#include "game/data/level_scene.h"

namespace Brask {

namespace {

Zarngen::MeshPart* SceneObjectPart(int object) {
    return object >= 0 ? LevelRenderRoot.GetNode(static_cast<std::size_t>(object)) : nullptr;
}

} // namespace

Zarngen::CTransform* SceneObjectNode(int object) {
    return SceneObjectPart(object);
}

const char* SceneObjectRoom(int object) {
    const Zarngen::MeshPart* part = SceneObjectPart(object);
    return part ? part->name.c_str() : "";
}

std::uint32_t SceneObjectFlags(int object) {
    const Zarngen::MeshPart* part = SceneObjectPart(object);
    return part ? part->flags : 0;
}

} // namespace Brask
