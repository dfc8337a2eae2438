/*
 * Adds a decaying stereo tail to a mix from a mono send. Each sample passes through a pre-delay
 * ring, then through eight parallel combs whose outputs are summed, then through one chain of four
 * all-passes per side. The constructor fixes the length of each delay line from the sample rate;
 * SetPreset only recomputes gains and the pre-delay distance, so a preset change leaves the
 * sounding tail in the buffers. Ring positions and comb stores persist between Process calls,
 * which carries the tail across block boundaries.
 */
#include "platform/audio/reverb.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// decay s, damping, wet, pre-delay ms; by environment number.
constexpr ReverbPreset PRESETS[REVERB_PRESET_COUNT] = {
    {1.49f, 0.50f, 0.30f, 7.0f},  // 0 generic
    {0.17f, 0.10f, 0.25f, 1.0f},  // 1 padded cell
    {0.40f, 0.83f, 0.30f, 2.0f},  // 2 room
    {1.49f, 0.54f, 0.35f, 7.0f},  // 3 bathroom
    {0.50f, 0.10f, 0.25f, 3.0f},  // 4 living room
    {2.31f, 0.64f, 0.35f, 12.0f}, // 5 stone room
    {4.32f, 0.59f, 0.35f, 20.0f}, // 6 auditorium
    {3.92f, 0.70f, 0.40f, 20.0f}, // 7 concert hall
    {2.91f, 1.00f, 0.45f, 15.0f}, // 8 cave
    {7.24f, 0.33f, 0.40f, 20.0f}, // 9 arena
    {10.0f, 0.23f, 0.40f, 20.0f}, // 10 hangar
    {0.30f, 0.10f, 0.20f, 2.0f},  // 11 carpeted hallway
    {1.49f, 0.59f, 0.30f, 7.0f},  // 12 hallway
    {2.70f, 0.79f, 0.35f, 13.0f}, // 13 stone corridor
    {1.49f, 0.86f, 0.30f, 7.0f},  // 14 alley
    {1.49f, 0.54f, 0.20f, 16.0f}, // 15 forest
    {1.49f, 0.67f, 0.20f, 11.0f}, // 16 city
    {1.49f, 0.21f, 0.25f, 30.0f}, // 17 mountains
    {1.49f, 0.83f, 0.25f, 20.0f}, // 18 quarry
    {1.49f, 0.50f, 0.15f, 30.0f}, // 19 plain
    {1.65f, 1.00f, 0.25f, 8.0f},  // 20 parking lot
    {2.81f, 0.14f, 0.40f, 14.0f}, // 21 sewer pipe
    {1.49f, 0.10f, 0.45f, 7.0f},  // 22 underwater
    {8.39f, 1.00f, 0.40f, 20.0f}, // 23 drugged
    {17.2f, 0.56f, 0.40f, 20.0f}, // 24 dizzy
    {7.56f, 0.91f, 0.45f, 20.0f}, // 25 psychotic
};

constexpr std::uint32_t COMB_LENGTHS[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::uint32_t ALLPASS_LENGTHS[4] = {556, 441, 341, 225};
// Extra length of the right-hand all-passes. Both chains receive the same comb sum, so this offset
// alone makes left and right differ.
constexpr std::uint32_t STEREO_SPREAD = 23;
constexpr std::uint32_t MAX_PRE_DELAY_MS = 100;
constexpr float INPUT_GAIN = 0.05f;
constexpr float ALLPASS_FEEDBACK = 0.5f;

// Converts a length given for 44100 Hz, rounding to nearest: at 22050 Hz, 1116 becomes 558 and 225
// becomes 113. The minimum of 1 keeps index 0 valid in each line.
std::uint32_t Scaled(std::uint32_t length, std::uint32_t rate) {
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(length * (rate / 44100.0))));
}

} // namespace

const ReverbPreset& ReverbPresetFor(std::int32_t environment) {
    if (environment < 0 || environment >= REVERB_PRESET_COUNT) return PRESETS[0];
    return PRESETS[environment];
}

// The rate is a divisor in SetPreset, so zero is replaced here.
ReverbState::ReverbState(std::uint32_t rate) : m_rate(rate == 0 ? 22050 : rate) {
    // The extra slot lets the full 100 ms be read behind the slot just written: 22050 Hz gives
    // 2206 slots for a delay of 2205 frames.
    m_preDelay.buffer.assign(m_rate * MAX_PRE_DELAY_MS / 1000 + 1, 0.0f);
    for (int i = 0; i < COMBS; ++i)
        m_combs[i].buffer.assign(Scaled(COMB_LENGTHS[i], m_rate), 0.0f);
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < ALLPASSES; ++i)
            m_allpass[side][i].buffer.assign(Scaled(ALLPASS_LENGTHS[i] + side * STEREO_SPREAD, m_rate), 0.0f);
    // Must follow the sizing above, since SetPreset derives its values from the buffer lengths.
    SetPreset(PRESETS[0]);
}

