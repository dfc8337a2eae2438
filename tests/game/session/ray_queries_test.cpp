// Segment queries over a level built in code, cameras and character bodies.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/session/characters.h"
#include "level_geometry_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// A quad in the plane z = 0 over x, y in +-100, facing -z.
Zarngen::DbMesh FacingMinusZ(const std::string& name) {
    return QuadMesh(name, {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}}, {0, 0, -1});
}

// The tests build a small level or a few character bodies and send segments through them. Meshes
// are added first, BuildIndex follows, and only then do the scene queries run. A query returns 1
// or 0 and leaves the details of its hit in the shared RayHit, which a later query can overwrite,
// so each test reads it straight after the call. The body tests place characters in TabPerso and
// end with what the floor supplies to a character: its room and its shadow plane.
class RayQueryTest : public LevelGeometryTest {};

// The side is decided by the direction of travel against the normal (0, 0, -1). Going from z = 50
// to -50 runs along the normal and leaves through the back, which the one-sided queries ignore;
// the reverse runs against it and counts for them.
TEST_F(RayQueryTest, OneSidedFaceStopsOnlyTwoSidedQueries) {
    AddMesh(FacingMinusZ("AA_ONE"));
    BuildIndex();
    const CVector3 behind{0, 0, 50}, before{0, 0, -50};
    // Leaving through the back of the face.
    EXPECT_EQ(RayHitsScene(behind, before), 0);
    EXPECT_EQ(RayHitsSceneAnyFace(behind, before), 0);
    EXPECT_FALSE(SegmentHitsScene(behind, before));
    EXPECT_EQ(RayHitsSceneTwoSided(behind, before), 1);
    EXPECT_TRUE(SegmentHitsSceneTwoSided(behind, before));
    // Entering through its front.
    EXPECT_EQ(RayHitsScene(before, behind), 1);
    EXPECT_TRUE(SegmentHitsScene(before, behind));
}

// A segment has to pass beyond the plane. Ending at z = 0 exactly is a miss, ending at 0.01 is a
// hit.
TEST_F(RayQueryTest, EndOnThePlaneDoesNotCross) {
    AddMesh(FacingMinusZ("AA_ONE"));
    BuildIndex();
    EXPECT_EQ(RayHitsSceneTwoSided({0, 0, -50}, {0, 0, 0}), 0);
    EXPECT_EQ(RayHit.kind, RAY_NONE);
    EXPECT_EQ(RayHitsSceneTwoSided({0, 0, -50}, {0, 0, 0.01f}), 1);
}

// Both faces lie in the same plane, so distance cannot separate them. The nearest query reports
// the later mesh and the any-face query the earlier one, which matters to code that uses the
// reported object.
TEST_F(RayQueryTest, LaterOfTwoEqualFacesWinsNearestAndFirstWinsAnyFace) {
    AddMesh(FacingMinusZ("AA_ONE"));
    AddMesh(FacingMinusZ("AA_TWO"));
    BuildIndex();
    ASSERT_EQ(RayHitsScene({0, 0, -50}, {0, 0, 50}), 1);
    EXPECT_EQ(RayHit.object, 1);
    EXPECT_STREQ(RayHit.name, "AA_TWO");
    ASSERT_EQ(RayHitsSceneAnyFace({0, 0, -50}, {0, 0, 50}), 1);
    EXPECT_EQ(RayHit.object, 0);
}

