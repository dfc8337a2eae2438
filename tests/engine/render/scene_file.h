// Generated scene files for the render-mesh and model-part tests: records written byte by byte with the
// scene library's test writer, then loaded through CSceneDb as a level file would be.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"
#include "engine/scene/scene_db.h"
#include "tests/support/db_fixture.h"

namespace Zarngen::test {

struct SceneFile {
    std::vector<DbMesh> meshes;
    std::vector<DbNode> nodes;
    std::vector<DbMaterial> materials;
    std::uint32_t meshVersion = 11;
    // Face normals that mesh records below version 6 carry instead of planes (one list per mesh).
    std::vector<std::vector<CVector3>> oldFaceNormals;

    CSceneDb Load() const {
        DbBytes b;
        b.U32(0xFF).U32(11).U32(0);
        b.U32(static_cast<std::uint32_t>(meshes.size()));
        for (std::size_t i = 0; i < meshes.size(); ++i)
            b.Str(meshes[i].name)
                .Mesh(meshes[i], meshVersion,
                      i < oldFaceNormals.size() ? oldFaceNormals[i] : std::vector<CVector3>{});
        b.U32(static_cast<std::uint32_t>(nodes.size()));
        for (const DbNode& n : nodes)
            b.Str(n.name).Node(n, 11);
        b.U32(static_cast<std::uint32_t>(materials.size()));
        for (const DbMaterial& m : materials)
            b.Str(m.names[0]).Material(m, 11);
        b.U32(0).U32(0).U32(0); // animations, cameras, lights
        auto in = StreamOf(b.bytes);
        CSceneDb db;
        db.Load(in);
        return db;
    }
};

inline DbNode Node(const std::string& name, const std::string& parent, const std::string& mesh = "",
                   std::uint32_t flags = 0, const std::string& kind = "") {
    DbNode n;
    n.name = name;
    n.parentName = parent;
    n.meshName = mesh;
    n.flags = flags;
    n.kindName = kind;
    return n;
}

// A mesh record with the counts set from its lists and a box around the origin.
inline DbMesh MeshRecord(const std::string& name, std::vector<CVector3> positions,
                         std::vector<std::uint16_t> faces) {
    DbMesh m;
    m.name = name;
    m.positions = std::move(positions);
    m.faceIndices = std::move(faces);
    m.vertexCount = static_cast<std::uint32_t>(m.positions.size());
    m.faceCount = static_cast<std::uint32_t>(m.faceIndices.size() / 3);
    m.indexCount = static_cast<std::uint32_t>(m.faceIndices.size());
    m.bounds.Set(CVector3{0.5f, 0.25f, -1.0f}, CVector3{1, 0, 0}, CVector3{0, 1, 0}, CVector3{0, 0, 1}, 2.0f,
                 3.0f, 4.0f);
    return m;
}

// The unit cube: 8 corners, 12 outward faces, one material, corner normals of its flat faces.
inline DbMesh CubeRecord(const std::string& name = "cube") {
    std::vector<CVector3> p;
    for (int i = 0; i < 8; ++i)
        p.push_back(CVector3{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
    // Two faces per side, counter-clockwise seen from outside.
    const std::vector<std::uint16_t> faces = {
        0, 2, 3, 0, 3, 1, // z = -1
        4, 5, 7, 4, 7, 6, // z = +1
        0, 1, 5, 0, 5, 4, // y = -1
        2, 6, 7, 2, 7, 3, // y = +1
        0, 4, 6, 0, 6, 2, // x = -1
        1, 3, 7, 1, 7, 5, // x = +1
    };
    DbMesh m = MeshRecord(name, p, faces);
    m.bounds.Set(CVector3{0, 0, 0}, CVector3{1, 0, 0}, CVector3{0, 1, 0}, CVector3{0, 0, 1}, 1.0f, 1.0f,
                 1.0f);
    m.materialNames = {"paint"};
    m.faceMaterials.assign(12, 0);
    const CVector3 sides[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int f = 0; f < 12; ++f)
        for (int k = 0; k < 3; ++k)
            m.cornerNormals.push_back(sides[f / 2]);
    m.listB = {7, 8, 9};
    return m;
}

} // namespace Zarngen::test
