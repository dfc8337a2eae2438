/*
 * Encodes small 16-bit pictures in four movie frame types and decodes them back, checking exact
 * results as well as refusals. The encoder takes tightly packed pictures; Surface turns them into
 * pitched byte surfaces with marked margins, which the decoder reads and writes, so one comparison
 * covers pixels and margins alike. A decoder needs Init with the frame size before Decode, and the
 * delta types also need the previous frame. The last test takes a similar route through a
 * FrameDecoder that is looked up from a header.
 */
#include "platform/video/movie_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/video/frame_decoder.h"

using namespace platform;

namespace {

constexpr int W = 37, H = 11;
// A row holds 37 * 2 = 74 bytes of pixels and the pitch is 84, which leaves 10 margin bytes per
// row.
constexpr std::ptrdiff_t PITCH = (W + 5) * 2; // rows wider than the frame

using Pixels = std::vector<std::uint16_t>;

// The same seed gives the same picture. The random part touches only the bits in 0x0F0F; the other
// bits follow from position and seed.
Pixels Picture(unsigned seed) {
    Pixels p(W * H);
    std::mt19937 rng(seed);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            p[y * W + x] = std::uint16_t((x * 997 + y * 31 + seed * 7) ^ (rng() & 0x0F0F));
    return p;
}

// A picture in a pitched surface, its margins filled with a marker.
std::vector<std::uint8_t> Surface(const Pixels& p) {
    std::vector<std::uint8_t> s(PITCH * H, 0xCD);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Low byte first: pixel 0x1234 is stored as 34 12.
            s[y * PITCH + x * 2] = std::uint8_t(p[y * W + x]);
            s[y * PITCH + x * 2 + 1] = std::uint8_t(p[y * W + x] >> 8);
        }
    return s;
}

} // namespace

TEST(MovieCodecTest, EveryTypeRoundTrips) {
    const Pixels previous = Picture(1);
    Pixels next = previous;
    for (int i = 0; i < W * H; i += 13)
        next[i] ^= 0x1234; // scattered changes
    // Pixels 100 to 179 reach from row 2 into row 4, over the row starts at 111 and 148, so a run
    // has to carry on past the margins.
    for (int i = 100; i < 180; ++i)
        next[i] = 0x7777; // a changed stretch across a row end
    const MovieFrameType types[] = {MOVIE_FRAME_RAW, MOVIE_FRAME_ZLIB, MOVIE_FRAME_ZLIB_XOR,
                                    MOVIE_FRAME_RUNS};
    for (const MovieFrameType type : types) {
        const auto payload = EncodeMovieFrame(type, W, H, next.data(), previous.data());
        ASSERT_EQ(payload[0], type);
        CMovieFrameDecoder d;
        ASSERT_TRUE(d.Init(W, H));
        const auto prev = Surface(previous);
        // The target starts with the filler that Surface leaves in the margins, so a decoder that
        // changes a margin byte breaks the equality below.
        std::vector<std::uint8_t> cur(PITCH * H, 0xCD);
        ASSERT_TRUE(d.Decode(payload.data(), payload.size(), prev.data(), cur.data(), PITCH)) << int(type);
        EXPECT_EQ(cur, Surface(next)) << "type " << int(type);
    }
}

TEST(MovieCodecTest, BestChoiceIsSmallAndExact) {
    const Pixels a = Picture(2);
    Pixels b = a;
    // Pixel 5 of a comes from 5 * 997 + 2 * 7 = 4999, or 0x1387. Its bits outside 0x0F0F are
    // 0x1080, so it cannot be 1 already and exactly one pixel changes.
    b[5] = 1;
    const auto key = EncodeMovieFrameBest(W, H, a.data(), nullptr);
    const auto delta = EncodeMovieFrameBest(W, H, b.data(), a.data());
    EXPECT_EQ(key[0], MOVIE_FRAME_ZLIB);
    EXPECT_EQ(delta[0], MOVIE_FRAME_RUNS);
    // Nothing is stored for the unchanged pixels after the last copy, so the payload ends there.
    EXPECT_EQ(delta.size(), 1u + 4 + 2); // skip 5, copy 1, one pixel
    // Identical frames: a run payload of the type byte alone keeps every pixel.
    EXPECT_EQ(EncodeMovieFrame(MOVIE_FRAME_RUNS, W, H, a.data(), a.data()).size(), 1u);
    CMovieFrameDecoder d;
    d.Init(W, H);
    const auto prev = Surface(a);
    // The target holds an unrelated picture, so skipped pixels come out right only if they are
    // taken from prev.
    auto cur = Surface(Picture(9));
    ASSERT_TRUE(d.Decode(delta.data(), delta.size(), prev.data(), cur.data(), PITCH));
    EXPECT_EQ(cur, Surface(b));
}

