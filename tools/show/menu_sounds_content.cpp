// The show's menu sounds, synthesised: short tones, sweeps and a noise burst.
#include "tools/show/menu_sounds_content.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "platform/audio/audio_wave.h"

namespace BraskShow {

namespace {

// Samples per second, used for both the lengths and the encoding; the two must agree or pitch and
// duration shift.
constexpr std::uint32_t RATE = 22050;

// A sine sweep from one frequency to another with a falling envelope.
std::vector<std::int16_t> Sweep(double seconds, double from, double to, double level) {
    // Fractions of a sample are dropped; 0.12 seconds give 2646 samples.
    const std::size_t n = static_cast<std::size_t>(seconds * RATE);
    std::vector<std::int16_t> s(n);
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        // Adding up the phase keeps the wave continuous while the frequency moves.
        phase += 2.0 * std::numbers::pi * (from + (to - from) * t) / RATE;
        // The level is the peak in 16-bit units, so it must stay below 32768.
        s[i] = static_cast<std::int16_t>(std::sin(phase) * (1.0 - t) * level);
    }
    return s;
}

// Filtered noise rising and falling: a rush of air.
std::vector<std::int16_t> Whoosh(double seconds, std::uint32_t seed) {
    const std::size_t n = static_cast<std::size_t>(seconds * RATE);
    std::vector<std::int16_t> s(n);
    double low = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // A linear congruential step that wraps at 32 bits; the fixed seed makes the sound
        // repeatable. The upper 16 bits are then mapped to -1..1.
        seed = seed * 1664525u + 1013904223u;
        const double white = static_cast<double>(seed >> 16) / 32768.0 - 1.0;
        // A one-pole low-pass: each sample moves 8% of the way to the new noise value, which dulls
        // the hiss and keeps the result within -1..1.
        low += (white - low) * 0.08;
        const double t = static_cast<double>(i) / static_cast<double>(n);
        s[i] = static_cast<std::int16_t>(low * std::sin(std::numbers::pi * t) * 20000.0);
    }
    return s;
}

// One channel, matching the mono buffers of both generators.
ShowSound Make(const char* name, const std::vector<std::int16_t>& samples) {
    return {name, platform::EncodeWav(samples, 1, RATE, platform::WavEncoding::Pcm16)};
}

} // namespace

std::vector<ShowSound> ShowMenuSounds() {
    return {
        Make("menus/MENU_EFF_DtoG_05", Sweep(0.6, 300.0, 900.0, 9000.0)),
        Make("menus/MENU_EFF_DtoG_11", Sweep(0.6, 900.0, 300.0, 9000.0)),
        Make("menus/Disp", Sweep(0.3, 700.0, 350.0, 8000.0)),
        Make("menus/Woosh", Whoosh(0.35, 11)),
        Make("menus/MENU_EFF_STEREO_07", Sweep(0.12, 800.0, 1600.0, 7000.0)),
        Make("menus/MENU_EFF_MONO_08", Sweep(0.12, 1600.0, 800.0, 7000.0)),
        Make("menus/MENU_EFF_HORR_04", Sweep(0.5, 200.0, 600.0, 9000.0)),
    };
}

} // namespace BraskShow
