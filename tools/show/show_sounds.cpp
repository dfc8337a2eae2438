/*
 * Synthesises audio from formulas and lists it under the names or track numbers it is played by.
 * Each generator computes 16-bit samples from time, rate and a few parameters and passes every
 * value through Clip. For samples and voices, Make then encodes the result as a WAV; CD tracks
 * skip that step and keep raw samples beside a rate and a format flag. The generators keep no
 * state between calls, so an entry depends on its arguments alone, but several lists step a seed
 * or pitch from one entry to the next, which makes their order matter.
 */
#include "tools/show/show_sounds.h"

#include <cmath>

#include "platform/audio/audio_wave.h"
#include "platform/system/game_random.h"
#include "tools/show/bullets_content.h"
#include "tools/show/level11_doors.h"

namespace BraskShow {

namespace {

using platform::WavEncoding;

constexpr double TWO_PI = 6.283185307179586;

struct Encoding {
    WavEncoding encoding;
    const char* suffix;
};
// The order counts: ShowSamples steps its seed and ShowVoices its pitch once per entry, so
// inserting an encoding changes the sound of those after it.
constexpr Encoding ENCODINGS[] = {
    {WavEncoding::Pcm8, "Pcm8"},
    {WavEncoding::Pcm16, "Pcm16"},
    {WavEncoding::ImaAdpcm, "Ima"},
    {WavEncoding::MsAdpcm, "MsAdpcm"},
};

// Limits before rounding, because a double outside the 16-bit range cannot be narrowed
// meaningfully: 40000.0 becomes 32767. The range is symmetric, so -32768 is never produced.
std::int16_t Clip(double v) {
    return static_cast<std::int16_t>(std::lround(std::fmax(-32767.0, std::fmin(32767.0, v))));
}

// A tone with a short attack and an exponential fall.
std::vector<std::int16_t> Tone(double seconds, std::uint32_t rate, double hz) {
    // The fraction is dropped: 1.5 s at 22050 Hz gives 33075 samples.
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The attack reaches full level after 5 ms (t * 200 = 1), which avoids a click at the
        // start. The fall is scaled by the length, so any tone ends at about 5% (e^-3) of its
        // level.
        const double envelope = std::fmin(1.0, t * 200.0) * std::exp(-3.0 * t / seconds);
        s[i] = Clip(12000.0 * envelope * (std::sin(TWO_PI * hz * t) + 0.3 * std::sin(TWO_PI * 2 * hz * t)));
    }
    return s;
}

// A rising chirp over a noise burst, in stereo.
std::vector<std::int16_t> Chirp(double seconds, std::uint32_t rate, std::uint32_t seed) {
    platform::RandomGenerator random(seed);
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    // Two values per frame, left then right, so frame i sits at 2 * i and 2 * i + 1.
    std::vector<std::int16_t> s(n * 2);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The phase is summed step by step because the frequency moves from 300 to 1500 Hz. Using
        // sin(TWO_PI * f * t) with the current f would sweep too far, since the earlier part of
        // the phase would be recomputed at the new frequency.
        phase += TWO_PI * (300.0 + 1200.0 * t / seconds) / rate;
        // The scaling takes 0 to -1 and 32767 to 1. The noise fades by absolute time, not by
        // length: after 0.3 s about 9% is left, however long the chirp is.
        const double noise = (random.Next() / 16383.5 - 1.0) * std::exp(-8.0 * t);
        const double v = 10000.0 * std::sin(phase) * (1.0 - t / seconds) + 6000.0 * noise;
        s[2 * i] = Clip(v);
        s[2 * i + 1] = Clip(v * 0.8);
    }
    return s;
}

