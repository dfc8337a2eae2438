// Which pixels a triangle list covers: fill rule, shared edges, scissor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

#include "platform/display/rasterizer.h"
#include "tests/platform/display/raster_fixture.h"

namespace {

using namespace platform;
using raster_test::AppendFan;
using raster_test::Canvas;
using raster_test::V;

std::set<std::pair<int, int>> Covered(const Canvas& c) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (c.At(x, y) != 0) out.insert({x, y});
    return out;
}

// Additive blending of a one-unit colour: a pixel drawn twice reads 2.
void SetAdditive(Canvas& c) {
    c.r.SetRenderState(RenderStateId::ZEnable, ZBufferMode::False);
    c.r.SetRenderState(RenderStateId::AlphaBlendEnable, 1);
    c.r.SetRenderState(RenderStateId::SrcBlend, BlendFactor::One);
    c.r.SetRenderState(RenderStateId::DestBlend, BlendFactor::One);
    c.r.SetTextureStageState(0, StageStateId::ColorOp, StageOp::SelectArg2);
    c.r.SetTextureStageState(0, StageStateId::ColorArg2, StageArg::Diffuse);
}
constexpr uint32_t ONE_UNIT = 0xFF080808u; // one 5-bit unit per channel

TEST(RasterCoverage, RectanglesCoverPixelCentresTopLeft) {
    struct Case {
        float x1, y1, x2, y2;
        int px1, py1, px2, py2; // covered pixels, exclusive at right/bottom
    } cases[] = {
        {1, 1, 3, 3, 1, 1, 3, 3},             // edges on centres: left/top in, right/bottom out
        {0.5f, 0.5f, 2.5f, 2.5f, 1, 1, 3, 3}, // between centres
        {0.99f, 1.01f, 3.01f, 2.99f, 1, 2, 4, 3},
        {2, 2, 2.5f, 2.5f, 2, 2, 3, 3},       // one centre on the top-left corner
        {2.1f, 2.1f, 2.9f, 2.9f, 0, 0, 0, 0}, // no centre inside
        {-5, -5, 20, 20, 0, 0, 8, 8},         // past the target: clipped
        // Half a subpixel (1/512) rounds away: the top moves below row 1's
        // centre and the right past column 3's; just under half rounds back.
        {1, 1.001953125f, 3.001953125f, 3, 1, 2, 4, 3},
        {1, 1.00195f, 3.00195f, 3, 1, 1, 3, 3},
    };
    for (const Case& k : cases) {
        for (bool reversed : {false, true}) {
            Canvas c(8, 8);
            SetAdditive(c);
            std::vector<RasterVertex> quad = {V(k.x1, k.y1, ONE_UNIT), V(k.x2, k.y1, ONE_UNIT),
                                              V(k.x2, k.y2, ONE_UNIT), V(k.x1, k.y2, ONE_UNIT)};
            if (reversed) std::swap(quad[1], quad[3]);
            std::vector<RasterVertex> tris;
            AppendFan(tris, quad);
            c.Draw(tris);
            std::set<std::pair<int, int>> want;
            for (int y = k.py1; y < k.py2; ++y)
                for (int x = k.px1; x < k.px2; ++x)
                    want.insert({x, y});
            EXPECT_EQ(Covered(c), want)
                << k.x1 << "," << k.y1 << " " << k.x2 << "," << k.y2 << (reversed ? " reversed" : "");
            for (auto [x, y] : want)
                EXPECT_EQ(c.At(x, y), 0x0421) << "drawn twice at " << x << "," << y;
        }
    }
}

// A grid of jittered points triangulated as fans of quads, alternating the
// diagonal and the winding: every pixel inside the grid is drawn exactly once.
TEST(RasterCoverage, SharedEdgesDrawOnceInBothWindings) {
    const int N = 6;
    const float cell = 9.37f;
    auto point = [&](int i, int j) {
        const float jx = (i > 0 && i < N) ? std::sin(i * 7.1f + j * 3.3f) * 2.7f : 0.0f;
        const float jy = (j > 0 && j < N) ? std::cos(i * 5.3f + j * 1.7f) * 2.7f : 0.0f;
        return std::pair<float, float>{3.0f + i * cell + jx, 2.5f + j * cell + jy};
    };
    Canvas c(64, 64);
    SetAdditive(c);
    std::vector<RasterVertex> tris;
    for (int j = 0; j < N; ++j) {
        for (int i = 0; i < N; ++i) {
            auto [x0, y0] = point(i, j);
            auto [x1, y1] = point(i + 1, j);
            auto [x2, y2] = point(i + 1, j + 1);
            auto [x3, y3] = point(i, j + 1);
            std::vector<RasterVertex> q = {V(x0, y0, ONE_UNIT), V(x1, y1, ONE_UNIT), V(x2, y2, ONE_UNIT),
                                           V(x3, y3, ONE_UNIT)};
            if ((i + j) % 2) std::rotate(q.begin(), q.begin() + 1, q.end()); // other diagonal
            if (j % 2) std::reverse(q.begin(), q.end());                     // other winding
            AppendFan(tris, q);
        }
    }
    c.Draw(tris);
    const float left = 3.0f, top = 2.5f, right = 3.0f + N * cell, bottom = 2.5f + N * cell;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            EXPECT_EQ(c.At(x, y), inside ? 0x0421 : 0) << x << "," << y;
        }
    }
}

