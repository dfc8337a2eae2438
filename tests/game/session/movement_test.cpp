// The stepped sweep, the ground handlers, falls, shadows, separation,
// feelers and the weapon correction over levels built in code.
#include <gtest/gtest.h>

#include <cmath>

#include "game/data/weapon_defs.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_record.h"
#include "game/session/hero_requests.h"
#include "level_geometry_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Puts characters on level geometry built in code and runs frames by hand. The y axis points down,
// so a wall reaching up from the floor has negative y and a falling character gains y. A frame is
// usually a Push followed by MoveCharacters, whose step and contact counts are then read from
// LastSweep.
class MovementTest : public LevelGeometryTest {
  protected:
    // A walker in the slot standing at the position, with animations for
    // the ids (A_FALL, A_LAND, A_HIGHLAND and the turns by default).
    Perso& Walker(int slot, const CVector3& at,
                  const std::vector<int>& ids = {A_STAT, A_WALK, A_LEFT, A_RIGHT, A_FALL, A_LAND,
                                                 A_HIGHLAND}) {
        // The fields below are cleared after creation and placement, so whatever those two set is
        // gone and a test starts with no flags and no shadow. A second call on the same slot also
        // brings the character back to the given position.
        Perso& p = MakeCharacter(slot, ids);
        SetPersoPosition(slot, at);
        p.Flags = 0;
        p.ShadowMode = 0;
        p.AnimPriority = 0;
        return p;
    }
    // Moves the character's root as an animation would and marks it moving.
    static void Push(Perso& p, const CVector3& by) {
        // PrevPos is left alone on purpose: it is the start of the sweep and the moved bone is its
        // end. Updating it here would leave a sweep of length zero and hide the walls in between.
        p.Root.Translate(*Zarngen::RootTransform, by);
        p.Pos = WorldOf(p.Root.parts.front());
        p.Flags |= F_MOVING;
    }
    static CVector3 Bone(const Perso& p) { return WorldOf(p.Root.parts.front()); }
};

TEST(SweepSteps, StepIsThreeQuartersOfTheRadiusAndAtLeastThreeQuartersOfOne) {
    struct Case {
        double length;
        float radius;
        int steps;
    };
    for (const Case& c :
         {Case{22.5, 30.0f, 2}, Case{22.49, 30.0f, 1}, Case{0.0, 30.0f, 1}, Case{45.0, 30.0f, 3},
          Case{100.0, 30.0f, 5}, Case{0.75, 0.0f, 2}, Case{0.7, 0.0f, 1}, Case{0.75, 0.5f, 2}}) {
        EXPECT_EQ(SweepStepCount(c.length, c.radius), c.steps) << c.length << " at radius " << c.radius;
    }
}

TEST_F(MovementTest, MoveOfExactlyThreeQuartersOfTheRadiusTakesTwoSteps) {
    AddFloor();
    BuildIndex();
    Perso& p = Walker(2, {0, 0, 0});
    Push(p, {22.5f, 0, 0});
    MoveCharacters();
    EXPECT_EQ(LastSweep.steps, 2);
    // The second move must be measured from where the first one ended. Measured from the origin it
    // would be 44.5 long, which is two steps instead of one.
    Push(p, {22.0f, 0, 0});
    MoveCharacters();
    EXPECT_EQ(LastSweep.steps, 1);
    EXPECT_NEAR(Bone(p).x, 44.5f, 1e-3f);
    // The sweep stores its end as the next start. Without this the distance would grow from frame
    // to frame.
    EXPECT_EQ(p.PrevPos.x, Bone(p).x);
}

