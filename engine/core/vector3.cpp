// CVector3 operations that are not inline.
#include "engine/core/vector3.h"

#include <cmath>

namespace Zarngen {

// Sums the squares in double precision, after copying the components, so the result may be this
// vector itself. (3, 0, 4) gives (0.6, 0, 0.8).
CVector3& CVector3::Normalized(CVector3& result) const {
    const double dx = x, dy = y, dz = z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length == 0.0) return result.Set(0.0f, 0.0f, 0.0f);
    const double k = 1.0 / length;
    return result.Set(static_cast<float>(dx * k), static_cast<float>(dy * k), static_cast<float>(dz * k));
}

} // namespace Zarngen
