// A test mesh with the output-vertex tables the lighting reads: one output vertex and one normal index
// per face corner, a normal given per corner, output vertices grouped like the faces.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/vector3.h"
#include "engine/render/render_mesh_view.h"
#include "pipeline_fixture.h"

namespace Zarngen::test {

struct LitMesh {
    TestMesh mesh;
    std::vector<float> normals; // x, y, z, spare per output vertex
    std::vector<uint16_t> outputPositions;
    std::vector<uint16_t> groupVertexCounts;

    // The normal of every corner added so far that has none yet.
    void SetNormals(const CVector3& n) {
        while (normals.size() < 4 * mesh.corners.size())
            normals.insert(normals.end(), {n.x, n.y, n.z, 0.0f});
    }
    RenderMeshView View() {
        SetNormals(CVector3{0.0f, 0.0f, -1.0f});
        outputPositions.assign(mesh.faces.begin(), mesh.faces.end());
        groupVertexCounts.clear();
        for (uint16_t count : mesh.groupFaceCounts)
            groupVertexCounts.push_back(static_cast<uint16_t>(3 * count));
        RenderMeshView v = mesh.View();
        v.flags |= RenderMeshView::FLAG_LIT;
        v.normalCount = v.outputVertexCount;
        v.cornerNormals = mesh.corners.data();
        v.outputNormals = mesh.corners.data(); // output vertex j has normal index j
        v.outputPositions = outputPositions.data();
        v.groupVertexCounts = groupVertexCounts.data();
        v.normals = normals.data();
        return v;
    }
};

} // namespace Zarngen::test