// Pushes 200 x 40 + 400 x 7 = 10800 units toward a wall whose near face is at x 100. The z pushes
// add up to -120, so the walker does not simply slide past the wall's ends at z -500 and 500.
TEST_F(MovementTest, NoWallIsCrossedIn600FramesOfForcedRootMotion) {
    AddFloor();
    AddMesh(BoxMesh("AA_WALL01", {100, -300, -500}, {110, 0, 500}));
    BuildIndex();
    Perso& p = Walker(2, {0, 0, 0});
    float farthest = -1e9f;
    for (int frame = 0; frame < 600; ++frame) {
        Push(p, {frame % 3 == 0 ? 40.0f : 7.0f, 0, frame % 5 == 0 ? 3.0f : -1.0f});
        MoveCharacters();
        farthest = std::max(farthest, Bone(p).x);
        // A sphere of radius 30 touching the wall has its centre at x 70. The bound of 71 leaves
        // one unit of slack for the push-out and is checked in each frame, since a brief crossing
        // could be undone later.
        ASSERT_LT(Bone(p).x, 100.0f - 29.0f) << "frame " << frame;
    }
    // Proves that the walker really came up to the wall. A character that stood still would pass
    // the bound above as well.
    EXPECT_GT(farthest, 60.0f);
    EXPECT_NEAR(Bone(p).y, 0.0f, 1e-3f);
    EXPECT_STREQ(p.Room, "AA");
    // The floor was added before the wall, so its mesh index is 0. Standing against the wall must
    // not make the wall the ground.
    EXPECT_EQ(p.GroundMesh, 0);
}

class SlopeTest : public MovementTest {
  protected:
    // The base SetUp runs first so that the slope is added to a fresh level. The index is built
    // after the mesh is in, as the sweep looks up its faces there.
    void SetUp() override {
        MovementTest::SetUp();
        // A face x + y = 60 leaning toward the walker, facing -x and up.
        AddMesh(QuadMesh("AA_SLOPE", {{60, 0, -200}, {160, -100, -200}, {160, -100, 200}, {60, 0, 200}},
                         {-0.70710677f, -0.70710677f, 0}));
        BuildIndex();
    }
    // Puts the bone at x 0, then moves it to x 90 and sweeps.
    CVector3 SweepInto(bool flying) {
        // Walker puts the character back at the origin, so both sweeps of a test start from the
        // same place. The root is moved directly, without Push, because the handlers are called
        // here without MoveCharacters.
        Perso& p = Walker(2, {0, 0, 0});
        p.Root.Translate(*Zarngen::RootTransform, {90, 0, 0});
        if (flying)
            MoveFlying(p.Root, p.Root.parts.front(), p.PrevPos, 30.0f, p.Second, 150, 75, 60);
        else
            MoveWalking(p.Root, p.Root.parts.front(), p.PrevPos, 30.0f, p.Second, 150, 75, 60);
        return Bone(p);
    }
};

// The expected values put the sphere's centre 60 above the bone. With the bone at y 0 the centre
// is (x, -60), and its distance to the face x + y = 60 is (120 - x) / sqrt 2. That equals 30 at x
// = 120 - 30 sqrt 2, about 77.57.
TEST_F(SlopeTest, WalkerKeepsItsHeightAndFlyerTakesTheFullNormal) {
    const CVector3 walker = SweepInto(false);
    EXPECT_EQ(walker.y, 0.0f);
    EXPECT_NEAR(walker.x, 120.0f - 30.0f * std::sqrt(2.0f), 0.05f);
    // A walker loses the vertical part of the push, so one push along x does not open the full
    // distance. It takes several contacts to get near the end value, hence also the wider
    // tolerance of 0.05.
    EXPECT_GT(LastSweep.contacts, 1);

    const CVector3 flyer = SweepInto(true);
    // One push of 30 - 30 / sqrt 2 along the normal.
    const float push = (30.0f - 30.0f / std::sqrt(2.0f)) / std::sqrt(2.0f);
    // At x 90 the centre is 30 / sqrt 2 = 21.21 from the face, so the push is 8.79. The normal
    // splits it evenly, 6.21 on each axis, and the flyer ends near (83.79, -6.21).
    EXPECT_NEAR(flyer.x, 90.0f - push, 1e-3f);
    EXPECT_NEAR(flyer.y, -push, 1e-3f);
}