TEST(RasterCoverage, ViewportScissors) {
    struct Case {
        int x, y, w, h;
    } cases[] = {{0, 0, 16, 16}, {3, 2, 5, 7}, {10, 10, 100, 100}, {-4, -4, 8, 8}, {5, 5, 0, 3}};
    for (const Case& k : cases) {
        Canvas c(16, 16);
        SetAdditive(c);
        c.r.SetViewport(k.x, k.y, k.w, k.h);
        std::vector<RasterVertex> tris;
        AppendFan(tris,
                  {V(-30, -30, ONE_UNIT), V(50, -30, ONE_UNIT), V(50, 50, ONE_UNIT), V(-30, 50, ONE_UNIT)});
        c.Draw(tris);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool inside = x >= k.x && x < k.x + k.w && y >= k.y && y < k.y + k.h;
                EXPECT_EQ(c.At(x, y), inside ? 0x0421 : 0) << x << "," << y;
            }
    }
}

TEST(RasterCoverage, OutsideOrDegenerateDrawsNothing) {
    const std::vector<RasterVertex> cases[] = {
        {V(-10, -10), V(-2, -10), V(-2, -1)}, // left of and above the target
        {V(20, 1), V(30, 1), V(25, 8)},       // right of it
        {V(1, 1), V(5, 5), V(9, 9)},          // collinear
        {V(2, 2), V(2, 2), V(2, 2)},          // a point
        {V(NAN, 1), V(5, 1), V(5, 5)},        // not a number
        {V(INFINITY, 1), V(5, 1), V(5, 5)},
    };
    for (const auto& tri : cases) {
        Canvas c(16, 16);
        SetAdditive(c);
        c.Draw(tri);
        EXPECT_TRUE(Covered(c).empty());
    }
    // The viewport is a scissor: a triangle outside it but on the target is cut.
    Canvas c(16, 16);
    SetAdditive(c);
    c.r.SetViewport(8, 8, 8, 8);
    c.Draw({V(0, 0, ONE_UNIT), V(7, 0, ONE_UNIT), V(0, 7, ONE_UNIT)});
    EXPECT_TRUE(Covered(c).empty());
    EXPECT_EQ(c.r.Stats().pixels, 0u);
}

TEST(RasterCoverage, HugeCoordinatesStayInsideTheTarget) {
    Canvas c(16, 16);
    SetAdditive(c);
    c.Draw({V(-1e7f, -1e7f, ONE_UNIT), V(1e7f, -1e7f, ONE_UNIT), V(0, 1e7f, ONE_UNIT)});
    EXPECT_EQ(Covered(c).size(), 256u);
    c.Fill(0);
    c.Draw({V(-3e38f, 0, ONE_UNIT), V(3e38f, 0, ONE_UNIT), V(0, 3e38f, ONE_UNIT)});
    EXPECT_LE(Covered(c).size(), 256u);
}

// The centres inside a triangle of vertices on 1/16 pixel, found by exact
// integer tests against its edges in 1/256 pixel: a row's span runs from the
// left edge (on it counts) to the right edge (on it does not), over the rows
// whose centre lies in [top, bottom); the short edge turns at the middle
// vertex.
std::set<std::pair<int, int>> ExactCoverage(const int (&x16)[3], const int (&y16)[3], int w, int h) {
    std::pair<int64_t, int64_t> v[3];
    for (int k = 0; k < 3; ++k)
        v[k] = {int64_t{y16[k]} * 16, int64_t{x16[k]} * 16}; // (y, x): sorted by y, then x
    std::sort(v, v + 3);
    const auto [y0, x0] = v[0];
    const auto [y1, x1] = v[1];
    const auto [y2, x2] = v[2];
    const int64_t area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    // >= 0 when (px, py) is on or right of the edge from a down to b.
    auto side = [](int64_t px, int64_t py, int64_t xa, int64_t ya, int64_t xb, int64_t yb) {
        return (px - xa) * (yb - ya) - (py - ya) * (xb - xa);
    };
    std::set<std::pair<int, int>> out;
    if (area == 0) return out;
    for (int y = 0; y < h; ++y) {
        const int64_t py = int64_t{y} * 256;
        if (py < y0 || py >= y2) continue;
        for (int x = 0; x < w; ++x) {
            const int64_t px = int64_t{x} * 256;
            const int64_t onLong = side(px, py, x0, y0, x2, y2);
            const int64_t onShort = py < y1 ? side(px, py, x0, y0, x1, y1) : side(px, py, x1, y1, x2, y2);
            const bool inside = area > 0 ? onLong >= 0 && onShort < 0 : onShort >= 0 && onLong < 0;
            if (inside) out.insert({x, y});
        }
    }
    return out;
}

