/*
 * Packs and unpacks movie frames of 16-bit pixels; a payload is one type byte followed by raw
 * pixels, a zlib stream of them, a zlib stream of their XOR with the previous frame, or skip and
 * copy runs. The encoders keep no state, while the decoder holds the frame size, an inflater and a
 * one-frame scratch buffer that Init must set up before Decode. Decode checks or inflates the
 * payload before it writes the first pixel, so a refused frame leaves the target as it was.
 */
#include "platform/video/movie_codec.h"

#include <algorithm>
#include <cstring>

#include <libdeflate.h>

namespace platform {

namespace {

std::uint16_t Get16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

std::vector<std::uint8_t> PixelBytes(int width, int height, const std::uint16_t* pixels) {
    const std::size_t n = std::size_t(width) * height;
    std::vector<std::uint8_t> bytes(n * 2);
    std::uint8_t* out = bytes.data();
    for (std::size_t i = 0; i < n; ++i) {
        // Low byte first whatever the host's byte order: 0x1234 is stored as 34 12, which Get16
        // reads back.
        out[i * 2] = std::uint8_t(pixels[i]);
        out[i * 2 + 1] = std::uint8_t(pixels[i] >> 8);
    }
    return bytes;
}

std::vector<std::uint8_t> Deflate(std::uint8_t type, const std::vector<std::uint8_t>& raw) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    if (!c) return {};
    // One byte more than the worst case for this input size, to hold the type in front of the
    // stream.
    std::vector<std::uint8_t> out(1 + libdeflate_zlib_compress_bound(c, raw.size()));
    out[0] = type;
    const std::size_t size =
        libdeflate_zlib_compress(c, raw.data(), raw.size(), out.data() + 1, out.size() - 1);
    libdeflate_free_compressor(c);
    if (size == 0) return {};
    out.resize(1 + size);
    return out;
}

// Skip and copy runs, each count below 65536.
std::vector<std::uint8_t> EncodeRuns(std::size_t n, const std::uint16_t* current,
                                     const std::uint16_t* previous) {
    // At most one 4-byte pair per pixel besides the pixels themselves.
    std::vector<std::uint8_t> out(1 + n * 6);
    std::uint8_t* o = out.data();
    *o++ = MOVIE_FRAME_RUNS;
    auto put16 = [&o](std::size_t v) {
        o[0] = std::uint8_t(v);
        o[1] = std::uint8_t(v >> 8);
        o += 2;
    };
    std::size_t i = 0;
    while (i < n) {
        std::size_t skip = 0;
        while (i + skip < n && skip < 65535 && current[i + skip] == previous[i + skip])
            ++skip;
        if (i + skip == n) break; // the rest keeps the previous pixels
        // After a skip below 65535 the next pixel differs, so copy becomes at least 1. After a
        // full skip it may stay 0, and the next round goes on skipping; either way i advances.
        std::size_t copy = 0;
        // A copy run ends at a stretch of three equal pixels, which is cheaper skipped.
        while (i + skip + copy < n && copy < 65535) {
            const std::size_t k = i + skip + copy;
            // A new pair costs 4 bytes and a copied pixel 2, so skipping two pixels only breaks
            // even while three save 2 bytes. The k + 2 < n test keeps the look-ahead inside the
            // frame.
            if (current[k] == previous[k] && k + 2 < n && current[k + 1] == previous[k + 1] &&
                current[k + 2] == previous[k + 2])
                break;
            ++copy;
        }
        // If only pixel 4 of pixels 0 to 9 changed, this writes skip 4, copy 1 and that pixel, 7
        // bytes with the type; the last five get no pair.
        put16(skip);
        put16(copy);
        for (std::size_t k = 0; k < copy; ++k)
            put16(current[i + skip + k]);
        i += skip + copy;
    }
    out.resize(std::size_t(o - out.data()));
    return out;
}

} // namespace

void CMovieFrameDecoder::FreeDecompressor::operator()(libdeflate_decompressor* d) const {
    libdeflate_free_decompressor(d);
}

bool CMovieFrameDecoder::Init(int width, int height) {
    // Keeps the scratch buffer within 32 MiB (4096 x 4096 x 2). A refused size leaves the former
    // one in force.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return false;
    if (!m_inflater) m_inflater.reset(libdeflate_alloc_decompressor());
    if (!m_inflater) return false;
    m_width = width;
    m_height = height;
    m_scratch.assign(std::size_t(width) * height * 2, 0);
    return true;
}

// The whole payload must be one zlib stream of exactly one frame.
bool CMovieFrameDecoder::Inflate(const std::uint8_t* data, std::size_t length) {
    std::size_t in = 0, out = 0;
    const auto rc = libdeflate_zlib_decompress_ex(m_inflater.get(), data, length, m_scratch.data(),
                                                  m_scratch.size(), &in, &out);
    // libdeflate also reports success when the stream ends before the input does or yields less
    // than the buffer holds, so both counts must match; otherwise scratch bytes of an earlier
    // frame could pass as pixels.
    return rc == LIBDEFLATE_SUCCESS && in == length && out == m_scratch.size();
}

// Walks the pairs without touching pixels, which is why the run loop in Decode needs no bounds
// checks. Pairs may cover less than the frame, and an empty list is valid.
bool CMovieFrameDecoder::CheckRuns(const std::uint8_t* p, std::size_t length) const {
    const std::size_t n = std::size_t(m_width) * m_height;
    std::size_t at = 0, pixel = 0;
    while (at < length) {
        if (length - at < 4) return false;
        const std::size_t skip = Get16(p + at), copy = Get16(p + at + 2);
        at += 4;
        if (pixel + skip + copy > n || (length - at) / 2 < copy) return false;
        pixel += skip + copy;
        at += copy * 2;
    }
    return true;
}