TEST_F(MovementTest, InteriorPassesStopAtFifteenAndTheEdgePassStillRuns) {
    // Two walls 40 apart squeeze a sphere of radius 30: every pass finds a contact.
    AddMesh(
        QuadMesh("AA_LEFT", {{-20, -200, -200}, {-20, -200, 200}, {-20, 0, 200}, {-20, 0, -200}}, {1, 0, 0}));
    AddMesh(
        QuadMesh("AA_RIGHT", {{20, -200, -200}, {20, -200, 200}, {20, 0, 200}, {20, 0, -200}}, {-1, 0, 0}));
    BuildIndex();
    Perso& p = Walker(2, {0, 0, -5});
    // A move of 5 is below the step length of 22.5, so the sweep takes one step and the pass
    // counts below belong to that step alone.
    p.Root.Translate(*Zarngen::RootTransform, {0, 0, 5});
    MoveWalking(p.Root, p.Root.parts.front(), p.PrevPos, 30.0f, p.Second, 150, 75, 60);
    EXPECT_EQ(LastSweep.steps, 1);
    // The sphere needs 60 units and the gap has 40, so no pass can end clear. The fixed limit is
    // what ends the loop; without it this position would hang the frame.
    EXPECT_EQ(LastSweep.interiorPasses, SWEEP_INTERIOR_PASSES);
    EXPECT_EQ(LastSweep.edgePasses, 1);
    // Both walls are met in the interior passes, which makes at least two contacts for each of
    // them.
    EXPECT_GE(LastSweep.contacts, 2 * SWEEP_INTERIOR_PASSES);

    // Room to stand: the first pass clears every contact, the second finds none.
    ReleaseLevel();
    AddMesh(
        QuadMesh("AA_RIGHT", {{20, -200, -200}, {20, -200, 200}, {20, 0, 200}, {20, 0, -200}}, {-1, 0, 0}));
    BuildIndex();
    // The squeeze may have left the bone off centre, so the walker is placed again before the
    // second sweep.
    SetPersoPosition(2, {0, 0, -5});
    p.Root.Translate(*Zarngen::RootTransform, {0, 0, 5});
    MoveWalking(p.Root, p.Root.parts.front(), p.PrevPos, 30.0f, p.Second, 150, 75, 60);
    // With the left wall gone one push moves the bone to 20 - 30 = -10. The second pass is needed
    // to find that nothing touches any more.
    EXPECT_EQ(LastSweep.interiorPasses, 2);
    EXPECT_NEAR(Bone(p).x, -10.0f, 1e-3f);
}

// A node without a character is swept in the same steps. At radius 40 a step is 30, so 200 units
// take 7 steps; at radius 0, counted as 1, a step is 0.75 and the move takes 267.
TEST_F(MovementTest, BareNodeStopsBeforeAThinWallAndRadiusZeroCountsAsOne) {
    AddMesh(QuadMesh("AA_PANE", {{100, -200, -200}, {100, -200, 200}, {100, 200, 200}, {100, 200, -200}},
                     {-1, 0, 0}));
    BuildIndex();
    for (float radius : {40.0f, 0.0f}) {
        SCOPED_TRACE(radius);
        Zarngen::CTransform node;
        CVector3 last{0, 0, 0};
        node.SetPosition(*Zarngen::RootTransform, {200, 0, 0});
        MoveNodeWithCollision(node, last, radius);
        const float r = radius == 0.0f ? 1.0f : radius;
        EXPECT_EQ(LastSweep.steps, SweepStepCount(200.0, r));
        EXPECT_LE(WorldOf(node).x, 100.0f - r + 1e-3f);
        // The node may lie short of the contact distance by about one step of radius 1, which is
        // 0.75. That allows 59.24 to 60 at radius 40 and 98.24 to 99 at radius 0.
        EXPECT_GT(WorldOf(node).x, 100.0f - r - 0.76f);
        // The last position is passed in by the caller and must come back as the place the node
        // really reached, not as the requested x of 200.
        EXPECT_EQ(last.x, WorldOf(node).x);
    }
}

