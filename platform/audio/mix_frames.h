// The mixing core: plain state for 32 channels, the movie streams and the
// music source, and MixFrames, which renders it. No allocation, virtual call
// or lock happens here; the session owns the state and guards it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/audio/reverb.h"

namespace platform {

constexpr int MAX_AUDIO_CHANNELS = 32;
constexpr int MAX_AUDIO_OUTPUTS = 6;
constexpr int MAX_AUDIO_STREAMS = 4;
constexpr int MAX_STREAM_SEGMENTS = 64;
constexpr int MAX_MUSIC_PIECES = 8;

// Session options (the values the game passes).
enum : std::uint32_t {
    AUDIO_OPTION_MULTI_SPEAKER = 0x1,
    AUDIO_OPTION_INTERPOLATE = 0x2, // linear resampling; otherwise nearest
    AUDIO_OPTION_FLIP = 0x4,        // swap left and right
};

// Channel feature bits.
enum : std::uint32_t {
    AUDIO_FEATURE_REVERB = 0x4, // the channel feeds the reverb bus
};

struct AudioVec3 {
    float x = 0, y = 0, z = 0;
};

// Gain by distance: d = distance x scale x rolloff; 1 up to min,
// (1 - (d - min) / (max - min))^2 up to max, then 0.
struct DistanceMapping {
    float minDistance = 1.0f;
    float maxDistance = 3000.0f;
    float scale = 1.0f;
};

// A source cone: gain 1 inside half the inner angle around the orientation,
// the outside volume beyond half the outer angle, linear between. A zero
// orientation has no cone. An inner angle above the outer one is accepted.
struct AudioCone {
    AudioVec3 orientation;
    float innerAngle = 360.0f;
    float outerAngle = 360.0f;
    float outsideVolume = 1.0f;
};

// Decoded 16-bit samples a channel reads (owned elsewhere).
struct MixSource {
    const std::int16_t* samples = nullptr; // interleaved
    std::uint32_t frames = 0;
    std::uint32_t channels = 1; // 1 or 2
    std::uint32_t rate = 0;
};

enum class MixPlacement : std::uint8_t { Polar, Source };

struct MixChannel {
    // What plays.
    MixSource source;
    bool active = false;
    bool paused = false;
    bool ended = false; // a natural end waiting for its callback
    std::uint32_t generation = 0;
    std::int32_t loopsLeft = 0; // -1 forever
    std::uint64_t position = 0; // source frames, 32.32 fixed point
    std::uint64_t step = 0;
    std::uint32_t frequency = 0; // of the running play

    // Parameters.
    float volume = 1.0f;
    MixPlacement placement = MixPlacement::Polar;
    float azimuth = 0, range = 0, elevation = 0;
    AudioVec3 sourcePosition;
    AudioCone cone;
    DistanceMapping mapping;
    std::uint32_t panRateMs = 0;
    std::uint32_t features = 0;
    float reverbMix = -1.0f; // -1 default send, 0 dry

    // Gains per output, ramped toward their targets.
    std::array<float, MAX_AUDIO_OUTPUTS> gain{};
    std::array<float, MAX_AUDIO_OUTPUTS> target{};
    std::array<float, MAX_AUDIO_OUTPUTS> delta{};
    std::uint32_t rampLeft = 0;
    float send = 0; // reverb send level (gain included)
};

// A looping ring of 16-bit PCM cut into segments (movie sound).
struct MixStream {
    bool used = false;
    bool playing = false;
    std::int16_t* ring = nullptr;
    std::uint32_t ringFrames = 0;
    std::uint32_t channels = 1;
    std::uint32_t rate = 0;
    std::uint32_t segmentBytes = 0;
    std::uint32_t segments = 0;
    std::uint64_t position = 0;       // frames played since creation, 32.32
    std::uint64_t nextNotifyByte = 0; // absolute byte of the next notification
    std::uint32_t nextSegment = 0;
    std::uint64_t signalled = 0; // segment bits set since the last collection
};

// Music: pieces of decoded tracks played one after the other.
struct MixMusicPiece {
    MixSource source;
    std::uint32_t startFrame = 0;
    std::uint32_t endFrame = 0; // exclusive
};

struct MixMusic {
    std::array<MixMusicPiece, MAX_MUSIC_PIECES> pieces{};
    std::uint32_t count = 0;
    std::uint32_t current = 0;
    std::uint64_t position = 0; // frames of the current piece's source, 32.32
    bool playing = false;
    bool finished = false;
};

struct MixState {
    std::uint32_t rate = 22050;
    std::uint32_t outputs = 2;
    std::uint32_t speakerPlacement = 0;
    std::uint32_t options = AUDIO_OPTION_INTERPOLATE;
    AudioVec3 listenerPosition;
    AudioVec3 listenerFront{0, 0, 1};
    AudioVec3 listenerUp{0, 1, 0};
    float rolloff = 1.0f;
    float masterGain = 1.0f, waveGain = 1.0f, cdGain = 1.0f;

    std::array<MixChannel, MAX_AUDIO_CHANNELS> channels{};
    std::array<MixStream, MAX_AUDIO_STREAMS> streams{};
    MixMusic music;

    bool reverbOn = false;
    ReverbState* reverb = nullptr; // owned by the session
    std::uint64_t framesMixed = 0;
};

// Outputs for a speaker placement: 0, 1 -> 2; 3 -> 4; 4 -> 6; others 2.
std::uint32_t OutputsForPlacement(std::uint32_t placement);

// Gain of the distance mapping at a distance (rolloff included).
float DistanceGain(const DistanceMapping& mapping, float distance, float rolloff);

// Gain of a cone for a source at `source` heard at `listener`.
float ConeGain(const AudioCone& cone, const AudioVec3& source, const AudioVec3& listener);

// Recomputes a channel's target gains from its parameters, the listener and
// the line gains; `jump` sets the gains at once, otherwise they ramp over the
// channel's pan rate.
void UpdateChannelTargets(MixState& state, int channel, bool jump);
void UpdateAllTargets(MixState& state, bool jump);

// Starts a play: the source from frame 0 at `frequency` (0: the source's
// rate) with a loop value (0 once, n for n + 1 plays, -1 forever).
void StartChannel(MixState& state, int channel, const MixSource& source, std::uint32_t frequency,
                  std::int32_t loops);
void SetChannelFrequency(MixState& state, int channel, std::uint32_t frequency);

// Adds `frames` frames of every active source into `out` (interleaved,
// state.outputs floats per frame; overwritten, not accumulated).
void MixFrames(MixState& state, float* out, std::uint32_t frames);

} // namespace platform
