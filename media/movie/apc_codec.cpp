/*
 * Converts 16-bit PCM to 4-bit IMA-style ADPCM and back, in an image made of a header followed by
 * packed codes. To encode, the begin call writes the header and seeds the state, then the stream
 * call turns all samples into codes; Adpcm_Encode does both. To decode, the header is parsed into
 * a stream state that DecodeFrames moves along, for the whole image or a few frames at a time.
 * Both directions adapt predictor, index and step alike, so the decoder can follow the encoder.
 * Adpcm_Init must succeed first, or the encode, decode, header, size and error-text calls refuse
 * to work.
 */
#include "media/movie/apc_codec.h"

#include "media/movie/little_endian.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace Zarngen {

// Quantiser steps, picked by an index that is held within 0 to 88 everywhere in this file.
const std::int32_t ImaStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Looked up with the low three bits of a code, so the sign bit plays no part. Magnitudes 0 to 3
// make the step smaller, 4 to 7 make it larger.
const std::int32_t ImaIndexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
// Replacement codes for a result above 32767. Each lookup moves one notch down: 7 goes to 6, 1 to
// 0, 0 crosses to the negative code 9, and so on until 15, which maps to itself.
const std::uint8_t ApcOverflowFallback[16] = {9, 0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 15};
// The same ladder upwards, for a result below -32768: 15 goes to 14, 9 crosses to 0, and 7 maps to
// itself.
const std::uint8_t ApcUnderflowFallback[16] = {1, 2, 3, 4, 5, 6, 7, 7, 1, 0, 9, 10, 11, 12, 13, 14};

namespace {

// Atomic, so the flag can be set on one thread and read on another.
std::atomic<bool> g_initialised{false};

// Eight characters without a terminator, so it has to be compared and copied by length.
const char APC_MAGIC[8] = {'Z', 'A', 'R', 'N', '_', 'A', 'P', 'C'};

// Indexed directly by error code. The range test in Adpcm_ErrorText, 0 to 16, must change with the
// number of entries.
const char* const ERROR_TEXTS[17] = {
    "The request completed successfully.",
    "Wrong Adpcm library version.",
    "You must call Adpcm_Init() first.",
    "PcmSize parameter must be even (Pcm samples are 16 bits).",
    "PcmSize parameter must not be 0.",
    "PcmSize parameter must not be NULL.",
    "AdpcmBuf parameter must not be NULL.",
    "Frequency parameter must not be NULL.",
    "AdpcmSize parameter must not be 0.",
    "AdpcmSize parameter must not be NULL.",
    "AdpcmBuf parameter must not be NULL.",
    "fStereo parameter must not be NULL.",
    "StreamDatas parameter must not be NULL.",
    "File is not a valid APC file.",
    "Invalid APC file version.",
    "Unknown ErrorCode parameter",
    "szOutStr parameter must not be NULL.",
};

// Field offsets are magic 0, version 8, samples 12, frequency 16, left predictor 20, right
// predictor 24 and stereo flag 28. ParseHeader reads the same places, so the two must change
// together.
void WriteHeader(std::uint8_t* image, std::uint32_t samples, std::uint32_t frequency, std::int32_t left,
                 std::int32_t right, bool stereo) {
    std::memcpy(image, APC_MAGIC, 8);
    // The text "1.20" needs five bytes with its terminator. Only four are copied, because the
    // sample count starts right behind them at offset 12.
    char version[8];
    std::snprintf(version, sizeof version, "%1d.%02d", 1, 20);
    std::memcpy(image + 8, version, 4);
    StoreLe32(image + 12, samples);
    StoreLe32(image + 16, frequency);
    StoreLe32(image + 20, std::uint32_t(left));
    StoreLe32(image + 24, std::uint32_t(right));
    StoreLe32(image + 28, stereo ? 1u : 0u);
}

struct ApcHeaderFields {
    // Counted per channel: one stereo pair is one sample here.
    std::uint32_t samples;
    std::uint32_t frequency;
    std::int32_t left;
    std::int32_t right;
    bool stereo;
};

int ParseHeader(const std::uint8_t* image, std::uint32_t imageSize, ApcHeaderFields& h) {
    // The size is tested first, so an image too short for a header is never read.
    if (imageSize < APC_HEADER_SIZE || std::memcmp(image, APC_MAGIC, 8) != 0) return ADPCM_NOT_APC;
    if (std::memcmp(image + 8, "1.20", 4) != 0) return ADPCM_BAD_APC_VERSION;
    h.samples = LoadLe32(image + 12);
    h.frequency = LoadLe32(image + 16);
    h.left = std::int32_t(LoadLe32(image + 20));
    h.right = std::int32_t(LoadLe32(image + 24));
    // Only the lowest bit decides between stereo and mono.
    h.stereo = (LoadLe32(image + 28) & 1) != 0;
    if (h.frequency == 0) return ADPCM_NOT_APC;
    return ADPCM_OK;
}

// One channel of the encoder.
struct EncodeChannel {
    // All five members refer to fields of the stream state, so encoding a sample updates that
    // state in place. The state must outlive this object.
    std::int32_t& predictor;
    std::int32_t& index;
    std::int32_t& step;
    std::int32_t& lastDiff;
    std::uint32_t& lastCode;

