// Effect definitions read at start-up from the effects GEN file.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/vector3.h"
#include "engine/render/mesh_part.h"

namespace Brask {

constexpr int MAX_SFX_DEFS = 120;
constexpr int SFX_TYPE_PARTICLES = 6;

struct SfxDef {
    std::int32_t used = 0;
    std::string name;      // S_NAME, at most 31 characters
    std::string file;      // S_FILE, at most 259; ends in ".DB" once loaded
    std::string frameName; // P_FRAMENAME
    std::int32_t type = 0;
    float time = 0.0f;
    float sizeStart = 0.0f;
    float sizeEnd = 0.0f;
    std::int32_t rotationFlags = 0;
    std::int32_t modelSlot = 0; // 0 also without a model
    Zarngen::MeshOwner model;
    std::int32_t modelWord = 0;
    float opacityStart = 0.0f; // 0 opaque, 1 clear
    float opacityEnd = 0.0f;
    Zarngen::CVector3 emitterSize{0.0f, 0.0f, 0.0f};
    std::int32_t particleCount = 0;
    std::int32_t linkedObject = 0; // level object of P_NAMEOBJLINK, -1 without
    float variation = 0.0f;
    Zarngen::CVector3 speed{0.0f, 0.0f, 0.0f};
    float rate = 0.0f;
    float rateVariation = 0.0f;
    float life = 0.0f;
    float lifeVariation = 0.0f;
    float mass = 0.0f;
    float massVariation = 0.0f;
    float timeMultiplier = 0.0f;
    Zarngen::CVector3 wind{0.0f, 0.0f, 0.0f};
    Zarngen::CVector3 gravity{0.0f, 0.0f, 0.0f};
    float viscosity = 0.0f;
    bool hasModel = false; // the model slot holds a reference of this record
};

extern SfxDef TabSfxDef[MAX_SFX_DEFS];

// Clears the emitters, then reads "DATAS/GENs/SFX.GEN" (a missing file
// changes nothing); fatal when it announces 120 or more effects.
void InitAllSfx();
// Releases every used record's model and parts, then kills every active
// emitter.
void FreeAllSfx();

} // namespace Brask
