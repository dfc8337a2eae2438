#include "engine/scene/light.h"

#include <cmath>

#include "engine/scene/color32.h"

namespace Zarngen {

namespace {

std::uint32_t RemapLightFlags(std::uint32_t f) {
    std::uint32_t result = f & 0x1F;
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

} // namespace Zarngen
