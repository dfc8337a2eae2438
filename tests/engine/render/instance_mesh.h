// Render meshes for the instance drawing tests: a grid of lit, textured quads facing a camera at the
// origin that looks along +z, its faces split into material groups.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/render_mesh.h"
#include "engine/scene/db_mesh.h"
#include "tests/engine/render/test_scene.h"

namespace Zarngen::test {

// quadsX x quadsY unit quads at depth z, centred on the view axis; faces split evenly over the groups,
// whose materials are the given ones (null entries allowed). Four vertices per quad.
inline CRenderMesh QuadGridMesh(int quadsX, int quadsY, float z, const std::vector<Material*>& materials) {
    DbMesh db;
    db.name = "grid";
    for (std::size_t g = 0; g < materials.size(); ++g)
        db.materialNames.push_back("m" + std::to_string(g));
    const float x0 = -0.5f * static_cast<float>(quadsX), y0 = -0.5f * static_cast<float>(quadsY);
    for (int j = 0; j < quadsY; ++j)
        for (int i = 0; i < quadsX; ++i) {
            const float x = x0 + static_cast<float>(i), y = y0 + static_cast<float>(j);
            const CVector3 corners[4] = {{x, y, z}, {x + 1, y, z}, {x + 1, y + 1, z}, {x, y + 1, z}};
            AddQuad(db, corners, CVector3{0, 0, -1}, 1.0f);
        }
    const std::size_t faces = db.faceIndices.size() / 3;
    const std::size_t groups = materials.empty() ? 1 : materials.size();
    for (std::size_t f = 0; f < faces; ++f)
        db.faceMaterials[f] = static_cast<uint8_t>(f * groups / faces);
    db.cornerNormals.assign(db.faceIndices.size(), CVector3{0, 0, -1});
    FinishDbMesh(db);
    CRenderMesh mesh;
    mesh.Build(db, BUILD_VERTEX_DATA);
    mesh.materials = materials;
    return mesh;
}

} // namespace Zarngen::test
