// The character table: slot resets, the loader and its GEN keys, releases,
// placement and class relations.
#include "game/session/characters.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/debug_trace.h"
#include "engine/core/path_utils.h"
#include "engine/core/quaternion.h"
#include "game/combat/bullets.h"
#include "game/combat/character_combat.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/character_models.h"
#include "game/data/fatal_error.h"
#include "game/data/gen_file.h"
#include "game/data/item_defs.h"
#include "game/data/level_files.h"
#include "game/data/object_slots.h"
#include "game/data/scripts.h"
#include "game/session/character_anim.h"
#include "game/session/game_session.h"
#include "game/session/hero_record.h"
#include "game/session/perception.h"
#include "game/session/ray_queries.h"
#include "game/view/camera_behaviour.h"
#include "media/sound/sound_system.h"

namespace Brask {

namespace {

// Manages the slots of TabPerso from reset through loading, placement and rebuilding to release.
// Life 0 marks a free slot, so a load takes hold once the GEN file supplies LIFE_POINT.
// LoadCharacter resets the slot, reads the GEN keys, loads model and animations, then binds
// pointers to the model's nodes. Those pointers aim into Root.parts and Second.parts, so
// ClearCharacterRuntimeParts has to run before the parts are replaced, and binding has to follow
// the model load. Slots below HERO_FORMS also own an entry in HeroRecords.
const char* const CLASS_NAMES[CHARACTER_CLASSES] = {"HERO", "GAZE", "ELEC", "HANG", "SCOR",
                                                    "MUMI", "SINK", "DEAD", "HOWL", "ANGE"};

// Copies at most 31 bytes and zero-fills the rest of the 32.
void CopyName(char (&out)[PERSO_NAME_SIZE], const char* text) {
    // The last byte stays zero, so a longer text is cut but still terminated. A null text leaves
    // an empty name.
    std::memset(out, 0, PERSO_NAME_SIZE);
    if (text) std::strncpy(out, text, PERSO_NAME_SIZE - 1);
}

std::string NameOf(const char (&field)[PERSO_NAME_SIZE]) {
    return std::string(field, strnlen(field, PERSO_NAME_SIZE));
}

// A GEN name names a file of the GEN folder only.
bool IsPlainGenName(const std::string& name) {
    if (name.empty()) return false;
    // Two dots are refused anywhere in the name, so "A..B" fails as well. Together with the
    // separators and the colon below, this keeps the path built by GenPath inside its folder.
    if (name.find("..") != std::string::npos) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':') return false;
    return true;
}

std::string GenPath(const std::string& genName) {
    return "DATAS/GENs/" + genName + ".GEN";
}

// The model path of the open GEN file: DIRECTORY and NAME joined, ".DB",
// upper-cased.
std::string ModelPath(GenFile& gen) {
    std::string path = gen.GetString("DIRECTORY").value_or("") + gen.GetString("NAME").value_or("") + ".DB";
    Zarngen::ToUpper(path);
    return path;
}

// Bones are searched before the parts of Second, so a bone wins when both hold the name. An empty
// name, which is what FindGenNode passes for an absent key, gives null without a search.
Zarngen::ModelPart* FindModelNode(Perso& p, const std::string& name) {
    if (name.empty()) return nullptr;
    if (Zarngen::BonePart* bone = Zarngen::FindSubObject(p.Root, name)) return bone;
    return Zarngen::FindSubObject(p.Second, name);
}

Zarngen::ModelPart* FindGenNode(Perso& p, GenFile& gen, const char* key) {
    return FindModelNode(p, gen.GetString(key).value_or(""));
}

void BindHeroNodes(int slot, Perso& p, GenFile& gen) {
    // The slot indexes HeroRecords directly, so the caller must have checked it against
    // HERO_FORMS, as BindCharacterNodes does.
    HeroRecord& r = HeroRecords[slot];
    r.Eyebrow = FindGenNode(p, gen, "FRAME_SOURCIL");
    r.LeftArm = FindGenNode(p, gen, "FRAME_LEFTARM");
    r.LeftFoot = FindGenNode(p, gen, "FRAME_LEFTFOOT");
    r.RightFoot = FindGenNode(p, gen, "FRAME_RIGHTFOOT");
    // Entry i names the same joint in both lists, which keeps LeftLeg[i] and RightLeg[i] paired.
    static const char* const leftLeg[HERO_LEG_NODES] = {"Cuisse G - 9", "genou G - 10", "jambe G - 11",
                                                        "pied G - 12"};
    static const char* const rightLeg[HERO_LEG_NODES] = {"Cuisse D - 3", "Genou D - 4", "Jambe D - 5",
                                                         "Pied D - 6"};
    for (int i = 0; i < HERO_FOOT_PROBES; ++i) {
        r.LeftFootProbes[i] = FindModelNode(p, "Left Foot " + std::to_string(i));
        r.RightFootProbes[i] = FindModelNode(p, "Right Foot " + std::to_string(i));
    }
    for (int i = 0; i < HERO_LEG_NODES; ++i) {
        r.LeftLeg[i] = FindModelNode(p, leftLeg[i]);
        r.RightLeg[i] = FindModelNode(p, rightLeg[i]);
    }
    r.Weapon = FindModelNode(p, "arme");
    r.RightHand = FindModelNode(p, "Right Hand");
}

// Back to the origin, identity rotation, scale 1 under its parent.
void ResetLocalPose(Zarngen::CTransform& node) {
    // The pose is written relative to node.parent, which is dereferenced and so must be set.
    Zarngen::CVector3 origin;
    origin.Clear();
    node.SetPosition(*node.parent, origin);
    node.SetRotation(*node.parent, Zarngen::CQuaternion{});
    node.SetScale(*node.parent, 1.0f);
}

} // namespace