// Floors at 29 and 31 lie on either side of the limit of 30 below the feet. The floor at -10 is
// above the feet, and the character is raised onto it instead of being stopped. Easing covers half
// the distance in a frame, so 29 gives 14.5 and -10 gives -5.
TEST_F(MovementTest, FloorWithin30BelowIsFollowedAndDeeperStartsAFall) {
    struct Case {
        float floorTop;
        int slot;
        bool falls;
        float rootY; // after one frame at 1/24 s
    };
    // Slot 1 snaps onto the floor, others ease by 12 x 1/24.
    for (const Case& c : {Case{29.0f, 2, false, 14.5f}, Case{29.0f, 1, false, 29.0f},
                          Case{31.0f, 2, true, 0.0f}, Case{-10.0f, 2, false, -5.0f}}) {
        SCOPED_TRACE(testing::Message() << "floor at " << c.floorTop << " slot " << c.slot);
        // Each case needs its own floor. The old level is released and the index rebuilt, or the
        // floor of the case before would still be found; the character table is cleared for the
        // same reason.
        ReleaseLevel();
        AddMesh(BoxMesh("CC_FLOOR", {-500, c.floorTop, -500}, {500, c.floorTop + 20, 500}));
        BuildIndex();
        ResetCharacterTable();
        CurrentHeroForm = 0;
        Perso& p = Walker(c.slot, {0, 0, 0});
        Push(p, {1, 0, 0});
        MoveCharacters();
        EXPECT_EQ((p.Flags & F_FALLING) != 0, c.falls);
        EXPECT_NEAR(WorldOf(p.Root).y, c.rootY, 1e-3f);
        if (c.falls) {
            // The fall starts from the pushed position at x 1, not from where the frame began. The
            // root keeps its height of 0 in this first frame.
            EXPECT_EQ(p.FallStart.x, 1.0f);
        } else {
            // The room comes from the first two letters of the floor's mesh name, here CC_FLOOR.
            EXPECT_STREQ(p.Room, "CC");
        }
    }
}

// The distant box takes mesh index 0, so the floor is 1 and a recorded index cannot be confused
// with a zero left in the field. At scale 0.5 the index becomes -1, but the room is still found.
TEST_F(MovementTest, GroundMeshIsRecordedOnlyAtScaleOne) {
    AddMesh(BoxMesh("AA_BOX", {1000, -50, 1000}, {1010, 0, 1010}));
    AddFloor();
    BuildIndex();
    Perso& p = Walker(2, {0, 0, 0});
    Push(p, {1, 0, 0});
    MoveCharacters();
    EXPECT_EQ(p.GroundMesh, 1);
    p.Scale = 0.5f;
    Push(p, {1, 0, 0});
    MoveCharacters();
    EXPECT_EQ(p.GroundMesh, -1);
    EXPECT_STREQ(p.Room, "AA");
}

struct FallCase {
    float drop;
    int landing;
    bool fallAnim; // A_FALL played before landing
};

class FallTest : public MovementTest, public testing::WithParamInterface<FallCase> {};

// Follows a fall frame by frame. The limits are measured from the fall start at y 0, so the bone's
// y is the depth fallen so far.
TEST_P(FallTest, FallSwitchesToFallAfter75AndLandsHighAfter200) {
    const FallCase c = GetParam();
    AddMesh(BoxMesh("AA_FLOOR", {-500, c.drop, -500}, {500, c.drop + 20, 500}));
    BuildIndex();
    Perso& p = Walker(2, {0, 0, 0});
    StartFalling(2);
    int frames = 0;
    bool fallSeen = false;
    // The frame limit turns a fall that never ends into a failed assertion after the loop instead
    // of a test that hangs.
    while ((p.Flags & F_FALLING) && frames < 100) {
        const float before = Bone(p).y;
        MoveCharacters();
        ++frames;
        if (p.Flags & F_FALLING) {
            // At 1/24 s the speed of 800 would give 33.3 units, so the cap of 15 a frame decides.
            EXPECT_NEAR(Bone(p).y - before, 15.0f, 1e-3f) << "frame " << frames;
            // A_FALL once the bone is more than 75 below the fall start.
            EXPECT_EQ(p.Anim == A_FALL, Bone(p).y > 75.0f) << "frame " << frames;
            fallSeen = fallSeen || p.Anim == A_FALL;
        }
    }
    ASSERT_FALSE(p.Flags & F_FALLING);
    EXPECT_EQ(fallSeen, c.fallAnim);
    EXPECT_EQ(p.Anim, c.landing);
    // The landing is accepted within 30 above the floor, so the bone need not have reached the
    // floor itself yet.
    EXPECT_GT(Bone(p).y, c.drop - 30.0f);
}

