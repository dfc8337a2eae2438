// The hnm6 movie tool: writing from TGA frames and a WAV, then listing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/image/memory_image.h"
#include "engine/image/tga.h"
#include "media/movie/hnm_file.h"
#include "media/movie/video_settings.h"
#include "platform/audio/audio_wave.h"
#include "platform/system/file_system.h"
#include "tests/support/temp_folder.h"

using namespace Zarngen;

namespace {

// Runs the built hnm6 program on generated input. Wav makes the sound and WriteFrame the pictures;
// the first test writes a three-frame movie twice, compares the files, opens one with the engine's
// reader and checks the tool's listing. The second test passes unsuitable input and expects a
// nonzero status.
const std::string kTool = std::string(BRASK_BINARY_DIR) + "/tools/hnm6/hnm6";

int RunTool(const std::string& args) {
    return std::system((kTool + " " + args).c_str());
}

std::string Q(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

// Stereo at 22050 Hz, stored as IMA ADPCM.
std::string Wav(std::size_t frames) {
    // Samples alternate left and right. The channels use different frequencies and opposite signs,
    // so they do not carry the same signal.
    std::vector<std::int16_t> pcm;
    for (std::size_t i = 0; i < frames; ++i) {
        pcm.push_back(std::int16_t(8000 * std::sin(double(i) * 0.05)));
        pcm.push_back(std::int16_t(-8000 * std::sin(double(i) * 0.07)));
    }
    const auto bytes = platform::EncodeWav(pcm, 2, 22050, platform::WavEncoding::ImaAdpcm);
    return std::string(bytes.begin(), bytes.end());
}

// Draws red bands 16 pixels wide that shift by 8 pixels per shade, with green growing by row and
// blue equal to shade. At x 100, y 3, shade 1, red is 108 / 16 = 6 and green 12, so the pixel is
// 6144 + 384 + 1 = 6529. Shade must stay below 32 or it spills into green.
void WriteFrame(const std::filesystem::path& path, int shade) {
    std::vector<std::uint16_t> pixels(512 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 512; ++x)
            pixels[y * 512 + x] = std::uint16_t(((x + shade * 8) / 16 % 32) << 10 | (y * 4) << 5 | shade);
    CMemoryImage image(512, 8, PixelFormatFromId(PF_R5G5B5), pixels.data());
    std::ofstream out(path, std::ios::binary);
    // A failed ASSERT leaves only this function, not the calling test, and needs the void return
    // type.
    ASSERT_TRUE(WriteTga(out, image));
}

} // namespace

TEST(Hnm6Tool, WritesReproduciblyAndLists) {
    brask_test::TempFolder folder;
    // At 15 frames a second, one movie frame lasts 22050 / 15 = 1470 sample pairs, so this is
    // sound for exactly three frames.
    const auto wav = folder.Write("sound.wav", Wav(22050 / 15 * 3));
    std::string frames;
    for (int i = 0; i < 3; ++i) {
        const auto f = folder.Path() / ("f" + std::to_string(i) + ".tga");
        WriteFrame(f, i);
        frames += " " + Q(f);
    }
    const auto a = folder.Path() / "a.hnm", b = folder.Path() / "b.hnm";
    ASSERT_EQ(RunTool("write " + Q(a) + " " + Q(wav) + frames), 0);
    // Naming 15 explicitly must give the same bytes as the default rate.
    ASSERT_EQ(RunTool("write --fps 15 " + Q(b) + " " + Q(wav) + frames), 0);
    EXPECT_EQ(platform::ReadWholeFile(a), platform::ReadWholeFile(b));

    CHnmFile movie;
    ASSERT_EQ(movie.Open(a, CVideoSettings{}), 0);
    EXPECT_EQ(movie.FrameCount(), 3u);
    EXPECT_EQ(movie.Channels(), 2);
    EXPECT_EQ(movie.Rate(), 22050);
    movie.Close();

    const auto listing = folder.Path() / "listing.txt";
    ASSERT_EQ(RunTool("list " + Q(a) + " > " + Q(listing)), 0);
    const std::string text = platform::ReadWholeFile(listing).value_or("");
    EXPECT_NE(text.find("512x8, 16 bits, 3 frames"), std::string::npos) << text;
    EXPECT_NE(text.find("sound stereo 22050 Hz"), std::string::npos) << text;
    // The first expected sound chunk is 32 + 32 * 1470 = 47072 bytes. The 1470-byte one matches a
    // single movie frame: two 4-bit ADPCM samples make one byte per pair.
    EXPECT_NE(text.find("  AA " + std::to_string(32 + 32 * 1470) + " bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("  AA 1470 bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("  IV "), std::string::npos) << text;
    EXPECT_NE(text.find("frame 2:"), std::string::npos) << text;
}

TEST(Hnm6Tool, RefusesBadInput) {
    brask_test::TempFolder folder;
    const auto odd = folder.Path() / "odd.tga";
    {
        std::vector<std::uint16_t> pixels(300 * 4);
        CMemoryImage image(300, 4, PixelFormatFromId(PF_R5G5B5), pixels.data());
        // The stream closes at the end of this block, so the picture is fully on disk before the
        // tool reads it.
        std::ofstream out(odd, std::ios::binary);
        WriteTga(out, image);
    }
    const auto out = folder.Path() / "x.hnm";
    EXPECT_NE(RunTool("write " + Q(out) + " - " + Q(odd) + " 2>/dev/null"), 0); // width 300
    // A refused write must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_NE(RunTool("write " + Q(out) + " " + Q(odd) + " " + Q(odd) + " 2>/dev/null"), 0); // not a WAVE
    const auto junk = folder.Write("junk.hnm", std::string(80, 'j'));
    EXPECT_NE(RunTool("list " + Q(junk) + " 2>/dev/null"), 0);
    EXPECT_NE(RunTool("bogus 2>/dev/null"), 0);
}
