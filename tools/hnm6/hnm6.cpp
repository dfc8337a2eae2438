// hnm6: writes movies of the project's codec from TGA frames and a WAV, and
// lists a movie's frames and chunks.
//
//   hnm6 write [--fps N] [--bits 15|16] OUTPUT.hnm SOUND.wav|- FRAME.tga...
//
// The sound may be any WAVE file the audio layer reads (PCM, IMA or Microsoft ADPCM).
//   hnm6 list MOVIE.hnm
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/binary_stream.h"
#include "engine/image/blit.h"
#include "engine/image/memory_image.h"
#include "engine/image/mip_image.h"
#include "engine/image/tga.h"
#include "media/movie/hnm_file.h"
#include "media/movie/hnm_writer.h"
#include "media/movie/movie_errors.h"
#include "media/movie/video_settings.h"
#include "platform/audio/audio_error.h"
#include "platform/audio/audio_wave.h"
#include "platform/system/file_system.h"

using namespace Zarngen;

namespace {

// Builds a movie file from pictures and a sound, or walks through an existing movie and prints its
// structure. For writing, Write parses the options, lets ReadSound and ReadFrame fill one
// HnmMovieSource in memory, then encodes it and replaces the output file in one go. For listing,
// List reads frame headers, then the chunks inside each frame, until the file size, an end mark or
// an error. Failures travel as exceptions to main, which prints them and returns 1; wrong usage
// returns 2.
int Usage() {
    std::fprintf(stderr, "usage: hnm6 write [--fps N] [--bits 15|16] OUTPUT.hnm SOUND.wav|- FRAME.tga...\n"
                         "       hnm6 list MOVIE.hnm\n");
    return 2;
}

// The sound of a WAVE file the audio layer reads, as 16-bit samples.
void ReadSound(const std::filesystem::path& path, HnmMovieSource& movie) {
    const auto wave = platform::AudioWave::FromFile(path);
    if (!wave) throw std::runtime_error(path.string() + ": " + platform::AudioLastErrorText());
    movie.channels = int(wave->Channels());
    movie.rate = int(wave->Rate());
    movie.pcm = wave->Samples();
}

// Converts one TGA picture to 16-bit pixels. width and height go in and out: the first call finds
// 0 and takes over the picture's size, and later pictures must match it.
std::vector<std::uint16_t> ReadFrame(const std::filesystem::path& path, int bits, int& width, int& height) {
    CFileInputStream stream(path);
    if (!stream.IsOpen()) throw std::runtime_error(path.string() + ": cannot open");
    TgaHeader header;
    if (!ReadTgaHeader(stream, header)) throw std::runtime_error(path.string() + ": not a TGA picture");
    if (width == 0) width = header.width, height = header.height;
    if (header.width != width || header.height != height)
        throw std::runtime_error(path.string() + ": frames differ in size");
    CMipImage palette(header.colorMapLength, 1, TgaColorMapFormat(header), 0, 1);
    CMipImage image(header.width, header.height, TgaImageFormat(header), 0, 1);
    // Both calls read on from the same stream, and a TGA file stores the colour map ahead of the
    // pixels, so the map has to come first.
    if (!ReadTgaColorMap(stream, header, palette) || !ReadTga(stream, header, image))
        throw std::runtime_error(path.string() + ": cannot read the picture");
    std::vector<std::uint16_t> pixels(std::size_t(width) * height);
    // out wraps the vector's memory, so the copy below writes straight into the pixels that are
    // returned.
    CMemoryImage out(std::uint32_t(width), std::uint32_t(height),
                     PixelFormatFromId(bits == 15 ? PF_R5G5B5 : PF_R5G6B5), pixels.data());
    if (image.format.Has(PIXEL_PALETTED))
        CopyImagePaletted(out, image, palette);
    else
        CopyImage(out, image);
    return pixels;
}

int Write(int argc, char** argv) {
    HnmMovieSource movie;
    int i = 2;
    // Options come in pairs ahead of the file names, and the first word without a leading double
    // dash ends them. With only --fps 25 given, the output name is found at index 4.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
        if (i + 1 >= argc) return Usage();
        if (!std::strcmp(argv[i], "--fps"))
            movie.framesPerSecond = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--bits"))
            movie.bitsPerPixel = std::atoi(argv[i + 1]);
        else
            return Usage();
    }
    // The least that makes a movie is an output name, a sound or "-", and one frame.
    if (argc - i < 3) return Usage();
    const std::filesystem::path output = argv[i], sound = argv[i + 1];
    // atof gives 0 for text that does not start with a number, so a mistyped rate ends here as
    // well.
    if (movie.framesPerSecond <= 0) throw std::runtime_error("--fps must be above 0");
    if (sound != "-") ReadSound(sound, movie);
    int width = 0, height = 0;
    for (int f = i + 2; f < argc; ++f)
        movie.frames.push_back(ReadFrame(argv[f], movie.bitsPerPixel, width, height));
    movie.width = width;
    movie.height = height;
    std::string error;
    const auto bytes = WriteHnmMovie(movie, &error);
    // An empty result is the writer's sign of failure, with the reason in error. The output file
    // is touched only once the whole movie exists in memory.
    if (bytes.empty()) throw std::runtime_error(output.string() + ": " + error);
    if (!platform::ReplaceFile(output, bytes)) throw std::runtime_error(output.string() + ": cannot write");
    return 0;
}