// A floor at 100 is met when the bone is at 75, which is not yet more than 75, so A_FALL is not
// played; a floor at 120 lets the bone reach 90 first. A floor at 220 is met at 195, short of 200,
// and one at 230 at 210, which gives the high landing.
INSTANTIATE_TEST_SUITE_P(Drops, FallTest,
                         // Steps of 15: the floor is met 30 below the bone.
                         testing::Values(FallCase{60.0f, A_STAT, false}, FallCase{100.0f, A_STAT, false},
                                         FallCase{120.0f, A_LAND, true}, FallCase{220.0f, A_LAND, true},
                                         FallCase{230.0f, A_HIGHLAND, true}));

// The level is empty, so nothing can end the fall. 200 / 24 is 8.33 and the glide is capped at 6;
// without F_FLYING 800 / 24 is 33.3, capped at 15, which brings the bone to 6 + 15 = 21.
TEST_F(MovementTest, SecondFormGlidesWhileFlying) {
    BuildIndex();
    Perso& p = Walker(1, {0, 0, 0});
    p.Flags = F_FALLING | F_FLYING;
    MoveCharacters();
    EXPECT_NEAR(Bone(p).y, 6.0f, 1e-3f); // min(6, 200 / 24)
    p.Flags = F_FALLING;
    MoveCharacters();
    EXPECT_NEAR(Bone(p).y, 21.0f, 1e-3f); // then min(15, 800 / 24)
}

TEST_F(MovementTest, StandingCharacterKeepsItsShadowWithoutARay) {
    AddFloor();
    BuildIndex();
    Perso& on = Walker(2, {0, 0, 0});
    Perso& off = Walker(3, {200, 0, 0});
    on.ShadowMode = 1;
    // The value 99 is a marker. A ray query would write its own result over it, so finding it
    // unchanged shows that no ray was cast.
    RayHit.kind = 99;
    for (int frame = 0; frame < 3; ++frame) {
        MoveCharacters();
        EXPECT_EQ(on.ShadowMode, 3);
        EXPECT_EQ(off.ShadowMode, 0);
        EXPECT_EQ(RayHit.kind, 99);
    }
    // Moving again places the shadow on the floor it follows.
    Push(on, {5, 0, 0});
    MoveCharacters();
    EXPECT_EQ(on.ShadowMode, 3);
    EXPECT_NEAR(on.ShadowPoint.x, 5.0f, 1e-3f);
    // Flat ground: the shadow is not turned.
    EXPECT_NEAR(std::fabs(on.ShadowRotation.w), 1.0f, 1e-6f);
}

TEST_F(MovementTest, ShadowFallbackCastsDownWhenNoHandlerPlacedIt) {
    AddFloor();
    BuildIndex();
    // The bone is 500 above the floor, twice the reach of the jumping ray. The handler therefore
    // finds no floor and the shadow is still unplaced when the fallback runs.
    Perso& p = Walker(2, {0, -500, 0});
    p.ShadowMode = 1;
    p.Flags = F_JUMPING; // its floor ray reaches 250 below
    MoveCharacters();
    EXPECT_EQ(p.ShadowMode, 3);
    EXPECT_NEAR(p.ShadowPoint.y, 0.0f, 1e-3f);
    // Finding the floor for the shadow must not pull the character down to it.
    EXPECT_NEAR(Bone(p).y, -500.0f, 1e-3f);
}