// The row is the class that judges, the column the class being judged; 2 is the value IsHostile
// looks for. The table is not symmetric: MUMI towards HERO is 2, but HERO towards MUMI is 1. Rows
// and columns follow the order of CLASS_NAMES.
const int ClassRelation[CHARACTER_CLASSES][CHARACTER_CLASSES] = {
    {1, 2, 2, 2, 2, 1, 2, 2, 2, 1}, // HERO
    {2, 1, 3, 3, 3, 3, 3, 3, 1, 2}, // GAZE
    {2, 3, 3, 3, 2, 3, 2, 3, 1, 2}, // ELEC
    {2, 3, 3, 1, 3, 3, 3, 3, 1, 2}, // HANG
    {2, 3, 2, 3, 1, 3, 3, 3, 1, 2}, // SCOR
    {2, 3, 3, 3, 3, 1, 3, 3, 1, 2}, // MUMI
    {2, 3, 2, 3, 3, 3, 1, 3, 1, 2}, // SINK
    {2, 3, 3, 3, 3, 3, 3, 1, 1, 2}, // DEAD
    {2, 1, 1, 1, 1, 1, 1, 1, 1, 2}, // HOWL
    {1, 2, 2, 2, 2, 2, 2, 2, 2, 1}, // ANGE
};

int ClassRelationOf(int classA, int classB) {
    // An unknown class, stored as -1 by ParseCharacterClass, ends up here and gets 3, which
    // IsHostile does not count as an enemy.
    if (classA < 0 || classA >= CHARACTER_CLASSES || classB < 0 || classB >= CHARACTER_CLASSES) return 3;
    return ClassRelation[classA][classB];
}

// The test runs one way: it reads the flags of b alone and the relation from a to b, so swapping
// the arguments can change the answer.
bool IsHostile(const Perso& a, const Perso& b) {
    if (b.Flags & (F_NICE | F_SEDUCING)) return false;
    return ClassRelationOf(a.Class, b.Class) == 2;
}

void DisarmAnimAttacks(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    // Attacks are matched against the animation the record holds now, so a call made after Anim
    // has changed acts on the attacks of the new animation.
    for (AttackDef& a : p.Attacks)
        if (a.used && a.animEnd == p.Anim) a.used = 0;
}