TEST_F(RayQueryTest, HitIsReportedInWorldWithTheMeshFrameDistance) {
    // Scaled by 2, turned a quarter turn about y and moved: the face now
    // lies in the plane x = 300 facing -x.
    CQuaternion turn;
    // The turn carries the normal from -z to -x. With scale 2 the quad reaches 200 units from its
    // centre in y and z, so the segment at y = -10, z = 20 passes well inside it.
    turn.SetAxisAngle({0, 1, 0}, 1.5707964f);
    AddMesh(FacingMinusZ("AA_WALL01"), {300, 0, 0}, TAG_COL | TAG_DISP, 2.0f, turn);
    BuildIndex();
    // A stale value, to show that a hit writes the face; the quad has two triangles, so the result
    // must be 0 or 1.
    RayHit.face = 77;
    ASSERT_EQ(RayHitsScene({100, -10, 20}, {500, -10, 20}), 1);
    EXPECT_EQ(RayHit.kind, RAY_LEVEL);
    EXPECT_NEAR(RayHit.point.x, 300.0f, 1e-3f);
    EXPECT_NEAR(RayHit.point.y, -10.0f, 1e-3f);
    EXPECT_NEAR(RayHit.point.z, 20.0f, 1e-3f);
    EXPECT_NEAR(RayHit.distance, 100.0f, 1e-3f); // 200 world units in a frame scaled by 2
    EXPECT_EQ(RayHit.tag, static_cast<std::int32_t>(TAG_COL | TAG_DISP));
    EXPECT_EQ(RayHit.object, 0);
    EXPECT_LT(RayHit.face, 2);

    // A miss clears point, kind, object and face.
    EXPECT_EQ(RayHitsScene({100, -10, 20}, {200, -10, 20}), 0);
    EXPECT_EQ(RayHit.kind, RAY_NONE);
    // Zero is also the number of a real face, so kind is what tells a miss from a hit.
    EXPECT_EQ(RayHit.face, 0);
    EXPECT_EQ(RayHit.point.x, 0.0f);
}

// The segment meets the three meshes at z = 0, 10 and 20. The portal query passes through the
// nearer AA_COL because that lacks the extra tag bit. The visible query finds nothing, so neither
// TAG_COL nor TAG_DISP is enough for it alone.
TEST_F(RayQueryTest, TagsChooseTheMeshes) {
    const std::int32_t por = 0x10;
    AddMesh(FacingMinusZ("AA_COL"), {0, 0, 0}, TAG_COL);
    AddMesh(FacingMinusZ("AA_POR"), {0, 0, 10}, TAG_COL | por);
    AddMesh(FacingMinusZ("AA_DISP"), {0, 0, 20}, TAG_DISP);
    BuildIndex();
    const CVector3 a{0, 0, -50}, b{0, 0, 50};
    ASSERT_EQ(RayHitsScene(a, b), 1);
    EXPECT_STREQ(RayHit.name, "AA_COL");
    ASSERT_EQ(RayHitsPortalScene(a, b), 1);
    EXPECT_STREQ(RayHit.name, "AA_POR");
    EXPECT_EQ(RayHitsVisibleScene(a, b), 0);
}

TEST_F(RayQueryTest, LongNameIsCutTo31Bytes) {
    const std::string name(40, 'N');
    AddMesh(FacingMinusZ(name));
    BuildIndex();
    ASSERT_EQ(RayHitsScene({0, 0, -50}, {0, 0, 50}), 1);
    // Building a string from the name stops at the terminator, so this also shows that the cut
    // name is terminated.
    EXPECT_EQ(std::string(RayHit.name), name.substr(0, 31));
}

// Neither AddMesh nor BuildIndex is called: the queries must cope with a level that has no index.
TEST_F(RayQueryTest, EmptyLevelAnswersNothing) {
    EXPECT_EQ(RayHitsScene({0, 0, -50}, {0, 0, 50}), 0);
    EXPECT_FALSE(SegmentHitsScene({0, 0, -50}, {0, 0, 50}));
    EXPECT_EQ(RayHitsNearbyFaces({0, 0, -50}, {0, 0, 50}), 0);
    EXPECT_EQ(FindNamedLevelObject("AA_ONE"), -1);
}

