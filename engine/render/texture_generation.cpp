/*
 * Turns face normals, corner positions and depths into texture coordinates and fog words, with no
 * state kept between calls. Planar mapping first needs a pair of axes from the normal; the spot
 * mapping instead takes its axes from the face's first edge.
 */
#include "engine/render/texture_generation.h"

#include "engine/core/sqrt_tables.h"
#include "engine/render/vertex_lighting.h"

namespace Zarngen {

namespace {

constexpr float PLANAR_AXIS_MINIMUM = 0.001f;

} // namespace

void PlanarAxes(const CVector3& n, CVector3& T, CVector3& B) {
    T.Set(n.y, -n.x, 0.0f);
    if (T.LengthSquared() < PLANAR_AXIS_MINIMUM) {
        T.Set(-n.z, 0.0f, n.x);
        if (T.LengthSquared() < PLANAR_AXIS_MINIMUM) T.Set(0.0f, n.z, -n.y);
    }
    CrossProduct(B, n, T);
}

bool LightSpotTexCoords(const CVector3& n, float planeDistance, const CVector3& p, float R,
                        const Float2& offset, const CVector3 (&q)[3], Float2* out) {
    const float h = DotProduct(n, p) - planeDistance;
    if (!(h < R && -h < R)) return false;

    CVector3 lifted, c;
    p.Sub(c, n.Scale(lifted, h));
    // Radius of the disc that the sphere cuts from the plane: R = 5 and h = 3 give r = 4 and k =
    // 0.125, so a corner 4 units along U lands 0.5 from the offset.
    const float rr = R * R - h * h;
    const float r = rr == 0.0f ? 0.0f : FastSqrt(rr);
    const float k = r > 0.0f ? 0.5f / r : 0.0f; // a disc of no size collapses onto the offset

    CVector3 edge, U, V;
    UnitVector(U, q[1].Sub(edge, q[0]));
    CrossProduct(V, U, n);
    for (int i = 0; i < 3; ++i) {
        CVector3 d;
        q[i].Sub(d, c);
        out[i].Set(offset.u + DotProduct(d, U) * k, offset.v + DotProduct(d, V) * k);
    }
    return true;
}

uint32_t DepthFogWord(uint8_t code, float rhw, float fogNear, float fogFar, float fogScale) {
    if (code & 0x10) return 0xFF000000u;
    if (code & 0x20) return 0;
    if (rhw < fogFar) return 0;
    if (!(rhw < fogNear)) return 0xFF000000u;
    float t = (fogNear - rhw) * fogScale;
    // Kept in 0..255 before the conversion: a fog range of no depth gives an infinite scale.
    if (!(t > 0.0f)) t = 0.0f;
    if (t > 255.0f) t = 255.0f;
    // A t of 100 gives 155, stored in the top byte as 0x9B000000.
    return ((255u - static_cast<uint32_t>(t)) & 0xFFu) << 24;
}

} // namespace Zarngen
