/*
 * Builds a whole HNM6 movie in memory from pictures and PCM sound. WriteHnmMovie checks the
 * source, has the sound encoded and cut into one chunk per frame, then drives HnmWriter through
 * BeginFrame, AddChunk and EndFrame for each picture and ends with Finish. Sizes not known in
 * advance are written as zero and filled in later, by EndFrame for a frame and by Finish for the
 * file.
 */
#include "media/movie/hnm_writer.h"

#include <cmath>
#include <cstring>

#include "media/movie/apc_codec.h"
#include "media/movie/hnm_file.h"
#include "media/movie/little_endian.h"
#include "platform/video/movie_codec.h"

namespace Zarngen {

namespace {

std::vector<std::uint8_t> Fail(std::string* error, const char* text) {
    if (error) *error = text;
    return {};
}

} // namespace

HnmWriter::HnmWriter(int width, int height, int bitsPerPixel, std::uint8_t soundFlags, const char* codecTag)
    : m_bytes(HNM_HEADER_SIZE, 0) {
    std::memcpy(m_bytes.data(), "HNM6", 4);
    m_bytes[6] = soundFlags;
    m_bytes[7] = std::uint8_t(bitsPerPixel);
    StoreLe16(m_bytes.data() + 8, std::uint16_t(width));
    StoreLe16(m_bytes.data() + 10, std::uint16_t(height));
    std::memcpy(m_bytes.data() + 20, "V B3", 4);
    // HnmHeader::Validate refuses a movie whose word at offset 28 is zero.
    StoreLe32(m_bytes.data() + 28, 1);
    // Exactly 4 bytes are copied, so a tag that is given must have at least that many.
    if (codecTag) std::memcpy(m_bytes.data() + 32, codecTag, 4);
}

void HnmWriter::BeginFrame() {
    // An offset is kept rather than a pointer because growing the vector can move its bytes.
    m_frameStart = m_bytes.size();
    m_bytes.resize(m_bytes.size() + 4, 0);
}

void HnmWriter::AddChunk(std::uint16_t tag, std::span<const std::uint8_t> payload) {
    const std::size_t padded = (payload.size() + 3) & ~std::size_t(3);
    const std::size_t at = m_bytes.size();
    m_bytes.resize(at + 8 + padded, 0);
    // The size word includes the padding, which makes the reader apply the pad count. A 5-byte
    // payload is padded to 8, gets size word 16 and pad count 3, and reads back as 5 bytes.
    StoreLe32(m_bytes.data() + at, std::uint32_t(8 + padded));
    StoreLe16(m_bytes.data() + at + 4, tag);
    m_bytes[at + 7] = std::uint8_t(padded - payload.size());
    if (!payload.empty()) std::memcpy(m_bytes.data() + at + 8, payload.data(), payload.size());
}

void HnmWriter::EndFrame() {
    StoreLe32(m_bytes.data() + m_frameStart, std::uint32_t(m_bytes.size() - m_frameStart));
    ++m_frames;
}

// Returns a copy, so the writer keeps its bytes; frames added later need another Finish to be
// counted.
std::vector<std::uint8_t> HnmWriter::Finish() {
    StoreLe32(m_bytes.data() + 12, std::uint32_t(m_bytes.size()));
    StoreLe32(m_bytes.data() + 16, m_frames);
    return m_bytes;
}

std::uint8_t HnmSoundFlagsFor(int channels, int rate) {
    if (rate <= 0 || rate % 11025 != 0) return 0;
    const int multiple = rate / 11025;
    // The flags hold the multiple in bits 5 and 6, so odd ones do not fit. Stereo at 44100 gives
    // 0x80 | 4 << 4 = 0xC0, which HnmSoundRate turns back into 44100.
    if (multiple != 2 && multiple != 4 && multiple != 6) return 0;
    return std::uint8_t((channels == 2 ? 0x80 : 0) | multiple << 4);
}

std::vector<std::vector<std::uint8_t>> MakeHnmSoundChunks(std::span<const std::int16_t> pcm, int channels,
                                                          int rate, int samplesPerFrame, int frames) {
    if (channels < 1 || channels > 2 || samplesPerFrame <= 0 || frames <= 0) return {};
    // Mono packs two samples into a byte, so an odd count would put a frame border inside a byte.
    if (channels == 1 && samplesPerFrame % 2 != 0) return {};
    Adpcm_Init(ADPCM_LIBRARY_VERSION);
    // Chunk 0 holds 32 frames of sound and each of the other frames - 1 chunks holds one, which
    // adds up to frames + 31. The track is encoded in one run and cut afterwards.
    const std::size_t soundFrames = std::size_t(frames) + 31;
    const std::size_t values = soundFrames * std::size_t(samplesPerFrame) * std::size_t(channels);
    std::vector<std::int16_t> track(values, 0);
    std::memcpy(track.data(), pcm.data(), std::min(values, pcm.size()) * 2);
    const auto pcmSize = std::uint32_t(values * 2);
    std::uint32_t imageSize = 0;
    if (Adpcm_GetEncodedSize(pcmSize, &imageSize, channels == 2) != ADPCM_OK) return {};
    std::vector<std::uint8_t> image(imageSize);
    if (Adpcm_Encode(track.data(), pcmSize, image.data(), imageSize, std::uint32_t(rate), channels == 2) !=
        ADPCM_OK)
        return {};
    // Code bytes per frame: a byte per sample pair in stereo, two samples per byte in mono.
    const std::size_t perFrame =
        channels == 2 ? std::size_t(samplesPerFrame) : std::size_t(samplesPerFrame) / 2;
    std::vector<std::vector<std::uint8_t>> chunks;
    const std::uint8_t* codes = image.data() + APC_HEADER_SIZE;
    // The first chunk keeps the APC header in front of its codes. Stereo at 22050 Hz and 15 frames
    // per second has 1470 code bytes per frame, so 47040 follow the header.
    chunks.emplace_back(codes - APC_HEADER_SIZE, codes + 32 * perFrame);
    for (int k = 1; k < frames; ++k) {
        // Chunk 1 starts at frame 32, right where chunk 0 stops, and the last chunk ends with the
        // last encoded frame.
        const std::uint8_t* from = codes + (31 + std::size_t(k)) * perFrame;
        chunks.emplace_back(from, from + perFrame);
    }
    return chunks;
}

std::vector<std::uint8_t> WriteHnmMovie(const HnmMovieSource& source, std::string* error) {
    const int w = source.width, h = source.height;
    if (w != 512 && w != 640 && w != 800 && w != 1024)
        return Fail(error, "width must be 512, 640, 800 or 1024");
    if (h < 1 || h > HNM_MAX_HEIGHT) return Fail(error, "height must be 1 to 2048");
    if (source.bitsPerPixel != 15 && source.bitsPerPixel != 16) return Fail(error, "bits must be 15 or 16");
    if (source.frames.empty()) return Fail(error, "no frames");
    for (const auto& f : source.frames)
        if (f.size() != std::size_t(w) * h) return Fail(error, "a frame does not match the movie size");
    const bool sound = !source.pcm.empty();
    std::uint8_t flags = 0;
    std::vector<std::vector<std::uint8_t>> soundChunks;
    if (sound) {
        flags = HnmSoundFlagsFor(source.channels, source.rate);
        if (flags == 0 || (source.channels != 1 && source.channels != 2))
            return Fail(error, "sound must be mono or stereo at 22050, 44100 or 66150 Hz");
        const double spf = source.rate / source.framesPerSecond;
        const int samplesPerFrame = int(std::lround(spf));
        // Each frame needs a whole number of samples: 22050 / 15 = 1470 passes, 22050 / 24 =
        // 918.75 is refused. The small tolerance absorbs floating-point rounding.
        if (std::abs(spf - samplesPerFrame) > 1e-9 || (source.channels == 1 && samplesPerFrame % 2))
            return Fail(error,
                        "the frame rate must divide the sound rate into whole (even for mono) samples");
        soundChunks = MakeHnmSoundChunks(source.pcm, source.channels, source.rate, samplesPerFrame,
                                         int(source.frames.size()));
        if (soundChunks.empty()) return Fail(error, "the sound could not be encoded");
    }
    HnmWriter writer(w, h, source.bitsPerPixel, flags, platform::MOVIE_CODEC_TAG);
    for (std::size_t i = 0; i < source.frames.size(); ++i) {
        writer.BeginFrame();
        if (sound) writer.AddChunk(HNM_TAG_SOUND_A, soundChunks[i]);
        // The first picture has no predecessor and is tagged as a key frame; later ones are
        // encoded against the source picture before them.
        const std::uint16_t* previous = i ? source.frames[i - 1].data() : nullptr;
        const auto payload = platform::EncodeMovieFrameBest(w, h, source.frames[i].data(), previous);
        writer.AddChunk(i ? HNM_TAG_VIDEO_X : HNM_TAG_VIDEO_V, payload);
        writer.EndFrame();
    }
    return writer.Finish();
}

} // namespace Zarngen