bool IsCharacterActive(const Perso& perso) {
    // Life is compared with 0 alone, so a negative value still counts as active.
    return perso.Life != 0 && !(perso.Flags & F_UNVALID);
}

// The lowest free slot is returned but not reserved: until its Life becomes nonzero, a second call
// returns the same one. A full table throws instead of returning -1.
int FindFreeCharacterSlot() {
    for (int slot = 0; slot < MAX_PERSO; ++slot)
        if (TabPerso[slot].Life == 0) return slot;
    throw std::runtime_error("No more character slot available !!!");
}

void ResetAllCharacterSlots() {
    for (int slot = 0; slot < MAX_PERSO; ++slot)
        ResetCharacterSlot(slot);
}

void ResetCharacterSlot(int slot) {
    if (!IsCharacterSlot(slot)) return;
    if (slot < HERO_FORMS) {
        ResetHeroRecordDefaults(slot);
        ClearHeroRecord(slot);
    }
    // The defaults run while the old parts still exist, because ClearBoneNodeFlags walks
    // Root.parts, which the next call empties.
    ResetCharacterDefaults(slot);
    ClearCharacterRuntimeParts(slot);
    Perso& p = TabPerso[slot];
    // Entries are overwritten without ReleaseAnimation, so a slot that still holds animations has
    // to pass through ReleaseCharacter first.
    for (auto& group : p.AnimTable)
        for (auto& entry : group)
            entry = -1;
    for (auto& counter : p.HitCounters)
        counter = 0;
}

void ResetCharacterDefaults(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    p.AnimSlotId = -1;
    p.RenderFlags = 0;
    p.AttackTurnTime = 0.0f;
    p.Unknown10835 = 0;
    p.Life = 0;
    p.TimeDead = 6.0f;
    p.DoorBits = 0;
    p.Status = S_WAIT;
    p.Flags = F_VISIBLE | F_SOUL;
    p.Souls = 1;
    p.PerceptionCount = 0;
    p.ViewDistance = 800.0f;
    p.ViewAngle = 2000;
    p.Unknown10511 = 200;
    p.DrawnWeapon = -1;
    p.DefaultWeapon = 0;
    p.TouchedSlot = -1;
    p.ColRadius = 30.0f;
    p.AnimGroup = p.Anim = p.PrevAnimGroup = p.PrevAnim = 0;
    p.AnimTime = p.PrevAnimTime = 0.0f;
    p.ScaleOn = 0;
    p.Scale = 1.0f;
    p.ShrinkScale = 0.01f;
    p.GrowScale = 1.0f;
    p.Trajectory = -1;
    p.KeyTraject = p.KeyCount = 0;
    p.Transpa = 0.0f;
    SetObject3DTransparency(p.Model, 0.0f);
    p.Unknown10443 = 30.0f;
    p.ShadowPoint.Clear();
    p.ShadowMode = 1;
    p.Ctrl = CTRL_AUTO;
    p.TimeMemory = 8.0f;
    p.SpeedRot = 0.5f;
    p.HeadPitch = p.HeadYaw = 0.0f;
    p.Heading = 0.0f;
    // The top byte survives: 0x12345678 becomes 0x12000000. The next line clears the low 12 bits
    // instead, turning the same value into 0x12345000.
    p.Angles &= 0xFF000000u;
    p.Angles2 &= ~0xFFFu;
    p.NotHeroClass = -1;
    p.CarriedItem = -1;
    p.AttackTimer = 5.0f;
    p.SpellTimer = 0.0f;
    p.FlagSpeaking = 0;
    p.SpeakTime = 0.0f;
    p.Effect = -1;
    p.Second.SetRotation(*p.Second.parent, Zarngen::CQuaternion{});
    if (p.BurnState & 0x18) PutOutCharacterFire(slot);
    ClearBoneNodeFlags(slot);
}

