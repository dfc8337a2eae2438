// Relative transforms between two nodes of the hierarchy.
#include "engine/core/relative_pose.h"

#include "engine/core/math_helpers.h"

namespace Zarngen {

// The outputs are reset first, so an unknown mode yields the identity pose, and MODE_ROTATION
// leaves translation and scale neutral. Stale world transforms are refreshed in every mode.
RelativePose& RelativePose::RelativeTransform(const CTransform& a, const CTransform& b, int mode) {
    translation.Set(0.0f, 0.0f, 0.0f);
    matrix.SetIdentity();
    scale = 1.0f;
    if (!a.worldValid) a.UpdateWorld();
    if (!b.worldValid) b.UpdateWorld();
    if (mode != MODE_ROTATION && mode != MODE_FULL) return *this;
    CQuaternion relative;
    a.worldRotation.MultiplyConjugate(relative, b.worldRotation);
    matrix.FromQuaternion(relative);
    if (mode == MODE_ROTATION) return *this;

    const float k = 1.0f / a.worldScale;
    CVector3 offset, scaled;
    // The world offset is divided by a's scale and turned back by a's rotation, giving b's
    // position in a's frame.
    b.worldPosition.Sub(offset, a.worldPosition);
    offset.Scale(scaled, k);
    QuatInverseRotate(translation, a.worldRotation, scaled);
    // The matrix carries the scale ratio as well: world scales 2 for a and 6 for b multiply each
    // element by 3, and scale also becomes 3.
    const float factor = b.worldScale * k;
    for (auto& row : matrix.m)
        for (float& value : row)
            value *= factor;
    const float s = b.worldScale == 0.0f ? 1.0f : b.worldScale;
    DivideScale(scale, a.worldScale, s);
    return *this;
}

} // namespace Zarngen
