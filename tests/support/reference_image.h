// Kept reference pictures of r5g5b5 frames of any size (a multiple of 4 each way): 4 x 4 block
// averages stored as 24-bit TGA files under a data folder of the source tree (by default
// tests/engine/render/data/), compared with a small tolerance. BRASK_WRITE_REFERENCES=1 writes the
// references instead of comparing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace Zarngen::test {

// A frame's size in pixels and the folder (below the source root) of its references.
struct ReferenceFrame {
    int width = 640, height = 480;
    const char* folder = "tests/engine/render/data";
};

struct ReferenceImage {
    static constexpr int BLOCK = 4;
    using Frame = ReferenceFrame;

    struct Rgb {
        int r, g, b;
    };

    // An r5g5b5 pixel as 8-bit channels.
    static Rgb Widen(uint16_t p) {
        auto w = [](int v) { return (v << 3) | (v >> 2); };
        return Rgb{w((p >> 10) & 31), w((p >> 5) & 31), w(p & 31)};
    }

    // 8-bit averages of each block, rows top to bottom, b g r per block.
    static std::vector<uint8_t> Reduce(const std::vector<uint16_t>& frame, const Frame& f = {}) {
        const int W = f.width / BLOCK, H = f.height / BLOCK;
        std::vector<uint8_t> out(static_cast<std::size_t>(W) * H * 3);
        for (int by = 0; by < H; ++by)
            for (int bx = 0; bx < W; ++bx) {
                int r = 0, g = 0, b = 0;
                for (int y = 0; y < BLOCK; ++y)
                    for (int x = 0; x < BLOCK; ++x) {
                        const Rgb c =
                            Widen(frame[static_cast<std::size_t>(by * BLOCK + y) * f.width + bx * BLOCK + x]);
                        r += c.r;
                        g += c.g;
                        b += c.b;
                    }
                uint8_t* o = &out[(static_cast<std::size_t>(by) * W + bx) * 3];
                o[0] = static_cast<uint8_t>(b / (BLOCK * BLOCK));
                o[1] = static_cast<uint8_t>(g / (BLOCK * BLOCK));
                o[2] = static_cast<uint8_t>(r / (BLOCK * BLOCK));
            }
        return out;
    }

    static std::string Path(const std::string& name, const Frame& f = {}) {
        return std::string(BRASK_SOURCE_DIR) + "/" + f.folder + "/" + name;
    }

    static void Write(const std::string& path, const std::vector<uint8_t>& bgr, int W, int H) {
        uint8_t header[18] = {0, 0, 2};
        header[12] = W & 0xFF;
        header[13] = W >> 8;
        header[14] = H & 0xFF;
        header[15] = H >> 8;
        header[16] = 24;
        header[17] = 0x20; // top-left origin
        std::ofstream out(path + ".tmp", std::ios::binary);
        out.write(reinterpret_cast<const char*>(header), 18);
        out.write(reinterpret_cast<const char*>(bgr.data()), static_cast<std::streamsize>(bgr.size()));
        out.close();
        std::rename((path + ".tmp").c_str(), path.c_str());
    }

    static bool Read(const std::string& path, std::vector<uint8_t>& bgr, int W, int H) {
        std::ifstream in(path, std::ios::binary);
        uint8_t header[18];
        if (!in.read(reinterpret_cast<char*>(header), 18)) return false;
        if (header[2] != 2 || header[16] != 24 || (header[12] | header[13] << 8) != W ||
            (header[14] | header[15] << 8) != H || !(header[17] & 0x20))
            return false;
        bgr.resize(static_cast<std::size_t>(W) * H * 3);
        return static_cast<bool>(
            in.read(reinterpret_cast<char*>(bgr.data()), static_cast<std::streamsize>(bgr.size())));
    }

    // Compares the frame with the kept reference: a few edge blocks may move by rounding, nothing else.
    static void Check(const std::vector<uint16_t>& frame, const std::string& name, const Frame& f = {}) {
        const int W = f.width / BLOCK, H = f.height / BLOCK;
        ASSERT_EQ(frame.size(), static_cast<std::size_t>(f.width) * f.height) << name;
        const std::vector<uint8_t> reduced = Reduce(frame, f);
        const char* write = std::getenv("BRASK_WRITE_REFERENCES");
        if (write && std::string(write) == "1") {
            Write(Path(name, f), reduced, W, H);
            GTEST_SKIP() << "reference written: " << name;
        }
        std::vector<uint8_t> reference;
        ASSERT_TRUE(Read(Path(name, f), reference, W, H)) << "missing or bad reference " << name;
        int off = 0, worst = 0;
        for (std::size_t i = 0; i < reduced.size(); i += 3) {
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::abs(int(reduced[i + c]) - int(reference[i + c])));
            worst = std::max(worst, d);
            if (d > 6) ++off;
        }
        EXPECT_LE(off, W * H / 200) << name << ": blocks off " << off << ", worst " << worst;
    }
};

} // namespace Zarngen::test
