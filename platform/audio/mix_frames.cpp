/*
 * Renders the mix state into interleaved floats, in blocks of at most 256 frames. Within a block
 * the channels are resampled and added first, then the streams and the music, and last the reverb,
 * which is fed by a mono send that the channels fill on the way. Channel gains are worked out
 * beforehand by UpdateChannelTargets from volume, distance, cone and pan; the sample loop just
 * steps toward them, so a changed parameter is not heard until that function runs. Play positions
 * and steps are 32.32 fixed point: the high half is the frame index, the low half the fraction
 * between two frames.
 */
#include "platform/audio/mix_frames.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

// Bounds the send buffer that MixFrames keeps on the stack.
constexpr std::uint32_t BLOCK = 256;
// Multiplying by it turns degrees into radians, dividing turns radians into degrees.
constexpr float DEG = static_cast<float>(std::numbers::pi / 180.0);

float Dot(const AudioVec3& a, const AudioVec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
AudioVec3 Sub(const AudioVec3& a, const AudioVec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
AudioVec3 Cross(const AudioVec3& a, const AudioVec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const AudioVec3& a) {
    return std::sqrt(Dot(a, a));
}
// The fallback stands in for a vector too short to have a direction, which would otherwise divide
// by zero.
AudioVec3 Normalised(const AudioVec3& a, const AudioVec3& fallback) {
    const float l = Length(a);
    if (l < 1e-9f) return fallback;
    return {a.x / l, a.y / l, a.z / l};
}

// Source frames to advance per output frame. 44100 Hz on a 22050 Hz device gives 2.0, that is 2 <<
// 32; a device rate of 0 gives 0 and the position stands still.
std::uint64_t StepFor(std::uint32_t frequency, std::uint32_t deviceRate) {
    if (deviceRate == 0) return 0;
    return (static_cast<std::uint64_t>(frequency) << 32) / deviceRate;
}

// Equal-power gains of the outputs for a horizontal azimuth (degrees, 0
// ahead, positive right).
void PanGains(std::uint32_t outputs, float azimuth, float* gains) {
    // Outputs that are not next to the sound stay at 0.
    for (std::uint32_t o = 0; o < MAX_AUDIO_OUTPUTS; ++o)
        gains[o] = 0;
    if (outputs == 2) {
        // The sine folds the rear onto the front, so 180 degrees pans like 0. At 0, theta is 45
        // degrees and both gains are about 0.707; at 90, theta is 90 degrees and the right output
        // gets everything.
        const float p = std::sin(azimuth * DEG); // -1 left .. 1 right
        const float theta = (p + 1.0f) * static_cast<float>(std::numbers::pi / 4.0);
        gains[0] = std::cos(theta);
        gains[1] = std::sin(theta);
        return;
    }
    // Speakers around the listener in clockwise order: angle and output.
    struct Speaker {
        float angle;
        int output;
    };
    // Angles must rise through the table for the sector search below; 225 is the same direction as
    // -135.
    static constexpr Speaker QUAD[4] = {{-45, 0}, {45, 1}, {135, 3}, {225, 2}};
    // Outputs 2 and 3 have no place in this ring, so panning leaves them at 0.
    static constexpr Speaker SURROUND[4] = {{-30, 0}, {30, 1}, {110, 5}, {250, 4}};
    const Speaker* ring = outputs == 4 ? QUAD : SURROUND;
    // Brings the angle into the 360 degrees that start at the first speaker; fmod keeps the sign,
    // hence the correction. With four outputs -90 becomes 270, which lies halfway between 225 and
    // the first speaker at 315, so outputs 2 and 0 get about 0.707 each.
    float a = std::fmod(azimuth - ring[0].angle, 360.0f);
    if (a < 0) a += 360.0f;
    a += ring[0].angle;
    for (int i = 0; i < 4; ++i) {
        const Speaker& s0 = ring[i];
        const Speaker& s1 = ring[(i + 1) % 4];
        // The last sector closes the ring and ends at the first speaker, one turn on.
        const float end = i == 3 ? ring[0].angle + 360.0f : s1.angle;
        if (a >= s0.angle && a <= end) {
            const float t = (a - s0.angle) / (end - s0.angle);
            // Cosine and sine of the same angle keep the sum of the squared gains at 1 across the
            // sector.
            gains[s0.output] = std::cos(t * static_cast<float>(std::numbers::pi / 2.0));
            gains[s1.output] = std::sin(t * static_cast<float>(std::numbers::pi / 2.0));
            return;
        }
    }
}

// Which source side feeds an output of a stereo wave: 0 left, 1 right, 2 both.
constexpr int SIDE_2[6] = {0, 1, 0, 1, 0, 1};
constexpr int SIDE_4[6] = {0, 1, 0, 1, 0, 1};
constexpr int SIDE_6[6] = {0, 1, 2, 2, 0, 1};

// Adds one channel to the block and to the send, and moves its position, loop count and gain ramp
// on. Output count, stereo and interpolation are template arguments, so those choices cost nothing
// per sample.
template <int Outs, bool Stereo, bool Interp>
void MixVoice(MixChannel& c, float* out, float* send, std::uint32_t frames) {
    const std::int16_t* s = c.source.samples;
    const std::uint32_t length = c.source.frames;
    const int* side = Outs == 6 ? SIDE_6 : (Outs == 4 ? SIDE_4 : SIDE_2);
    constexpr float SCALE = 1.0f / 32768.0f;
    const float sendGain = c.send;
    for (std::uint32_t f = 0; f < frames; ++f) {
        std::uint32_t index = static_cast<std::uint32_t>(c.position >> 32);
        if (index >= length) {
            if (c.loopsLeft != 0 && length > 0) {
                // A negative count means forever and is never lowered. A count of 2 wraps twice,
                // which makes three plays.
                if (c.loopsLeft > 0) --c.loopsLeft;
                // Subtracting the length instead of going to 0 keeps the fraction, so the loop
                // stays in pitch: with 100 frames, position 100.5 becomes 0.5.
                c.position -= static_cast<std::uint64_t>(length) << 32;
                index = static_cast<std::uint32_t>(c.position >> 32);
                // A step longer than the whole source can still land past the end; such a play
                // restarts at 0.
                if (index >= length) {
                    c.position = 0;
                    index = 0;
                }
            } else {
                // The rest of the block keeps what other sources have added. The ended flag stays
                // set for the session to pick up.
                c.active = false;
                c.ended = true;
                return;
            }
        }
        float left, right;
        if constexpr (Interp) {
            const float t = static_cast<float>(c.position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
            std::uint32_t next = index + 1;
            // The last frame blends into the first if another loop follows; otherwise it is held,
            // so nothing past the end is read.
            if (next >= length) next = c.loopsLeft != 0 ? 0 : index;
            if constexpr (Stereo) {
                const float l0 = s[index * 2], l1 = s[next * 2];
                const float r0 = s[index * 2 + 1], r1 = s[next * 2 + 1];
                left = (l0 + (l1 - l0) * t) * SCALE;
                right = (r0 + (r1 - r0) * t) * SCALE;
            } else {
                const float a = s[index], b = s[next];
                left = right = (a + (b - a) * t) * SCALE;
            }
        } else {
            if constexpr (Stereo) {
                left = s[index * 2] * SCALE;
                right = s[index * 2 + 1] * SCALE;
            } else {
                left = right = s[index] * SCALE;
            }
        }
        if (c.rampLeft > 0) {
            // The last step copies the target itself, so rounding errors from the added deltas do
            // not remain.
            if (--c.rampLeft == 0) {
                for (int o = 0; o < Outs; ++o)
                    c.gain[o] = c.target[o];
            } else {
                for (int o = 0; o < Outs; ++o)
                    c.gain[o] += c.delta[o];
            }
        }
        float* frame = out + f * Outs;
        if constexpr (Stereo) {
            const float mid = (left + right) * 0.5f;
            for (int o = 0; o < Outs; ++o)
                frame[o] += (side[o] == 0 ? left : side[o] == 1 ? right : mid) * c.gain[o];
            // The send is mono and uses c.send directly, so unlike the output gains it does not
            // ramp.
            send[f] += mid * sendGain;
        } else {
            for (int o = 0; o < Outs; ++o)
                frame[o] += left * c.gain[o];
            send[f] += left * sendGain;
        }
        c.position += c.step;
    }
}

// Turns the run-time format into template arguments once per channel and block. A channel count
// other than 2 is mixed as mono.
template <int Outs>
void MixVoiceFor(MixChannel& c, float* out, float* send, std::uint32_t frames, bool interp) {
    const bool stereo = c.source.channels == 2;
    if (stereo) {
        if (interp)
            MixVoice<Outs, true, true>(c, out, send, frames);
        else
            MixVoice<Outs, true, false>(c, out, send, frames);
    } else {
        if (interp)
            MixVoice<Outs, false, true>(c, out, send, frames);
        else
            MixVoice<Outs, false, false>(c, out, send, frames);
    }
}

// Reads one frame (left, right) of a ring or piece at a 32.32 position.
inline void ReadFrame(const std::int16_t* s, std::uint32_t channels, std::uint32_t index, std::uint32_t next,
                      float t, bool interp, float* left, float* right) {
    constexpr float SCALE = 1.0f / 32768.0f;
    const std::uint32_t ch = channels;
    // With one channel, ch - 1 is 0 and both sides read the same sample; with two, the right side
    // reads the odd one.
    float l = s[index * ch], r = s[index * ch + ch - 1];
    if (interp) {
        l += (s[next * ch] - l) * t;
        r += (s[next * ch + ch - 1] - r) * t;
    }
    *left = l * SCALE;
    *right = r * SCALE;
}

// Adds a ring stream to outputs 0 and 1 and marks the segments that play has passed. ringFrames
// must be above 0, which MixFrames checks, and so must segmentBytes, or the notification loop
// would not end.
void MixStreamBlock(MixState& state, MixStream& st, float* out, std::uint32_t frames, bool interp) {
    const std::uint64_t step = StepFor(st.rate, state.rate);
    const float gain = state.masterGain * state.waveGain;
    const std::uint32_t frameBytes = st.channels * 2;
    const std::uint32_t outs = state.outputs;
    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::uint64_t played = st.position >> 32;
        // The position counts on from the stream's creation and is not wrapped; frame 2500 of a
        // 1000-frame ring reads index 500.
        const auto index = static_cast<std::uint32_t>(played % st.ringFrames);
        const std::uint32_t next = index + 1 == st.ringFrames ? 0 : index + 1;
        const float t = static_cast<float>(st.position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        float l, r;
        ReadFrame(st.ring, st.channels, index, next, t, interp, &l, &r);
        out[f * outs] += l * gain;
        out[f * outs + 1] += r * gain;
        st.position += step;
        const std::uint64_t bytes = (st.position >> 32) * frameBytes;
        // The mark must be passed, not just reached: with mono 16-bit frames and a mark at byte
        // 4096, frame count 2048 is not enough and 2049 sets the bit. It loops because a large
        // step can pass several marks at once. A segment passed twice before collection still
        // shows as one bit.
        while (bytes > st.nextNotifyByte) {
            st.signalled |= std::uint64_t{1} << st.nextSegment;
            st.nextSegment = st.nextSegment + 1 == st.segments ? 0 : st.nextSegment + 1;
            st.nextNotifyByte += st.segmentBytes;
        }
    }
}

// Adds the music to outputs 0 and 1. The output index f runs on across pieces, so the next piece
// starts on the very output frame where the last one ran out, without a gap.
void MixMusicBlock(MixState& state, float* out, std::uint32_t frames, bool interp) {
    MixMusic& m = state.music;
    const float gain = state.masterGain * state.cdGain;
    const std::uint32_t outs = state.outputs;
    std::uint32_t f = 0;
    while (f < frames && m.playing) {
        const MixMusicPiece& p = m.pieces[m.current];
        // Taken anew for each piece, as tracks may differ in rate.
        const std::uint64_t step = StepFor(p.source.rate, state.rate);
        for (; f < frames; ++f) {
            const auto index = static_cast<std::uint32_t>(m.position >> 32);
            if (index >= p.endFrame || index >= p.source.frames) break;
            // Holds the last frame of the piece rather than blending in the one after its
            // exclusive end.
            const std::uint32_t next = index + 1 < p.endFrame ? index + 1 : index;
            const float t = static_cast<float>(m.position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
            float l, r;
            ReadFrame(p.source.samples, p.source.channels, index, next, t, interp, &l, &r);
            out[f * outs] += l * gain;
            out[f * outs + 1] += r * gain;
            m.position += step;
        }
        // Frames left over mean that the piece ran out, not that the block is full.
        if (f < frames) {
            if (m.current + 1 < m.count) {
                ++m.current;
                m.position = static_cast<std::uint64_t>(m.pieces[m.current].startFrame) << 32;
            } else {
                // The current piece and position are left in place, because CdTrackPlayer reads
                // them together with the finished flag.
                m.playing = false;
                m.finished = true;
            }
        }
    }
}

} // namespace

// The panner and the mixing loops are built for 2, 4 and 6 outputs, so an unlisted placement falls
// back to stereo.
std::uint32_t OutputsForPlacement(std::uint32_t placement) {
    switch (placement) {
    case 3:
        return 4;
    case 4:
        return 6;
    default:
        return 2;
    }
}

// With the default mapping, d = 1500.5 is halfway: t = 1 - 1499.5 / 2999 = 0.5 and the gain is
// 0.25. The two early returns also ensure that max is above min at the division.
float DistanceGain(const DistanceMapping& mapping, float distance, float rolloff) {
    const float d = distance * mapping.scale * rolloff;
    if (d <= mapping.minDistance) return 1.0f;
    if (d >= mapping.maxDistance) return 0.0f;
    const float t = 1.0f - (d - mapping.minDistance) / (mapping.maxDistance - mapping.minDistance);
    return t * t;
}

// The orientation need not have unit length, since the dot product is divided by both lengths.
// With angles 90 and 180, outside volume 0.2 and a listener 60 degrees off the axis, the halves
// are 45 and 90, t is 1/3 and the gain about 0.73.
float ConeGain(const AudioCone& cone, const AudioVec3& source, const AudioVec3& listener) {
    const float ol = Length(cone.orientation);
    const AudioVec3 toListener = Sub(listener, source);
    const float wl = Length(toListener);
    if (ol < 1e-9f || wl < 1e-9f) return 1.0f;
    // Rounding can push the cosine slightly past 1, where acos gives NaN.
    const float c = std::clamp(Dot(cone.orientation, toListener) / (ol * wl), -1.0f, 1.0f);
    const float angle = std::acos(c) / DEG;
    const float inner = std::clamp(cone.innerAngle, 0.0f, 360.0f) * 0.5f;
    // Raising outer to at least inner turns an inner angle above the outer one into a hard edge,
    // and keeps the division below away from zero.
    const float outer = std::max(std::clamp(cone.outerAngle, 0.0f, 360.0f) * 0.5f, inner);
    if (angle <= inner) return 1.0f;
    if (angle >= outer) return cone.outsideVolume;
    const float t = (angle - inner) / (outer - inner);
    return 1.0f + (cone.outsideVolume - 1.0f) * t;
}

// Polar channels state azimuth and range directly and have no cone; the others derive them from
// the source and listener positions. Call it after changing any of these inputs, and
// UpdateAllTargets after changing the listener or the line gains.
void UpdateChannelTargets(MixState& state, int channel, bool jump) {
    MixChannel& c = state.channels[channel];
    float azimuth = 0, distance = 0, cone = 1.0f;
    if (c.placement == MixPlacement::Polar) {
        azimuth = c.azimuth;
        distance = std::fabs(c.range);
    } else {
        const AudioVec3 front = Normalised(state.listenerFront, {0, 0, 1});
        // Up cross front points right: (0, 1, 0) and (0, 0, 1) give (1, 0, 0).
        const AudioVec3 right = Normalised(Cross(state.listenerUp, front), {1, 0, 0});
        const AudioVec3 v = Sub(c.sourcePosition, state.listenerPosition);
        distance = Length(v);
        const float x = Dot(v, right), z = Dot(v, front);
        // A source straight above, below or at the listener has no horizontal direction and stays
        // at azimuth 0. One at x = 1, z = 1 gives 45 degrees. Height counts through the distance
        // alone.
        if (std::fabs(x) > 1e-6f || std::fabs(z) > 1e-6f) azimuth = std::atan2(x, z) / DEG;
        cone = ConeGain(c.cone, c.sourcePosition, state.listenerPosition);
    }
    const float overall = std::max(c.volume, 0.0f) * state.masterGain * state.waveGain *
                          DistanceGain(c.mapping, distance, state.rolloff) * cone;
    float pan[MAX_AUDIO_OUTPUTS];
    PanGains(state.outputs, azimuth, pan);
    for (int o = 0; o < MAX_AUDIO_OUTPUTS; ++o)
        c.target[o] = pan[o] * overall;
    float sendLevel = 0;
    // A negative mix stands for the full send; values above 1 are cut to 1.
    if (c.features & AUDIO_FEATURE_REVERB) sendLevel = c.reverbMix < 0 ? 1.0f : std::min(c.reverbMix, 1.0f);
    c.send = overall * sendLevel;

    // Ramp length in output frames: 100 ms at 22050 Hz is 2205.
    const std::uint32_t ramp =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(c.panRateMs) * state.rate / 1000);
    if (jump || ramp == 0) {
        c.gain = c.target;
        c.rampLeft = 0;
        return;
    }
    // Starts from the gain reached so far, so a new target in the middle of a ramp causes no jump.
    for (int o = 0; o < MAX_AUDIO_OUTPUTS; ++o)
        c.delta[o] = (c.target[o] - c.gain[o]) / static_cast<float>(ramp);
    c.rampLeft = ramp;
}

void UpdateAllTargets(MixState& state, bool jump) {
    for (int i = 0; i < MAX_AUDIO_CHANNELS; ++i)
        UpdateChannelTargets(state, i, jump);
}

void StartChannel(MixState& state, int channel, const MixSource& source, std::uint32_t frequency,
                  std::int32_t loops) {
    MixChannel& c = state.channels[channel];
    c.source = source;
    c.frequency = frequency ? frequency : source.rate;
    c.step = StepFor(c.frequency, state.rate);
    c.position = 0;
    c.loopsLeft = loops < 0 ? -1 : loops;
    // A null or empty source does not play and counts as ended at once.
    c.active = source.samples != nullptr && source.frames > 0;
    c.ended = !c.active;
    c.paused = false;
    // Differs from one start to the next, so two plays on the same channel can be told apart.
    ++c.generation;
    // Jumps, so the new sound does not fade over from the gains of the previous play. Needs the
    // other fields of the channel set beforehand.
    UpdateChannelTargets(state, channel, true);
}

// Changes the speed of a running play in place; position and loops are kept.
void SetChannelFrequency(MixState& state, int channel, std::uint32_t frequency) {
    MixChannel& c = state.channels[channel];
    c.frequency = frequency ? frequency : c.source.rate;
    c.step = StepFor(c.frequency, state.rate);
}

// state.outputs must match the layout of out, because it sets the distance between frames.
void MixFrames(MixState& state, float* out, std::uint32_t frames) {
    const std::uint32_t outs = state.outputs;
    const bool interp = (state.options & AUDIO_OPTION_INTERPOLATE) != 0;
    float send[BLOCK];
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = std::min(BLOCK, frames - done);
        float* block = out + static_cast<std::size_t>(done) * outs;
        std::fill(block, block + static_cast<std::size_t>(n) * outs, 0.0f);
        std::fill(send, send + n, 0.0f);
        for (MixChannel& c : state.channels) {
            // Skipped channels keep their position and ramp, so a paused one goes on where it
            // stood.
            if (!c.active || c.paused) continue;
            switch (outs) {
            case 4:
                MixVoiceFor<4>(c, block, send, n, interp);
                break;
            case 6:
                MixVoiceFor<6>(c, block, send, n, interp);
                break;
            default:
                MixVoiceFor<2>(c, block, send, n, interp);
                break;
            }
        }
        for (MixStream& st : state.streams)
            if (st.used && st.playing && st.ringFrames > 0) MixStreamBlock(state, st, block, n, interp);
        if (state.music.playing) MixMusicBlock(state, block, n, interp);
        // Runs after the dry sources, on a send that holds channel sound alone; streams and music
        // do not feed it.
        if (state.reverbOn && state.reverb) state.reverb->Process(send, block, n, outs, 1);
        done += n;
    }
    // Done last, so that streams, music and reverb are swapped as well. With six outputs, 2 and 3
    // stay in place.
    if (state.options & AUDIO_OPTION_FLIP) {
        for (std::uint32_t f = 0; f < frames; ++f) {
            float* frame = out + static_cast<std::size_t>(f) * outs;
            std::swap(frame[0], frame[1]);
            if (outs == 4) std::swap(frame[2], frame[3]);
            if (outs == 6) std::swap(frame[4], frame[5]);
        }
    }
    state.framesMixed += frames;
}

} // namespace platform
