// The movie frame decoders built into the program, found by the codec tag a
// movie header carries at bytes 32 to 35. No decoder is ever loaded by a name
// taken from a file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct FrameDecoder {
    char tag[4];
    // Prepares the decoder for frames of this size from the movie's 64-byte
    // header; nonzero on success.
    int (*init)(int bitsPerPixel, int height, int width, const std::uint8_t* header);
    // Decodes a payload of length bytes into current from previous (pitch in
    // bytes); nonzero when the frame was decoded, 0 when refused (current
    // then keeps its pixels).
    int (*decode)(const std::uint8_t* payload, std::size_t length, const std::uint8_t* previous,
                  std::uint8_t* current, std::ptrdiff_t pitch);
    void (*cleanup)();
};

// The decoder for a movie header's codec tag, or null for an unknown codec.
const FrameDecoder* FindFrameDecoder(const std::uint8_t* header);
const FrameDecoder* FindFrameDecoderByTag(const char tag[4]);

} // namespace platform
