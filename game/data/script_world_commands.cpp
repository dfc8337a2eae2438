// The level-script commands that act on the world: doors, level objects,
// zone files, effects and lights, the earthquake, animated objects, dropped
// items, the inventory, the hero's use and aim tests and the game table.
// The level scene first: its LevelName type would clash with the level
// files' function of that name.
#include "game/data/level_scene.h"

#include <cstdio>
#include <string>

#include "engine/core/debug_trace.h"
#include "engine/render/mesh_part.h"
#include "game/combat/bullets.h"
#include "game/combat/door_use.h"
#include "game/combat/doors.h"
#include "game/combat/dropped_items.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/game_tables.h"
#include "game/data/level_files.h"
#include "game/data/level_zones.h"
#include "game/data/obj_anims.h"
#include "game/data/script_commands.h"
#include "game/data/script_interpreter.h"
#include "game/session/animated_objects.h"
#include "game/session/carried_items.h"
#include "game/session/characters.h"
#include "game/session/followers.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/hero_record.h"
#include "game/session/ray_queries.h"

namespace Brask {

namespace {

// Bits of a level object's flag word, which lives in the tag of its collision part and is copied
// to the flags of its render part. OBJECT_CULL is also applied to the flags of dropped items.
constexpr std::uint32_t OBJECT_SOLID = 0x1;
constexpr std::uint32_t OBJECT_SHOWN = 0x2;
constexpr std::uint32_t OBJECT_CULL = 0x200;
// Owner kinds for effect emitters and lights. Bullets number their owners differently: a level
// object is 3 here but 1 in OWNER_LEVEL_OBJECT, so the two sets can't be mixed.
constexpr int ATTACH_CHARACTER = 2;
constexpr int ATTACH_OBJECT = 3;
constexpr int OWNER_LEVEL_OBJECT = 1;
constexpr int FOLLOW_LEVEL_OBJECT_KIND = 3;
constexpr float HERO_USE_REACH = 150.0f;

// --- doors -------------------------------------------------------------------

// The door the next object-name word names; -1 none.
int ReadDoor() {
    return FindDoorByName(GetObjectName(ScriptReadWord()).c_str());
}

// Tests against both the live count and the capacity of the array, so a table count that is too
// high can't lead outside it. The -1 of an unknown name ends here too, with a trace.
ObjAction* DoorOrNull(int door) {
    if (door < 0 || door >= TabObjAction.count || door >= MAX_DOORS) {
        Zarngen::TraceMessage("Script door %d outside the door table (%d)\n", door, TabObjAction.count);
        return nullptr;
    }
    return &TabObjAction.doors[door];
}

// Turns a function on a door index into a script command. ReadDoor takes the name word before the
// index is tested, so a bad door skips the action but not its argument, and the script goes on at
// the next command.
template <void (*Action)(int)> int CmdDoor() {
    const int door = ReadDoor();
    if (DoorOrNull(door)) Action(door);
    return 0;
}

// Fits the two-argument StartDoorOpening to the one-argument form that CmdDoor takes.
void OpenByScript(int door) {
    StartDoorOpening(-1, door);
}
// Indexes the table without a test of its own, because CmdDoor calls it only after DoorOrNull has
// accepted the index.
void Block(int door) {
    TabObjAction.doors[door].stayOpen = 1; // the blocked word
}
void Unblock(int door) {
    TabObjAction.doors[door].stayOpen = 0;
}

int CmdSetDoorSampleType() {
    const int door = ReadDoor();
    const int model = ScriptReadWord();
    DoorSampleType.Set(door, model);
    return 0;
}

// --- level objects -------------------------------------------------------------

int ReadLevelObject() {
    // Gives an index that is valid for LevelCollisionRoot.parts, or -1. Callers read their
    // remaining arguments before they act on the -1, otherwise the next command would start in the
    // middle of this one's words.
    const int object = FindNamedLevelObject(GetObjectName(ScriptReadWord()));
    if (object < 0 || static_cast<std::size_t>(object) >= LevelCollisionRoot.parts.size()) {
        Zarngen::TraceMessage("Script level object %d outside the object list (%zu)\n", object,
                              LevelCollisionRoot.parts.size());
        return -1;
    }
    return object;
}

// The tag is signed, so it is cast before any bit work. The index must already have passed
// ReadLevelObject.
std::uint32_t ObjectFlags(int o) {
    return static_cast<std::uint32_t>(LevelCollisionRoot.parts[static_cast<std::size_t>(o)].tag);
}

// The flag word of the object and of its twin in the render list.
void SetObjectFlags(int o, std::uint32_t set, std::uint32_t clear) {
    auto& tag = LevelCollisionRoot.parts[static_cast<std::size_t>(o)].tag;
    // Clears first and sets second, so a bit in both masks ends up set. For example, tag 0x203
    // with clear 0x3 and set 0 becomes 0x200.
    tag = static_cast<std::int32_t>((static_cast<std::uint32_t>(tag) & ~clear) | set);
    // The render list is tested separately, since only the collision list was checked when the
    // index was read. An object without a render twin changes its collision tag alone.
    if (static_cast<std::size_t>(o) < LevelRenderRoot.parts.size()) {
        auto& flags = LevelRenderRoot.parts[static_cast<std::size_t>(o)].flags;
        flags = (flags & ~clear) | set;
    }
}

void FreeObjectAttachments(int o) {
    FreeBulletsOf(OWNER_LEVEL_OBJECT, o);
    KillSfxEmittersOf(ATTACH_OBJECT, o);
    FreeRealTimeLightsOf(ATTACH_OBJECT, o);
}

// With Any the test holds when at least one Mask bit is set, without it when none is. For Mask 0x3
// without Any, flags 0x200 hold and flags 0x1 do not. An unknown object never holds, so the script
// takes the JUMP that follows.
template <std::uint32_t Mask, bool Any> int CmdObjectTest() {
    const int o = ReadLevelObject();
    if (o < 0) return 0;
    const bool set = (ObjectFlags(o) & Mask) != 0;
    if (Any ? set : !set) ScriptSkipJump();
    return 0;
}

// REMOVE_OBJECT, SHOW_OBJECT, SOLID_OBJECT: Mask the bits, Remove whether 1
// takes them away.
template <std::uint32_t Mask, bool Remove> int CmdObjectFlags() {
    const int o = ReadLevelObject();
    const int value = ScriptReadWord();
    if (o < 0) return 0;
    // One comparison serves both directions. With Remove, 1 clears the bits and any other value
    // sets them; without it, 1 sets them and any other value clears them. So SHOW_OBJECT with 0
    // takes the same branch as REMOVE_OBJECT with 1, and both also free the object's bullets,
    // emitters and lights.
    if ((value == 1) == Remove) {
        FreeObjectAttachments(o);
        SetObjectFlags(o, 0, Mask);
    } else {
        SetObjectFlags(o, Mask, 0);
    }
    return 0;
}

int CmdSetObjectCullFlag() {
    const int o = ReadLevelObject();
    const int flag = ScriptReadWord();
    if (o < 0) return 0;
    // The sense is inverted: 1 clears the bit and any other value sets it. The animated object and
    // dropped item commands follow the same rule.
    if (flag == 1)
        SetObjectFlags(o, 0, OBJECT_CULL);
    else
        SetObjectFlags(o, OBJECT_CULL, 0);
    return 0;
}

// Builds the path from the running level and a bare file name without extension: level 3 and "A"
// give DATAS\LEVEL3\ZONES\A.DB. A path longer than the buffer is cut, not overrun.
std::string ZonePath(const std::string& file) {
    char path[512];
    std::snprintf(path, sizeof path, "DATAS\\LEVEL%d\\ZONES\\%s.DB", CurrentLevel, file.c_str());
    return path;
}

int CmdLoadCollisionZone() {
    LoadColZone(ZonePath(GetLevelListName(LevelList::ZoneFile, ScriptReadWord())));
    return 0;
}

int CmdLoadCameraZone() {
    LoadCamZone(ZonePath(GetLevelListName(LevelList::ZoneFile, ScriptReadWord())));
    return 0;
}

int CmdObjectFollowTrajectory() {
    const int o = ReadLevelObject();
    const int trajectory = ScriptReadWord();
    if (o >= 0) StartFollowerFromScript(trajectory, 1, FOLLOW_LEVEL_OBJECT_KIND, o, 1.0f);
    return 0;
}

int CmdStopFollowersOnTrajectory() {
    const int trajectory = ScriptReadWord();
    // Goes through the whole table because several followers may share a trajectory. Inactive rows
    // are passed over even if their trajectory number matches.
    for (int row = 0; row < MAX_FOLLOWERS; ++row)
        if (TabFollower[row].active && TabFollower[row].trajectory == trajectory) StopFollower(row);
    return 0;
}

// --- effects and lights ----------------------------------------------------------

Zarngen::CTransform* LevelSubObject(const std::string& name) {
    // Searches the render tree of the whole level, not just the object named by the script, so an
    // action point is found by its name alone.
    return Zarngen::FindSubObjectOfNode(LevelRenderRoot, name);
}

// Root is searched before Second, so a name present in both resolves to the part under Root. The
// slot must be valid, as ReadCharacter ensures.
Zarngen::CTransform* CharacterSubObject(int c, const std::string& name) {
    Perso& p = TabPerso[c];
    if (Zarngen::CTransform* part = Zarngen::FindSubObject(p.Root, name)) return part;
    return Zarngen::FindSubObject(p.Second, name);
}

// The character the next name word names with the hero rule; -1 none.
int ReadCharacter() {
    int c = FindCharacterByName(GetLevelListName(LevelList::Character, ScriptReadWord()));
    // Slots 0 and 1 both stand for the hero, so either name leads to the form now in play: a name
    // that resolves to 0 while CurrentHeroForm is 1 gives 1.
    if (c >= 0 && c < 2) c = CurrentHeroForm;
    // The range test comes first, so that the presence test is not asked about the -1 of an
    // unknown name.
    if (!IsCharacterSlot(c) || !IsCharacterPresent(c)) return -1;
    return c;
}

// Reads all four arguments before the first early return, so an unknown object or a missing action
// point drops the effect without disturbing the script position.
int CmdObjectSfx() {
    const int o = ReadLevelObject();
    const std::string point = GetActionPointName(ScriptReadWord());
    const int effect = ScriptReadInt();
    const float value = ScriptReadValue();
    if (o < 0) return 0;
    Zarngen::CTransform* node = LevelSubObject(point);
    if (!node) return 0;
    // The object's own name goes where CmdCharacterSfx passes the character's Room.
    const std::string& name = LevelCollisionRoot.parts[static_cast<std::size_t>(o)].name;
    SpawnSfx(effect, ATTACH_OBJECT, o, name.c_str(), node, value, point.c_str());
    return 0;
}

int CmdObjectLight() {
    const int o = ReadLevelObject();
    const std::string point = GetActionPointName(ScriptReadWord());
    const int light = ScriptReadInt();
    const float a = ScriptReadValue();
    const float b = ScriptReadValue();
    if (o < 0) return 0;
    // The light is made only if the level has a node of that name; otherwise the command does
    // nothing and leaves no trace.
    Zarngen::CTransform* node = LevelSubObject(point);
    if (node) SpawnRealTimeLight(light, ATTACH_OBJECT, o, node, a, b, point.c_str());
    return 0;
}

int CmdCharacterSfx() {
    const int c = ReadCharacter();
    const std::string point = GetCharacterActionPointName(ScriptReadWord());
    const int effect = ScriptReadInt();
    const float value = ScriptReadValue();
    if (c < 0) return 0;
    Zarngen::CTransform* node = CharacterSubObject(c, point);
    if (node) SpawnSfx(effect, ATTACH_CHARACTER, c, TabPerso[c].Room, node, value, point.c_str());
    return 0;
}

int CmdCharacterLight() {
    const int c = ReadCharacter();
    const std::string point = GetCharacterActionPointName(ScriptReadWord());
    const int light = ScriptReadInt();
    const float a = ScriptReadValue();
    const float b = ScriptReadValue();
    if (c < 0) return 0;
    Zarngen::CTransform* node = CharacterSubObject(c, point);
    if (node) SpawnRealTimeLight(light, ATTACH_CHARACTER, c, node, a, b, point.c_str());
    return 0;
}

// Binds a function on an owner kind and index to level objects. CmdCharacterOwner does the same
// for characters, so one set of kill, stop, free and fade functions serves both and only the kind
// differs.
template <void (*Action)(int, int)> int CmdObjectOwner() {
    const int o = ReadLevelObject();
    if (o >= 0) Action(ATTACH_OBJECT, o);
    return 0;
}

template <void (*Action)(int, int)> int CmdCharacterOwner() {
    const int c = ReadCharacter();
    if (c >= 0) Action(ATTACH_CHARACTER, c);
    return 0;
}

int CmdEarthquake() {
    const float ramp = ScriptReadValue();
    const float hold = ScriptReadValue();
    const float amplitude = ScriptReadValue();
    const float decay = ScriptReadValue();
    // The script gives amplitude before decay, but StartEarthquake takes decay first. Reading into
    // locals keeps the script order; reads placed directly in the call would run in an unspecified
    // order.
    StartEarthquake(ramp, hold, decay, amplitude);
    return 0;
}

// --- animated objects and dropped items ------------------------------------------

int CmdSetAnimatedObject() {
    const int object = ScriptReadInt();
    const int anim = ScriptReadInt();
    const int loop = ScriptReadWord();
    SetAnimatedObjectAnimation(object, anim, loop);
    return 0;
}

int CmdSetAnimatedObjectFrame() {
    const int object = ScriptReadInt();
    const int frame = ScriptReadInt();
    SetAnimatedObjectFrame(object, static_cast<float>(frame));
    return 0;
}

int CmdSetAnimatedObjectCullFlag() {
    const int object = ScriptReadInt();
    const int flag = ScriptReadWord();
    if (object < 0 || object >= ObjAnimCount) {
        Zarngen::TraceMessage("Script animated object %d outside the table (%d)\n", object, ObjAnimCount);
        return 0;
    }
    // Changes only the render part that the entry points to; the collision tag keeps its bit,
    // unlike in SetObjectFlags. An entry whose instance is not in the render list is left alone.
    const int instance = TabObjAnim[object].levelInstance;
    if (instance < 0 || static_cast<std::size_t>(instance) >= LevelRenderRoot.parts.size()) return 0;
    auto& flags = LevelRenderRoot.parts[static_cast<std::size_t>(instance)].flags;
    flags = flag == 1 ? flags & ~OBJECT_CULL : flags | OBJECT_CULL;
    return 0;
}

// One statement for each coordinate fixes the reading order x, y, z, which arguments of a single
// call would not guarantee.
Zarngen::CVector3 ReadPoint() {
    Zarngen::CVector3 point;
    point.x = ScriptReadValue();
    point.y = ScriptReadValue();
    point.z = ScriptReadValue();
    return point;
}

bool IsItemSlot(int slot) {
    if (slot >= 0 && slot < MAX_DROPPED_ITEMS) return true;
    Zarngen::TraceMessage("Script dropped item %d outside the table (%d)\n", slot, MAX_DROPPED_ITEMS);
    return false;
}

int CmdDropItem() {
    const int item = ScriptReadInt();
    const int count = ScriptReadInt();
    const Zarngen::CVector3 point = ReadPoint();
    const float value = ScriptReadValue();
    // The script gives the last value in hundredths: 100 becomes 1.0, the value CmdDropItemAtHero
    // passes directly, and 50 becomes 0.5. The return value of the spawn goes to the script, which
    // can use it as the slot for later item commands.
    ScriptStoreResult(SpawnDroppedItem(item, count, point, value * 0.01f, 0));
    return 0;
}

int CmdMoveItem() {
    const int slot = ScriptReadInt();
    const Zarngen::CVector3 point = ReadPoint();
    // The slot is tested only after the point has been read, so a bad slot still consumes all the
    // arguments.
    if (IsItemSlot(slot)) SetDroppedItemPosition(slot, point);
    return 0;
}

int CmdDropItemAtHero() {
    const int item = ScriptReadInt();
    const int count = ScriptReadInt();
    // Drops at the position of the hero form in play and, unlike CmdDropItem, hands no result to
    // the script.
    SpawnDroppedItem(item, count, TabPerso[CurrentHeroForm].Pos, 1.0f, 0);
    return 0;
}

int CmdSetItemCullFlag() {
    const int slot = ScriptReadInt();
    const int flag = ScriptReadWord();
    if (!IsItemSlot(slot)) return 0;
    std::uint32_t& flags = TabItems[slot].flags;
    flags = flag == 1 ? flags & ~OBJECT_CULL : flags | OBJECT_CULL;
    return 0;
}

// --- inventory, hero tests, table --------------------------------------------------

int CmdGetInventoryCount() {
    const int item = ScriptReadInt();
    ScriptStoreResult(GetInventoryCount(item));
    return 0;
}

int CmdRemoveInventoryItem() {
    const int item = ScriptReadInt();
    const int count = ScriptReadInt();
    RemoveInventoryItem(item, count);
    return 0;
}

// Hands a used item to the script once. The item counts only while the use timer runs and the
// inventory has an entry for it; taking it ends the use, so with UsedItem 12 the first call stores
// 12 and the next stores -1. The inventory entry itself stays, and taking it away is a separate
// command.
int CmdTakeUsedItem() {
    int result = -1;
    if (ItemUseTimerRunning && UsedItem != -1 && FindInventoryEntry(UsedItem) >= 0) {
        result = UsedItem;
        ItemUseTimerRunning = 0;
        InventoryChosen = 0;
        UsedItem = -1;
    }
    ScriptStoreResult(result);
    return 0;
}

// Any form other than 1 uses record 0, so the index stays within the first two records.
const HeroRecord& CurrentHeroRecord() {
    return HeroRecords[CurrentHeroForm == 1 ? 1 : 0];
}

int CmdIfHeroUsing() {
    if (HeroUseBusy) ScriptSkipJump();
    return 0;
}

int CmdIfHeroUsesObject() {
    if (IsHeroUsingObject(GetObjectName(ScriptReadWord()))) ScriptSkipJump();
    return 0;
}

int CmdIfHeroAimsAtObject() {
    const std::string& name = GetObjectName(ScriptReadWord());
    // Compares only the name the hero's record last hit. Neither the distance nor HeroUseBusy
    // matters here, in contrast to CmdIfHeroUsesObject.
    if (name == CurrentHeroRecord().HitName) ScriptSkipJump();
    return 0;
}

bool IsTableIndex(int index) {
    if (index >= 0 && index < GAME_TABLE_SIZE) return true;
    Zarngen::TraceMessage("Script game table index %d outside 0 to %d\n", index, GAME_TABLE_SIZE - 1);
    return false;
}

int CmdSetTable() {
    const int index = ScriptReadInt();
    const int value = ScriptReadInt();
    // Both values have been read by now, so a bad index loses the write but not the script
    // position.
    if (IsTableIndex(index)) GameTable[index] = value;
    return 0;
}

int CmdGetTable() {
    const int index = ScriptReadInt();
    // A bad index gives 0 and still stores a result, so the script variable doesn't keep its
    // former value.
    ScriptStoreResult(IsTableIndex(index) ? GameTable[index] : 0);
    return 0;
}

} // namespace

int IsHeroUsingObject(const std::string& name) {
    if (!HeroUseBusy) return 0;
    const HeroRecord& record = CurrentHeroRecord();
    // The recorded hit decides first, but only below the reach: at 149 it is enough, while at
    // exactly 150 the answer comes from the test for objects in front of the hero. That test also
    // covers objects the record doesn't name.
    if (name == record.HitName && record.HitDistance < HERO_USE_REACH) return 1;
    return IsObjectInFrontOfHero(name.c_str());
}

// Binds the commands to their opcode numbers. Each function must read exactly the arguments that
// the opcode's row lays out, in that order, because the assembler writes the code from the same
// rows.
void RegisterWorldCommands() {
    RegisterScriptCommand(94, &CmdDoor<OpenByScript>);
    RegisterScriptCommand(95, &CmdDoor<StartDoorClosing>);
    RegisterScriptCommand(96, &CmdDoor<LockDoor>);
    RegisterScriptCommand(97, &CmdDoor<PartialLockDoor>);
    RegisterScriptCommand(98, &CmdDoor<FireLockDoor>);
    RegisterScriptCommand(99, &CmdDoor<UnlockDoor>);
    RegisterScriptCommand(106, &CmdDoor<Block>);
    RegisterScriptCommand(107, &CmdDoor<Unblock>);
    RegisterScriptCommand(129, &CmdSetDoorSampleType);
    // Opcode 130 holds when both bits are clear, which is the state that opcode 133 with 1 leaves
    // behind.
    RegisterScriptCommand(130, &CmdObjectTest<OBJECT_SOLID | OBJECT_SHOWN, false>);
    RegisterScriptCommand(131, &CmdObjectTest<OBJECT_SHOWN, true>);
    RegisterScriptCommand(132, &CmdObjectTest<OBJECT_SOLID, true>);
    RegisterScriptCommand(133, &CmdObjectFlags<OBJECT_SOLID | OBJECT_SHOWN, true>);
    RegisterScriptCommand(134, &CmdObjectFlags<OBJECT_SHOWN, false>);
    RegisterScriptCommand(135, &CmdObjectFlags<OBJECT_SOLID, false>);
    RegisterScriptCommand(166, &CmdSetObjectCullFlag);
    RegisterScriptCommand(100, &CmdLoadCollisionZone);
    RegisterScriptCommand(126, &CmdLoadCameraZone);
    RegisterScriptCommand(148, &CmdObjectFollowTrajectory);
    RegisterScriptCommand(142, &CmdStopFollowersOnTrajectory);
    RegisterScriptCommand(177, &CmdObjectSfx);
    RegisterScriptCommand(178, &CmdObjectOwner<KillSfxEmittersOf>);
    RegisterScriptCommand(179, &CmdObjectOwner<StopSfxEmittersOf>);
    RegisterScriptCommand(184, &CmdObjectLight);
    RegisterScriptCommand(185, &CmdObjectOwner<FreeRealTimeLightsOf>);
    RegisterScriptCommand(186, &CmdObjectOwner<FadeOutRealTimeLightsOf>);
    RegisterScriptCommand(190, &CmdCharacterSfx);
    RegisterScriptCommand(191, &CmdCharacterOwner<KillSfxEmittersOf>);
    RegisterScriptCommand(192, &CmdCharacterOwner<StopSfxEmittersOf>);
    RegisterScriptCommand(193, &CmdCharacterLight);
    RegisterScriptCommand(194, &CmdCharacterOwner<FreeRealTimeLightsOf>);
    RegisterScriptCommand(195, &CmdCharacterOwner<FadeOutRealTimeLightsOf>);
    RegisterScriptCommand(149, &CmdEarthquake);
    RegisterScriptCommand(110, &CmdSetAnimatedObject);
    RegisterScriptCommand(202, &CmdSetAnimatedObjectFrame);
    RegisterScriptCommand(168, &CmdSetAnimatedObjectCullFlag);
    RegisterScriptCommand(125, &CmdDropItem);
    RegisterScriptCommand(127, &CmdMoveItem);
    RegisterScriptCommand(156, &CmdDropItemAtHero);
    RegisterScriptCommand(169, &CmdSetItemCullFlag);
    RegisterScriptCommand(154, &CmdGetInventoryCount);
    RegisterScriptCommand(155, &CmdRemoveInventoryItem);
    RegisterScriptCommand(176, &CmdTakeUsedItem);
    RegisterScriptCommand(103, &CmdIfHeroUsing);
    RegisterScriptCommand(104, &CmdIfHeroUsesObject);
    RegisterScriptCommand(116, &CmdIfHeroAimsAtObject);
    RegisterScriptCommand(181, &CmdSetTable);
    RegisterScriptCommand(182, &CmdGetTable);
}

} // namespace Brask