// The low byte is the first character, so 0x5653 gives "SV". The text lives in the caller's
// buffer, and the reference to an array fixes its size at three.
const char* TagName(std::uint16_t tag, char (&text)[3]) {
    text[0] = char(tag & 0xFF);
    text[1] = char(tag >> 8);
    text[2] = 0;
    return text;
}

int List(const std::filesystem::path& path) {
    CVideoSettings settings;
    CHnmFile file;
    const int rc = file.Open(path, settings);
    if (rc != MOVIE_OK)
        throw std::runtime_error(path.string() + ": cannot open the movie (" + std::to_string(rc) + ")");
    const HnmHeader& h = file.Header();
    char codec[5] = {};
    for (int i = 0; i < 4; ++i) {
        // Bytes outside printable ASCII are shown as dots.
        const std::uint8_t c = h.bytes[32 + i];
        codec[i] = c >= 0x20 && c < 0x7F ? char(c) : '.';
    }
    std::printf("%s: %dx%d, %d bits, %u frames, %u bytes, codec %s", path.filename().c_str(), h.width,
                h.height, h.bitsPerPixel, h.frameCount, h.fileSize, codec);
    if (file.HasSound())
        std::printf(", sound %s %d Hz\n", file.Channels() == 2 ? "stereo" : "mono", file.Rate());
    else
        std::printf(", no sound\n");
    int frame = 0, result = 0;
    std::vector<std::uint8_t> payload;
    while (!file.AtFileSize()) {
        if ((result = file.ReadFrameHeader()) != MOVIE_OK) break;
        std::printf("frame %d: %lld bytes\n", frame++, static_cast<long long>(file.FrameBytesLeft() + 4));
        while (!file.FrameDone()) {
            if ((result = file.ReadChunkHeader()) != MOVIE_OK || file.EndFlag()) break;
            char tag[3];
            payload.resize(std::size_t(file.PaddedLength()));
            // The padded length is what is read and stepped over; the listing shows the payload's
            // own length.
            result = file.ReadPayload(payload.data(), payload.size());
            std::printf("  %s %lld bytes", TagName(file.Chunk().tag, tag),
                        static_cast<long long>(file.PayloadLength()));
            if (file.Chunk().IsVideo() && !payload.empty()) std::printf(", type %d", payload[0]);
            std::printf("\n");
            // The file position and the rest of the frame both move by the padded length.
            // FrameDone depends on the second, so the two calls belong together.
            file.AddPosition(file.PaddedLength());
            file.ConsumeFrameBytes(file.PaddedLength());
            // Tested after printing, so a chunk whose payload could not be read still appears in
            // the list.
            if (result != MOVIE_OK) break;
        }
        if (result != MOVIE_OK || file.EndFlag()) break;
    }
    file.Close();
    // MOVIE_END is a normal finish; other codes besides MOVIE_OK are reported as damage.
    if (result != MOVIE_OK && result != MOVIE_END)
        throw std::runtime_error(path.string() + ": damaged at byte " + std::to_string(file.Position()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    try {
        const std::string command = argv[1];
        if (command == "write") return Write(argc, argv);
        if (command == "list" && argc == 3) return List(argv[2]);
        return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hnm6: %s\n", e.what());
        return 1;
    }
}