TEST(MovieCodecTest, DamagedPayloadsAreRefusedWhole) {
    const Pixels previous = Picture(3), next = Picture(4);
    const auto raw = EncodeMovieFrame(MOVIE_FRAME_RAW, W, H, next.data(), previous.data());
    const auto zlib = EncodeMovieFrame(MOVIE_FRAME_ZLIB, W, H, next.data(), previous.data());
    const auto xored = EncodeMovieFrame(MOVIE_FRAME_ZLIB_XOR, W, H, next.data(), previous.data());
    const auto runs = EncodeMovieFrame(MOVIE_FRAME_RUNS, W, H, next.data(), previous.data());
    auto cut = [](std::vector<std::uint8_t> v, std::size_t n) {
        v.resize(v.size() - n);
        return v;
    };
    auto grow = [](std::vector<std::uint8_t> v) {
        v.push_back(0);
        return v;
    };
    auto poke = [](std::vector<std::uint8_t> v, std::size_t at, std::uint8_t value) {
        v[at] = value;
        return v;
    };
    // A run payload that skips past the frame.
    std::vector<std::uint8_t> overrun = {MOVIE_FRAME_RUNS, 0xFF, 0xFF, 0, 0};
    // A copy run longer than its pixels.
    std::vector<std::uint8_t> shortCopy = {MOVIE_FRAME_RUNS, 0, 0, 3, 0, 1, 2};
    // A small frame's zlib stream in a bigger frame.
    const Pixels tiny(W * (H - 1), 5);
    // This stream is intact but unpacks to 37 * 10 pixels, 740 bytes instead of 814, so it has to
    // be refused for its size.
    const auto smallZlib = EncodeMovieFrame(MOVIE_FRAME_ZLIB, W, H - 1, tiny.data(), nullptr);
    // The skip in overrun is 0xFFFF, 65535 pixels against the frame's 407. shortCopy announces 3
    // pixels but carries 2 bytes, which is one.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> payload;
    } cases[] = {
        {"empty", {}},
        {"unknown type", poke(raw, 0, 9)},
        {"raw cut", cut(raw, 1)},
        {"raw long", grow(raw)},
        {"zlib cut", cut(zlib, 3)},
        {"zlib trailing", grow(zlib)},
        {"zlib damaged", poke(zlib, zlib.size() / 2, std::uint8_t(zlib[zlib.size() / 2] ^ 0x55))},
        {"zlib short frame", smallZlib},
        {"xor cut", cut(xored, 5)},
        {"runs cut in a pair", cut(runs, runs.size() > 3 ? 1 : 0)},
        {"runs overrun", overrun},
        {"runs short copy", shortCopy},
    };
    CMovieFrameDecoder d;
    ASSERT_TRUE(d.Init(W, H));
    const auto prev = Surface(previous);
    for (const Case& c : cases) {
        auto cur = Surface(Picture(5));
        // A refused payload must not leave part of a picture behind, so the target is compared
        // with its state before the call.
        const auto before = cur;
        EXPECT_FALSE(d.Decode(c.payload.data(), c.payload.size(), prev.data(), cur.data(), PITCH)) << c.name;
        EXPECT_EQ(cur, before) << c.name;
    }
    // Delta types need the previous frame.
    auto cur = Surface(Picture(5));
    EXPECT_FALSE(d.Decode(runs.data(), runs.size(), nullptr, cur.data(), PITCH));
    // The payload is whole and a previous frame is given, so only the pitch can cause the refusal:
    // 72 bytes against a 74-byte row.
    EXPECT_FALSE(d.Decode(raw.data(), raw.size(), prev.data(), cur.data(), W * 2 - 2)); // pitch below a row
}

TEST(MovieCodecTest, DecoderTableByCodecTag) {
    std::uint8_t header[64] = {};
    std::memcpy(header + 32, MOVIE_CODEC_TAG, 4);
    const FrameDecoder* d = FindFrameDecoder(header);
    ASSERT_NE(d, nullptr);
    // Height comes before width here, and nonzero means success. Depths 15 and 16 are accepted, 8
    // is refused.
    EXPECT_NE(d->init(16, H, W, header), 0);
    EXPECT_EQ(d->init(8, H, W, header), 0);
    const Pixels a = Picture(6);
    const auto payload = EncodeMovieFrame(MOVIE_FRAME_ZLIB, W, H, a.data(), nullptr);
    std::vector<std::uint8_t> cur(PITCH * H, 0xCD);
    // The last init was the refused one, so a successful init has to come before decode.
    ASSERT_NE(d->init(15, H, W, header), 0);
    EXPECT_NE(d->decode(payload.data(), payload.size(), nullptr, cur.data(), PITCH), 0);
    EXPECT_EQ(cur, Surface(a));
    EXPECT_EQ(d->decode(payload.data(), payload.size() - 1, nullptr, cur.data(), PITCH), 0);
    d->cleanup();
    // One flipped bit in the second byte of the tag is enough to make it unknown.
    header[33] ^= 1;
    EXPECT_EQ(FindFrameDecoder(header), nullptr); // an unknown codec has no decoder
    EXPECT_EQ(FindFrameDecoder(nullptr), nullptr);
}
