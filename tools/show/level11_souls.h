// Level 11's soul gate: where the souls Vyra gives up fly and sink. Every
// opponent of the show carries a soul.
#pragma once

#include "engine/scene/scene_db.h"

namespace BraskShow {

// "<room>_HELL_1_A0": an arch in room BB whose node stands at its foot.
inline constexpr const char* LEVEL11_SOUL_GATE = "BB_HELL_1_A0";
inline constexpr float LEVEL11_SOUL_GATE_AT[3] = {150.0f, 0.0f, -2050.0f};
void AddLevel11SoulGate(Zarngen::CSceneDb& db);

} // namespace BraskShow
