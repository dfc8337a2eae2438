/*
 * Turns a scene light into values ready for one mesh, then adds its diffuse and specular shares to
 * a vertex's 0..255 colour sum. PrepareLightValues copies and scales the light's settings;
 * PrepareLightRigid calls it and adds the placement in object space, while PlaceLightInCamera adds
 * the placement in camera space to a light that already has its values. The per-vertex functions
 * read only the prepared light, so the vertex, normal and eye they are given must be in that same
 * frame. Preparation leaves both colour products and the specular power at zero, and they must be
 * filled in before lighting for the light to add any colour.
 */
#include "engine/render/vertex_lighting.h"

#include <cmath>

#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/scene/light.h"

namespace Zarngen {

namespace {

// 1 / x, or 0 where that is not a finite number.
float ReciprocalOrZero(float x) {
    // The quotient is tested, not x, because a very small nonzero x can overflow to infinity as
    // well.
    const float r = 1.0f / x;
    return std::isfinite(r) ? r : 0.0f;
}

Float4 Scaled(const Float4& c, float s) {
    return Float4{c.r * s, c.g * s, c.b * s, c.a * s};
}

// colour += product x k, unless k is not a finite number.
void AddShare(Float4& colour, const Float4& product, float k) {
    // One infinite or NaN share would spoil the sum for the lights added after it, and infinity
    // times a zero channel is itself NaN.
    if (!std::isfinite(k)) return;
    colour.r += product.r * k;
    colour.g += product.g * k;
    colour.b += product.b * k;
    colour.a += product.a * k;
}

// base^exponent as the double pow gives it; exponents 0 and 1 (most spots)
// need no pow, and their answers are exact either way.
float Power(float base, float exponent) {
    if (exponent == 0.0f) return 1.0f;
    if (exponent == 1.0f) return base;
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

// The unit vector from the lit scene towards the light: the light's world rotation applied to
// (0, 0, -1), then taken into the frame whose world rotation is frameRotation.
CVector3& DirectionInFrame(CVector3& result, const CLight& light, const CQuaternion& frameRotation) {
    // The light shines along its own +z axis, so the direction towards it starts as -z.
    CVector3 down, world;
    down.Set(0.0f, 0.0f, -1.0f);
    QuatRotate(world, light.frame.worldRotation, down);
    return QuatInverseRotate(result, frameRotation, world);
}

// The light's world position in the frame of node (rotation and scale of the node undone).
CVector3& PositionInFrame(CVector3& result, const CLight& light, const CTransform& node) {
    // The node's translation, rotation and scale are undone in that order. With an unrotated node
    // at (4, 0, 0) of scale 2, a light at (10, 0, 0) lands at (3, 0, 0).
    CVector3 offset, rotated;
    light.frame.worldPosition.Sub(offset, node.worldPosition);
    QuatInverseRotate(rotated, node.worldRotation, offset);
    return DivideVector3(result, node.worldScale, rotated);
}

} // namespace

void PrepareLightValues(PreparedLight& prepared, const CLight& light, bool rigid) {
    prepared.position.Clear();
    prepared.direction.Clear();
    prepared.flags = light.flags;
    prepared.diffuseProduct = Float4{};
    prepared.specularProduct = Float4{};
    prepared.ambient255 = Scaled(light.ambient, 255.0f);
    prepared.diffuse255 = Scaled(light.diffuse, 255.0f);
    prepared.specular255 = Scaled(light.specular, 255.0f);
    prepared.exponent = light.spotExponent;
    prepared.spotCosine = light.spotCosine;
    prepared.attenuation0 = light.attenuation0;
    prepared.attenuation1 = light.attenuation1;
    prepared.attenuation2 = light.attenuation2;
    prepared.inverseRange = 0.0f;
    prepared.specularPower = 0.0f;

    // Clearing the bits sends the light to the unattenuated cases, which do not divide by
    // attenuation0, so the division is made here once. An attenuation0 of 2 turns a diffuse
    // channel of 200 into 100.
    if (rigid && (light.flags & LIGHT_ATTENUATION_BITS) == LIGHT_ATTENUATION0) {
        // Only the constant term: an unattenuated light of diffuse / attenuation0.
        prepared.flags &= ~static_cast<uint32_t>(LIGHT_ATTENUATION_BITS);
        prepared.diffuse255 = Scaled(prepared.diffuse255, ReciprocalOrZero(light.attenuation0));
    }

    // Range-limited lights give the attenuation fields other meanings: attenuation1 is the
    // distance where the light ends. For a point light attenuation0 is where the fade starts, and
    // the prepared attenuation2 becomes 1 / fade length, so 10 to 30 gives 0.05.
    if (light.flags & LIGHT_RANGE_LIMITED) {
        if (light.flags & LIGHT_POINT) {
            prepared.attenuation2 = ReciprocalOrZero(light.attenuation1 - light.attenuation0);
        } else if (light.flags & LIGHT_SPOT) {
            // Here attenuation2 is the cosine of the inner cone, and the exponent slot is reused
            // for the reciprocal of the cosine gap between the cones. Cosines of 0.9 and 0.8 give
            // 10.
            prepared.exponent = ReciprocalOrZero(light.attenuation2 - light.spotCosine);
            prepared.inverseRange = ReciprocalOrZero(light.attenuation1);
        }
    }
}

void PrepareLightRigid(PreparedLight& prepared, const CLight& light, const CTransform& instance,
                       const CVector3& meshCentre) {
    // Both world transforms are brought up to date first, because the placement below reads them
    // directly.
    light.frame.UpdateWorld();
    instance.UpdateWorld();
    PrepareLightValues(prepared, light, true);
    PositionInFrame(prepared.position, light, instance);
    if (light.flags & (LIGHT_DIRECTIONAL | LIGHT_SPOT))
        DirectionInFrame(prepared.direction, light, instance.worldRotation);
    // This relies on the position computed above. The mesh centre stands in for every vertex, so
    // the whole mesh shares one direction.
    if (light.flags & LIGHT_DIRECTIONAL_FROM_POSITION) {
        CVector3 towards;
        UnitVector(prepared.direction, prepared.position.Sub(towards, meshCentre));
    }
}

// Only the values that the light's flags call for are written here; the rest stay as
// PrepareLightValues left them, so that call has to come first.
void PlaceLightInCamera(PreparedLight& prepared, const CLight& light, const CTransform& cameraFrame,
                        const CVector3& instanceInCamera) {
    light.frame.UpdateWorld();
    cameraFrame.UpdateWorld();
    const uint32_t flags = light.flags;
    if (flags & (LIGHT_ATTENUATION_BITS | LIGHT_POINT | LIGHT_SPOT | LIGHT_DIRECTIONAL_FROM_POSITION))
        PositionInFrame(prepared.position, light, cameraFrame);
    if (flags & (LIGHT_DIRECTIONAL | LIGHT_SPOT))
        DirectionInFrame(prepared.direction, light, cameraFrame.worldRotation);
    if (flags & LIGHT_DIRECTIONAL_FROM_POSITION) {
        CVector3 towards;
        UnitVector(prepared.direction, prepared.position.Sub(towards, instanceInCamera));
    }
}

void LightVertexDiffuse(Float4& colour, const PreparedLight& light, const CVector3& P, const CVector3& N) {
    const uint32_t kind = light.flags & LIGHT_DIFFUSE_CASE_MASK;
    const float a0 = light.attenuation0, a1 = light.attenuation1, a2 = light.attenuation2;
    CVector3 toLight;
    light.position.Sub(toLight, P);

    switch (kind) {
    case 0x2:
    case 0x4: {
        const float n = DotProduct(N, light.direction);
        if (n > 0.0f) AddShare(colour, light.diffuseProduct, n);
        return;
    }
    // The angle comes from the fixed direction, while the distance to the light's position only
    // weakens it. With n 0.8, d 2, a0 1, a1 0.5 and a2 0 the share is 0.8 / 2 = 0.4.
    case 0x1004:
    case 0x3004:
    case 0x5004:
    case 0x7004: {
        const float n = DotProduct(N, light.direction);
        if (!(n > 0.0f)) return;
        const float d = std::sqrt(toLight.LengthSquared());
        AddShare(colour, light.diffuseProduct, n / (a0 + a1 * d + a2 * d * d));
        return;
    }
    default:
        break;
    }

    // The remaining cases light from the prepared position.
    const float n = DotProduct(N, toLight);
    // toLight is not normalised, so n is the cosine times the distance, and the cases below divide
    // by d to remove it. The sign is already right, which lets vertices facing away leave before
    // the root is taken.
    if (!(n > 0.0f)) return;
    const float d = FastSqrt(toLight.LengthSquared());
    if (!(d > 0.0f)) return; // the light sits on the vertex

    switch (kind) {
    case 0x8:
        AddShare(colour, light.diffuseProduct, n / d);
        return;
    case 0x1008:
    case 0x3008:
    case 0x7008:
        AddShare(colour, light.diffuseProduct, n / (d * (a0 + a1 * d + a2 * d * d)));
        return;
    case 0x5008:
        // This combination leaves the linear term a1 out of the divisor.
        AddShare(colour, light.diffuseProduct, n / (d * (a0 + a2 * d * d)));
        return;
    case 0x10:
    case 0x1010:
    case 0x3010:
    case 0x7010:
    case 0x5010: {
        // A larger cosine means closer to the cone's axis, so the vertex is lit only when c is
        // above spotCosine. The edge of the cone itself is unlit.
        const float c = DotProduct(light.direction, toLight) / d;
        if (!(c > light.spotCosine)) return;
        float share = Power(c, light.exponent) * n;
        if (kind == 0x10)
            share /= d;
        else if (kind == 0x5010)
            share /= d * (a0 + a2 * d * d);
        else
            share /= d * (a0 + a1 * d + a2 * d * d);
        AddShare(colour, light.diffuseProduct, share);
        return;
    }
    case 0x20000008: {
        // Full strength up to a0, then a smooth fade that reaches zero at a1. With a fade from 10
        // to 30, d = 20 gives t = 0.5 and a factor of 0.5.
        if (!(d < a1)) return;
        const float a = n / d;
        if (d <= a0) {
            AddShare(colour, light.diffuseProduct, a);
        } else {
            const float t = (d - a0) * a2;
            AddShare(colour, light.diffuseProduct, a * (1.0f - t * t * (3.0f - 2.0f * t)));
        }
        return;
    }
    case 0x20000010: {
        if (!(d < a1)) return;
        CVector3 u;
        toLight.Scale(u, 1.0f / d);
        const float c = DotProduct(light.direction, u);
        if (!(c > light.spotCosine)) return;
        // The strength falls linearly with distance: a range of 40 leaves w = 0.75 at d = 10.
        // Between the cones a linear ramp multiplies it: cosines of 0.9 inside and 0.8 outside
        // give 0.5 at c = 0.85.
        const float w = 1.0f - d * light.inverseRange;
        if (c > a2)
            AddShare(colour, light.diffuseProduct, (n / d) * c * w);
        else
            AddShare(colour, light.diffuseProduct,
                     (n / d) * c * ((c - light.spotCosine) * light.exponent) * w);
        return;
    }
    default:
        return; // ambient-only lights and every other combination add nothing here
    }
}

void LightVertexSpecular(Float4& colour, const PreparedLight& light, const CVector3& E, const CVector3& P,
                         const CVector3& N) {
    const uint32_t kind = light.flags & LIGHT_SPECULAR_CASE_MASK;
    if (kind != 0x100 && kind != 0x1100 && kind != 0x3100 && kind != 0x5100 && kind != 0x7100) return;

    CVector3 toLight, l, toEye, v, l2, sum, h;
    light.position.Sub(toLight, P);
    UnitVector(l, toLight);
    if (!(DotProduct(N, l) > 0.0f)) return;
    UnitVector(v, E.Sub(toEye, P));
    UnitVector(l2, l);
    // The half vector between light and eye is compared with the normal. If the two are exactly
    // opposite, their sum is zero, h is zero and the vertex gets no highlight.
    UnitVector(h, l2.Add(sum, v));
    const float s = DotProduct(N, h);
    if (!(s > 0.0f)) return;

    float k = Power(s, light.specularPower);
    if (kind != 0x100) {
        const float D = std::sqrt(toLight.LengthSquared());
        const float q = light.attenuation0 + light.attenuation1 * D + light.attenuation2 * D * D;
        // A zero divisor leaves k unattenuated instead of making it infinite, which AddShare would
        // discard.
        if (q != 0.0f) k /= q;
    }
    AddShare(colour, light.specularProduct, k);
}

} // namespace Zarngen