    unsigned Encode(std::int32_t sample) {
        std::int32_t d = sample - predictor;
        // Two 16-bit values can lie up to 65535 apart. A sample of 30000 against a predictor of
        // -10000 differs by 40000 and is cut to 32767.
        if (d > 32767) d = 32767;
        if (d < -32768) d = -32768;
        unsigned c = ImaQuantize(d, step);
        std::int32_t r = predictor + ImaDifference(step, c);
        // A code is swapped for the next lower one until the result fits in 16 bits. The last code
        // on the ladder maps to itself, so the guard is what bounds the loop. The next loop does
        // the same for results that are too low.
        for (int guard = 0; r > 32767 && guard < 16; ++guard) {
            c = ApcOverflowFallback[c];
            r = predictor + ImaDifference(step, c);
        }
        for (int guard = 0; r < -32768 && guard < 16; ++guard) {
            c = ApcUnderflowFallback[c];
            r = predictor + ImaDifference(step, c);
        }
        // The difference is stored after clamping, the code after any replacement.
        lastDiff = d;
        lastCode = c;
        // The predictor becomes the value the decoder will rebuild, not the true sample. The
        // quantising error thus enters the next difference instead of adding up unseen.
        predictor = r;
        // A code with magnitude 7 adds 8, so from index 0 and step 7 the next index is 8 and the
        // step 16. The clamps keep the index inside the 89-entry table.
        index += ImaIndexTable[c & 7];
        if (index < 0) index = 0;
        if (index > 88) index = 88;
        step = ImaStepTable[index];
        return c;
    }
};

// Decodes one code into a channel's predictor, index and step; answers the sample.
inline std::int16_t DecodeCode(unsigned c, std::int32_t& predictor, std::int32_t& index, std::int32_t& step) {
    // The predictor is not clamped; only its low 16 bits are written. Wrap rather than overflow.
    predictor = std::int32_t(std::uint32_t(predictor) + std::uint32_t(ImaDifference(step, c)));
    // Has to match the adaptation in EncodeChannel exactly. A difference in one step would put
    // every later sample off.
    index += ImaIndexTable[c & 7];
    if (index < 0) index = 0;
    if (index > 88) index = 88;
    step = ImaStepTable[index];
    return std::int16_t(std::uint16_t(std::uint32_t(predictor)));
}

void StartDecode(const ApcHeaderFields& h, const std::uint8_t* image, std::uint32_t imageSize,
                 AdpcmStream& s) {
    s = AdpcmStream{};
    s.stereo = h.stereo ? 1 : 0;
    // The stream points into the caller's image and copies nothing, so the image must stay alive
    // and unchanged while decoding goes on.
    s.data = image + APC_HEADER_SIZE;
    s.end = image + imageSize;
    s.toggle = 0;
    s.frequency = h.frequency;
    s.total = s.remaining = h.samples;
    s.predictorLeft = h.left;
    s.predictorRight = h.right;
    // Both channels begin at index 0 and step 7, as the encoder does; only the predictors come
    // from the header.
    s.indexLeft = s.indexRight = 0;
    s.stepLeft = s.stepRight = ImaStepTable[0];
    s.savedByte = 0;
}

// Decodes up to n frames; answers the number decoded.
std::uint32_t DecodeFrames(AdpcmStream& s, std::int16_t* out, std::uint32_t n) {
    // The channel state is worked on in local copies and stored back at the end, so the next call
    // goes on where this one stopped.
    std::int32_t pl = s.predictorLeft, il = s.indexLeft, tl = s.stepLeft;
    const std::uint8_t* p = s.data;
    const std::uint8_t* const end = s.end;
    std::uint32_t done = 0;
    if (s.stereo) {
        std::int32_t pr = s.predictorRight, ir = s.indexRight, tr = s.stepRight;
        // In stereo one byte holds one frame, so the bytes left are also the frames left.
        std::uint32_t avail = p < end ? std::uint32_t(end - p) : 0;
        if (n > avail) n = avail;
        for (; done < n; ++done) {
            // The high four bits belong to the left channel, the low four to the right, as
            // Adpcm_EncodeStream packs them.
            const unsigned b = *p++;
            *out++ = DecodeCode(b >> 4, pl, il, tl);
            *out++ = DecodeCode(b & 15, pr, ir, tr);
        }
        s.predictorRight = pr;
        s.indexRight = ir;
        s.stepRight = tr;
    } else {
        // In mono a byte holds two samples, and a set toggle means the low half of the saved byte
        // is still to come. After a call for 3 frames, 2 bytes are used up and the next call
        // starts with the low half of the second.
        int toggle = s.toggle;
        std::uint8_t saved = s.savedByte;
        while (done < n) {
            if (toggle) {
                *out++ = DecodeCode(saved & 15, pl, il, tl);
                toggle = 0;
            } else {
                // The end matters only when a new byte is needed, so a half byte left over from
                // before is still decoded after the data has run out.
                if (p >= end) break;
                saved = *p++;
                *out++ = DecodeCode(saved >> 4, pl, il, tl);
                toggle = 1;
            }
            ++done;
        }
        s.toggle = toggle;
        s.savedByte = saved;
    }
    s.data = p;
    s.predictorLeft = pl;
    s.indexLeft = il;
    s.stepLeft = tl;
    return done;
}

} // namespace

