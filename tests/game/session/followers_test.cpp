/*
 * Drives trajectory followers through synthetic paths and checks how they move cameras, characters
 * and level objects. A test builds a path image in a TabTraject slot, starts a follower on it,
 * which yields a TabFollower row or -1, and steps that row frame by frame while reading the target
 * back. Because the step length is the global FrameTime, expected frame counts follow from key
 * times divided by it. Later tests cover characters walking a path by themselves, and the byte
 * form of a follower's head as it is written, read back and checked. The tables are global, so the
 * fixture empties the path slots after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/data/trajectories.h"
#include "game/session/ai.h"
#include "game/session/followers.h"
#include "game/session/record_bytes.h"
#include "game/view/camera_cuts.h"
#include "game/view/cameras.h"
#include "tests/game/session/perception_fixture.h"

namespace {

using namespace Brask;
using brask_test::CVector3;

// One key of a test path. The time is in milliseconds from the start of the path, and a nonzero
// cut makes the segment leading to this key hold and then jump instead of gliding.
struct Key {
    float ms;
    CVector3 position;
    int cut = 0;
    float focal = 400.0f;
};

// A trajectory image in the slot: version 1006, the keys with identity
// rotations, as the loader leaves it.
void MakeTrajectory(int slot, const std::vector<Key>& keys, int easeFlag = 0, float rate = 0.0f) {
    // The image is a 306-byte head, one 88-byte record per key and a closing zero byte, so three
    // keys take 306 + 264 + 1 = 571 bytes. Whatever is not written below stays zero.
    std::vector<std::uint8_t> b(306 + 88 * keys.size() + 1, 0);
    PutLe32(b.data() + 22, 1006);
    PutLe32(b.data() + 286, static_cast<std::uint32_t>(keys.size()));
    PutLe32(b.data() + 290, static_cast<std::uint32_t>(easeFlag));
    // Three rates fill offsets 294, 298 and 302, right up to the first key at 306. Left at zero,
    // they make the follower fall back to its own default rate.
    for (int i = 0; i < 3; ++i)
        PutLeFloat(b.data() + 294 + 4 * i, rate);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        std::uint8_t* key = b.data() + 306 + 88 * k;
        PutLeFloat(key + 24, keys[k].ms);
        PutLe32(key + 28, static_cast<std::uint32_t>(keys[k].cut));
        PutLeFloat(key + 32, keys[k].position.x);
        PutLeFloat(key + 36, keys[k].position.y);
        PutLeFloat(key + 40, keys[k].position.z);
        // With the other rotation components left at zero, w = 1 makes a unit quaternion; an
        // all-zero one would be no rotation at all.
        PutLeFloat(key + 76, 1.0f); // w
        PutLeFloat(key + 80, keys[k].focal);
    }
    TabTraject[slot].used = 1;
    TabTraject[slot].block = std::move(b);
    TabTraject[slot].keyCount = static_cast<std::int32_t>(keys.size());
}

// Fixture for followers on hand-made paths. It builds on the perception fixture, whose MakeSeer,
// AddMesh and BuildIndex supply characters and geometry.
class FollowerTest : public brask_test::PerceptionTest {
  protected:
    void SetUp() override {
        PerceptionTest::SetUp();
        // At 0.05 s a frame a 500 ms segment lasts ten frames; the frame counts in the tests rest
        // on this value unless they set their own.
        FrameTime = 0.05;
        // -1 means that no row belongs to the replay. UpdateAllFollowers skips the row named here,
        // so a value left from another test would freeze a follower.
        ReplayFollower = -1;
        ReplayRunning = 0;
        ReplayCharacter = -1;
    }
    void TearDown() override {
        for (TrajectSlot& t : TabTraject) {
            t.used = 0;
            t.block.clear();
            t.keyCount = 0;
        }
        PerceptionTest::TearDown();
    }
    // Frames until the row stops, at most the limit.
    static int FramesUntilStopped(int row, int limit = 2000) {
        // The update that stops the row is counted too. A row still active after the last allowed
        // update gives -1, which is how an endless follower is recognised.
        for (int n = 1; n <= limit; ++n) {
            UpdateFollower(row);
            if (!IsFollowerActive(row)) return n;
        }
        return -1;
    }
    static CVector3 CameraAt(int camera) {
        CVector3 p;
        return Zarngen::GetWorldPosition(p, TabCamera[camera].Frame());
    }
    // A straight line along x at 200 units a second: two segments of 0.5 s, so one pass takes 20
    // frames.
    const std::vector<Key> threeKeys{{0, {0, 0, 0}}, {500, {100, 0, 0}}, {1000, {200, 0, 0}}};
};

TEST_F(FollowerTest, PassesPlayOnceThriceOrForeverThenSettle) {
    MakeTrajectory(0, threeKeys);
    // 1 s of path, then 0.75 s of settling, at 0.05 s a frame.
    struct Case {
        int passes;
        float speed;
        // One pass is 20 + 15 = 35 frames and three are 60 + 15 = 75, as settling happens once, at
        // the end. Speed shortens the settling as well: at 2.0 the 1.75 s become 0.875 s, or 17.5
        // frames. Zero passes means forever.
        int frames;
    } cases[] = {{1, 1.0f, 35}, {3, 1.0f, 75}, {1, 2.0f, 18}, {0, 1.0f, -1}};
    for (const Case& c : cases) {
        const int row = StartFollowerFromScript(0, c.passes, FOLLOW_CAMERA, 3, c.speed);
        ASSERT_NE(row, -1);
        const int frames = FramesUntilStopped(row, 1000);
        if (c.frames < 0)
            EXPECT_EQ(frames, -1) << "endless";
        else
            EXPECT_NEAR(frames, c.frames, 1) << c.passes << " passes at speed " << c.speed;
        StopFollower(row);
    }
}

TEST_F(FollowerTest, CutKeyHoldsThenJumps) {
    // The cut sits on key 1, so it governs the segment from key 0 to key 1. Key 2 shares key 1's
    // position, which leaves the jump as the only movement.
    MakeTrajectory(0, {{0, {0, 0, 0}}, {500, {300, 0, 0}, 1}, {1000, {300, 0, 0}}});
    const int row = StartFollowerFromScript(0, 1, FOLLOW_CAMERA, 3, 1.0f);
    ASSERT_NE(row, -1);
    // Nine frames reach 0.45 s, still inside the 0.5 s segment, so the camera must not have moved
    // at all.
    for (int i = 0; i < 9; ++i) {
        UpdateFollower(row);
        EXPECT_FLOAT_EQ(CameraAt(3).x, 0.0f) << "frame " << i;
    }
    UpdateFollower(row); // 0.5 s: the segment ends
    EXPECT_FLOAT_EQ(CameraAt(3).x, 300.0f);
    EXPECT_EQ(TabFollower[row].key, 1);
}

TEST_F(FollowerTest, NewStartStopsTheOldFollowerOfTheTarget) {
    MakeTrajectory(0, threeKeys);
    const int first = StartFollowerFromScript(0, 0, FOLLOW_CAMERA, 3, 1.0f);
    const int other = StartFollowerFromScript(0, 0, FOLLOW_CAMERA, 4, 1.0f);
    // Only the follower on camera 3 is displaced. Its row is freed before the new one is
    // allocated, so the same row number comes back, while the follower on camera 4 keeps running.
    const int second = StartFollowerFromScript(0, 0, FOLLOW_CAMERA, 3, 1.0f);
    ASSERT_NE(second, -1);
    EXPECT_TRUE(IsFollowerActive(second));
    EXPECT_TRUE(IsFollowerActive(other));
    EXPECT_EQ(second, first) << "the freed row is reused";
    int active = 0;
    for (const TrajectoryFollower& f : TabFollower)
        active += f.active;
    EXPECT_EQ(active, 2);
}

TEST_F(FollowerTest, ReplayCameraApproachesThenReturnsAndSettles) {
    MakeTrajectory(0, threeKeys);
    // The camera's place before the start matters: the replay follower records it as the position
    // to return to at the end.
    TabCamera[10].Frame().SetPosition(*Zarngen::RootTransform, CVector3{-500, 0, 0});
    Zarngen::CTransform base;
    const int row = StartReplayFollower(0, 1, FOLLOW_CAMERA, 10, base, 1.0f);
    ASSERT_NE(row, -1);
    // A reference, not a copy, so the loops below see the key and length change as the row is
    // updated.
    const TrajectoryFollower& f = TabFollower[row];
    EXPECT_FLOAT_EQ(f.length, REPLAY_APPROACH_TIME);
    EXPECT_FLOAT_EQ(f.returnPosition.x, -500.0f);
    // Approach 0.75, segment 0.5, return 0.5, settle 0.75.
    int n = 0;
    // Key 0 lasts as long as the approach does: 0.75 s is 15 frames. The limit of 100 keeps a
    // follower that never advances from hanging the test.
    while (f.key == 0 && n < 100) {
        UpdateFollower(row);
        ++n;
    }
    EXPECT_NEAR(n, 15, 1);
    while (f.key == 1 && n < 100) {
        UpdateFollower(row);
        ++n;
    }
    // After the path segment the row is given a return segment, whose end is the camera position
    // recorded at the start.
    EXPECT_FLOAT_EQ(f.length, REPLAY_RETURN_TIME);
    EXPECT_FLOAT_EQ(f.endPosition.x, -500.0f);
    // The whole run is 15 + 10 + 10 + 15 = 50 frames; n already holds the frames of the first two
    // phases.
    EXPECT_NEAR(n + FramesUntilStopped(row), 50, 2);
}

TEST_F(FollowerTest, DefaultRateEightEasesLikeAnExponential) {
    FrameTime = 1.0 / 200.0;
    // Both keys share one position and lie 100 s apart, so the target stands still and the
    // camera's movement comes from easing alone.
    MakeTrajectory(0, {{0, {1000, 0, 0}}, {100000, {1000, 0, 0}}});
    const int row = StartFollowerFromScript(0, 1, FOLLOW_CAMERA, 3, 1.0f);
    ASSERT_NE(row, -1);
    // The image carries rate 0 and ease flag 0, yet the row ends up with rate 8 and easing
    // switched on.
    EXPECT_FLOAT_EQ(TabFollower[row].positionRate, 8.0f);
    EXPECT_EQ(TabFollower[row].easeFlag, 1);
    // Placed after the start, so the gap to close is the full 1000 units and x / 1000 reads
    // directly as the closed share.
    TabCamera[3].Frame().SetPosition(*Zarngen::RootTransform, CVector3{0, 0, 0});
    int frames = 0;
    for (float t : {0.1f, 0.25f, 0.5f}) {
        // The frame count carries over from one time to the next: the checks fall after 20, 50 and
        // 100 updates, where the expected shares are about 0.55, 0.86 and 0.98.
        while (frames < static_cast<int>(std::lround(t * 200.0f))) {
            UpdateFollower(row);
            ++frames;
        }
        EXPECT_NEAR(CameraAt(3).x / 1000.0f, 1.0f - std::exp(-8.0f * t), 0.02f) << t;
    }
    // Focal 400 gives a field of view of 90 degrees.
    EXPECT_NEAR(TabCamera[3].targetFieldOfView, 90.0f, 0.01f);
}

TEST_F(FollowerTest, ShortPathsAndZeroLengthSegments) {
    MakeTrajectory(0, {{0, {0, 0, 0}}});
    // A single key has no segment to follow, so the start is refused.
    EXPECT_EQ(StartFollowerFromScript(0, 1, FOLLOW_CAMERA, 3, 1.0f), -1);
    MakeTrajectory(1, {{0, {0, 0, 0}}, {500, {100, 0, 0}}});
    MakeSeer(5, {0, 0, 0});
    Zarngen::CTransform base;
    EXPECT_EQ(StartReplayFollower(1, 1, FOLLOW_CHARACTER, 5, base, 1.0f), -1) << "relative needs key 2";
    // Camera index, trajectory slot and target kind are each refused with -1 when out of range.
    EXPECT_EQ(StartFollowerFromScript(1, 1, FOLLOW_CAMERA, 200, 1.0f), -1);
    EXPECT_EQ(StartFollowerFromScript(300, 1, FOLLOW_CAMERA, 3, 1.0f), -1);
    EXPECT_EQ(StartFollowerFromScript(1, 1, 4, 3, 1.0f), -1);

    // All keys share time 0, so both segments have length zero. Dividing by that length would give
    // a position that is not finite.
    MakeTrajectory(2, {{0, {0, 0, 0}}, {0, {100, 0, 0}}, {0, {200, 0, 0}}});
    const int row = StartFollowerFromScript(2, 1, FOLLOW_CAMERA, 3, 1.0f);
    ASSERT_NE(row, -1);
    UpdateFollower(row);
    EXPECT_TRUE(std::isfinite(CameraAt(3).x));
    // One update moves on by one zero-length segment, to key 1 at x = 100, and does not run
    // through the whole path.
    EXPECT_FLOAT_EQ(TabFollower[row].position.x, 100.0f);
}

TEST_F(FollowerTest, CharacterRideAndEnd) {
    MakeTrajectory(0, threeKeys);
    Perso& p = MakeSeer(5, {0, 0, 0});
    p.Life = 1;
    // A character with Life 1 is refused, while one with Life 100 is taken and switched to the
    // carried state.
    EXPECT_EQ(StartFollowerFromScript(0, 1, FOLLOW_CHARACTER, 5, 1.0f), -1);
    p.Life = 100;
    const int row = StartFollowerFromScript(0, 1, FOLLOW_CHARACTER, 5, 1.0f);
    ASSERT_NE(row, -1);
    EXPECT_EQ(p.Status, S_CARRIED);
    EXPECT_TRUE(p.Flags & F_FLYING);
    for (int i = 0; i < 10; ++i)
        UpdateFollower(row);
    // Ten frames bring the path to x = 100. The bound is loose because easing keeps the character
    // behind the path.
    EXPECT_GT(p.Pos.x, 10.0f);
    p.Life = 0; // gone: the row stops at its next update
    UpdateFollower(row);
    EXPECT_FALSE(IsFollowerActive(row));
    p.Life = 100;
    const int again = StartFollowerFromScript(0, 1, FOLLOW_CHARACTER, 5, 1.0f);
    StopCharacterFollowers(5);
    EXPECT_FALSE(IsFollowerActive(again));
    EXPECT_EQ(p.Status, S_WAIT);
}

TEST_F(FollowerTest, LevelObjectIsTaggedAndRaisesMovedGeometry) {
    AddMesh(brask_test::BoxMesh("AA_LIFT", {-10, -10, -10}, {10, 10, 10}));
    BuildIndex();
    MakeTrajectory(0, threeKeys);
    MovedGeometryPending = 0;
    const int row = StartFollowerFromScript(0, 1, FOLLOW_LEVEL_OBJECT, 0, 1.0f);
    ASSERT_NE(row, -1);
    // Tagging the part and raising the pending flag happen at the start itself; no update has run
    // yet.
    EXPECT_TRUE(LevelCollisionRoot.parts[0].tag & TAG_FOLLOWED);
    EXPECT_EQ(MovedGeometryPending, 1);
    // Only one mesh was added, so index 1 names no level object.
    EXPECT_EQ(StartFollowerFromScript(0, 1, FOLLOW_LEVEL_OBJECT, 1, 1.0f), -1);
}

TEST_F(FollowerTest, UpdateAllSkipsTheReplayRow) {
    MakeTrajectory(0, threeKeys);
    const int a = StartFollowerFromScript(0, 0, FOLLOW_CAMERA, 3, 1.0f);
    const int b = StartFollowerFromScript(0, 0, FOLLOW_CAMERA, 4, 1.0f);
    ReplayFollower = b;
    UpdateAllFollowers();
    // The replay row is left for its own caller to step, so its time stays exactly 0 while the
    // other row advances.
    EXPECT_GT(TabFollower[a].time, 0.0f);
    EXPECT_EQ(TabFollower[b].time, 0.0f);
}

class CharacterTrajectoryTest : public FollowerTest {};

TEST_F(CharacterTrajectoryTest, VisibleKeyIsPreferredAndNearestIsTheFallback) {
    // Key 0 is nearest but behind a wall.
    AddMesh(brask_test::BoxMesh("AA_WALL", {-300, -400, 90}, {300, 0, 110}));
    BuildIndex();
    // Key 0 is 200 units away with the wall at z 90 to 110 in between; key 1 is 400 away on the
    // open side. Distance picks key 0, sight picks key 1.
    MakeTrajectory(0, {{0, {0, 0, 200}}, {500, {0, 0, -400}}, {1000, {0, 0, -600}}});
    MakeSeer(5, {0, 0, 0});
    EXPECT_EQ(FindNearestTrajectoryKey(5, 0), 0);
    EXPECT_EQ(FindVisibleTrajectoryKey(5, 0), 1);
    CharacterFollowTrajectory(5, 0);
    EXPECT_EQ(TabPerso[5].Status, S_TRAJECT);
    EXPECT_EQ(TabPerso[5].KeyTraject, 1);

    // Both keys now lie beyond the wall, so none is visible and the walk falls back to the
    // nearest, key 0, with its position as the goal.
    MakeTrajectory(1, {{0, {0, 0, 200}}, {500, {0, 0, 400}}});
    EXPECT_EQ(FindVisibleTrajectoryKey(5, 1), -1);
    CharacterFollowTrajectory(5, 1);
    EXPECT_EQ(TabPerso[5].KeyTraject, 0);
    EXPECT_FLOAT_EQ(TabPerso[5].Goal.z, 200.0f);
}

TEST_F(CharacterTrajectoryTest, NoKeyEndsTheGoalAndTheLastKeyEndsTheWalk) {
    // With no key to walk to, the character must drop to waiting with its trajectory cleared
    // rather than keep a goal without a target.
    MakeTrajectory(0, {});
    Perso& p = MakeSeer(5, {0, 0, 0});
    CharacterFollowTrajectory(5, 0);
    EXPECT_EQ(p.Status, S_WAIT);
    EXPECT_EQ(p.Trajectory, -1);

    // Key 0 lies where the character stands and key 1 just 30 units on, so each update below
    // reaches one key.
    MakeTrajectory(1, {{0, {0, 0, 0}}, {500, {0, 0, 30}}});
    CharacterFollowTrajectory(5, 1);
    ASSERT_EQ(p.Status, S_TRAJECT);
    p.Ctrl = CTRL_MANUAL;
    UpdateCharacterAI(5); // key 0 reached: on to key 1
    EXPECT_EQ(p.KeyTraject, 1);
    UpdateCharacterAI(5); // key 1 reached: the end
    EXPECT_EQ(p.Status, S_WAIT);
    EXPECT_EQ(p.Trajectory, -1);
}

TEST(FollowerHead, GoldenBytesAndRoundTrip) {
    TrajectoryFollower f;
    f.active = 1;
    f.mode = 4;
    f.easeFlag = 1;
    f.positionRate = 2.0f;
    f.kind = FOLLOW_CAMERA;
    f.index = 10;
    f.trajectory = 7;
    f.key = 3;
    f.keyCount = 9;
    f.speed = 0.5f;
    f.passes = -1;
    f.startPosition = {1, 2, 3};
    f.endRotation.Set(0.5f, 0.5f, 0.5f, 0.5f);
    f.endExtras[1] = 4.0f;
    f.returnPosition = {7, 8, 9};
    f.returnRotation.Set(0, 0, 1, 0);
    f.returnExtras[1] = 6.0f;
    std::uint8_t out[FOLLOWER_HEAD_SIZE];
    // A nonzero fill, so that a byte the writer skips cannot pass for a written zero.
    std::memset(out, 0xCC, sizeof out);
    WriteFollowerHead(f, out);
    struct Word {
        std::size_t at;
        std::uint32_t value;
    } words[] = {{0, 1},
                 {4, 4},
                 {8, 1},
                 {12, 0x40000000},
                 {28, 1},
                 {32, 10},
                 {36, 7},
                 {40, 3},
                 {44, 9},
                 {48, 0x3F000000},
                 {60, 0xFFFFFFFF},
                 {64, 0x3F800000},
                 {72, 0x40400000},
                 {132, 0x3F000000},
                 {144, 0x3F000000},
                 {168, 0x40800000},
                 {172, 0x40E00000},
                 {180, 0x41100000},
                 {192, 0x3F800000},
                 {204, 0x40C00000}};
    for (const Word& w : words)
        EXPECT_EQ(GetLe32(out + w.at), w.value) << "offset " << w.at;
    TrajectoryFollower back;
    ReadFollowerHead(back, out);
    std::uint8_t again[FOLLOWER_HEAD_SIZE];
    WriteFollowerHead(back, again);
    // Comparing whole heads also covers the fields missing from the table: each byte must survive
    // the way out, in and out again.
    EXPECT_EQ(std::memcmp(out, again, sizeof out), 0);
}

TEST_F(FollowerTest, RestoredHeadIsChecked) {
    MakeTrajectory(3, threeKeys);
    TrajectoryFollower f;
    f.active = 1;
    f.kind = FOLLOW_CAMERA;
    f.index = 3;
    f.trajectory = 3;
    f.keyCount = 3;
    std::uint8_t out[FOLLOWER_HEAD_SIZE];
    WriteFollowerHead(f, out);
    // A null result means the head is acceptable; otherwise the result names the field that
    // failed.
    EXPECT_EQ(CheckFollowerHead(out), nullptr);
    PutLe32(out + 28, 4);
    EXPECT_STREQ(CheckFollowerHead(out), "kind");
    // Each field is repaired before the next is spoiled, so the name returned can only come from
    // the field under test.
    PutLe32(out + 28, FOLLOW_CAMERA);
    PutLe32(out + 36, 150);
    EXPECT_STREQ(CheckFollowerHead(out), "trajectory");
    PutLe32(out + 36, 3);
    // The count has to agree with the path in slot 3, which has three keys.
    PutLe32(out + 44, 40);
    EXPECT_STREQ(CheckFollowerHead(out), "key count");
    // The wrong key count is still in place: an inactive row is accepted without regard to its
    // other fields.
    PutLe32(out + 0, 0);
    EXPECT_EQ(CheckFollowerHead(out), nullptr);
}

} // namespace
