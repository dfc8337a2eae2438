// One camera's picture on the null display: the room tag string, the portal walk on tables built
// here, the fog-layer tint, the room test, DrawScene's scenes and fog, and RenderViews' rows.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/direct3d.h"
#include "engine/core/matrix3.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_part.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/screen_rect.h"
#include "frontend/menu/option_flags.h"
#include "game/combat/real_time_lights.h"
#include "game/data/archive_set.h"
#include "game/data/level_scene.h"
#include "game/data/level_scene_build.h"
#include "game/session/perso.h"
#include "game/view/camera_noise.h"
#include "game/view/cameras.h"
#include "game/view/mesh_drawing.h"
#include "game/view/room_geometry.h"
#include "game/view/room_portals.h"
#include "game/view/scene_drawing.h"
#include "game/view/scene_passes.h"
#include "game/view/view_rows.h"
#include "game/view/views.h"
#include "platform/display/display_config.h"
#include "platform/display/draw3d.h"
#include "platform/display/rasterizer.h"
#include "tests/engine/render/instance_mesh.h"
#include "tests/game/view/scene_fixture.h"
#include "tools/show/mesh_builder.h"

namespace Brask {
namespace {

using Zarngen::CDirect3DViewport;
using Zarngen::ClipRect;
using Zarngen::CVector3;
using Zarngen::MeshPart;
using K = platform::DeviceCallKind;

using test::Rect;
using test::Same;

// ---- the room tag string -------------------------------------------------------------------

TEST(GlobalTagStringTest, AppendsEveryEntryAndStaysBoundedWhenFull) {
    // The string is a global that outlives a test, so it is reset before use. A reset string holds
    // the three-character prefix, and each room accepted adds two letters and a dash.
    ResetGlobalTagString();
    EXPECT_STREQ(GlobalTagString, "XX-");
    // "BBPART" is cut to its first two letters.
    for (const char* room : {"AA", "BBPART", "AA", "A", ""})
        AppendRoomTag(room);
    EXPECT_STREQ(GlobalTagString, "XX-AA-BB-AA-"); // duplicates kept, short names add nothing

    // 60 entries over 12 rooms: the string never passes 151 characters and every room stays listed.
    ResetGlobalTagString();
    // Kept in full, 60 entries would take 3 + 60 x 3 = 183 characters, so this loop does run into
    // the limit. The 12 rooms first appear within the first 39 characters.
    std::vector<std::string> rooms;
    for (int i = 0; i < 12; ++i)
        rooms.push_back(std::string{static_cast<char>('A' + i), 'R'});
    for (int n = 0; n < 60; ++n)
        AppendRoomTag(rooms[static_cast<std::size_t>(n) % rooms.size()]);
    EXPECT_LE(std::strlen(GlobalTagString), 151u);
    EXPECT_EQ(GlobalTagString[151], 0);
    for (const std::string& room : rooms)
        EXPECT_TRUE(GlobalTagsContain(room)) << room;

    // 60 distinct rooms: what does not fit is dropped, nothing is written past the buffer.
    ResetGlobalTagString();
    // Room n is spelled in base 26: n = 46 gives "BU", n = 49 gives "BX".
    for (int n = 0; n < 60; ++n)
        AppendRoomTag(std::string{static_cast<char>('A' + n / 26), static_cast<char>('A' + n % 26)});
    // The prefix and 49 entries make 3 + 49 x 3 = 150 characters; a further entry would need 153.
    // Entries 0 to 48 therefore fit, and "BX", entry 49, is the first one dropped.
    EXPECT_EQ(std::strlen(GlobalTagString), 150u);
    EXPECT_TRUE(GlobalTagsContain("BU"));
    EXPECT_FALSE(GlobalTagsContain("BX"));
    ResetGlobalTagString();
}

// Right and bottom belong to the rectangle, so two rectangles that meet at x = 100 share a column
// one pixel wide, while a left edge of 101 misses it. The overlap takes the greater left and top
// and the smaller right and bottom: in the last case 30, 10, 50, 20.
TEST(ClipOverlapTest, InclusiveEdges) {
    struct Case {
        ClipRect a, b;
        bool overlap;
        ClipRect result;
    };
    const Case cases[] = {
        {Rect(0, 0, 639, 479), Rect(100, 50, 200, 150), true, Rect(100, 50, 200, 150)},
        {Rect(0, 0, 100, 100), Rect(100, 20, 300, 40), true, Rect(100, 20, 100, 40)}, // shared edge
        {Rect(0, 0, 100, 100), Rect(101, 0, 300, 100), false, {}},
        {Rect(0, 0, 100, 100), Rect(50, 101, 60, 200), false, {}},
        {Rect(10, 10, 50, 50), Rect(30, 0, 80, 20), true, Rect(30, 10, 50, 20)},
    };
    for (const Case& c : cases) {
        ClipRect r{};
        EXPECT_EQ(OverlapClipRects(c.a, c.b, r), c.overlap);
        // The rectangle is compared only on overlap; what the call leaves in it otherwise is not
        // fixed by this test.
        if (c.overlap) {
            EXPECT_TRUE(Same(r, c.result));
        }
    }
}

// Letters after the second are ignored, and a name of one letter matches nothing, even when that
// letter agrees.
TEST(RoomCodeTest, OnlyTwoLettersCompared) {
    EXPECT_TRUE(RoomCodeMatches("XX", "XXAB"));
    EXPECT_TRUE(RoomCodeMatches("XX", "XX"));
    EXPECT_FALSE(RoomCodeMatches("XY", "XXAB"));
    EXPECT_FALSE(RoomCodeMatches("XX", "X"));
}

// ---- the fog-layer tint --------------------------------------------------------------------

TEST(FogLayerTintTest, ColourBySightLineBelowTheLayer) {
    // The tint is black up to a sight line of 30 units, then rises evenly to the full colour at
    // 200, with the alpha kept at FF.
    const std::uint32_t k = 0xFF00FF00;
    EXPECT_EQ(FogLayerTintColour(0.0f, k), 0xFF000000u);
    EXPECT_EQ(FogLayerTintColour(29.9f, k), 0xFF000000u);
    EXPECT_EQ(FogLayerTintColour(100.0f, k), 0xFF006900u); // 255 x 70 / 170 = 105
    EXPECT_EQ(FogLayerTintColour(200.5f, k), k);
    // (115 - 30) / 170 is one half, so each colour channel is halved: 80 to 40, 40 to 20, C0 to
    // 60.
    EXPECT_EQ(FogLayerTintColour(115.0f, 0xFF8040C0), 0xFF402060u);

    // Up is negative y here, so the eye at -1000 is above the layer at -740 and the one at -700 is
    // below it.
    const CVector3 layer{0.0f, -740.0f, 0.0f}, up{0.0f, -1.0f, 0.0f};
    const CVector3 eyeAbove{0.0f, -1000.0f, 0.0f};
    // Camera above: a vertex above the layer gets none; one 100 below the crossing gets K x 70/170.
    EXPECT_EQ(FogLayerVertexColour(eyeAbove, {0.0f, -800.0f, 0.0f}, layer, up, true, k), 0xFF000000u);
    // The sight line crosses the layer at -740 and ends at -640: of its 360 units only the last
    // 100 count.
    EXPECT_EQ(FogLayerVertexColour(eyeAbove, {0.0f, -640.0f, 0.0f}, layer, up, true, k), 0xFF006900u);
    // Camera below: the whole sight line counts.
    const CVector3 eyeBelow{0.0f, -700.0f, 0.0f};
    // Eye and vertex are at the same height, 100 units apart, which gives the same 105 as above.
    EXPECT_EQ(FogLayerVertexColour(eyeBelow, {0.0f, -700.0f, 100.0f}, layer, up, false, k), 0xFF006900u);
}

// ---- the walk and the drawing on the null display ------------------------------------------

class SceneDrawingTest : public test::SceneTest {};

// The walk starts from the room of the camera record, "AA" from the fixture, with the room tables
// empty. No portal leads into the start room, and its path entry is "?".
TEST_F(SceneDrawingTest, RoomWithoutRecordSeesOnlyItself) {
    DrawRoomsThroughPortals();
    EXPECT_EQ(Visited(), (std::vector<std::string>{"AA"}));
    EXPECT_STREQ(GlobalTagString, "XX-AA-");
    EXPECT_EQ(PortalPath, (std::vector<std::string>{"?"}));
}

// The fixture links the portal in both rooms, so BB also has a way to AA through it. The walk must
// not take it, or AA would be listed again.
TEST_F(SceneDrawingTest, TwoRoomsThroughOnePortalWithoutWayBack) {
    Portal("AA_ENC_BB", "AA", "BB", {0.0f, 0.0f, 0.0f});
    RoomObjects["BB"].push_back({0, &Node("BB_PART1", {0.0f, 0.0f, 5.0f})});
    RoomObjects["BB"].push_back({1, &Node("BB_PART2", {0.0f, 0.0f, -50.0f})}); // behind the camera
    DrawRoomsThroughPortals();
    ASSERT_EQ(Visited(), (std::vector<std::string>{"AA", "BB"}));
    EXPECT_TRUE(Same(VisitedRooms[0].rect, Rect(0, 0, 639, 479)));
    const ClipRect portal = ScreenOf(*PortalTable["AA_ENC_BB"].node);
    // The portal is much narrower than the view, so the next check cannot pass with the whole
    // screen as BB's rectangle.
    EXPECT_LT(portal.right - portal.left, 200);
    EXPECT_TRUE(Same(VisitedRooms[1].rect, portal));
    ASSERT_EQ(VisibleObjects.size(), 1u);
    EXPECT_EQ(VisibleObjects[0].entry.position, 0);
    // A visible object carries the rectangle its room is seen through, not its own outline on the
    // screen.
    EXPECT_TRUE(Same(VisibleObjects[0].rect, portal));
    EXPECT_STREQ(GlobalTagString, "XX-AA-BB-");
}

TEST_F(SceneDrawingTest, ClosedAbsentAndHiddenPortalsLeadNowhere) {
    Portal("AA_ENC_BB", "AA", "BB", {0.0f, 0.0f, 0.0f}, 0); // closed
    Portal("AA_ENC_CC", "AA", "CC", {0.0f, 0.0f, -40.0f});  // behind the camera
    Portal("AA_ENC_DD", "AA", "DD", {5000.0f, 0.0f, 0.0f}); // off the screen
    RoomTable["AA"].links["AA_ENC_EE"] = "EE";              // no portal record
    DrawRoomsThroughPortals();
    EXPECT_EQ(Visited(), (std::vector<std::string>{"AA"}));
    // Only this portal changes, so the second walk shows that the flag alone kept BB out, while
    // the other three still lead nowhere.
    PortalTable["AA_ENC_BB"].open = 1;
    VisitedRooms.clear();
    DrawRoomsThroughPortals();
    EXPECT_EQ(Visited(), (std::vector<std::string>{"AA", "BB"}));
}

TEST_F(SceneDrawingTest, DepthFirstInPortalNameOrderAndRoomsEnteredTwice) {
    // AA pushes BB, then CC. CC is taken off first and has no further room to offer; BB follows
    // and leads to DD, whose portal stands behind BB's on the same side of the view.
    Portal("AA_ENC_BB", "AA", "BB", {-2.0f, 0.0f, 0.0f});
    Portal("AA_ENC_CC", "AA", "CC", {2.0f, 0.0f, 0.0f});
    Portal("BB_ENC_DD", "BB", "DD", {-2.0f, 0.0f, 5.0f});
    DrawRoomsThroughPortals();
    // The last pushed (the greatest name) is entered first.
    EXPECT_EQ(Visited(), (std::vector<std::string>{"AA", "CC", "BB", "DD"}));

    // Two portals into the same room: entered twice, once per portal rectangle.
    // The camera and the device keep the last room's rectangle: start again from the whole view.
    ClearTables();
    ResetGlobalTagString();
    CDirect3DViewport::Viewport(Rect(0, 0, 639, 479));
    Portal("AA_ENC_BB1", "AA", "BB", {-2.0f, 0.0f, 0.0f});
    Portal("AA_ENC_BB2", "AA", "BB", {2.0f, 0.0f, 0.0f});
    RenderCamera->SetViewport(Rect(0, 0, 639, 479));
    // Both rectangles are measured before the walk, because the walk leaves the camera narrowed to
    // the last room and ScreenOf clips against that camera.
    const ClipRect first = ScreenOf(*PortalTable["AA_ENC_BB1"].node);
    const ClipRect second = ScreenOf(*PortalTable["AA_ENC_BB2"].node);
    DrawRoomsThroughPortals();
    ASSERT_EQ(Visited(), (std::vector<std::string>{"AA", "BB", "BB"}));
    // BB2 is pushed last and so entered first, which puts the second portal's rectangle ahead of
    // the first's.
    EXPECT_TRUE(Same(VisitedRooms[1].rect, second));
    EXPECT_TRUE(Same(VisitedRooms[2].rect, first));
    EXPECT_STREQ(GlobalTagString, "XX-AA-BB-BB-");
}

TEST_F(SceneDrawingTest, CameraRoomFromTheHeroOnlyWhileEmpty) {
    // Three bytes copy the two letters and the terminator.
    std::memcpy(TabPerso[CurrentHeroForm].Room, "HH", 3);
    CameraRecord& record = TabCamera[1];
    UpdateCameraRoom(record, CVector3{0.0f, 0.0f, 0.0f});
    EXPECT_STREQ(record.room, "AA"); // no hit: the earlier room stays
    // A zero first byte is what makes the room count as empty, and only then is the hero's room
    // taken.
    record.room[0] = 0;
    UpdateCameraRoom(record, CVector3{0.0f, 0.0f, 0.0f});
    EXPECT_STREQ(record.room, "HH");
    // The hero table is global, so the room is wiped for the tests that follow.
    std::memset(TabPerso[CurrentHeroForm].Room, 0, 3);
}

// Probes in order: down, then ahead, behind, and the four rays that also go down; the first hit
// names the room.
TEST_F(SceneDrawingTest, CameraRoomFromTheFirstProbeThatHits) {
    struct Box {
        const char* name;
        CVector3 lo, hi;
    };
    // Positive y is down: this slab lies 100 units under the camera.
    const Box floor{"BB_PART1", {-500, 100, -500}, {500, 120, 500}};
    const Box ahead{"CC_PART1", {-100, -100, 200}, {100, 100, 300}};
    const Box behind{"DD_PART1", {-100, -100, -300}, {100, 100, -200}};
    // Seen from the origin, this box spans slopes of about 0.9 to 1.1 down per unit ahead. The
    // vertical and the level probes miss it; a ray descending at about 45 degrees hits it.
    const Box belowAhead{"EE_PART1", {-100, 1900, 2000}, {100, 2200, 2100}};
    struct Case {
        std::vector<Box> boxes;
        const char* room;
    };
    // Each row drops the box that won the row before, so the next probe in order decides. The
    // second row lists the box behind before the one ahead, so the answer cannot come from the
    // order of insertion.
    const Case cases[] = {
        {{floor, ahead, behind, belowAhead}, "BB"},
        {{behind, ahead, belowAhead}, "CC"},
        {{behind, belowAhead}, "DD"},
        {{belowAhead}, "EE"},
    };
    for (const Case& c : cases) {
        ReleaseLevel();
        for (const Box& box : c.boxes) {
            BraskShow::MeshBuilder builder(box.name);
            builder.Box(box.lo, box.hi, builder.Material("wall"), 100.0f);
            const Zarngen::DbMesh source = builder.Finish();
            // The part appended below points at this record, so mesh, bounds and tree are built in
            // the table's own entry rather than in a local copy.
            CollisionMesh& record = LevelCollisionMeshes.Insert(source.name).first->second;
            Zarngen::CRenderMesh::BuildFromDb(source, record.mesh, 1);
            record.bounds = source.bounds;
            Zarngen::BuildBoxTree(source, record.tree, LEVEL_TREE_LEAF);
            Zarngen::CQuaternion rotation;
            LevelCollisionRoot
                .Append(CollisionPart(&record, LevelCollisionRoot, source.name, rotation, CVector3{0, 0, 0},
                                      1.0f))
                .tag = static_cast<std::int32_t>(TAG_COL | TAG_DISP);
        }
        // The instance boxes are gathered once the parts are all appended, and the upper tree is
        // then built from those boxes; the order matters.
        BuildInstanceBoxes(LevelCollisionRoot, LevelInstanceBoxes, LevelInstancePairs);
        Zarngen::BuildBoxTreeFromBoxes(LevelInstanceBoxes, LevelInstanceTree, LEVEL_TREE_LEAF);
        // No case expects "AA", so a probe that finds nothing would leave this value and fail the
        // check.
        std::memcpy(TabCamera[1].room, "AA", 3);
        // Without a rotation the camera looks along positive z, which is what makes the boxes lie
        // ahead and behind.
        TabCamera[1].Frame().SetRotation(*Zarngen::RootTransform, Zarngen::CQuaternion{});
        UpdateCameraRoom(TabCamera[1], CVector3{0.0f, 0.0f, 0.0f});
        EXPECT_STREQ(TabCamera[1].room, c.room);
    }
    ReleaseLevel();
}

TEST_F(SceneDrawingTest, DrawSceneBeginsAndEndsTwoScenesAndFogsOnlyForWordOne) {
    struct Case {
        int fogOn;
        int fogEnables;
    };
    // Fog needs exactly 1: the value 2 is also non-zero but must leave it off.
    for (const Case c : {Case{1, 1}, Case{2, 0}, Case{0, 0}}) {
        TabCamera[1].fogOn = c.fogOn;
        TabCamera[1].fogStart = 100.0f;
        TabCamera[1].fogEnd = 1000.0f;
        TabCamera[1].noise.reset();
        Zarngen::DirectXRegistry.device->ClearCalls();
        DrawScene(1);
        EXPECT_EQ(CountCalls(K::BeginScene), 2) << c.fogOn;
        EXPECT_EQ(CountCalls(K::EndScene), 2) << c.fogOn;
        EXPECT_EQ(CountState(platform::RenderStateId::FogEnable, 1), c.fogEnables) << c.fogOn;
        EXPECT_EQ(FogOn, c.fogOn == 1 ? 1 : 0);
        if (c.fogOn == 1) {
            // The renderer keeps the fog distances as reciprocals: 1 / 100 = 0.01 and 1 / 1000 =
            // 0.001. The scale spreads 255 steps over their difference, 0.009.
            EXPECT_FLOAT_EQ(Zarngen::MeshRenderer.fogNear, 0.01f);
            EXPECT_FLOAT_EQ(Zarngen::MeshRenderer.fogFar, 0.001f);
            EXPECT_FLOAT_EQ(Zarngen::MeshRenderer.fogScale, 255.0f / 0.009f);
        }
    }
}

TEST_F(SceneDrawingTest, RenderViewsDrawsRowZeroAndShownMonitorsButNeverRowOne) {
    for (int row = 0; row < MAX_VIEW_ROWS; ++row)
        TabMonitor[row].state = 0;
    SetDefaultViewRows();
    LayoutViewRows();
    for (int row = 1; row < MAX_VIEW_ROWS; ++row) {
        TabMonitor[row].camera = 1;
        // Row 1 is switched on like rows 2 and 3, so its absence from the picture is due to its
        // number and not to its state.
        TabMonitor[row].state = (row == 1 || row == 2 || row == 3) ? 1 : 0;
    }
    TabMonitor[0].camera = 1;
    TabMonitor[0].state = 1;
    OptionFlags = 0x0A;
    // The quake offset of 5 units must not remain in the camera's position after the views are
    // drawn; the comparison of x below checks that.
    Earthquake.state = 2;
    Earthquake.positionOffset = CVector3{5.0f, 0.0f, 0.0f};
    CVector3 before;
    TabCamera[1].Frame().GetPosition(before, *Zarngen::RootTransform);
    Zarngen::DirectXRegistry.device->ClearCalls();
    RenderViews();
    // Rows 0, 2 and 3 at two scenes each, then the 2D layer.
    EXPECT_EQ(CountCalls(K::BeginScene), 7);
    EXPECT_EQ(CountCalls(K::EndScene), 7);
    // The options set above must read the same after the views are drawn.
    EXPECT_EQ(OptionFlags, 0x0Au);
    CVector3 after;
    TabCamera[1].Frame().GetPosition(after, *Zarngen::RootTransform);
    EXPECT_FLOAT_EQ(after.x, before.x);
    // One "AA" per row drawn, as the rows all use camera 1: the string runs on from row to row,
    // and a drawn row 1 would add a fourth.
    EXPECT_STREQ(GlobalTagString, "XX-AA-AA-AA-");
}

} // namespace
} // namespace Brask
