/*
 * Loads RIFF WAVE images into interleaved 16-bit samples for the mixer, and encodes such samples
 * into WAVE images. Loading runs ReadWaveHeader first, for its specific error texts, then lets SDL
 * decode the data, and FromBytes brings the result to 16 bits. Encoding starts in EncodeWav, where
 * each format builds its data bytes and passes them to Riff for the surrounding chunks. Both ADPCM
 * encoders track the sample a decoder would rebuild and predict from that, not from the input, so
 * quantization errors do not pile up. A failed load gives null with the last error set, a refused
 * encoding an empty vector.
 */
#include "platform/audio/audio_wave.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <limits>

#include "platform/audio/audio_error.h"
#include "platform/system/file_system.h"

namespace platform {

namespace {

// Little-endian read with no bounds check; the caller must know that both bytes exist.
std::uint16_t Get16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// Compares exactly four bytes without a terminator, so four bytes must remain at `at`.
bool IdIs(std::span<const std::uint8_t> b, std::size_t at, const char* id) {
    return std::memcmp(b.data() + at, id, 4) == 0;
}

// Returns false in every case, so a caller can report and leave in one statement; a null `error`
// drops the text.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// Writing.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Low byte first; bits above the lower 16 are dropped.
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, which makes the whole value little-endian: 0x12345678 becomes 78 56 34 12.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutId(std::vector<std::uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(id[i]));
}

// The standard IMA ADPCM step sizes. Decoders have the same table built in, so a changed value
// would make every encoded file decode wrongly.
constexpr int IMA_STEPS[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// How far the step index moves after a code. Small magnitudes go back one entry, large ones jump
// up to 8 ahead; the second half repeats the first because bit 3 is only the sign.
constexpr int IMA_INDEX[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// State a decoder would have at the same point: the last rebuilt sample and the position in
// IMA_STEPS.
struct ImaChannel {
    int predictor = 0;
    int index = 0;
};

// Quantizes the difference to the predictor into a sign bit and three bits worth step, step/2 and
// step/4. From the initial state (step 7), sample 10 gives code 6: 10 - 7 leaves 3, which takes
// the step/2 part of 3. The rebuilt delta is 0 + 7 + 3 = 10, so the predictor becomes 10 and the
// index 6.
std::uint8_t ImaEncode(ImaChannel& c, int sample) {
    const int step = IMA_STEPS[c.index];
    int diff = sample - c.predictor;
    std::uint8_t code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    int part = step;
    for (std::uint8_t mask = 4; mask; mask >>= 1) {
        if (diff >= part) {
            code |= mask;
            diff -= part;
        }
        part >>= 1;
    }
    // Rebuilds the difference from the code as a decoder does, including the step/8 term and the
    // truncating shifts. Any other rounding here would let the two drift apart.
    int delta = step >> 3;
    if (code & 4) delta += step;
    if (code & 2) delta += step >> 1;
    if (code & 1) delta += step >> 2;
    c.predictor = std::clamp(c.predictor + ((code & 8) ? -delta : delta), -32768, 32767);
    // The clamp keeps the next lookup inside the 89 entries.
    c.index = std::clamp(c.index + IMA_INDEX[code], 0, 88);
    return code;
}

// Weights for the two previous samples in units of 1/256: {512, -256} predicts 2 * s1 - s2, a
// straight line through them. EncodeMs also writes this table into the format chunk.
constexpr int MS_COEFS[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
// Factor for delta in units of 1/256, indexed by the unsigned nibble, so entries 8 to 15 belong to
// codes -8 to -1. 230 shrinks delta by about a tenth, 768 triples it.
constexpr int MS_ADAPT[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

// s1 is the newest rebuilt sample and s2 the one before it; delta is the current quantizer step.
struct MsChannel {
    int s1 = 0, s2 = 0, delta = 16, c1 = 256, c2 = 0;
};

// With s1 = 100, s2 = 90 and weights 512 and -256 the prediction is 110. Sample 150 at delta 16 is
// 40 off, which rounds to code 3 and rebuilds 110 + 48 = 158.
std::uint8_t MsEncode(MsChannel& c, int sample) {
    const int predict = (c.s1 * c.c1 + c.s2 * c.c2) / 256;
    const int err = sample - predict;
    // Half a delta is added in the direction of the error, so the truncating division rounds to
    // the nearest code.
    int code = (err >= 0 ? err + c.delta / 2 : err - c.delta / 2) / c.delta;
    code = std::clamp(code, -8, 7);
    const int value = std::clamp(predict + code * c.delta, -32768, 32767);
    c.s2 = c.s1;
    c.s1 = value;
    // Keeps the low four bits of the two's complement value: -3 becomes 13.
    const auto nibble = static_cast<std::uint8_t>(code & 15);
    // The floor of 16 also keeps the division above from ever seeing a zero delta.
    c.delta = std::max(16, std::min(65535, c.delta * MS_ADAPT[nibble] / 256));
    return nibble;
}

// Frames past the end repeat the last one, so the unused tail of a final ADPCM block holds a
// steady level instead of a jump. With no frames at all the answer is 0.
std::int16_t SampleAt(std::span<const std::int16_t> s, std::uint32_t channels, std::size_t frame,
                      std::uint32_t ch) {
    const std::size_t frames = s.size() / channels;
    if (frames == 0) return 0;
    return s[std::min(frame, frames - 1) * channels + ch];
}

std::vector<std::uint8_t> Riff(std::uint16_t tag, std::uint32_t channels, std::uint32_t rate,
                               std::uint32_t bytesPerSecond, std::uint32_t blockAlign, std::uint32_t bits,
                               const std::vector<std::uint8_t>& extra, std::uint32_t factFrames, bool fact,
                               const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    PutId(out, "RIFF");
    // Placeholder; the size is filled in once the whole image is built.
    Put32(out, 0);
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    // 16 bytes for plain PCM. Extra data adds its own two-byte length: 20 for IMA with 2 extra
    // bytes, 50 for MS with 32.
    Put32(out, static_cast<std::uint32_t>(16 + (extra.empty() ? 0 : 2 + extra.size())));
    Put16(out, tag);
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, bytesPerSecond);
    Put16(out, blockAlign);
    Put16(out, bits);
    if (!extra.empty()) {
        Put16(out, static_cast<std::uint32_t>(extra.size()));
        out.insert(out.end(), extra.begin(), extra.end());
    }
    // ADPCM data is made of whole blocks, so the true frame count has to be recorded apart from
    // the data size.
    if (fact) {
        PutId(out, "fact");
        Put32(out, 4);
        Put32(out, factFrames);
    }
    PutId(out, "data");
    Put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // RIFF chunks start on even offsets. The pad byte counts in the RIFF size but not in the data
    // chunk's own size.
    if (data.size() & 1) out.push_back(0);
    // The RIFF size leaves out the id and the size field itself, 8 bytes together.
    const auto riffSize = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    return out;
}

std::vector<std::uint8_t> EncodeIma(std::span<const std::int16_t> s, std::uint32_t channels,
                                    std::uint32_t rate) {
    const std::uint32_t blockAlign = 512 * channels;
    // Each channel has 512 bytes per block: 4 of header and 508 holding 1016 nibbles. With the
    // sample in the header that makes 1017 frames, for mono and stereo alike.
    const std::uint32_t perBlock = (blockAlign - 4 * channels) * 8 / (4 * channels) + 1;
    const std::size_t frames = s.size() / channels;
    std::vector<std::uint8_t> data;
    // Lives across blocks so the step index carries over; a reset would make each block start
    // again with tiny steps.
    ImaChannel state[2];
    for (std::size_t start = 0; start < frames; start += perBlock) {
        for (std::uint32_t ch = 0; ch < channels; ++ch) {
            const std::int16_t first = SampleAt(s, channels, start, ch);
            // The header stores this sample exactly, so each block can be decoded without the one
            // before it.
            state[ch].predictor = first;
            Put16(data, static_cast<std::uint16_t>(first));
            data.push_back(static_cast<std::uint8_t>(state[ch].index));
            data.push_back(0);
        }
        // A group is 8 frames: four bytes for one channel, then four for the next. Within a byte
        // the earlier sample sits in the low nibble.
        for (std::uint32_t group = 0; group < (perBlock - 1) / 8; ++group) {
            for (std::uint32_t ch = 0; ch < channels; ++ch) {
                for (int k = 0; k < 4; ++k) {
                    const std::size_t f = start + 1 + group * 8 + k * 2;
                    const std::uint8_t lo = ImaEncode(state[ch], SampleAt(s, channels, f, ch));
                    const std::uint8_t hi = ImaEncode(state[ch], SampleAt(s, channels, f + 1, ch));
                    data.push_back(static_cast<std::uint8_t>(lo | (hi << 4)));
                }
            }
        }
    }
    std::vector<std::uint8_t> extra;
    Put16(extra, perBlock);
    return Riff(WAVE_TAG_IMA_ADPCM, channels, rate, blockAlign * rate / perBlock, blockAlign, 4, extra,
                static_cast<std::uint32_t>(frames), true, data);
}

// Encodes one block's worth of a channel with a predictor and initial delta;
// answers the squared error and, when `codes` is given, the nibbles.
double MsTrial(std::span<const std::int16_t> s, std::uint32_t channels, std::size_t start,
               std::uint32_t count, std::uint32_t ch, int predictor, int delta,
               std::vector<std::uint8_t>* codes) {
    MsChannel c;
    c.c1 = MS_COEFS[predictor][0];
    c.c2 = MS_COEFS[predictor][1];
    c.delta = delta;
    // The first two frames go into the block header unchanged, so coding starts at frame 2 with
    // the second frame as the newer one.
    c.s2 = SampleAt(s, channels, start, ch);
    c.s1 = SampleAt(s, channels, start + 1, ch);
    double error = 0;
    for (std::uint32_t i = 2; i < count; ++i) {
        const int sample = SampleAt(s, channels, start + i, ch);
        const std::uint8_t code = MsEncode(c, sample);
        if (codes) codes->push_back(code);
        // MsEncode has just moved the rebuilt sample into s1, so this is the error a listener
        // would get.
        const double e = sample - c.s1;
        error += e * e;
    }
    return error;
}

// Tries all 7 predictors with 5 starting deltas for each channel of each block, 35 trials, then
// encodes once more with the best pair to collect the nibbles.
std::vector<std::uint8_t> EncodeMs(std::span<const std::int16_t> s, std::uint32_t channels,
                                   std::uint32_t rate) {
    const std::uint32_t blockAlign = 512 * channels;
    // The header takes 7 bytes per channel: predictor, delta and two samples. The other 505 bytes
    // hold 1010 nibbles, which with the two header samples gives 1012 frames.
    const std::uint32_t perBlock = (blockAlign - 7 * channels) * 8 / (4 * channels) + 2;
    const std::size_t frames = s.size() / channels;
    std::vector<std::uint8_t> data;
    static constexpr int DELTAS[] = {16, 64, 256, 1024, 4096};
    for (std::size_t start = 0; start < frames; start += perBlock) {
        int best[2] = {0, 0}, bestDelta[2] = {16, 16};
        std::vector<std::uint8_t> codes[2];
        for (std::uint32_t ch = 0; ch < channels; ++ch) {
            double bestError = std::numeric_limits<double>::max();
            for (int p = 0; p < 7; ++p)
                for (int d : DELTAS) {
                    const double e = MsTrial(s, channels, start, perBlock, ch, p, d, nullptr);
                    // Strictly less, so the earlier candidate wins a tie; silence ends up with
                    // predictor 0 and delta 16.
                    if (e < bestError) {
                        bestError = e;
                        best[ch] = p;
                        bestDelta[ch] = d;
                    }
                }
            MsTrial(s, channels, start, perBlock, ch, best[ch], bestDelta[ch], &codes[ch]);
        }
        // Header fields are grouped by kind, not by channel: all predictors, all deltas, the newer
        // samples, then the older ones.
        for (std::uint32_t ch = 0; ch < channels; ++ch)
            data.push_back(static_cast<std::uint8_t>(best[ch]));
        for (std::uint32_t ch = 0; ch < channels; ++ch)
            Put16(data, static_cast<std::uint16_t>(bestDelta[ch]));
        for (std::uint32_t ch = 0; ch < channels; ++ch)
            Put16(data, static_cast<std::uint16_t>(SampleAt(s, channels, start + 1, ch)));
        for (std::uint32_t ch = 0; ch < channels; ++ch)
            Put16(data, static_cast<std::uint16_t>(SampleAt(s, channels, start, ch)));
        // Nibbles in sample order, channels interleaved, high nibble first.
        std::vector<std::uint8_t> order;
        for (std::uint32_t i = 0; i + 2 < perBlock; ++i)
            for (std::uint32_t ch = 0; ch < channels; ++ch)
                order.push_back(codes[ch][i]);
        // In stereo each byte holds the first channel in its high nibble and the second in its low
        // one. The nibble count is even for both layouts, so none is left over.
        for (std::size_t i = 0; i + 1 < order.size(); i += 2)
            data.push_back(static_cast<std::uint8_t>((order[i] << 4) | order[i + 1]));
    }
    // Format extension for MS ADPCM: frames per block, the number of weight pairs, then the pairs
    // themselves.
    std::vector<std::uint8_t> extra;
    Put16(extra, perBlock);
    Put16(extra, 7);
    for (const auto& c : MS_COEFS) {
        Put16(extra, static_cast<std::uint16_t>(c[0]));
        Put16(extra, static_cast<std::uint16_t>(c[1]));
    }
    return Riff(WAVE_TAG_MS_ADPCM, channels, rate, blockAlign * rate / perBlock, blockAlign, 4, extra,
                static_cast<std::uint32_t>(frames), true, data);
}

} // namespace

// Walks the chunks until both format and data are found, in either order, skipping others. `info`
// is written only on success and may be null.
bool ReadWaveHeader(std::span<const std::uint8_t> b, WaveFormatInfo* info, std::string* error) {
    if (b.size() < 12 || !IdIs(b, 0, "RIFF") || !IdIs(b, 8, "WAVE"))
        return Fail(error, "not a RIFF WAVE file");
    WaveFormatInfo f;
    bool haveFormat = false, haveData = false;
    std::size_t at = 12;
    // Eight bytes must remain for the chunk id and size. This also guarantees body <= b.size(), so
    // the subtractions below cannot wrap.
    while (at + 8 <= b.size() && !(haveFormat && haveData)) {
        const std::uint32_t size = Get32(b, at + 4);
        const std::size_t body = at + 8;
        if (IdIs(b, at, "fmt ")) {
            if (size < 16 || size > b.size() - body) return Fail(error, "format chunk cut short");
            f.formatTag = Get16(b, body);
            f.channels = Get16(b, body + 2);
            f.sampleRate = Get32(b, body + 4);
            f.bytesPerSecond = Get32(b, body + 8);
            f.blockAlign = Get16(b, body + 12);
            f.bitsPerSample = Get16(b, body + 14);
            haveFormat = true;
        } else if (IdIs(b, at, "data")) {
            if (size > b.size() - body) return Fail(error, "data chunk past the end of the file");
            f.dataBytes = size;
            f.dataOffset = body;
            haveData = true;
        }
        // An unrelated chunk that claims more than the file holds ends the walk; the checks after
        // the loop then name what is missing.
        if (size > b.size() - body) break;
        // Skips the pad byte after an odd size: a 5-byte chunk at 12 has its body at 20 and the
        // next chunk at 26.
        at = body + size + (size & 1);
    }
    if (!haveFormat) return Fail(error, "no format chunk (file cut short?)");
    if (!haveData) return Fail(error, "no data chunk (file cut short?)");
    if (f.formatTag != WAVE_TAG_PCM && f.formatTag != WAVE_TAG_MS_ADPCM && f.formatTag != WAVE_TAG_IMA_ADPCM)
        return Fail(error, "unsupported format tag " + std::to_string(f.formatTag));
    if (f.channels < 1 || f.channels > 2)
        return Fail(error, std::to_string(f.channels) + " channels (1 or 2 supported)");
    if (f.sampleRate == 0) return Fail(error, "sample rate 0");
    if (f.blockAlign == 0) return Fail(error, "block alignment 0");
    if (f.formatTag == WAVE_TAG_PCM && f.bitsPerSample != 8 && f.bitsPerSample != 16)
        return Fail(error, std::to_string(f.bitsPerSample) + " bits per sample (8 or 16 supported)");
    if (f.formatTag != WAVE_TAG_PCM && f.bitsPerSample != 4)
        return Fail(error, "ADPCM with " + std::to_string(f.bitsPerSample) + " bits per sample");
    if (info) *info = f;
    return true;
}

std::shared_ptr<AudioWave> AudioWave::FromBytes(std::span<const std::uint8_t> bytes) {
    WaveFormatInfo format;
    std::string error;
    if (!ReadWaveHeader(bytes, &format, &error)) {
        SetAudioError(AudioError::BadWave, "invalid wave: " + error);
        return nullptr;
    }
    // SDL takes the size as an int, so anything larger would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        SetAudioError(AudioError::BadWave, "invalid wave: file too large");
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_AudioSpec decoded{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The 1 makes SDL close `rw` itself, on failure too.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &decoded, &buffer, &length)) {
        SetAudioError(AudioError::BadWave, std::string("invalid wave: ") + SDL_GetError());
        return nullptr;
    }
    auto wave = std::shared_ptr<AudioWave>(new AudioWave);
    // m_format keeps what the file's header says, for example an ADPCM tag, while m_channels and
    // m_rate describe the decoded samples.
    wave->m_format = format;
    wave->m_channels = decoded.channels;
    wave->m_rate = static_cast<std::uint32_t>(decoded.freq);
    if (decoded.channels < 1 || decoded.channels > 2 || decoded.freq <= 0) {
        SDL_FreeWAV(buffer);
        SetAudioError(AudioError::BadWave, "invalid wave: decoded format not supported");
        return nullptr;
    }
    if (decoded.format == AUDIO_S16SYS) {
        wave->m_samples.resize(length / 2);
        if (!wave->m_samples.empty()) std::memcpy(wave->m_samples.data(), buffer, wave->m_samples.size() * 2);
    } else if (decoded.format == AUDIO_U8) {
        wave->m_samples.resize(length);
        // Unsigned 8-bit audio is centred on 128: 128 becomes 0, 0 becomes -32768 and 255 becomes
        // 32512.
        for (Uint32 i = 0; i < length; ++i)
            wave->m_samples[i] = static_cast<std::int16_t>((buffer[i] - 128) << 8);
    } else {
        SDL_FreeWAV(buffer);
        SetAudioError(AudioError::BadWave, "invalid wave: decoded sample format not supported");
        return nullptr;
    }
    SDL_FreeWAV(buffer);
    // Drops a partial last frame, so 7 stereo samples become 6.
    wave->m_samples.resize(wave->m_samples.size() / wave->m_channels * wave->m_channels);
    ClearAudioError();
    return wave;
}

std::shared_ptr<AudioWave> AudioWave::FromFile(const std::filesystem::path& path) {
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) {
        SetAudioError(AudioError::FileNotFound, "cannot read the wave file " + path.string());
        return nullptr;
    }
    // `bytes` only has to last for this call, since FromBytes copies the decoded samples into the
    // wave.
    return FromBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
}

// Bad arguments give null without setting the last error, unlike the two loaders above. The format
// is filled in as if the samples had come from a 16-bit PCM file.
std::shared_ptr<AudioWave> AudioWave::FromSamples(std::vector<std::int16_t> samples, std::uint32_t channels,
                                                  std::uint32_t rate) {
    if (channels < 1 || channels > 2 || rate == 0) return nullptr;
    auto wave = std::shared_ptr<AudioWave>(new AudioWave);
    wave->m_channels = channels;
    wave->m_rate = rate;
    samples.resize(samples.size() / channels * channels);
    wave->m_samples = std::move(samples);
    wave->m_format.formatTag = WAVE_TAG_PCM;
    wave->m_format.channels = static_cast<std::uint16_t>(channels);
    wave->m_format.sampleRate = rate;
    wave->m_format.blockAlign = static_cast<std::uint16_t>(2 * channels);
    wave->m_format.bitsPerSample = 16;
    wave->m_format.bytesPerSecond = rate * 2 * channels;
    wave->m_format.dataBytes = static_cast<std::uint32_t>(wave->m_samples.size() * 2);
    return wave;
}

// The pointer refers to the wave's own samples, so whoever mixes from it must keep the wave alive.
// An empty wave gives null and no frames.
MixSource AudioWave::Source() const {
    MixSource s;
    s.samples = m_samples.empty() ? nullptr : m_samples.data();
    s.frames = Frames();
    s.channels = m_channels;
    s.rate = m_rate;
    return s;
}

std::vector<std::uint8_t> EncodeWav(std::span<const std::int16_t> samples, std::uint32_t channels,
                                    std::uint32_t rate, WavEncoding encoding) {
    if (channels < 1 || channels > 2 || rate == 0 || samples.size() % channels != 0) return {};
    // Limits the 16-bit size to under 2 GiB, which leaves room for the headers in the 32-bit RIFF
    // size.
    if (samples.size() * 2 > std::numeric_limits<std::uint32_t>::max() / 2) return {};
    switch (encoding) {
    case WavEncoding::Pcm8: {
        std::vector<std::uint8_t> data(samples.size());
        // Rounds to the nearest 8-bit step, then shifts to unsigned. 32767 would round to 128, so
        // the clamp brings it to 127, stored as 255.
        for (std::size_t i = 0; i < samples.size(); ++i)
            data[i] = static_cast<std::uint8_t>(std::clamp((samples[i] + 128) >> 8, -128, 127) + 128);
        return Riff(WAVE_TAG_PCM, channels, rate, rate * channels, channels, 8, {}, 0, false, data);
    }
    case WavEncoding::Pcm16: {
        std::vector<std::uint8_t> data;
        data.reserve(samples.size() * 2);
        for (std::int16_t v : samples)
            Put16(data, static_cast<std::uint16_t>(v));
        return Riff(WAVE_TAG_PCM, channels, rate, rate * channels * 2, channels * 2, 16, {}, 0, false, data);
    }
    case WavEncoding::ImaAdpcm:
        return EncodeIma(samples, channels, rate);
    case WavEncoding::MsAdpcm:
        return EncodeMs(samples, channels, rate);
    }
    return {};
}

bool WriteWav(const std::filesystem::path& path, std::span<const std::int16_t> samples,
              std::uint32_t channels, std::uint32_t rate, WavEncoding encoding) {
    const std::vector<std::uint8_t> image = EncodeWav(samples, channels, rate, encoding);
    // Empty means the arguments were refused, and the file is left alone. Zero samples are not
    // refused: as PCM they still give a 44-byte header.
    if (image.empty()) return false;
    return ReplaceFile(path, image);
}

} // namespace platform
