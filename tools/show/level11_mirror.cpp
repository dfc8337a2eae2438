#include "tools/show/level11_mirror.h"

#include <cmath>
#include <string>

#include "tools/show/mesh_builder.h"

namespace BraskShow {

namespace {

constexpr const char* BONE = "MIR_BONE";

} // namespace

Zarngen::CSceneDb Level11MirrorModel(const char* name, const CVector3& lo, const CVector3& hi,
                                     std::uint32_t colour) {
    // The node stands at the glass's centre turned a quarter about y, so that its local x axis runs
    // along world -z: the glass lies in the node's plane x = 0 and faces the room (local +x).
    const float halfWidth = 0.5f * (hi.x - lo.x), halfHeight = 0.5f * (hi.y - lo.y);
    const CVector3 centre{0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), lo.z};
    const float h = std::sqrt(0.5f);

    Zarngen::CSceneDb scene;
    MeshBuilder glass(name);
    const std::string material = std::string(name) + "_MAT";
    const int m = glass.Material(material);
    const CVector3 quad[4] = {{0.0f, -halfHeight, -halfWidth},
                              {0.0f, -halfHeight, halfWidth},
                              {0.0f, halfHeight, halfWidth},
                              {0.0f, halfHeight, -halfWidth}};
    const DbPair uv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    glass.Quad(quad, uv, CVector3{1.0f, 0.0f, 0.0f}, m);
    Zarngen::DbMesh mesh = glass.Finish();
    mesh.boneNames = {BONE};
    mesh.vertexBones.assign(mesh.positions.size(), 0);
    scene.meshes[name] = mesh;

    Zarngen::DbMaterial surface;
    surface.names[0] = material;
    surface.colours[0] = 0xFF404040;
    surface.colours[1] = 0xFF000000 | colour;
    scene.materials[material] = surface;

    Zarngen::DbNode node;
    node.name = name;
    node.meshName = name;
    node.position = centre;
    node.rotation = {0.0f, h, 0.0f, h};
    scene.nodes[node.name] = node;
    // The reflected walk starts in the room its first two letters name.
    Zarngen::DbNode room;
    room.name = std::string(name) + "_ROOM";
    room.parentName = name;
    scene.nodes[room.name] = room;
    Zarngen::DbNode bone;
    bone.name = BONE;
    bone.flags = 1;
    bone.position = centre;
    bone.rotation = node.rotation;
    scene.nodes[bone.name] = bone;
    return scene;
}

} // namespace BraskShow
