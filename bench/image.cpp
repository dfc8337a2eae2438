// Conversion kernels and TGA decoding on the sizes the game uses.
#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>
#include <string>

#include "engine/image/blit.h"
#include "engine/image/mip_image.h"
#include "engine/image/tga.h"

using namespace Zarngen;

namespace {

// Times image copies between pixel formats, with and without a key test, and the decoding of a
// run-length TGA picture. The copy cases fill their source once with a fixed pattern and then
// convert it into the same destination again and again. The TGA case generates its file in memory
// and parses it from a new stream in each iteration. The copies report pixels per second, the
// decoder file bytes.
void FillPattern(CImage& image) {
    // Whole bytes per pixel are assumed, which holds for formats of 16, 24 and 32 bits. A 256 x
    // 256 image of 32 bits has 262,144 bytes, of which the first 16,384 end up zero.
    const size_t bytes = size_t(image.width) * image.height * (image.format.bitsPerPixel / 8);
    // The multiplication binds tighter than the shift, and the cast keeps the low byte of the
    // result: i = 1 gives 324027, stored as 187.
    for (size_t i = 0; i < bytes; ++i)
        image.bits[i] = uint8_t(i * 2654435761u >> 13);
    // Some black pixels so the key test matches now and then.
    std::memset(image.bits, 0, bytes / 16);
}

void KeyedCopy(benchmark::State& state, uint32_t sourceId, uint32_t destinationId, uint32_t w, uint32_t h) {
    CMipImage source(w, h, PixelFormatFromId(sourceId), 0, 1);
    CMipImage destination(w, h, PixelFormatFromId(destinationId), 0, 1);
    FillPattern(source);
    for (auto _ : state) {
        CopyImageKeyed(destination, source, 0);
        benchmark::DoNotOptimize(destination.bits);
        // Makes the compiler treat the written pixels as read, so it cannot drop the copy.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

void BM_CopyImageKeyed_A8R8G8B8_To_A4R4G4B4_256(benchmark::State& state) {
    KeyedCopy(state, PF_A8R8G8B8, PF_A4R4G4B4, 256, 256);
}
void BM_CopyImageKeyed_R8G8B8_To_R5G6B5_256(benchmark::State& state) {
    KeyedCopy(state, PF_R8G8B8, PF_R5G6B5, 256, 256);
}

void BM_CopyImage_R5G6B5_To_R5G5B5_1024x768(benchmark::State& state) {
    CMipImage source(1024, 768, PixelFormatFromId(PF_R5G6B5), 0, 1);
    CMipImage destination(1024, 768, PixelFormatFromId(PF_R5G5B5), 0, 1);
    FillPattern(source);
    for (auto _ : state) {
        CopyImage(destination, source);
        benchmark::DoNotOptimize(destination.bits);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024 * 768);
}

// A 1024 x 1024 32-bit run-length picture: runs of 1 to 40 pixels, repeat and raw packets mixed.
std::string RunLengthPicture() {
    // A TGA header has 18 bytes. Type 10 is run-length true colour, both sizes are 0x0400 = 1024
    // with the low byte first, and 0x28 means 8 alpha bits and a top-left origin.
    std::string file(18, '\0');
    file[2] = 10;
    file[12] = 0x00;
    file[13] = 0x04;
    file[14] = 0x00;
    file[15] = 0x04;
    file[16] = 32;
    file[17] = 0x28;
    size_t left = 1024 * 1024;
    uint32_t seed = 1;
    while (left) {
        seed = seed * 1103515245u + 12345u;
        // Capping by left makes the packets add up to exactly 1,048,576 pixels. The limit of 40 is
        // well within the 128 that a packet's 7-bit count can hold.
        const size_t n = std::min<size_t>(left, 1 + (seed >> 16) % 40);
        if (seed & 0x100) {
            // The high bit marks a repeat packet and the rest is the count less one: 40 pixels
            // give 0xA7, followed by a single pixel. A raw packet of 40 starts with 0x27 and
            // carries all 40.
            file += char(0x80 | (n - 1));
            file.append(reinterpret_cast<const char*>(&seed), 4);
        } else {
            file += char(n - 1);
            for (size_t i = 0; i < n; ++i) {
                const uint32_t v = seed + uint32_t(i) * 977u;
                file.append(reinterpret_cast<const char*>(&v), 4);
            }
        }
        left -= n;
    }
    return file;
}

void BM_ReadTga_RunLength_1024x1024(benchmark::State& state) {
    const std::string file = RunLengthPicture();
    CMipImage image(1024, 1024, PixelFormatFromId(PF_A8R8G8B8), 0, 1);
    for (auto _ : state) {
        // Reading uses up the stream, so each iteration needs a new one; copying the file into it
        // is part of the time.
        std::istringstream stream(file);
        TgaHeader header;
        ReadTgaHeader(stream, header);
        benchmark::DoNotOptimize(ReadTga(stream, header, image));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

} // namespace

BENCHMARK(BM_CopyImageKeyed_A8R8G8B8_To_A4R4G4B4_256);
BENCHMARK(BM_CopyImageKeyed_R8G8B8_To_R5G6B5_256);
BENCHMARK(BM_CopyImage_R5G6B5_To_R5G5B5_1024x768);
BENCHMARK(BM_ReadTga_RunLength_1024x1024);
