// A hand-built mesh for the vertex-kernel tests and benchmarks: positions, faces with their
// planes, and the SSE position and plane blocks laid out as the render mesh lays them out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/oriented_box.h"
#include "engine/core/vector3.h"
#include "engine/render/render_mesh_view.h"

namespace Zarngen::test {

// Builds small meshes by hand and lends them out as a RenderMeshView. Positions come first, since
// AddFace computes each plane from them and FitBox starts at the first one. FitBox and MakeBlocks
// then derive the box and the SSE blocks, which do not follow later changes. View copies the box
// but points into the vectors, so the mesh must outlive the view and not grow while it is in use.
struct KernelMesh {
    std::vector<CVector3> positions;
    std::vector<uint16_t> faces;
    std::vector<uint16_t> cornerNormals;
    std::vector<float> planes;
    std::vector<uint16_t> boneCounts;
    std::vector<float> positionBlocks;
    std::vector<float> planeBlocks;
    OrientedBox box{};

    void AddFace(uint16_t a, uint16_t b, uint16_t c) {
        faces.insert(faces.end(), {a, b, c});
        cornerNormals.insert(cornerNormals.end(), {a, b, c});
        const CVector3 &p0 = positions[a], &p1 = positions[b], &p2 = positions[c];
        CVector3 e1, e2, n, u;
        p1.Sub(e1, p0);
        p2.Sub(e2, p0);
        n.Set(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
        n.Normalized(u);
        // The fourth value is the unit normal's dot product with corner a, so a point p lies on
        // the plane when DotProduct(u, p) equals it. Swapping b and c flips the normal.
        planes.insert(planes.end(), {u.x, u.y, u.z, DotProduct(u, p0)});
    }
    void FitBox() {
        CVector3 lo = positions[0], hi = positions[0];
        for (const CVector3& p : positions) {
            lo.Set(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi.Set(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        const CVector3 c{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
        // The added 1e-3 keeps the half extents above zero for a flat mesh.
        box.Set(c, CVector3{1, 0, 0}, CVector3{0, 1, 0}, CVector3{0, 0, 1}, (hi.x - lo.x) * 0.5f + 1e-3f,
                (hi.y - lo.y) * 0.5f + 1e-3f, (hi.z - lo.z) * 0.5f + 1e-3f);
    }
    // The SSE blocks as the render mesh lays them out.
    void MakeBlocks() {
        // Blocks hold four vertices and come in pairs: 9 vertices give 4 blocks, 48 floats.
        const size_t vertexBlocks = ((positions.size() + 7) / 8) * 2;
        positionBlocks.assign(vertexBlocks * 12, 0.0f);
        for (size_t b = 0; b < vertexBlocks; ++b)
            for (size_t lane = 0; lane < 4; ++lane) {
                size_t i = 4 * b + lane;
                // Padding repeats real vertices, so it adds no point outside the mesh: with 9
                // vertices, block 2 holds vertex 8 four times and block 3 holds vertex 0.
                if (i >= positions.size()) i = 4 * b < positions.size() ? positions.size() - 1 : 0;
                positionBlocks[b * 12 + lane] = positions[i].x;
                positionBlocks[b * 12 + 4 + lane] = positions[i].y;
                positionBlocks[b * 12 + 8 + lane] = positions[i].z;
            }
        const size_t faceCount = faces.size() / 3, planeBlockCount = (faceCount + 3) / 4;
        planeBlocks.assign(planeBlockCount * 16, 0.0f);
        for (size_t b = 0; b < planeBlockCount; ++b)
            for (size_t lane = 0; lane < 4; ++lane) {
                const size_t f = 4 * b + lane;
                // A spare lane gets a zero normal and the largest float as distance, so a dot
                // product with a finite point, being 0, stays below it.
                for (size_t k = 0; k < 4; ++k)
                    planeBlocks[b * 16 + 4 * k + lane] =
                        f < faceCount ? planes[4 * f + k] : (k == 3 ? 3.4028235e38f : 0.0f);
            }
    }
    RenderMeshView View() const {
        RenderMeshView v;
        v.vertexCount = uint32_t(positions.size());
        v.faceCount = uint32_t(faces.size() / 3);
        v.outputVertexCount = v.vertexCount;
        v.normalCount = v.vertexCount;
        v.boneCount = uint32_t(boneCounts.size());
        v.box = box;
        v.positions = positions.data();
        v.facePlanes = planes.data();
        v.faces = faces.data();
        v.cornerNormals = cornerNormals.data();
        v.boneVertexCounts = boneCounts.empty() ? nullptr : boneCounts.data();
        v.positionBlocks = positionBlocks.empty() ? nullptr : positionBlocks.data();
        v.planeBlocks = planeBlocks.empty() ? nullptr : planeBlocks.data();
        return v;
    }
};

} // namespace Zarngen::test
