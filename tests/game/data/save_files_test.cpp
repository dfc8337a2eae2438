// The save header and thumbnail bytes, and the field encodings the saves and
// level streams share.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/archive_stream.h"
#include "engine/core/stream_device.h"
#include "game/data/level_state_stream.h"
#include "game/data/save_files.h"

using namespace Brask;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the write callback on a storing stream and returns the bytes it left in memory. The device
// is declared outside the block because the stream holds on to it and has to be closed and gone
// before the bytes are read.
template <typename F> Bytes Stored(F write) {
    Zarngen::CMemoryDevice device;
    {
        Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Store);
        write(stream);
        stream.Close();
    }
    return device.Bytes();
}

// The picture travels through the global SaveThumbnail, not through the record, so the test fills
// it before storing and spoils it before loading.
TEST(SaveHeader, HeaderAndThumbnailBytes) {
    SaveHeaderRecord header;
    header.label = "Show 1";
    header.spare = "never written";
    header.playTime = 7385.0;
    SaveThumbnail.pixels.fill(0);
    SaveThumbnail.pixels[0] = 0xF800;     // red, top left
    SaveThumbnail.pixels[16383] = 0x001F; // blue, bottom right
    const Bytes bytes = Stored([&](Zarngen::CArchiveStream& s) { SerializeSaveHeader(s, header); });
    // The head is 20 bytes: a four-byte number low byte first, the label as a length byte and six
    // letters, a zero length where the spare string would be, then the play time as an eight-byte
    // double. 7385.0 is 0x40BCD90000000000, hence the closing D9 BC 40.
    const Bytes head = {0x00, 0x10, 0x00, 0x00, 6,    'S',  'h',  'o',  'w',  ' ',
                        '1',  0,    0x00, 0x00, 0x00, 0x00, 0x00, 0xD9, 0xBC, 0x40};
    ASSERT_EQ(bytes.size(), head.size() + THUMBNAIL_BYTES);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);
    // Pixels are two bytes, low byte first: 0xF800 opens the picture as 00 F8, and 0x001F closes
    // it as 1F 00.
    EXPECT_EQ(bytes[head.size()], 0x00);
    EXPECT_EQ(bytes[head.size() + 1], 0xF8);
    EXPECT_EQ(bytes[bytes.size() - 2], 0x1F);
    EXPECT_EQ(bytes[bytes.size() - 1], 0x00);

    // Read back: the spare string is dropped, the picture comes back.
    SaveThumbnail.pixels.fill(7);
    Zarngen::CMemoryDevice device(bytes, "header");
    Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Load);
    SaveHeaderRecord read;
    SerializeSaveHeader(stream, read);
    EXPECT_EQ(read.label, "Show 1");
    EXPECT_EQ(read.spare, "");
    EXPECT_EQ(read.playTime, 7385.0);
    EXPECT_EQ(SaveThumbnail.pixels[0], 0xF800);
    // The 7 filled in before the load would still be here if loading did not overwrite the pixels.
    EXPECT_EQ(SaveThumbnail.pixels[1], 0);
    EXPECT_EQ(SaveThumbnail.pixels[16383], 0x001F);
}

// The node sits at x 1 under a parent at x 10, so the stored position must be 11, measured from
// the root and not from the parent.
TEST(SaveEncodings, AScaleOfZeroReadsAsOneAndTransformsAreWorldPlacements) {
    Zarngen::CTransform parent;
    parent.SetPosition(*Zarngen::RootTransform, Zarngen::CVector3{10.0f, 0.0f, 0.0f});
    Zarngen::CTransform node(parent, Zarngen::CVector3{1.0f, 2.0f, 3.0f}, Zarngen::CQuaternion{0, 0, 0, 1},
                             0.0f);
    const Bytes bytes = Stored([&](Zarngen::CArchiveStream& s) { SerializeTransform(s, node); });
    // Eight four-byte floats: three for position, four for rotation, one for scale.
    ASSERT_EQ(bytes.size(), 32u);
    Zarngen::CMemoryDevice device(bytes, "transform");
    Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Load);
    Zarngen::CTransform read;
    SerializeTransform(stream, read);
    Zarngen::CVector3 p{};
    read.GetPosition(p, *Zarngen::RootTransform);
    EXPECT_FLOAT_EQ(p.x, 11.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    float scale = 0.0f;
    read.GetScale(scale, *Zarngen::RootTransform);
    EXPECT_FLOAT_EQ(scale, 1.0f);
}

TEST(SaveEncodings, TagsAndStringsOutOfBoundsAreRefused) {
    // The wrong tag has the same length as the expected one and differs in its last letter, so
    // comparing lengths would not catch it.
    const Bytes tag = Stored([](Zarngen::CArchiveStream& s) { s.WriteString("TabHerp"); });
    Zarngen::CMemoryDevice device(tag, "tag");
    Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Load);
    EXPECT_THROW(SerializeTag(stream, "TabHero"), std::runtime_error);

    // The stream itself accepts 152 characters when storing; the refusal comes from the limit
    // passed to the bounded read.
    const Bytes text = Stored([](Zarngen::CArchiveStream& s) { s.WriteString(std::string(152, 'x')); });
    Zarngen::CMemoryDevice textDevice(text, "text");
    Zarngen::CArchiveStream textStream(textDevice, Zarngen::CArchiveStream::Mode::Load);
    EXPECT_THROW(ReadBoundedString(textStream, GLOBAL_TAG_LIMIT, "tags"), std::runtime_error);
}

} // namespace
