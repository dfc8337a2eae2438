/*
 * Looks up a movie's frame decoder by the four tag bytes in its header and adapts the table's
 * entry to a single process-wide CMovieFrameDecoder. Init must succeed before frames can be
 * decoded, and init, decode and cleanup each hold the mutex while they touch that shared decoder.
 */
#include "platform/video/frame_decoder.h"

#include <cstring>
#include <mutex>

#include "platform/video/movie_codec.h"

namespace platform {

namespace {

// One decoder is in use per process, as the player loads one at a time.
std::mutex g_decoderMutex;
CMovieFrameDecoder g_decoder;

int InitProject(int bitsPerPixel, int height, int width, const std::uint8_t* header) {
    if (bitsPerPixel != 15 && bitsPerPixel != 16) return 0;
    if (header && std::memcmp(header + 32, MOVIE_CODEC_TAG, 4) != 0) return 0;
    std::lock_guard lock(g_decoderMutex);
    // The table's signature puts height before width, while the decoder takes width first.
    return g_decoder.Init(width, height) ? 1 : 0;
}

int DecodeProject(const std::uint8_t* payload, std::size_t length, const std::uint8_t* previous,
                  std::uint8_t* current, std::ptrdiff_t pitch) {
    std::lock_guard lock(g_decoderMutex);
    return g_decoder.Decode(payload, length, previous, current, pitch) ? 1 : 0;
}

void CleanupProject() {
    std::lock_guard lock(g_decoderMutex);
    g_decoder = CMovieFrameDecoder{};
}

const FrameDecoder DECODERS[] = {
    {{MOVIE_CODEC_TAG[0], MOVIE_CODEC_TAG[1], MOVIE_CODEC_TAG[2], MOVIE_CODEC_TAG[3]},
     InitProject,
     DecodeProject,
     CleanupProject},
};

} // namespace

const FrameDecoder* FindFrameDecoderByTag(const char tag[4]) {
    for (const FrameDecoder& d : DECODERS)
        if (std::memcmp(d.tag, tag, 4) == 0) return &d;
    return nullptr;
}

const FrameDecoder* FindFrameDecoder(const std::uint8_t* header) {
    if (!header) return nullptr;
    // Reads bytes 32 to 35, so the header must hold at least 36 bytes.
    return FindFrameDecoderByTag(reinterpret_cast<const char*>(header + 32));
}

} // namespace platform