// Builds a sign bit of 8 and three magnitude bits worth step, step/2 and step/4. For -21 with step
// 16: the sign gives 8, and 21 >= 16 adds 4 and leaves 5. Since 5 < 8 adds nothing and 5 >= 4 adds
// 1, the code is 13.
unsigned ImaQuantize(std::int32_t difference, std::int32_t step) {
    unsigned c = 0;
    std::int32_t m = difference;
    if (m < 0) {
        c = 8;
        m = -m;
    }
    if (m >= step) {
        c |= 4;
        m -= step;
    }
    if (m >= (step >> 1)) {
        c |= 2;
        m -= step >> 1;
    }
    if (m >= (step >> 2)) c |= 1;
    return c;
}

int Adpcm_Init(int version) {
    // A wrong version leaves the flag as it was, so a library already initialised stays usable.
    if (version != ADPCM_LIBRARY_VERSION) return ADPCM_WRONG_VERSION;
    g_initialised = true;
    return ADPCM_OK;
}

void Adpcm_ResetLibrary() {
    g_initialised = false;
}

// Four PCM bytes become one code byte, and the added 33 covers the header and one more byte for a
// last, half-filled one. Three mono samples are 6 bytes: 6 / 4 + 33 = 34, the 32 header bytes plus
// 2 of codes.
int Adpcm_GetEncodedSize(std::uint32_t pcmSize, std::uint32_t* outSize, int stereo) {
    if (!g_initialised) return ADPCM_NOT_INITIALISED;
    if (pcmSize == 0) return ADPCM_PCM_SIZE_ZERO;
    if (stereo && pcmSize % 4 != 0) return ADPCM_PCM_SIZE_ODD;
    if (!outSize) return ADPCM_SIZE_NULL;
    *outSize = pcmSize / 4 + 33;
    return ADPCM_OK;
}

