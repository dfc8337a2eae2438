// Float2: a texture-coordinate pair.
#pragma once

namespace Zarngen {

struct Float2 {
    float u = 0.0f;
    float v = 0.0f;

    Float2& Set(float au, float av) {
        u = au;
        v = av;
        return *this;
    }
    // this + other into the result.
    Float2& Add(Float2& result, const Float2& other) const { return result.Set(u + other.u, v + other.v); }
    // this - other into the result.
    Float2& Subtract(Float2& result, const Float2& other) const {
        return result.Set(u - other.u, v - other.v);
    }
    // Both components times s into the result.
    Float2& Scale(Float2& result, float s) const { return result.Set(u * s, v * s); }
};

} // namespace Zarngen