// Tall triangles whose rows fill more than one batch, with the turn at, just
// before and just after a row centre, slivers with runs of empty rows, one-
// and two-row triangles, and triangles cut by the target's edges: in every
// vertex order and winding, on one thread and with bands that start inside
// the triangle, every centre the exact test finds is drawn once.
TEST(RasterCoverage, TrianglesCoverTheCentresOfAnExactEdgeTest) {
    constexpr int W = 96, H = 160;
    struct Case {
        int x[3], y[3]; // sixteenths of a pixel
    } cases[] = {
        {{165, 1291, 482}, {35, 1126, 2410}},    // tall, the middle vertex right of the long edge
        {{1355, 229, 1038}, {35, 1126, 2410}},   // the same mirrored
        {{160, 1280, 320}, {64, 1024, 2048}},    // the turn on a row centre
        {{160, 1280, 320}, {64, 1023, 2048}},    // ... just above it
        {{160, 1280, 320}, {64, 1025, 2048}},    // ... just below it
        {{640, 654, 647}, {24, 2243, 1122}},     // a sliver: most rows empty
        {{32, 1440, 800}, {48, 48, 2080}},       // flat top
        {{800, 32, 1440}, {80, 2240, 2240}},     // flat bottom
        {{88, 963, 480}, {165, 170, 179}},       // one row
        {{88, 963, 480}, {320, 323, 350}},       // two rows
        {{-328, 972, 162}, {-484, 648, 2720}},   // past the top, left and bottom
        {{1500, 1700, 900}, {-100, 1200, 2600}}, // past the right, top and bottom
    };
    for (const Case& k : cases) {
        const std::set<std::pair<int, int>> want = ExactCoverage(k.x, k.y, W, H);
        for (int order = 0; order < 6; ++order) {
            for (int threads : {1, 3}) {
                Canvas c(W, H);
                SetAdditive(c);
                c.r.SetThreadCount(threads);
                std::vector<RasterVertex> tris;
                for (int i = 0; i < 3; ++i) {
                    const int j = order < 3 ? (i + order) % 3 : (order - i) % 3; // rotations, then reversed
                    tris.push_back(V(k.x[j] / 16.0f, k.y[j] / 16.0f, ONE_UNIT));
                }
                // Enough empty triangles that the draw goes to the workers.
                for (int i = 0; i < 3 * 200; ++i)
                    tris.push_back(V(1, 1, ONE_UNIT));
                c.Draw(tris);
                EXPECT_EQ(Covered(c), want)
                    << k.x[0] << "," << k.y[0] << " order " << order << " threads " << threads;
                for (auto [x, y] : want)
                    if (c.At(x, y) != 0x0421) ADD_FAILURE() << "drawn twice at " << x << "," << y;
            }
        }
    }
}

// Triangles whose columns end on, just inside or just outside the viewport's
// left and right columns: what the exact test finds inside the viewport, no
// more, in every vertex order.
TEST(RasterCoverage, TrianglesAtTheViewportsSidesAreCutExactly) {
    constexpr int W = 80, H = 48, LEFT = 20, RIGHT = 60; // sixteenths: 320 and 960
    struct Case {
        int x[3], y[3];
    } cases[] = {
        {{304, 304, 700}, {40, 600, 320}}, // the left edge on the centres of the column before
        {{305, 305, 700}, {40, 600, 320}}, // ... just right of them
        {{303, 303, 700}, {40, 600, 320}}, // ... just left of them
        {{320, 320, 700}, {40, 600, 320}}, // ... on the first column's centres
        {{500, 960, 960}, {56, 56, 700}},  // the right edge on the centres past the last column
        {{500, 961, 961}, {56, 56, 700}},  // ... just right of them
        {{500, 959, 959}, {56, 56, 700}},  // ... just left of them
        {{290, 990, 640}, {40, 200, 720}}, // both sides past
        {{330, 950, 640}, {40, 200, 720}}, // both sides just inside
    };
    for (const Case& k : cases) {
        std::set<std::pair<int, int>> want;
        for (auto p : ExactCoverage(k.x, k.y, W, H))
            if (p.first >= LEFT && p.first < RIGHT) want.insert(p);
        ASSERT_FALSE(want.empty());
        for (int order = 0; order < 6; ++order) {
            Canvas c(W, H);
            SetAdditive(c);
            c.r.SetViewport(LEFT, 0, RIGHT - LEFT, H);
            std::vector<RasterVertex> tris;
            for (int i = 0; i < 3; ++i) {
                const int j = order < 3 ? (i + order) % 3 : (order - i) % 3;
                tris.push_back(V(k.x[j] / 16.0f, k.y[j] / 16.0f, ONE_UNIT));
            }
            c.Draw(tris);
            EXPECT_EQ(Covered(c), want) << k.x[0] << "," << k.y[0] << " order " << order;
        }
    }
}

} // namespace
