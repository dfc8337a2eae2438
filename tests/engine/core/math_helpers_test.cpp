// Vectors, the scale rule, scalar helpers and game angles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/math_helpers.h"
#include "math_expect.h"

namespace Zarngen {
namespace {

using test::Vec;
using test::VectorNear;

// NaN is used as input here; as an expected value it would fail, because it is not equal even to
// itself.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

TEST(MathVector, OperationsWriteIntoTheResultAndLeaveThisAlone) {
    const CVector3 a = Vec(1, 2, 3);
    const CVector3 b = Vec(4, -5, 0.5f);
    CVector3 r;
    // The returned reference is r itself, which lets the checks below use a call directly as the
    // actual value.
    EXPECT_EQ(&a.Add(r, b), &r);
    EXPECT_TRUE(VectorNear(r, Vec(5, -3, 3.5f), 0));
    EXPECT_TRUE(VectorNear(a.Sub(r, b), Vec(-3, 7, 2.5f), 0));
    EXPECT_TRUE(VectorNear(a.Scale(r, 2), Vec(2, 4, 6), 0));
    EXPECT_TRUE(VectorNear(a.Divide(r, 4), Vec(0.25f, 0.5f, 0.75f), 0));
    EXPECT_TRUE(VectorNear(a, Vec(1, 2, 3), 0));
    EXPECT_FLOAT_EQ(a.LengthSquared(), 14);
    EXPECT_FLOAT_EQ(DotProduct(a, b), 4 - 10 + 1.5f);
    float s = 3;
    EXPECT_TRUE(VectorNear(ScaleVector3(r, s, a), Vec(3, 6, 9), 0));
    s = 2;
    // The vector is divided by the scalar, although the scalar comes first: (1, 2, 3) / 2.
    EXPECT_TRUE(VectorNear(DivideVector3(r, s, a), Vec(0.5f, 1, 1.5f), 0));
    CVector3 c = a;
    EXPECT_TRUE(VectorNear(c.ScaleBy(-1), Vec(-1, -2, -3), 0));
    EXPECT_TRUE(VectorNear(c.Clear(), Vec(0, 0, 0), 0));

    // The result may be one of the operands.
    c = a;
    // Both operands and the result are the same object, so each component has to be read before it
    // is overwritten.
    c.Add(c, c);
    EXPECT_TRUE(VectorNear(c, Vec(2, 4, 6), 0));

    CopyVector3(&c, b);
    EXPECT_TRUE(VectorNear(c, b, 0));
    CopyVector3(nullptr, b); // absent destination: nothing
}

TEST(MathVector, NormalizedGivesUnitVectorsAndZeroForZero) {
    struct Case {
        CVector3 v;
        CVector3 expected;
    } cases[] = {
        {Vec(0, 0, 0), Vec(0, 0, 0)},
        {Vec(3, 4, 0), Vec(0.6f, 0.8f, 0)},
        {Vec(0, -2, 0), Vec(0, -1, 0)},
        {Vec(1e-30f, 0, 0), Vec(1, 0, 0)},                        // squares underflow in single precision
        {Vec(0, 0, -1e-40f), Vec(0, 0, -1)},                      // subnormal component
        {Vec(3e38f, 3e38f, 0), Vec(0.70710678f, 0.70710678f, 0)}, // squares overflow in single precision
    };
    for (const Case& c : cases) {
        CVector3 r;
        c.v.Normalized(r);
        // The tolerance allows for rounding, as 0.6, 0.8 and 0.70710678 have no exact float form.
        EXPECT_TRUE(VectorNear(r, c.expected, 1e-6f)) << c.v.x << " " << c.v.y << " " << c.v.z;
    }
}

// A scale of 0 or NaN is replaced by 1 in both functions, while infinity passes through: 5 x 0
// gives 1, and Inf x 1 stays Inf.
TEST(MathScale, ProductsAndQuotientsOfZeroOrNotANumberBecomeOne) {
    struct Case {
        float a, b, product, quotient; // quotient = b / a
    } cases[] = {
        {0, 5, 1, 1},                       // 0 x 5 -> 1; 5 / 0 is infinite, kept
        {2, 6, 12, 3},      {5, 0, 1, 1},   // b = 0
        {0, 0, 1, 1},                       // 0 x 0; 0 / 0 is not a number
        {NaN, 2, 1, 1},     {Inf, 0, 1, 1}, // inf x 0 is not a number; 0 / inf is 0
        {Inf, 1, Inf, 1},                   // 1 / inf = 0
        {-2, 3, -6, -1.5f},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a function that wrote nothing would be
        // noticed.
        float r = -7;
        EXPECT_EQ(&MultiplyScale(r, c.a, c.b), &r);
        EXPECT_EQ(r, c.product) << c.a << " x " << c.b;
        DivideScale(r, c.a, c.b);
        // 5 / 0 is infinite and is kept, so this case is compared with Inf and not with its
        // quotient column.
        if (c.a == 0 && c.b == 5)
            EXPECT_EQ(r, Inf);
        else
            EXPECT_EQ(r, c.quotient) << c.b << " / " << c.a;
    }
}

TEST(MathScalar, LerpsAndAbs) {
    struct Case {
        float a, b, t, expected;
    } clamped[] = {{2, 4, 0.25f, 2.5f}, {2, 4, -1, 2}, {2, 4, 7, 4},
                   {2, 4, 0, 2},        {2, 4, 1, 4},  {4, 2, 0.5f, 3}};
    // t is held to 0..1: -1 gives a, which is 2, and 7 gives b, which is 4.
    for (const Case& c : clamped)
        EXPECT_FLOAT_EQ(LerpClamped(c.a, c.b, c.t), c.expected) << c.t;

    // The last two arguments form the fraction: 2 + (4 - 2) x 1 / 4 = 2.5.
    EXPECT_FLOAT_EQ(LerpRatio(2, 4, 1, 4), 2.5f);
    EXPECT_FLOAT_EQ(LerpRatio(2, 4, 8, 4), 6); // no clamping
    EXPECT_FLOAT_EQ(LerpRatio(0, 1, 1, 3), 1.0f / 3.0f);

    CVector3 r;
    LerpVectorClamped(r, Vec(0, 10, -2), Vec(4, 20, 2), 0.5f);
    EXPECT_TRUE(VectorNear(r, Vec(2, 15, 0), 0));
    LerpVectorClamped(r, Vec(0, 10, -2), Vec(4, 20, 2), 3);
    EXPECT_TRUE(VectorNear(r, Vec(4, 20, 2), 0));
    // 3 / 2 goes past the end point, and y becomes 10 + 10 x 1.5 = 25.
    LerpVectorRatio(r, Vec(0, 10, -2), Vec(4, 20, 2), 3, 2);
    EXPECT_TRUE(VectorNear(r, Vec(6, 25, 4), 0));

    EXPECT_EQ(AbsFloat(-2.5f), 2.5f);
    EXPECT_EQ(AbsFloat(3), 3);
}

TEST(MathScalar, Distances) {
    EXPECT_EQ(Distance2D(1, 1, 4, 5), 5.0f);
    EXPECT_EQ(Distance2D(0, 0, 0, 0), 0.0f);
    // Full precision: the double result is not rounded to a float.
    const double d = DistanceBetween(Vec(1, 1, 1), Vec(0, 0, 0));
    EXPECT_EQ(d, std::sqrt(3.0));
    // Makes sure the check above means something: the square root of 3 changes when rounded to a
    // float, so a rounded result could not have passed it.
    EXPECT_NE(d, static_cast<double>(static_cast<float>(d)));
    EXPECT_EQ(DistanceBetween(Vec(4, 0, 3), Vec(1, 4, 3)), 5.0);
}

// A full turn is 4096 units, and the delta is the shorter way round: 100 to 4000 is 3900 one way
// and 4096 - 3900 = 196 the other. Direction is +1 when that shorter way runs downward through 0,
// and -1 when it runs upward. At exactly half a turn, a below b gives +1 and a above b gives -1.
TEST(MathAngles, AngleDeltaAndTurnDirection) {
    struct Case {
        int a, b, delta, direction;
    } cases[] = {
        {100, 4000, 196, +1},   {4000, 100, 196, -1},   {0, 2048, 2048, +1},    {2048, 0, 2048, -1},
        {5, 5, 0, 0},           {3000, 1000, 2000, +1}, {3100, 1000, 1996, -1}, {1000, 3000, 2000, -1},
        {1000, 3100, 1996, +1}, {0, 4095, 1, +1},       {4095, 0, 1, -1},       {1, 2048, 2047, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AngleDelta(c.a, c.b), c.delta) << c.a << ", " << c.b;
        EXPECT_EQ(AngleTurnDirection(c.a, c.b), c.direction) << c.a << ", " << c.b;
    }
}

// When the angles are more than half a turn apart, 4096 is added to the smaller one: 4000 to 100
// becomes 4000 to 4196, the middle is 4098, and its low 12 bits are 2.
TEST(MathAngles, LerpAngleRatioTakesTheShorterArc) {
    struct Case {
        float a, b, n, d, expected;
    } cases[] = {
        {4000, 100, 1, 2, 2}, // 4098 AND 4095
        {100, 4000, 1, 2, 2},     {100, 300, 1, 2, 200},
        {300, 100, 1, 4, 250},    {100, 300, 3, 2, 400},                // unwrapped, no clamping
        {4000, 100, 1, 1, 100},                                         // 4196 AND 4095
        {10, 4090, 1, 2, 2},                                            // 4106 + (4090 - 4106) / 2 = 4098
        {1000, 1000, 1, 2, 1000}, {2000.5f, 2100.25f, 1, 2, 2050.375f}, // fractions kept when not wrapping
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(LerpAngleRatio(c.a, c.b, c.n, c.d), c.expected) << c.a << " -> " << c.b;
    // A wrapped result that has no integer form gives 0 rather than undefined behaviour.
    EXPECT_EQ(LerpAngleRatio(4000, 100, 1, 0), 0.0f);
    EXPECT_EQ(LerpAngleRatio(100, 4000, NaN, 2), 0.0f);
}

// Angles have 4096 units a turn, with heading 0 along +z and 1024 units a quarter turn. Fractions
// are cut off: (3, 0, 4) is about 36.87 degrees, or 419.5 units, and gives 419. Negative results
// wrap by their low 12 bits, so a pitch of -1024 reads 3072.
TEST(MathAngles, HeadingBetweenGivesHeadingAndPitch) {
    struct Case {
        CVector3 d; // p - q
        int heading, pitch;
    } cases[] = {
        {Vec(0, 0, 1), 0, 0},
        {Vec(0, 0, -1), 2048, 0},
        {Vec(-1, 0, 0), 3072, 0},
        {Vec(1, 0, 0), 1023, 0}, // d.z = 0 takes the 2048-minus branch: 2048 - 1024.0000079
        // Single-precision roots: x / sqrt(2) rounds below 1 / sqrt(2), so the diagonals truncate to 511.
        {Vec(1, 0, 1), 511, 0},
        {Vec(-1, 0, 1), 3585, 0}, // -511.99 truncated toward zero, low 12 bits
        {Vec(1, 0, -1), 1536, 0},
        {Vec(0, 1, 0), 0, 1024}, // vertically aligned: heading 0
        {Vec(0, -1, 0), 0, 3072},
        {Vec(0, 0, 0), 0, 0}, // coincident
        {Vec(0, 1, 1), 0, 511},
        {Vec(0, -1, 1), 0, 3585},
        {Vec(3, 4, 0), 1023, 604},
        {Vec(3, 0, 4), 419, 0},
        {Vec(-3, 0, -4), 2467, 0},
    };
    for (const Case& c : cases) {
        const CVector3 q = Vec(10, -20, 30);
        CVector3 p;
        // p is built as q + d from a q that is not the origin, so the result has to depend on the
        // difference of the points.
        q.Add(p, c.d);
        // -1 lies outside 0..4095, so a heading left over from the previous case cannot pass.
        LastHeading = -1;
        const int pitch = HeadingBetween(p, q);
        EXPECT_EQ(LastHeading, c.heading) << c.d.x << " " << c.d.y << " " << c.d.z;
        EXPECT_EQ(LastPitch, c.pitch) << c.d.x << " " << c.d.y << " " << c.d.z;
        EXPECT_EQ(pitch, LastPitch);

        LastHeading = -1;
        // 77 marks the pitch: HeadingToPoint shares the heading global but must not write this
        // one.
        LastPitch = 77;
        EXPECT_EQ(HeadingToPoint(p, q), c.heading);
        EXPECT_EQ(LastHeading, c.heading);
        EXPECT_EQ(LastPitch, 77); // untouched
    }
}

TEST(MathAngles, HeadingOfDegenerateVectorsIsZeroNotUndefined) {
    // NaN and infinite components, and lengths whose single-precision squares underflow to 0.
    const CVector3 cases[] = {
        Vec(NaN, 0, 1),   Vec(0, NaN, 0),    Vec(Inf, 0, Inf),
        Vec(Inf, Inf, 0), Vec(1e-30f, 0, 0), Vec(0, 1e-30f, 0),
    };
    for (const CVector3& d : cases) {
        HeadingBetween(d, Vec(0, 0, 0));
        // For these inputs the test fixes the range of both angles, not their values.
        EXPECT_GE(LastHeading, 0);
        EXPECT_LE(LastHeading, 4095);
        EXPECT_GE(LastPitch, 0);
        EXPECT_LE(LastPitch, 4095);
    }
    HeadingBetween(Vec(NaN, 0, 1), Vec(0, 0, 0));
    EXPECT_EQ(LastHeading, 0);
    // Squares that overflow still give a heading along z.
    HeadingBetween(Vec(0, 0, 3e38f), Vec(0, 0, 0));
    EXPECT_EQ(LastHeading, 0);
    HeadingBetween(Vec(0, 0, -3e38f), Vec(0, 0, 0));
    // -z is half a turn from +z, so the sign of z still counts although its square overflows a
    // float.
    EXPECT_EQ(LastHeading, 2048);
}

} // namespace
} // namespace Zarngen
