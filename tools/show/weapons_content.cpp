/*
 * Makes one short mono WAV for each name in a fixed list. Burst computes the samples from a
 * length, a starting pitch and a noise seed, and the loop moves pitch and seed on for each name so
 * that no two entries share them. The result therefore depends on the order of the list.
 */
#include "tools/show/weapons_content.h"

#include <cmath>
#include <cstdint>

#include "platform/audio/audio_wave.h"

namespace BraskShow {

namespace {

// Used both to compute the samples and to label the WAV, so the two cannot drift apart.
constexpr std::uint32_t RATE = 22050;

// A decaying burst: a falling tone under a little deterministic noise.
std::vector<std::int16_t> Burst(double seconds, double hz, std::uint32_t seed) {
    const auto n = static_cast<std::size_t>(seconds * RATE);
    std::vector<std::int16_t> s(n);
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / RATE;
        // A linear congruential step; unsigned overflow wraps modulo 2^32, which the generator
        // relies on.
        x = x * 1664525u + 1013904223u;
        // Takes the upper 16 bits, as the low ones repeat after short periods, and maps 0..65535
        // to -1 up to just under 1: 49152 gives 0.5.
        const double noise = static_cast<double>(static_cast<std::int32_t>(x >> 16) - 32768) / 32768.0;
        // The pitch heard is the slope of the phase, hz * (1 - 0.6 * t / seconds), so a burst
        // starting at 180 Hz ends near 72 Hz.
        const double tone = std::sin(6.283185307179586 * hz * t * (1.0 - 0.3 * t / seconds));
        const double envelope = std::exp(-4.0 * t / seconds);
        // The weights 0.7 and 0.3 add up to 1, so the value stays within 9000 and needs no
        // clipping.
        s[i] = static_cast<std::int16_t>(std::lround(9000.0 * envelope * (0.7 * tone + 0.3 * noise)));
    }
    return s;
}

} // namespace

std::vector<ShowSound> ShowWeaponSamples() {
    static const char* const names[] = {
        "weapons/COLTMAT_TIR_1_ARMDAV_1",
        "weapons/COLTMAT_TIRSIL_1_ARMDAV_1",
        "weapons/FPOMPE_TIRSP_1_ARMDAV_1",
        "weapons/FPOMPE_TIRDB_2_ARMDAV_1",
        "weapons/FLASSAU_TIR_1_ARMDAV_1",
        "weapons/FLASSAU_TIRSL_1_ARMDAV_1",
        "weapons/Wiz",
        "weapons/GRENADE_TIR_1_ARMDAV_1",
        "weapons/ARBALET_TIR_1_ARMDAV_1",
        "weapons/FLARBA_TIR_2_ARMDAV_1",
        "weapons/ARMELECT_TIR_1_ARMDAV_1",
        "weapons/LANCFLAM_START_1_ARMDAV_1",
        "weapons/ponce/PONCE_DEMAR_1_ARMDAV_1",
        "weapons/ponce/PONCE_RALENTI_1_ARMDAV_1",
        "weapons/ponce/PONCE_FIN_1_ARMDAV_1",
        "weapons/ponce/PONCE_ATQDBU_1_ARMDAV_1",
        "weapons/ponce/PONCE_DECOUP_1_ARMDAV_1",
        "weapons/ponce/PONCE_DECOUP_2_ARMDAV_1",
        "weapons/ponce/PONCE_DECOUP_3_ARMDAV_1",
        "weapons/vyra/SORT1_IMP_1_VYRA_1",
        "weapons/vyra/SORT2_IMP_1_VYRA_1",
        "weapons/vyra/SORT3_TIR_1_VYRA_1",
        "weapons/vyra/SORT3_IMP_1_VYRA_1",
        "weapons/vyra/SORT3_TIR_2_VYRA_1",
        "weapons/vyra/SORT4_TIR_1_VYRA_1",
        "weapons/vyra/SORT4_IMP_1_VYRA_1",
        "weapons/vyra/SORT5_TIR_1_VYRA_1",
        "weapons/vyra/SORT5_IMP_1_VYRA_1",
    };
    std::vector<ShowSound> sounds;
    // Pitch and seed follow the position: the seventh name gets 402 Hz and seed 17. A name added
    // in the middle changes every sound after it; one added at the end changes none.
    std::uint32_t seed = 11;
    double hz = 180.0;
    for (const char* name : names) {
        sounds.push_back(
            {name, platform::EncodeWav(Burst(0.25, hz, seed++), 1, RATE, platform::WavEncoding::Pcm16)});
        hz += 37.0;
    }
    return sounds;
}

} // namespace BraskShow
