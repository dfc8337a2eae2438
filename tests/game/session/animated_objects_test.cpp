/*
 * Checks the playback of animated objects: advancing and looping, ending, freezing in rooms that
 * are not shown, lookup by name and the moving of the collision copy. MakeObject builds a small
 * skeleton and a matching animation slot by hand and starts it. The tests then step
 * UpdateAnimatedObjects, or pose one object directly, and read the bone back. Record table, object
 * count, room tags and frame time are globals set by the fixture.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/data/obj_anims.h"
#include "game/session/animated_objects.h"
#include "game/view/scene_drawing.h"
#include "tests/game/session/level_geometry_fixture.h"

namespace {

using namespace Brask;
using brask_test::CVector3;

// The track moves the first bone 10 units in z per frame, so a bone position tells at once which
// frame was last posed.
class AnimatedObjectTest : public brask_test::LevelGeometryTest {
  protected:
    // Each record is emptied, not only the used ones, because lookup by name also goes through
    // unused records. A level instance of -1 means the object has no collision copy.
    void SetUp() override {
        LevelGeometryTest::SetUp();
        for (ObjAnim& o : TabObjAnim) {
            o.used = 0;
            o.name.clear();
            o.levelInstance = -1;
            o.bones.Clear();
        }
        ObjAnimCount = 0;
        // The tag string holds the two-letter rooms now shown, here AA and AB. Objects whose room
        // is not in it do not advance.
        std::strcpy(GlobalTagString, "AAAB");
        MovedGeometryPending = 0;
        // One update advances the animation by exactly one frame, so the tests can count updates
        // instead of time.
        FrameTime = 1.0 / 24.0;
    }
    void TearDown() override {
        for (ObjAnim& o : TabObjAnim)
            o.bones.Clear();
        ObjAnimCount = 0;
        GlobalTagString[0] = '\0';
        LevelGeometryTest::TearDown();
    }
    // A used object in room AA whose first bone moves 0 to 90 along z over
    // the frames; a second bone "Reference" turned by the angle about y.
    ObjAnim& MakeObject(int index, const char* name, float frames, bool reference = false) {
        ObjAnim& o = TabObjAnim[index];
        o.used = 1;
        o.name = name;
        std::strcpy(o.room, "AA");
        Zarngen::CMatrix3 identity;
        identity.SetIdentity();
        o.bones.Append(Zarngen::BonePart(nullptr, o.bones, "Root", identity, {0, 0, 0}, 1.0f, 0));
        if (reference)
            o.bones.Append(Zarngen::BonePart(nullptr, o.bones, "Reference", identity, {0, 0, 0}, 1.0f, 0));
        const int s = FindSlotAnimation();
        AnimSlot& slot = TabAnimation[s];
        slot.refCount = 1;
        slot.order = 0;
        slot.frameCount = frames;
        // The end value is 10 x (frames - 1). For 10 frames the bone reaches 90 at frame 9, and
        // frame n lies at z = 10n.
        Zarngen::CAnimTrack& track =
            slot.tracks.Insert("Root", brask_test::MoveTrack("Root", frames, 10.0f * (frames - 1.0f)))
                .first->second;
        slot.skeletonNodeTracks = {&track};
        if (reference) {
            Zarngen::CAnimTrack turn = brask_test::MoveTrack("Reference", frames, 0.0f);
            Zarngen::CQuaternion q;
            q.SetAxisAngle(CVector3{0, 1, 0}, 0.5f);
            for (auto& key : turn.rotationKeys)
                key.rotation = q;
            // The pointer is taken from the copy stored in the slot, not from the local track,
            // which is gone when the function returns. The tracks are listed in the same order as
            // the bones, Root and then Reference.
            slot.skeletonNodeTracks.push_back(&slot.tracks.Insert("Reference", turn).first->second);
        }
        o.anims[0] = s;
        o.animCount = 1;
        // Grows the count to cover this record. Creating record 2 without record 1 leaves a gap
        // that still counts.
        if (ObjAnimCount <= index) ObjAnimCount = index + 1;
        SetAnimatedObjectAnimation(index, 0, 1);
        return o;
    }
    static float BoneZ(const ObjAnim& o) {
        CVector3 p;
        o.bones.parts.front().GetPosition(p, o.bones);
        return p.z;
    }
};

// Each update poses at the current time and then advances. Nine updates pose frames 0 to 8 and
// leave the time at 9. The tenth only resets the time to 0, so the bone stays at 80 and frame 9 is
// never shown.
TEST_F(AnimatedObjectTest, LoopWrapsAfterNineFramesWithOneUnposedFrame) {
    ObjAnim& o = MakeObject(0, "MACHINE", 10.0f);
    for (int i = 0; i < 9; ++i) {
        UpdateAnimatedObjects();
        EXPECT_NEAR(BoneZ(o), 10.0f * static_cast<float>(i), 1e-3f) << "frame " << i;
    }
    EXPECT_NEAR(o.animTime, 9.0f, 1e-4f);
    UpdateAnimatedObjects(); // the wrap: not posed
    EXPECT_EQ(o.animTime, 0.0f);
    EXPECT_NEAR(BoneZ(o), 80.0f, 1e-3f);
    UpdateAnimatedObjects();
    EXPECT_NEAR(BoneZ(o), 0.0f, 1e-3f);
    EXPECT_EQ(o.ended, 0);
}

TEST_F(AnimatedObjectTest, OnceEndsAtTheLastFrameAndUnseenRoomsFreeze) {
    ObjAnim& o = MakeObject(0, "MACHINE", 4.0f);
    // The last argument selects looping with 1 and a single run with 0. With 4 frames the single
    // run stops at time 3, the last frame, and sets the ended flag.
    SetAnimatedObjectAnimation(0, 0, 0);
    for (int i = 0; i < 4; ++i)
        UpdateAnimatedObjects();
    EXPECT_EQ(o.ended, 1);
    EXPECT_FLOAT_EQ(o.animTime, 3.0f);

    SetAnimatedObjectAnimation(0, 0, 1);
    UpdateAnimatedObjects();
    // Room AA is no longer shown, so five more updates must leave the time at the 1.0 reached by
    // the single update before.
    std::strcpy(GlobalTagString, "AB");
    for (int i = 0; i < 5; ++i)
        UpdateAnimatedObjects();
    EXPECT_FLOAT_EQ(o.animTime, 1.0f);
    // An animation the object does not have, or an object index out of range, gives null.
    EXPECT_EQ(SetAnimatedObjectAnimation(0, 5, 1), nullptr);
    EXPECT_EQ(SetAnimatedObjectAnimation(100, 0, 1), nullptr);
}

TEST_F(AnimatedObjectTest, NamesMatchExactlyAmongAllRecords) {
    MakeObject(0, "MACHINE", 4.0f);
    MakeObject(2, "PRESS", 4.0f);
    TabObjAnim[2].used = 0; // unused records are compared too
    EXPECT_EQ(FindAnimatedObject("MACHINE"), 0);
    EXPECT_EQ(FindAnimatedObject("machine"), -1);
    EXPECT_EQ(FindAnimatedObject("PRESS"), 2);
    EXPECT_EQ(FindAnimatedObject("MACHIN"), -1);
}

TEST_F(AnimatedObjectTest, FrameSetDirectlyIsBoundedByTheCurrentTime) {
    ObjAnim& o = MakeObject(0, "MACHINE", 10.0f);
    // The time stored is the larger of the current time and the wanted frame: 2 asked for at time
    // 9 leaves 9. There is no upper bound, so 20 is kept although the animation has 10 frames.
    struct Case {
        float before;
        float frame;
        float stored;
    } cases[] = {{0.0f, -5.0f, 0.0f}, {0.0f, 4.0f, 4.0f}, {0.0f, 20.0f, 20.0f}, {9.0f, 2.0f, 9.0f}};
    for (const Case& c : cases) {
        o.animTime = c.before;
        SetAnimatedObjectFrame(0, c.frame);
        EXPECT_FLOAT_EQ(o.animTime, c.stored) << c.before << " " << c.frame;
        EXPECT_EQ(o.ended, 1);
    }
    // The last case left the time at 9, which would win over frame 4, so it is set back first.
    o.animTime = 0.0f;
    SetAnimatedObjectFrame(0, 4.0f);
    EXPECT_NEAR(BoneZ(o), 40.0f, 1e-3f) << "posed at once";
}

TEST_F(AnimatedObjectTest, CollisionCopyFollowsThePose) {
    Brask::CollisionPart& copy = AddMesh(brask_test::BoxMesh("AA_MACHINE", {-10, -10, -10}, {10, 10, 10}));
    Brask::CollisionPart& other = AddMesh(brask_test::BoxMesh("AA_PRESS", {-10, -10, -10}, {10, 10, 10}));
    BuildIndex();
    ObjAnim& o = MakeObject(0, "MACHINE", 10.0f);
    ObjAnim& r = MakeObject(1, "PRESS", 10.0f, true);

    // No level instance: nothing moves.
    o.animTime = 5.0f;
    UpdateAnimatedObject(o);
    EXPECT_EQ(MovedGeometryPending, 0);

    // Instance 0 is the first mesh added, AA_MACHINE. From here on posing the object also moves
    // that part and its box.
    o.levelInstance = 0;
    UpdateAnimatedObject(o);
    EXPECT_EQ(MovedGeometryPending, 1);
    const CVector3 at = brask_test::WorldOf(copy);
    EXPECT_NEAR(at.z, 50.0f, 1e-3f);
    Zarngen::CQuaternion q;
    copy.GetRotation(q, *Zarngen::RootTransform);
    EXPECT_NEAR(q.w, 1.0f, 1e-6f) << "no Reference: position only";
    // The bone is at 50 for time 5, and the mesh reaches 10 to each side, so the box runs from 40
    // to 60.
    EXPECT_NEAR(LevelInstanceBoxes[0].min.z, 40.0f, 1e-3f);
    EXPECT_NEAR(LevelInstanceBoxes[0].max.z, 60.0f, 1e-3f);

    r.levelInstance = 1;
    r.animTime = 2.0f;
    UpdateAnimatedObject(r);
    other.GetRotation(q, *Zarngen::RootTransform);
    // The Reference bone is turned by 0.5 radians about y. A quaternion holds the sine of half the
    // angle, hence sin(0.25).
    EXPECT_NEAR(q.y, std::sin(0.25f), 1e-4f);
    EXPECT_NEAR(brask_test::WorldOf(other).z, 20.0f, 1e-3f);
}

// The check returns null for acceptable values and otherwise the name of the field at fault. Each
// line after the first breaks one field.
TEST_F(AnimatedObjectTest, SavedPlaybackFieldsAreChecked) {
    EXPECT_EQ(CheckAnimatedObjectState(0, 3.0f, 1, -1), nullptr);
    EXPECT_STREQ(CheckAnimatedObjectState(5, 0.0f, 0, -1), "animation index");
    EXPECT_STREQ(CheckAnimatedObjectState(0, -1.0f, 0, -1), "animation time");
    EXPECT_STREQ(CheckAnimatedObjectState(0, 0.0f, 2, -1), "ended flag");
    EXPECT_STREQ(CheckAnimatedObjectState(0, 0.0f, 0, 3), "level instance");
}

} // namespace
