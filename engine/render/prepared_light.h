// PreparedLight: one light of the view prepared for the current mesh, in the space its vertices are lit in.
#pragma once

#include <cstdint>

#include "engine/core/vector3.h"
#include "engine/scene/float4.h"

namespace Zarngen {

struct PreparedLight {
    CVector3 position;  // in the mesh's lighting space
    CVector3 direction; // unit vector towards the light
    uint32_t flags;
    Float4 diffuseProduct;
    Float4 specularProduct;
    float attenuation0;
    float attenuation1;
    float attenuation2;
    float exponent;
    Float4 ambient255;
    Float4 diffuse255;
    Float4 specular255;
    float inverseRange; // range-limited spot: 1 / end distance
    float spotCosine;
    float specularPower; // the current material's, set by the specular pass
};

} // namespace Zarngen
