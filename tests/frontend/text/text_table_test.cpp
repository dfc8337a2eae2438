// Text tables: the three length forms, the wide form, and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/archive_stream.h"
#include "engine/core/stream_device.h"
#include "frontend/text/text_table.h"

namespace Brask {
namespace {

using Zarngen::CArchiveStream;
using Zarngen::CMemoryDevice;

// The result and the table are separate answers: after a false return the table may still hold the
// records read before the fault.
bool Read(const std::vector<std::uint8_t>& bytes, TextTable& table) {
    CMemoryDevice device(bytes, "Us.qjt");
    CArchiveStream stream(device, CArchiveStream::Mode::Load);
    return ReadTextTable(stream, table);
}

// Writes the low byte first, so 42 becomes 2A 00 00 00.
void PutInt32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The lengths sit at the limits of the forms: 254 is the longest with one byte, 255 the first with
// 16 bits, 0xFFFD the last, and 0xFFFE the first with 32 bits. A 16-bit 0xFFFE is not free for a
// length because it marks a wide string. The ids are unsorted, and one is negative, to show that
// file order is kept.
TEST(TextTableTest, RoundTripKeepsEveryLengthFormAndFileOrder) {
    TextTable table;
    table.entries = {{300045, std::string(254, 'a'), "menus/Speaker_0102"},
                     {7, std::string(255, 'b'), ""},
                     {-3, std::string(0xFFFE, 'c'), std::string(0xFFFD, 'v')},
                     {1700001, "", ""}};
    const std::vector<std::uint8_t> bytes = TextTableBytes(table);
    // Version 1, count 4, then the first record's one-byte prefix.
    ASSERT_GE(bytes.size(), 11u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 4);
    // The header takes 6 bytes (2 for the version, 4 for the count) and the id 4, so the first
    // text's length is at offset 10.
    EXPECT_EQ(bytes[10], 254);
    // 255 takes 0xFF and a 16-bit length; 0xFFFE takes 0xFF 0xFFFF and 32 bits.
    const std::size_t second = 6 + 4 + 1 + 254 + 1 + 18 + 4;
    // The offset adds up the header, the whole first record and the second id, 288 in all; 18 is
    // the length of the first voice name.
    EXPECT_EQ(bytes[second], 0xFF);
    EXPECT_EQ(bytes[second + 1], 0xFF);
    EXPECT_EQ(bytes[second + 2], 0x00);
    // Skips the 3-byte prefix, 255 characters, the single zero of the empty voice and the third
    // id, which gives 288 + 263 = 551.
    const std::size_t third = second + 3 + 255 + 1 + 4;
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + third, bytes.begin() + third + 7),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}));

    TextTable back;
    ASSERT_TRUE(Read(bytes, back));
    EXPECT_EQ(back.version, 1);
    ASSERT_EQ(back.entries.size(), table.entries.size());
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        EXPECT_EQ(back.entries[i].id, table.entries[i].id);
        EXPECT_EQ(back.entries[i].text, table.entries[i].text);
        EXPECT_EQ(back.entries[i].voice, table.entries[i].voice);
    }
}

TEST(TextTableTest, EmptyTableWritesOnlyTheHeaderAndAnswersFalse) {
    CMemoryDevice device;
    {
        CArchiveStream stream(device, CArchiveStream::Mode::Store);
        EXPECT_FALSE(WriteTextTable(stream, TextTable{}));
        // The stream is closed and gone before the device's bytes are compared, so nothing it
        // might still hold can be missing from them.
        stream.Close();
    }
    // The version and a zero count are written even though the answer is false.
    EXPECT_EQ(device.Bytes(), (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0}));
}

TEST(TextTableTest, WideStringsBecomeTheSingleByteCodePage) {
    // "é€Ω!" in UTF-16: é and € have single-byte forms, Ω has none.
    std::vector<std::uint8_t> bytes{2, 0};
    PutInt32(bytes, 1);
    PutInt32(bytes, 42);
    // 0xFF followed by 0xFFFE marks a wide string, and then the usual length prefix follows. It
    // counts 16-bit units, so 4 stands for 8 bytes.
    bytes.insert(bytes.end(), {0xFF, 0xFE, 0xFF, 4});
    for (std::uint16_t unit : {0x00E9, 0x20AC, 0x03A9, 0x0021}) {
        bytes.push_back(static_cast<std::uint8_t>(unit));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    // The empty voice is a single zero length byte.
    bytes.push_back(0);
    TextTable table;
    ASSERT_TRUE(Read(bytes, table));
    EXPECT_EQ(table.version, 2);
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_EQ(table.entries[0].text, "\xE9\x80?!");
}

TEST(TextTableTest, DamagedFilesKeepTheRecordsBeforeTheFault) {
    TextTable table;
    table.entries = {{1, "one", ""}, {2, "two", "voice2"}, {3, "three", ""}};
    const std::vector<std::uint8_t> good = TextTableBytes(table);
    // The third record is 11 bytes: id, text length, "three" and an empty voice's length. It
    // starts at offset 30 of 41.
    const std::size_t thirdRecord = good.size() - (4 + 1 + 5 + 1);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t kept;
    };
    std::vector<Case> cases;
    cases.push_back({"cut inside the header", {1, 0, 3}, 0});
    // The cut leaves the id, the length and one letter of the third record.
    cases.push_back({"cut inside the third record", {good.begin(), good.begin() + thirdRecord + 6}, 2});
    std::vector<std::uint8_t> longText = good;
    longText[thirdRecord + 4] = 200; // the third text claims more bytes than are left
    cases.push_back({"length beyond the end", longText, 2});
    std::vector<std::uint8_t> hugeCount = good;
    // Byte 5 is the top byte of the count, making it 0x7F000003. Such a count is refused before
    // any record is read, so nothing is kept although three whole records follow; 0x80 below makes
    // it negative with the same result.
    hugeCount[5] = 0x7F;
    cases.push_back({"count beyond the bytes left", hugeCount, 0});
    std::vector<std::uint8_t> negativeCount = good;
    negativeCount[5] = 0x80;
    cases.push_back({"negative count", negativeCount, 0});
    for (const Case& c : cases) {
        TextTable back;
        // The old entry must be gone even after a failed read.
        back.entries = {{99, "old", ""}};
        EXPECT_FALSE(Read(c.bytes, back)) << c.what;
        ASSERT_EQ(back.entries.size(), c.kept) << c.what;
        for (std::size_t i = 0; i < c.kept; ++i)
            EXPECT_EQ(back.entries[i].text, table.entries[i].text) << c.what;
    }
}

} // namespace
} // namespace Brask
