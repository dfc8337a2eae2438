/*
 * Checks what happens when a door is used, shot or opened by a call, depending on its lock, state
 * and distance. Each attempt is judged at once by the door's new state, its opener and the list of
 * sounds, without running any frames. The hero's path goes from the ray hit stored in his record
 * through FindDoorUnderAim to the door, leaving what it found in LastDoor; a shot instead takes
 * the object from the global RayHit.
 */
#include <cstring>

#include "game/session/character_anim.h"
#include "game/session/hero_record.h"
#include "game/session/ray_queries.h"
#include "tests/game/combat/door_fixture.h"

namespace {

using namespace Brask;
using brask_test::DoorTest;
using brask_test::Played;
using Zarngen::CVector3;

// The prefix is the one the fixture's sound player adds, so these also check that buzzer and
// audience play without a position and the door's own noises with one.
const std::string Buzzer = "2D:doors/BUZZER_01_GLOB_1";
const std::string Audience = "2D:audience_009";
const std::string OpenStart = "3D:doors/OPENABLE_OUVDEBU_01_PORTE_01";
const std::string CloseStart = "3D:doors/OPENABLE_FERMDEBU_01_PORTE_01";
const std::string Partial = "3D:doors/PARTIELLOCK_BOIS_02_PORTE_1";
const std::string Fire = "3D:doors/FIRELOCK_BOIS_01_PORTE_1";

class DoorUseTest : public DoorTest {
  protected:
    // The box is both object 0 and door 0, and it has no frame.
    void OneDoor() {
        AddBox("AA_POR_BB", {0, -100, 0}, {100, 0, 10});
        Build();
        DoorSampleType.Set(0, 0);
    }
};

TEST_F(DoorUseTest, UseAndShotByLockAndState) {
    struct Case {
        bool shot;
        int lock, state;
        int stateAfter;
        std::vector<std::string> sounds;
    };
    // A fully locked door sounds the buzzer and audience on each use, but the rattle noise comes
    // only when a closed door starts to shake. Using a fire-locked door that stands open does not
    // close it. A shot opens closed doors that are free or fire-locked, merely rattles a partly
    // locked one and leaves a fully locked one alone.
    const Case cases[] = {
        {false, VL_NONE, DOOR_CLOSED, DOOR_OPENING, {OpenStart}},
        {false, VL_NONE, DOOR_OPEN, DOOR_CLOSING, {CloseStart}},
        {false, VL_NONE, DOOR_OPENING, DOOR_OPENING, {}},
        {false, VL_NONE, DOOR_RATTLING, DOOR_RATTLING, {}},
        {false, VL_LOCKED, DOOR_CLOSED, DOOR_RATTLING, {Buzzer, Audience, Partial}},
        {false, VL_LOCKED, DOOR_RATTLING, DOOR_RATTLING, {Buzzer, Audience}},
        {false, VL_PARTIAL_LOCKED, DOOR_CLOSED, DOOR_RATTLING, {Partial}},
        {false, VL_FIRE_LOCKED, DOOR_CLOSED, DOOR_RATTLING, {Fire}},
        {false, VL_FIRE_LOCKED, DOOR_OPEN, DOOR_OPEN, {}},
        {true, VL_NONE, DOOR_CLOSED, DOOR_OPENING, {OpenStart}},
        {true, VL_FIRE_LOCKED, DOOR_CLOSED, DOOR_OPENING, {OpenStart}},
        {true, VL_PARTIAL_LOCKED, DOOR_CLOSED, DOOR_RATTLING, {Partial}},
        {true, VL_LOCKED, DOOR_CLOSED, DOOR_CLOSED, {}},
        {true, VL_NONE, DOOR_OPEN, DOOR_OPEN, {}},
    };
    OneDoor();
    // Within the reach of a shot, which ends at 500.
    PlaceHero({0, 0, 400});
    for (const Case& c : cases) {
        Door(0).lock = c.lock;
        Door(0).state = c.state;
        // A value neither outcome leaves behind: opening must replace it with the hero's 0,
        // closing with -1.
        Door(0).opener = 3;
        Played.samples.clear();
        if (c.shot) {
            RayHit.object = Door(0).sceneObject;
            ShootDoor();
        } else {
            TryUseDoor(0, 0);
        }
        EXPECT_EQ(Door(0).state, c.stateAfter) << c.shot << " " << c.lock << " " << c.state;
        EXPECT_EQ(Played.samples, c.sounds) << c.shot << " " << c.lock << " " << c.state;
        if (c.state == DOOR_CLOSED && c.stateAfter == DOOR_OPENING) {
            EXPECT_EQ(Door(0).opener, 0);
            // Opening removes the lock, so a door whose fire lock was shot is free from then on.
            EXPECT_EQ(Door(0).lock, VL_NONE);
        }
        if (c.stateAfter == DOOR_CLOSING) {
            EXPECT_EQ(Door(0).opener, -1);
        }
    }
}

TEST_F(DoorUseTest, BuzzersStillPlayingAreNotRestarted) {
    OneDoor();
    LockDoor(0);
    // Names here carry no prefix. The buzzer is skipped while the audience and the rattle are
    // still heard.
    Played.busy = {"doors/BUZZER_01_GLOB_1"};
    UseDoor(0, 0);
    EXPECT_EQ(Played.samples, (std::vector<std::string>{Audience, Partial}));
}

TEST_F(DoorUseTest, ShotsReachFiveHundredAndMissStayOpenAndStaticDoors) {
    AddBox("AA_POR_BB", {0, -100, 0}, {100, 0, 10});
    AddBox("AA_PMI_BB", {0, -100, 0}, {100, 0, 10});
    Build();
    FireLockDoor(0);
    // The door stays fire-locked and closed through both refusals, so the shot that finally opens
    // it from 500 shows that distance and then the stay-open flag had stopped the others. The
    // limit itself is within reach.
    PlaceHero({0, 0, 501});
    RayHit.object = 0;
    ShootDoor();
    EXPECT_EQ(Door(0).state, DOOR_CLOSED);
    PlaceHero({0, 0, 500});
    Door(0).stayOpen = 1;
    ShootDoor();
    EXPECT_EQ(Door(0).state, DOOR_CLOSED);
    Door(0).stayOpen = 0;
    ShootDoor();
    EXPECT_EQ(Door(0).state, DOOR_OPENING);
    RayHit.object = 1;
    ShootDoor();
    EXPECT_EQ(Door(1).state, DOOR_CLOSED);
    TryUseDoor(0, 1);
    OpenDoorIfFree(0, 1);
    EXPECT_EQ(Door(1).state, DOOR_CLOSED);
}

TEST_F(DoorUseTest, ScriptOpeningUnlocksAndFreeOpeningNeedsAnUnlockedClosedDoor) {
    OneDoor();
    LockDoor(0);
    // The lock stops this call, whereas StartDoorOpening below opens regardless, clears the lock
    // and plays no start sound.
    OpenDoorIfFree(0, 0);
    EXPECT_EQ(Door(0).state, DOOR_CLOSED);
    StartDoorOpening(-1, 0);
    EXPECT_EQ(Door(0).lock, VL_NONE);
    EXPECT_EQ(Door(0).opener, -1);
    EXPECT_TRUE(Played.samples.empty());
    Door(0).state = DOOR_CLOSED;
    OpenDoorIfFree(4, 0);
    EXPECT_EQ(Door(0).state, DOOR_OPENING);
    EXPECT_EQ(Door(0).opener, 4);
    EXPECT_EQ(Played.samples, std::vector<std::string>{OpenStart});
    // Unpaired or out-of-range models play nothing.
    Played.samples.clear();
    // Model 17 still has samples, as the last check shows, but 18 has none: the door closes as
    // usual, only silently.
    DoorSampleType.Set(0, 18);
    Door(0).state = DOOR_OPEN;
    UseDoor(0, 0);
    EXPECT_EQ(Door(0).state, DOOR_CLOSING);
    EXPECT_TRUE(Played.samples.empty());
    EXPECT_EQ(DoorSoundSample(3, DOOR_SOUND_OPEN_END), nullptr);
    EXPECT_STREQ(DoorSoundSample(17, DOOR_SOUND_FIRE_LOCK), "doors/FIRELOCK_FER_03_PORTE_1");
}

TEST_F(DoorUseTest, TheHeroUsesTheAimedDoorButNotWhileDrawing) {
    OneDoor();
    HeroRecords[0].HitKind = RAY_LEVEL;
    HeroRecords[0].HitMesh = 0;
    HeroRecords[0].HitDistance = 200.0f;
    HeroRecords[0].AimEnd = {1, 2, 3};
    std::strcpy(HeroRecords[0].HitName, "AA_POR_BB");
    // While either animation plays, the call returns before touching the delay or the busy flag,
    // so the press costs nothing.
    for (int anim : {static_cast<int>(A_DEGAINE), static_cast<int>(A_RENGAINE)}) {
        TabPerso[0].Anim = anim;
        HeroUseDoor();
        EXPECT_EQ(HeroUseBusy, 0);
        EXPECT_EQ(HeroUseDelay, 0.0f);
        EXPECT_EQ(Door(0).state, DOOR_CLOSED);
    }
    TabPerso[0].Anim = 0;
    // The limit is exclusive: 300 is refused and 299 accepted. Even the refused press starts the
    // delay and sets the busy flag.
    HeroRecords[0].HitDistance = 300.0f; // too far
    HeroUseDoor();
    EXPECT_EQ(HeroUseBusy, 1);
    EXPECT_EQ(HeroUseDelay, HERO_USE_DELAY);
    EXPECT_EQ(Door(0).state, DOOR_CLOSED);
    HeroRecords[0].HitDistance = 299.0f;
    // HeroUseBusy is still 1 from the press before, so HeroUseDoor does not check it; a caller
    // that wants the delay respected has to do so.
    HeroUseDoor();
    EXPECT_EQ(Door(0).state, DOOR_OPENING);
    EXPECT_EQ(LastDoor.object, 0);
    EXPECT_STREQ(LastDoor.name, "AA_POR_BB");
    EXPECT_EQ(LastDoor.point.z, 3.0f);
    HeroRecords[0].HitKind = 0;
    // A failed search also clears LastDoor.object, so the door found earlier does not linger
    // there.
    EXPECT_EQ(FindDoorUnderAim(), -1);
    EXPECT_EQ(LastDoor.object, -1);
}

TEST_F(DoorUseTest, ObjectsInFrontOfTheHeroMatchExactly) {
    // The box reaches from Y -100 to -60, around the eye's -80, and begins 20 units away. The
    // second one begins 200 away on the opposite side of the hero.
    AddBox("AA_BOX", {-20, -100, -60}, {20, -60, -20});
    AddBox("AA_FAR", {-20, -100, 200}, {20, -60, 300});
    Build();
    PlaceHero({0, 0, 0});
    EXPECT_EQ(IsObjectInFrontOfHero("AA_BOX"), 1);
    EXPECT_EQ(IsObjectInFrontOfHero("aa_box"), 0);
    EXPECT_EQ(IsObjectInFrontOfHero("AA_FAR"), 0);
    // Without an eye node the answer is 0, even for the box found a moment ago.
    TabPerso[0].Eye = nullptr;
    EXPECT_EQ(IsObjectInFrontOfHero("AA_BOX"), 0);
}

} // namespace
