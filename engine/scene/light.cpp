/*
 * Turns a light record into the renderer's light and estimates a light's strength at a distance.
 * The conversion rewrites the flag bits that the strength function uses to choose between a
 * reciprocal attenuation and a fade that ends at a set range.
 */
#include "engine/scene/light.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/color32.h"

namespace Zarngen {

namespace {

std::uint32_t RemapLightFlags(std::uint32_t f) {
    std::uint32_t result = f & 0x1F;
    // From here each source bit becomes one or two LightFlags bits: 0x200 turns into ATTENUATION0
    // and ATTENUATION1 together, 0x400 into ATTENUATION0 and ATTENUATION2.
    if (f & 0x40) result |= 0x100;
    if (f & 0x100) result |= 0x1000;
    if (f & 0x200) result |= 0x3000;
    if (f & 0x400) result |= 0x5000;
    if (f & 0x10000000) result |= 0x20000000;
    return result;
}

} // namespace

void ConvertLightRecord(const DbLight& record, CLight& light) {
    light.name = record.name;
    light.flags = RemapLightFlags(record.flags);
    light.ambient = UnpackArgb(record.ambient);
    const Float4 d = UnpackArgb(record.diffuse);
    const float i = record.intensity;
    light.diffuse = Float4{d.r * i, d.g * i, d.b * i, d.a * i};
    light.specular = UnpackArgb(record.specular);
    if (record.range > 0.0f) light.attenuation0 = record.range;
    if (record.attenuation1 >= 0.0f) light.attenuation1 = record.attenuation1;
    if (record.attenuation2 >= 0.0f) light.attenuation2 = record.attenuation2;
    light.spotAngle = record.spotAngle;
    light.spotCosine = std::cos(record.spotAngle);
    light.spotExponent = 4.0f;
    light.frame.SetRotation(*RootTransform, record.rotation);
    light.frame.SetPosition(*RootTransform, record.position);
}

float LightIntensityAtDistance(const CLight& light, float d) {
    const float c0 = light.attenuation0, c1 = light.attenuation1, c2 = light.attenuation2;
    // The 0 remains for a range-limited light at or past attenuation1, or one that is neither
    // point nor spot.
    float a = 0.0f;
    if (!(light.flags & LIGHT_RANGE_LIMITED)) {
        if (light.flags & (LIGHT_ATTENUATION0 | LIGHT_ATTENUATION1 | LIGHT_ATTENUATION2)) {
            // c0 counts whichever attenuation bit is set: c0 = 1, c1 = 0.5 and d = 2 with
            // ATTENUATION1 give 1 / 2 = 0.5.
            float den = c0;
            if (light.flags & LIGHT_ATTENUATION1) den += d * c1;
            if (light.flags & LIGHT_ATTENUATION2) den += d * d * c2;
            a = den > 0.0f ? 1.0f / den : 1.0f;
        } else {
            a = 1.0f;
        }
    } else if ((light.flags & LIGHT_POINT) && d < c1) {
        if (d <= c0) {
            a = 1.0f;
        } else {
            const float t = (d - c0) / (c1 - c0);
            // A smooth fade, flat at both ends: c0 = 10, c1 = 20 and d = 15 give t = 0.5 and a =
            // 0.5.
            a = 1.0f - t * t * (3.0f - 2.0f * t);
        }
    } else if ((light.flags & LIGHT_SPOT) && d < c1) {
        a = 1.0f - d / c1;
    }
    const Float4& c = light.diffuse;
    const float hi = std::max(c.r, std::max(c.g, c.b));
    const float lo = std::min(c.r, std::min(c.g, c.b));
    return a * (hi + lo) * 0.5f;
}

} // namespace Zarngen
