// Level 11 of the built show drawn at 640 x 480 on the null display from fixed camera poses: kept
// reference pictures (Gouraud, lightmap, fog, a monitor row), and what the portal walk promises of
// any picture: both frame parities agree, a closed portal hides what lies behind it, and a room
// seen through a portal stays inside that portal's rectangle.
#include <gtest/gtest.h>

#include "game/session/perso.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frontend/menu/option_flags.h"
#include "game/data/level_scene.h"
#include "game/session/game_session.h"
#include "game/view/cameras.h"
#include "game/view/room_geometry.h"
#include "game/view/room_portals.h"
#include "game/view/view_rows.h"
#include "game/view/views.h"
#include "tests/support/reference_image.h"
#include "tools/play/play_harness.h"

namespace Brask {
namespace {

using Zarngen::CQuaternion;
using Zarngen::CVector3;
using Reference = Zarngen::test::ReferenceImage;

constexpr int kCamera = 6;  // a static camera of the level
constexpr int kMonitor = 5; // the camera of the monitor row
const Zarngen::test::ReferenceFrame kFrame{640, 480, "tests/game/view/data"};

// A camera pose: where it stands and its turn about the vertical (0 looks along +z).
struct Pose {
    CVector3 at;
    float yaw;
};
const Pose kInCC{{-400.0f, -250.0f, -1650.0f}, 0.35f};         // CC, towards the yard SU and the crate
const Pose kInAA{{-2140.0f, -420.0f, -2840.0f}, 0.7853982f};   // AA's corner, over the movement course
const Pose kInBB{{-300.0f, -250.0f, -2850.0f}, 0.0f};          // BB, towards CC through its portal
const Pose kBBToAA{{-200.0f, -250.0f, -2300.0f}, -1.5707964f}; // BB, towards AA through the door
const Pose kNorthAA{{-1350.0f, -170.0f, -1800.0f}, -2.777f};   // near AA's north wall, towards the hero

class LevelPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        brask_play::HarnessOptions options;
        options.width = 640;
        options.height = 480;
        harness = std::make_unique<brask_play::PlayHarness>(options);
        ASSERT_TRUE(harness->StartNewGame()) << harness->Result();
        ASSERT_TRUE(harness->RunFrames(2)) << harness->Result();
        ASSERT_EQ(CurrentLevel, 11);
        ASSERT_EQ(DisplayWidth, 640);
        ASSERT_EQ(DisplayHeight, 480);
    }
    void TearDown() override { harness.reset(); }

    static void Place(int camera, const Pose& pose, int fog = 0) {
        CameraRecord& record = TabCamera[camera];
        record.Frame().SetPosition(*Zarngen::RootTransform, pose.at);
        CQuaternion turn;
        turn.SetAxisAngle(CVector3{0.0f, 1.0f, 0.0f}, pose.yaw);
        record.Frame().SetRotation(*Zarngen::RootTransform, turn);
        record.room[0] = 0; // found again by the probes
        record.fogOn = fog;
        record.fogStart = 300.0f;
        record.fogEnd = 1800.0f;
        record.fogColour = 0xFF708090;
    }
    // Row 0 alone from the camera, with the lighting options and the frame parity given.
    std::vector<std::uint16_t> OnAir(const Pose& pose, std::uint32_t lighting, int frame, int fog = 0) {
        Place(kCamera, pose, fog);
        TabMonitor[0].camera = kCamera;
        OptionFlags = (OptionFlags & ~(OPTION_LIGHTMAPS | OPTION_GOURAUD)) | lighting;
        FrameCounter = frame;
        RenderCameraView(0);
        return Frame();
    }
    // The back buffer as r5g5b5.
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
    static int Differences(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += a[i] != b[i];
        return n;
    }
    // Hides every node of the rooms but those in the kept rooms' lists; the tag words to restore.
    static std::vector<std::pair<Zarngen::MeshPart*, std::uint32_t>>
    HideAllBut(const std::set<std::string>& kept) {
        std::set<Zarngen::MeshPart*> keep;
        for (const auto* table : {&RoomObjects, &RoomPortalObjects})
            for (const auto& [room, list] : *table)
                if (kept.count(room))
                    for (const RenderPair& pair : list)
                        keep.insert(pair.instance);
        std::vector<std::pair<Zarngen::MeshPart*, std::uint32_t>> saved;
        for (Zarngen::MeshPart& part : LevelRenderRoot.parts)
            if (!keep.count(&part)) {
                saved.emplace_back(&part, part.flags);
                part.flags &= ~TAG_DISP;
            }
        return saved;
    }
    static void Restore(const std::vector<std::pair<Zarngen::MeshPart*, std::uint32_t>>& saved) {
        for (const auto& [part, flags] : saved)
            part->flags = flags;
    }
    static bool Blank(const std::vector<std::uint16_t>& frame) {
        for (std::uint16_t p : frame)
            if (p != 0) return false;
        return true;
    }

