// The effect word of on-screen messages: bits that combine fade, scale,
// slides, stretches and a ghost copy, run in (appearing) or out (leaving).
#pragma once

#include <cstdint>

namespace Brask {

enum MessageEffect : std::uint32_t {
    EFFECT_OUT = 0x1, // the leaving phase
    EFFECT_FADE = 0x10,
    EFFECT_SCALE = 0x100,
    EFFECT_SLIDE_X = 0x1000,
    EFFECT_SLIDE_Y = 0x10000,
    EFFECT_STRETCH_X = 0x100000,
    EFFECT_STRETCH_Y = 0x1000000,
    EFFECT_GHOST = 0x10000000,
};

// Phase codes of TextMap::Animate (low 16 bits).
constexpr std::uint32_t EFFECT_RUNNING_IN = 0;
constexpr std::uint32_t EFFECT_DONE_IN = 4;
constexpr std::uint32_t EFFECT_RUNNING_OUT = 4;
constexpr std::uint32_t EFFECT_DONE_OUT = 0;

// The words the text manager picks at random.
constexpr std::uint32_t RANDOM_EFFECT_WORDS[7] = {0x1000,    0x1010,  0x10010, 0x1110,
                                                  0x1100010, 0x10110, 0x100010};

} // namespace Brask
