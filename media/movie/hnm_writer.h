// Writes HNM6 movies: the header, frames of chunks padded to 4 bytes, and the
// sound track cut into the chunks the player expects (an APC image of the
// first 32 frames' sound, then one frame's ADPCM per frame).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Zarngen {

class HnmWriter {
  public:
    // codecTag: the 4 bytes written at offset 32 (null for none).
    HnmWriter(int width, int height, int bitsPerPixel, std::uint8_t soundFlags, const char* codecTag);

    void BeginFrame();
    // A chunk padded to a multiple of 4 bytes, the pad count in its byte 7.
    void AddChunk(std::uint16_t tag, std::span<const std::uint8_t> payload);
    void EndFrame();
    // The file with its size and frame count filled in.
    std::vector<std::uint8_t> Finish();

  private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_frameStart = 0;
    std::uint32_t m_frames = 0;
};

// Sound flags for a channel count and rate (0, 22050 or 44100 ... as
// multiples 0, 2, 4, 6 of 11025); 0 when the rate has no flags.
std::uint8_t HnmSoundFlagsFor(int channels, int rate);

// The sound chunk payloads of a movie of `frames` frames: chunk 0 an APC
// image of 32 frames' sound, chunk k the ADPCM of frame 31 + k. The PCM
// (interleaved 16-bit) is cut or padded with silence to the frames + 31
// frames of sound the chunks hold. samplesPerFrame must be even for mono.
// Empty on a codec failure.
std::vector<std::vector<std::uint8_t>> MakeHnmSoundChunks(std::span<const std::int16_t> pcm, int channels,
                                                          int rate, int samplesPerFrame, int frames);

// A whole movie from pictures and sound.
struct HnmMovieSource {
    int width = 640;
    int height = 480;
    int bitsPerPixel = 16;
    double framesPerSecond = 15.0;
    // One picture per frame, width x height pixels in the movie's format.
    std::vector<std::vector<std::uint16_t>> frames;
    // Interleaved 16-bit PCM; empty for a silent movie.
    std::vector<std::int16_t> pcm;
    int channels = 2;
    int rate = 22050;
};

// Encodes a movie with the project's codec ("IV" key frames, "IX" deltas)
// and APC sound. Fails (empty, with the reason) on sizes the format or the
// player cannot take.
std::vector<std::uint8_t> WriteHnmMovie(const HnmMovieSource& source, std::string* error = nullptr);

} // namespace Zarngen
