// OrientedBox: a box with its own axes and the radius of the sphere about its centre that holds it.
#pragma once

#include <cmath>

#include "engine/core/vector3.h"

namespace Zarngen {

// Sixteen floats: centre, radius, axis 0, axis 1, axis 2, then the three half extents. Axes are stored
// as supplied (callers supply unit vectors).
struct OrientedBox {
    CVector3 centre;
    float radius;
    CVector3 axis[3];
    float halfExtent[3];

    OrientedBox& Set(const CVector3& c, const CVector3& axis0, const CVector3& axis1, const CVector3& axis2,
                     float half0, float half1, float half2) {
        centre = c;
        axis[0] = axis0;
        axis[1] = axis1;
        axis[2] = axis2;
        halfExtent[0] = half0;
        halfExtent[1] = half1;
        halfExtent[2] = half2;
        radius = std::sqrt(half0 * half0 + half1 * half1 + half2 * half2);
        return *this;
    }
    // Centre and the three axes to zero; radius and half extents stay.
    OrientedBox& Clear() {
        centre.Clear();
        for (CVector3& a : axis)
            a.Clear();
        return *this;
    }
    // Sixteen values in record order.
    OrientedBox& Assign(const float (&values)[16]) {
        centre.Set(values[0], values[1], values[2]);
        radius = values[3];
        for (int i = 0; i < 3; ++i)
            axis[i].Set(values[4 + 3 * i], values[5 + 3 * i], values[6 + 3 * i]);
        for (int i = 0; i < 3; ++i)
            halfExtent[i] = values[13 + i];
        return *this;
    }
};

static_assert(sizeof(OrientedBox) == 16 * sizeof(float));

} // namespace Zarngen