void ClearCharacterRuntimeParts(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    // Bindings, node pointers, fire points and NodeMap are dropped before Second and Root are
    // cleared, so that none of them outlives the nodes it refers to.
    ForgetAnimBindings(p);
    p.Eye = p.Torso = p.Head = p.Mouth = p.RightArm = nullptr;
    p.EnvMaterial = nullptr;
    for (AttackDef& a : p.Attacks)
        a.firePoint = nullptr;
    p.NodeMap.clear();
    p.LightMemory.clear();
    p.Second.Clear();
    p.Root.Clear();
}

void ResetCharacterModelParts(int slot) {
    ClearCharacterRuntimeParts(slot);
}

void ClearBoneNodeFlags(int slot) {
    if (!IsCharacterSlot(slot)) return;
    for (Zarngen::BonePart& bone : TabPerso[slot].Root.parts)
        bone.flags = 0;
}

void BindCharacterNodes(int slot, GenFile& gen) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    p.Eye = FindModelNode(p, "oeil");
    p.Torso = FindGenNode(p, gen, "FRAME_TORSE");
    p.Head = FindGenNode(p, gen, "FRAME_HEAD");
    // A model without a head node uses its torso. When both are missing Head stays null, and
    // GetCharacterSpeechPose falls back to Pos.
    if (!p.Head) p.Head = p.Torso;
    p.RightArm = FindGenNode(p, gen, "FRAME_RIGHTARM");
    p.Mouth = nullptr;
    p.NodeMap.clear();
    // The map stores the addresses of the parts themselves, so it has to be rebuilt whenever they
    // are replaced. Keys are upper case, and try_emplace keeps the first entry, so a bone hides a
    // later mesh part of the same name.
    for (Zarngen::BonePart& bone : p.Root.parts)
        p.NodeMap.try_emplace(Zarngen::ToUpperCopy(bone.name), &bone);
    for (Zarngen::MeshPart& part : p.Second.parts)
        p.NodeMap.try_emplace(Zarngen::ToUpperCopy(part.name), &part);
    if (slot < HERO_FORMS) BindHeroNodes(slot, p, gen);
}

// The index found is also the row and column in ClassRelation: "mumi" gives 5 in any letter case.
// An unknown name gives -1.
int ParseCharacterClass(const std::string& name) {
    const std::string upper = Zarngen::ToUpperCopy(name);
    for (int i = 0; i < CHARACTER_CLASSES; ++i)
        if (upper == CLASS_NAMES[i]) return i;
    return -1;
}

int ParseOnOff(const std::string& text) {
    // Any text other than ON, including an empty one, counts as off.
    return Zarngen::EqualsNoCase(text, "ON") ? 1 : 0;
}

