// The hero records: their saved head and their resets.
#include "game/session/hero_record.h"

#include <cstring>

#include "game/session/record_bytes.h"

namespace Brask {

// Holds one record for each hero form, and saves, loads and resets them. The save functions move
// the head of a record to and from a fixed little-endian byte layout, independent of how the
// struct lies in memory. Model nodes and zone names are not part of that layout, so loading leaves
// them untouched.
HeroRecord HeroRecords[HERO_FORMS];

namespace {

void PutVec(std::uint8_t* out, const Zarngen::CVector3& v) {
    PutLeFloat(out, v.x);
    PutLeFloat(out + 4, v.y);
    PutLeFloat(out + 8, v.z);
}
Zarngen::CVector3 GetVec(const std::uint8_t* in) {
    Zarngen::CVector3 v;
    return v.Set(GetLeFloat(in), GetLeFloat(in + 4), GetLeFloat(in + 8));
}
void PutInt(std::uint8_t* out, std::int32_t v) {
    PutLe32(out, static_cast<std::uint32_t>(v));
}
std::int32_t GetInt(const std::uint8_t* in) {
    return static_cast<std::int32_t>(GetLe32(in));
}

bool ValidForm(int form) {
    return form >= 0 && form < HERO_FORMS;
}

} // namespace

// Offsets are fixed by hand and must match DeserializeHeroRecordHead field by field. The name
// starts at 44 and AimEnd at 76, so HitName must be 32 bytes long; the last field starts at 116
// and ends at 120, which the buffer must hold.
void SerializeHeroRecordHead(const HeroRecord& r, std::uint8_t out[HERO_RECORD_HEAD_SIZE]) {
    PutInt(out + 0, r.HandEmitters[0]);
    PutInt(out + 4, r.HandEmitters[1]);
    PutInt(out + 8, r.LeftWingEmitter);
    PutInt(out + 12, r.RightWingEmitter);
    PutInt(out + 16, r.CamZoneEntered);
    PutInt(out + 20, r.CamNum);
    PutInt(out + 24, r.InZone);
    PutInt(out + 28, r.ZoneCount);
    PutLeFloat(out + 32, r.Magic);
    PutLeFloat(out + 36, r.LookOffsetYaw);
    PutLeFloat(out + 40, r.LookOffsetPitch);
    std::memcpy(out + 44, r.HitName, sizeof r.HitName);
    PutVec(out + 76, r.AimEnd);
    PutInt(out + 88, r.HitKind);
    PutVec(out + 92, r.AimStart);
    PutInt(out + 104, r.HitSlot);
    PutInt(out + 108, r.HitFace);
    PutLeFloat(out + 112, r.HitDistance);
    PutInt(out + 116, r.HitMesh);
}

// Overwrites the saved fields and no others, so the node pointers must be set up separately.
void DeserializeHeroRecordHead(HeroRecord& r, const std::uint8_t in[HERO_RECORD_HEAD_SIZE]) {
    r.HandEmitters[0] = GetInt(in + 0);
    r.HandEmitters[1] = GetInt(in + 4);
    r.LeftWingEmitter = GetInt(in + 8);
    r.RightWingEmitter = GetInt(in + 12);
    r.CamZoneEntered = GetInt(in + 16);
    r.CamNum = GetInt(in + 20);
    r.InZone = GetInt(in + 24);
    r.ZoneCount = GetInt(in + 28);
    r.Magic = GetLeFloat(in + 32);
    r.LookOffsetYaw = GetLeFloat(in + 36);
    r.LookOffsetPitch = GetLeFloat(in + 40);
    std::memcpy(r.HitName, in + 44, sizeof r.HitName);
    r.AimEnd = GetVec(in + 76);
    r.HitKind = GetInt(in + 88);
    r.AimStart = GetVec(in + 92);
    r.HitSlot = GetInt(in + 104);
    r.HitFace = GetInt(in + 108);
    r.HitDistance = GetLeFloat(in + 112);
    r.HitMesh = GetInt(in + 116);
}

// A lighter reset than ClearHeroRecord: magic, the last aim and hit, and the model nodes are kept.
// CamNum becomes -1 here but 0 there. A form out of range is ignored.
void ResetHeroRecordDefaults(int form) {
    if (!ValidForm(form)) return;
    HeroRecord& r = HeroRecords[form];
    r.HandEmitters[0] = r.HandEmitters[1] = -1;
    r.LeftWingEmitter = r.RightWingEmitter = -1;
    r.CamNum = -1;
    r.CamZoneEntered = r.InZone = r.ZoneCount = 0;
    r.LookOffsetYaw = r.LookOffsetPitch = 0.0f;
    r.CamZone[0] = '\0';
}

void ClearHeroRecord(int form) {
    if (!ValidForm(form)) return;
    HeroRecord& r = HeroRecords[form];
    // Emitter words mean none at -1: 0 would name a real emitter.
    r.HandEmitters[0] = r.HandEmitters[1] = -1;
    r.RightWingEmitter = -1;
    r.CamZoneEntered = r.CamNum = r.InZone = r.ZoneCount = 0;
    r.Magic = r.LookOffsetYaw = r.LookOffsetPitch = 0.0f;
    std::memset(r.HitName, 0, sizeof r.HitName);
    r.AimEnd.Clear();
    r.HitKind = 0;
    // The nodes are let go, not deleted; the record merely points at them. With the pointers null,
    // PlaceHeroFeet returns early and ApplyHeroLegBends skips both legs.
    r.Eyebrow = r.LeftArm = r.LeftFoot = r.RightFoot = nullptr;
    for (auto*& node : r.LeftFootProbes)
        node = nullptr;
    for (auto*& node : r.RightFootProbes)
        node = nullptr;
    for (auto*& node : r.LeftLeg)
        node = nullptr;
    for (auto*& node : r.RightLeg)
        node = nullptr;
    r.Weapon = r.RightHand = nullptr;
}

} // namespace Brask