bool CMovieFrameDecoder::Decode(const std::uint8_t* payload, std::size_t length, const std::uint8_t* previous,
                                std::uint8_t* current, std::ptrdiff_t pitch) {
    if (!payload || length < 1 || !current || m_width == 0) return false;
    const std::size_t rowBytes = std::size_t(m_width) * 2;
    // A negative pitch serves frames stored bottom row first, but its magnitude must cover a row.
    // Previous and current share the same pitch.
    if (pitch < std::ptrdiff_t(rowBytes) && pitch > -std::ptrdiff_t(rowBytes)) return false;
    const std::uint8_t type = payload[0];
    const std::uint8_t* data = payload + 1;
    const std::size_t size = length - 1;
    switch (type) {
    case MOVIE_FRAME_RAW:
        if (size != m_scratch.size()) return false;
        for (int y = 0; y < m_height; ++y)
            std::memcpy(current + y * pitch, data + y * rowBytes, rowBytes);
        return true;
    case MOVIE_FRAME_ZLIB:
        if (!Inflate(data, size)) return false;
        for (int y = 0; y < m_height; ++y)
            std::memcpy(current + y * pitch, m_scratch.data() + y * rowBytes, rowBytes);
        return true;
    case MOVIE_FRAME_ZLIB_XOR:
        if (!previous || !Inflate(data, size)) return false;
        for (int y = 0; y < m_height; ++y) {
            const std::uint8_t* d = m_scratch.data() + y * rowBytes;
            const std::uint8_t* s = previous + y * pitch;
            std::uint8_t* o = current + y * pitch;
            // XOR undoes itself: 0x30 before and 0x04 stored give 0x34. Each byte is read before
            // it is written, so previous may be current.
            for (std::size_t x = 0; x < rowBytes; ++x)
                o[x] = std::uint8_t(s[x] ^ d[x]);
        }
        return true;
    case MOVIE_FRAME_RUNS: {
        if (!previous || !CheckRuns(data, size)) return false;
        std::size_t at = 0;
        int x = 0, y = 0;
        // Copies count pixels from src (row-major, pitch apart) into current at (x, y).
        auto fromPrevious = [&](std::size_t count) {
            while (count > 0) {
                const std::size_t run = std::min<std::size_t>(count, std::size_t(m_width - x));
                // When decoding in place the pixels are already there, and memcpy must not get
                // overlapping ranges.
                if (previous != current)
                    std::memcpy(current + y * pitch + x * 2, previous + y * pitch + x * 2, run * 2);
                count -= run;
                x += int(run);
                if (x == m_width) x = 0, ++y;
            }
        };
        auto fromPayload = [&](std::size_t count) {
            while (count > 0) {
                const std::size_t run = std::min<std::size_t>(count, std::size_t(m_width - x));
                std::memcpy(current + y * pitch + x * 2, data + at, run * 2);
                at += run * 2;
                count -= run;
                x += int(run);
                if (x == m_width) x = 0, ++y;
            }
        };
        while (at < size) {
            const std::size_t skip = Get16(data + at), copy = Get16(data + at + 2);
            at += 4;
            fromPrevious(skip);
            fromPayload(copy);
        }
        // In a 4 x 2 frame, skip 3 and copy 2 end at x = 1, y = 1, so (2 - 1) * 4 - 1 = 3 pixels
        // are left to take from previous. A fully covered frame ends at x = 0, y = m_height, which
        // gives 0.
        fromPrevious(std::size_t(m_height - y) * m_width - x);
        return true;
    }
    default:
        return false;
    }
}

std::vector<std::uint8_t> EncodeMovieFrame(MovieFrameType type, int width, int height,
                                           const std::uint16_t* current, const std::uint16_t* previous) {
    const std::size_t n = std::size_t(width) * height;
    switch (type) {
    case MOVIE_FRAME_RAW: {
        std::vector<std::uint8_t> out{MOVIE_FRAME_RAW};
        const auto raw = PixelBytes(width, height, current);
        out.insert(out.end(), raw.begin(), raw.end());
        return out;
    }
    case MOVIE_FRAME_ZLIB:
        return Deflate(MOVIE_FRAME_ZLIB, PixelBytes(width, height, current));
    case MOVIE_FRAME_ZLIB_XOR: {
        std::vector<std::uint16_t> x(n);
        // Reads previous untested, as the runs encoder does, so both types need a whole previous
        // frame. Unchanged pixels become zeros, which compress well.
        for (std::size_t i = 0; i < n; ++i)
            x[i] = std::uint16_t(current[i] ^ previous[i]);
        return Deflate(MOVIE_FRAME_ZLIB_XOR, PixelBytes(width, height, x.data()));
    }
    case MOVIE_FRAME_RUNS:
        return EncodeRuns(n, current, previous);
    }
    return {};
}

std::vector<std::uint8_t> EncodeMovieFrameBest(int width, int height, const std::uint16_t* current,
                                               const std::uint16_t* previous) {
    if (!previous) return EncodeMovieFrame(MOVIE_FRAME_ZLIB, width, height, current, nullptr);
    auto runs = EncodeMovieFrame(MOVIE_FRAME_RUNS, width, height, current, previous);
    auto xored = EncodeMovieFrame(MOVIE_FRAME_ZLIB_XOR, width, height, current, previous);
    // An unchanged frame is a lone type byte as runs, and equal sizes go to runs too.
    return runs.size() <= xored.size() ? runs : xored;
}

} // namespace platform