TEST_F(MovementTest, CharactersWithoutCollisionTraceTheFloorOnly) {
    AddFloor();
    AddMesh(BoxMesh("AA_WALL01", {-10, -300, -500}, {10, 0, 500}));
    BuildIndex();
    Perso& p = Walker(2, {0, -10, 0});
    p.Flags = F_NOCOL;
    // A push of zero only sets F_MOVING and keeps F_NOCOL, since Push adds to the flags. The
    // walker stands in the middle of the wall, and an ordinary sweep would push it out along x.
    Push(p, {0, 0, 0});
    MoveCharacters();
    EXPECT_EQ(Bone(p).x, 0.0f);
    EXPECT_EQ(p.PrevPos.y, p.Pos.y);
    EXPECT_STREQ(p.Room, "AA");
}

// The push is the sum of the radii less the distance: 60 - 59 = 1 and 60 - 10 = 50. Nearer than 10
// there is no push, as at 9, and at exactly 60 there is none either.
TEST_F(MovementTest, SeparationBetween10AndTheRadiiWithin180Vertically) {
    struct Case {
        CVector3 other;
        float radius;
        float pushX; // of the first character, -1 for none
    };
    for (const Case& c : {Case{{9, 0, 0}, 30, 0}, Case{{10, 0, 0}, 30, -50}, Case{{59, 0, 0}, 30, -1},
                          Case{{60, 0, 0}, 30, 0}, Case{{0, 180, 0}, 150, 0}, Case{{0, 181, 0}, 150, 0}}) {
        SCOPED_TRACE(testing::Message() << c.other.x << ", " << c.other.y);
        ResetCharacterTable();
        Perso& a = Walker(2, {0, 0, 0});
        Perso& b = Walker(3, c.other);
        a.ColRadius = b.ColRadius = c.radius;
        SeparateFromCharacters(2);
        EXPECT_NEAR(Bone(a).x, c.pushX, 1e-3f);
        // At 180 the other character is straight below, so the push has no x part and pushX alone
        // cannot tell that there was one. The radii sum to 300, which gives 300 - 180 = 120
        // upward.
        const bool pushed = c.pushX != 0.0f || (c.other.y == 180.0f);
        EXPECT_EQ(a.TouchedSlot, pushed ? 3 : -1);
        if (c.other.y == 180.0f) {
            EXPECT_NEAR(Bone(a).y, -120.0f, 1e-3f);
        }
        if (c.other.y == 181.0f) {
            EXPECT_EQ(Bone(a).y, 0.0f);
        }
    }
}