// Speech-like syllables: a buzzing source through two moving formants.
std::vector<std::int16_t> Speech(double seconds, std::uint32_t rate, double pitch) {
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int16_t> s(n);
    // The last two outputs of each formant's filter; they must survive from one sample to the
    // next, or the filters could not ring.
    double y1[2] = {0, 0}, y2[2] = {0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // A pulse that is on for the first tenth of each pitch period. At 110 Hz and 22050 Hz a
        // period is about 200 samples, of which about 20 are on.
        const double source = std::fmod(t * pitch, 1.0) < 0.1 ? 1.0 : 0.0;
        // Three swells a second, starting from silence: 0 at t = 0, 1 at a sixth of a second, 0
        // again at a third.
        const double syllable = 0.5 - 0.5 * std::cos(TWO_PI * 3.0 * t);
        const double formants[2] = {500.0 + 300.0 * std::sin(TWO_PI * 1.5 * t),
                                    1500.0 + 600.0 * std::sin(TWO_PI * 2.1 * t)};
        double out = 0;
        for (int f = 0; f < 2; ++f) {
            const double r = 0.97, w = TWO_PI * formants[f] / rate;
            // A two-pole resonator tuned to the formant. r must stay below 1 for the ringing to
            // die away; nearer to 1 it rings longer and louder.
            const double y = source + 2 * r * std::cos(w) * y1[f] - r * r * y2[f];
            y2[f] = y1[f];
            y1[f] = y;
            out += y;
        }
        // The resonators' sum has no fixed bound here, so Clip matters: at full swell, a sum above
        // about 36 reaches the limit.
        s[i] = Clip(900.0 * out * syllable);
    }
    return s;
}

// Music: an arpeggio over a four-chord progression with a bass line.
std::vector<std::int16_t> Music(double seconds, std::uint32_t rate, double tempo, double root) {
    // Semitones above the root, three notes per chord; the first is also the bass note. With a
    // root of 261.63 Hz, 7 gives 261.63 * 2^(7/12), about 392 Hz.
    static constexpr int CHORDS[4][3] = {{0, 4, 7}, {9, 12, 16}, {5, 9, 12}, {7, 11, 14}};
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int16_t> s(n * 2);
    const double beat = 60.0 / tempo;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Steps are half beats and a chord lasts eight of them. At tempo 120 a step is 0.25 s and
        // a chord 2 s, so a 6 s track plays three of the four chords.
        const int step = static_cast<int>(t / (beat / 2));
        const int* chord = CHORDS[(step / 8) % 4];
        const double note = root * std::pow(2.0, chord[step % 3] / 12.0);
        const double bass = root / 2 * std::pow(2.0, chord[0] / 12.0);
        // Time since the current step began; it restarts the lead's decay so that each note is
        // plucked anew.
        const double local = std::fmod(t, beat / 2);
        const double lead = std::sin(TWO_PI * note * t) * std::exp(-6.0 * local);
        const double low = std::sin(TWO_PI * bass * t) * 0.5;
        s[2 * i] = Clip(7000.0 * (0.8 * lead + low));
        s[2 * i + 1] = Clip(7000.0 * (0.6 * lead + low));
    }
    return s;
}

// The rate must be the one the samples were computed at, as it is stored with them and sets the
// pitch and length heard.
ShowSound Make(std::string name, const std::vector<std::int16_t>& samples, std::uint32_t channels,
               std::uint32_t rate, WavEncoding encoding) {
    return {std::move(name), platform::EncodeWav(samples, channels, rate, encoding)};
}

} // namespace