std::uint32_t CharacterTextColour(int r, int g, int b, int a) {
    // Negative values count as large: compare as unsigned.
    auto clamp = [](int v) { return static_cast<unsigned>(v) >= 256u ? 255u : static_cast<unsigned>(v); };
    const unsigned alpha = clamp(a);
    // Pure black is turned into white with the given alpha: (0, 0, 0, 128) gives 0x80FFFFFF. Other
    // colours are packed as alpha, red, green, blue, so (300, -1, 16, 255) gives 0xFFFFFF10.
    if (r == 0 && g == 0 && b == 0)
        return static_cast<unsigned>(a) >= 256u ? 0xFFFFFFFFu : (alpha << 24) | 0xFFFFFFu;
    return alpha << 24 | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

void ApplyCharacterGenKeys(int slot, GenFile& gen) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    gen.SelectSection(nullptr, 0);

    const int life = gen.GetInt("LIFE_POINT");
    // GenKeyFound tells about the latest lookup, so it must be read before the next one. Without
    // the key, Life keeps the 0 set by the reset and the slot still counts as free.
    if (GenKeyFound) p.Life = life;
    SetCharacterHitCounters(slot, p.Life);

    if (auto cls = gen.GetString("CLASS")) p.Class = ParseCharacterClass(*cls);
    // An unknown class (-1) also counts as not being a hero class.
    p.NotHeroClass = (p.Class == CLASS_HERO || p.Class == CLASS_ANGE) ? 0 : 1;

    if (gen.GetInt("OPENDOOR") == 1) p.DoorBits |= 1;
    if (auto shadow = gen.GetString("SHADOW")) p.ShadowMode = ParseOnOff(*shadow);
    if (gen.GetInt("SAMPLELINK") == 1)
        p.Flags |= F_SAMPLELINK;
    else
        p.Flags &= ~F_SAMPLELINK;

    // An absent key leaves the field alone, so the value from ResetCharacterDefaults stands.
    auto keptInt = [&](const char* key, std::int32_t& field) {
        const int v = gen.GetInt(key);
        if (GenKeyFound) field = v;
    };
    auto keptFloat = [&](const char* key, float& field) {
        const float v = gen.GetFloat(key);
        if (GenKeyFound) field = v;
    };
    keptInt("DEFAULTWEAPON", p.DefaultWeapon);
    keptFloat("SpeedRot", p.SpeedRot);
    keptFloat("TimeMemory", p.TimeMemory);
    keptFloat("ViewDistance", p.ViewDistance);
    keptFloat("ColRadius", p.ColRadius);
    // ResetCharacterDefaults does not touch Pos, so without this an absent POS key would keep the
    // coordinate of the slot's previous character.
    p.Pos.Clear();
    keptFloat("POS_X", p.Pos.x);
    keptFloat("POS_Y", p.Pos.y);
    keptFloat("POS_Z", p.Pos.z);

    const int r = gen.GetInt("COLTEXT_R");
    const int g = gen.GetInt("COLTEXT_G");
    const int b = gen.GetInt("COLTEXT_B");
    int a = gen.GetInt("COLTEXT_A");
    // This concerns COLTEXT_A alone, being the last key looked up; a missing alpha means opaque.
    if (!GenKeyFound) a = 255;
    p.TextColour = CharacterTextColour(r, g, b, a);

    p.CarriedItem = -1;
    if (auto item = gen.GetString("ITEM")) p.CarriedItem = FindItemDef(*item);
}

bool LoadCharacter(int slot, const char* name, const char* genName) {
    if (!IsCharacterSlot(slot)) return false;
    ResetCharacterSlot(slot);
    Perso& p = TabPerso[slot];
    CopyName(p.Name, name);
    CopyName(p.GenName, genName);
    // The name is read back from the record, so a text longer than 31 bytes is checked and opened
    // in its shortened form.
    const std::string gen = NameOf(p.GenName);
    if (!IsPlainGenName(gen)) {
        Zarngen::TraceMessage("LoadCharacter: refused GEN name %s", gen.c_str());
        p.Name[0] = p.GenName[0] = '\0';
        return false;
    }
    GenFile file;
    std::string path = GenPath(gen);
    // The slot has already been reset, so a failed open leaves Life at 0 and the slot free, though
    // both names stay in the record.
    if (!file.Open(path)) return false;
    const std::string modelPath = ModelPath(file);
    ResetCharacterModelParts(slot);
    ApplyCharacterGenKeys(slot, file);
    LoadCharacterModel(slot, modelPath);
    ResetNodeMask(slot);
    LoadOrShareAnimations(slot, file);
    RequestIdleAnim(slot);
    InitGenAttackPerso(slot, file);
    // The nodes are searched by name in Root and Second, which ResetCharacterModelParts emptied,
    // so binding must wait until the model is loaded.
    BindCharacterNodes(slot, file);
    // ApplyCharacterGenKeys only stored Pos; this carries it to the nodes of the loaded model and
    // looks up the ground zone.
    PlacePersoAt(slot, p.Pos);
    file.Close();
    if (Zarngen::EqualsNoCase(gen, "CAM1A") || Zarngen::EqualsNoCase(gen, "CAM2A")) MakeCameraman(slot);
    return true;
}

void LoadHeroForm(int slot, const char* name) {
    // A load can succeed and still leave Life at 0, when LIFE_POINT is absent or 0. For a hero
    // form that is as fatal as a missing file.
    if (!LoadCharacter(slot, name, name) || TabPerso[slot].Life == 0)
        FatalError(0, "Unable to load the character " + GenPath(name));
}

