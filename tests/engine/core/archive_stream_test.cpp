// The archive stream's encodings, buffering and end-of-data handling, and
// the plain binary input streams.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/archive_stream.h"
#include "engine/core/binary_stream.h"
#include "engine/core/exception.h"
#include "engine/core/stream_device.h"
#include "platform/system/file_system.h"
#include "tests/support/temp_folder.h"

using namespace Zarngen;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs fn on a fresh storing stream and returns what reached the device. The stream buffers its
// output, so it has to be closed before the bytes are taken.
template <typename Fn> Bytes Store(Fn fn, std::size_t bufferSize = CArchiveStream::DEFAULT_BUFFER_SIZE) {
    CMemoryDevice device;
    {
        CArchiveStream stream(device, CArchiveStream::Mode::Store, bufferSize);
        fn(stream);
        stream.Close();
    }
    return device.Bytes();
}

Bytes Prefix(const Bytes& bytes, std::size_t n) {
    return Bytes(bytes.begin(), bytes.begin() + n);
}

} // namespace

TEST(ArchiveStream, StringLengthPrefixAtEveryBoundary) {
    struct Case {
        std::size_t length;
        Bytes prefix;
    };
    // Lengths up to 254 take one byte. From 255 on, a 0xFF byte precedes a 16-bit length, and from
    // 0xFFFE on, the markers 0xFF and 0xFFFF precede a 32-bit one. 0xFFFE cannot use the 16-bit
    // form, since that value there marks a wide string.
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x12345, {0xFF, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // A distinct last character exposes a text that is shifted or cut by one. The check is
        // needed because back() requires a non-empty string.
        if (!text.empty()) text.back() = 'y';
        Bytes bytes = Store([&](CArchiveStream& s) { s.WriteString(text); });
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
        EXPECT_EQ(Prefix(bytes, c.prefix.size()), c.prefix);

        CMemoryDevice in(bytes);
        CArchiveStream load(in, CArchiveStream::Mode::Load);
        EXPECT_EQ(load.ReadString(), text);
        EXPECT_EQ(load.BytesLeft(), 0u);
    }
}

TEST(ArchiveStream, WideStringsConvertToWindows1252) {
    // 0xFF 0xFFFE marks the wide form; then a length in characters.
    Bytes bytes = {0xFF, 0xFE, 0xFF, 0x05, 'A', 0, 0xE9, 0, 0xAC, 0x20, 0x00, 0x4E, 0x81, 0x00};
    CMemoryDevice in(bytes);
    CArchiveStream load(in, CArchiveStream::Mode::Load);
    // The five 16-bit units are A, U+00E9, U+20AC, U+4E00 and U+0081. The euro sign becomes 0x80,
    // U+4E00 has no Windows-1252 equivalent and becomes a question mark, and U+0081 passes through
    // as the same byte.
    EXPECT_EQ(load.ReadString(), std::string("A\xE9\x80?\x81"));

    // A long wide string uses the 16-bit length after the marker.
    Bytes longForm = {0xFF, 0xFE, 0xFF, 0xFF, 0x00, 0x01};
    // The length byte 0xFF announces the 16-bit length 0x0100, which is 256 characters and
    // therefore 512 bytes of text.
    for (int i = 0; i < 256; ++i)
        longForm.insert(longForm.end(), {'z', 0});
    CMemoryDevice in2(longForm);
    CArchiveStream load2(in2, CArchiveStream::Mode::Load);
    EXPECT_EQ(load2.ReadString(), std::string(256, 'z'));
}

