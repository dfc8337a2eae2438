// RelativePose: translation, matrix and scale ratio that map points of one node's frame into another's.
#pragma once

#include "engine/core/matrix3.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"

namespace Zarngen {

// A point p of B's frame maps into A's frame as translation + matrix x p.
struct RelativePose {
    // Full mapping: rotation, translation and scale.
    static constexpr int MODE_FULL = 7;
    // Rotation only.
    static constexpr int MODE_ROTATION = 2;

    CVector3 translation;
    CMatrix3 matrix;
    float scale;

    // Fills the record for mapping B's frame into A's; any mode but 7 and 2 leaves the identity. Both
    // nodes are brought up to date in every mode.
    RelativePose& RelativeTransform(const CTransform& a, const CTransform& b, int mode);
};

static_assert(sizeof(RelativePose) == 13 * sizeof(float));

} // namespace Zarngen