std::vector<ShowSound> ShowSamples() {
    std::vector<ShowSound> sounds;
    sounds.push_back(Make("menus/Speaker_0102", Tone(0.4, 22050, 880.0), 1, 22050, WavEncoding::Pcm16));
    sounds.push_back(Make("menus/WaitADPCM", Tone(1.5, 22050, 440.0), 1, 22050, WavEncoding::ImaAdpcm));
    // Dropped items and the character burst.
    sounds.push_back(Make("Fx/EFS_MUSC_08_EFF_1", Tone(0.2, 22050, 1320.0), 1, 22050, WavEncoding::Pcm16));
    sounds.push_back(Make("Items/EFS_EFF_2_EFF_1", Tone(0.3, 22050, 990.0), 1, 22050, WavEncoding::Pcm16));
    sounds.push_back(Make("Fx/BIG_BADABOOM", Chirp(1.0, 22050, 3), 1, 22050, WavEncoding::Pcm16));
    // The seed is the same for each name, so all bullet samples sound alike.
    for (const std::string& name : BulletSampleNames())
        sounds.push_back(Make(name, Chirp(0.3, 22050, 11), 1, 22050, WavEncoding::Pcm16));
    std::uint32_t seed = 7;
    // The tone is identical in all four encodings, while the chirps take seeds 7 to 10.
    for (const Encoding& e : ENCODINGS) {
        sounds.push_back(
            Make(std::string("show/Tone2D_") + e.suffix, Tone(1.0, 22050, 660.0), 1, 22050, e.encoding));
        sounds.push_back(
            Make(std::string("show/Chirp3D_") + e.suffix, Chirp(1.2, 22050, seed++), 2, 22050, e.encoding));
    }
    // The damaged camera's noise loop.
    sounds.push_back(Make("FX/Camera/WNCam", Chirp(1.0, 22050, seed++), 1, 22050, WavEncoding::Pcm16));
    // The doors' creaks, slides and knocks, and the buzzers of a locked door.
    for (const char* name : Level11DoorSamples())
        sounds.push_back(Make(name, Chirp(0.5, 22050, seed++), 1, 22050, WavEncoding::Pcm16));
    // A camera's scratch as its noise changes, and its explosion.
    for (const char* name : {"FX/Camera/WNScratch", "FX/Camera/CamExpl"})
        sounds.push_back(Make(name, Chirp(0.4, 22050, seed++), 1, 22050, WavEncoding::Pcm16));
    // The drone camera's motor loop and its counter.
    sounds.push_back(
        Make("FX/Camera/MOTEUR_01_DRONE_1", Tone(1.0, 22050, 180.0), 1, 22050, WavEncoding::Pcm16));
    sounds.push_back(
        Make("FX/Camera/COMPTEUR_02_DRONE_1", Tone(0.2, 22050, 1320.0), 1, 22050, WavEncoding::Pcm16));
    // A shot camera's snow and static.
    std::uint32_t hitSeed = 101;
    // These seeds are counted apart from the one above, so a change in the number of door samples
    // leaves these two sounds as they are.
    for (const char* name : {"Fx/Camera/TV_NEIGE_1_REGIETV_1", "Fx/Camera/TV_PARA_1_REGIETV_1"})
        sounds.push_back(Make(name, Chirp(0.6, 22050, hitSeed++), 1, 22050, WavEncoding::Pcm16));
    return sounds;
}

// Samples stay unencoded; the last field picks the format, and track 3 is the one that asks for
// ADPCM.
std::vector<ShowTrack> ShowCdTracks() {
    std::vector<ShowTrack> tracks;
    tracks.push_back({2, Music(6.0, 22050, 120.0, 261.63), 22050, false});
    tracks.push_back({3, Music(8.0, 22050, 96.0, 220.0), 22050, true});
    tracks.push_back({4, Music(3.0, 22050, 144.0, 293.66), 22050, false}); // the gallery's sting
    tracks.push_back({5, Music(6.0, 22050, 108.0, 246.94), 22050, false}); // the back stage
    tracks.push_back({12, Music(6.0, 22050, 72.0, 196.0), 22050, false});  // while a book loads
    return tracks;
}

std::vector<ShowSound> ShowVoices() {
    std::vector<ShowSound> voices;
    double pitch = 110.0;
    // The pitch rises with each encoding, 110, 130, 150 and 170 Hz, so the formats can be told
    // apart by ear.
    for (const Encoding& e : ENCODINGS) {
        voices.push_back(
            Make(std::string("show/Voice_") + e.suffix, Speech(2.0, 22050, pitch), 1, 22050, e.encoding));
        pitch += 20.0;
    }
    // The hero's line back stage.
    voices.push_back(Make("show/Voice_Backstage", Speech(1.8, 22050, 150.0), 1, 22050, WavEncoding::Pcm16));
    // The host's sign-off as the show ends.
    voices.push_back(Make("JackT_331", Speech(2.5, 22050, 140.0), 1, 22050, WavEncoding::Pcm16));
    return voices;
}

} // namespace BraskShow