bool LoadCharacterFromScript(std::int64_t nameId, std::int64_t genId, int slot) {
    if (!IsCharacterSlot(slot)) return false;
    const std::string& name = GetLevelListName(LevelList::Character, nameId);
    const std::string& gen = GetLevelListName(LevelList::Gen, genId);
    // Stopping here comes before LoadCharacter resets the slot, so a character already in it stays
    // as it was.
    if (name.empty() || gen.empty()) return false;
    return LoadCharacter(slot, name.c_str(), gen.c_str());
}

// Swaps in a freshly loaded model for the character already in the slot. The general GEN keys are
// not applied again, so Life, position and flags keep their current values.
void RebuildCharacterFromGen(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    const std::string gen = NameOf(p.GenName);
    if (!IsPlainGenName(gen)) {
        Zarngen::TraceMessage("RebuildCharacterFromGen: refused GEN name %s", gen.c_str());
        return;
    }
    GenFile file;
    std::string path = GenPath(gen);
    // The parts are cleared after this point, so a file that cannot be opened leaves the current
    // model in place.
    if (!file.Open(path)) return;
    const std::string modelPath = ModelPath(file);
    ResetCharacterModelParts(slot);
    LoadCharacterModel(slot, modelPath);
    LoadOrShareAnimations(slot, file);
    ReadAttackFrames(slot, file);
    BindCharacterNodes(slot, file);
    // The object was loaded again, so the transparency held in the record has to be handed to it
    // once more.
    SetObject3DTransparency(p.Model, p.Transpa);
    file.Close();
}

void ReleaseCharacter(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    // Life 0 means the slot is free already. It also means that a character whose Life has been
    // set to 0 by other code is not cleaned up here.
    if (p.Life == 0) return;
    // The clock stays frozen until ResumeGameClock at the end, so a return added in between would
    // have to resume it too.
    FreezeGameClock();
    // Bullets, emitters and lights know their owner by slot number, so they are dealt with before
    // another character can take the slot.
    FreeBulletsOf(OWNER_CHARACTER, slot);
    StopSfxEmittersOf(OWNER_CHARACTER, slot);
    FadeOutRealTimeLightsOf(OWNER_CHARACTER, slot);
    StopCharacterFollowers(slot);
    if (slot == CameramanSlot) RemoveCameraman();
    StopScriptOfCharacter(slot);
    // The burn counters belong to the slot: the next character in it must not start alight.
    PutOutCharacterFire(slot);
    p.Life = 0;
    ResetLocalPose(p.Root);
    ClearCharacterRuntimeParts(slot);
    p.Maps.clear();
    for (auto& group : p.AnimTable)
        for (auto& entry : group)
            if (entry != -1) {
                // The entry becomes -1 right after its release, so a later pass over the table
                // cannot release it twice.
                ReleaseAnimation(entry);
                entry = -1;
            }
    ReleaseObject3D(p.Model);
    // A released slot may be taken by another model: forget it.
    p.Model = -1;
    ResumeGameClock();
}

void RestoreDeadCharacter(int slot) {
    if (!IsCharacterSlot(slot)) return;
    KillCharacter(slot);
    // Life 1 keeps the slot occupied: with 0, FindFreeCharacterSlot could hand it out and
    // ReleaseCharacter would return early.
    TabPerso[slot].Life = 1;
    TabPerso[slot].TimeDead = 0.0f;
}

void ClearCharacterMaps() {
    for (Perso& p : TabPerso)
        p.Maps.clear();
}

void SetPersoPosition(int slot, const Zarngen::CVector3& position) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    p.Root.SetPosition(*p.Root.parent, position);
    // Root and Second are placed relative to their parents, the first bone relative to
    // RootTransform, all with the same coordinates.
    if (!p.Root.parts.empty()) p.Root.parts.front().SetPosition(*Zarngen::RootTransform, position);
    p.Second.SetPosition(*p.Second.parent, position);
    // PrevPos takes the new place as well, so the distance between the two positions is zero right
    // after a placement.
    p.PrevPos = position;
    p.Pos = position;
    // Copies bits 12 to 23 and keeps the others: Angles 0x00ABC123 with PrevAngles 0x11222333
    // gives 0x11ABC333.
    p.PrevAngles = (p.PrevAngles & ~0xFFF000u) | (p.Angles & 0xFFF000u);
    p.Flags |= F_MOVING;
}

