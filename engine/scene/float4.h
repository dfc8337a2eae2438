// Float4: four floats; for a colour r, g, b, a in 0..1.
#pragma once

namespace Zarngen {

struct Float4 {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    // Stores the four values in member order.
    Float4& Set(float v0, float v1, float v2, float v3) {
        r = v0;
        g = v1;
        b = v2;
        a = v3;
        return *this;
    }
};

} // namespace Zarngen
