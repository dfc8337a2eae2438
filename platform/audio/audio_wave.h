// Waves: RIFF WAVE images checked by our own header walk and decoded once to
// 16-bit samples (PCM 8/16, IMA and Microsoft ADPCM); and the WAV writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/mix_frames.h"

namespace platform {

enum : std::uint16_t {
    WAVE_TAG_PCM = 0x0001,
    WAVE_TAG_MS_ADPCM = 0x0002,
    WAVE_TAG_IMA_ADPCM = 0x0011,
};

// The format of a wave as its file states it.
struct WaveFormatInfo {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t bytesPerSecond = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint32_t dataBytes = 0; // size of the data chunk
    std::size_t dataOffset = 0;  // where the data chunk's bytes start
};

// Walks a RIFF WAVE image and checks what the layer relies on: the format
// tag (PCM 8/16, IMA or Microsoft ADPCM), 1 or 2 channels, a rate above 0, a
// block alignment above 0 and a data chunk inside the image. On failure
// answers false with a text saying what is wrong.
bool ReadWaveHeader(std::span<const std::uint8_t> bytes, WaveFormatInfo* info, std::string* error);

// A decoded wave. It belongs to no session: it plays in any session and
// after a session is closed and another opened.
class AudioWave {
  public:
    // Decodes an image; null with the layer's last error set on failure.
    static std::shared_ptr<AudioWave> FromBytes(std::span<const std::uint8_t> bytes);
    static std::shared_ptr<AudioWave> FromFile(const std::filesystem::path& path);

    const WaveFormatInfo& Format() const { return m_format; }
    std::uint32_t Channels() const { return m_channels; }
    std::uint32_t Rate() const { return m_rate; }
    std::uint32_t Frames() const { return static_cast<std::uint32_t>(m_samples.size() / m_channels); }
    const std::vector<std::int16_t>& Samples() const { return m_samples; }
    MixSource Source() const;

    // A wave from samples already decoded (tests, generated sounds).
    static std::shared_ptr<AudioWave> FromSamples(std::vector<std::int16_t> samples, std::uint32_t channels,
                                                  std::uint32_t rate);

  private:
    WaveFormatInfo m_format;
    std::uint32_t m_channels = 1;
    std::uint32_t m_rate = 0;
    std::vector<std::int16_t> m_samples;
};

enum class WavEncoding { Pcm8, Pcm16, ImaAdpcm, MsAdpcm };

// A RIFF WAVE image of interleaved 16-bit samples (1 or 2 channels) in the
// given encoding; empty when the arguments are invalid.
std::vector<std::uint8_t> EncodeWav(std::span<const std::int16_t> samples, std::uint32_t channels,
                                    std::uint32_t rate, WavEncoding encoding);

// Writes EncodeWav's image to a file, replaced atomically; false on failure.
bool WriteWav(const std::filesystem::path& path, std::span<const std::int16_t> samples,
              std::uint32_t channels, std::uint32_t rate, WavEncoding encoding);

} // namespace platform
