// Level 11 of the built show at 640 x 480 on the null display with the entity passes in view: the
// reflecting glass of room AA, the hero on its ground shadow and its environment pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "frontend/menu/option_flags.h"
#include "game/combat/hero_weapons.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/level_scene.h"
#include "game/data/obj_anims.h"
#include "game/data/object_slots.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/hero_record.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"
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
    float pitch = 0.0f; // below 0 looks down
};
const Pose kFacingMirror{{-1250.0f, -150.0f, -2250.0f}, 0.0f}; // AA, the glass 540 units ahead
// AA, 200 units in front of the hero where the show starts it (-1542, 0, -2303), looking at it.
const Pose kFacingHero{{-1542.0f, -150.0f, -2100.0f}, 3.1415927f, -0.3f};
// Over the hero's shoulder towards the glass.
const Pose kBehindHero{{-1450.0f, -200.0f, -2550.0f}, 0.25f, -0.1f};
// The hero's head from above, close.
const Pose kOverHerosHead{{-1542.0f, -260.0f, -2220.0f}, 3.1415927f, -0.6f};

constexpr std::uint32_t OPTION_SHADOWS = 0x08;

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
        CQuaternion tilt;
        tilt.SetAxisAngle(CVector3{1.0f, 0.0f, 0.0f}, pose.pitch);
        record.Frame().Rotate(record.Frame(), tilt);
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
    // The lights a character selects fade in view by view: drawn until they are nearly full.
    void SettleLights(const Pose& pose) {
        for (int n = 0; n < 60; ++n)
            OnAir(pose);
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

struct Rect {
    int left = 640, top = 480, right = -1, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// The rectangle around the pixels that differ (empty when none does).
Rect ChangedBounds(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b) {
    Rect r;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (a[static_cast<std::size_t>(y) * 640 + x] != b[static_cast<std::size_t>(y) * 640 + x]) {
                r.left = std::min(r.left, x);
                r.right = std::max(r.right, x);
                r.top = std::min(r.top, y);
                r.bottom = std::max(r.bottom, y);
            }
    return r;
}

int Channel(std::uint16_t p, int shift) {
    return (p >> shift) & 31;
}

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

TEST_F(EntityPictureTest, TheHeroStandsWholeOnItsSoftShadow) {
    SettleLights(kFacingHero);
    Perso& hero = TabPerso[0];
    ASSERT_TRUE(IsCharacterActive(hero));
    ASSERT_EQ(hero.ShadowMode, 3);
    OptionFlags |= OPTION_SHADOWS;
    const std::vector<std::uint16_t> shown = OnAir(kFacingHero);
    ASSERT_EQ(EntityCounts.bodies, 1);
    ASSERT_EQ(EntityCounts.shadows, 1);
    Reference::Check(shown, "level11_character.tga", kFrame);

    // The body: a standing figure straight ahead, as tall as the hero's box, not a heap at its feet.
    OptionFlags &= ~OPTION_SHADOWS;
    const std::vector<std::uint16_t> unshadowed = OnAir(kFacingHero);
    hero.Flags &= ~F_VISIBLE;
    const std::vector<std::uint16_t> empty = OnAir(kFacingHero);
    hero.Flags |= F_VISIBLE;
    const Rect body = ChangedBounds(empty, unshadowed);
    EXPECT_GT(body.Height(), 180) << "top " << body.top << " bottom " << body.bottom;
    EXPECT_LT(body.Width(), body.Height());
    EXPECT_LT(std::abs((body.left + body.right) / 2 - 320), 20);
    // Lit by the light over it once that faded in: its upper faces are not a black cut-out.
    int lit = 0;
    for (int y = body.top; y <= body.bottom; ++y)
        for (int x = body.left; x <= body.right; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * 640 + x;
            lit += empty[i] != unshadowed[i] && Channel(unshadowed[i], 0) > 4;
        }
    EXPECT_GT(lit, 150);

    // The shadow: around the feet, only darkening what lies under it, the floor still showing.
    const Rect patch = ChangedBounds(unshadowed, shown);
    ASSERT_GT(patch.Width(), 10);
    EXPECT_GT(patch.top, (body.top + body.bottom) / 2 - 20);
    EXPECT_GT(patch.bottom, body.bottom);
    int darker = 0, brighter = 0, blackened = 0;
    for (int y = patch.top; y <= patch.bottom; ++y)
        for (int x = patch.left; x <= patch.right; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * 640 + x;
            if (unshadowed[i] == shown[i]) continue;
            ++darker;
            for (int shift : {0, 5, 10}) {
                brighter += Channel(shown[i], shift) > Channel(unshadowed[i], shift);
                blackened += Channel(unshadowed[i], shift) > 8 && Channel(shown[i], shift) == 0;
            }
        }
    EXPECT_GT(darker, 40);
    EXPECT_EQ(brighter, 0);
    EXPECT_EQ(blackened, 0);
}

TEST_F(EntityPictureTest, TheEnvironmentPassRedrawsTheHerosBody) {
    SettleLights(kOverHerosHead);
    Perso& hero = TabPerso[0];
    ASSERT_NE(hero.EnvMaterial, nullptr);
    const std::vector<std::uint16_t> shown = OnAir(kOverHerosHead);
    ASSERT_EQ(EntityCounts.envPasses, 1);
    Reference::Check(shown, "level11_environment.tga", kFrame);

    Zarngen::Material* env = hero.EnvMaterial;
    hero.EnvMaterial = nullptr;
    const std::vector<std::uint16_t> plain = OnAir(kOverHerosHead);
    hero.EnvMaterial = env;
    EXPECT_EQ(EntityCounts.envPasses, 0);
    hero.Flags &= ~F_VISIBLE;
    const std::vector<std::uint16_t> empty = OnAir(kOverHerosHead);
    hero.Flags |= F_VISIBLE;
    // The second pass lies over the body and changes it.
    const Rect body = ChangedBounds(empty, plain);
    const Rect pass = ChangedBounds(plain, shown);
    ASSERT_GT(pass.Width(), 0);
    EXPECT_GE(pass.left, body.left);
    EXPECT_LE(pass.right, body.right);
    EXPECT_GE(pass.top, body.top);
    EXPECT_LE(pass.bottom, body.bottom);
    EXPECT_GT(Changed(plain, shown, body.left, body.top, body.right, body.bottom), 200);
}

// A fire emitter of the show (effect 30, a particle cloud) burning 70 units ahead of the camera.
TEST_F(EntityPictureTest, AFireEmitterShowsItsParticleCloud) {
    constexpr std::uint32_t kMirrors = 0x200;
    OptionFlags &= ~kMirrors;
    const std::vector<std::uint16_t> plain = OnAir(kFacingMirror);
    Zarngen::CTransform at;
    at.SetPosition(*Zarngen::RootTransform, CVector3{-1250.0f, -140.0f, -2180.0f});
    const int e = SpawnSfx(30, -1, -1, "AA", &at, -1.0f, "");
    ASSERT_GE(e, 0);
    ASSERT_EQ(TabSfx[e].kind, 6);
    for (int n = 0; n < 30; ++n)
        UpdateAllSfxEmitters();
    const std::vector<std::uint16_t> shown = OnAir(kFacingMirror);
    const int quads = EntityCounts.particleQuads[0] + EntityCounts.particleQuads[1] +
                      EntityCounts.particleQuads[2] + EntityCounts.particleQuads[3];
    EXPECT_GT(quads, 5);
    Reference::Check(shown, "level11_particles.tga", kFrame);
    KillSfxEmitter(e);

    // The cloud stands around the emitter, straight ahead, and covers a fair patch.
    const Rect cloud = ChangedBounds(plain, shown);
    ASSERT_GT(cloud.Width(), 0);
    EXPECT_LT(std::abs((cloud.left + cloud.right) / 2 - 320), 60);
    EXPECT_LT(cloud.Width(), 400);
    EXPECT_GT(Changed(plain, shown, 0, 0, 639, 479), 400);
}

// The hero turned to face the glass with the pistol drawn: the aim laser runs from the pistol to
// the glass and bounces back into the room, red over it, its far ends fading out.
TEST_F(EntityPictureTest, TheAimLaserRunsFromThePistolToTheGlassAndBounces) {
    constexpr std::uint32_t kMirrors = 0x200;
    OptionFlags &= ~kMirrors;
    Perso& hero = TabPerso[0];
    CQuaternion turn;
    turn.SetAxisAngle(CVector3{0.0f, 1.0f, 0.0f}, 0.458f + 3.14159265f);
    hero.Root.SetRotation(*Zarngen::RootTransform, turn);
    // The pistol in the hand: the aim starts at its muzzle (a weapon number set alone would aim
    // from a model left at the world's origin).
    DrawRuzeWeapon();
    UpdateHeroAimTarget();
    ASSERT_EQ(HeroRecords[0].HitKind, RAY_LEVEL);
    EXPECT_NEAR(HeroRecords[0].AimStart.x, -1512.0f, 30.0f);
    EXPECT_NEAR(HeroRecords[0].AimEnd.z, -1706.0f, 2.0f) << "the aim lands on the glass";
    const int glass = HeroRecords[0].HitSlot;
    ASSERT_GE(glass, 0);
    ASSERT_LT(static_cast<std::size_t>(glass), LevelCollisionRoot.parts.size());
    EXPECT_EQ(LevelCollisionRoot.parts[static_cast<std::size_t>(glass)].name, "AA_MIR2");
    EXPECT_NE(LevelCollisionRoot.parts[static_cast<std::size_t>(glass)].tag &
                  static_cast<std::int32_t>(TAG_MIR),
              0);
    // Every aim spot spawns a real-time light while the game runs, and one live real-time light
    // relights the Gouraud rooms from itself alone: the pictures are taken paused.
    GamePaused = 1;
    const std::vector<std::uint16_t> shown = OnAir(kBehindHero);
    EXPECT_GE(EntityCounts.laserSegments, 2) << "the beam bounces on the glass";
    Reference::Check(shown, "level11_laser.tga", kFrame);

    hero.DrawnWeapon = -1;
    const std::vector<std::uint16_t> plain = OnAir(kBehindHero);
    hero.DrawnWeapon = hero.DefaultWeapon;
    GamePaused = 0;
    EXPECT_EQ(EntityCounts.laserSegments, 0);
    // What the beam adds is red: red gains on green, never loses (towards a transparent end the
    // beam's colour fades to black with its alpha, so red alone may fall a step).
    int redder = 0, other = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == plain[i]) continue;
        const int before = Channel(plain[i], 10) - Channel(plain[i], 5);
        const int after = Channel(shown[i], 10) - Channel(shown[i], 5);
        if (after > before)
            ++redder;
        else if (after < before)
            ++other;
    }
    EXPECT_GT(redder, 20);
    EXPECT_LT(other, redder / 10);
}

} // namespace
} // namespace Brask