    std::unique_ptr<brask_play::PlayHarness> harness;
};

TEST_F(LevelPictureTest, GouraudInRoomCC) {
    Reference::Check(OnAir(kInCC, OPTION_GOURAUD, 0), "level11_gouraud.tga", kFrame);
}

TEST_F(LevelPictureTest, LightmapInRoomAA) {
    Reference::Check(OnAir(kInAA, OPTION_LIGHTMAPS, 0), "level11_lightmap.tga", kFrame);
}

// With lightmap lighting the nodes without a lightmap are lit by the lights: every surface the
// Gouraud picture shows is there, none left black.
TEST_F(LevelPictureTest, LightmapLightingDrawsTheWholeLevel) {
    for (const Pose& pose : {kInAA, kInCC, kBBToAA}) {
        const std::vector<std::uint16_t> gouraud = OnAir(pose, OPTION_GOURAUD, 0);
        const std::vector<std::uint16_t> lightmap = OnAir(pose, OPTION_LIGHTMAPS, 0);
        int lost = 0;
        for (std::size_t i = 0; i < gouraud.size(); ++i)
            lost += gouraud[i] != 0 && lightmap[i] == 0;
        EXPECT_LT(lost, 50) << "pose at x " << pose.at.x;
    }
}

// Room AA's floor is its own texture times the lightmap: dimmer than without the lightmap
// everywhere, and much dimmer toward the room's corner, where the light pool fades.
TEST_F(LevelPictureTest, TheLightmapModulatesTheFloor) {
    const RenderPair* floor = nullptr;
    for (const RenderPair& pair : RoomObjects["AA"])
        if (pair.instance->name == "AA_PART1") floor = &pair;
    ASSERT_NE(floor, nullptr);
    ASSERT_LT(static_cast<std::size_t>(floor->position), LevelLightmapTable.size());
    const LightmapRecord* record = LevelLightmapTable[static_cast<std::size_t>(floor->position)];
    ASSERT_NE(record, nullptr);
    ASSERT_FALSE(record->faceMaterial.empty());

    const std::vector<std::uint16_t> lit = OnAir(kInAA, OPTION_LIGHTMAPS, 0);
    // The same floor with no lightmap texture handed to the renderer.
    LightmapRecord& editable = const_cast<LightmapRecord&>(*record);
    const std::vector<Zarngen::Material*> saved = editable.faceMaterial;
    std::fill(editable.faceMaterial.begin(), editable.faceMaterial.end(), nullptr);
    const std::vector<std::uint16_t> plain = OnAir(kInAA, OPTION_LIGHTMAPS, 0);
    editable.faceMaterial = saved;

    auto brightness = [](std::uint16_t p) {
        const Reference::Rgb c = Reference::Widen(p);
        return c.r + c.g + c.b;
    };
    // Floor rows near the camera: the room's corner on the left, towards the middle on the right.
    long corner = 0, cornerPlain = 0, middle = 0, middlePlain = 0;
    int brighter = 0;
    for (int y = 440; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * 640 + x;
            brighter += brightness(lit[i]) > brightness(plain[i]) + 8;
            if (x < 160) {
                corner += brightness(lit[i]);
                cornerPlain += brightness(plain[i]);
            } else if (x >= 480) {
                middle += brightness(lit[i]);
                middlePlain += brightness(plain[i]);
            }
        }
    EXPECT_EQ(brighter, 0);
    EXPECT_LT(corner * 10, cornerPlain * 8) << "the lightmap dims the floor";
    EXPECT_LT(corner * middlePlain, middle * cornerPlain) << "and more so toward the corner";
}

