// The inventory's parts on their own: the camera's flights, the backdrop
// grid, the strip wipes, the selector's arrows, labels and count, and the
// lens flare's visibility and ghosts.
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_part.h"
#include "engine/render/render_mesh.h"
#include "engine/scene/db_mesh.h"
#include "frontend/inventory/backdrop_plane.h"
#include "frontend/inventory/inventory_camera.h"
#include "frontend/inventory/inventory_selector.h"
#include "frontend/inventory/lens_flare.h"
#include "frontend/inventory/strip_wipe.h"
#include "game/data/picture.h"
#include "platform/text/font.h"
#include "tests/frontend/inventory/inventory_fixture.h"
#include "tests/support/show_fonts.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::CVector3;

// Each axis is checked on its own with an absolute tolerance, so a failure names the component
// that is off. The distance between two accepted points can therefore be up to about 1.7 times the
// tolerance.
void ExpectNear(const CVector3& a, const CVector3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

using CameraTest = InventoryListTest;

// The flight is given one second. Two updates of 0.25 s bring it to its half time, where the
// position must already be final, and the later updates check that it stays there. The field of
// view is checked at the end, when it has gone from 110 to 85.
TEST_F(CameraTest, AFlightToAWeaponReachesItsPointAtHalfTimeAndHolds) {
    Carry({I_TYPE_WEAPON, I_TYPE_WEAPON, I_TYPE_WEAPON});
    InventoryChosenIndex = 1;
    InventoryCurrentRing = WeaponRing;
    InventoryCamera camera(InventoryViewCamera());
    camera.fieldOfView = 110.0f;
    camera.FocusOnSelection(1.0f);
    const CVector3 p = At(1);
    // r is the item's horizontal distance from the ring's axis. Dividing by it gives the outward
    // direction, so the camera stands 85 further out than the item and 15 lower: an item on radius
    // 110 is viewed from radius 195. The formula needs an item off the axis, which holds for a
    // weapon on its ring.
    const float r = std::sqrt(p.x * p.x + p.z * p.z);
    const CVector3 point{p.x + 85.0f * p.x / r, p.y - 15.0f, p.z + 85.0f * p.z / r};
    camera.Update(0.25f);
    camera.Update(0.25f);
    ExpectNear(camera.position, point, 1e-3f);
    // The elapsed time is now 0.75, 1.0 and then 2.0 s. The last step overshoots the duration on
    // purpose: the camera must neither run past its point nor drift.
    for (float dt : {0.25f, 0.25f, 1.0f}) {
        camera.Update(dt);
        ExpectNear(camera.position, point, 1e-3f);
        ExpectNear(camera.target, p, 1e-3f);
    }
    EXPECT_FLOAT_EQ(camera.fieldOfView, 85.0f);
    // The camera looks at the item.
    CVector3 local;
    // Moving the item from world space into the camera's own space turns "looks at it" into three
    // plain checks: no sideways offset, no vertical offset and a positive depth. Without the depth
    // check, a camera facing exactly the other way would pass too.
    Zarngen::TransformPointBetween(local, camera.camera.GetTransform(), *Zarngen::RootTransform, p);
    EXPECT_NEAR(local.x, 0.0f, 1e-2f);
    EXPECT_NEAR(local.y, 0.0f, 1e-2f);
    EXPECT_GT(local.z, 0.0f);
}

// One entry of each class is carried in the order spell, weapon, medikit, so the index in a case
// is the entry's place in that list. Index and ring must match, because the offsets are chosen by
// the ring while the point comes from the entry.
TEST_F(CameraTest, EveryRingHasItsViewingDistanceAndDrop) {
    Carry({I_TYPE_SPELL, I_TYPE_WEAPON, I_TYPE_MEDIKIT});
    const struct {
        int index, ring;
        float distance, drop;
    } cases[] = {{0, SpellRing, 70.0f, 35.0f}, {1, WeaponRing, 85.0f, 15.0f}, {2, FoundRing, 50.0f, 15.0f}};
    for (const auto& c : cases) {
        InventoryChosenIndex = c.index;
        InventoryCurrentRing = c.ring;
        InventoryCamera camera(InventoryViewCamera());
        // A flight of two seconds advanced by one second is at its half time, so a single update
        // is enough to reach the viewing point. For the spell at y = -200 with a drop of 35 this
        // means a camera height of -235.
        camera.FocusOnSelection(2.0f);
        camera.Update(1.0f);
        const CVector3 p = At(c.index);
        const float r = std::sqrt(p.x * p.x + p.z * p.z);
        ExpectNear(camera.position,
                   CVector3{p.x + c.distance * p.x / r, p.y - c.drop, p.z + c.distance * p.z / r}, 1e-3f);
    }
}

// A shadow cannot be selected, so no entry is chosen and the flight has no item to aim at. The
// target starts away from the origin to prove that the flight moved it. The finite checks matter
// because the origin has a horizontal radius of zero, and an outward direction divided by that
// radius would give NaN.
TEST_F(CameraTest, WithoutASelectionTheFlightAimsAtTheOrigin) {
    Carry({I_TYPE_SHADOW});
    SelectFirstInventoryEntry();
    InventoryCamera camera(InventoryViewCamera());
    camera.target.Set(5.0f, 5.0f, 5.0f);
    camera.FocusOnSelection(1.0f);
    camera.Update(1.0f);
    ExpectNear(camera.target, CVector3{0.0f, 0.0f, 0.0f}, 1e-5f);
    EXPECT_TRUE(std::isfinite(camera.position.x) && std::isfinite(camera.rotation[0]));
}

TEST_F(CameraTest, TheExitFlightPullsInOrOutByTheParityOfItsRandomNumber) {
    bool seen[2] = {false, false};
    // The direction of the exit flight hangs on one random number, so seeds are tried until both
    // parities have come up. The bound keeps the loop finite, and the check after it fails if one
    // branch was not reached.
    for (std::uint32_t seed = 1; seed < 20 && !(seen[0] && seen[1]); ++seed) {
        platform::GameSeed(seed);
        for (int i = 0; i < 2 * WIPE_STRIPS; ++i)
            platform::GameRandom(); // the closing wipe's strips first: their phases, then their widths
        // This number predicts the choice BuildExitFlight will make. It is right only while the
        // same count of numbers is drawn before it, so a change to the random draws of the closing
        // wipe must be followed in the loop above.
        const int odd = platform::GameRandom() % 2;
        seen[odd] = true;
        // Seeding again rewinds the generator, so that BuildExitFlight draws the same sequence
        // that was just read ahead.
        platform::GameSeed(seed);
        Inv.camera = std::make_unique<InventoryCamera>(InventoryViewCamera());
        Inv.camera->position.Set(100.0f, 20.0f, -50.0f);
        Inv.camera->target.Set(10.0f, 0.0f, 5.0f);
        Inv.camera->fieldOfView = 85.0f;
        BuildExitFlight();
        Inv.camera->Update(0.6f);
        // From the start at (100, 20, -50), the odd flight pulls x and z in to 0.3 times their
        // value, giving 30 and -15, and looks at the origin. The even flight pushes them out to
        // 1.3 times, giving 130 and -65, and looks at a point further out still, at 1.5 times: 150
        // and -75.
        if (odd) {
            ExpectNear(Inv.camera->position, CVector3{30.0f, -100.0f, -15.0f}, 1e-3f);
            ExpectNear(Inv.camera->target, CVector3{0.0f, 0.0f, 0.0f}, 1e-3f);
        } else {
            ExpectNear(Inv.camera->position, CVector3{130.0f, 0.0f, -65.0f}, 1e-3f);
            ExpectNear(Inv.camera->target, CVector3{150.0f, 10.0f, -75.0f}, 1e-3f);
        }
        EXPECT_FLOAT_EQ(Inv.camera->fieldOfView, 110.0f);
        // Inv is shared between passes and tests. Camera and wipe are dropped here so that the
        // next seed starts without leftovers.
        Inv.camera.reset();
        Inv.closingCover.reset();
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST(BackdropTest, TransposeSwapsRowsAndColumns) {
    // Nine different values make a wrong index visible: element 1 of the result must be element 3
    // of the source, the 4.
    const float m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    float t[9];
    TransposeMatrix3(t, m);
    const float expected[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(t[i], expected[i]) << i;
}

TEST(BackdropTest, RaysParallelToThePlanesStopAt10000AndFadeToBlack) {
    FrameTime = 0.0;
    BackdropPlane plane;
    // The middle row is zero, so the rotated rays have no vertical part and never meet a
    // horizontal plane. Dividing the height by that zero would give infinities, which the finite
    // check in the loop would catch.
    const float flat[9] = {1, 0, 0, 0, 0, 0, 0, 0, 1}; // every ray has dy = 0
    plane.SetRotation(flat);
    plane.BuildGrid();
    for (int i = 0; i < BACKDROP_ROWS; ++i)
        for (int j = 0; j < BACKDROP_COLUMNS; ++j) {
            const BackdropPoint& p = plane.grid[i][j];
            ASSERT_TRUE(std::isfinite(p.u) && std::isfinite(p.v)) << i << " " << j;
            EXPECT_EQ(p.red, 0.0f);
            EXPECT_EQ(p.alpha, 0.0f);
        }
    // Column 0: e = -1, so the hit lies 10000 along (-1, 1e-6, 1): u = 0.000625 x -10000.
    EXPECT_NEAR(plane.grid[0][0].u, -6.25f, 1e-3f);
    // The last row and column land exactly on the display's far corner, so the grid leaves no
    // uncovered edge.
    EXPECT_FLOAT_EQ(plane.grid[32][45].x, static_cast<float>(DisplayWidth));
    EXPECT_FLOAT_EQ(plane.grid[32][45].y, static_cast<float>(DisplayHeight));
    plane.eye.Set(0.0f, 1000.0f, 0.0f); // on the plane itself: 0 / dy, never 0 / 0
    plane.BuildGrid();
    EXPECT_TRUE(std::isfinite(plane.grid[10][10].u));
    // With the eye on the plane the hit is at the eye itself. The distance is zero, and the
    // brightness stays at its ceiling of 255.
    EXPECT_EQ(plane.grid[10][10].red, 255.0f);
}

TEST(BackdropTest, NearHitsAreBrightAndFadeWithTheSquareOfTheDistance) {
    FrameTime = 0.0;
    // The scroll is static and outlives each plane, so a value left by another test would shift
    // the texture coordinates expected below.
    BackdropPlane::scroll = 0.0f;
    BackdropPlane plane;
    plane.BuildGrid(); // identity: row 0 looks down (-1) onto y = -1000
    const BackdropPoint& corner = plane.grid[0][0];
    // The corner ray (-1, -1, 1) meets y = -1000 at (-1000, -1000, 1000), about 1732 away. The
    // first 500 units cost no brightness, which leaves s = 1232, and red comes to 255 - 19.1 =
    // 235.9.
    const float s = 1000.0f * std::sqrt(3.0f) - 500.0f;
    EXPECT_NEAR(corner.red, 255.0f - s * s * 255.0f / (4500.0f * 4500.0f), 1e-2f);
    EXPECT_NEAR(corner.u, 0.000625f * -1000.0f, 1e-5f);
    EXPECT_NEAR(corner.v, 0.000625f * 1000.0f, 1e-5f);
    // The last row looks upwards, so the hit is on the upper plane and little more than one unit
    // away. That is well inside the first 500 units, and red must be held at 255 and not rise
    // above it.
    plane.eye.Set(0.0f, 999.0f, 0.0f); // up to y = +1000 from one unit below
    plane.BuildGrid();
    EXPECT_FLOAT_EQ(plane.grid[32][22].red, 255.0f);
}

TEST(BackdropTest, TheLavaScrollWrapsAt300AndTheSmokeScrollDoesNot) {
    BackdropPlane plane;
    BackdropPlane::scroll = 299.9f;
    // Half a second moves the scroll by 0.2, so 299.9 becomes 300.1. The lava wraps this to 0.1,
    // while the smoke, started from the same value, keeps 300.1.
    FrameTime = 0.5;
    plane.BuildGrid();
    EXPECT_NEAR(BackdropPlane::scroll, 0.1f, 1e-3f);
    plane.mode = BACKDROP_SMOKE;
    BackdropPlane::scroll = 299.9f;
    plane.BuildGrid();
    EXPECT_NEAR(BackdropPlane::scroll, 300.1f, 1e-3f);
    // Scroll and frame time are shared state, and they are put back so that later tests do not
    // start with a moved texture or a running clock.
    BackdropPlane::scroll = 0.0f;
    FrameTime = 0.0;
}

// Gives each wipe test a real picture file, 64 by 150, loaded through the normal data directory.
// The fixture owns the picture and the wipes borrow a raw pointer to it, so a wipe must not
// outlive the test body.
class WipeTest : public FrontendTest {
  protected:
    void SetUp() override {
        // The base set-up comes first because the picture is written into the folder used by the
        // fixture.
        FrontendTest::SetUp();
        DataDirectory = "datas/menus/invent/";
        folder.Write("datas/menus/invent/transi.tga", PlainPicture(64, 150, 0x404040));
        picture = std::make_unique<Picture>("Transis", "transi.tga");
    }
    void TearDown() override {
        // The picture is released while the base fixture is still up, since the base teardown
        // follows it.
        picture.reset();
        FrontendTest::TearDown();
    }
    std::unique_ptr<Picture> picture;
};

TEST_F(WipeTest, A150PixelPictureGivesStripsOfHalfScaleOneEighthHigh) {
    StripWipe wipe(WIPE_COVER);
    wipe.SetPicture(picture.get());
    for (int i = 0; i < WIPE_STRIPS; ++i) {
        // At half scale the 150 pixels become 75, an eighth of a display 600 high. The eight
        // strips therefore tile the height without gaps, with centres running from 0.0625 to
        // 0.9375.
        EXPECT_FLOAT_EQ(wipe.strips[i].scaleY, 0.5f) << i;
        EXPECT_GE(wipe.strips[i].scaleX, 2.0f);
        EXPECT_LE(wipe.strips[i].scaleX, 4.5f);
        EXPECT_NEAR(wipe.strips[i].centerY, (i + 0.5f) * 0.125f, 1e-6f);
    }
    // The offset counts in display widths. A cover starts one whole display beyond its widest
    // strip, so that no strip shows before the wipe moves.
    EXPECT_FLOAT_EQ(wipe.offset, wipe.widest + 1.0f);
}

TEST_F(WipeTest, CoveringEndsFullyBlackAndUncoveringEndsClear) {
    for (int direction : {WIPE_COVER, WIPE_UNCOVER}) {
        StripWipe wipe(direction);
        wipe.SetPicture(picture.get());
        wipe.SetDuration(0.6f);
        // Six frames of 0.1 s add up to the duration of 0.6 s, which brings the wipe exactly to
        // its end.
        FrameTime = 0.1;
        for (int frame = 0; frame < 6; ++frame)
            wipe.Draw();
        // With no frame time the next draw repeats the final state without moving it. The result
        // of the first Draws() call is dropped so that the second one holds the strips of this
        // single frame.
        FrameTime = 0.0;
        Draws();
        BeginFrame();
        wipe.Draw();
        const auto draws = Draws();
        if (direction == WIPE_COVER) {
            EXPECT_NEAR(wipe.offset, 0.0f, 1e-5f);
            ASSERT_EQ(draws.size(), 9u); // the strips, then the black from the left edge
            // The bounds start far outside the display on the wrong sides, so the first vertex
            // replaces both. The last batch must then span 0 to 800, the full width, in opaque
            // black.
            float left = 1e9f, right = -1e9f;
            for (const Zarngen::BatchVertex& v : draws.back()) {
                left = std::min(left, v.x);
                right = std::max(right, v.x);
                EXPECT_EQ(v.diffuse.argb, 0xFF000000u);
            }
            EXPECT_NEAR(left, 0.0f, 0.01f);
            EXPECT_FLOAT_EQ(right, 800.0f);
        } else {
            // An uncovering wipe has to travel past the left edge by its widest strip. With a
            // shorter way, that strip's right end would still be visible, which the vertex check
            // below would report.
            EXPECT_NEAR(wipe.offset, -wipe.widest, 1e-5f);
            ASSERT_EQ(draws.size(), 8u); // no black left
            for (const auto& strip : draws)
                for (const Zarngen::BatchVertex& v : strip)
                    EXPECT_LE(v.x, 0.01f);
        }
    }
}

// The selector needs a real font to measure and draw its labels. Carried items, rings and the item
// and weapon tables are global, so the fixture resets the carried items and rings before and after
// a test and the table entries after it.
class SelectorTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        ASSERT_TRUE(CopyShowFonts(folder.Path()));
        platform::AddFontFile("datas/fonts/Impact.ttf");
        platform::FontDesc desc;
        desc.height = 42;
        desc.weight = 700;
        desc.faceName = "impact";
        font = platform::CreateFont(desc);
        ResetCarriedItems();
        ResetInventoryRings();
    }
    void TearDown() override {
        platform::DeleteFont(font);
        platform::ResetFontRegistry();
        ResetCarriedItems();
        ResetInventoryRings();
        for (ItemDef& def : TabItemDef)
            def.type = I_TYPE_UNKNOWN;
        TabWeaponDef[0].reloadItem = NO_RELOAD_ITEM;
        FrontendTest::TearDown();
    }
    // Item number, class and count are all given by the caller, since the count tests depend on
    // particular items, such as reload 10 for weapon 0.
    static void Carry(int item, int itemClass, int count) {
        TabItemDef[item].type = itemClass;
        AddInventoryItem(item, count);
    }
    platform::Font* font = nullptr;
};

TEST_F(SelectorTest, ArrowsHideWhereThereIsNothingToMoveTo) {
    const struct {
        std::initializer_list<int> classes;
        int ring;
        bool side, up, down;
    } cases[] = {
        {{I_TYPE_WEAPON}, WeaponRing, false, true, false}, // one entry, no found items
        {{I_TYPE_WEAPON, I_TYPE_WEAPON, I_TYPE_BOOK}, WeaponRing, true, true, true}, // found items below
        {{I_TYPE_SPELL, I_TYPE_SPELL}, SpellRing, true, false, true},                // the top ring
        {{I_TYPE_BOOK, I_TYPE_MEDIKIT}, FoundRing, true, true, false},               // the bottom ring
    };
    for (const auto& c : cases) {
        ResetCarriedItems();
        int item = 0;
        // The number picks a range by class: weapons from 0, spells from 20, the rest from 40. One
        // counter serves all three, so two weapons and a book become 0, 1 and 42, and no item is
        // added twice.
        for (int cls : c.classes)
            Carry(cls == I_TYPE_WEAPON ? item++ : cls == I_TYPE_SPELL ? 20 + item++ : 40 + item++, cls, 1);
        InventoryCurrentRing = c.ring;
        InventorySelector selector(font);
        selector.DrawArrows();
        EXPECT_EQ(selector.sideFade, c.side ? 1.0f : 0.0f) << c.ring;
        EXPECT_EQ(selector.upFade, c.up ? 1.0f : 0.0f) << c.ring;
        EXPECT_EQ(selector.downFade, c.down ? 1.0f : 0.0f) << c.ring;
        EXPECT_EQ(selector.left.target, c.side ? 1.0f : 0.0f);
    }
}

TEST_F(SelectorTest, EqualNamesShareOneLabelAndCaptionsCountFromTheNewest) {
    InventorySelector selector(font);
    selector.AddItemLabel("Medikit");
    selector.AddItemLabel("Pistol");
    selector.AddItemLabel("Medikit");
    int labels = 0;
    for (ShadowedLabel* l = selector.itemLabels; l; l = l->next)
        ++labels;
    // Three names were added but "Medikit" occurs twice, so the list holds two labels. The lookup
    // is by exact text, which is why the lower-case name further down finds nothing.
    EXPECT_EQ(labels, 2);
    ShadowedLabel* medikit = selector.FindItemLabel("Medikit");
    ASSERT_NE(medikit, nullptr);
    float w, h;
    medikit->GetScreenSize(w, h);
    EXPECT_GT(w, 0.0f);
    // The centre lies a full label height above the top edge, so the lower edge is still half a
    // height out of sight.
    EXPECT_FLOAT_EQ(medikit->sprite.centerY, -h); // waiting above the display
    EXPECT_EQ(selector.FindItemLabel("medikit"), nullptr);

    // Captions are looked up by counting back from the newest, so they have to be added in reverse
    // ring order: found items first, spells last. Adding them in ring order would swap the spell
    // and found captions. With three captions, index 3 runs off the end and gives null.
    for (const char* text : {"Found : 1", "Weapons : 2", "Spells : 0"})
        selector.AddRingCaption(text);
    EXPECT_EQ(selector.GetRingCaption(SpellRing)->text, "Spells : 0");
    EXPECT_EQ(selector.GetRingCaption(FoundRing)->text, "Found : 1");
    EXPECT_EQ(selector.GetRingCaption(3), nullptr);

    selector.ShowRingCaption(WeaponRing);
    ShadowedLabel* weapons = selector.GetRingCaption(WeaponRing);
    EXPECT_FLOAT_EQ(weapons->sprite.moveTime, 1.0f);
    // Half a second serves as a marker. If showing the current caption again restarted its move,
    // the time would jump back to 1.0.
    weapons->sprite.moveTime = 0.5f;
    selector.ShowRingCaption(WeaponRing); // already current: the move goes on
    EXPECT_FLOAT_EQ(weapons->sprite.moveTime, 0.5f);
}

TEST_F(SelectorTest, TheCountIsTheAmmunitionOnTheWeaponRingAndQuartersForItem68) {
    TabWeaponDef[0].reloadItem = 10;
    Carry(0, I_TYPE_WEAPON, 1);
    Carry(ITEM_QUARTERS, I_TYPE_DUMMY, 3);
    InventorySelector selector(font);
    InventoryChosenIndex = 0;
    InventoryCurrentRing = WeaponRing;
    selector.ShowItemLabel("");
    EXPECT_EQ(selector.count, 0); // no ammunition carried
    // The reload is added after the quarters, so the quarters keep index 1 in the list, which the
    // second half of this test relies on.
    Carry(10, I_TYPE_RELOAD, 7);
    selector.ShowItemLabel("");
    EXPECT_EQ(selector.count, 7);

    InventoryChosenIndex = 1;
    InventoryCurrentRing = FoundRing;
    selector.countFade = 0.7f;
    selector.ShowItemLabel("");
    // Quarters are stored as the bitwise complement: 3 becomes -4. The negative value keeps them
    // apart from a plain count, and CountText turns it back into "3/4".
    EXPECT_EQ(selector.count, ~3);
    EXPECT_EQ(selector.countFade, 0.0f); // the fade-in starts again
    EXPECT_EQ(InventorySelector::CountText(selector.count), "3/4");
    EXPECT_EQ(InventorySelector::CountText(12), "12");
    InventoryCamera camera(InventoryViewCamera());
    camera.Update(0.0f);
    selector.DrawCountGlow();
    EXPECT_TRUE(selector.countShown);
    EXPECT_EQ(selector.countMap.text, "3/4");
}

TEST_F(SelectorTest, NoCountShowsForSpellsBooksAndTheRemote) {
    Carry(20, I_TYPE_SPELL, 1);
    Carry(ITEM_COUNTED_SPELL, I_TYPE_SPELL, 2);
    Carry(40, I_TYPE_BOOK, 1);
    Carry(ITEM_NO_COUNT, I_TYPE_DUMMY, 1);
    InventoryCamera camera(InventoryViewCamera());
    camera.Update(0.0f);
    const struct {
        int index, ring;
        bool shown;
    } cases[] = {{0, SpellRing, false}, {1, SpellRing, true}, {2, FoundRing, false}, {3, FoundRing, false}};
    // Each case gets a new selector, so that countShown cannot carry over from the case before.
    // The two spells differ only in their item, which shows that the ring alone does not decide.
    for (const auto& c : cases) {
        InventorySelector selector(font);
        InventoryChosenIndex = c.index;
        InventoryCurrentRing = c.ring;
        selector.DrawCountGlow();
        EXPECT_EQ(selector.countShown, c.shown) << c.index;
    }
}

// A cube of half size 20 as the model of item 40.
class FlareTest : public InventoryListTest {
  protected:
    void SetUp() override {
        InventoryListTest::SetUp();
        // The visibility is static and smoothed over frames, so a value from an earlier test would
        // change the first frames of this one.
        LensFlare::smoothedVisibility = 0.0f;
        Zarngen::DbMesh record;
        record.name = "cube";
        // The three low bits of i choose the signs of x, y and z, so corner 5 is (20, -20, 20).
        // The face indices below rely on this numbering.
        for (int i = 0; i < 8; ++i)
            record.positions.push_back(
                CVector3{i & 1 ? 20.0f : -20.0f, i & 2 ? 20.0f : -20.0f, i & 4 ? 20.0f : -20.0f});
        // Two triangles for each of the six sides make 12 faces and 36 indices. The counts set
        // below must be changed together with this list.
        record.faceIndices = {0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5, 0, 1, 5, 0, 5, 4,
                              2, 6, 7, 2, 7, 3, 0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6};
        record.vertexCount = 8;
        record.faceCount = 12;
        record.indexCount = 36;
        mesh.Build(record, Zarngen::BUILD_FACE_GROUPS);
        Zarngen::CMatrix3 identity;
        identity.SetIdentity();
        TabItemDef[FOUND_ITEM].meshes.Append(Zarngen::MeshPart(&mesh, TabItemDef[FOUND_ITEM].meshes, "cube",
                                                               identity, CVector3{0, 0, 0}, 1.0f, 0));
    }
    void TearDown() override {
        // The item table is global, but the part appended to it points at the fixture's own mesh.
        // It has to be removed before the fixture dies, or the table would keep a dangling
        // pointer.
        TabItemDef[FOUND_ITEM].meshes.Clear();
        LensFlare::smoothedVisibility = 0.0f;
        InventoryListTest::TearDown();
    }
    // The camera at (0, 0, -100) looking at the light.
    void Look(InventoryCamera& camera) { camera.Update(0.0f); }
    Zarngen::CRenderMesh mesh;
};

TEST_F(FlareTest, ItemsBetweenTheLightAndTheCameraKeepTheFlareSmall) {
    Carry({I_TYPE_MEDIKIT});
    // The entry is moved halfway between the light at the origin and the camera at z = -100. The
    // cube then fills z from -70 to -30 and blocks the sight line, while the second segment, at y
    // = 100, passes 80 above its top.
    InventoryNodes[0].SetPosition(*Zarngen::RootTransform, CVector3{0.0f, 0.0f, -50.0f});
    InventoryCamera camera(InventoryViewCamera());
    Look(camera);
    EXPECT_TRUE(SegmentHitsInventoryItem(CVector3{0, 0, 0}, camera.position));
    EXPECT_FALSE(SegmentHitsInventoryItem(CVector3{0, 100, 0}, CVector3{0, 100, -100}));
    LensFlare flare;
    for (int frame = 0; frame < 5; ++frame)
        flare.Draw(camera);
    EXPECT_FLOAT_EQ(flare.lastFlareScale, 220.0f);
    EXPECT_EQ(LensFlare::smoothedVisibility, 0.0f); // the ghosts' fade
}

TEST_F(FlareTest, AnOpenViewGrowsTheFlareTo302AndAHalf) {
    Carry({I_TYPE_MEDIKIT}); // far from the sight line, on its ring
    InventoryCamera camera(InventoryViewCamera());
    Look(camera);
    LensFlare flare;
    flare.Draw(camera);
    EXPECT_NEAR(LensFlare::smoothedVisibility, 275.0f / 3.0f, 1e-3f); // a third of the way
    // Each frame closes a third of the remaining gap, so after 61 frames about 2e-11 of it is
    // left, far below the tolerance.
    for (int frame = 0; frame < 60; ++frame)
        flare.Draw(camera);
    EXPECT_NEAR(flare.lastFlareScale, 302.5f, 1e-3f);
    EXPECT_NEAR(flare.lastGhostScale, 1.0f, 1e-5f); // straight at the light
}

TEST_F(FlareTest, GhostsVanishWhenTheCameraLooksAway) {
    InventoryCamera camera(InventoryViewCamera());
    Look(camera);
    // The light is at the origin and the camera at z = -100, so a target at z = -200 turns the
    // view directly away from it.
    camera.target.Set(0.0f, 0.0f, -200.0f);
    EXPECT_EQ(DrawLensGhosts(camera, 400.0f, 300.0f), 0.0f);
    // A view direction of length zero cannot be normalized. The comparison with zero would also
    // fail on NaN, so it covers the division as well.
    camera.target = camera.position; // no direction at all
    EXPECT_EQ(DrawLensGhosts(camera, 400.0f, 300.0f), 0.0f);
}

TEST_F(FlareTest, AParticlePastItsTailStartsAFreshPath) {
    GlowParticle particle;
    EXPECT_GE(particle.duration, 0.75f * 35.0f);
    EXPECT_LE(particle.duration, 35.0f);
    EXPECT_LE(particle.time, particle.duration);
    InventoryCamera camera(InventoryViewCamera());
    Look(camera);
    // Kept before the update because a fresh path draws a new random duration, and the comparison
    // below needs the former one.
    const float old = particle.duration;
    // A time 0.31 s beyond the duration lies past the tail as well, so this update must restart
    // the particle. The new path begins at zero and is advanced by the same 0.1 s, hence the
    // expected time.
    particle.time = old + 0.31f;
    particle.UpdateAndDraw(camera, 0.1f);
    EXPECT_NEAR(particle.time, 0.1f, 1e-6f);
    EXPECT_NE(particle.duration, old);
    const float radius =
        std::sqrt(particle.position.x * particle.position.x + particle.position.z * particle.position.z);
    EXPECT_GE(radius, 390.0f); // near the start of a path of radius 400 to 850
}

} // namespace
} // namespace brask_test
