// One light's share at a vertex for every light kind and attenuation, the prepared light records, the
// packing of colour sums and the rebuild of vertex normals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/quaternion.h"
#include "engine/core/sqrt_tables.h"
#include "engine/core/transform.h"
#include "engine/render/vertex_lighting.h"
#include "engine/scene/light.h"

namespace Zarngen {
namespace {

// Hands back what Set returns, so a vector can be written inline as a call argument or inside a
// case table.
CVector3 V(float x, float y, float z) {
    CVector3 v;
    return v.Set(x, y, z);
}

class VertexLighting : public ::testing::Test {
  protected:
    // Runs before each test of the fixture, so a test started alone by a filter still finds the
    // square-root tables filled and does not depend on an earlier test.
    void SetUp() override { InitSqrtTables(); }
};

// A prepared light with the given values; its diffuse product is (10, 20, 30, 40) so that a share k
// shows as (10k, 20k, 30k, 40k).
PreparedLight Light(uint32_t flags, CVector3 position, CVector3 direction, float a0 = 1.0f, float a1 = 0.0f,
                    float a2 = 0.0f, float spotCosine = 1.0f, float exponent = 1.0f) {
    // The empty braces give the fields that are not set below a defined start value. inverseRange
    // is not among the parameters, so the range-limited rows have to set it after the call.
    PreparedLight l{};
    l.flags = flags;
    l.position = position;
    l.direction = direction;
    l.attenuation0 = a0;
    l.attenuation1 = a1;
    l.attenuation2 = a2;
    l.spotCosine = spotCosine;
    l.exponent = exponent;
    l.diffuseProduct = Float4{10.0f, 20.0f, 30.0f, 40.0f};
    return l;
}

// One row of the table. The name is printed on failure, because the loop that checks the rows is
// shared and a bare number would not tell which light kind broke.
struct DiffuseCase {
    std::string name;
    PreparedLight light;
    CVector3 P, N;
    float share; // expected k
};

// Each row is worked out by hand from a triangle with sides 3, 4 and 5, so distances and cosines
// come out as round numbers. For the point light at (0, 3, 4) the distance is 5 and the height
// over the surface 4, which gives 4 / 5 = 0.8.
TEST_F(VertexLighting, DiffuseShareOfEveryKind) {
    const CVector3 up = V(0, 0, 1), origin = V(0, 0, 0);
    // Spot: axis (0, 0, 1) towards a light at (0, 0, 4); the vertex (0, 3, 0) sees it at cosine 0.8, d 5.
    const float q = 1.0f + 0.5f * 5.0f + 0.25f * 25.0f; // a0 + a1 d + a2 d^2 at d = 5
    // The sum without its linear term: 1 + 6.25 = 7.25, against 9.75 for q. The point and spot
    // rows with 0x5000 set expect this one, while the directional-from-position row with the same
    // bits still expects q.
    const float q5 = 1.0f + 0.25f * 25.0f;
    // In the spot rows the vertex has N . L = 4 / 5 and an axis cosine of 0.8, which is raised to
    // the exponent: 0.8 squared times 0.8 is 0.512. With a cone limit of 0.8 the vertex sits
    // exactly on the edge and is expected to get nothing, so the limit itself counts as outside.
    const std::vector<DiffuseCase> cases = {
        {"directional", Light(0x2, origin, V(0, 0, 1)), origin, V(0, 0.6f, 0.8f), 0.8f},
        {"directional behind", Light(0x2, origin, V(0, 0, -1)), origin, up, 0.0f},
        {"directional from position", Light(0x4, origin, V(0, 0.6f, 0.8f)), origin, up, 0.8f},
        {"point", Light(0x8, V(0, 3, 4), origin), origin, up, 4.0f / 5.0f},
        {"point behind", Light(0x8, V(0, 3, -4), origin), origin, up, 0.0f},
        {"point in the surface plane", Light(0x8, V(0, 5, 0), origin), origin, up, 0.0f},
        {"spot", Light(0x10, V(0, 0, 4), V(0, 0, 1), 1, 0, 0, 0.5f, 2.0f), V(0, 3, 0), up,
         0.64f * 4.0f / 5.0f},
        {"spot exponent 0", Light(0x10, V(0, 0, 4), V(0, 0, 1), 1, 0, 0, 0.5f, 0.0f), V(0, 3, 0), up,
         4.0f / 5.0f},
        {"spot exponent 1", Light(0x10, V(0, 0, 4), V(0, 0, 1), 1, 0, 0, 0.5f, 1.0f), V(0, 3, 0), up,
         0.8f * 4.0f / 5.0f},
        {"spot exponent 1, attenuated", Light(0x1010, V(0, 0, 4), V(0, 0, 1), 1, 0.5f, 0.25f, 0.5f, 1.0f),
         V(0, 3, 0), up, 0.8f * 4.0f / (5.0f * q)},
        {"spot cone edge", Light(0x10, V(0, 0, 4), V(0, 0, 1), 1, 0, 0, 0.8f, 2.0f), V(0, 3, 0), up, 0.0f},
        {"spot outside cone", Light(0x10, V(0, 0, 4), V(0, 0, 1), 1, 0, 0, 0.9f, 2.0f), V(0, 3, 0), up, 0.0f},
        {"point 0x1008", Light(0x1008, V(0, 3, 4), origin, 1, 0.5f, 0.25f), origin, up, 4.0f / (5.0f * q)},
        {"point 0x3008", Light(0x3008, V(0, 3, 4), origin, 1, 0.5f, 0.25f), origin, up, 4.0f / (5.0f * q)},
        {"point 0x7008", Light(0x7008, V(0, 3, 4), origin, 1, 0.5f, 0.25f), origin, up, 4.0f / (5.0f * q)},
        {"point 0x5008 skips the linear term", Light(0x5008, V(0, 3, 4), origin, 1, 0.5f, 0.25f), origin, up,
         4.0f / (5.0f * q5)},
        {"spot 0x1010", Light(0x1010, V(0, 0, 4), V(0, 0, 1), 1, 0.5f, 0.25f, 0.5f, 2.0f), V(0, 3, 0), up,
         0.64f * 4.0f / (5.0f * q)},
        {"spot 0x7010", Light(0x7010, V(0, 0, 4), V(0, 0, 1), 1, 0.5f, 0.25f, 0.5f, 2.0f), V(0, 3, 0), up,
         0.64f * 4.0f / (5.0f * q)},
        {"spot 0x5010", Light(0x5010, V(0, 0, 4), V(0, 0, 1), 1, 0.5f, 0.25f, 0.5f, 2.0f), V(0, 3, 0), up,
         0.64f * 4.0f / (5.0f * q5)},
        {"directional from position 0x1004", Light(0x1004, V(0, 3, 4), V(0, 0.6f, 0.8f), 1, 0.5f, 0.25f),
         origin, up, 0.8f / q},
        {"directional from position 0x5004 uses all terms",
         Light(0x5004, V(0, 3, 4), V(0, 0.6f, 0.8f), 1, 0.5f, 0.25f), origin, up, 0.8f / q},
        // Range-limited spot: end 10 (1 / 10 prepared), inner cosine 0.9, outer 0.5 (1 / 0.4 prepared).
        {"range spot inside the inner cone",
         [] {
             // For this kind the float arguments carry other meanings: 10 is the end, 0.9 the
             // inner cosine, 0.5 the outer one and 2.5 the prepared 1 / (0.9 - 0.5). The light
             // stands 5 above the vertex, so the fade is 1 - 5 x 0.1 = 0.5 and both cosines are 1.
             PreparedLight l = Light(0x20000010, V(0, 0, 5), V(0, 0, 1), 0, 10, 0.9f, 0.5f, 2.5f);
             l.inverseRange = 0.1f;
             return l;
         }(),
         origin, up, 1.0f * 1.0f * 0.5f},
        {"range spot between the cones",
         [] {
             // From (3, 0, 1) the light is again 5 away, now at cosine 0.8 to both the normal and
             // the axis. The cone factor is (0.8 - 0.5) x 2.5 = 0.75, and the axis cosine is
             // multiplied in as well, so the share is 0.8 x 0.8 x 0.75 x 0.5 = 0.24.
             PreparedLight l = Light(0x20000010, V(0, 0, 5), V(0, 0, 1), 0, 10, 0.9f, 0.5f, 2.5f);
             l.inverseRange = 0.1f;
             return l;
         }(),
         V(3, 0, 1), up, (4.0f / 5.0f) * 0.8f * (0.3f * 2.5f) * 0.5f},
        {"range spot beyond its end",
         [] {
             // At distance 5 with an end of 4 the plain fade would be 1 - 5 x 0.25 = -0.25. The
             // row expects 0, since a negative share would take light away from the sum.
             PreparedLight l = Light(0x20000010, V(0, 0, 5), V(0, 0, 1), 0, 4, 0.9f, 0.5f, 2.5f);
             l.inverseRange = 0.25f;
             return l;
         }(),
         origin, up, 0.0f},
        {"ambient adds nothing here", Light(0x1, V(0, 0, 4), V(0, 0, 1)), origin, up, 0.0f},
        {"ambient with a point is no listed kind", Light(0x9, V(0, 0, 4), V(0, 0, 1)), origin, up, 0.0f},
        {"the off bit does not choose the case", Light(0x10000008, V(0, 3, 4), origin), origin, up, 0.8f},
        {"range-limited with attenuation is no listed kind", Light(0x20001008, V(0, 0, 4), origin, 1, 10, 0),
         origin, up, 0.0f},
        {"directional with attenuation on a deforming mesh", Light(0x1002, V(0, 0, 4), V(0, 0, 1)), origin,
         up, 0.0f},
    };
    for (const DiffuseCase& c : cases) {
        // The sum starts with a different value in each channel, so a function that overwrites
        // instead of adding, or that mixes up two channels, fails even in the rows whose share is
        // 0.
        Float4 colour{1.0f, 2.0f, 3.0f, 4.0f};
        LightVertexDiffuse(colour, c.light, c.P, c.N);
        // The margin grows with the share and is then multiplied by the channel's diffuse product.
        // For a share of 0.8 it is 0.00036, which allows red an error of 0.0036 and alpha four
        // times as much.
        const float tolerance = 2e-4f * (1.0f + c.share);
        EXPECT_NEAR(colour.r, 1.0f + 10.0f * c.share, 10 * tolerance) << c.name;
        EXPECT_NEAR(colour.g, 2.0f + 20.0f * c.share, 20 * tolerance) << c.name;
        EXPECT_NEAR(colour.b, 3.0f + 30.0f * c.share, 30 * tolerance) << c.name;
        EXPECT_NEAR(colour.a, 4.0f + 40.0f * c.share, 40 * tolerance) << c.name;
    }
}

// Range-limited point: fade from 2 to 10; the light straight above the vertex, so n / d = 1.
TEST_F(VertexLighting, RangeLimitedPointFadesSmoothly) {
    CLight source;
    source.flags = LIGHT_POINT | LIGHT_RANGE_LIMITED;
    // With the range-limited bit these two fields hold the start and the end of the fade instead
    // of polynomial terms.
    source.attenuation0 = 2.0f;
    source.attenuation1 = 10.0f;
    source.diffuse = Float4{1, 1, 1, 1};
    PreparedLight l;
    PrepareLightValues(l, source, true);
    // The prepared record keeps 1 / (10 - 2) in attenuation2, so the fade can be found per vertex
    // without a division by the width of the range.
    EXPECT_FLOAT_EQ(l.attenuation2, 1.0f / 8.0f);
    // Replaces the material product with 100, so the colour read back is the share in percent.
    l.diffuseProduct = Float4{100, 100, 100, 100};
    // The expected curve is 1 - t * t * (3 - 2t) with t = (d - 2) / 8. At d = 4, t is 0.25 and the
    // share 1 - 0.0625 x 2.5 = 0.84375; at d = 9, t is 0.875 and the share about 0.043. Before the
    // start it stays 1 and from the end on it is 0.
    const struct {
        float d, share;
    } cases[] = {
        {1.0f, 1.0f},
        {2.0f, 1.0f},
        {4.0f, 1.0f - 0.0625f * 2.5f},
        {6.0f, 0.5f},
        {9.0f, 1.0f - 0.765625f * 1.25f},
        {10.0f, 0.0f},
        {16.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // Only the position changes from row to row; the fade values prepared once above are
        // reused.
        l.position = V(0, 0, c.d);
        Float4 colour{};
        LightVertexDiffuse(colour, l, V(0, 0, 0), V(0, 0, 1));
        EXPECT_NEAR(colour.r, 100.0f * c.share, 1e-3f) << c.d;
    }
}

// Lights at the vertex, degenerate ranges, a zero attenuation sum and cones past a half turn never give
// a number that is not finite, in the prepared record or in the colour.
TEST_F(VertexLighting, DegenerateLightsStayFinite) {
    // The numbers go into the source light, so the preparation meets the degenerate values first.
    // Position and direction are written straight into the prepared record, and share is the
    // expected factor on a diffuse product of 50.
    struct Degenerate {
        std::string name;
        uint32_t flags;
        float a0, a1, a2, spotCosine, exponent;
        CVector3 position, direction;
        float share;
    };
    // Several rows would divide by zero if computed plainly: 1 / (3 - 3) for the fade, 1 / (0.5 -
    // 0.5) for the cone, 1 / 0 for the end. With equal cone cosines the light at distance 3 still
    // fades normally to 1 - 3 / 10 = 0.7. In the last row the axis cosine is -0.8, inside the
    // limit of -0.9, and a negative base raised to 2.5 is not a number, so 0 is expected.
    const std::vector<Degenerate> cases = {
        // So close that the squared distance is 0 while N . L is still positive.
        {"light on the vertex", LIGHT_POINT, 1, 0, 0, 1, 1, V(0, 0, 1e-30f), V(0, 0, 1), 0.0f},
        {"fade start at the end, inside", LIGHT_POINT | LIGHT_RANGE_LIMITED, 3, 3, 0, 1, 1, V(0, 0, 2),
         V(0, 0, 1), 1.0f},
        {"fade start at the end, at it", LIGHT_POINT | LIGHT_RANGE_LIMITED, 3, 3, 0, 1, 1, V(0, 0, 3),
         V(0, 0, 1), 0.0f},
        {"inner cone at the outer one", LIGHT_SPOT | LIGHT_RANGE_LIMITED, 0, 10, 0.5f, 0.5f, 1, V(0, 0, 3),
         V(0, 0, 1), 0.7f},
        {"end at 0", LIGHT_SPOT | LIGHT_RANGE_LIMITED, 0, 0, 0.5f, 0.25f, 1, V(0, 0, 3), V(0, 0, 1), 0.0f},
        {"zero attenuation sum", LIGHT_POINT | 0x7000, 0, 0, 0, 1, 1, V(0, 0, 3), V(0, 0, 1), 0.0f},
        {"cone past a half turn", LIGHT_SPOT, 1, 0, 0, -0.9f, 2.5f, V(0, 3, 4), V(0, 0, -1), 0.0f},
    };
    for (const Degenerate& c : cases) {
        CLight source;
        source.flags = c.flags;
        source.attenuation0 = c.a0;
        source.attenuation1 = c.a1;
        source.attenuation2 = c.a2;
        source.spotCosine = c.spotCosine;
        source.spotExponent = c.exponent;
        source.diffuse = Float4{1, 1, 1, 1};
        // Both modes are run because preparation can treat attenuation differently for rigid and
        // deforming meshes, yet the share has to be the same.
        for (bool rigid : {true, false}) {
            PreparedLight l;
            PrepareLightValues(l, source, rigid);
            // Checks the record before it is used, so a bad prepared value is reported even if the
            // lighting function would have hidden it.
            for (float f :
                 {l.attenuation0, l.attenuation1, l.attenuation2, l.exponent, l.inverseRange, l.diffuse255.r})
                EXPECT_TRUE(std::isfinite(f)) << c.name;
            l.diffuseProduct = Float4{50, 50, 50, 50};
            l.position = c.position;
            l.direction = c.direction;
            // Starting from 7 tells a light that adds nothing from one that clears the colour, and
            // a value that is not a number would spread into the sum and be caught.
            Float4 colour{7, 7, 7, 7};
            LightVertexDiffuse(colour, l, V(0, 0, 0), V(0, 0, 1));
            EXPECT_TRUE(std::isfinite(colour.r) && std::isfinite(colour.a)) << c.name;
            EXPECT_NEAR(colour.r, 7.0f + 50.0f * c.share, 0.01f)
                << c.name << (rigid ? " rigid" : " deforming");
        }
    }
}

// Only the constant term: a rigid mesh lights it unattenuated at diffuse / a0, a deforming one through
// the attenuated formula, with the same result.
TEST_F(VertexLighting, ConstantTermOnlyMatchesHalfDiffuse) {
    // The two lights should look alike: 0.8 divided by a constant term of 2 equals the 0.4 of the
    // plain light, and the other channels are halved in the same way.
    CLight attenuated, half;
    attenuated.flags = LIGHT_POINT | LIGHT_ATTENUATION0;
    attenuated.attenuation0 = 2.0f;
    attenuated.diffuse = Float4{0.8f, 0.4f, 0.2f, 1.0f};
    half.flags = LIGHT_POINT;
    half.diffuse = Float4{0.4f, 0.2f, 0.1f, 0.5f};

    PreparedLight rigid, deforming, reference;
    PrepareLightValues(rigid, attenuated, true);
    PrepareLightValues(deforming, attenuated, false);
    PrepareLightValues(reference, half, true);
    // On the rigid mesh the division is done during preparation and the attenuation bit is
    // dropped, leaving 0.8 x 255 / 2 = 102. The deforming record keeps the bit and the undivided
    // 204, so its division has to happen per vertex. Doing both would halve the light twice.
    EXPECT_EQ(rigid.flags, static_cast<uint32_t>(LIGHT_POINT));
    EXPECT_EQ(deforming.flags, attenuated.flags);
    EXPECT_FLOAT_EQ(rigid.diffuse255.r, 102.0f);
    EXPECT_FLOAT_EQ(deforming.diffuse255.r, 204.0f);

    const Float4 white{1, 1, 1, 1};
    for (PreparedLight* l : {&rigid, &deforming, &reference}) {
        // The light at (0, 3, 4) gives each of the three records the same geometric factor of 4 /
        // 5.
        l->position = V(0, 3, 4);
        l->diffuseProduct =
            Float4{l->diffuse255.r * white.r, l->diffuse255.g, l->diffuse255.b, l->diffuse255.a};
    }
    Float4 a{}, b{}, c{};
    LightVertexDiffuse(a, rigid, V(0, 0, 0), V(0, 0, 1));
    LightVertexDiffuse(b, deforming, V(0, 0, 0), V(0, 0, 1));
    LightVertexDiffuse(c, reference, V(0, 0, 0), V(0, 0, 1));
    // The results are compared as packed bytes, because the two routes divide at different moments
    // and their floats may differ in the last bits. Red is 102 x 0.8 = 81.6 by the one route and
    // 204 x 0.8 / 2 by the other, and both pack as 81.
    EXPECT_EQ(PackLitColour(a), PackLitColour(c));
    EXPECT_EQ(PackLitColour(b), PackLitColour(c));
    EXPECT_NEAR(a.r, 102.0f * 0.8f, 1e-3f);
    EXPECT_NEAR(b.g, 51.0f * 0.8f, 1e-3f);

    // A constant term of 0 on a rigid mesh lights nothing, as the formula does on a deforming one.
    attenuated.attenuation0 = 0.0f;
    // The rigid route divides by the constant term, so 0 needs its own case: the product has to
    // become exactly 0 and not infinity.
    PrepareLightValues(rigid, attenuated, true);
    EXPECT_EQ(rigid.diffuse255.r, 0.0f);
}

TEST_F(VertexLighting, PreparedValuesOfARangeLimitedSpot) {
    CLight spot;
    spot.flags = LIGHT_SPOT | LIGHT_RANGE_LIMITED | LIGHT_SPECULAR;
    spot.ambient = Float4{0.1f, 0.2f, 0.3f, 0.4f};
    spot.diffuse = Float4{1.0f, 0.5f, 0.0f, 1.0f};
    spot.specular = Float4{0.2f, 0.2f, 0.2f, 0.2f};
    // The end, the inner cosine and the outer cosine. The spot exponent of 4 below is set on
    // purpose: for this kind the prepared exponent is 1 / (0.75 - 0.25) = 2 and the source value
    // must not show through.
    spot.attenuation1 = 8.0f;
    spot.attenuation2 = 0.75f;
    spot.spotCosine = 0.25f;
    spot.spotExponent = 4.0f;
    PreparedLight l;
    PrepareLightValues(l, spot, true);
    EXPECT_EQ(l.flags, spot.flags);
    EXPECT_FLOAT_EQ(l.exponent, 2.0f);
    // 1 / 8, the reciprocal of the end. The inner and outer cosines are carried over unchanged.
    EXPECT_FLOAT_EQ(l.inverseRange, 0.125f);
    EXPECT_FLOAT_EQ(l.attenuation2, 0.75f);
    EXPECT_FLOAT_EQ(l.spotCosine, 0.25f);
    // Colours are scaled from the range 0 to 1 to the range 0 to 255, without rounding: 0.5
    // becomes 127.5.
    EXPECT_FLOAT_EQ(l.ambient255.b, 0.3f * 255.0f);
    EXPECT_FLOAT_EQ(l.diffuse255.g, 127.5f);
    EXPECT_FLOAT_EQ(l.specular255.a, 51.0f);
}

// A rigid mesh is lit in its object space: instance at (10, 0, 0), turned a quarter about y, scale 2.
TEST_F(VertexLighting, RigidLightsInObjectSpace) {
    CVector3 axis;
    axis.Set(0, 1, 0);
    CQuaternion quarter;
    quarter.SetAxisAngle(axis, static_cast<float>(M_PI / 2));
    CTransform instance;
    instance.SetPosition(*RootTransform, V(10, 0, 0));
    instance.SetRotation(*RootTransform, quarter);
    instance.SetScale(*RootTransform, 2.0f);

    CLight light;
    light.flags = LIGHT_SPOT;
    // The light stands 4 units along world z from the instance, so the instance's own position has
    // to drop out of the result.
    light.frame.SetPosition(*RootTransform, V(10, 0, 4));
    PreparedLight l;
    PrepareLightRigid(l, light, instance, V(0, 0, 0));

    // Expected from the engine's own rotation of the world offset and of the world direction.
    CVector3 expected, world;
    // The offset is turned back by the instance's rotation and then divided by its scale of 2. The
    // direction further down is turned but not divided, since it has to keep its length of 1.
    QuatInverseRotate(expected, quarter, V(0, 0, 4));
    EXPECT_NEAR(l.position.x, expected.x / 2, 1e-5f);
    EXPECT_NEAR(l.position.y, expected.y / 2, 1e-5f);
    EXPECT_NEAR(l.position.z, expected.z / 2, 1e-5f);
    // A quarter turn about y moves the z offset onto the x axis. Adding the absolute values gives
    // 4 / 2 = 2 whichever way the turn goes, so this check catches a missing scale without relying
    // on the sign.
    EXPECT_NEAR(std::fabs(l.position.x) + std::fabs(l.position.z), 2.0f, 1e-5f);
    QuatInverseRotate(world, quarter, V(0, 0, -1));
    EXPECT_NEAR(l.direction.x, world.x, 1e-5f);
    EXPECT_NEAR(l.direction.z, world.z, 1e-5f);

    // Kind 0x4: from the mesh centre towards the light, as a unit vector.
    light.flags = LIGHT_DIRECTIONAL_FROM_POSITION;
    // Built from the object-space position before the next call writes the record again. The
    // centre lies off the light's axis in y, so the direction has more than one component: its y
    // is -3 over a length of about 3.16.
    const CVector3 centre = V(l.position.x * 0.5f, 3.0f, l.position.z * 0.5f);
    PrepareLightRigid(l, light, instance, centre);
    const CVector3 towards = V(l.position.x - centre.x, l.position.y - centre.y, l.position.z - centre.z);
    const float length = std::sqrt(towards.LengthSquared());
    EXPECT_NEAR(l.direction.x, towards.x / length, 1e-4f);
    EXPECT_NEAR(l.direction.y, towards.y / length, 1e-4f);
    EXPECT_NEAR(l.direction.z, towards.z / length, 1e-4f);
}

// A deforming mesh is lit in camera space: camera at (0, 0, -10), instance at the origin.
TEST_F(VertexLighting, DeformingLightsInCameraSpace) {
    CTransform camera, instance;
    // Seen from here the light at (0, 5, 0) lies at (0, 5, 10) and the instance at (0, 0, 10).
    // Their difference is (0, 5, 0), so the expected direction is straight up although the light's
    // own position has a large z.
    camera.SetPosition(*RootTransform, V(0, 0, -10));
    CLight light;
    light.flags = LIGHT_DIRECTIONAL_FROM_POSITION;
    light.frame.SetPosition(*RootTransform, V(0, 5, 0));
    CVector3 instanceInCamera;
    instance.GetPosition(instanceInCamera, camera);
    PreparedLight l;
    PrepareLightValues(l, light, false);
    // Needs the record that PrepareLightValues has just filled, and takes the instance position
    // already in camera space.
    PlaceLightInCamera(l, light, camera, instanceInCamera);
    EXPECT_NEAR(l.position.y, 5.0f, 1e-5f);
    EXPECT_NEAR(l.position.z, 10.0f, 1e-5f);
    EXPECT_NEAR(l.direction.y, 1.0f, 1e-4f);
    EXPECT_NEAR(l.direction.z, 0.0f, 1e-5f);

    // A light of no positional kind keeps a zero position.
    light.flags = LIGHT_AMBIENT;
    // The same record is used again and still holds z = 10 from above, so a position of 0
    // afterwards shows that the two calls clear the old value.
    PrepareLightValues(l, light, false);
    PlaceLightInCamera(l, light, camera, instanceInCamera);
    EXPECT_EQ(l.position.z, 0.0f);
}

// The light stands straight above the vertex at distance 4. With the eye on the x axis the half
// vector lies at 45 degrees to the normal, so its cosine is 0.7071 and the power of 2 makes the
// share 0.5.
TEST_F(VertexLighting, SpecularShare) {
    PreparedLight l{};
    l.position = V(0, 0, 4);
    l.specularProduct = Float4{100, 100, 100, 100};
    l.specularPower = 2.0f;
    // At distance 4 the attenuation sum is 1 + 0.5 x 4 + 0.25 x 16 = 7. The row with 0x5100
    // expects this full sum, unlike the diffuse point and spot rows with the same attenuation
    // bits.
    l.attenuation0 = 1.0f;
    l.attenuation1 = 0.5f;
    l.attenuation2 = 0.25f;
    const CVector3 origin = V(0, 0, 0), up = V(0, 0, 1);
    const struct {
        const char* name;
        uint32_t flags;
        CVector3 eye;
        float share;
    } cases[] = {
        {"eye on the light", 0x100, V(0, 0, 4), 1.0f},
        {"eye at a right angle", 0x100, V(4, 0, 0), 0.5f},
        {"any kind is a point", 0x102, V(4, 0, 0), 0.5f},
        {"attenuated", 0x1100, V(4, 0, 0), 0.5f / (1.0f + 2.0f + 4.0f)},
        {"every term is used", 0x5100, V(4, 0, 0), 0.5f / (1.0f + 2.0f + 4.0f)},
        {"no specular bit", 0x8, V(0, 0, 4), 0.0f},
    };
    for (const auto& c : cases) {
        l.flags = c.flags;
        Float4 colour{};
        LightVertexSpecular(colour, l, c.eye, origin, up);
        EXPECT_NEAR(colour.g, 100.0f * c.share, 0.05f) << c.name;
    }
    l.flags = 0x100;
    l.position = V(0, 0, -4); // behind the surface
    Float4 colour{};
    LightVertexSpecular(colour, l, V(0, 0, 4), origin, up);
    EXPECT_EQ(colour.r, 0.0f);
    // The half vector has a cosine of about -0.707 to the normal here. Squared by the power of 2
    // it would turn into a positive 0.5, so the sign has to be tested before the power is taken.
    l.position = V(4, 0, 1); // grazing, with the eye below: the half vector points under the surface
    LightVertexSpecular(colour, l, V(-1, 0, -4), origin, up);
    EXPECT_EQ(colour.r, 0.0f);
    // A zero attenuation sum leaves the share unattenuated.
    l.flags = 0x1100;
    l.position = V(0, 0, 4);
    // This differs from the diffuse function, where a point light with a zero sum adds nothing.
    // The eye is on the light, so the full 100 is expected.
    l.attenuation0 = l.attenuation1 = l.attenuation2 = 0.0f;
    LightVertexSpecular(colour, l, V(0, 0, 4), origin, up);
    EXPECT_NEAR(colour.r, 100.0f, 0.05f);
}

TEST_F(VertexLighting, PackingClampsAndTruncates) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Alpha is the top byte, followed by red, green and blue. 254.9 loses its fraction and becomes
    // 0xFE, 300 is held at 0xFF and -5 at 0.
    EXPECT_EQ(PackLitColour(Float4{254.9f, 300.0f, -5.0f, 128.0f}), 0x80FEFF00u);
    // A value that is not a number packs as 0, infinity as 0xFF and negative infinity as 0. 0.99
    // is cut to 0, not rounded up to 1.
    EXPECT_EQ(PackLitColour(Float4{nan, inf, -inf, 0.99f}), 0x0000FF00u);
    EXPECT_EQ(PackLitColour(Float4{255.0f, 1.0f, 0.5f, 255.0f}), 0xFFFF0100u);
}

TEST_F(VertexLighting, UnitVectorFromTheTable) {
    CVector3 u;
    // The length is 5. The margin of 0.0001 leaves room for a square root taken from a table.
    UnitVector(u, V(3, 0, 4));
    EXPECT_NEAR(u.x, 0.6f, 1e-4f);
    EXPECT_NEAR(u.z, 0.8f, 1e-4f);
    // u still holds the previous result, so the zeros show that a vector without length is written
    // as zero and not left alone or divided by 0.
    UnitVector(u, V(0, 0, 0));
    EXPECT_EQ(u.x, 0.0f);
    EXPECT_EQ(u.y, 0.0f);
    EXPECT_EQ(u.z, 0.0f);
}

// Four floats for both the face normals and the rebuilt ones. In the results w is 1 for a rebuilt
// normal and 0 for one that was cleared.
struct Entry {
    float x, y, z, w;
};

// Faces: f0 (0, 1, 2) normal (0, 0, 2); f1 (2, 3, 4) culled, normal (0, 3, 0); f2 (4, 5, 0) normal
// (4, 0, 0); f3 (1, 1, 5) a zero normal. Position 3 is used by no kept face. Normal index = position
// index, and index 6 is touched by nothing.
TEST_F(VertexLighting, RebuildSumsUnitFaceNormalsIntoTouchedCorners) {
    const Entry faceNormals[] = {{0, 0, 2, 0}, {0, 3, 0, 0}, {4, 0, 0, 0}, {0, 0, 0, 0}};
    const uint8_t faceCodes[] = {0x80, 0x40, 0x80, 0x80};
    const uint16_t faces[] = {0, 1, 2, 2, 3, 4, 4, 5, 0, 1, 1, 5};
    const uint16_t cornerNormals[] = {0, 1, 2, 2, 3, 4, 4, 5, 0, 1, 1, 5};
    const uint8_t vertexCodes[] = {0x80, 0x80, 0x80, 0x00, 0x80, 0x80};
    Entry normals[7];
    // Filled with 9 so that entries 3 and 6, which receive no normal, pass only if the rebuild
    // clears them.
    for (Entry& e : normals)
        e = Entry{9, 9, 9, 9};
    RebuildNormals(normals, 7, faceNormals, faceCodes, 4, faces, cornerNormals, vertexCodes);
    // Face normals count as unit vectors, so their lengths of 2, 3 and 4 do not weight the sum:
    // normal 0 is (0, 0, 1) + (1, 0, 0), brought back to length 1. The culled f1 still adds its
    // (0, 1, 0) to normals 2 and 4, because kept faces use those positions. The zero normal of f3
    // changes nothing in normals 1 and 5.
    const float h = std::sqrt(0.5f);
    const Entry expected[] = {{h, 0, h, 1}, {0, 0, 1, 1}, {0, h, h, 1}, {0, 0, 0, 0},
                              {h, h, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 0}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(normals[i].x, expected[i].x, 2e-4f) << i;
        EXPECT_NEAR(normals[i].y, expected[i].y, 2e-4f) << i;
        EXPECT_NEAR(normals[i].z, expected[i].z, 2e-4f) << i;
        EXPECT_EQ(normals[i].w, expected[i].w) << i;
    }
}

} // namespace
} // namespace Zarngen