TEST_F(LevelPictureTest, FogFromBBIntoCC) {
    const std::vector<std::uint16_t> fogged = OnAir(kInBB, OPTION_GOURAUD, 0, 1);
    EXPECT_GT(Differences(fogged, OnAir(kInBB, OPTION_GOURAUD, 0, 0)), 10000)
        << "the fog changes the picture";
    Reference::Check(fogged, "level11_fog.tga", kFrame);
}

TEST_F(LevelPictureTest, OnAirWithAMonitorRow) {
    Place(kCamera, kInCC);
    Place(kMonitor, kInAA);
    TabMonitor[0].camera = kCamera;
    for (int row = 1; row < MAX_VIEW_ROWS; ++row)
        TabMonitor[row].state = 0;
    TabMonitor[2].camera = kMonitor;
    TabMonitor[2].state = 1;
    OptionFlags = (OptionFlags & ~(OPTION_LIGHTMAPS | OPTION_GOURAUD)) | OPTION_GOURAUD;
    FrameCounter = 0;
    RenderViews();
    Reference::Check(Frame(), "level11_monitor.tga", kFrame);
}

// The hero's camera glides from the level's origin to the hero near AA's north wall: after a second
// of play the floor fills the bottom of the on-air view, none of it left black by an earlier frame.
TEST_F(LevelPictureTest, TheHeroCameraSeesTheFloorAfterItsGlide) {
    ASSERT_TRUE(harness->RunFrames(60)) << harness->Result();
    ASSERT_EQ(TabMonitor[0].camera, 1);
    ASSERT_EQ(std::string(TabCamera[1].room), "AA");
    const std::vector<std::uint16_t> frame = Frame();
    int black = 0, total = 0;
    for (int y = 400; y < 480; ++y)
        for (int x = 140; x < 640; ++x, ++total) // right of the gauges
            black += frame[static_cast<std::size_t>(y) * 640 + x] == 0;
    EXPECT_LT(black * 50, total) << black << " of " << total << " floor pixels black";
}

TEST_F(LevelPictureTest, GouraudNearTheNorthWallOfAA) {
    OnAir(kInCC, OPTION_GOURAUD, 0);
    Reference::Check(OnAir(kNorthAA, OPTION_GOURAUD, 0), "level11_north_aa.tga", kFrame);
}

// Each view clears its depth: a picture is the same whatever the view drawn before it showed.
// Characters are hidden: their lights fade in a step with every draw.
TEST_F(LevelPictureTest, APictureDoesNotDependOnTheViewBefore) {
    for (Brask::Perso& p : Brask::TabPerso)
        p.Flags &= ~Brask::F_VISIBLE;
    struct Case {
        Pose before, pose;
        std::uint32_t lighting;
    };
    for (const Case& c : {Case{kInCC, kNorthAA, OPTION_GOURAUD}, Case{kNorthAA, kInAA, OPTION_LIGHTMAPS},
                          Case{kInBB, kInCC, 0}, Case{kInAA, kBBToAA, OPTION_GOURAUD}}) {
        SCOPED_TRACE(c.pose.at.x);
        const std::vector<std::uint16_t> alone = OnAir(c.pose, c.lighting, 0);
        EXPECT_EQ(Differences(alone, OnAir(c.pose, c.lighting, 0)), 0);
        OnAir(c.before, c.lighting, 0);
        EXPECT_EQ(Differences(alone, OnAir(c.pose, c.lighting, 0)), 0);
    }
}

