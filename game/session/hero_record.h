// The record beside each hero form's Perso: aim result, magic, wing effects,
// camera zones and the nodes of the legs and hands. Its first 120 bytes are
// saved with the game.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/vector3.h"
#include "engine/render/mesh_part.h"

namespace Brask {

constexpr std::size_t HERO_RECORD_HEAD_SIZE = 120;
constexpr int HERO_FORMS = 2;
constexpr int HERO_ZONE_NAMES = 10;
constexpr int HERO_ZONE_NAME_SIZE = 32; // names cut to 31 bytes
constexpr int HERO_FOOT_PROBES = 5;
constexpr int HERO_LEG_NODES = 4;

struct HeroRecord {
    // --- the saved head ---
    std::int32_t HandEmitters[2] = {-1, -1}; // hand effects, -1 none
    std::int32_t LeftWingEmitter = -1;
    std::int32_t RightWingEmitter = -1;
    std::int32_t CamZoneEntered = 0;
    std::int32_t CamNum = -1;
    std::int32_t InZone = 0;
    std::int32_t ZoneCount = 0;
    float Magic = 0.0f;
    float LookOffsetYaw = 0.0f; // the applied torso yaw
    float LookOffsetPitch = 0.0f;
    char HitName[32] = {};
    Zarngen::CVector3 AimEnd{};
    std::int32_t HitKind = 0;
    Zarngen::CVector3 AimStart{};
    std::int32_t HitSlot = 0;
    std::int32_t HitFace = 0;
    float HitDistance = 0.0f;
    std::int32_t HitMesh = 0;

    // --- in memory only ---
    char CamZone[HERO_ZONE_NAME_SIZE] = {};
    char Zone[HERO_ZONE_NAMES][HERO_ZONE_NAME_SIZE] = {};
    Zarngen::ModelPart* Eyebrow = nullptr; // FRAME_SOURCIL
    Zarngen::ModelPart* LeftArm = nullptr; // FRAME_LEFTARM
    Zarngen::ModelPart* LeftFoot = nullptr;
    Zarngen::ModelPart* RightFoot = nullptr;
    Zarngen::ModelPart* LeftFootProbes[HERO_FOOT_PROBES] = {};
    Zarngen::ModelPart* LeftLeg[HERO_LEG_NODES] = {};
    Zarngen::ModelPart* RightFootProbes[HERO_FOOT_PROBES] = {};
    Zarngen::ModelPart* RightLeg[HERO_LEG_NODES] = {};
    Zarngen::ModelPart* Weapon = nullptr;    // "arme"
    Zarngen::ModelPart* RightHand = nullptr; // "Right Hand"
};

extern HeroRecord HeroRecords[HERO_FORMS];

void SerializeHeroRecordHead(const HeroRecord& record, std::uint8_t out[HERO_RECORD_HEAD_SIZE]);
void DeserializeHeroRecordHead(HeroRecord& record, const std::uint8_t in[HERO_RECORD_HEAD_SIZE]);

// Emitter words and the camera number -1, zone words and look offsets 0,
// no camera zone. Nothing for a form other than 0 or 1.
void ResetHeroRecordDefaults(int form);
// The emitter words -1 (none), the zone words, magic, look offsets, the aim
// result up to the hit kind 0, and every node none.
void ClearHeroRecord(int form);

} // namespace Brask
