// The light templates the real-time lights are spawned from.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/scene/light.h"

namespace Brask {

constexpr int MAX_LIGHT_TEMPLATES = 25;
constexpr const char* LIGHT_TEMPLATES_PATH = "DATAS/OBJECTS/LIGHTS/LIGHTS.DB";

struct RealTimeLightDef {
    std::int32_t used = 0;
    Zarngen::CLight light;
};

extern RealTimeLightDef TabRealTimeLightDef[MAX_LIGHT_TEMPLATES];

// From the objects archive or the disk: one template per scene light, the
// first 25 in name order, then the real-time lights reset. A missing file
// changes nothing.
void LoadRealTimeLights(std::string_view path);
// Clears the templates, then frees every active real-time light.
void FreeRealTimeLights();

} // namespace Brask