// A hit on the +x side turns the heading up and a hit on the other side turns it down. When both
// are hit the turns do not cancel: the first side decides, and this is the one case that plays
// A_RIGHT.
TEST_F(MovementTest, FeelersTurnAwayFromWhatTheyMeet) {
    struct Case {
        bool first;  // a blocker at x +5..+40, met by the feeler ending at x +30
        bool second; // a blocker at x -40..-5
        int turn;    // sign of the heading change
        bool anim;   // the turning animation played
    };
    for (const Case& c : {Case{false, true, -1, false}, Case{true, true, +1, true},
                          Case{true, false, +1, false}, Case{false, false, 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.first << c.second);
        ReleaseLevel();
        ResetCharacterTable();
        AddFloor();
        if (c.first)
            AddMesh(
                QuadMesh("AA_B1", {{5, -100, -30}, {40, -100, -30}, {40, 0, -30}, {5, 0, -30}}, {0, 0, 1}));
        if (c.second)
            AddMesh(QuadMesh("AA_B2", {{-40, -100, -30}, {-5, -100, -30}, {-5, 0, -30}, {-40, 0, -30}},
                             {0, 0, -1}));
        BuildIndex();
        Perso& p = Walker(2, {0, 0, 0});
        SteerAroundObstacles(2);
        EXPECT_EQ(p.Heading > 0.0f ? 1 : p.Heading < 0.0f ? -1 : 0, c.turn);
        if (c.turn) {
            // The turn has the same size in both directions, one frame's share of SpeedRot,
            // however near the blocker is.
            EXPECT_NEAR(std::fabs(p.Heading), static_cast<float>(FrameTime / p.SpeedRot), 1e-6f);
        }
        EXPECT_EQ(p.Anim == A_RIGHT, c.anim);
    }
}

TEST_F(MovementTest, WeaponPointInsideAWallMovesTheHeroOut) {
    AddMesh(QuadMesh("AA_WALL", {{100, -300, -200}, {100, -300, 200}, {100, 0, 200}, {100, 0, -200}},
                     {-1, 0, 0}));
    BuildIndex();
    Perso& hero = Walker(0, {0, 0, 0});
    Zarngen::BonePart& torso = AddBone(hero, "Torso", &hero.Root.parts.front(), {60, -100, 0});
    Zarngen::MeshOwner gun;
    Zarngen::CMatrix3 identity;
    identity.SetIdentity();
    // The fire part sits 45 in front of the torso at 60, so it is at x 105. The expected shift of
    // 15 means that the tested point lies 10 further on, at 115.
    Zarngen::MeshPart& fire =
        gun.Append(Zarngen::MeshPart(nullptr, torso, "fire", identity, {45, 0, 0}, 1.0f, 0));
    hero.Torso = &torso;
    hero.DrawnWeapon = 0;
    TabWeaponDef[0].fire = &fire;
    CurrentHeroForm = 0;
    UpdateHeroProbesRuze();
    // W' = 115: 15 beyond the wall along the flattened normal -x.
    EXPECT_NEAR(WorldOf(hero.Root).x, -15.0f, 1e-3f);
    // The stored position has to follow the corrected root, or the two would disagree until the
    // next move.
    EXPECT_NEAR(hero.Pos.x, -15.0f, 1e-3f);
    // Running, or with no weapon drawn, nothing moves.
    hero.Anim = A_RUN;
    UpdateHeroProbesRuze();
    hero.Anim = A_STAT;
    hero.DrawnWeapon = -1;
    UpdateHeroProbesRuze();
    EXPECT_NEAR(WorldOf(hero.Root).x, -15.0f, 1e-3f);
    // Clear of the wall now.
    hero.DrawnWeapon = 0;
    UpdateHeroProbesRuze();
    EXPECT_NEAR(WorldOf(hero.Root).x, -15.0f, 1e-3f);
    // The gun is a local of this test while the weapon table outlives it. Leaving the pointer in
    // place would let a later test read a destroyed part.
    TabWeaponDef[0].fire = nullptr;
}

TEST_F(MovementTest, SpellHandInsideAWallMovesTheSecondFormOutWhileItShoots) {
    AddMesh(QuadMesh("AA_WALL", {{100, -300, -200}, {100, -300, 200}, {100, 0, 200}, {100, 0, -200}},
                     {-1, 0, 0}));
    BuildIndex();
    // A_SHOOT is added to the ids because the test plays it later to switch the correction on.
    Perso& hero = Walker(1, {0, 0, 0}, {A_STAT, A_SHOOT});
    Zarngen::BonePart& torso = AddBone(hero, "Torso", &hero.Root.parts.front(), {60, -100, 0});
    Zarngen::BonePart& hand = AddBone(hero, "Right Hand", &torso, {45, 0, 0});
    hero.Torso = &torso;
    hero.DrawnWeapon = 20;
    HeroRecords[1].RightHand = &hand;
    CurrentHeroForm = 1;
    // With the hand already inside the wall, the root staying at 0 shows that the spell hand is
    // checked while shooting and not before.
    UpdateHeroProbesVyra(); // not shooting: nothing
    EXPECT_EQ(WorldOf(hero.Root).x, 0.0f);
    PlayCharacterAnim(1, A_SHOOT, 0.0f);
    UpdateHeroProbesVyra();
    EXPECT_NEAR(WorldOf(hero.Root).x, -15.0f, 1e-3f);
    // The record is shared between tests, so it must not keep pointing at a bone of this test's
    // character.
    HeroRecords[1].RightHand = nullptr;
}

} // namespace
} // namespace brask_test
