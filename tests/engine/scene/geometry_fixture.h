// Shared pieces of the geometry tests: vectors, a face fixture with planes computed from its
// corners, and a small deterministic generator.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/vector3.h"
#include "engine/scene/binary_writer.h"
#include "engine/scene/face_geometry.h"
#include "tests/engine/core/math_expect.h"

namespace Zarngen::test {

inline ::testing::AssertionResult SameVector(const CVector3& actual, const CVector3& expected) {
    return VectorNear(actual, expected, 0.0f);
}

// Positions and faces with the face plane and edge planes of each face built from its corners: unit
// normal of (v1 - v0) x (v2 - v0); edge normals the unit face normal x edge, pointing inward.
struct FaceFixture {
    std::vector<CVector3> positions;
    std::vector<uint16_t> indices;
    std::vector<DbPlane> facePlanes;
    std::vector<DbPlane> edgePlanes;

    FaceFixture(std::vector<CVector3> points, std::vector<uint16_t> faceIndices)
        : positions(std::move(points)), indices(std::move(faceIndices)) {
        for (std::size_t f = 0; f + 2 < indices.size(); f += 3) {
            const CVector3 v[3] = {positions[indices[f]], positions[indices[f + 1]],
                                   positions[indices[f + 2]]};
            CVector3 e1, e2, n;
            v[1].Sub(e1, v[0]);
            v[2].Sub(e2, v[0]);
            CVector3 cross{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
            cross.Normalized(n);
            facePlanes.push_back(DbPlane{n.x, n.y, n.z, DotProduct(n, v[0])});
            for (int i = 0; i < 3; ++i) {
                CVector3 edge, en;
                v[(i + 1) % 3].Sub(edge, v[i]);
                CVector3 c{n.y * edge.z - n.z * edge.y, n.z * edge.x - n.x * edge.z,
                           n.x * edge.y - n.y * edge.x};
                c.Normalized(en);
                edgePlanes.push_back(DbPlane{en.x, en.y, en.z, DotProduct(en, v[i])});
            }
        }
    }

    MeshFaces View() const {
        MeshFaces m;
        m.positions = positions.data();
        m.faceIndices = indices.data();
        m.facePlanes = facePlanes.data();
        m.edgePlanes = edgePlanes.data();
        m.vertexCount = static_cast<uint32_t>(positions.size());
        m.faceCount = static_cast<uint32_t>(indices.size() / 3);
        return m;
    }
};

// The right triangle (0,0,0), (4,0,0), (0,4,0) in the plane z = 0, normal +z.
inline FaceFixture FlatTriangle() {
    return FaceFixture({Vec(0, 0, 0), Vec(4, 0, 0), Vec(0, 4, 0)}, {0, 1, 2});
}

// Small linear congruential generator: the same numbers on every run and platform.
class TestRandom {
  public:
    explicit TestRandom(uint32_t seed) : m_state(seed) {}
    uint32_t Next() {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    // Uniform in [lo, hi) on a grid of steps of 1/16, so that sums and differences stay exact.
    float Grid(float lo, float hi) {
        const uint32_t steps = static_cast<uint32_t>((hi - lo) * 16.0f);
        return lo + static_cast<float>(Next() % steps) / 16.0f;
    }
    CVector3 GridVector(float lo, float hi) { return Vec(Grid(lo, hi), Grid(lo, hi), Grid(lo, hi)); }

  private:
    uint32_t m_state;
};

} // namespace Zarngen::test
