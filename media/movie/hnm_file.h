// HNM6 movie files: the 64-byte header, frames of chunks, and the open movie
// walked frame by frame and chunk by chunk for the player's parser.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "media/movie/stream_reader.h"

namespace Zarngen {

struct CVideoSettings;

constexpr std::size_t HNM_HEADER_SIZE = 64;
constexpr int HNM_MAX_HEIGHT = 2048;

// Chunk tags as 16-bit words.
constexpr std::uint16_t HNM_TAG_SOUND_A = 0x4141; // "AA"
constexpr std::uint16_t HNM_TAG_SOUND_B = 0x4242; // "BB"
constexpr std::uint16_t HNM_TAG_VIDEO_V = 0x5649; // "IV"
constexpr std::uint16_t HNM_TAG_VIDEO_X = 0x5849; // "IX"

struct HnmHeader {
    std::uint8_t bytes[HNM_HEADER_SIZE] = {}; // the whole header, for the frame decoder

    char magic[4] = {};
    std::uint8_t soundFlags = 0;
    std::uint8_t bitsPerPixel = 0;
    std::int16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t fileSize = 0;
    std::uint32_t frameCount = 0;
    char tag[4] = {};
    std::uint32_t requiredWord = 0;

    // Reads 64 bytes and moves the position past them; -11 when the file ends inside.
    int Read(CStreamReader& reader, std::int64_t& position);
    // Takes the fields from 64 bytes.
    void Parse(const std::uint8_t* header);
    // 0, or -4 magic, -2 required word, -13 bits per pixel, -14 width.
    int Validate() const;
    bool HasV3Tag() const;
};

// 6 for "HNM6", 5 for "UBB2", else 0.
int HnmVersionOf(const HnmHeader& header);

// Channels and rate of a header's sound flags: bit 7 stereo, rate ((flags >> 4) & 6) x 11025.
int HnmSoundChannels(std::uint8_t soundFlags);
int HnmSoundRate(std::uint8_t soundFlags);

struct HnmFrameHeader {
    std::int64_t size = 0; // bytes after the size word

    // -11 for a size of 0 or the end of the file, -3 for a size below 4.
    int Read(CStreamReader& reader, std::int64_t& position);
};

struct HnmChunkHeader {
    std::int64_t size = 0; // payload bytes (the size word less the 8 header bytes)
    std::uint16_t tag = 0;
    std::uint8_t unused = 0;
    std::uint8_t padCount = 0;

    // -11 for a size of 0 or the end of the file, -3 for a size below 8 or
    // a pad count above the payload.
    int Read(CStreamReader& reader, std::int64_t& position);
    // 0 for the four known tags; else -3 and the tag cleared.
    int CheckTag();
    bool IsSound() const { return tag == HNM_TAG_SOUND_A || tag == HNM_TAG_SOUND_B; }
    bool IsVideo() const { return tag == HNM_TAG_VIDEO_V || tag == HNM_TAG_VIDEO_X; }
};

class CHnmFile {
  public:
    int Open(const std::filesystem::path& path, const CVideoSettings& settings);
    int OpenStream(std::FILE* file, const CVideoSettings& settings);
    int Close();

    int ReadFrameHeader();
    int ReadChunkHeader();
    // The chunk's valid bytes and the bytes read for it (taken up to 4).
    std::int64_t PayloadLength() const;
    std::int64_t PaddedLength() const;
    int ReadPayload(void* destination, std::size_t n);

    void AddPosition(std::int64_t n) { m_position += n; }
    void ConsumeFrameBytes(std::int64_t n) { m_frameBytesLeft -= n; }
    void CountFrame(std::int32_t n) { m_framesShown += n; }

    bool AtFileSize() const { return m_position >= m_fileSize; }
    bool FrameDone() const { return m_frameBytesLeft <= 0; }
    bool AtEnd() const { return m_endFlag || m_framesShown >= std::int64_t(m_frameCount) - 1; }

    void SuspendReader() { m_reader.Suspend(); }
    void ResumeReader() { m_reader.Resume(); }

    CStreamReader& Reader() { return m_reader; }
    const HnmHeader& Header() const { return m_header; }
    const HnmChunkHeader& Chunk() const { return m_chunk; }
    std::int64_t FileSize() const { return m_fileSize; }
    std::int64_t Position() const { return m_position; }
    std::int64_t FrameBytesLeft() const { return m_frameBytesLeft; }
    std::uint32_t FrameCount() const { return m_frameCount; }
    std::int32_t FramesShown() const { return m_framesShown; }
    bool EndFlag() const { return m_endFlag; }
    int Version() const { return m_version; }
    int Channels() const { return m_channels; }
    int Rate() const { return m_rate; }
    std::uint8_t SoundFlags() const { return m_soundFlags; }
    bool HasSound() const { return m_soundFlags != 0; }

  private:
    int Begin(const CVideoSettings& settings);
    int Damaged(const char* what);

    CStreamReader m_reader;
    std::int64_t m_fileSize = 0;
    std::int64_t m_position = 0;
    std::uint32_t m_frameCount = 0;
    std::int32_t m_framesShown = 0;
    bool m_endFlag = false;
    int m_version = 0;
    HnmHeader m_header;
    std::int64_t m_frameBytesLeft = 0;
    HnmChunkHeader m_chunk;
    int m_channels = 1;
    int m_rate = 0;
    std::uint8_t m_soundFlags = 0;
};

} // namespace Zarngen
