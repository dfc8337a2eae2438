// The strength of a light at a distance: the four attenuation forms and the colour's lightness.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/scene/light.h"

namespace Zarngen {
namespace {

// The meaning of c0 to c2 depends on the flags. In the smooth range form c0 is the inner radius
// and c1 the range; with the attenuation bits they are the constant, linear and quadratic terms.
struct IntensityCase {
    const char* what;
    uint32_t flags;
    float c0, c1, c2;
    float r, g, b;
    float distance;
    float expected;
};

TEST(LightIntensity, FormsAndLightness) {
    constexpr uint32_t RANGE = LIGHT_RANGE_LIMITED;
    // The result is the attenuation times the colour's lightness, the mean of its largest and
    // smallest channel: (0.2, 0.6, 0.4) gives (0.6 + 0.2) / 2 = 0.4. The quadratic case is 1 / (1
    // + 0.01 * 100) = 0.5. A denominator of 0 or below gives full strength, and the range bit
    // without a point or spot bit gives 0 at both distances tried.
    const IntensityCase cases[] = {
        {"smooth range at the inner radius", RANGE | LIGHT_POINT, 10, 30, 0, 1, 1, 1, 10, 1.0f},
        {"smooth range inside the inner radius", RANGE | LIGHT_POINT, 10, 30, 0, 1, 1, 1, 2, 1.0f},
        {"smooth range half way", RANGE | LIGHT_POINT, 10, 30, 0, 1, 1, 1, 20, 0.5f},
        {"smooth range at the range", RANGE | LIGHT_POINT, 10, 30, 0, 1, 1, 1, 30, 0.0f},
        {"smooth range beyond", RANGE | LIGHT_POINT, 10, 30, 0, 1, 1, 1, 50, 0.0f},
        {"linear range half way", RANGE | LIGHT_SPOT, 0, 40, 0, 1, 1, 1, 20, 0.5f},
        {"linear range at the range", RANGE | LIGHT_SPOT, 0, 40, 0, 1, 1, 1, 40, 0.0f},
        {"range bit alone, near", RANGE, 0, 40, 0, 1, 1, 1, 0, 0.0f},
        {"range bit alone, far", RANGE, 0, 40, 0, 1, 1, 1, 100, 0.0f},
        {"no form, white", LIGHT_POINT, 0, 0, 0, 1, 1, 1, 500, 1.0f},
        {"no form, red", LIGHT_POINT, 0, 0, 0, 1, 0, 0, 500, 0.5f},
        {"no form, lightness of (0.2, 0.6, 0.4)", LIGHT_POINT, 0, 0, 0, 0.2f, 0.6f, 0.4f, 1, 0.4f},
        {"constant term", LIGHT_ATTENUATION0, 2, 0, 0, 1, 1, 1, 10, 0.5f},
        {"constant and linear", LIGHT_ATTENUATION1, 1, 0.1f, 0, 1, 1, 1, 10, 0.5f},
        {"constant and quadratic", LIGHT_ATTENUATION2, 1, 0, 0.01f, 1, 1, 1, 10, 0.5f},
        {"linear term unused without its bit", LIGHT_ATTENUATION0, 4, 100, 100, 1, 1, 1, 10, 0.25f},
        {"denominator 0", LIGHT_ATTENUATION1, 0, 0, 0, 1, 1, 1, 10, 1.0f},
        {"negative denominator", LIGHT_ATTENUATION1, -1, 0, 0, 1, 1, 1, 10, 1.0f},
    };
    for (const IntensityCase& c : cases) {
        CLight light;
        light.flags = c.flags;
        light.attenuation0 = c.c0;
        light.attenuation1 = c.c1;
        light.attenuation2 = c.c2;
        light.diffuse.Set(c.r, c.g, c.b, 1.0f);
        const float got = LightIntensityAtDistance(light, c.distance);
        EXPECT_NEAR(got, c.expected, 1e-5f) << c.what;
        // Guards the division: the case with denominator 0 must not let an infinity or a NaN
        // through.
        EXPECT_TRUE(std::isfinite(got)) << c.what;
    }
}

} // namespace
} // namespace Zarngen
