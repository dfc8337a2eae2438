/*
 * Tests the cameraman, a character whose view drives one of the cameras, from his saved state to
 * his choice of shots and the motion of his camera. The fixture places the hero and the cameraman,
 * and each test then writes by hand what he perceives and who is shooting. Choosing a target or
 * running an update reads those inputs and leaves the result in the shared Cameraman state, which
 * the tests inspect and sometimes preset. MakeCameraman has to come before the choices and
 * updates, since it sets up that state and the camera. Timed checks count frames of one sixtieth
 * of a second.
 */
#include <bit>
#include <cstring>
#include <limits>

#include "game/combat/real_time_lights.h"
#include "game/session/hero_requests.h"
#include "game/session/ray_queries.h"
#include "game/session/record_bytes.h"
#include "tests/game/view/camera_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Character slots, kept apart from slot 0, which the hero uses.
constexpr int MAN = 5;
constexpr int SHOOTER = 6;
constexpr int VICTIM = 7;

class CameramanTest : public CameraTest {
  protected:
    // The light table is shared between tests, and one of them counts the lit entries, so it has
    // to start with none in use.
    void SetUp() override {
        CameraTest::SetUp();
        for (RealTimeLight& light : TabRealTimeLight)
            light.state = 0;
    }
    // The hero at the origin, the cameraman 600 ahead of it facing it, class ANGE.
    Perso& Man() {
        // The hero is placed first and the man's class and heading are set before MakeCameraman,
        // so the set-up finds the scene complete. The half turn makes him face back along z,
        // towards the origin.
        MakeViewer(0, {0.0f, 0.0f, 0.0f}).Class = CLASS_HERO;
        Perso& man = MakeViewer(MAN, {0.0f, 0.0f, -600.0f});
        man.Class = CLASS_ANGE;
        TurnCharacter(MAN, 3.14159265f);
        MakeCameraman(MAN);
        return man;
    }
    // A hostile character shooting.
    Perso& Shooter(int slot, const CVector3& at) {
        Perso& p = MakeViewer(slot, at);
        p.Class = CLASS_GAZE;
        // Animation 44 is what makes this character count as firing. A test can stop the shooting
        // by switching to A_STAT and start it again with 44.
        p.Anim = 44;
        return p;
    }
    // Replaces the whole list: the count goes back to zero and doubles as the index of the next
    // entry. An empty list means he perceives no one. Older entries stay in the array beyond the
    // count.
    static void Perceive(Perso& man, std::initializer_list<std::pair<int, int>> entries) {
        man.PerceptionCount = 0;
        for (auto [slot, kind] : entries) {
            man.Perceptions[man.PerceptionCount].slot = slot;
            man.Perceptions[man.PerceptionCount].kind = kind;
            ++man.PerceptionCount;
        }
    }
};

TEST_F(CameramanTest, StateBytesAreWrittenFieldByField) {
    // The fields get distinct values so that two of them swapped in the writer would show up in
    // the bytes.
    CameramanState s;
    s.slot = 5;
    s.mode = 3;
    s.pitchTurn = 0.25f;
    s.yawTurn = -0.5f;
    s.zoomTarget = 6;
    s.previousZoomTarget = 7;
    s.reserved = -1;
    s.primary = 8;
    s.secondary = 9;
    s.lookTarget = 10;
    s.hold = 4.5f;
    s.turnSpeed = 0.625f;
    s.shotStamp = 0.0625f;
    s.aheadTime = 5.0f;
    s.headTime = 4.0f;
    s.bodyOffset = -0.65f;
    s.blend = 0.75f;
    s.previousFieldOfView = 95.0f;
    s.scanAngle = 1.5f;
    s.reserved76[0] = 0xAB;
    s.scriptValue = 42;
    s.scriptValues[0] = 1.0f;
    s.scriptValues[1] = 2.0f;
    s.previousAim.Set(10.0f, 20.0f, 30.0f);
    s.aim.Set(-1.0f, -2.0f, -3.0f);
    std::uint8_t bytes[CAMERAMAN_STATE_SIZE];
    // The buffer starts as 0xEE, so a byte the writer skipped would differ from the golden bytes,
    // including the unused rest of reserved76, which must come out as zero. Words are
    // little-endian: 0.25f is 0x3E800000 and appears as 0, 0, 0x80, 0x3E.
    std::memset(bytes, 0xEE, sizeof bytes);
    WriteCameramanState(s, bytes);
    // clang-format off
    const std::uint8_t golden[CAMERAMAN_STATE_SIZE] = {
        0x05,0,0,0, 0x03,0,0,0, 0,0,0x80,0x3E, 0,0,0,0xBF,
        0x06,0,0,0, 0x07,0,0,0, 0xFF,0xFF,0xFF,0xFF, 0x08,0,0,0,
        0x09,0,0,0, 0x0A,0,0,0, 0,0,0x90,0x40, 0,0,0x20,0x3F,
        0,0,0x80,0x3D, 0,0,0xA0,0x40, 0,0,0x80,0x40, 0x66,0x66,0x26,0xBF,
        0,0,0x40,0x3F, 0,0,0xBE,0x42, 0,0,0xC0,0x3F, 0xAB,0,0,0,
        0x2A,0,0,0, 0,0,0x80,0x3F, 0,0,0,0x40, 0,0,0x20,0x41,
        0,0,0xA0,0x41, 0,0,0xF0,0x41, 0,0,0x80,0xBF, 0,0,0,0xC0,
        0,0,0x40,0xC0,
    };
    // clang-format on
    EXPECT_EQ(0, std::memcmp(bytes, golden, sizeof golden));
    // Reading and writing again must give the same bytes, which proves that the reader takes each
    // field from the place the writer put it, reserved fields included.
    CameramanState back;
    ReadCameramanState(back, bytes);
    std::uint8_t again[CAMERAMAN_STATE_SIZE];
    WriteCameramanState(back, again);
    EXPECT_EQ(0, std::memcmp(again, golden, sizeof golden));
    EXPECT_EQ(CheckCameramanState(bytes), "");
}

