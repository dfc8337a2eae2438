// Per-vertex lighting: lights prepared for one mesh, one light's diffuse and specular share at a
// vertex, the packing of 0..255 colour sums, and the rebuild of a deforming mesh's vertex normals.
#pragma once

#include <cstdint>

#include "engine/core/sqrt_tables.h"
#include "engine/core/vector3.h"
#include "engine/render/prepared_light.h"
#include "engine/render/render_mesh_view.h"
#include "engine/scene/float4.h"

namespace Zarngen {

struct CLight;
class CTransform;

// Light flag bits that choose a light's diffuse formula, and those of its specular formula.
constexpr uint32_t LIGHT_DIFFUSE_CASE_MASK = 0x2000707F;
constexpr uint32_t LIGHT_SPECULAR_CASE_MASK = 0x7100;
constexpr uint32_t LIGHT_ATTENUATION_BITS = 0x7000;

// The unit vector of v into the result, scaled by the table reciprocal root of its squared length; a
// zero vector gives (0, 0, 0).
inline CVector3& UnitVector(CVector3& result, const CVector3& v) {
    return v.Scale(result, InverseSqrt(v.LengthSquared()));
}

// Adds other to colour, channel by channel.
inline Float4& AddInPlace(Float4& colour, const Float4& other) {
    colour.r += other.r;
    colour.g += other.g;
    colour.b += other.b;
    colour.a += other.a;
    return colour;
}

// One channel of a 0..255 colour sum as a byte: truncated toward zero, below 0 (and not a number)
// gives 0, above 255 gives 255.
inline uint32_t PackLitChannel(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<uint32_t>(value);
}

// a << 24 | r << 16 | g << 8 | b from a 0..255 colour sum.
inline uint32_t PackLitColour(const Float4& colour) {
    return PackLitChannel(colour.a) << 24 | PackLitChannel(colour.r) << 16 | PackLitChannel(colour.g) << 8 |
           PackLitChannel(colour.b);
}

// The light's values as the lighting passes read them: flags, colours x 255, cone, attenuation and
// the reciprocals of a range-limited light. A rigid mesh lights a light whose only attenuation term
// is the constant one as an unattenuated light of diffuse / attenuation0. Position and direction are
// left zero. Degenerate ranges (end at the fade start, inner cone at the outer one, end at 0) and a
// constant term of 0 leave reciprocals of 0 instead of infinities: such a light adds nothing there.
void PrepareLightValues(PreparedLight& prepared, const CLight& light, bool rigid);

// The light prepared for a rigid mesh placed by instance: position and direction in the instance's
// object space; kind 0x4 points from the mesh centre towards the light.
void PrepareLightRigid(PreparedLight& prepared, const CLight& light, const CTransform& instance,
                       const CVector3& meshCentre);

// Position and direction of an already valued light in the camera's frame, for a deforming mesh
// whose vertices and rebuilt normals are in camera space; kind 0x4 points from the instance's
// position (in the camera frame) towards the light.
void PlaceLightInCamera(PreparedLight& prepared, const CLight& light, const CTransform& cameraFrame,
                        const CVector3& instanceInCamera);

// Adds one light's diffuse share at the vertex (position P, normal N) to the 0..255 colour sum, by
// the light's diffuseProduct. A light at the vertex itself, or a share that is not finite, adds
// nothing.
void LightVertexDiffuse(Float4& colour, const PreparedLight& light, const CVector3& P, const CVector3& N);

// Adds one light's specular share (eye E) by its specularProduct and specularPower.
void LightVertexSpecular(Float4& colour, const PreparedLight& light, const CVector3& E, const CVector3& P,
                         const CVector3& N);

// Entries a normal rebuild fills: the mesh's normal count (its output-vertex count when it gives none),
// at most the capacity of the rebuilt array.
inline uint32_t RebuiltNormalCount(const RenderMeshView& mesh, uint32_t capacity) {
    const uint32_t count = mesh.normalCount ? mesh.normalCount : mesh.outputVertexCount;
    return count < capacity ? count : capacity;
}

// Vertex normals of a deforming mesh from its camera-space face normals: every face adds its unit
// normal to the normal entries of its corners (a culled face only to the corners whose vertex a kept
// face uses), touched entries (w = 1) are normalised, the others stay zero. Entry types have x, y, z
// and w floats; faces has three position indices per face, cornerNormals one normal index per corner.
template <typename Entry, typename FaceNormal>
void RebuildNormals(Entry* normals, uint32_t normalCount, const FaceNormal* faceNormals,
                    const uint8_t* faceCodes, uint32_t faceCount, const uint16_t* faces,
                    const uint16_t* cornerNormals, const uint8_t* vertexCodes) {
    for (uint32_t i = 0; i < normalCount; ++i)
        normals[i] = Entry{0.0f, 0.0f, 0.0f, 0.0f};
    for (uint32_t f = 0; f < faceCount; ++f) {
        const FaceNormal& n = faceNormals[f];
        const float k = InverseSqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        const float ux = n.x * k, uy = n.y * k, uz = n.z * k;
        const bool culled = (faceCodes[f] & 0x40) != 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t corner = 3 * f + static_cast<uint32_t>(c);
            if (culled && !(vertexCodes[faces[corner]] & 0x80)) continue;
            const uint32_t index = cornerNormals[corner];
            if (index >= normalCount) continue;
            Entry& e = normals[index];
            e.x += ux;
            e.y += uy;
            e.z += uz;
            e.w = 1.0f;
        }
    }
    for (uint32_t i = 0; i < normalCount; ++i) {
        Entry& e = normals[i];
        if (e.w == 0.0f) continue;
        const float k = InverseSqrt(e.x * e.x + e.y * e.y + e.z * e.z);
        e.x *= k;
        e.y *= k;
        e.z *= k;
    }
}

} // namespace Zarngen