void ReverbState::SetPreset(const ReverbPreset& preset) {
    // The floor keeps the divisor in the exponent below positive.
    const float decay = std::max(preset.decaySeconds, 0.05f);
    // Longer combs recirculate less often, so each trip must lose more for all eight to fade
    // together. With a 1.49 s decay at 44100 Hz, length 1116 gets a gain of about 0.889 and length
    // 1617 about 0.844.
    for (int i = 0; i < COMBS; ++i) {
        const double length = static_cast<double>(m_combs[i].buffer.size());
        // -60 dB after `decay` seconds of round trips.
        m_combFeedback[i] = static_cast<float>(std::pow(10.0, -3.0 * length / (decay * m_rate)));
    }
    m_damping = std::clamp(preset.damping, 0.0f, 1.0f) * 0.4f;
    m_wet = std::max(preset.wetLevel, 0.0f);
    const auto delay = static_cast<std::uint32_t>(
        std::clamp(preset.preDelayMs, 0.0f, float(MAX_PRE_DELAY_MS)) * m_rate / 1000.0f);
    // A delay equal to the buffer size would wrap round to the slot just written and act as no
    // delay.
    m_preDelayFrames =
        std::min<std::uint32_t>(delay, static_cast<std::uint32_t>(m_preDelay.buffer.size()) - 1);
}

// Ring positions and preset values stay as they are; with each slot zero, the position no longer
// matters. The comb stores must go too, or they would feed old signal back into the lines.
void ReverbState::Clear() {
    std::fill(m_preDelay.buffer.begin(), m_preDelay.buffer.end(), 0.0f);
    for (Line& l : m_combs)
        std::fill(l.buffer.begin(), l.buffer.end(), 0.0f);
    for (auto& side : m_allpass)
        for (Line& l : side)
            std::fill(l.buffer.begin(), l.buffer.end(), 0.0f);
    std::fill(std::begin(m_combStore), std::end(m_combStore), 0.0f);
}

void ReverbState::Process(const float* send, float* out, std::uint32_t frames, std::uint32_t stride,
                          std::uint32_t rightOffset) {
    float* pre = m_preDelay.buffer.data();
    const auto preSize = static_cast<std::uint32_t>(m_preDelay.buffer.size());
    const float damp1 = m_damping, damp2 = 1.0f - m_damping;
    for (std::uint32_t f = 0; f < frames; ++f) {
        // Pre-delay.
        pre[m_preDelay.index] = send[f] * INPUT_GAIN;
        // The size is added first so the unsigned subtraction cannot wrap below zero. The new
        // sample is already written, so a delay of 0 reads it straight back.
        std::uint32_t readAt = m_preDelay.index + preSize - m_preDelayFrames;
        if (readAt >= preSize) readAt -= preSize;
        const float input = pre[readAt];
        if (++m_preDelay.index == preSize) m_preDelay.index = 0;

        float sum = 0;
        for (int i = 0; i < COMBS; ++i) {
            Line& c = m_combs[i];
            // Read before the slot is overwritten, so this is the value stored one full buffer
            // length ago.
            const float y = c.buffer[c.index];
            // One-pole low-pass inside the loop: high frequencies lose more on each trip. The two
            // weights add up to 1, so a steady level is lost only through the feedback gain.
            m_combStore[i] = y * damp2 + m_combStore[i] * damp1;
            c.buffer[c.index] = input + m_combStore[i] * m_combFeedback[i];
            if (++c.index == c.buffer.size()) c.index = 0;
            sum += y;
        }
        float sides[2] = {sum, sum};
        for (int side = 0; side < 2; ++side) {
            float v = sides[side];
            for (Line& a : m_allpass[side]) {
                // The old value is needed for both the feedback and the output. An impulse of 1
                // into an empty line gives -1 at once, then 1 after one buffer length, 0.5 after
                // two.
                const float b = a.buffer[a.index];
                a.buffer[a.index] = v + b * ALLPASS_FEEDBACK;
                if (++a.index == a.buffer.size()) a.index = 0;
                v = b - v;
            }
            sides[side] = v;
        }
        out[f * stride] += sides[0] * m_wet;
        out[f * stride + rightOffset] += sides[1] * m_wet;
    }
    // Keep denormals out of the tail.
    for (float& s : m_combStore)
        if (std::fabs(s) < 1e-20f) s = 0.0f;
}

} // namespace platform