TEST(ArchiveStream, CountEncodingAndArrays) {
    struct Case {
        std::uint32_t count;
        Bytes bytes;
    };
    // Counts have no one-byte form: up to 0xFFFE they take 16 bits, and 0xFFFF announces a 32-bit
    // count. The count 0xFFFF itself therefore has to use the long form.
    const Case cases[] = {
        {0, {0x00, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Bytes bytes = Store([&](CArchiveStream& s) { s.WriteCount(c.count); });
        EXPECT_EQ(bytes, c.bytes);
        CMemoryDevice in(bytes);
        CArchiveStream load(in, CArchiveStream::Mode::Load);
        EXPECT_EQ(load.ReadCount(), c.count);
    }

    const Bytes byteArray(70000, 0x5A);
    const std::vector<std::uint32_t> words = {1, 0xDEADBEEF, 0};
    const std::vector<std::string> strings = {"", "DATAS\\Level1", std::string(300, 'q')};
    Bytes bytes = Store([&](CArchiveStream& s) {
        s.WriteByteArray(byteArray);
        s.WriteWordArray(words);
        s.WriteStringList(strings);
    });
    // 70000 is 0x11170, too big for 16 bits, so the array starts with the marker and then 70 11 01
    // 00.
    EXPECT_EQ(Prefix(bytes, 6), (Bytes{0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}));
    CMemoryDevice in(bytes);
    CArchiveStream load(in, CArchiveStream::Mode::Load);
    EXPECT_EQ(load.ReadByteArray(), byteArray);
    EXPECT_EQ(load.ReadWordArray(), words);
    EXPECT_EQ(load.ReadStringList(), strings);
}

TEST(ArchiveStream, ScalarsAreLittleEndianAcrossBufferRefills) {
    // A 16-byte buffer makes every value cross refills and flushes.
    auto write = [](CArchiveStream& s) {
        // One round writes 1+2+2+4+4+4+8+4 = 29 bytes. As 29 and 16 share no factor, twenty rounds
        // start at every offset modulo 16, so the buffer's edge falls at many different places
        // within the fields.
        for (int i = 0; i < 20; ++i) {
            s.WriteUInt8(0xAB);
            s.WriteInt16(-2);
            s.WriteUInt16(0x1234);
            s.WriteInt32(-100000);
            s.WriteUInt32(0x89ABCDEF);
            s.WriteFloat(1.5f);
            s.WriteDouble(-0.25);
            s.WriteTime(0x3A000000);
        }
    };
    Bytes bytes = Store(write, 16);
    ASSERT_EQ(bytes.size(), 20u * 29u);
    // The low byte comes first: -100000 is 0xFFFE7960 and gives 60 79 FE FF, and 1.5f is
    // 0x3FC00000 and gives 00 00 C0 3F.
    EXPECT_EQ(Prefix(bytes, 29),
              (Bytes{0xAB, 0xFE, 0xFF, 0x34, 0x12, 0x60, 0x79, 0xFE, 0xFF, 0xEF, 0xCD, 0xAB, 0x89, 0x00, 0x00,
                     0xC0, 0x3F, 0,    0,    0,    0,    0,    0,    0xD0, 0xBF, 0x00, 0x00, 0x00, 0x3A}));
    EXPECT_EQ(Store(write), bytes);

    CMemoryDevice in(bytes);
    CArchiveStream load(in, CArchiveStream::Mode::Load, 16);
    for (int i = 0; i < 20; ++i) {
        // Position counts the bytes handed to the caller, not those already fetched into the
        // buffer, so round i starts at 29 times i.
        EXPECT_EQ(load.Position(), std::uint64_t(i) * 29);
        EXPECT_EQ(load.ReadUInt8(), 0xAB);
        EXPECT_EQ(load.ReadInt16(), -2);
        EXPECT_EQ(load.ReadUInt16(), 0x1234);
        EXPECT_EQ(load.ReadInt32(), -100000);
        EXPECT_EQ(load.ReadUInt32(), 0x89ABCDEFu);
        EXPECT_EQ(load.ReadFloat(), 1.5f);
        EXPECT_EQ(load.ReadDouble(), -0.25);
        EXPECT_EQ(load.ReadTime(), 0x3A000000u);
    }
    EXPECT_THROW(load.ReadUInt8(), CException);
}

TEST(ArchiveStream, ReadingPastTheEndRaisesWithoutAllocating) {
    // Each input claims more than it holds.
    const Bytes cases[] = {
        {},                                         // nothing at all
        {0x05, 'a', 'b'},                           // string of 5, 2 present
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, // 2 GB string
        {0xFF, 0xFE, 0xFF, 0x03, 'a', 0},           // wide string cut short
        {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF},       // two wide markers
    };
    for (const Bytes& bytes : cases) {
        CMemoryDevice in(bytes);
        CArchiveStream load(in, CArchiveStream::Mode::Load);
        // In the last input the first marker makes the string wide and only a length may follow,
        // so a second marker is refused as well.
        EXPECT_THROW(load.ReadString(), CException);
    }
    // 0xFFFF and then 0xFFFFFFFF claim 4294967295 elements with three bytes left. As words they
    // would take four times as many bytes, a size that no longer fits in 32 bits.
    const Bytes hugeCount = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3};
    for (int kind = 0; kind < 3; ++kind) {
        CMemoryDevice in(hugeCount);
        CArchiveStream load(in, CArchiveStream::Mode::Load);
        if (kind == 0) {
            EXPECT_THROW(load.ReadByteArray(), CException);
        } else if (kind == 1) {
            EXPECT_THROW(load.ReadWordArray(), CException);
        } else {
            EXPECT_THROW(load.ReadStringList(), CException);
        }
    }
}

TEST(ArchiveStream, FileDeviceRoundTripAndErrorsNameTheFile) {
    brask_test::TempFolder folder;
    const auto path = folder.Path() / "level.qj~";
    {
        platform::CFile file;
        ASSERT_TRUE(file.OpenWrite(path));
        CFileDevice device(file);
        CArchiveStream stream(device, CArchiveStream::Mode::Store);
        stream.WriteString("QJCODEV2.4");
        stream.WriteByteArray(Bytes(10000, 7));
        stream.Close();
    }
    platform::CFile file;
    ASSERT_TRUE(file.OpenRead(path));
    CFileDevice device(file);
    CArchiveStream load(device, CArchiveStream::Mode::Load);
    EXPECT_EQ(load.ReadString(), "QJCODEV2.4");
    EXPECT_EQ(load.ReadByteArray(), Bytes(10000, 7));
    try {
        load.ReadUInt32();
        FAIL() << "no exception";
    } catch (const CException& e) {
        EXPECT_NE(std::string(e.what()).find("level.qj~"), std::string::npos) << e.what();
    }
}

TEST(BinaryStream, MemoryStreamReadsSeeksAndStopsAtTheEnd) {
    const Bytes bytes = {1, 2, 3, 4, 5, 6};
    CMemoryInputStream in(bytes);
    char buf[4] = {};
    ASSERT_TRUE(in.read(buf, 4));
    EXPECT_EQ(buf[3], 4);
    EXPECT_EQ(in.tellg(), 4);
    in.seekg(1, std::ios::beg);
    ASSERT_TRUE(in.read(buf, 2));
    EXPECT_EQ(buf[0], 2);
    in.seekg(-1, std::ios::end);
    EXPECT_EQ(in.get(), 6);
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
    EXPECT_TRUE(in.eof());

    CMemoryInputStream cut(bytes.data(), 3);
    EXPECT_FALSE(cut.read(buf, 4));
    EXPECT_EQ(cut.gcount(), 3);
    // The failed read left the stream in an error state, in which seekg would fail anyway.
    // Clearing it makes the next check depend on the position alone, 10 in a stream of 3 bytes.
    cut.clear();
    EXPECT_FALSE(cut.seekg(10, std::ios::beg));
}

TEST(BinaryStream, FileStreamOpensBinaryFilesAndDataPaths) {
    brask_test::TempFolder folder;
    // The explicit length keeps the zero bytes, which would otherwise end the C string, and the CR
    // LF pair shows whether the file is read untranslated.
    folder.Write("DATAS/OBJECTS/Box.db", std::string("\xFF\0\0\0\r\n", 6));
    CFileInputStream in(folder.Path() / "DATAS/OBJECTS/Box.db");
    ASSERT_TRUE(in.IsOpen());
    char buf[6];
    ASSERT_TRUE(in.read(buf, 6));
    EXPECT_EQ(buf[4], '\r');

    platform::SetRootFolder(platform::PathRoot::Data, folder.Path());
    CFileInputStream data;
    // The file was written as DATAS/OBJECTS/Box.db, so both the separators and the letter case
    // have to be matched loosely.
    EXPECT_TRUE(data.OpenData("datas\\objects\\BOX.DB"));
    EXPECT_FALSE(CFileInputStream().OpenData("datas/objects/none.db"));
    EXPECT_FALSE(CFileInputStream(folder.Path() / "none").IsOpen());
    // The root folder outlives this test while the temporary folder does not, so it is reset here.
    platform::SetRootFolder(platform::PathRoot::Data, {});
}