TEST_F(CameramanTest, ALoadedStateIsCheckedBeforeItApplies) {
    CameramanState s;
    s.slot = MAN;
    std::uint8_t good[CAMERAMAN_STATE_SIZE];
    WriteCameramanState(s, good);
    struct Case {
        int offset;
        std::uint32_t word;
        bool refused;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Offsets 0, 16, 20, 28, 32 and 36 hold character slots, where 63 passes while 64 and -2 do
    // not; -1 passes as no one. The words at 24 and 80 are free, so odd values there are accepted.
    // Offsets 60, 88 and 104 are floats and must be finite.
    const Case cases[] = {
        {0, 64, true},
        {0, 0xFFFFFFFEu, true},
        {16, 64, true},
        {20, 99, true},
        {28, 64, true},
        {32, 0x80000000u, true},
        {36, 70, true},
        {24, 12345, false},
        {80, 77, false},
        {0, 63, false},
        {36, 0xFFFFFFFFu, false},
        {60, std::bit_cast<std::uint32_t>(nan), true},
        {104, std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity()), true},
        {88, std::bit_cast<std::uint32_t>(nan), true},
    };
    for (const Case& k : cases) {
        std::uint8_t bytes[CAMERAMAN_STATE_SIZE];
        // One word is changed in a fresh copy of a good state, so a refusal can only come from
        // that word.
        std::memcpy(bytes, good, sizeof bytes);
        PutLe32(bytes + k.offset, k.word);
        EXPECT_EQ(!CheckCameramanState(bytes).empty(), k.refused) << k.offset << " " << k.word;
    }
    // A slot without an active character means no cameraman.
    ApplyCameramanState(good);
    // The bytes are valid, yet slot 5 has no active character at this point. The same bytes are
    // applied again once the character exists, and then he becomes the cameraman.
    EXPECT_EQ(CameramanSlot, -1);
    MakeViewer(MAN, {0.0f, 0.0f, 0.0f});
    ApplyCameramanState(good);
    EXPECT_EQ(CameramanSlot, MAN);
}

TEST_F(CameramanTest, SetUpFollowsWithCameraThreeAndLightsTheLampAtTheTorch) {
    Perso& man = Man();
    EXPECT_EQ(TabCamera[CAMERA_CAMERAMAN].type, CT_FOLLOW);
    EXPECT_EQ(TabCamera[CAMERA_CAMERAMAN].followed, MAN);
    EXPECT_TRUE(TabCamera[CAMERA_CAMERAMAN].noise);
    EXPECT_FLOAT_EQ(man.ViewDistance, 5000.0f);
    EXPECT_EQ(Cameraman.mode, 3);
    EXPECT_FLOAT_EQ(Cameraman.blend, 1.0f);
    // Only the bounds are checked, so the speed may take any value from 0.5 to 0.8.
    EXPECT_GE(Cameraman.turnSpeed, 0.5f);
    EXPECT_LE(Cameraman.turnSpeed, 0.8f);
    int lamps = 0;
    for (const RealTimeLight& light : TabRealTimeLight)
        lamps += light.state != 0;
    EXPECT_EQ(lamps, 0); // no "torche"

    // The torch node is looked for during set-up, so the cameraman has to be removed and made
    // again after the node is added.
    RemoveCameraman();
    EXPECT_EQ(CameramanSlot, -1);
    EXPECT_EQ(TabCamera[CAMERA_CAMERAMAN].active, 0);
    AddNode(man, "Torche", {10.0f, -160.0f, -10.0f});
    MakeCameraman(MAN);
    int lamp = -1;
    for (int i = 0; i < MAX_REAL_TIME_LIGHTS; ++i)
        if (TabRealTimeLight[i].state != 0) lamp = i;
    // Stops the test here if no lamp was lit, since -1 would index before the start of the table.
    ASSERT_NE(lamp, -1);
    EXPECT_EQ(TabRealTimeLight[lamp].owner, MAN);
    EXPECT_EQ(TabRealTimeLight[lamp].attachMode, 2);
}

