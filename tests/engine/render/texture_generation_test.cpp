// Generated texture coordinates of faces and corners, and the depth fog factor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/sqrt_tables.h"
#include "engine/render/texture_generation.h"

namespace Zarngen {
namespace {

CVector3 V(float x, float y, float z) {
    CVector3 v;
    return v.Set(x, y, z);
}

class TextureGeneration : public ::testing::Test {
  protected:
    void SetUp() override { InitSqrtTables(); }
};

TEST_F(TextureGeneration, EnvironmentAndAffine) {
    const Float2 right = EnvironmentTexCoord(1.0f, 0.0f);
    const Float2 up = EnvironmentTexCoord(0.0f, 1.0f);
    const Float2 away = EnvironmentTexCoord(0.0f, 0.0f);
    EXPECT_EQ(right.u, 1.0f);
    EXPECT_EQ(right.v, 0.5f);
    EXPECT_EQ(up.u, 0.5f);
    EXPECT_EQ(up.v, 1.0f);
    EXPECT_EQ(away.u, 0.5f);
    EXPECT_EQ(away.v, 0.5f);

    Float2 offset, scale, source;
    const Float2 t = AffineTexCoord(offset.Set(0.25f, -1.0f), scale.Set(2.0f, 0.5f), source.Set(3.0f, 4.0f));
    EXPECT_EQ(t.u, 6.25f);
    EXPECT_EQ(t.v, 1.0f);
}

TEST_F(TextureGeneration, PlanarAxesAndCoordinates) {
    const struct {
        CVector3 n, p;
        float u, v;
    } cases[] = {
        // T = (0, 0, 0) fails the test: T = (-1, 0, 0), B = n x T = (0, -1, 0).
        {V(0, 0, 1), V(250, 0, 0), -1.0f, 0.0f},
        {V(0, 0, 1), V(0, 250, 0), 0.0f, -1.0f},
        // T = (0, -1, 0), B = (0, 0, -1).
        {V(1, 0, 0), V(0, 250, 500), -1.0f, -2.0f},
        // T = (1, 0, 0), B = (0, 0, -1).
        {V(0, 1, 0), V(250, 0, 250), 1.0f, -1.0f},
        // Both first axes nearly zero: the third, (0, n.z, -n.y), here also nearly zero.
        {V(0.01f, 0.01f, 0.01f), V(250, 250, 250), 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        CVector3 T, B;
        PlanarAxes(c.n, T, B);
        const Float2 t = PlanarTexCoord(T, B, c.p);
        EXPECT_NEAR(t.u, c.u, 1e-4f) << c.n.x << " " << c.n.y << " " << c.n.z;
        EXPECT_NEAR(t.v, c.v, 1e-4f) << c.n.x << " " << c.n.y << " " << c.n.z;
    }
    CVector3 T, B;
    PlanarAxes(V(0.01f, 0.01f, 0.01f), T, B);
    EXPECT_FLOAT_EQ(T.y, 0.01f);
    EXPECT_FLOAT_EQ(T.z, -0.01f);
}

// The face lies in the plane z = 0; spot radius 5 and offset (0.5, 0.5).
TEST_F(TextureGeneration, LightSpotDiscOnTheFace) {
    const CVector3 n = V(0, 0, 1);
    const CVector3 q[3] = {V(0, 0, 0), V(8, 0, 0), V(0, 4, 0)};
    Float2 offset;
    offset.Set(0.5f, 0.5f);
    const struct {
        const char* name;
        CVector3 light;
        bool reached;
        Float2 expected[3];
    } cases[] = {
        // h = 3: disc radius 4, k = 1/8; U = (1, 0, 0), V = U x n = (0, -1, 0).
        {"above", V(0, 0, 3), true, {{0.5f, 0.5f}, {1.5f, 0.5f}, {0.5f, 0.0f}}},
        {"below", V(0, 0, -3), true, {{0.5f, 0.5f}, {1.5f, 0.5f}, {0.5f, 0.0f}}},
        // Through the light's position: a disc of radius R, k = 1/10, centred on (2, 1, 0).
        {"in the plane", V(2, 1, 0), true, {{0.3f, 0.6f}, {1.1f, 0.6f}, {0.3f, 0.2f}}},
        {"plane exactly R away", V(0, 0, 5), false, {}},
        {"plane exactly R away below", V(0, 0, -5), false, {}},
        {"beyond reach", V(0, 0, 7), false, {}},
    };
    for (const auto& c : cases) {
        Float2 out[3];
        for (Float2& t : out)
            t.Set(-9.0f, -9.0f);
        EXPECT_EQ(LightSpotTexCoords(n, 0.0f, c.light, 5.0f, offset, q, out), c.reached) << c.name;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(out[i].u, c.reached ? c.expected[i].u : -9.0f, 1e-4f) << c.name << " " << i;
            EXPECT_NEAR(out[i].v, c.reached ? c.expected[i].v : -9.0f, 1e-4f) << c.name << " " << i;
        }
    }

    // A plane at distance 2 along its normal, light 1 above it: h = 1.
    Float2 out[3];
    const CVector3 raised[3] = {V(0, 0, 2), V(8, 0, 2), V(0, 4, 2)};
    ASSERT_TRUE(LightSpotTexCoords(n, 2.0f, V(0, 0, 3), std::sqrt(17.0f), offset, raised, out));
    EXPECT_NEAR(out[1].u, 1.5f, 1e-3f);

    // A first edge of no length collapses the coordinates onto the offset.
    const CVector3 collapsed[3] = {V(1, 1, 0), V(1, 1, 0), V(3, 4, 0)};
    ASSERT_TRUE(LightSpotTexCoords(n, 0.0f, V(0, 0, 3), 5.0f, offset, collapsed, out));
    for (const Float2& t : out) {
        EXPECT_EQ(t.u, 0.5f);
        EXPECT_EQ(t.v, 0.5f);
    }

    // A radius so small that R^2 - h^2 is 0 though |h| < R: a disc of no size, coordinates on the offset.
    const float tiny = 1e-23f;
    ASSERT_TRUE(LightSpotTexCoords(n, 0.0f, V(0, 0, tiny * 0.5f), tiny, offset, q, out));
    for (const Float2& t : out) {
        EXPECT_TRUE(std::isfinite(t.u) && std::isfinite(t.v));
        EXPECT_EQ(t.u, 0.5f);
    }
}

// Fog from rhw 0.5 (start, no fog) down to 0.25 (end, full fog): scale 255 / 0.25.
TEST_F(TextureGeneration, DepthFogFactor) {
    const float fogNear = 0.5f, fogFar = 0.25f, fogScale = 255.0f / (fogNear - fogFar);
    const struct {
        uint8_t code;
        float rhw;
        uint32_t word;
    } cases[] = {
        {0x80, 0.5f, 0xFF000000u},    {0x80, 0.9f, 0xFF000000u}, {0x80, 0.375f, 0x80000000u},
        {0x80, 0.4375f, 0xC0000000u}, // t = 63.75: 255 - 63
        {0x80, 0.25f, 0x00000000u},   {0x80, 0.2f, 0x00000000u}, {0x90, 0.1f, 0xFF000000u},
        {0xA0, 0.9f, 0x00000000u},    {0x30, 0.3f, 0xFF000000u}, {0x0F, 0.375f, 0x80000000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DepthFogWord(c.code, c.rhw, fogNear, fogFar, fogScale), c.word)
            << int(c.code) << " " << c.rhw;

    // Fog start equal to its end gives an infinite scale; no vertex falls between the limits.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(DepthFogWord(0x80, 0.5f, 0.5f, 0.5f, inf), 0xFF000000u);
    EXPECT_EQ(DepthFogWord(0x80, 0.4f, 0.5f, 0.5f, inf), 0u);
    // A scale that is not a number, or one far too large, stays inside a byte.
    EXPECT_EQ(DepthFogWord(0x80, 0.375f, fogNear, fogFar, std::numeric_limits<float>::quiet_NaN()),
              0xFF000000u);
    EXPECT_EQ(DepthFogWord(0x80, 0.375f, fogNear, fogFar, 1e30f), 0u);
}

} // namespace
} // namespace Zarngen
