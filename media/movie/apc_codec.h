// The APC sound codec: 4-bit IMA ADPCM behind a 32-byte header, encoded and
// decoded whole or as a stream in pieces. Flat functions answering the
// library's codes 0 to 16 (Adpcm_ErrorText gives their texts).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zarngen {

// The version Adpcm_Init accepts.
constexpr int ADPCM_LIBRARY_VERSION = 180;
constexpr std::size_t APC_HEADER_SIZE = 32;

enum AdpcmCode : int {
    ADPCM_OK = 0,
    ADPCM_WRONG_VERSION = 1,
    ADPCM_NOT_INITIALISED = 2,
    ADPCM_PCM_SIZE_ODD = 3,
    ADPCM_PCM_SIZE_ZERO = 4,
    ADPCM_PCM_SIZE_NULL = 5,
    ADPCM_PCM_NULL = 6,
    ADPCM_FREQUENCY_NULL = 7,
    ADPCM_SIZE_ZERO = 8,
    ADPCM_SIZE_NULL = 9,
    ADPCM_BUFFER_NULL = 10,
    ADPCM_STEREO_NULL = 11,
    ADPCM_STATE_NULL = 12,
    ADPCM_NOT_APC = 13,
    ADPCM_BAD_APC_VERSION = 14,
    ADPCM_UNKNOWN_CODE = 15,
    ADPCM_TEXT_NULL = 16,
};

// The IMA ADPCM tables.
extern const std::int32_t ImaStepTable[89];
extern const std::int32_t ImaIndexTable[8];
// Codes the encoder falls back to while a reconstruction leaves 16 bits.
extern const std::uint8_t ApcOverflowFallback[16];
extern const std::uint8_t ApcUnderflowFallback[16];

// The reconstruction difference of a code at a step.
inline std::int32_t ImaDifference(std::int32_t step, unsigned code) {
    std::int32_t d = step >> 3;
    if (code & 4) d += step;
    if (code & 2) d += step >> 1;
    if (code & 1) d += step >> 2;
    return (code & 8) ? -d : d;
}

// The 4-bit code of a difference at a step.
unsigned ImaQuantize(std::int32_t difference, std::int32_t step);

// Streaming decoder state. `data` .. `end` are the code bytes still to be
// read; the caller may point them at the next piece of the same stream.
struct AdpcmStream {
    std::int32_t stereo = 0;
    const std::uint8_t* data = nullptr;
    std::int32_t toggle = 0; // 1 while the saved byte's low nibble is pending (mono)
    std::uint32_t frequency = 0;
    std::uint32_t total = 0;
    std::uint32_t remaining = 0;
    std::int32_t predictorLeft = 0;
    std::int32_t predictorRight = 0;
    std::int32_t indexLeft = 0;
    std::int32_t indexRight = 0;
    std::int32_t stepLeft = 7;
    std::int32_t stepRight = 7;
    std::uint8_t savedByte = 0;
    const std::uint8_t* end = nullptr;
};

// Encoder state.
struct AdpcmEncodeStream {
    std::int32_t stereo = 0;
    std::uint8_t* out = nullptr;
    std::int32_t toggle = 0;
    std::uint32_t frequency = 0;
    std::uint32_t samplesLeft = 0;
    std::int32_t lastDiffLeft = 0;
    std::int32_t lastDiffRight = 0;
    std::int32_t predictorLeft = 0;
    std::int32_t predictorRight = 0;
    std::int32_t indexLeft = 0;
    std::int32_t indexRight = 0;
    std::int32_t stepLeft = 7;
    std::int32_t stepRight = 7;
    std::uint32_t lastCodeLeft = 0;
    std::uint32_t lastCodeRight = 0;
    std::uint8_t pending = 0;
};

// Every function below answers 2 until Adpcm_Init (180) has succeeded.
int Adpcm_Init(int version);
// Bytes of the image for pcmSize bytes of 16-bit PCM: pcmSize / 4 + 33.
int Adpcm_GetEncodedSize(std::uint32_t pcmSize, std::uint32_t* outSize, int stereo);
int Adpcm_Encode(const std::int16_t* pcm, std::uint32_t pcmSize, std::uint8_t* adpcmBuf,
                 std::uint32_t adpcmSize, std::uint32_t frequency, int stereo);
// The output buffer must hold Adpcm_GetEncodedSize bytes.
int Adpcm_BeginEncodeStream(AdpcmEncodeStream* state, const std::int16_t* pcm, std::uint32_t pcmSize,
                            std::uint8_t* adpcmBuf, std::uint32_t frequency, int stereo);
int Adpcm_EncodeStream(AdpcmEncodeStream* state, const std::int16_t* pcm);
// Reads the header of an image of imageSize bytes; a frequency of 0 is 13.
int Adpcm_ReadHeader(const std::uint8_t* image, std::uint32_t imageSize, std::uint32_t* pcmSize,
                     std::uint32_t* frequency, int* stereo);
// Decodes the image's samples into pcm (Adpcm_ReadHeader's pcmSize bytes);
// samples whose codes lie past imageSize are written as 0.
int Adpcm_Decode(const std::uint8_t* image, std::uint32_t imageSize, std::int16_t* pcm);
int Adpcm_BeginDecodeStream(const std::uint8_t* image, std::uint32_t imageSize, AdpcmStream* state);
// Decodes up to n sample frames into *out and moves *out past them. The
// shortfall is n minus the frames decoded (fewer remained, or the code bytes
// ran out).
int Adpcm_DecodeStream(std::int16_t** out, AdpcmStream* state, std::uint32_t n, std::uint32_t* shortfall);
// Writes "Adpcm Error : <text>" into text (at least 128 bytes).
int Adpcm_ErrorText(int code, char* text);

// Forgets Adpcm_Init (tests).
void Adpcm_ResetLibrary();

} // namespace Zarngen