void PlacePersoAt(int slot, const Zarngen::CVector3& position) {
    SetPersoPosition(slot, position);
    // The search receives the slot alone, so the record must already hold the new position.
    FindPersoGroundZone(slot);
}

Zarngen::CVector3 CharacterPosition(int slot) {
    // A bad slot gives the origin, which the caller cannot tell from a character standing there.
    if (!IsCharacterSlot(slot)) return {0.0f, 0.0f, 0.0f};
    return TabPerso[slot].Pos;
}

bool GetCharacterSpeechPose(int slot, Zarngen::CVector3* position, Zarngen::CVector3* facing) {
    // Both outputs stay untouched when the slot is refused. For a valid slot both are written, so
    // neither pointer may be null.
    if (!IsCharacterSlot(slot)) return false;
    Perso& p = TabPerso[slot];
    // The voice comes from the head (the torso when the model has none) and
    // faces the way the character's root faces.
    if (p.Head)
        p.Head->GetPosition(*position, *Zarngen::RootTransform);
    else
        *position = p.Pos;
    Zarngen::CQuaternion rotation;
    p.Root.GetRotation(rotation, *Zarngen::RootTransform);
    Zarngen::CVector3 forward;
    // Forward is the root's local +Z turned into world space; with no rotation the result is (0,
    // 0, 1).
    Zarngen::QuatRotate(forward, rotation, Zarngen::CVector3{0.0f, 0.0f, 1.0f});
    forward.Normalized(*facing);
    return true;
}

bool IsPersoStateGroupA(const Perso& p) {
    // 6 is A_SHOOT; the two ranges include both of their ends.
    return p.Anim == 6 || (p.Anim >= 44 && p.Anim <= 46) || (p.Anim >= 72 && p.Anim <= 77);
}

bool IsPersoStateGroupB(const Perso& p) {
    // These are A_STAT, A_STAT_1 and A_STAT_2.
    return p.Anim == 0 || p.Anim == 78 || p.Anim == 79;
}

bool IsPersoStateGroupC(const Perso& p) {
    // These are A_WALK and A_WALK_1.
    return p.Anim == 1 || p.Anim == 71;
}

namespace {

// The saved fields of a record never used, as a fresh process holds them.
const std::uint8_t* FreshPersoImage() {
    // Built on the first call and kept for the rest of the run, so the returned pointer stays
    // valid and later calls cost nothing more.
    static const std::vector<std::uint8_t> image = [] {
        std::vector<std::uint8_t> out(PERSO_IMAGE_SIZE);
        const auto fresh = std::make_unique<Perso>();
        SerializePersoImage(*fresh, out.data());
        return out;
    }();
    return image.data();
}

} // namespace

// Returns the table to its starting state without releasing models or animations, so characters
// still loaded have to go through ReleaseCharacter beforehand.
void ResetCharacterTable() {
    for (int slot = 0; slot < MAX_PERSO; ++slot) {
        Perso& p = TabPerso[slot];
        ClearCharacterRuntimeParts(slot);
        // Every saved field as it first was: the slot's defaults leave some (the attack target) alone.
        DeserializePersoImage(p, FreshPersoImage());
        p.Maps.clear();
        // Model and BurnState are set before ResetCharacterSlot, whose defaults act on both: with
        // BurnState at 0 it does not try to put out a fire left from earlier.
        p.Model = -1;
        p.BurnState = 0;
        p.Angles = p.Angles2 = p.PrevAngles = 0;
        ResetLocalPose(p.Root);
        ResetLocalPose(p.Second);
        ResetCharacterSlot(slot);
        p.Name[0] = p.GenName[0] = '\0';
    }
    CameramanSlot = -1;
}

} // namespace Brask
