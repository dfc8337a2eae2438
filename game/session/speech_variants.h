// Alternative lines for one speaker in the hero's second form.
#pragma once

#include <cstdint>

namespace Brask {

constexpr int SPEECH_VARIANT_COUNT = 72;

struct SpeechVariant {
    std::int32_t textId = 0;
    std::int32_t count = 0;
    std::int32_t* alternatives = nullptr; // owned; count entries
};
extern SpeechVariant SpeechVariants[SPEECH_VARIANT_COUNT];

void BuildSpeechVariants();
// One of the entry's alternatives, each as likely (0 drops the line); the
// text id itself when no entry has it.
std::int32_t PickSpeechVariant(std::int32_t textId);
void FreeSpeechVariants();

} // namespace Brask