TEST_F(LevelPictureTest, EvenAndOddFramesGiveTheSamePicture) {
    struct Case {
        Pose pose;
        std::uint32_t lighting;
        int fog;
    };
    const Case cases[] = {{kInCC, 0, 0},
                          {kInCC, OPTION_GOURAUD, 0},
                          {kInAA, OPTION_LIGHTMAPS, 0},
                          {kInBB, OPTION_LIGHTMAPS, 1},
                          {kInAA, OPTION_GOURAUD, 0},
                          {kInBB, OPTION_GOURAUD, 1},
                          {kBBToAA, OPTION_GOURAUD, 1}};
    for (const Case& c : cases) {
        const std::vector<std::uint16_t> even = OnAir(c.pose, c.lighting, 10, c.fog);
        const std::vector<std::uint16_t> odd = OnAir(c.pose, c.lighting, 11, c.fog);
        EXPECT_FALSE(Blank(even));
        EXPECT_EQ(Differences(even, odd), 0) << "lighting " << c.lighting << " fog " << c.fog;
    }
}

TEST_F(LevelPictureTest, AClosedPortalHidesTheRoomsBehindIt) {
    // AA_ENC_BB holds the studio's closed door, which hides what lies behind it anyway.
    struct Case {
        const char* portal;
        Pose pose;
        const char* room;
        int shown; // pixels the room behind covers at least
    };
    for (const Case& c : {Case{"BB_MEU_CC", kInBB, "BB", 1000}, Case{"CC_ENC_SU", kInCC, "CC", 300}}) {
        SCOPED_TRACE(c.portal);
        const Pose& pose = c.pose;
        PortalRecord& record = PortalTable.at(c.portal);
        record.open = 0;
        const std::vector<std::uint16_t> closed = OnAir(pose, OPTION_GOURAUD, 0);
        ASSERT_EQ(std::vector<std::string>(1, VisitedRooms.front().room), std::vector<std::string>{c.room});
        EXPECT_EQ(VisitedRooms.size(), 1u);
        record.open = 1;
        const std::vector<std::uint16_t> open = OnAir(pose, OPTION_GOURAUD, 0);
        EXPECT_GT(VisitedRooms.size(), 1u);
        EXPECT_GT(Differences(closed, open), c.shown) << "the room behind shows through the open portal";
        // Open, with every node outside the room's lists and the characters hidden: the same picture as
        // closed.
        const auto saved = HideAllBut({c.room});
        for (Brask::Perso& p : Brask::TabPerso)
            p.Flags &= ~Brask::F_VISIBLE;
        EXPECT_EQ(Differences(closed, OnAir(pose, OPTION_GOURAUD, 0)), 0);
        Restore(saved);
    }
}

TEST_F(LevelPictureTest, ARoomSeenThroughAPortalStaysInsideItsRectangle) {
    for (const char* room : {"CC", "SU"}) {
        SCOPED_TRACE(room);
        const auto saved = HideAllBut({room});
        // Nodes the room shares with the room before it are drawn there too: hide those as well.
        std::vector<std::pair<Zarngen::MeshPart*, std::uint32_t>> shared;
        for (const RenderPair& pair : RoomPortalObjects[room])
            if (pair.instance->flags & TAG_2R) {
                shared.emplace_back(pair.instance, pair.instance->flags);
                pair.instance->flags &= ~TAG_DISP;
            }
        const std::vector<std::uint16_t> frame = OnAir(std::string(room) == "CC" ? kInBB : kInCC, 0, 0);
        Restore(shared);
        Restore(saved);

        const Zarngen::RoomClipEntry* seen = nullptr;
        for (const Zarngen::RoomClipEntry& entry : VisitedRooms)
            if (entry.room == room) seen = &entry;
        ASSERT_NE(seen, nullptr);
        ASSERT_FALSE(Blank(frame));
        int outside = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (frame[static_cast<std::size_t>(y) * 640 + x] != 0 &&
                    (x < seen->rect.left || x > seen->rect.right || y < seen->rect.top ||
                     y > seen->rect.bottom))
                    ++outside;
        EXPECT_EQ(outside, 0);
        EXPECT_LT(seen->rect.right - seen->rect.left, 639);
    }
}

} // namespace
} // namespace Brask
