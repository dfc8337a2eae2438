// The project's movie frame codec: one type byte, then the frame as raw
// pixels (0), zlib of the pixels (1), zlib of their XOR with the previous
// frame (2), or skip and copy runs against the previous frame (3). Pixels are
// 16-bit little-endian words, r5g6b5 (x1r5g5b5 in 15-bit movies), rows top first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct libdeflate_decompressor;

namespace platform {

// The codec's tag in a movie header (bytes 32 to 35).
constexpr char MOVIE_CODEC_TAG[4] = {'B', 'R', 'K', 'V'};

enum MovieFrameType : std::uint8_t {
    MOVIE_FRAME_RAW = 0,
    MOVIE_FRAME_ZLIB = 1,
    MOVIE_FRAME_ZLIB_XOR = 2,
    MOVIE_FRAME_RUNS = 3,
};

// Decodes one payload into current (pitch in bytes; previous has the same
// layout and may be null for types 0 and 1). A damaged payload, or one that
// does not fit the frame, is refused (false) and current keeps its pixels.
// Never reads past length nor writes outside width x height.
class CMovieFrameDecoder {
  public:
    bool Init(int width, int height);
    bool Decode(const std::uint8_t* payload, std::size_t length, const std::uint8_t* previous,
                std::uint8_t* current, std::ptrdiff_t pitch);
    int Width() const { return m_width; }
    int Height() const { return m_height; }

  private:
    struct FreeDecompressor {
        void operator()(libdeflate_decompressor* d) const;
    };

    bool Inflate(const std::uint8_t* data, std::size_t length);
    bool CheckRuns(const std::uint8_t* data, std::size_t length) const;

    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_scratch;
    std::unique_ptr<libdeflate_decompressor, FreeDecompressor> m_inflater;
};

// Encodes a frame (width x height words, rows packed) as the given type;
// previous (same layout) is needed for types 2 and 3.
std::vector<std::uint8_t> EncodeMovieFrame(MovieFrameType type, int width, int height,
                                           const std::uint16_t* current, const std::uint16_t* previous);
// The smallest payload: zlib for a key frame (no previous), else the
// smaller of XOR and runs.
std::vector<std::uint8_t> EncodeMovieFrameBest(int width, int height, const std::uint16_t* current,
                                               const std::uint16_t* previous);

} // namespace platform