TEST_F(CameramanTest, TheShootingHeroIsChosenTwoTimesInThree) {
    Perso& man = Man();
    Shooter(SHOOTER, {300.0f, 0.0f, -300.0f});
    // The hero becomes a candidate through two things together: the shooting animation and an aim
    // ray that hits a character. The last part of the test takes away only the second.
    TabPerso[0].Anim = A_SHOOT;
    HeroRecords[0].HitKind = RAY_CHARACTER;
    Perceive(man, {{SHOOTER, 2}, {0, 3}});
    int hero = 0;
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        // A running hold would keep the present target, so it is zeroed to force a new choice on
        // every pass.
        Cameraman.hold = 0.0f;
        ASSERT_EQ(ChooseCameramanTarget(), 1);
        hero += Cameraman.primary == 0;
    }
    // Over 3000 draws about 2000 should pick the hero. The tolerance of 0.04 is 120 draws, more
    // than four standard deviations, so chance alone will hardly fail the test.
    EXPECT_NEAR(hero / double(n), 2.0 / 3.0, 0.04);
    // Without an aim hit the hero is no candidate.
    HeroRecords[0].HitKind = RAY_LEVEL;
    Cameraman.hold = 0.0f;
    ChooseCameramanTarget();
    EXPECT_EQ(Cameraman.primary, SHOOTER);
    // The hero records are shared, so the hit is cleared for the tests that follow.
    HeroRecords[0].HitKind = 0;
}

TEST_F(CameramanTest, AChoiceHoldsFiveSecondsAndADuelIsRefreshed) {
    Perso& man = Man();
    Perso& shooter = Shooter(SHOOTER, {300.0f, 0.0f, -300.0f});
    MakeViewer(VICTIM, {-300.0f, 0.0f, -300.0f}).Class = CLASS_HERO;
    // The attack target links the two characters into a duel: the shooter becomes the primary and
    // his victim the secondary.
    shooter.AttackTarget = VICTIM;
    Perceive(man, {{SHOOTER, 2}, {VICTIM, 2}});
    // The function returns 1 when it picks a new shot and 0 when the present one goes on, as the
    // loop below shows.
    ASSERT_EQ(ChooseCameramanTarget(), 1);
    EXPECT_EQ(Cameraman.primary, SHOOTER);
    EXPECT_EQ(Cameraman.secondary, VICTIM);
    // The shooter keeps firing at the victim: the hold stays at 5 s.
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(ChooseCameramanTarget(), 0);
    EXPECT_FLOAT_EQ(Cameraman.hold, 5.0f);
    // The shooter stops: the hold runs out after 5 s and, with no one shooting, the shot ends.
    shooter.Anim = A_STAT;
    // At 60 frames a second, 5 seconds are 300 frames; the margin of 2 absorbs rounding in the
    // countdown. The cap of 1000 ends the loop if the shot never does.
    int frames = 0;
    while (Cameraman.primary != -1 && frames < 1000) {
        EXPECT_EQ(ChooseCameramanTarget(), 0);
        ++frames;
    }
    EXPECT_NEAR(frames, 300, 2);
    // The victim out of sight: the shot loses its secondary at once and holds again.
    shooter.Anim = 44;
    Cameraman.hold = 0.0f;
    ASSERT_EQ(ChooseCameramanTarget(), 1);
    Perceive(man, {{SHOOTER, 3}});
    EXPECT_EQ(ChooseCameramanTarget(), 1);
    EXPECT_EQ(Cameraman.secondary, -1);
    EXPECT_FLOAT_EQ(Cameraman.hold, 5.0f);
}

