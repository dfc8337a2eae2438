// The character record Perso, the table TabPerso and the saved image of a
// record: 11,946 bytes written field by field at fixed offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/render/mesh_part.h"
#include "engine/scene/anim_track.h"
#include "engine/scene/float4.h"

namespace Brask {

constexpr int MAX_PERSO = 64;
constexpr int MAX_ANIM_GROUPS = 30;
constexpr int MAX_ANIM_IDS = 81;
constexpr int MAX_ATTACKS = 10;
constexpr int MAX_PERCEPTIONS = 9;
constexpr int MAX_MESH_MASK = 900;
constexpr int HIT_COUNTERS = 24;
constexpr int CHARACTER_CLASSES = 10;
constexpr std::size_t PERSO_NAME_SIZE = 32;
constexpr std::size_t PERSO_IMAGE_SIZE = 11946;

// Character flags.
constexpr std::uint32_t F_VISIBLE = 0x2;
constexpr std::uint32_t F_NEAR_DEATCH = 0x4;
constexpr std::uint32_t F_MOVING = 0x8;
constexpr std::uint32_t F_FLYING = 0x10;
constexpr std::uint32_t F_FALLING = 0x20;
constexpr std::uint32_t F_JUMPING = 0x40;
constexpr std::uint32_t F_NOCOL = 0x80;
constexpr std::uint32_t F_UNVALID = 0x100;
constexpr std::uint32_t F_RUNNING = 0x200;
constexpr std::uint32_t F_DEAD = 0x400;
constexpr std::uint32_t F_ANIMWAIT = 0x800;
constexpr std::uint32_t F_NOFALL = 0x1000;
constexpr std::uint32_t F_SPEAKING = 0x2000;
constexpr std::uint32_t F_GOD = 0x4000;
constexpr std::uint32_t F_SAMPLELINK = 0x8000;
constexpr std::uint32_t F_SOUL = 0x10000;
constexpr std::uint32_t F_NICE = 0x20000;
constexpr std::uint32_t F_SEDUCING = 0x40000;

// Status and control modes.
constexpr std::int32_t S_WAIT = 1;
constexpr std::int32_t S_ATTACK = 5;
constexpr std::int32_t S_PANIC = 6;
constexpr std::int32_t S_ESCAPE = 7;
constexpr std::int32_t S_TRAJECT = 8;
constexpr std::int32_t S_GOTO = 9;
constexpr std::int32_t S_GOTORUN = 10;
constexpr std::int32_t CTRL_HERO = 0;
constexpr std::int32_t CTRL_AUTO = 1;
constexpr std::int32_t CTRL_MANUAL = 2;

// Classes; CLASS_UNKNOWN for a name that is none of them.
enum CharacterClass : std::int32_t {
    CLASS_UNKNOWN = -1,
    CLASS_HERO = 0,
    CLASS_GAZE = 1,
    CLASS_ELEC = 2,
    CLASS_HANG = 3,
    CLASS_SCOR = 4,
    CLASS_MUMI = 5,
    CLASS_SINK = 6,
    CLASS_DEAD = 7,
    CLASS_HOWL = 8,
    CLASS_ANGE = 9,
};

// One attack of a character: 13 words saved; the fire point's word is
// written 0 and set again from the GEN file on load.
struct AttackDef {
    std::int32_t used = 0;
    std::int32_t group = 0;
    std::int32_t anim = 0;
    std::int32_t type = 0;
    std::int32_t frameId = 0;
    std::int32_t bullet = 0;
    std::int32_t hit = 0;
    float distMin = 0.0f;
    float distMax = 0.0f;
    std::int32_t animEnd = 0;
    std::int32_t freqFire = 0;
    std::int32_t freqMove = 0;
    Zarngen::ModelPart* firePoint = nullptr;
};
constexpr std::size_t ATTACK_DEF_SIZE = 52;

struct PerceptionEntry {
    float distance = 0.0f;
    std::int32_t slot = 0;
    std::int32_t kind = 0;
    std::uint32_t direction = 0;
    std::int32_t unused = 0;
    float memory = 0.0f;
};
constexpr std::size_t PERCEPTION_ENTRY_SIZE = 24;

// A track of the bound animation and the bone it poses.
struct AnimBinding {
    const Zarngen::CAnimTrack* track = nullptr;
    Zarngen::BonePart* node = nullptr;
};

// What a character remembers of one level light: seen this frame, and the colour it is lit with while
// the light fades in or out.
struct LightFade {
    std::uint8_t seen = 0;
    Zarngen::Float4 colour;
};

struct Perso {
    // --- the saved image, in offset order ---
    char Name[PERSO_NAME_SIZE] = {};
    char GenName[PERSO_NAME_SIZE] = {};
    std::uint32_t TextColour = 0;
    std::int32_t Class = 0;
    char Room[3] = {};
    std::int32_t GroundMesh = -1;
    std::int32_t Model = -1;
    std::uint32_t RenderFlags = 0;
    float BlendFrames = 0.0f;
    float AnimTime = 0.0f;
    std::int32_t AnimGroup = 0;
    std::int32_t Anim = 0;
    std::int32_t AnimPriority = 0;
    std::int32_t AnimSlotId = -1;
    // A float: the frame count of the animation slot, and the hold rule
    // sets times just below it.
    float AnimLength = 0.0f;
    float PrevAnimTime = 0.0f;
    std::int32_t PrevAnimGroup = 0;
    std::int32_t PrevAnim = 0;
    std::int32_t AnimTable[MAX_ANIM_GROUPS][MAX_ANIM_IDS] = {};
    std::int32_t AnimAction = 0;
    std::int32_t ScaleOn = 0;
    float Scale = 1.0f;
    float ShrinkScale = 0.01f;
    float GrowScale = 1.0f;
    float HeadPitch = 0.0f;
    float HeadYaw = 0.0f;
    std::int32_t MaxAttack = 0;
    std::int32_t RunningAttack = -1;
    AttackDef Attacks[MAX_ATTACKS] = {};
    Zarngen::CVector3 Pos{};
    Zarngen::CVector3 PrevPos{};
    std::int32_t ShadowMode = 0;
    Zarngen::CVector3 ShadowPoint{};
    float Unknown10443 = 30.0f;
    Zarngen::CQuaternion ShadowRotation;
    Zarngen::CVector3 FallStart{};
    float SpeedRot = 0.5f;
    float Heading = 0.0f;
    std::uint32_t PrevAngles = 0;
    std::int32_t FormCopied10487 = 0;
    std::uint32_t Angles = 0;
    std::uint32_t Angles2 = 0;
    std::int32_t DrawnWeapon = -1;
    std::int32_t DefaultWeapon = 0;
    std::int32_t Ctrl = CTRL_AUTO;
    std::int32_t Unknown10511 = 200;
    std::int32_t Trajectory = -1;
    std::int32_t KeyTraject = 0;
    std::int32_t KeyCount = 0;
    float AttackTurnTime = 0.0f;
    std::int32_t TouchedSlot = -1;
    float ColRadius = 30.0f;
    std::uint32_t Flags = 0;
    std::int32_t Status = S_WAIT;
    std::int32_t NotHeroClass = -1;
    std::int32_t CarriedItem = -1;
    std::int32_t Souls = 1;
    float SpellTimer = 0.0f;
    std::int32_t AttackTarget = -1;
    std::int32_t TargetPerception = 0;
    std::uint32_t TargetDirection = 0;
    std::int32_t FormCopied10575 = 0;
    float TargetDistance = 0.0f;
    float AttackTimer = 5.0f;
    float TimeMemory = 8.0f;
    std::int32_t PerceptionCount = 0;
    PerceptionEntry Perceptions[MAX_PERCEPTIONS] = {};
    std::uint8_t Reserved10811[24] = {};
    std::int32_t Unknown10835 = 0;
    std::int32_t Life = 0;
    float TimeDead = 6.0f;
    std::uint16_t DoorBits = 0;
    std::int32_t LastHitKind = 0;
    float ViewDistance = 800.0f;
    std::int32_t ViewAngle = 2000;
    float Transpa = 0.0f;
    Zarngen::CVector3 Goal{};
    std::uint8_t BurnState = 0;
    std::int32_t MeshCount = 0;
    std::uint8_t MeshMask[MAX_MESH_MASK] = {};
    std::int32_t HitCounters[HIT_COUNTERS] = {};
    std::int32_t FlagSpeaking = 0;
    std::int32_t FlagWindowSpeaking = 0;
    float SpeakTime = 0.0f;
    Zarngen::CVector3 CloseupPoint{};
    float CloseupValue = 0.0f;
    std::int32_t Effect = -1;
    Zarngen::CVector3 EffectPoint{};
    float EffectTime = 0.0f;
    float EffectDuration = 0.0f;
    std::uint8_t Reserved11930[8] = {};
    std::uint32_t EffectSavedFlags = 0;
    std::int32_t EffectSavedCtrl = 0;

