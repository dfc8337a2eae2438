/*
 * Reads an HNM6 movie from a stream, first its header, then frame by frame and chunk by chunk.
 * Both ways of opening end in Begin, which checks the header and resets the walking state. The
 * caller then reads a frame header and, until the frame is done, a chunk header and its payload.
 * The file position and the bytes left in the frame are moved here for headers only; after a
 * payload the caller moves them through AddPosition and ConsumeFrameBytes. Damaged data is logged
 * and sets the end flag, which AtEnd reports.
 */
#include "media/movie/hnm_file.h"

#include <cstring>

#include "media/movie/little_endian.h"
#include "media/movie/movie_errors.h"
#include "media/movie/player_log.h"
#include "media/movie/video_settings.h"

namespace Zarngen {

namespace {

// Reads n bytes; -11 when they are not all there.
int ReadExact(CStreamReader& reader, void* destination, std::size_t n) {
    std::size_t copied = 0;
    const int rc = reader.Read(destination, n, &copied);
    if (copied < n) return MOVIE_END;
    // The reader may report the end together with the last bytes asked for. That counts as success
    // here, and the end surfaces on the next read.
    return rc == MOVIE_END ? MOVIE_OK : rc;
}

} // namespace

// Fields are loaded by byte offset, so struct padding and alignment play no part. The source must
// hold 64 bytes.
void HnmHeader::Parse(const std::uint8_t* h) {
    std::memcpy(bytes, h, HNM_HEADER_SIZE);
    std::memcpy(magic, h, 4);
    soundFlags = h[6];
    bitsPerPixel = h[7];
    width = std::int16_t(LoadLe16(h + 8));
    height = LoadLe16(h + 10);
    fileSize = LoadLe32(h + 12);
    frameCount = LoadLe32(h + 16);
    std::memcpy(tag, h + 20, 4);
    requiredWord = LoadLe32(h + 28);
}

int HnmHeader::Read(CStreamReader& reader, std::int64_t& position) {
    std::uint8_t h[HNM_HEADER_SIZE];
    const int rc = ReadExact(reader, h, sizeof h);
    if (rc != MOVIE_OK) return rc;
    Parse(h);
    position += HNM_HEADER_SIZE;
    return MOVIE_OK;
}

int HnmVersionOf(const HnmHeader& header) {
    if (std::memcmp(header.magic, "HNM6", 4) == 0) return 6;
    if (std::memcmp(header.magic, "UBB2", 4) == 0) return 5;
    return 0;
}

// The order of checks picks the error: a version 6 movie 640 wide with 8 bits gives
// MOVIE_BAD_BITS, while one 320 wide gives MOVIE_BAD_WIDTH whatever its bits.
int HnmHeader::Validate() const {
    const int version = HnmVersionOf(*this);
    if (version == 0) return MOVIE_BAD_MAGIC;
    if (requiredWord == 0) return MOVIE_REQUIRED_WORD;
    if (version == 5) {
        if (width == 320 || width == 500 || width == 640)
            return bitsPerPixel == 8 ? MOVIE_OK : MOVIE_BAD_BITS;
    } else if (width == 512 || width == 640 || width == 800 || width == 1024) {
        return bitsPerPixel == 15 || bitsPerPixel == 16 ? MOVIE_OK : MOVIE_BAD_BITS;
    }
    return MOVIE_BAD_WIDTH;
}

bool HnmHeader::HasV3Tag() const {
    return std::memcmp(tag, "V B3", 4) == 0;
}

int HnmSoundChannels(std::uint8_t soundFlags) {
    return (soundFlags & 0x80) ? 2 : 1;
}

int HnmSoundRate(std::uint8_t soundFlags) {
    // The mask drops the stereo bit: 0xC0 shifts to 12, masks to 4 and gives 44100.
    return ((soundFlags >> 4) & 6) * 11025;
}

int HnmFrameHeader::Read(CStreamReader& reader, std::int64_t& position) {
    std::uint8_t b[4];
    const int rc = ReadExact(reader, b, sizeof b);
    if (rc != MOVIE_OK) return rc;
    const std::uint32_t word = LoadLe32(b);
    // The size word counts its own 4 bytes. The position moves only on success, so a damage
    // message names the byte where the bad header starts.
    if (word == 0) return MOVIE_END;
    if (word < 4) return MOVIE_BAD_DATA;
    position += 4;
    size = std::int64_t(word) - 4;
    return MOVIE_OK;
}

int HnmChunkHeader::Read(CStreamReader& reader, std::int64_t& position) {
    std::uint8_t b[8];
    const int rc = ReadExact(reader, b, sizeof b);
    if (rc != MOVIE_OK) return rc;
    const std::uint32_t word = LoadLe32(b);
    if (word == 0) return MOVIE_END;
    tag = LoadLe16(b + 4);
    unused = b[6];
    padCount = b[7];
    // Testing for 8 first keeps the unsigned subtraction from wrapping.
    if (word < 8 || padCount > word - 8) return MOVIE_BAD_DATA;
    position += 8;
    size = std::int64_t(word) - 8;
    return MOVIE_OK;
}

int HnmChunkHeader::CheckTag() {
    if (IsSound() || IsVideo()) return MOVIE_OK;
    tag = 0;
    return MOVIE_BAD_DATA;
}

int CHnmFile::Open(const std::filesystem::path& path, const CVideoSettings& settings) {
    const int rc = m_reader.Open(path, settings.readerBlocks, settings.readerBlockKB * 1024, 0);
    if (rc != MOVIE_OK) return rc;
    return Begin(settings);
}

int CHnmFile::OpenStream(std::FILE* file, const CVideoSettings& settings) {
    if (!file) return MOVIE_CANNOT_OPEN;
    const long start = std::ftell(file);
    std::uint8_t h[HNM_HEADER_SIZE];
    const std::size_t got = std::fread(h, 1, sizeof h, file);
    // The header is read here only to learn the file size the reader is given. Begin reads it
    // again through the reader, so the file goes back to where it stood.
    if (start >= 0) std::fseek(file, start, SEEK_SET);
    if (got < sizeof h) {
        WriteLog("movie stream ends inside its header");
        return MOVIE_END;
    }
    HnmHeader ahead;
    ahead.Parse(h);
    const int rc = m_reader.OpenStream(file, std::int64_t(ahead.fileSize), settings.readerBlocks,
                                       settings.readerBlockKB * 1024);
    if (rc != MOVIE_OK) return rc;
    return Begin(settings);
}

int CHnmFile::Begin(const CVideoSettings& settings) {
    m_reader.SetPriority(settings.readerPriority);
    m_position = 0;
    int rc = m_header.Read(m_reader, m_position);
    if (rc != MOVIE_OK) {
        WriteLog("movie file ends inside its header");
        return rc;
    }
    rc = m_header.Validate();
    if (rc != MOVIE_OK) return rc;
    m_version = HnmVersionOf(m_header);
    // Validate also accepts version 5 headers, but only version 6 gets past this point.
    if (m_version != 6) return MOVIE_BAD_MAGIC;
    if (m_header.height < 1 || m_header.height > HNM_MAX_HEIGHT) return Damaged("height outside 1..2048");
    m_fileSize = m_header.fileSize;
    m_frameCount = m_header.frameCount;
    m_soundFlags = m_header.soundFlags;
    m_channels = HnmSoundChannels(m_soundFlags);
    m_rate = HnmSoundRate(m_soundFlags);
    // The walking state is cleared so that nothing from an earlier movie carries over. The
    // position stays at 64, just past the header.
    m_endFlag = false;
    m_framesShown = 0;
    m_frameBytesLeft = 0;
    m_chunk = HnmChunkHeader{};
    return MOVIE_OK;
}

int CHnmFile::Close() {
    m_reader.Close();
    return MOVIE_OK;
}

int CHnmFile::Damaged(const char* what) {
    WriteLog("damaged movie at byte %lld: %s", static_cast<long long>(m_position), what);
    m_endFlag = true;
    return MOVIE_BAD_DATA;
}

int CHnmFile::ReadFrameHeader() {
    HnmFrameHeader frame;
    const int rc = frame.Read(m_reader, m_position);
    if (rc == MOVIE_BAD_DATA) return Damaged("frame size below 4");
    if (rc == MOVIE_OK) m_frameBytesLeft = frame.size;
    // A frame header that reaches the file size raises the end flag although the result is still
    // MOVIE_OK.
    if (rc != MOVIE_OK || AtFileSize()) m_endFlag = true;
    return rc;
}

int CHnmFile::ReadChunkHeader() {
    const int rc = m_chunk.Read(m_reader, m_position);
    if (rc == MOVIE_BAD_DATA) return Damaged("chunk size below 8 or pad count above the payload");
    // At the file size the tag and bounds checks are skipped and MOVIE_OK can come back, so the
    // caller needs the end flag as well as the result.
    if (rc != MOVIE_OK || AtFileSize()) {
        m_endFlag = true;
        return rc;
    }
    if (m_chunk.CheckTag() != MOVIE_OK) return Damaged("unknown chunk tag");
    // Both limits use the padded length, as that is what gets read. With 20 bytes left in the
    // frame, a chunk of 5 payload bytes needs 8 + 8 = 16 and passes; 12 remain after its header.
    if (m_frameBytesLeft < 8 + PaddedLength()) return Damaged("chunk past its frame");
    if (m_position + PaddedLength() > m_fileSize) return Damaged("chunk past the end of the file");
    m_frameBytesLeft -= 8;
    return MOVIE_OK;
}

// The pad count applies only when the size already includes the padding. Size 8 with pad count 3
// gives 5 valid bytes; size 5 gives 5 and the pad count is ignored. PaddedLength is 8 for both.
std::int64_t CHnmFile::PayloadLength() const {
    const std::int64_t p = m_chunk.size;
    return p % 4 == 0 ? p - m_chunk.padCount : p;
}

std::int64_t CHnmFile::PaddedLength() const {
    return (m_chunk.size + 3) & ~std::int64_t(3);
}

int CHnmFile::ReadPayload(void* destination, std::size_t n) {
    return m_reader.Read(destination, n);
}

} // namespace Zarngen