TEST_F(RayQueryTest, NamedObjectCountsEveryEntryAndMatchesExactly) {
    AddMesh(FacingMinusZ("AA_ONE"));
    // Has the name searched for but a null mesh, and takes position 1 in the list.
    LevelCollisionRoot.Append(CollisionPart(nullptr, LevelCollisionRoot, "AA_TWO", CQuaternion{}, {}, 1.0f));
    AddMesh(FacingMinusZ("AA_TWO"), {0, 0, 10});
    BuildIndex();
    EXPECT_EQ(FindNamedLevelObject("AA_ONE"), 0);
    EXPECT_EQ(FindNamedLevelObject("AA_TWO"), 2); // the meshless entry counts and is skipped
    EXPECT_EQ(FindNamedLevelObject("aa_one"), -1);
    EXPECT_EQ(FindNamedLevelObject("AA_ON"), -1);
    // Starts at z = 5, behind the first quad, and so reaches the one at z = 10. The hit counts
    // entries as the name search does and reports 2, not 1.
    ASSERT_EQ(RayHitsScene({0, 0, 5}, {0, 0, 50}), 1);
    EXPECT_EQ(RayHit.object, 2);
}

TEST_F(RayQueryTest, CamerasWithin30UnitsOfTypes0124AreHit) {
    const CVector3 a{0, 0, 0}, b{1000, 0, 0};
    struct Case {
        int type;
        float off;
        int hit;
    };
    // The segment runs along the x axis, so off is the camera's distance from it. The limit is
    // exclusive: type 2 is hit at 29 and missed at 30.
    for (const Case& c : {Case{2, 29, 1}, Case{3, 29, 0}, Case{0, 29, 1}, Case{1, 29, 1}, Case{4, 29, 1},
                          Case{5, 29, 0}, Case{2, 30, 0}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.off);
        const CameraPoint cameras[] = {{7, c.type, {500, c.off, 0}}};
        EXPECT_EQ(RayHitsCameraList(cameras, a, b), c.hit);
        EXPECT_EQ(RayHit.kind, c.hit ? RAY_CAMERA : RAY_NONE);
        // The distance is the length of the whole segment on a hit and on a miss, not the 500
        // units to the camera.
        EXPECT_FLOAT_EQ(RayHit.distance, 1000.0f);
        if (c.hit) {
            EXPECT_EQ(RayHit.object, 7);
            EXPECT_STREQ(RayHit.name, "Camera");
            // The reported point has the camera's own height, not that of the nearest point on the
            // segment.
            EXPECT_FLOAT_EQ(RayHit.point.y, c.off);
        }
    }
    // The first camera hit in order ends the search.
    const CameraPoint two[] = {{3, 3, {100, 0, 0}}, {4, 1, {900, 0, 0}}, {5, 0, {200, 0, 0}}};
    // Camera 3 has a type that is not hit. Camera 4 wins at x = 900 although camera 5 is nearer at
    // x = 200, because list order decides.
    ASSERT_EQ(RayHitsCameraList(two, a, b), 1);
    EXPECT_EQ(RayHit.object, 4);
}

class BodyQueryTest : public LevelGeometryTest {};

TEST_F(BodyQueryTest, BodyHitNamesTheCharacterAndTheNodeOfTheFace) {
    MakeBodyCharacter(5, {0, 0, 0}, "Target");
    // Through the torso along x: the nearest face is the torso's side.
    ASSERT_EQ(RayHitsCharacter(5, {-200, -50, 0}, {200, -50, 0}), 1);
    EXPECT_EQ(RayHit.kind, RAY_CHARACTER);
    EXPECT_EQ(RayHit.object, 5);
    EXPECT_STREQ(RayHit.name, "Target");
    EXPECT_NEAR(RayHit.point.x, -10.0f, 1e-3f);
    EXPECT_NEAR(RayHit.distance, 190.0f, 1e-3f);
    EXPECT_EQ(RayHit.nodeName, "Bip01");
    EXPECT_EQ(RayHit.nodeIndex, 0);
    // Through the arm only.
    ASSERT_EQ(RayHitsCharacter(5, {30, -80, -100}, {30, -80, 100}), 1);
    EXPECT_EQ(RayHit.nodeName, "Arm");
    EXPECT_EQ(RayHit.nodeIndex, 1);
    // The node points into the character's own part list and is no copy, so it is valid only as
    // long as that list is.
    EXPECT_EQ(RayHit.node, &TabPerso[5].Root.parts[1]);
    // An inactive slot is never hit.
    EXPECT_EQ(RayHitsCharacter(6, {-200, -50, 0}, {200, -50, 0}), 0);
    // The flag alone takes the body out of the query; its mesh and position are unchanged.
    TabPerso[5].Flags |= F_UNVALID;
    EXPECT_EQ(RayHitsCharacter(5, {-200, -50, 0}, {200, -50, 0}), 0);
}

