// Doors: the door table, its saved image, the door motion, locks and the
// portals their frame objects stand for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"
#include "game/combat/door_use.h"

namespace Brask {

constexpr int MAX_DOORS = 200;
constexpr std::size_t DOOR_RECORD_SIZE = 168;
constexpr std::size_t DOOR_NAME_SIZE = 34;

// Flag bits of scene and collision objects.
constexpr std::uint32_t OBJ_DOOR = 0x10;
constexpr std::uint32_t OBJ_BREAKABLE = 0x20;

enum DoorKind : std::int32_t {
    DOOR_HINGED = 1,
    DOOR_SLIDING = 2,
    DOOR_SLIDING_SPAN = 3,
    DOOR_TWO_STAGE = 4,
    DOOR_STATIC = 5,
};
enum DoorState : std::int32_t {
    DOOR_CLOSED = 0,
    DOOR_OPEN = 1,
    DOOR_CLOSING_FIRST = 2,
    DOOR_OPENING_FIRST = 3,
    DOOR_CLOSING = 4,
    DOOR_OPENING = 5,
    DOOR_RATTLING = 6,
};
enum DoorLock : std::int32_t {
    VL_NONE = 0,
    VL_LOCKED = 1,
    VL_PARTIAL_LOCKED = 2,
    VL_FIRE_LOCKED = 3,
};

// Seconds of each motion.
constexpr float DOOR_MOVE_TIME = 1.75f;
constexpr float DOOR_STAGE_SHORT = 3.5f;
constexpr float DOOR_STAGE_LONG = 4.375f;
constexpr float DOOR_STAY_OPEN_TIME = 2.0f;
constexpr float DOOR_RATTLE_TIME = 0.25f;
constexpr float DOOR_RATTLE_SHARE = 0.035f;
constexpr float DOOR_KEEP_OPEN_RANGE = 300.0f;

struct ObjAction {
    char roomA[3] = {};
    char roomB[3] = {};
    char name[DOOR_NAME_SIZE] = {};
    std::int32_t sceneObject = -1;
    std::int32_t frameObject = -1;
    std::int32_t kind = 0;
    std::int32_t state = DOOR_CLOSED;
    std::int32_t lock = VL_NONE;
    std::int32_t stayOpen = 0;
    std::int32_t opener = -1;
    Zarngen::CQuaternion closedRotation{};
    Zarngen::CQuaternion openRotation{};
    Zarngen::CQuaternion rotation{};
    Zarngen::CVector3 closedPosition{};
    Zarngen::CVector3 middlePosition{};
    Zarngen::CVector3 openPosition{};
    Zarngen::CVector3 position{};
    float timer = 0.0f;
};

struct DoorTable {
    std::int32_t count = 0;
    ObjAction doors[MAX_DOORS];
};
extern DoorTable TabObjAction;

// The record's 168 bytes, field by field at their offsets.
void WriteDoorRecord(const ObjAction& door, std::uint8_t out[DOOR_RECORD_SIZE]);
void ReadDoorRecord(ObjAction& door, const std::uint8_t in[DOOR_RECORD_SIZE]);
// Empty when the record can stand in the loaded level, else what is wrong.
std::string CheckDoorRecord(const ObjAction& door);
// The whole image (count records) checked, then read into the table; false
// leaves the table untouched.
bool ReadDoorTableImage(const std::uint8_t* data, std::size_t size, int count, std::string& error);

// The kind of a door code (characters 3 to 5 of an upper-cased name), 0 none.
int DoorKindOfCode(const std::string& code);

void BuildDoorTable();
void UpdateAllDoors();
void ApplyDoorPoses();

void StartDoorOpening(int opener, int door);
void StartDoorClosing(int door);
void StartDoorRattle(int door);
void EndDoorRattle(int door);
void LockDoor(int door);
void UnlockDoor(int door);
void PartialLockDoor(int door);
void FireLockDoor(int door);
// The first door of the scene object or of the name (byte exact), -1 none.
int FindDoorBySceneObject(int sceneObject);
int FindDoorByName(const char* name);

void OpenDoorPortal(int door);
void CloseDoorPortalIfUnused(int door);
// The open word of the object's portal record.
void SetPortalOpen(int sceneObject);
void SetPortalClosed(int sceneObject);

// The hero's use action in progress and the seconds left of its delay.
extern int HeroUseBusy;
extern float HeroUseDelay;
constexpr float HERO_USE_DELAY = 0.5f;

// No door, the use flag and delay cleared, nothing found (new game, tests).
void ResetDoors();

// The hero opens or uses the door in front of it.
void HeroUseDoor();
} // namespace Brask
