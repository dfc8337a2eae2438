// CLight: one light as the renderer lights with it, and the conversion from
// the light records of .db files.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/transform.h"
#include "engine/scene/db_camera.h"
#include "engine/scene/float4.h"

namespace Zarngen {

// Kind and option bits of CLight::flags.
enum LightFlags : std::uint32_t {
    LIGHT_AMBIENT = 0x1,
    LIGHT_DIRECTIONAL = 0x2,
    LIGHT_DIRECTIONAL_FROM_POSITION = 0x4,
    LIGHT_POINT = 0x8,
    LIGHT_SPOT = 0x10,
    LIGHT_SPECULAR = 0x100,
    LIGHT_ATTENUATION0 = 0x1000,
    LIGHT_ATTENUATION1 = 0x2000,
    LIGHT_ATTENUATION2 = 0x4000,
    LIGHT_OFF = 0x10000000,
    LIGHT_RANGE_LIMITED = 0x20000000,
};

struct CLight {
    std::uint32_t flags = LIGHT_AMBIENT;
    CTransform frame; // the light shines along its local +Z axis
    Float4 ambient;
    Float4 diffuse;
    Float4 specular;
    float attenuation0 = 1.0f; // range-limited: distance where fading starts
    float attenuation1 = 0.0f; // range-limited: distance where the light ends
    float attenuation2 = 0.0f; // range-limited spot: inner cone cosine
    float spotAngle = 0.0f;
    float spotCosine = 1.0f;
    float spotExponent = 1.0f;
    std::uint32_t word = 0;
    std::string name;
};

// The engine light record that scene lights are converted into.
using SceneLight = CLight;

// Fills light from a .db light record: name, remapped flags, colours (the
// diffuse scaled by the intensity), world pose; range (attenuation0) and the
// attenuation terms only when the record's values are usable, else kept.
void ConvertLightRecord(const DbLight& record, CLight& light);

// The light's strength at distance d: its attenuation or range factor times the lightness of its
// diffuse colour ((max + min of r, g, b) / 2). An attenuation denominator of 0 or less counts as 1.
float LightIntensityAtDistance(const CLight& light, float d);

} // namespace Zarngen