TEST_F(BodyQueryTest, MaskedArmIsNotHitAndFacesBeyondMeshCountCountAsShown) {
    Perso& p = MakeBodyCharacter(5, {0, 0, 0});
    const auto& body = *CharacterBodyPart(p)->mesh;
    // Hide every face of the arm (faces whose first vertex the arm carries).
    for (std::uint32_t f = 0; f < body.faceCount; ++f)
        if (body.vertexBones[body.faces[3 * f]] == 1) p.MeshMask[f] = 0;
    // The mask works per face: the segment through the arm now passes, while the torso of the same
    // mesh still stops one.
    EXPECT_EQ(RayHitsCharacter(5, {30, -80, -100}, {30, -80, 100}), 0);
    EXPECT_EQ(RayHitsCharacter(5, {0, -50, -100}, {0, -50, 100}), 1);
    // A mask shorter than the body: the hidden faces lie beyond it.
    p.MeshCount = 2;
    // Mask entries at or past MeshCount are ignored, so the zeros written for the arm no longer
    // hide it.
    EXPECT_EQ(RayHitsCharacter(5, {30, -80, -100}, {30, -80, 100}), 1);
}

TEST_F(BodyQueryTest, NodeByteBeyondTheNodeListGivesNoNode) {
    MakeBodyCharacter(5, {0, 0, 0});
    // Taken right after the character is made, because back() is whichever mesh was added last.
    auto& body = meshes.back();
    for (auto& byte : body.vertexBones)
        byte = 9;
    // A node byte without a node does not cost the hit; only the node fields stay empty.
    ASSERT_EQ(RayHitsCharacter(5, {-200, -50, 0}, {200, -50, 0}), 1);
    EXPECT_EQ(RayHit.node, nullptr);
    EXPECT_EQ(RayHit.nodeIndex, -1);
    EXPECT_TRUE(RayHit.nodeName.empty());
}

TEST_F(BodyQueryTest, AnyAndHostileChooseTheBodies) {
    MakeBodyCharacter(0, {0, 0, 0}, "Hero").Class = CLASS_HERO;
    MakeBodyCharacter(2, {100, 0, 0}, "Friend").Class = CLASS_ANGE;
    MakeBodyCharacter(3, {200, 0, 0}, "Foe").Class = CLASS_GAZE;
    const CVector3 a{-100, -50, 0}, b{400, -50, 0};
    // The first argument is the slot to leave out. Leaving out 0 makes slot 2 at x = 100 the
    // nearest, and -1 leaves out nobody, so slot 0 is found.
    ASSERT_EQ(RayHitsAnyCharacter(0, a, b), 1);
    EXPECT_EQ(RayHit.object, 2);
    ASSERT_EQ(RayHitsAnyCharacter(-1, a, b), 1);
    EXPECT_EQ(RayHit.object, 0);
    // The friend at x = 100 is passed over and the foe behind it is reported; F_NICE then removes
    // the foe as well.
    ASSERT_EQ(RayHitsHostileCharacter(0, a, b), 1);
    EXPECT_EQ(RayHit.object, 3);
    TabPerso[3].Flags |= F_NICE;
    EXPECT_EQ(RayHitsHostileCharacter(0, a, b), 0);
}

