// Level 11 of the built show at 640 x 480 on the null display with the entity passes in view: the
// reflecting glass of room AA.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/menu/option_flags.h"
#include "game/data/level_scene.h"
#include "game/data/obj_anims.h"
#include "game/data/object_slots.h"
#include "game/session/game_session.h"
#include "game/view/cameras.h"
#include "game/view/entity_passes.h"
#include "game/view/room_geometry.h"
#include "game/view/room_portals.h"
#include "game/view/scene_passes.h"
#include "game/view/view_rows.h"
#include "game/view/views.h"
#include "tests/support/reference_image.h"
#include "tools/play/play_harness.h"

namespace Brask {
namespace {

using Zarngen::CQuaternion;
using Zarngen::CVector3;
using Reference = Zarngen::test::ReferenceImage;

constexpr int kCamera = 6;
const Zarngen::test::ReferenceFrame kFrame{640, 480, "tests/game/view/data"};

struct Pose {
    CVector3 at;
    float yaw;
};
const Pose kFacingMirror{{-1250.0f, -150.0f, -2250.0f}, 0.0f}; // AA, the glass 540 units ahead

class EntityPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        brask_play::HarnessOptions options;
        options.width = 640;
        options.height = 480;
        harness = std::make_unique<brask_play::PlayHarness>(options);
        ASSERT_TRUE(harness->StartNewGame()) << harness->Result();
        ASSERT_TRUE(harness->RunFrames(2)) << harness->Result();
        ASSERT_EQ(CurrentLevel, 11);
    }
    void TearDown() override { harness.reset(); }

    static void Place(int camera, const Pose& pose) {
        CameraRecord& record = TabCamera[camera];
        record.Frame().SetPosition(*Zarngen::RootTransform, pose.at);
        CQuaternion turn;
        turn.SetAxisAngle(CVector3{0.0f, 1.0f, 0.0f}, pose.yaw);
        record.Frame().SetRotation(*Zarngen::RootTransform, turn);
        record.room[0] = 0;
        record.fogOn = 0;
    }
    std::vector<std::uint16_t> OnAir(const Pose& pose, int frame = 0) {
        Place(kCamera, pose);
        TabMonitor[0].camera = kCamera;
        for (int row = 1; row < MAX_VIEW_ROWS; ++row)
            TabMonitor[row].state = 0;
        OptionFlags = (OptionFlags & ~(OPTION_LIGHTMAPS | OPTION_GOURAUD)) | OPTION_GOURAUD;
        FrameCounter = frame;
        EntityCounts = {};
        // The views clear colour only: start each picture from a clean depth buffer.
        ClearGameWindowBlackAndDepth();
        RenderCameraView(0);
        return Frame();
    }
    std::vector<std::uint16_t> Frame() const {
        int w = 0, h = 0;
        const std::vector<std::uint32_t> picture = harness->Picture(&w, &h);
        std::vector<std::uint16_t> out(picture.size());
        for (std::size_t i = 0; i < picture.size(); ++i) {
            const std::uint32_t p = picture[i];
            out[i] = static_cast<std::uint16_t>((((p >> 19) & 31) << 10) | (((p >> 11) & 31) << 5) |
                                                ((p >> 3) & 31));
        }
        return out;
    }
    std::unique_ptr<brask_play::PlayHarness> harness;
};

// The pixels that differ inside the rectangle.
int Changed(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b, int left, int top,
            int right, int bottom) {
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            count += a[static_cast<std::size_t>(y) * 640 + x] != b[static_cast<std::size_t>(y) * 640 + x];
    return count;
}

TEST_F(EntityPictureTest, TheMirrorShowsTheRoomInsideItsRectangleOnly) {
    constexpr std::uint32_t kMirrors = 0x200;
    OptionFlags &= ~kMirrors;
    const std::vector<std::uint16_t> plain = OnAir(kFacingMirror);
    EXPECT_EQ(EntityCounts.mirrorsDrawn, 0);
    OptionFlags |= kMirrors;
    const std::vector<std::uint16_t> mirrored = OnAir(kFacingMirror);
    ASSERT_EQ(EntityCounts.mirrorsDrawn, 1);
    Reference::Check(mirrored, "level11_mirror.tga", kFrame);

    // The glass's rectangle: the depth clear holds it mirrored about the view's centre line.
    const Zarngen::ClipRect clear = EntityCounts.lastMirrorDepthClear;
    const int left = 639 - (clear.right - 1), right = 639 - clear.left;
    const int top = clear.top, bottom = clear.bottom - 1;
    ASSERT_LT(left, right);
    ASSERT_LT(top, bottom);
    // The opening behind the glass shows nothing without the pass; with it, the room fills the glass.
    const int area = (right - left + 1) * (bottom - top + 1);
    EXPECT_GT(Changed(plain, mirrored, left, top, right, bottom), area * 8 / 10);
    EXPECT_EQ(Changed(plain, mirrored, 0, 0, 639, 479), Changed(plain, mirrored, left, top, right, bottom))
        << "the reflection stays inside the glass's rectangle";
    // Drawn again over the last picture's depth, and with the other frame parity: the same reflection.
    EXPECT_EQ(Changed(mirrored, OnAir(kFacingMirror), 0, 0, 639, 479), 0);
    EXPECT_EQ(Changed(mirrored, OnAir(kFacingMirror, 1), 0, 0, 639, 479), 0);
}

} // namespace
} // namespace Brask
