/*
 * Builds an upright arch of three boxes in one material and adds it to the caller's scene as a
 * single mesh node.
 */
#include "tools/show/level11_souls.h"

#include "tools/show/mesh_builder.h"

namespace BraskShow {

void AddLevel11SoulGate(Zarngen::CSceneDb& db) {
    MeshBuilder gate(LEVEL11_SOUL_GATE);
    const int metal = gate.Material("METAL");
    constexpr float TILE = 200.0f;
    gate.Box({-80.0f, -280.0f, -10.0f}, {-60.0f, 0.0f, 10.0f}, metal, TILE);
    gate.Box({60.0f, -280.0f, -10.0f}, {80.0f, 0.0f, 10.0f}, metal, TILE);
    // The lintel rests on both posts, with y growing downwards.
    gate.Box({-80.0f, -300.0f, -10.0f}, {80.0f, -280.0f, 10.0f}, metal, TILE);
    AddMeshNode(db, gate, {LEVEL11_SOUL_GATE_AT[0], LEVEL11_SOUL_GATE_AT[1], LEVEL11_SOUL_GATE_AT[2]});
}

} // namespace BraskShow
