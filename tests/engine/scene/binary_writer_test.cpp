/*
 * Pins down the byte layout of the basic .db values by writing them to memory and comparing the
 * bytes, and checks the matching readers on hand-made input. Strings and lists start with a
 * four-byte count, low byte first, and the reader tests also check how much input is left, because
 * a wrong amount would shift each value that follows. Counts larger than the remaining data have
 * to end in an exception.
 */
#include "engine/scene/binary_writer.h"

#include <gtest/gtest.h>

#include "engine/core/exception.h"
#include "tests/support/db_fixture.h"

namespace Zarngen {
namespace {

using test::DbBytes;
using test::StreamOf;
using Bytes = std::vector<std::uint8_t>;

// Runs the given writer on a fresh in-memory output and returns its bytes, so each expectation
// sees just its own value.
template <class F> Bytes Written(F write) {
    test::ByteOutput out;
    write(out);
    return out.Bytes();
}

TEST(DbPrimitives, WrittenBytes) {
    // The count includes the closing zero, so even an empty text has a count of 1 and takes five
    // bytes.
    EXPECT_EQ(Written([](auto& o) { WriteDbString(o, ""); }), (Bytes{1, 0, 0, 0, 0}));
    EXPECT_EQ(Written([](auto& o) { WriteDbString(o, "ab"); }), (Bytes{3, 0, 0, 0, 'a', 'b', 0}));
    EXPECT_EQ(Written([](auto& o) {
                  WriteValue(o, DbPlane{0, 0, 1, -2.5f});
              }),
              (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0x20, 0xC0}));
    EXPECT_EQ(Written([](auto& o) { WriteDbList(o, std::vector<std::uint16_t>{}); }), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(Written([](auto& o) {
                  WriteDbList(o, std::vector<std::uint16_t>{0x102, 0x304});
              }),
              (Bytes{2, 0, 0, 0, 2, 1, 4, 3}));
    EXPECT_EQ(Written([](auto& o) { WriteDbMagic(o); }), (Bytes{0xFF, 0, 0, 0}));
    EXPECT_EQ(Written([](auto& o) { WriteValue(o, std::int16_t{-2}); }), (Bytes{0xFE, 0xFF}));
    EXPECT_EQ(Written([](auto& o) { WriteValue(o, 1.0); }).size(), 8u);
    EXPECT_EQ(Written([](auto& o) { WriteValue(o, CMatrix3{}); }).size(), 36u);
    EXPECT_EQ(Written([](auto& o) { WriteValue(o, DbAxisBox{}); }).size(), 24u);
}

TEST(DbPrimitives, StringsReadBackAndConsumeAllStoredBytes) {
    struct Case {
        Bytes stored;
        std::string expected;
        std::size_t consumed;
    } cases[] = {
        {{1, 0, 0, 0, 0}, "", 5},
        {{0, 0, 0, 0}, "", 4},                        // n = 0
        {{4, 0, 0, 0, 'a', 0, 'b', 0}, "a", 8},       // zero before the last byte
        {{3, 0, 0, 0, 'x', 'y', 'z'}, "xyz", 7},      // no zero at all
        {{3, 0, 0, 0, 0xE9, 0x80, 0}, "\xE9\x80", 7}, // bytes kept as they are
    };
    for (const Case& c : cases) {
        Bytes bytes = c.stored;
        // One extra byte after the string shows whether the reader stops in the right place:
        // exactly this byte must remain.
        bytes.push_back(0x55);
        auto in = StreamOf(bytes);
        // Old text in the target must be gone afterwards, also when the stored count is 0.
        std::string s = "previous";
        ReadDbString(in, s);
        EXPECT_EQ(s, c.expected);
        EXPECT_EQ(in.Remaining(), bytes.size() - c.consumed);
    }
}

TEST(DbPrimitives, ListsReplaceTheirDestination) {
    // An empty list followed by one with two entries. The first read has to clear the old contents
    // and leave the stream at the second count.
    Bytes bytes{0, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0};
    auto in = StreamOf(bytes);
    std::vector<std::uint32_t> list{1, 2, 3};
    ReadDbList(in, list);
    EXPECT_TRUE(list.empty());
    ReadDbList(in, list);
    EXPECT_EQ(list, (std::vector<std::uint32_t>{7, 8}));
    EXPECT_EQ(in.Remaining(), 0u);

    DbBytes strings;
    strings.Strings({"one", "", "three"});
    auto in2 = StreamOf(strings.bytes);
    std::vector<std::string> names{"old"};
    ReadDbList(in2, names);
    EXPECT_EQ(names, (std::vector<std::string>{"one", "", "three"}));
}

TEST(DbPrimitives, MagicIsSkippedWhateverItHolds) {
    Bytes bytes{0x12, 0x34, 0x56, 0x78, 9};
    auto in = StreamOf(bytes);
    SkipDbMagic(in);
    EXPECT_EQ(in.Remaining(), 1u);
}

TEST(DbPrimitives, OrientedBoxRoundTripRecomputesRadius) {
    OrientedBox box{};
    box.centre = CVector3{1, 2, 3};
    box.axis[0] = CVector3{1, 0, 0};
    box.axis[1] = CVector3{0, 1, 0};
    box.axis[2] = CVector3{0, 0, 1};
    box.halfExtent[0] = 3;
    box.halfExtent[1] = 4;
    box.halfExtent[2] = 0;
    // A wrong radius on purpose. It is not stored, and the reader computes it from the half
    // extents: the root of 9 + 16 + 0 is 5.
    box.radius = 99;
    Bytes bytes = Written([&](auto& o) { WriteDbOrientedBox(o, box); });
    // 15 floats: nine for the axes, three for the half extents and three for the centre.
    ASSERT_EQ(bytes.size(), 60u);
    float extent1;
    // Copied out byte by byte because a float at this place in a byte buffer need not be aligned.
    std::memcpy(&extent1, bytes.data() + 40, 4);
    EXPECT_EQ(extent1, 4.0f);
    auto in = StreamOf(bytes);
    OrientedBox back{};
    ReadDbOrientedBox(in, back);
    EXPECT_EQ(back.radius, 5.0f);
    EXPECT_EQ(back.centre.z, 3.0f);
    EXPECT_EQ(back.axis[2].z, 1.0f);
    EXPECT_EQ(back.halfExtent[1], 4.0f);
}

TEST(DbPrimitives, ClaimsBeyondTheStreamAreRejected) {
    const Bytes cases[] = {
        {5, 0, 0, 0, 'a', 'b'},   // string longer than the data
        {0xFF, 0xFF, 0xFF, 0xFF}, // huge string length
        {1, 0},                   // cut inside the count
    };
    for (const Bytes& b : cases) {
        auto in = StreamOf(b);
        std::string s;
        EXPECT_THROW(ReadDbString(in, s), CException);
    }
    // Claims 0x7FFFFFFF vectors with four bytes behind the count, so the claim has to be refused
    // instead of leading to a huge allocation.
    Bytes list{0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
    auto in = StreamOf(list);
    std::vector<CVector3> v;
    // Written out as a try block so that the message can be checked too; FAIL covers a read that
    // returns without throwing.
    try {
        ReadDbList(in, v);
        FAIL();
    } catch (const CException& e) {
        EXPECT_STREQ(e.what(), "Load, invalid .db file");
    }
    Bytes strings{0xFF, 0xFF, 0xFF, 0xFF};
    auto in2 = StreamOf(strings);
    std::vector<std::string> names;
    EXPECT_THROW(ReadDbList(in2, names), CException);
}

} // namespace
} // namespace Zarngen
