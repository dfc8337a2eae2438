// Script commands on characters and the two hero forms, the animation names
// they read, and SayLine.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/core/debug_trace.h"
#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "frontend/text/text_manager.h"
#include "game/combat/character_combat.h"
#include "game/combat/damage.h"
#include "game/combat/hero_weapons.h"
#include "game/combat/sfx_emitters.h"
#include "game/combat/souls.h"
#include "game/data/level_files.h"
#include "game/data/object_slots.h"
#include "game/data/script_commands.h"
#include "game/data/script_interpreter.h"
#include "game/data/script_opcode_table.h"
#include "game/data/scripts.h"
#include "game/session/ai.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/followers.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/hero_forms.h"
#include "game/session/hero_record.h"
#include "game/session/hero_requests.h"
#include "game/session/hero_zones.h"
#include "game/session/ray_queries.h"
#include "game/session/speech_variants.h"
#include "game/session/wings.h"
#include "game/view/cameraman.h"

namespace Brask {

namespace {

constexpr float ATTACK_TIME = 216000.0f;
// Slot of the second hero form. Souls, magic and the wing emitters are read from this index
// whichever form is in play.
constexpr int VYRA = 1;
// A_IMPACT_JG1 to A_IMPACT_JD2: the jumps back of an impact keep their group.
constexpr int ANIM_IMPACT_JG1 = 27;
constexpr int ANIM_IMPACT_JD2 = 30;

// Slots 0 and 1 are the two forms of one hero, so both resolve to the form in play, and slots from
// 2 up pass through: with form 1 current, Hero(0) gives 1 and Hero(5) gives 5. A negative slot
// also becomes the hero, so a caller has to reject -1 first or a missing character turns into the
// hero.
int Hero(int c) {
    return c < 2 ? CurrentHeroForm : c;
}

// The character of a name-list word, -1 when no present character has it.
int ReadCharacter() {
    // The word is consumed before anything can fail, so the program counter moves on the same way
    // whether or not the character is found.
    const std::string& name = GetLevelListName(LevelList::Character, ScriptReadWord());
    return name.empty() ? -1 : FindCharacterByName(name);
}

// The owner register when it names a slot; otherwise -1 with a trace line.
int Owner() {
    // The slot is returned as it stands. Commands that mean the hero in play wrap it in Hero();
    // the others act on exactly this slot.
    if (IsCharacterSlot(OwnerIndex)) return OwnerIndex;
    Zarngen::TraceMessage("Script %s: owner %d outside the character table\n", CurrentScript->Name,
                          OwnerIndex);
    return -1;
}

// Indexes the table without a check, so the slot must already have come through Owner,
// ReadCharacter or a test of its own.
Perso& P(int slot) {
    return TabPerso[slot];
}

Zarngen::CVector3 ReadPoint() {
    // Each coordinate may take a different number of words, depending on its kind, so the three
    // reads must stay in the order x, y, z.
    const float x = ScriptReadValue();
    const float y = ScriptReadValue();
    const float z = ScriptReadValue();
    return {x, y, z};
}

// The animation of the next word; -1 (with a trace line) plays nothing.
int ReadAnim() {
    const std::string_view name = ScriptReadAnimName();
    const int id = FindAnimByName(name);
    if (id < 0) Zarngen::TraceMessage("Script %s: no animation of that index\n", CurrentScript->Name);
    return id;
}

// Works on the exact slot given; the caller decides whether to pass it through Hero.
void SetFlag(int c, std::uint32_t flag, bool on) {
    if (on)
        P(c).Flags |= flag;
    else
        P(c).Flags &= ~flag;
}

// ScriptStep returns ScriptYield and ignores what the command returns, so setting the variable is
// what ends the slot's run for this pass. The next pass goes on from the program counter as the
// command left it.
int Yield() {
    ScriptYield = 1;
    return 1;
}

// --- creating, owner, place -------------------------------------------------------

struct FrozenClock {
    // Keeps the game clock stopped for one scope. The destructor restarts it on every way out, an
    // exception from loading included, and copying is deleted because a second object would resume
    // the clock twice.
    FrozenClock() { FreezeGameClock(); }
    ~FrozenClock() { ResumeGameClock(); }
    FrozenClock(const FrozenClock&) = delete;
    FrozenClock& operator=(const FrozenClock&) = delete;
};

// Ties the new character to the script in two roles. AttachedCharacter lets ControlScript and
// StopScriptOfCharacter match character and script, while OwnerCharacter is the slot the owner
// commands act on.
int CmdCreateCharacter() {
    const std::int32_t name = ScriptReadWord();
    const std::int32_t gen = ScriptReadWord();
    const int slot = FindFreeCharacterSlot();
    FrozenClock frozen;
    CurrentScript->AttachedCharacter = slot;
    CurrentScript->OwnerCharacter = slot;
    // ScriptStep copies OwnerCharacter into the register only at the next instruction, so it is
    // set here for the rest of this one.
    OwnerIndex = slot;
    LoadCharacterFromScript(name, gen, slot);
    return 0;
}

int CmdPlaceOwner() {
    // The arguments are read before the owner is checked. Returning earlier would leave the
    // program counter inside them, and the next opcode would be fetched from a coordinate.
    const Zarngen::CVector3 point = ReadPoint();
    const int o = Owner();
    if (o < 0) return 0;
    SetPersoPosition(o, point);
    // The zone found before belonged to the old place, so the search has to follow the move.
    FindPersoGroundZone(o);
    return 0;
}

int CmdSetOwner() {
    int i = ReadCharacter();
    // The test also catches -1, so a name that no present character has makes the hero the owner.
    // The form's slot number is stored, so after a change of form only the commands that go
    // through Hero follow the hero.
    if (i < 2) i = CurrentHeroForm;
    CurrentScript->OwnerCharacter = i;
    OwnerIndex = i;
    return 0;
}

// --- animation --------------------------------------------------------------------

int CmdPlayAnim() {
    const int id = ReadAnim();
    const int o = Owner();
    if (id >= 0 && o >= 0) PlayCharacterAnim(o, id, 1.0f);
    return 0;
}

// Starts the animation and parks the script on it: the character gets F_ANIMWAIT, the script slot
// gets WAIT_OWNER_ANIM, and IsScriptWaiting holds the script until the flag is gone. The program
// counter already stands behind this instruction, so the script then goes on with the next one.
int CmdPlayAnimWait() {
    const int id = ReadAnim();
    const int o = Owner();
    // Without an animation nothing would clear the wait flag.
    if (id >= 0 && o >= 0) {
        PlayCharacterAnim(o, id, 1.0f);
        // IsScriptWaiting looks at the form in play when the owner is a hero slot, so the flag has
        // to be put on that same form.
        P(Hero(o)).Flags |= F_ANIMWAIT;
        ScriptWaitOwner();
    }
    return Yield();
}

int CmdSetOwnerAnimGroup() {
    const std::int32_t group = ScriptReadInt();
    const int o = Owner();
    if (o < 0) return 0;
    Perso& p = P(Hero(o));
    // During these animations the request is dropped, not postponed: the group stays as it was and
    // the script runs on.
    if (p.Anim >= ANIM_IMPACT_JG1 && p.Anim <= ANIM_IMPACT_JD2) return 0;
    // The number comes straight from script data and is checked before it is stored; a bad one
    // leaves both the group and the running animation untouched.
    if (group < 0 || group >= MAX_ANIM_GROUPS) {
        Zarngen::TraceMessage("Script %s: animation group %d outside 0 to %d\n", CurrentScript->Name, group,
                              MAX_ANIM_GROUPS - 1);
        return 0;
    }
    p.AnimGroup = group;
    PlayCharacterAnim(Hero(o), 0, 0.0f);
    return 0;
}

int CmdGetOwnerAnimGroup() {
    const int o = Owner();
    const std::int32_t group = o < 0 ? 0 : P(Hero(o)).AnimGroup;
    // Called without an owner too, because it also reads the two words that name the target
    // variable.
    ScriptStoreResult(group);
    return 0;
}

// --- movement, AI, control ----------------------------------------------------------

int CmdWalkTo() {
    const Zarngen::CVector3 point = ReadPoint();
    if (const int o = Owner(); o >= 0) CharacterGoTo(o, point);
    return Yield();
}

int CmdRunTo() {
    const Zarngen::CVector3 point = ReadPoint();
    if (const int o = Owner(); o >= 0) CharacterRunTo(o, point);
    return Yield();
}

int CmdAttack() {
    const int t = ReadCharacter();
    const int o = Owner();
    if (t < 0 || o < 0) return 0;
    // The target goes through Hero, so naming either form of the hero sends the owner after the
    // one in play.
    SetAttackTarget(o, Hero(t), ATTACK_TIME);
    return Yield();
}

int CmdWaitOwnerIdle() {
    const int o = Owner();
    if (o < 0) return 0;
    const Perso& p = P(Hero(o));
    // Idle means waiting, or in the trajectory status with no trajectory left (-1).
    if ((p.Status == S_WAIT || p.Status == S_TRAJECT) && p.Trajectory == -1) return 0;
    // Going back to the opcode makes the next pass run this instruction again, so the script polls
    // the owner without setting a WaitKind.
    CurrentScript->ProgramCounter = CurrentScript->InstructionStart;
    return Yield();
}

int CmdOwnerCollision() {
    const std::int32_t on = ScriptReadInt();
    // Any non-zero value switches collision on, whereas flag commands such as CmdCharacterGod
    // accept only 1.
    if (const int o = Owner(); o >= 0) SetCharacterCollision(o, on != 0 ? 1 : 0);
    return 0;
}

// Sets the control mode of one character, or of both hero forms together so that a later change of
// form keeps it. For the hero, mode 0 also turns hero control on and any other mode turns it off.
// The current goal is ended and the perceptions are emptied, so CmdIfOwnerSees finds nothing until
// new ones are recorded.
int CmdSetCharacterControl() {
    const int c = ReadCharacter();
    const std::int32_t k = ScriptReadWord();
    if (c < 0) return 0;
    if (c >= 2) {
        P(c).Ctrl = k;
        EndCharacterGoal(c);
        P(c).PerceptionCount = 0;
        return 0;
    }
    SetHeroControl(k == 0 ? 1 : 0);
    for (int form = 0; form < HERO_FORMS; ++form) {
        EndCharacterGoal(form);
        P(form).Ctrl = k;
        P(form).PerceptionCount = 0;
    }
    return 0;
}

// Walking has no flag of its own; it is F_RUNNING taken away.
int CmdCharacterWalk() {
    if (const int c = ReadCharacter(); c >= 0) SetFlag(Hero(c), F_RUNNING, false);
    return 0;
}

int CmdCharacterRun() {
    if (const int c = ReadCharacter(); c >= 0) SetFlag(Hero(c), F_RUNNING, true);
    return 0;
}

int CmdSetOwnerViewDistance() {
    const float distance = ScriptReadValue();
    if (const int o = Owner(); o >= 0) P(o).ViewDistance = distance;
    return 0;
}

// --- trajectories -----------------------------------------------------------------

int CmdOwnerFollowTrajectory() {
    const std::int32_t trajectory = ScriptReadWord();
    const std::int32_t passes = ScriptReadInt();
    if (const int o = Owner(); o >= 0) StartFollowerFromScript(trajectory, passes, 2, o, 1.0f);
    return 0;
}

int CmdOwnerOnTrajectory() {
    const std::int32_t trajectory = ScriptReadWord();
    if (const int o = Owner(); o >= 0) CharacterFollowTrajectory(o, trajectory);
    return 0;
}

int CmdOwnerToFirstKey() {
    const std::int32_t trajectory = ScriptReadWord();
    if (const int o = Owner(); o >= 0) PlaceCharacterAtTrajectoryKey(o, trajectory, 0);
    return 0;
}

int CmdOwnerToKey() {
    const std::int32_t trajectory = ScriptReadWord();
    const std::int32_t key = ScriptReadInt();
    if (const int o = Owner(); o >= 0) PlaceCharacterAtTrajectoryKey(o, trajectory, key);
    return 0;
}

int CmdResumeTrajectory() {
    if (const int c = ReadCharacter(); c >= 0) ResumeCharacterTrajectory(c);
    return 0;
}

int CmdGetNearestTrajectoryKey() {
    const int c = ReadCharacter();
    const std::int32_t trajectory = ScriptReadWord();
    // The script gets -1 when the character is not present; the search itself uses the position of
    // the form in play.
    ScriptStoreResult(c < 0 ? -1 : FindNearestTrajectoryKey(Hero(c), trajectory));
    return 0;
}

int CmdGetCharacterKey() {
    const int c = ReadCharacter();
    ScriptStoreResult(c < 0 ? -1 : P(Hero(c)).KeyTraject);
    return 0;
}

int CmdLeaveTrajectory() {
    if (const int c = ReadCharacter(); c >= 0) StopCharacterTrajectory(Hero(c));
    return 0;
}

// --- tests ------------------------------------------------------------------------

int Test(bool holds) {
    if (holds) ScriptSkipJump();
    return 0;
}

int CmdIfOwnerInZone() {
    const std::int32_t zone = ScriptReadWord();
    const int o = Owner();
    return Test(o >= 0 && IsHeroInZone(o, zone));
}

int CmdIfOwnerInRoom() {
    const std::int32_t room = ScriptReadWord();
    const int o = Owner();
    return Test(o >= 0 && IsCharacterInRoom(o, room));
}

int CmdIfOwnerStatus() {
    const std::int32_t status = ScriptReadWord();
    // Checks the register itself instead of calling Owner, so an owner outside the table fails the
    // test without a trace line.
    return Test(IsCharacterSlot(OwnerIndex) && P(OwnerIndex).Status == status);
}

int CmdIfCharacterExists() {
    return Test(ReadCharacter() >= 0);
}

// Holds when the owner's perceptions contain the target with kind 2; an entry of another kind does
// not count. Returning 0 directly has the same effect as Test(false), which leaves the jump to be
// run.
int CmdIfOwnerSees() {
    const int t = ReadCharacter();
    const int o = Owner();
    if (t < 0 || o < 0) return 0;
    const Perso& p = P(Hero(o));
    const int seen = Hero(t);
    // The count is limited to the size of the array, so the loop stays inside Perceptions whatever
    // the field holds.
    const int n = std::clamp<int>(p.PerceptionCount, 0, MAX_PERCEPTIONS);
    for (int k = 0; k < n; ++k)
        if (p.Perceptions[k].slot == seen && p.Perceptions[k].kind == 2) return Test(true);
    return 0;
}

int CmdIfOwnerOnObject() {
    const std::string& name = GetLevelListName(LevelList::Object, ScriptReadWord());
    const int o = Owner();
    if (o < 0 || name.empty()) return 0;
    const int object = FindNamedLevelObject(name);
    // Without the test for -1, an object that was not found would match an owner whose GroundMesh
    // is -1 as well.
    return Test(object != -1 && P(o).GroundMesh == object);
}

int CmdIfOwnerSpeaking() {
    const int o = Owner();
    // SayLine sets this flag once a line has been accepted for display.
    return Test(o >= 0 && P(Hero(o)).FlagSpeaking != 0);
}

// --- life, flags, visibility ------------------------------------------------------

int CmdDamageCharacter() {
    const int c = ReadCharacter();
    const std::int32_t damage = ScriptReadInt();
    if (c >= 0) DamageCharacter(Hero(c), damage);
    return 0;
}

int CmdAddLife() {
    const int c = ReadCharacter();
    const std::int32_t amount = ScriptReadInt();
    // The sum is made in unsigned arithmetic because signed overflow is undefined, and nothing is
    // clamped. A negative amount subtracts as usual: 50 plus -20, added as 0xFFFFFFEC, wraps round
    // to 30.
    if (c >= 0)
        P(c).Life = static_cast<std::int32_t>(static_cast<std::uint32_t>(P(c).Life) +
                                              static_cast<std::uint32_t>(amount));
    return 0;
}

int CmdGetLife() {
    const int c = ReadCharacter();
    ScriptStoreResult(c < 0 ? 0 : P(Hero(c)).Life);
    return 0;
}

// Replaces the life of a character that has more than 1; at 1 or below the command does nothing,
// so it cannot bring back a character that is already down. A new value of 1 or less kills:
// setting 0 on a character with 40 stores 0, passes 0 to the hit counters, raises the life to 1,
// starts A_DEADING and calls KillCharacter.
int CmdSetLife() {
    const int c = ReadCharacter();
    const std::int32_t life = ScriptReadInt();
    if (c < 0 || P(c).Life <= 1) return 0;
    P(c).Life = life;
    SetCharacterHitCounters(c, life);
    if (P(c).Life <= 1) {
        P(c).Life = 1;
        PlayCharacterAnim(c, A_DEADING, 1.0f);
        KillCharacter(c);
    }
    return 0;
}

int CmdSetCharacterCullFlag() {
    const int c = ReadCharacter();
    const std::int32_t flag = ScriptReadWord();
    if (c < 0) return 0;
    // The sense is the reverse of the SetFlag commands: 1 clears the bit and any other value sets
    // it.
    if (flag == 1)
        P(c).RenderFlags &= ~0x200u;
    else
        P(c).RenderFlags |= 0x200u;
    return 0;
}

int CmdCharacterGod() {
    const int c = ReadCharacter();
    const std::int32_t on = ScriptReadWord();
    if (c >= 0) SetFlag(Hero(c), F_GOD, on == 1);
    return 0;
}

int CmdCharacterVisible() {
    const int c = ReadCharacter();
    const std::int32_t on = ScriptReadWord();
    if (c >= 0) SetFlag(c, F_VISIBLE, on == 1);
    return 0;
}

int CmdCharacterSoul() {
    const int c = ReadCharacter();
    const std::int32_t on = ScriptReadWord();
    if (c < 0) return 0;
    SetFlag(c, F_SOUL, on == 1);
    // Taking the flag away also empties the count, so switching it on again later starts from zero
    // souls.
    if (on != 1) P(c).Souls = 0;
    return 0;
}

int CmdSetTransparency() {
    const int c = ReadCharacter();
    const float value = ScriptReadValue();
    if (c < 0) return 0;
    Perso& p = P(Hero(c));
    p.Transpa = value;
    // A negative Model names no 3D object; the value is then kept in the character only.
    if (p.Model >= 0) SetObject3DTransparency(p.Model, value);
    return 0;
}

int CmdGetCharacterPos() {
    const int c = ReadCharacter();
    if (c < 0) {
        // A position fills three variables of two words each. All six words must be read here too,
        // or the next opcode would be taken from the middle of them.
        for (int k = 0; k < 3; ++k)
            ScriptStoreResult(-1);
        return 0;
    }
    const Zarngen::CVector3 pos = P(Hero(c)).Pos;
    // Script variables are integers, so the fraction is cut off towards zero: -12.7 is stored as
    // -12.
    ScriptStoreResult(static_cast<std::int32_t>(pos.x));
    ScriptStoreResult(static_cast<std::int32_t>(pos.y));
    ScriptStoreResult(static_cast<std::int32_t>(pos.z));
    return 0;
}

int CmdCharacterNice() {
    const int c = ReadCharacter();
    const std::int32_t on = ScriptReadWord();
    if (c < 0) return 0;
    SetFlag(c, F_NICE, on == 1);
    // The hero's slots are 0 and 1, so 1 - c is the other form. Both get the flag, and a change of
    // form does not alter it.
    if (c < 2) SetFlag(1 - c, F_NICE, on == 1);
    return 0;
}

int CmdSetNotHeroClass() {
    const int c = ReadCharacter();
    const std::int32_t value = ScriptReadWord();
    if (c >= 0) P(c).NotHeroClass = value;
    return 0;
}

// --- facing and turning -----------------------------------------------------------

void Face(const Zarngen::CQuaternion& rotation) {
    const std::int32_t both = ScriptReadWord();
    const int o = Owner();
    if (o < 0) return;
    Perso& p = P(o);
    p.Second.SetRotation(*Zarngen::RootTransform, rotation);
    NormalizeNodeRotation(p.Second);
    if (both != 0) {
        p.Root.SetRotation(*Zarngen::RootTransform, rotation);
        NormalizeNodeRotation(p.Root);
    }
}

Zarngen::CQuaternion AxisTurn(const Zarngen::CVector3& axis, float angle) {
    Zarngen::CQuaternion q;
    q.SetAxisAngle(axis, angle);
    return q;
}

constexpr float PI = std::numbers::pi_v<float>;

int CmdFace0() {
    Face(Zarngen::CQuaternion{0.0f, 0.0f, 0.0f, 1.0f});
    return 0;
}
int CmdFacePi() {
    Face(AxisTurn({0.0f, 0.0f, 1.0f}, PI));
    return 0;
}
int CmdFaceHalfPi() {
    Face(AxisTurn({0.0f, 0.0f, 1.0f}, PI * 0.5f));
    return 0;
}
int CmdFaceMinusHalfPi() {
    Face(AxisTurn({0.0f, 0.0f, 1.0f}, PI * -0.5f));
    return 0;
}
int CmdFaceXMinusHalfPi() {
    Face(AxisTurn({1.0f, 0.0f, 0.0f}, PI * -0.5f));
    return 0;
}
int CmdFaceXHalfPi() {
    Face(AxisTurn({1.0f, 0.0f, 0.0f}, PI * 0.5f));
    return 0;
}

int CmdOwnerTurn() {
    const std::int32_t angle = ScriptReadInt();
    if (const int o = Owner(); o >= 0) TurnCharacterUnits(Hero(o), angle);
    return 0;
}

int CmdSetViewAngle() {
    const int c = ReadCharacter();
    const std::int32_t angle = ScriptReadInt();
    if (c >= 0) P(c).ViewAngle = angle;
    return 0;
}

int CmdSetSpeedRot() {
    const int c = ReadCharacter();
    const float value = ScriptReadValue();
    if (c >= 0) P(c).SpeedRot = value;
    return 0;
}

int CmdHideBodyPart() {
    const int c = ReadCharacter();
    const std::int32_t part = ScriptReadInt();
    if (c >= 0) HideBodyPart(c, part);
    return 0;
}

int CmdShowBodyPart() {
    const int c = ReadCharacter();
    const std::int32_t part = ScriptReadInt();
    if (c >= 0) ShowBodyPart(c, part);
    return 0;
}

// --- speech, items, effects ---------------------------------------------------------

int CmdSay() {
    const std::int32_t text = ScriptReadInt();
    const std::int32_t a = ScriptReadWord();
    const std::int32_t b = ScriptReadWord();
    const int c = ReadCharacter();
    // Nothing uses this word, but it lies between the character and the window, so it must be read
    // to reach the window word.
    ScriptReadWord();
    const std::int32_t window = ScriptReadWord();
    if (c >= 0) SayLine(text, a, b, c, 0, window);
    return 0;
}

int CmdSetOwnerItem() {
    const std::int32_t item = ScriptReadInt();
    if (const int o = Owner(); o >= 0) P(o).CarriedItem = item;
    return 0;
}

int CmdOwnerEffect() {
    const std::int32_t kind = ScriptReadWord();
    const float seconds = ScriptReadValue();
    if (const int o = Owner(); o >= 0) StartCharacterEffect(Hero(o), kind, seconds);
    return 0;
}

// --- hero forms, souls, magic -------------------------------------------------------

int CmdBecomeVyra() {
    if (CurrentHeroForm != 1) SwitchHeroForm(1);
    return 0;
}

int CmdBecomeRuze() {
    // The call is the same as in CmdBecomeVyra; the test of the current form is what tells the two
    // commands apart, and it makes a repeated command do nothing.
    if (CurrentHeroForm != 0) SwitchHeroForm(1);
    return 0;
}

int CmdReleaseSouls() {
    // The souls are counted on slot 1, where CmdGetVyraSouls reads them, so an owner in slot 0
    // releases those of slot 1.
    if (const int o = Owner(); o >= 0) ReleaseSouls(o == 0 ? 1 : o);
    return 0;
}

int CmdGetVyraSouls() {
    ScriptStoreResult(P(VYRA).Souls);
    return 0;
}

int CmdGetMagic() {
    ScriptStoreResult(static_cast<std::int32_t>(HeroRecords[VYRA].Magic));
    return 0;
}

int CmdSetMagic() {
    // Magic is kept as a float between 0 and 100; a script value of 150 is stored as 100 and -5 as
    // 0.
    HeroRecords[VYRA].Magic = static_cast<float>(std::clamp(ScriptReadInt(), 0, 100));
    return 0;
}

// Disarms the form in play and restarts it on animation 0. Form 0 goes back to group 0 in any
// case, while form 1 has a group that also depends on flight and is only stepped down.
int CmdHeroPutAwayWeapon() {
    if (CurrentHeroForm == 0) {
        if (P(0).DrawnWeapon != -1) PutAwayHeroWeapon();
        P(0).AnimGroup = 0;
        PlayCharacterAnim(0, 0, 0.0f);
    } else {
        if (P(1).DrawnWeapon != -1) {
            ClearHeroWeapon();
            // An armed group of form 1 lies 2 above the unarmed one: 2 becomes 0 and 3 becomes 1,
            // so the low bit that stands for flight is kept. The step belongs inside the test,
            // since without a drawn weapon it would take group 0 to -2.
            P(1).AnimGroup -= 2;
        }
        PlayCharacterAnim(1, 0, 0.0f);
    }
    return 0;
}

// Takes the handle by reference and leaves -1 in it, so stopping the same emitter twice has no
// further effect.
void StopEmitter(std::int32_t& emitter) {
    if (emitter != -1) StopSfxEmitter(emitter);
    emitter = -1;
}

// Brings both forms to the ground whichever is in play. Clearing the low bit of the group turns 1
// into 0 and 3 into 2, which ends flight and keeps the weapon part. If form 1 was flying, its
// wings, scale and wing emitters are reset as well and it is set down on what lies beneath it.
int CmdHeroesLand() {
    P(0).AnimGroup &= ~1;
    PlayCharacterAnim(0, 0, 0.0f);
    Perso& v = P(1);
    v.AnimGroup &= ~1;
    if (v.Flags & F_FLYING) {
        v.Flags &= ~F_FLYING;
        ResetWingGrowth();
        v.Scale = 1.0f;
        const float scale = v.Scale == 0.0f ? 1.0f : v.Scale;
        v.Root.SetScale(*Zarngen::RootTransform, scale);
        StopEmitter(HeroRecords[VYRA].LeftWingEmitter);
        StopEmitter(HeroRecords[VYRA].RightWingEmitter);
        const Zarngen::CVector3 pos = v.Pos;
        // The ray starts 100 units above the character and ends 2000 below, y growing downwards. A
        // hit leaves its point in RayHit; without one the character keeps its position.
        if (RayHitsScene({pos.x, pos.y - 100.0f, pos.z}, {pos.x, pos.y + 2000.0f, pos.z}))
            PlacePersoAt(1, RayHit.point);
    }
    PlayCharacterAnim(1, 0, 0.0f);
    return 0;
}

// Takes the hero away from the player for a staged moment: control off, manual mode, turned,
// placed, weapon put away, then the animation, with the script waiting behind it. All three
// arguments are read first because the branches use them differently.
int CmdHeroPlaceAndAnim() {
    const int id = ReadAnim();
    const Zarngen::CVector3 point = ReadPoint();
    const std::int32_t angle = ScriptReadInt();
    SetHeroControl(0);
    const int h = CurrentHeroForm;
    Perso& p = P(h);
    p.Ctrl = CTRL_MANUAL;
    TurnCharacterUnits(h, angle);
    if (h == 0) {
        PlacePersoAt(0, point);
        if (p.DrawnWeapon != -1) PutAwayHeroWeapon();
        p.AnimGroup = 0;
        if (id >= 0) PlayCharacterAnim(0, id, 0.0f);
    } else {
        if (p.DrawnWeapon != -1) ClearHeroWeapon();
        if (p.Flags & F_FLYING) {
            // A flying hero keeps its own height and takes only x and z. With the hero at y -500,
            // the point (10, 0, 30) puts it at (10, -500, 30). It also stays in flight group 1 on
            // animation 0, and the requested animation is not played.
            PlacePersoAt(1, {point.x, p.Pos.y, point.z});
            p.AnimGroup = 1;
            PlayCharacterAnim(1, 0, 0.0f);
        } else {
            PlacePersoAt(1, point);
            p.AnimGroup = 0;
            if (id >= 0) PlayCharacterAnim(1, id, 0.0f);
        }
    }
    // This command does not take F_NICE and F_GOD off again; CmdCharacterNice and CmdCharacterGod
    // can.
    p.Flags |= F_NICE | F_GOD | F_ANIMWAIT;
    // The wait watches the script's owner, so it follows this animation only when the owner is the
    // hero.
    ScriptWaitOwner();
    if (IsCharacterSlot(CameramanSlot)) P(CameramanSlot).Flags |= F_NICE;
    return Yield();
}

} // namespace

// The first match wins, so for a name that occurs twice the result can be lower than the index the
// script gave. The loop runs to MAX_ANIM_IDS, so ScriptAnimNames must hold at least that many
// entries.
int FindAnimByName(std::string_view name) {
    for (int i = 0; i < MAX_ANIM_IDS; ++i)
        if (ScriptAnimNames[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

std::string_view ScriptReadAnimName() {
    const std::int32_t index = ScriptReadWord();
    if (index >= 0 && static_cast<std::size_t>(index) < ScriptAnimNames.size())
        return ScriptAnimNames[static_cast<std::size_t>(index)];
    Zarngen::TraceMessage("Script %s: animation name %d outside the list\n", CurrentScript->Name, index);
    return {};
}

// Shows a line of speech and marks its speaker. A line given to the hero form that is not in play
// is dropped, so a script can issue one line for each form and only the one that fits appears.
void SayLine(int textId, int styleA, int styleB, int character, int e, int window) {
    if (!IsCharacterSlot(character)) return;
    if (character == 0 && CurrentHeroForm == 1) return;
    if (character == 1 && CurrentHeroForm == 0) return;
    // While form 1 is in play, this character's text is replaced by a variant, and a variant of 0
    // means that nothing is said.
    if (character != 0 && CurrentHeroForm == 1 && character == FindCharacterByName("st_ripper")) {
        textId = PickSpeechVariant(textId);
        if (textId == 0) return;
    }
    // The flags are set only after the line was accepted. Marking a refused line would make
    // CmdIfOwnerSpeaking report speech that never appeared.
    if (TextManager::ShowSpeech(textId, static_cast<std::uint32_t>(styleA),
                                static_cast<std::uint32_t>(styleB), character, e) == 0)
        return;
    TabPerso[character].FlagSpeaking = 1;
    TabPerso[character].FlagWindowSpeaking = window;
}

// Binds opcodes to the commands above. The numbers are stored in compiled scripts, so changing one
// changes what existing scripts do. Each must lie within the opcode range or RegisterScriptCommand
// throws, and registering an opcode again replaces its earlier command.
void RegisterCharacterCommands() {
    const std::pair<std::int32_t, ScriptCommand> commands[] = {
        {45, CmdCreateCharacter},
        {46, CmdPlaceOwner},
        {47, CmdSetOwner},
        {49, CmdPlayAnim},
        {50, CmdPlayAnimWait},
        {51, CmdSetOwnerAnimGroup},
        {52, CmdWalkTo},
        {54, CmdRunTo},
        {56, CmdAttack},
        {65, CmdWaitOwnerIdle},
        {73, CmdOwnerFollowTrajectory},
        {75, CmdOwnerCollision},
        {76, CmdOwnerOnTrajectory},
        {77, CmdOwnerToFirstKey},
        {78, CmdOwnerToKey},
        {79, CmdResumeTrajectory},
        {81, CmdIfOwnerInZone},
        {83, CmdIfOwnerInRoom},
        {88, CmdIfOwnerStatus},
        {90, CmdDamageCharacter},
        {91, CmdAddLife},
        {92, CmdGetLife},
        {93, CmdSetLife},
        {101, CmdIfCharacterExists},
        {102, CmdSetCharacterControl},
        {108, CmdCharacterWalk},
        {109, CmdCharacterRun},
        {111, CmdFace0},
        {112, CmdFacePi},
        {113, CmdFaceHalfPi},
        {114, CmdFaceMinusHalfPi},
        {115, CmdOwnerTurn},
        {124, CmdGetNearestTrajectoryKey},
        {128, CmdGetCharacterKey},
        {136, CmdHideBodyPart},
        {137, CmdShowBodyPart},
        {138, CmdSetViewAngle},
        {139, CmdSetSpeedRot},
        {140, CmdLeaveTrajectory},
        {141, CmdGetOwnerAnimGroup},
        {144, CmdIfOwnerSees},
        {152, CmdSay},
        {153, CmdSetOwnerItem},
        {157, CmdIfOwnerOnObject},
        {158, CmdSetOwnerViewDistance},
        {159, CmdIfOwnerSpeaking},
        {160, CmdOwnerEffect},
        {167, CmdSetCharacterCullFlag},
        {172, CmdFaceXMinusHalfPi},
        {173, CmdFaceXHalfPi},
        {175, CmdCharacterGod},
        {180, CmdCharacterVisible},
        {183, CmdCharacterSoul},
        {187, CmdSetTransparency},
        {188, CmdGetCharacterPos},
        {189, CmdCharacterNice},
        {196, CmdSetNotHeroClass},
        {200, CmdBecomeVyra},
        {201, CmdBecomeRuze},
        {203, CmdReleaseSouls},
        {204, CmdGetVyraSouls},
        {208, CmdGetMagic},
        {209, CmdSetMagic},
        {210, CmdHeroPutAwayWeapon},
        {211, CmdHeroesLand},
        {212, CmdHeroPlaceAndAnim},
    };
    for (const auto& [opcode, command] : commands)
        RegisterScriptCommand(opcode, command);
}

// Has to run before the level scripts do: an opcode without a command is not an error, ScriptStep
// just passes over its arguments.
void RegisterScriptCommands() {
    RegisterCharacterCommands();
    RegisterCameraCommands();
}

} // namespace Brask
