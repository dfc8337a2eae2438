// TGA reading and writing.
#include "engine/image/tga.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/image/blit.h"
#include "engine/image/mip_image.h"

namespace Zarngen {

namespace {

// Reads TGA streams into images the caller supplies and writes images back out as uncompressed
// true-colour files. Reading runs strictly forward: the header read also consumes the id field,
// then the colour map has to be consumed exactly once, then the pixels follow. ReadTga skips the
// map itself for types 2 and 10 only, so for types 1 and 9 the caller must load or skip it first.
// No pixel conversion happens on reading, so the image's pixel size has to match the file's. Both
// writers share one routine that converts through a temporary copy.
uint16_t Word(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

void PutWord(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Returns the bytes actually delivered, which may be fewer than asked; callers compare the count
// instead of testing the stream state.
size_t ReadBytes(std::istream& stream, void* out, size_t count) {
    if (count == 0) return 0;
    stream.read(static_cast<char*>(out), std::streamsize(count));
    return size_t(stream.gcount());
}

void Skip(std::istream& stream, size_t count) {
    if (count) stream.ignore(std::streamsize(count));
}

// Rounds bits up to whole bytes: a 15-bit entry gives (15 + 7) / 8 = 2, a size of 0 gives 0.
uint32_t EntryBytes(const TgaHeader& h) {
    return (uint32_t(h.colorMapEntrySize) + 7) / 8;
}

// Decided by the image type alone; colorMapType is not consulted, since a true-colour file may
// carry a map too.
bool IsColorMapped(const TgaHeader& h) {
    return h.imageType == 1 || h.imageType == 9;
}

// Moves the stream to the first pixel byte: 256 entries of 24 bits skip 768 bytes.
void SkipColorMap(std::istream& stream, const TgaHeader& h) {
    Skip(stream, size_t(h.colorMapLength) * EntryBytes(h));
}

// Run-length packets into a zero-filled block; decoding stops at the block end or the stream end.
void DecodeRunLength(std::istream& stream, uint8_t* block, size_t total, uint32_t pixelBytes) {
    // Decoding works on the stream buffer directly, so the stream state is checked once here; a
    // stream that has already failed leaves the block zero.
    std::streambuf* buffer = stream.good() ? stream.rdbuf() : nullptr;
    if (!buffer) return;
    const auto eof = std::char_traits<char>::eof();
    size_t pos = 0;
    while (pos < total) {
        const auto packet = buffer->sbumpc();
        if (packet == eof) break;
        // The low seven bits hold the pixel count less one, the top bit the packet kind: 0x83 is
        // one pixel repeated 4 times, 0x03 is 4 literal pixels.
        const size_t count = (size_t(packet) & 0x7F) + 1;
        if (packet & 0x80) {
            uint8_t pixel[4];
            // ReadTga limits pixelBytes to 1..4, so the pixel fits the array. A pixel cut short is
            // dropped whole and its place stays zero.
            if (buffer->sgetn(reinterpret_cast<char*>(pixel), pixelBytes) < std::streamsize(pixelBytes))
                break;
            // A run may cross row ends, as the block is continuous. The total is a multiple of
            // pixelBytes, so testing pos before each copy is enough to stay inside the block.
            for (size_t k = 0; k < count && pos < total; ++k, pos += pixelBytes)
                std::memcpy(block + pos, pixel, pixelBytes);
        } else {
            // A literal packet longer than the remaining space is clipped; bytes that arrive
            // before the stream ends are kept.
            const size_t want = std::min(count * pixelBytes, total - pos);
            const size_t got =
                size_t(buffer->sgetn(reinterpret_cast<char*>(block + pos), std::streamsize(want)));
            pos += got;
            if (got < want) break;
        }
    }
    // Buffer calls do not touch the stream's state, so the early end is recorded by hand.
    if (pos < total) stream.setstate(std::ios::eofbit);
}

} // namespace

bool ReadTgaHeader(std::istream& stream, TgaHeader& header) {
    uint8_t raw[TGA_HEADER_SIZE] = {};
    const bool complete = ReadBytes(stream, raw, TGA_HEADER_SIZE) == TGA_HEADER_SIZE;
    header.idLength = raw[0];
    header.colorMapType = raw[1];
    header.imageType = raw[2];
    // Two-byte fields are little-endian: the bytes 0x40 0x01 give 320.
    header.colorMapFirst = Word(raw + 3);
    header.colorMapLength = Word(raw + 5);
    header.colorMapEntrySize = raw[7];
    header.xOrigin = Word(raw + 8);
    header.yOrigin = Word(raw + 10);
    header.width = Word(raw + 12);
    header.height = Word(raw + 14);
    header.pixelDepth = raw[16];
    header.descriptor = raw[17];
    // Leaves the stream at the colour map, or at the pixels when there is none.
    if (complete) Skip(stream, header.idLength);
    return complete;
}

CPixelFormat TgaImageFormat(const TgaHeader& header) {
    switch (header.pixelDepth) {
    case 8:
        return PixelFormatFromId(PF_PALETTE8);
    case 15:
    case 16:
        // For 16-bit pixels the header's colour map field, not the image type, picks the format.
        return PixelFormatFromId(header.colorMapType != 0 ? PF_PALETTE16 : PF_R5G5B5);
    case 24:
        return PixelFormatFromId(PF_R8G8B8);
    case 32:
        return PixelFormatFromId(PF_A8R8G8B8);
    default:
        return CPixelFormat{};
    }
}

CPixelFormat TgaColorMapFormat(const TgaHeader& header) {
    switch (header.colorMapEntrySize) {
    case 8:
        return PixelFormatFromId(PF_R3G3B2);
    case 15:
    case 16:
        return PixelFormatFromId(PF_R5G5B5);
    case 24:
        return PixelFormatFromId(PF_R8G8B8);
    case 32:
        return PixelFormatFromId(PF_A8R8G8B8);
    default:
        return CPixelFormat{};
    }
}

bool ReadTgaColorMap(std::istream& stream, const TgaHeader& header, CImage& palette) {
    // Succeeds with the stream untouched, so that ReadTga can still skip a true-colour file's map.
    if (!IsColorMapped(header)) return true;
    const uint32_t entryBytes = EntryBytes(header);
    if (header.colorMapFirst > header.colorMapLength) return false;
    if (entryBytes < 1 || entryBytes > 4 || palette.format.bitsPerPixel != entryBytes * 8) return false;
    // A palette without bits has capacity 0: the map is still consumed but nothing is stored.
    const uint64_t capacity = palette.bits ? uint64_t(palette.width) * palette.height : 0;
    // The whole map is read before any entry is stored, so the stream reaches the pixels even when
    // the palette is too small.
    std::vector<uint8_t> entries(size_t(header.colorMapLength) * entryBytes, 0);
    ReadBytes(stream, entries.data(), entries.size());
    for (uint32_t k = 0; k < header.colorMapLength; ++k) {
        const uint64_t index = uint64_t(header.colorMapFirst) + k;
        // With first 16, length 256 and a 256-entry palette, entries 0 to 239 are stored and the
        // last 16 dropped.
        if (index >= capacity) break;
        std::memcpy(palette.bits + index * entryBytes, entries.data() + size_t(k) * entryBytes, entryBytes);
    }
    return true;
}

bool ReadTga(std::istream& stream, const TgaHeader& header, CImage& image) {
    const uint8_t type = header.imageType;
    if (type != 1 && type != 2 && type != 9 && type != 10) return false;
    const uint32_t pixelBytes = (uint32_t(header.pixelDepth) + 7) / 8;
    // These checks come before any read, so a rejected header leaves both stream and image as they
    // were. A 15-bit file needs a 16-bit image.
    if (pixelBytes < 1 || pixelBytes > 4 || image.format.bitsPerPixel != pixelBytes * 8) return false;
    const int64_t pitchPixels = image.pitch < 0 ? -int64_t(image.pitch) : int64_t(image.pitch);
    if (header.width > image.width || header.height > image.height || header.width > pitchPixels)
        return false;
    if ((type == 2 || type == 10) && header.colorMapType != 0) SkipColorMap(stream, header);
    // Must precede the bits test: an empty picture succeeds even in an image without memory.
    if (header.width == 0 || header.height == 0) return true;
    if (!image.bits) return false;

    const size_t fileRow = size_t(pixelBytes) * header.width;
    const std::ptrdiff_t imageRow = image.RowBytes();
    const bool topFirst = (header.descriptor & TGA_TOP_ROW_FIRST) != 0;
    // Maps a file row to its image row. In a bottom-up file of height 4, file row 0 lands in row
    // 3. The header's height is used, so a smaller picture sits in the image's first rows.
    auto row = [&](uint32_t fileRowIndex) {
        const uint32_t y = topFirst ? fileRowIndex : header.height - 1 - fileRowIndex;
        return image.bits + std::ptrdiff_t(y) * imageRow;
    };

    if (type == 1 || type == 2) {
        for (uint32_t r = 0; r < header.height; ++r) {
            const size_t got = ReadBytes(stream, row(r), fileRow);
            if (got < fileRow) {
                // The part of the row that arrived is kept, and the rows not reached are cleared;
                // a short file still counts as success.
                std::memset(row(r) + got, 0, fileRow - got);
                for (uint32_t rest = r + 1; rest < header.height; ++rest)
                    std::memset(row(rest), 0, fileRow);
                break;
            }
        }
        return true;
    }

    // The picture is decoded whole first because packets may span rows, while the image's rows may
    // be flipped or padded.
    std::vector<uint8_t> block(fileRow * header.height, 0);
    DecodeRunLength(stream, block.data(), block.size(), pixelBytes);
    for (uint32_t r = 0; r < header.height; ++r)
        std::memcpy(row(r), block.data() + r * fileRow, fileRow);
    return true;
}

bool ReadTgaFile(std::istream& stream, CImage& image) {
    TgaHeader header;
    if (!ReadTgaHeader(stream, header)) return false;
    // Only colour-mapped files are skipped here; doing it for true colour as well would skip the
    // map twice, since ReadTga does that itself.
    if (IsColorMapped(header)) SkipColorMap(stream, header);
    return ReadTga(stream, header, image);
}

bool ReadTgaFileWithColorMap(std::istream& stream, CImage& image, CImage& palette) {
    TgaHeader header;
    if (!ReadTgaHeader(stream, header)) return false;
    // A rejected map ends the read before the pixels, because the stream has not been moved past
    // it.
    if (!ReadTgaColorMap(stream, header, palette)) return false;
    return ReadTga(stream, header, image);
}

namespace {

// An uncompressed true-colour file of the image converted to the format, top row first.
bool WriteTrueColourTga(std::ostream& stream, CImage& image, uint32_t formatId, uint8_t alphaBits) {
    if (image.width > 0xFFFF || image.height > 0xFFFF) return false; // the header holds 16-bit sizes
    const CPixelFormat format = PixelFormatFromId(formatId);
    CMipImage copy(image.width, image.height, format, 0, 1);
    CopyImage(copy, image);

    // Fields left at zero mean no id, no colour map and a zero origin.
    uint8_t raw[TGA_HEADER_SIZE] = {};
    raw[2] = 2;
    PutWord(raw + 12, uint16_t(image.width));
    PutWord(raw + 14, uint16_t(image.height));
    raw[16] = uint8_t(format.bitsPerPixel);
    // The low bits carry the alpha depth, so the 32-bit form writes 0x20 | 8 = 0x28.
    raw[17] = uint8_t(TGA_TOP_ROW_FIRST | alphaBits);

    const bool locked = LockImageIfNeeded(copy, IMAGE_LOCK_READ);
    stream.write(reinterpret_cast<const char*>(raw), TGA_HEADER_SIZE);
    // The pixels go out in a single write, which relies on the copy's rows lying packed in
    // top-down order.
    const size_t pixelBytes = size_t(copy.width) * copy.height * format.BytesPerPixel();
    if (pixelBytes) stream.write(reinterpret_cast<const char*>(copy.bits), std::streamsize(pixelBytes));
    UnlockLockedImage(copy, locked);
    return bool(stream);
}

} // namespace

bool WriteTga(std::ostream& stream, CImage& image) {
    return WriteTrueColourTga(stream, image, PF_R5G5B5, 0);
}

bool WriteTga32(std::ostream& stream, CImage& image) {
    return WriteTrueColourTga(stream, image, PF_A8R8G8B8, 8);
}

} // namespace Zarngen