    // --- the runtime tail, never saved ---
    // The root transform with the bone list (the model's skeleton nodes).
    Zarngen::BoneOwner Root;
    // The second transform (aim and look frame) with the part list.
    Zarngen::MeshOwner Second;
    Zarngen::ModelPart* Eye = nullptr;      // "oeil"
    Zarngen::ModelPart* Torso = nullptr;    // FRAME_TORSE
    Zarngen::ModelPart* Head = nullptr;     // FRAME_HEAD, else the torso
    Zarngen::ModelPart* Mouth = nullptr;    // none
    Zarngen::ModelPart* RightArm = nullptr; // FRAME_RIGHTARM
    // The model's first "_env" material, none without one.
    Zarngen::Material* EnvMaterial = nullptr;
    // The tracks of the bound animation onto the bones, and the ones among
    // them that carry position and rotation keys.
    std::vector<AnimBinding> AnimTracks;
    std::vector<AnimBinding> PositionTracks;
    std::vector<AnimBinding> RotationTracks;
    std::int32_t BoundAnimSlot = -1;
    // The same for the animation a cross-fade leaves.
    std::vector<AnimBinding> PrevAnimTracks;
    std::int32_t PrevBoundAnimSlot = -1;
    std::int32_t LastAttacker = -1;
    // The state words of character effects 4 and 5 and the two words they take.
    std::int32_t EffectStates[2] = {};
    std::int32_t EffectSources[2] = {};
    // The per-character map container and the model's node map.
    std::map<std::string, std::int32_t> Maps;
    std::map<std::string, Zarngen::ModelPart*> NodeMap;
    // Level light number -> its fading share (light selection).
    std::map<int, LightFade> LightMemory;

    Perso() = default;
    Perso(const Perso&) = delete;
    Perso& operator=(const Perso&) = delete;
};

extern Perso TabPerso[MAX_PERSO];

// The saved image of a record; the runtime tail is left alone on read.
void SerializePersoImage(const Perso& perso, std::uint8_t out[PERSO_IMAGE_SIZE]);
void DeserializePersoImage(Perso& perso, const std::uint8_t in[PERSO_IMAGE_SIZE]);

// Limits the indexes of a restored image are checked against.
struct PersoImageLimits {
    int objectSlots = 350;
    int animSlots = 1000;
    int weapons = 40;
    int items = 130;
    int trajectories = 1000;
};

// Empty when every index of the image is in range and both names end
// within their 32 bytes; otherwise the name of the first bad field.
std::string CheckPersoImage(const std::uint8_t in[PERSO_IMAGE_SIZE], const PersoImageLimits& limits = {});

} // namespace Brask
