/*
 * Checks the movie settings record: its defaults, its saved form and the limits put on loaded
 * counts. Several tests save a CVideoSettings to a temporary folder and load it into a second
 * object, then compare fields or raw bytes. The defaults are shared by the whole process and one
 * test replaces them, so the fixture puts them back after each test; without that, the later
 * expectation of 64 reader blocks would depend on test order.
 */
#include "media/movie/video_settings.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "platform/system/file_system.h"
#include "tests/support/temp_folder.h"

using namespace Zarngen;

namespace {

class VideoSettingsTest : public ::testing::Test {
  protected:
    void TearDown() override { ResetDefaultVideoSettings(); }
    brask_test::TempFolder folder;
};

// Builds word i from four bytes, lowest first, whatever the byte order of the host. The cast to an
// unsigned byte stops a char such as 0xFF from being sign-extended over the higher bytes. The
// caller must make sure that i * 4 + 3 lies inside the string.
std::uint32_t WordAt(const std::string& bytes, std::size_t i) {
    std::uint32_t v = 0;
    for (int b = 0; b < 4; ++b)
        v |= std::uint32_t(std::uint8_t(bytes[i * 4 + b])) << (8 * b);
    return v;
}

} // namespace

TEST_F(VideoSettingsTest, DefaultsAndFlatCreate) {
    CVideoSettings* s = VideoSettings_Create();
    EXPECT_EQ(s->readerBlocks, 64);
    EXPECT_EQ(s->readerBlockKB, 8);
    EXPECT_FLOAT_EQ(s->frameRate, 15.0f);
    EXPECT_EQ(s->skipLateFrames, 1);
    EXPECT_EQ(s->playSound, 1);
    EXPECT_EQ(s->soundSegments, 8);
    EXPECT_EQ(s->soundBufferChunks, 2);
    EXPECT_EQ(s->frameSurfaces, 2);
    EXPECT_EQ(s->fullScreen, 0);
    s->readerBlocks = 5;
    s->fullScreen = 1;
    // From here on SetDefaults gives readerBlocks 5 instead of 64. fullScreen is 1 in s, yet t
    // keeps its own 7.
    VideoSettings_MakeDefault(s);
    CVideoSettings t;
    t.fullScreen = 7;
    t.SetDefaults();
    EXPECT_EQ(t.readerBlocks, 5);
    EXPECT_EQ(t.fullScreen, 7); // not part of the defaults
    VideoSettings_Free(s);
}

TEST_F(VideoSettingsTest, GoldenFileInWordOrder) {
    CVideoSettings s;
    // Each saved word gets its own value: words 0..17 (11 skipped) are 100 + index.
    s.readerBlocks = 100;
    s.readerBlockKB = 101;
    s.readerPriority = 102;
    s.frameRate = 12.5f;
    s.soundFrameRate = 14.0f;
    s.hasSound = 105;
    s.waitVerticalBlank = 106;
    s.reservedWord7 = 107;
    s.skipLateFrames = 108;
    s.pauseRequested = 109;
    s.bltWait = 110;
    s.fullScreen = 111;
    s.playSound = 112;
    // Breaks the 100 + index pattern because 113 would exceed the limit of 64 segments and come
    // back changed.
    s.soundSegments = 13;
    s.soundBufferChunks = 114;
    s.pcmQueueBlocks = 115;
    s.videoQueueBlocks = 116;
    s.frameSurfaces = 117;
    const auto path = folder.Path() / "video.cfg";
    ASSERT_EQ(s.SaveToFile(path), 1);
    const auto bytes = platform::ReadWholeFile(path);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 68u);
    // File order differs from the order of assignment above: playSound follows waitVerticalBlank,
    // and reservedWord7, bltWait, skipLateFrames and pauseRequested close the file. 17 words of 4
    // bytes make the 68 bytes.
    const std::uint32_t expected[17] = {100,
                                        101,
                                        102,
                                        std::bit_cast<std::uint32_t>(12.5f),
                                        std::bit_cast<std::uint32_t>(14.0f),
                                        105,
                                        106,
                                        112,
                                        13,
                                        114,
                                        115,
                                        116,
                                        117,
                                        107,
                                        110,
                                        108,
                                        109};
    for (std::size_t i = 0; i < 17; ++i)
        EXPECT_EQ(WordAt(*bytes, i), expected[i]) << "word " << i;

    CVideoSettings back;
    back.fullScreen = 1;
    back.LoadFromFile(path);
    EXPECT_EQ(back.SavedWords(), s.SavedWords());
    EXPECT_EQ(back.fullScreen, 1); // never written, kept in memory
}

TEST_F(VideoSettingsTest, ShortFileKeepsTheWordsItLacks) {
    std::string bytes(8, '\0');
    bytes[0] = 3;  // readerBlocks
    bytes[4] = 16; // readerBlockKB
    // Eleven bytes hold two whole words and three bytes of a third. Those are 0x7f, so a partial
    // read would change readerPriority.
    const auto path = folder.Write("short.cfg", bytes + std::string(3, '\x7f'));
    CVideoSettings s;
    s.frameSurfaces = 5;
    s.readerPriority = 1;
    s.LoadFromFile(path);
    EXPECT_EQ(s.readerBlocks, 3);
    EXPECT_EQ(s.readerBlockKB, 16);
    EXPECT_EQ(s.readerPriority, 1); // the cut third word is not read
    EXPECT_EQ(s.frameSurfaces, 5);
}

TEST_F(VideoSettingsTest, LoadedCountsAreClamped) {
    CVideoSettings bad;
    bad.frameSurfaces = 1;
    bad.soundSegments = 0;
    bad.readerBlocks = 0;
    bad.readerBlockKB = 5000;
    const auto path = folder.Path() / "bad.cfg";
    ASSERT_EQ(bad.SaveToFile(path), 1);
    CVideoSettings s;
    s.LoadFromFile(path);
    EXPECT_EQ(s.frameSurfaces, 2);
    EXPECT_EQ(s.soundSegments, 1);
    EXPECT_EQ(s.readerBlocks, 1);
    EXPECT_EQ(s.readerBlockKB, 1024);
    bad.soundSegments = 65;
    ClampVideoSettings(bad);
    EXPECT_EQ(bad.soundSegments, 64);
}

TEST_F(VideoSettingsTest, MissingFileGivesDefaultsAndUnwritableAnswersMinusOne) {
    CVideoSettings s;
    // The 9 must give way to 64: unlike a short file, a missing one resets the field.
    s.readerBlocks = 9;
    s.LoadFromFile(folder.Path() / "none.cfg");
    EXPECT_EQ(s.readerBlocks, 64);
    EXPECT_EQ(s.SaveToFile(folder.Path() / "no" / "such" / "folder.cfg"), -1);
    EXPECT_EQ(VideoSettings_SaveToFile(&s, nullptr), -1);
}
