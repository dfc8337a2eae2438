// The reverb bus: a bank of damped comb filters and two all-pass chains over
// the mono send of the channels, with presets chosen by environment number.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct ReverbPreset {
    float decaySeconds; // time for the tail to fall by 60 dB
    float damping;      // 0 bright .. 1 dull
    float wetLevel;     // gain of the tail
    float preDelayMs;   // before the tail starts
};

constexpr int REVERB_PRESET_COUNT = 26;

// The preset of an environment number; unknown numbers give the first.
const ReverbPreset& ReverbPresetFor(std::int32_t environment);

class ReverbState {
  public:
    explicit ReverbState(std::uint32_t rate);

    void SetPreset(const ReverbPreset& preset);
    // Silences the tail.
    void Clear();
    // Reads `frames` mono send samples and adds the tail to left and right
    // (interleaved with `stride` floats per frame, right at offset `rightOffset`).
    void Process(const float* send, float* out, std::uint32_t frames, std::uint32_t stride,
                 std::uint32_t rightOffset);

  private:
    struct Line {
        std::vector<float> buffer;
        std::uint32_t index = 0;
    };
    static constexpr int COMBS = 8;
    static constexpr int ALLPASSES = 4;
    std::uint32_t m_rate;
    Line m_preDelay;
    std::uint32_t m_preDelayFrames = 0;
    Line m_combs[COMBS];
    float m_combFeedback[COMBS] = {};
    float m_combStore[COMBS] = {};
    Line m_allpass[2][ALLPASSES];
    float m_damping = 0;
    float m_wet = 0;
};

} // namespace platform
