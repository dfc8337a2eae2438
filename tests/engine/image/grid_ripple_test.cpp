#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/image/grid_ripple.h"

using namespace Zarngen;

namespace {

CGridRipple GameRipple() {
    CGridRipple ripple(9, 9, 256, 256, 7, 2048, 7, 18, 0.125f);
    ripple.Reset();
    return ripple;
}

} // namespace

TEST(GridRipple, TablesAndRadii) {
    CGridRipple ripple = GameRipple();
    EXPECT_EQ(ripple.DirectionAt(1, 0).distance, 64);
    EXPECT_EQ(ripple.DirectionAt(0, 1).distance, 64);
    EXPECT_EQ(ripple.DirectionAt(3, 4).distance, 320);
    EXPECT_FLOAT_EQ(ripple.DirectionAt(3, 4).x, 0.6f);
    EXPECT_FLOAT_EQ(ripple.DirectionAt(3, 4).y, 0.8f);
    EXPECT_EQ(ripple.DirectionAt(0, 0).x, 0.0f);
    EXPECT_EQ(ripple.DirectionAt(0, 0).y, 0.0f);
    EXPECT_EQ(ripple.Diagonal(), 362);
    for (int32_t ring = 0; ring < 7; ++ring) {
        EXPECT_EQ(ripple.RingRadius(ring), 2410);
        EXPECT_EQ(ripple.RingMaxRadius(ring), 0);
    }
    EXPECT_EQ(ripple.MaxRadius(4, 4), 542);
    EXPECT_EQ(ripple.Profile().front(), 0.0f);
    EXPECT_EQ(ripple.Profile().back(), 0.0f);
    EXPECT_FLOAT_EQ(GridDistance(0, 0, 3, 4), 5.0f);
    EXPECT_FLOAT_EQ(GridDistance(-1, 2, 2, -2), 5.0f);
    const CGridRipple::Node& corner = ripple.Nodes()[8 * 9 + 8];
    EXPECT_FLOAT_EQ(corner.x, 256.0f);
    EXPECT_FLOAT_EQ(corner.u, 1.0f);
    EXPECT_FLOAT_EQ(ripple.Nodes()[1 * 9 + 2].v, 0.25f);
}

TEST(GridRipple, FinishedRingsLeaveTheGridAtRest) {
    CGridRipple ripple = GameRipple();
    ripple.Update();
    for (int32_t c = 0; c < 9; ++c)
        for (int32_t r = 0; r < 9; ++r) {
            const auto& out = ripple.Output()[size_t(c) * 9 + r];
            EXPECT_NEAR(out.u, c / 8.0f, 1e-6f);
            EXPECT_NEAR(out.v, r / 8.0f, 1e-6f);
        }
}

TEST(GridRipple, RippleFromTheCentre) {
    CGridRipple ripple = GameRipple();
    ripple.Apply(0.5f, 0.5f);
    EXPECT_EQ(ripple.RingColumn(0), 4);
    EXPECT_EQ(ripple.RingRow(0), 4);
    EXPECT_EQ(ripple.RingRadius(0), 28);
    EXPECT_EQ(ripple.RingMaxRadius(0), 542);
    bool movedRight = false;
    for (int step = 0; step < 60; ++step) {
        ripple.Update();
        const int32_t radius = ripple.RingRadius(0);
        const auto& centre = ripple.Output()[4 * 9 + 4];
        EXPECT_FLOAT_EQ(centre.u, 0.5f);
        EXPECT_FLOAT_EQ(centre.v, 0.5f);
        for (int32_t k = 0; k < 9; ++k) {
            EXPECT_NEAR(ripple.Output()[4 * 9 + k].u, 0.5f, 1e-6f) << "column 4 moves only in v";
            EXPECT_NEAR(ripple.Output()[k * 9 + 4].v, 0.5f, 1e-6f) << "row 4 moves only in u";
        }
        const auto& right = ripple.Output()[5 * 9 + 4];
        EXPECT_NEAR(right.v, 0.5f, 1e-6f);
        EXPECT_GE(right.u, 0.625f - 1e-6f);
        if (radius <= 64) {
            EXPECT_NEAR(right.u, 0.625f, 1e-6f);
        }
        if (right.u > 0.625f + 1e-4f) movedRight = true;
    }
    EXPECT_TRUE(movedRight);
}

TEST(GridRipple, NodesArePushedByTheProfileFadedWithTheRadius) {
    CGridRipple ripple = GameRipple();
    ripple.Apply(0.5f, 0.5f); // radius 28 at node (4, 4)
    for (int step = 0; step < 20; ++step)
        ripple.Update();
    const int32_t radius = 28 + 20 * 7;
    ASSERT_EQ(ripple.RingRadius(0), radius);
    // The push at grid distance d: (1 - R / L)^2 x 0.125 m^8 (1/2 - cos(6.2857142 x 18 m) / 2),
    // m = 1 - (R - d) / (L - 1), along the direction from the centre.
    auto push = [&](int32_t distance) {
        const float m = 1.0f - float(radius - distance) / 2047.0f;
        const float fade = (1.0f - float(radius) / 2048.0f) * (1.0f - float(radius) / 2048.0f);
        return fade * 0.125f * std::pow(m, 8.0f) * (0.5f - 0.5f * std::cos(6.2857142f * 18.0f * m));
    };
    struct Case {
        int32_t column, row, distance;
        float dx, dy;
    } cases[] = {
        {5, 4, 64, 1, 0},
        {6, 4, 128, 1, 0},
        {3, 5, 90, -0.70710677f, 0.70710677f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.column << ", " << c.row);
        const auto& out = ripple.Output()[size_t(c.column) * 9 + size_t(c.row)];
        EXPECT_NEAR(out.u, c.column / 8.0f + push(c.distance) * c.dx, 2e-6f);
        EXPECT_NEAR(out.v, c.row / 8.0f + push(c.distance) * c.dy, 2e-6f);
    }
}

TEST(GridRipple, SlotsAreReusedOnlyWhenFinished) {
    CGridRipple ripple = GameRipple();
    for (int i = 0; i < 7; ++i)
        ripple.Apply(0.1f * i, 0.5f);
    EXPECT_EQ(ripple.RingColumn(6), 5);
    ripple.Apply(0.9f, 0.9f); // every ring runs: nothing changes
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ripple.RingRadius(i), 28);
    EXPECT_EQ(ripple.RingColumn(0), 0);
    // Points at or beyond the grid's far edge start on its last node.
    CGridRipple edge = GameRipple();
    edge.Apply(1.0f, 2.0f);
    EXPECT_EQ(edge.RingColumn(0), 8);
    EXPECT_EQ(edge.RingRow(0), 8);
    edge.Apply(-1.0f, std::nanf(""));
    EXPECT_EQ(edge.RingColumn(1), 0);
    EXPECT_EQ(edge.RingRow(1), 0);
    edge.Update();
}

TEST(GridRipple, GridsBelowTwoByTwoAreRefused) {
    EXPECT_THROW(CGridRipple(1, 9, 256, 256, 7, 2048, 7, 18, 0.125f), std::invalid_argument);
    EXPECT_THROW(CGridRipple(9, 1, 256, 256, 7, 2048, 7, 18, 0.125f), std::invalid_argument);
    EXPECT_THROW(CGridRipple(2, 2, 256, 256, 7, 0, 7, 18, 0.125f), std::invalid_argument);
    EXPECT_NO_THROW(CGridRipple(2, 2, 16, 16, 0, 1, 1, 1, 1.0f));
}
