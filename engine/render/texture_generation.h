// Generated texture coordinates of one face corner or face (environment, affine, planar and light-spot
// mappings) and the depth fog factor of one vertex.
#pragma once

#include <cstdint>

#include "engine/core/vector3.h"
#include "engine/render/float2.h"

namespace Zarngen {

// Planar coordinates are positions on the face's axes times this.
constexpr float PLANAR_TEXCOORD_SCALE = 0.004f;

// ((n.x + 1) x 0.5, (n.y + 1) x 0.5) of a camera-space normal.
inline Float2 EnvironmentTexCoord(float nx, float ny) {
    Float2 t;
    return t.Set((nx + 1.0f) * 0.5f, (ny + 1.0f) * 0.5f);
}

// offset + scale x source, per component.
inline Float2 AffineTexCoord(const Float2& offset, const Float2& scale, const Float2& source) {
    Float2 t;
    return t.Set(offset.u + scale.u * source.u, offset.v + scale.v * source.v);
}

// The two axes in the plane of a face with normal n: T = (n.y, -n.x, 0), or (-n.z, 0, n.x) when that
// is nearly zero, or (0, n.z, -n.y) when that is too; B = n x T. T is not normalised.
void PlanarAxes(const CVector3& n, CVector3& T, CVector3& B);

inline Float2 PlanarTexCoord(const CVector3& T, const CVector3& B, const CVector3& p) {
    Float2 t;
    return t.Set(DotProduct(T, p) * PLANAR_TEXCOORD_SCALE, DotProduct(B, p) * PLANAR_TEXCOORD_SCALE);
}

// Light-spot coordinates of one face with the plane n . x = planeDistance and corners q[0..2], for a
// light at p whose sphere of radius R cuts a disc from the plane: the disc maps onto a square of side 1
// centred on offset. False when the light is R or more from the plane: the face is out of reach and
// gets no coordinates (out, three pairs, is left alone). A first edge of no length collapses the coordinates
// onto the offset.
bool LightSpotTexCoords(const CVector3& n, float planeDistance, const CVector3& p, float R,
                        const Float2& offset, const CVector3 (&q)[3], Float2* out);

// The specular word of a vertex that carries its depth fog factor in the alpha: 0xFF000000 for a vertex
// nearer than the near plane (code 0x10) or at rhw fogNear and above, 0 beyond the far plane (code
// 0x20) or below fogFar, and in between 255 minus (fogNear - rhw) x fogScale truncated. Red, green and
// blue are 0.
uint32_t DepthFogWord(uint8_t code, float rhw, float fogNear, float fogFar, float fogScale);

} // namespace Zarngen
