// Which pixels a triangle list covers: fill rule, shared edges, scissor.
#include <gtest/gtest.h>

#include <cmath>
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

} // namespace
