// Timed character effects: rise, sink, grow, shrink, fade in and out.
#pragma once

#include <string>

#include "engine/render/mesh_part.h"

namespace Brask {

// Effect kinds.
enum CharacterEffectKind {
    EFFECT_RISE = 0,
    EFFECT_SINK = 1,
    EFFECT_FIRE = 2,
    EFFECT_CUT = 3,
    EFFECT_GROW = 4,
    EFFECT_SHRINK = 5,
    EFFECT_FADE_IN = 6,
    EFFECT_FADE_OUT = 7,
};
// How far the moving effects go, along +Y (down).
constexpr float EFFECT_DEPTH = 200.0f;

// Advances the effect of every active character by FrameTime and runs the
// burning update of the burning ones.
void UpdateCharacterEffects();

// a + r / 32767 x (b - a) with the game's random value r; a and b included.
float RandomRange(float a, float b);

// The bone list's view of a node.
struct BoneEntry {
    static const std::string& Name(const Zarngen::ModelPart& node);
};

} // namespace Brask
