/*
 * Adds one box-shaped wall to the scene, its corners in world coordinates because its node stands
 * at the origin.
 */
#include "tools/show/level11_opponents.h"

#include "tools/show/mesh_builder.h"

namespace BraskShow {

void AddLevel11OpponentWall(Zarngen::CSceneDb& db) {
    MeshBuilder wall(LEVEL11_OPPONENT_WALL);
    wall.Box({-1900.0f, -300.0f, -2560.0f}, {-1650.0f, 0.0f, -2540.0f}, wall.Material("AA_WALL"), 200.0f);
    AddMeshNode(db, wall, {0.0f, 0.0f, 0.0f});
}

} // namespace BraskShow
