// Decodes arbitrary bytes as a movie frame payload into a small frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/video/movie_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte picks the frame size, the rest is the payload.
    const int width = 1 + data[0] % 64, height = 1 + data[0] / 64 * 7;
    const std::ptrdiff_t pitch = width * 2 + 6;
    std::vector<uint8_t> previous(size_t(pitch) * height, 0x5A), current(size_t(pitch) * height, 0xA5);
    platform::CMovieFrameDecoder decoder;
    if (!decoder.Init(width, height)) return 0;
    std::vector<uint8_t> payload(data + 1, data + size);
    decoder.Decode(payload.data(), payload.size(), previous.data(), current.data(), pitch);
    return 0;
}
