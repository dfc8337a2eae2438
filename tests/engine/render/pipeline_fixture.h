// Small render meshes written by the tests (one output vertex per face corner) and a 640 x 480 camera,
// for the mesh pipeline and renderer tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/image/clip_rect.h"
#include "engine/render/camera.h"
#include "engine/render/float2.h"
#include "engine/render/render_mesh_view.h"

namespace Zarngen::test {

struct TestMesh {
    std::vector<CVector3> positions;
    std::vector<uint16_t> faces;
    std::vector<float> planes;
    std::vector<uint16_t> corners;
    std::vector<uint16_t> groupFaceCounts;
    std::vector<Float2> texCoords;
    std::vector<uint8_t> secondNode;
    std::vector<uint16_t> boneCounts;
    std::vector<Material*> materials;
    OrientedBox box{};
    uint32_t flags = 0;

    uint16_t Vertex(float x, float y, float z) {
        positions.push_back(CVector3{x, y, z});
        return static_cast<uint16_t>(positions.size() - 1);
    }
    // A face with its plane; the front side is where (b - a) x (c - a) points.
    void Face(uint16_t a, uint16_t b, uint16_t c) {
        faces.insert(faces.end(), {a, b, c});
        const CVector3 &p0 = positions[a], &p1 = positions[b], &p2 = positions[c];
        CVector3 e1, e2, n, u;
        p1.Sub(e1, p0);
        p2.Sub(e2, p0);
        n.Set(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
        n.Normalized(u);
        planes.insert(planes.end(), {u.x, u.y, u.z, DotProduct(u, p0)});
        const auto base = static_cast<uint16_t>(corners.size());
        corners.insert(corners.end(),
                       {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
        if (groupFaceCounts.empty()) groupFaceCounts.push_back(0);
        ++groupFaceCounts.back();
    }
    // A triangle facing the camera at the origin (looking along +z, y down) from three points.
    void FacingTriangle(const CVector3& a, const CVector3& b, const CVector3& c) {
        const uint16_t i = Vertex(a.x, a.y, a.z), j = Vertex(b.x, b.y, b.z), k = Vertex(c.x, c.y, c.z);
        Face(i, j, k);
        const float* plane = &planes[planes.size() - 4];
        // The eye at the origin is on the front side when n . 0 > d.
        if (plane[3] > 0.0f) {
            faces[faces.size() - 2] = k;
            faces[faces.size() - 1] = j;
            for (int q = 0; q < 4; ++q)
                planes[planes.size() - 4 + q] = -planes[planes.size() - 4 + q];
        }
    }
    void NewGroup() { groupFaceCounts.push_back(0); }
    // An axis-aligned box around the positions.
    void FitBox() {
        CVector3 lo = positions[0], hi = positions[0];
        for (const CVector3& p : positions) {
            lo.Set(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi.Set(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        CVector3 c{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
        box.Set(c, CVector3{1, 0, 0}, CVector3{0, 1, 0}, CVector3{0, 0, 1}, (hi.x - lo.x) * 0.5f,
                (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f);
    }
    RenderMeshView View() const {
        RenderMeshView v;
        v.flags = flags | (texCoords.empty() ? 0u : RenderMeshView::FLAG_TEXCOORDS);
        v.vertexCount = static_cast<uint32_t>(positions.size());
        v.faceCount = static_cast<uint32_t>(faces.size() / 3);
        v.outputVertexCount = static_cast<uint32_t>(corners.size());
        v.groupCount = static_cast<uint32_t>(groupFaceCounts.size());
        v.boneCount = static_cast<uint32_t>(boneCounts.size());
        v.box = box;
        v.positions = positions.data();
        v.facePlanes = planes.data();
        v.faces = faces.data();
        v.cornerVertices = corners.data();
        v.groupFaceCounts = groupFaceCounts.data();
        v.secondNodeFlags = secondNode.empty() ? nullptr : secondNode.data();
        v.boneVertexCounts = boneCounts.empty() ? nullptr : boneCounts.data();
        v.texCoords = texCoords.empty() ? nullptr : texCoords.data();
        v.materials = materials.empty() ? nullptr : materials.data();
        return v;
    }
};

// The game's camera on a 640 x 480 view: centre (320, 240), near 1, far 1000, at the origin.
inline void SetUpViewCamera(CCamera& camera, float farPlane = 1000.0f) {
    ClipRect whole;
    camera.SetViewport(whole.Set(0, 0, 639, 479));
    camera.SetCentre(320.0f, 240.0f);
    camera.SetFar(farPlane);
    camera.SetNear(1.0f);
}

} // namespace Zarngen::test