TEST_F(BodyQueryTest, SceneOrCharacterKeepsTheWallBeforeABodyBehindIt) {
    AddMesh(QuadMesh("AA_WALL", {{100, -200, -100}, {100, -200, 100}, {100, 0, 100}, {100, 0, -100}},
                     {-1, 0, 0}));
    BuildIndex();
    MakeBodyCharacter(4, {200, 0, 0}, "Behind");
    // The end is passed by reference and cut back to the wall at x = 100, so the body at 200 lies
    // past the shortened segment.
    CVector3 end{400, -50, 0};
    ASSERT_EQ(RayHitsSceneOrCharacter(0, {0, -50, 0}, end), 1);
    EXPECT_EQ(RayHit.kind, RAY_LEVEL);
    EXPECT_STREQ(RayHit.name, "AA_WALL");
    EXPECT_NEAR(RayHit.point.x, 100.0f, 1e-3f);
    EXPECT_NEAR(RayHit.distance, 100.0f, 1e-3f);
    EXPECT_NEAR(end.x, 100.0f, 1e-3f);

    SetPersoPosition(4, {50, 0, 0});
    // The previous call changed the end, so it has to be set again before the next one.
    end = {400, -50, 0};
    ASSERT_EQ(RayHitsSceneOrCharacter(0, {0, -50, 0}, end), 1);
    EXPECT_EQ(RayHit.kind, RAY_CHARACTER);
    EXPECT_EQ(RayHit.object, 4);
    EXPECT_NEAR(end.x, 100.0f, 1e-3f); // the end stays shortened
}

TEST_F(BodyQueryTest, GroundZoneAndShadowPlaneComeFromTheFloor) {
    AddFloor();
    // A slab tilted by an eighth of a half turn about z, beyond the floor.
    CQuaternion tilt;
    tilt.SetAxisAngle({0, 0, 1}, 0.3926991f);
    AddMesh(BoxMesh("BB_SLOPE", {-200, 0, -200}, {200, 20, 200}), {3000, -300, 0}, TAG_COL | TAG_DISP, 1.0f,
            tilt);
    BuildIndex();
    Perso& p = MakeBodyCharacter(3, {0, 0, 0});
    // The room is the two-letter start of the mesh name below the character, as BB from BB_SLOPE.
    FindPersoGroundZone(3);
    EXPECT_STREQ(p.Room, "AA");
    SetPersoPosition(3, {3000, -310, 0});
    FindPersoGroundZone(3);
    EXPECT_STREQ(p.Room, "BB");

    // Up is -y, so this segment drops onto the slab. It has to come before SetPersoShadowPlane,
    // which takes the point and the tilt from the last hit.
    ASSERT_EQ(RayHitsScene({3000, -600, 0}, {3000, 0, 0}), 1);
    SetPersoShadowPlane(p);
    EXPECT_EQ(p.ShadowMode, 3);
    EXPECT_FLOAT_EQ(p.ShadowPoint.y, RayHit.point.y);
    CVector3 up;
    // Compares where both rotations send the up vector instead of comparing quaternions, since
    // different quaternions can describe the same plane.
    Zarngen::QuatRotate(up, p.ShadowRotation, CVector3{0, -1, 0});
    CVector3 normal;
    Zarngen::QuatRotate(normal, tilt, CVector3{0, -1, 0});
    EXPECT_NEAR(up.x, normal.x, 1e-4f);
    EXPECT_NEAR(up.y, normal.y, 1e-4f);

    // Once the level is gone the hit's instance is no longer read.
    ASSERT_NE(LastHitInstance(), nullptr);
    ReleaseLevel();
    EXPECT_EQ(LastHitInstance(), nullptr);
    SetPersoShadowPlane(p);
    Zarngen::QuatRotate(up, p.ShadowRotation, CVector3{0, -1, 0});
    // With no instance to read, the shadow lies flat. The slab's tilt of 22.5 degrees would give
    // about -0.924 instead.
    EXPECT_NEAR(up.y, -1.0f, 1e-5f);
}

} // namespace
} // namespace brask_test
