// Golden bytes of the level files, script files and trajectory files.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/data/level_files_writer.h"
#include "game/data/script_file.h"
#include "game/data/trajectory_writer.h"

using namespace Brask;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Compares the output of the level, script and trajectory writers with fixed bytes and offsets, so
// a change of layout shows up without a reader being involved. Int32At and FloatAt copy four bytes
// out of a buffer; memcpy is used because offsets such as 11 or 22 are not aligned. They use the
// byte order of the host, and the expected files are little-endian. Neither checks its bounds, so
// the tests assert the size of the buffer before they read from it.
std::int32_t Int32At(const Bytes& bytes, std::size_t at) {
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Copies the bits without a numeric conversion. The values compared with it, such as 0.75 and 1.5,
// have exact binary forms, so plain equality works.
float FloatAt(const Bytes& bytes, std::size_t at) {
    float value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

} // namespace

TEST(IndexListWriter, EmptyAndOneName) {
    EXPECT_EQ(WriteIndexList({}), (Bytes{0x00, 0x00}));
    const std::vector<std::string> main{"Main"};
    // A 16-bit count comes first, lowest byte first, then for each name a length byte and its
    // characters without a terminator: 01 00, 04, "Main".
    EXPECT_EQ(WriteIndexList(main), (Bytes{0x01, 0x00, 0x04, 0x4D, 0x61, 0x69, 0x6E}));
}

TEST(LevelConfigWriter, MinimalConfigurationIs67Bytes) {
    LevelDescription level;
    level.List(LevelList::Script) = {"Main"};
    level.List(LevelList::Vars) = {"v0"};
    const Bytes cfg = LevelFilesWriter::WriteConfig(level);
    // 67 is 11 for the version with its length byte, 4 for the once flags, 12 x 4 for the counts
    // and 4 for the door sounds. The assertion stops the test before the reads below could leave
    // the buffer.
    ASSERT_EQ(cfg.size(), 67u);
    const Bytes version{0x0A, 'Q', 'J', 'C', 'O', 'D', 'E', 'V', '2', '.', '4'};
    EXPECT_TRUE(std::equal(version.begin(), version.end(), cfg.begin()));
    EXPECT_EQ(Int32At(cfg, 11), 0); // once flags
    EXPECT_EQ(Int32At(cfg, 15), 1); // scripts
    // The ninth count has index 8, and 15 + 4 x 8 = 47.
    EXPECT_EQ(Int32At(cfg, 47), 1); // variables, the ninth count
    EXPECT_EQ(Int32At(cfg, 63), 0); // door sound capacity
}

TEST(LevelConfigWriter, CountsFollowTheConfigurationOrderNotTheListOrder) {
    // List i gets i + 1 names, so every count tells which list it came from.
    LevelDescription level;
    for (int i = 0; i < LEVEL_LIST_COUNT; ++i)
        level.lists[i].assign(i + 1, "n" + std::to_string(i));
    level.onceFlagCount = 7;
    level.doorSoundCapacity = 3;
    const Bytes cfg = LevelFilesWriter::WriteConfig(level);
    ASSERT_EQ(cfg.size(), 67u);
    // scripts, GEN, samples, trajectories, characters, zones, action points,
    // character action points, variables, rooms, zone files, objects.
    const int expected[LEVEL_LIST_COUNT] = {2, 1, 5, 3, 4, 6, 11, 12, 7, 8, 9, 10};
    EXPECT_EQ(Int32At(cfg, 11), 7);
    // Count k lies at 15 + 4k. At k = 2, offset 23, the value 5 means list 4, since list i holds i
    // + 1 names.
    for (int k = 0; k < LEVEL_LIST_COUNT; ++k)
        EXPECT_EQ(Int32At(cfg, 15 + 4 * k), expected[k]) << "count " << k;
    // 15 + 4 x 12 = 63, directly behind the twelfth count.
    EXPECT_EQ(Int32At(cfg, 63), 3);
}

TEST(LevelFilesWriter, WritesTwelveListsThenTheConfigurationUnderTheLevelFolder) {
    LevelDescription level;
    level.List(LevelList::Script) = {"Main"};
    const auto files = LevelFilesWriter::WriteAll(3, level);
    ASSERT_EQ(files.size(), 13u);
    EXPECT_EQ(files[0].first, "DATAS\\Level3\\Level3GenIndex.lst");
    EXPECT_EQ(files[1].first, "DATAS\\Level3\\Level3ScriptIndex.lst");
    // The content is compared with WriteIndexList, whose own bytes are fixed by the test further
    // up.
    EXPECT_EQ(files[1].second, WriteIndexList(level.List(LevelList::Script)));
    // The variable list ends in .dbg, unlike the other lists checked here, which end in .lst.
    EXPECT_EQ(files[6].first, "DATAS\\Level3\\Level3VarsIndex.dbg");
    EXPECT_EQ(files[11].first, "DATAS\\Level3\\Level3CharacterActionPointIndex.lst");
    EXPECT_EQ(files[12].first, "DATAS\\Level3\\Level3.cfg");
}

TEST(ScriptFileWriter, MainLoopIs38Bytes) {
    // Nine words give 2 + 9 x 4 = 38 bytes. 32785 is 0x8011 and is stored as 11 80 00 00; -3 is
    // stored in two's complement as FD FF FF FF.
    const std::int32_t words[] = {14, 32785, 0, 0, 10, 42, 66, 67, -3};
    const Bytes bytes = WriteScriptFile(words);
    const Bytes expected{0x09, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x11, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00,
                         0x42, 0x00, 0x00, 0x00, 0x43, 0x00, 0x00, 0x00, 0xFD, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(bytes, expected);
}

TEST(TrajectoryWriter, TwoKeysAre482BytesWithTheirFieldsInPlace) {
    TrajectoryWriter writer;
    // The initializer gives x, y, z, w, while the file stores w first. A w of 2 is no unit
    // quaternion, so the test also shows that the writer does not normalise.
    writer.AddKey(Zarngen::CQuaternion{0.0f, 0.0f, 0.0f, 2.0f});
    writer.AddKey(Zarngen::CQuaternion{0.25f, 0.5f, 0.75f, 1.5f});
    const Bytes bytes = writer.Bytes();
    // 306 bytes come before the keys and each key takes 88, so two keys end at 482.
    ASSERT_EQ(bytes.size(), 482u);
    EXPECT_EQ(Int32At(bytes, 22), 1006);
    EXPECT_EQ(Int32At(bytes, 286), 2);
    // w, x, y, z of each key at bytes 64 to 79 of the key.
    EXPECT_EQ(FloatAt(bytes, 306 + 64), 2.0f);
    // The second key starts at 394 and its rotation at 458. Its four values all differ, so swapped
    // components would be noticed.
    const std::size_t second = 306 + 88 + 64;
    EXPECT_EQ(FloatAt(bytes, second), 1.5f);
    EXPECT_EQ(FloatAt(bytes, second + 4), 0.25f);
    EXPECT_EQ(FloatAt(bytes, second + 8), 0.5f);
    EXPECT_EQ(FloatAt(bytes, second + 12), 0.75f);
    // Every other byte is 0.
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The four ranges are the two integers and the two rotations checked above.
        const bool field = (i >= 22 && i < 26) || (i >= 286 && i < 290) || (i >= 306 + 64 && i < 306 + 80) ||
                           (i >= 306 + 88 + 64 && i < 306 + 88 + 80);
        // Stray bytes are counted, so a wrong layout gives one failure instead of hundreds.
        if (!field && bytes[i] != 0) ++nonZero;
    }
    EXPECT_EQ(nonZero, 0u);
}