TEST_F(CameramanTest, ALookTargetHoldsWhileSeen) {
    Perso& man = Man();
    MakeViewer(SHOOTER, {300.0f, 0.0f, -300.0f}).Class = CLASS_GAZE;
    Perceive(man, {{SHOOTER, 2}});
    ASSERT_EQ(ChooseCameramanLookTarget(), 1);
    EXPECT_EQ(Cameraman.lookTarget, SHOOTER);
    // 200 frames are a little over 3 seconds, during which the target stays seen and no new choice
    // is reported.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(ChooseCameramanLookTarget(), 0);
    // Losing sight drops the target at once, but the return value is still 0: it reports a new
    // choice, not a loss.
    Perceive(man, {});
    EXPECT_EQ(ChooseCameramanLookTarget(), 0);
    EXPECT_EQ(Cameraman.lookTarget, -1);
}

TEST_F(CameramanTest, OnlyAnOddStatusFilms) {
    Perso& man = Man();
    Perceive(man, {{0, 2}});
    for (int status : {S_PANIC, S_TRAJECT, S_GOTORUN}) {
        man.Status = status;
        // Neither value is one the update would leave alone while filming, so finding both
        // unchanged shows that it did nothing.
        Cameraman.blend = 0.5f;
        Cameraman.zoomTarget = 9;
        CameramanUpdate();
        EXPECT_FLOAT_EQ(Cameraman.blend, 0.5f) << status;
        EXPECT_EQ(Cameraman.zoomTarget, 9) << status;
    }
    for (int status : {S_WAIT, S_ATTACK, S_ESCAPE, S_GOTO}) {
        man.Status = status;
        Cameraman.blend = 0.5f;
        // A hold that is still running and a target already chosen keep the update from starting a
        // new shot, which would restart the blend near 0 and hide its progress from 0.5.
        Cameraman.hold = 1.0f;
        Cameraman.lookTarget = 0;
        CameramanUpdate();
        EXPECT_GT(Cameraman.blend, 0.5f) << status;
    }
}

TEST_F(CameramanTest, ANewShotBlendsOverOneSecondAndTheBodyStaysWithinItsLimits) {
    Perso& man = Man();
    Perceive(man, {{0, 2}});
    TabCamera[CAMERA_CAMERAMAN].fieldOfView = 60.0f;
    CameramanUpdate();
    EXPECT_EQ(Cameraman.lookTarget, 0);
    // Set-up leaves the blend at 1. The new shot restarts it from 0 and the same update already
    // adds one frame.
    EXPECT_NEAR(Cameraman.blend, 1.0f / 60.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Cameraman.previousFieldOfView, 60.0f);
    // One frame of blend: the field of view has hardly left the previous shot's.
    EXPECT_NEAR(TabCamera[CAMERA_CAMERAMAN].fieldOfView, 60.0f, 1.0f);
    float lowest = 0.0f, highest = 0.0f;
    // With the first update above, 59 more make 60 steps of 1/60, which completes the blend.
    // Rounding may take the sum slightly past 1, hence the small allowance.
    for (int i = 1; i < 60; ++i) {
        CameramanUpdate();
        EXPECT_LT(Cameraman.blend, 1.0f + 1e-6f);
    }
    EXPECT_NEAR(Cameraman.blend, 1.0f, 1e-4f);
    // The hero runs from side to side around the cameraman: the upper body never leaves +-0.65.
    for (int i = 0; i < 600; ++i) {
        // The hero moves on a circle of radius 600 centred on the cameraman. The angle swings
        // between -2.5 and 2.5 rad, far beyond what the upper body may turn, and the 600 frames
        // cover nearly three full swings.
        const float a = 2.5f * std::sin(i * 0.03f);
        SetPersoPosition(0, {600.0f * std::sin(a), 0.0f, -600.0f + 600.0f * std::cos(a)});
        CameramanUpdate();
        lowest = std::min(lowest, Cameraman.bodyOffset);
        highest = std::max(highest, Cameraman.bodyOffset);
    }
    EXPECT_GE(lowest, -0.65f);
    EXPECT_LE(highest, 0.65f);
    // The limits alone would also hold for a body that never turned, so it must be seen to pass
    // 0.3 on both sides.
    EXPECT_LT(lowest, -0.3f);
    EXPECT_GT(highest, 0.3f);
}

TEST_F(CameramanTest, WithNothingToFilmHeSweeps) {
    Man();
    Perceive(TabPerso[MAN], {});
    const float before = Cameraman.scanAngle;
    CameramanUpdate();
    // The sweep runs at 0.3 rad per second, so one frame adds 0.005.
    EXPECT_NEAR(Cameraman.scanAngle - before, 0.3f / 60.0f, 1e-6f);
    EXPECT_EQ(Cameraman.zoomTarget, -1);
}

} // namespace
} // namespace brask_test
