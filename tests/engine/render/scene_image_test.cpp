// The first pictures: the generated scene drawn at 640 x 480 through the whole mesh renderer and the
// software rasterizer, against reference images kept as data, and invariants of the pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "scene_fixture.h"
#include "tests/support/reference_image.h"

namespace Zarngen {
namespace {

using test::ReferenceImage;
using Rgb = ReferenceImage::Rgb;
using test::SceneTest;

class SceneImageTest : public SceneTest {
  protected:
    static bool IsPaint(uint16_t p) { return p == ((0xE0 >> 3) << 10 | (0x18 >> 3) << 5 | (0x18 >> 3)); }

    // Centroid of the block's colour.
    static bool PaintCentroid(const std::vector<uint16_t>& frame, double& cx, double& cy, int& count) {
        double sx = 0, sy = 0;
        count = 0;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                if (IsPaint(frame[static_cast<std::size_t>(y) * WIDTH + x])) {
                    sx += x;
                    sy += y;
                    ++count;
                }
        if (count == 0) return false;
        cx = sx / count;
        cy = sy / count;
        return true;
    }

    // Every draw call of the last frame: whole triangles and no value that is not a number.
    void CheckDrawCalls() {
        int draws = 0;
        for (const platform::DeviceCall& c : DirectXRegistry.device->Calls()) {
            if (c.kind != platform::DeviceCallKind::DrawPrimitive) continue;
            ++draws;
            EXPECT_EQ(c.c % 3, 0u);
            const auto* v = reinterpret_cast<const float*>(c.data.data());
            for (std::size_t i = 0; i < c.data.size() / 4; ++i)
                if ((i % 10) < 4 || (i % 10) >= 6) {
                    EXPECT_FALSE(std::isnan(v[i])) << i;
                }
        }
        EXPECT_GT(draws, 0);
    }

    void MoveCamera(const CVector3& to, float yawDegrees) {
        const float half = 0.5f * yawDegrees * 3.14159265f / 180.0f;
        camera.frame.SetPosition(*RootTransform, to);
        camera.frame.SetRotation(*RootTransform, CQuaternion{0, std::sin(half), 0, std::cos(half)});
    }
};

TEST_F(SceneImageTest, FrontViewMatchesItsReference) {
    ForReferenceAndShippedFamilies([&] {
        RenderFrame();
        CheckDrawCalls();
        const std::vector<uint16_t> frame = BackBuffer();
        // The room encloses the camera: the near-clipped walls leave no pixel uncovered.
        int black = 0;
        for (uint16_t p : frame)
            black += (p & 0x7FFF) == 0;
        EXPECT_EQ(black, 0);
        ReferenceImage::Check(frame, "scene_front.tga");
    });
}

TEST_F(SceneImageTest, MovedViewMatchesItsReference) {
    MoveCamera({-3, -1, -6}, 20.0f);
    ForReferenceAndShippedFamilies([&] {
        RenderFrame();
        CheckDrawCalls();
        ReferenceImage::Check(BackBuffer(), "scene_moved.tga");
    });
}

TEST_F(SceneImageTest, UntexturedBlockMovesAsTheCameraProjectsIt) {
    RenderFrame({"room", "block"});
    double x0, y0, x1, y1;
    int n0, n1;
    ASSERT_TRUE(PaintCentroid(BackBuffer(), x0, y0, n0));
    // The block's centre in camera space, before and after the camera moves 1 unit right and 2 nearer.
    CVector3 centre, a, b;
    TransformPointBetween(centre, camera.frame, *nodes.at("block"), CVector3{0, 0, 0});
    camera.Project(a, centre);
    MoveCamera({1, 0, -6}, 0.0f);
    RenderFrame({"room", "block"});
    ASSERT_TRUE(PaintCentroid(BackBuffer(), x1, y1, n1));
    TransformPointBetween(centre, camera.frame, *nodes.at("block"), CVector3{0, 0, 0});
    camera.Project(b, centre);
    // Nearer: bigger; moved right: the block goes left less than a pure zoom would put it.
    EXPECT_GT(n1, n0);
    EXPECT_NEAR(x1 - x0, b.x - a.x, 6.0);
    EXPECT_NEAR(y1 - y0, b.y - a.y, 6.0);
    EXPECT_NEAR(x0, a.x, 8.0);
    EXPECT_NEAR(y0, a.y, 8.0);
}

TEST_F(SceneImageTest, PaneBlendsHalfOfItsColourOverWhatIsBehind) {
    RenderFrame({"room", "block"});
    const std::vector<uint16_t> without = BackBuffer();
    RenderFrame();
    const std::vector<uint16_t> with = BackBuffer();
    // The pane spans x -3..3, y -2..2 at z = 0, 8 units in front of the camera.
    const int x0 = static_cast<int>(320 - 3 * camera.scaleX / 8) + 2,
              x1 = static_cast<int>(320 + 3 * camera.scaleX / 8) - 2;
    const int y0 = static_cast<int>(240 - 2 * camera.scaleY / 8) + 2,
              y1 = static_cast<int>(240 + 2 * camera.scaleY / 8) - 2;
    const Rgb pane{0x33, 0x66, 0xFF};
    int checked = 0, bad = 0;
    for (int y = y0; y <= y1; y += 3)
        for (int x = x0; x <= x1; x += 3) {
            const Rgb behind = ReferenceImage::Widen(without[static_cast<std::size_t>(y) * WIDTH + x]);
            const Rgb seen = ReferenceImage::Widen(with[static_cast<std::size_t>(y) * WIDTH + x]);
            const Rgb expected{(pane.r + behind.r) / 2, (pane.g + behind.g) / 2, (pane.b + behind.b) / 2};
            ++checked;
            if (std::abs(seen.r - expected.r) > 12 || std::abs(seen.g - expected.g) > 12 ||
                std::abs(seen.b - expected.b) > 12)
                ++bad;
        }
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(bad, 0);
    // Outside the pane nothing changes.
    EXPECT_EQ(with[5 * WIDTH + 5], without[5 * WIDTH + 5]);
    EXPECT_EQ(with[470 * WIDTH + 630], without[470 * WIDTH + 630]);
}

} // namespace
} // namespace Zarngen