// Writes the header and sets up the state but encodes nothing. The PCM is read only for the
// starting predictors, so Adpcm_EncodeStream must be given the same data from its first sample.
int Adpcm_BeginEncodeStream(AdpcmEncodeStream* state, const std::int16_t* pcm, std::uint32_t pcmSize,
                            std::uint8_t* adpcmBuf, std::uint32_t frequency, int stereo) {
    if (!g_initialised) return ADPCM_NOT_INITIALISED;
    if (!state) return ADPCM_STATE_NULL;
    if (!pcm) return ADPCM_PCM_NULL;
    if (pcmSize == 0) return ADPCM_PCM_SIZE_ZERO;
    if (!adpcmBuf) return ADPCM_BUFFER_NULL;
    if (stereo && pcmSize % 4 != 0) return ADPCM_PCM_SIZE_ODD;
    *state = AdpcmEncodeStream{};
    state->stereo = stereo ? 1 : 0;
    state->out = adpcmBuf + APC_HEADER_SIZE;
    state->frequency = frequency;
    // Counted in frames, so 4000 bytes are 1000 in stereo and 2000 in mono.
    state->samplesLeft = stereo ? pcmSize / 4 : pcmSize / 2;
    // Starting from the first sample makes the first difference 0. The header carries the same
    // value to the decoder.
    state->predictorLeft = pcm[0];
    state->predictorRight = stereo ? pcm[1] : 0;
    state->stepLeft = state->stepRight = ImaStepTable[0];
    WriteHeader(adpcmBuf, state->samplesLeft, frequency, state->predictorLeft, state->predictorRight,
                stereo != 0);
    return ADPCM_OK;
}

// Consumes all the samples left in one call, so the PCM must hold the full amount given at the
// start. A second call finds none left and writes nothing.
int Adpcm_EncodeStream(AdpcmEncodeStream* state, const std::int16_t* pcm) {
    if (!g_initialised) return ADPCM_NOT_INITIALISED;
    if (!state) return ADPCM_STATE_NULL;
    if (!pcm) return ADPCM_PCM_NULL;
    EncodeChannel left{state->predictorLeft, state->indexLeft, state->stepLeft, state->lastDiffLeft,
                       state->lastCodeLeft};
    std::uint8_t* out = state->out;
    if (state->stereo) {
        EncodeChannel right{state->predictorRight, state->indexRight, state->stepRight, state->lastDiffRight,
                            state->lastCodeRight};
        for (; state->samplesLeft > 0; --state->samplesLeft, pcm += 2) {
            const unsigned l = left.Encode(pcm[0]);
            const unsigned r = right.Encode(pcm[1]);
            *out++ = std::uint8_t(l << 4 | r);
        }
    } else {
        for (; state->samplesLeft > 0; --state->samplesLeft, ++pcm) {
            const unsigned c = left.Encode(pcm[0]);
            // The first sample of a pair waits in the high four bits, and the second completes the
            // byte in the low four.
            if (state->toggle) {
                *out++ = std::uint8_t(state->pending | c);
                state->toggle = 0;
            } else {
                state->pending = std::uint8_t(c << 4);
                state->toggle = 1;
            }
        }
        // With an odd number of samples the last one has no partner, so its byte is written with
        // the low half at 0.
        if (state->toggle) {
            *out++ = state->pending;
            state->toggle = 0;
        }
    }
    state->out = out;
    return ADPCM_OK;
}

int Adpcm_Encode(const std::int16_t* pcm, std::uint32_t pcmSize, std::uint8_t* adpcmBuf,
                 std::uint32_t adpcmSize, std::uint32_t frequency, int stereo) {
    if (!g_initialised) return ADPCM_NOT_INITIALISED;
    if (!pcm) return ADPCM_PCM_NULL;
    if (pcmSize == 0) return ADPCM_PCM_SIZE_ZERO;
    if (!adpcmBuf) return ADPCM_BUFFER_NULL;
    // The size must be exactly what Adpcm_GetEncodedSize answers; a larger buffer size is refused
    // too.
    if (adpcmSize == 0 || adpcmSize != pcmSize / 4 + 33) return ADPCM_SIZE_ZERO;
    if (stereo && pcmSize % 4 != 0) return ADPCM_PCM_SIZE_ODD;
    // Not every byte need be written. Four mono samples get 35 bytes but use 34, and the spare one
    // stays 0.
    std::memset(adpcmBuf, 0, adpcmSize);
    AdpcmEncodeStream state;
    int rc = Adpcm_BeginEncodeStream(&state, pcm, pcmSize, adpcmBuf, frequency, stereo);
    if (rc == ADPCM_OK) rc = Adpcm_EncodeStream(&state, pcm);
    return rc;
}

int Adpcm_ReadHeader(const std::uint8_t* image, std::uint32_t imageSize, std::uint32_t* pcmSize,
                     std::uint32_t* frequency, int* stereo) {
    if (!g_initialised) return ADPCM_NOT_INITIALISED;
    if (!image) return ADPCM_BUFFER_NULL;
    if (!pcmSize) return ADPCM_PCM_SIZE_NULL;
    if (!frequency) return ADPCM_FREQUENCY_NULL;
    if (!stereo) return ADPCM_STEREO_NULL;
    ApcHeaderFields h;
    // The results are written only after the header has been accepted, so on an error they keep
    // their old values.
    if (const int rc = ParseHeader(image, imageSize, h); rc != ADPCM_OK) return rc;
    *pcmSize = h.samples * (h.stereo ? 4u : 2u);
    *frequency = h.frequency;
    *stereo = h.stereo ? 1 : 0;
    return ADPCM_OK;
}

int Adpcm_Decode(const std::uint8_t* image, std::uint32_t imageSize, std::int16_t* pcm) {
    if (!g_initialised) return ADPCM_NOT_INITIALISED;
    if (!image || !pcm) return ADPCM_BUFFER_NULL;
    ApcHeaderFields h;
    if (const int rc = ParseHeader(image, imageSize, h); rc != ADPCM_OK) return rc;
    AdpcmStream s;
    StartDecode(h, image, imageSize, s);
    // The output must have room for all the samples the header announces, which is the byte count
    // Adpcm_ReadHeader gives.
    const std::uint32_t done = DecodeFrames(s, pcm, h.samples);
    const std::size_t channels = h.stereo ? 2 : 1;
    // When the codes run out early, the rest becomes silence. A mono header of 1000 samples with
    // 400 code bytes gives 800 samples and then 200 zeros.
    std::memset(pcm + std::size_t(done) * channels, 0, std::size_t(h.samples - done) * channels * 2);
    return ADPCM_OK;
}

int Adpcm_BeginDecodeStream(const std::uint8_t* image, std::uint32_t imageSize, AdpcmStream* state) {
    if (!g_initialised) return ADPCM_NOT_INITIALISED;
    if (!image) return ADPCM_BUFFER_NULL;
    if (!state) return ADPCM_STATE_NULL;
    ApcHeaderFields h;
    if (const int rc = ParseHeader(image, imageSize, h); rc != ADPCM_OK) return rc;
    StartDecode(h, image, imageSize, *state);
    return ADPCM_OK;
}

int Adpcm_DecodeStream(std::int16_t** out, AdpcmStream* state, std::uint32_t n, std::uint32_t* shortfall) {
    if (!g_initialised) return ADPCM_NOT_INITIALISED;
    if (!out || !*out) return ADPCM_PCM_SIZE_ZERO;
    if (!state) return ADPCM_BUFFER_NULL;
    // Held to the header's count, so the unused half or spare byte at the end of an image is not
    // decoded as sound.
    const std::uint32_t want = n < state->remaining ? n : state->remaining;
    const std::uint32_t done = want ? DecodeFrames(*state, *out, want) : 0;
    *out += std::size_t(done) * (state->stereo ? 2 : 1);
    // The output pointer has just been moved past the new samples, so repeated calls can fill one
    // buffer in sequence.
    state->remaining -= done;
    // The end of the sound is not an error, and this count is how it shows: asking for 1000 with
    // 600 left gives 400.
    if (shortfall) *shortfall = n - done;
    return ADPCM_OK;
}

int Adpcm_ErrorText(int code, char* text) {
    if (!g_initialised) return ADPCM_NOT_INITIALISED;
    if (code < 0 || code > 16) return ADPCM_UNKNOWN_CODE;
    if (!text) return ADPCM_TEXT_NULL;
    // Up to 128 bytes may be written, terminator included, so the caller's buffer must be that
    // large.
    std::snprintf(text, 128, "Adpcm Error : %s", ERROR_TEXTS[code]);
    return ADPCM_OK;
}

} // namespace Zarngen
