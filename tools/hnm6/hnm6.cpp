// hnm6: writes movies of the project's codec from TGA frames and a WAV, and
// lists a movie's frames and chunks.
//
//   hnm6 write [--fps N] [--bits 15|16] OUTPUT.hnm SOUND.wav|- FRAME.tga...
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
#include "platform/system/file_system.h"

using namespace Zarngen;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: hnm6 write [--fps N] [--bits 15|16] OUTPUT.hnm SOUND.wav|- FRAME.tga...\n"
                         "       hnm6 list MOVIE.hnm\n");
    return 2;
}

std::uint32_t Le32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

std::uint16_t Le16(const std::string& b, std::size_t at) {
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

// 16-bit PCM of a RIFF WAVE file.
void ReadPcmWav(const std::filesystem::path& path, HnmMovieSource& movie) {
    const auto bytes = platform::ReadWholeFile(path);
    if (!bytes) throw std::runtime_error(path.string() + ": cannot read");
    const std::string& b = *bytes;
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        throw std::runtime_error(path.string() + ": not a WAVE file");
    bool haveFormat = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const std::uint32_t size = Le32(b, at + 4);
        const std::size_t body = at + 8;
        if (size > b.size() - body)
            throw std::runtime_error(path.string() + ": chunk '" + id + "' cut short");
        if (id == "fmt ") {
            if (size < 16) throw std::runtime_error(path.string() + ": format chunk too short");
            if (Le16(b, body) != 1 || Le16(b, body + 14) != 16)
                throw std::runtime_error(path.string() + ": only 16-bit PCM sound is taken");
            movie.channels = Le16(b, body + 2);
            movie.rate = int(Le32(b, body + 4));
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) throw std::runtime_error(path.string() + ": data before format");
            movie.pcm.resize(size / 2);
            for (std::size_t i = 0; i < movie.pcm.size(); ++i)
                movie.pcm[i] = std::int16_t(Le16(b, body + i * 2));
            return;
        }
        at = body + size + (size & 1);
    }
    throw std::runtime_error(path.string() + ": no sound data");
}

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
    if (!ReadTgaColorMap(stream, header, palette) || !ReadTga(stream, header, image))
        throw std::runtime_error(path.string() + ": cannot read the picture");
    std::vector<std::uint16_t> pixels(std::size_t(width) * height);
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
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
        if (i + 1 >= argc) return Usage();
        if (!std::strcmp(argv[i], "--fps"))
            movie.framesPerSecond = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--bits"))
            movie.bitsPerPixel = std::atoi(argv[i + 1]);
        else
            return Usage();
    }
    if (argc - i < 3) return Usage();
    const std::filesystem::path output = argv[i], sound = argv[i + 1];
    if (movie.framesPerSecond <= 0) throw std::runtime_error("--fps must be above 0");
    if (sound != "-") ReadPcmWav(sound, movie);
    int width = 0, height = 0;
    for (int f = i + 2; f < argc; ++f)
        movie.frames.push_back(ReadFrame(argv[f], movie.bitsPerPixel, width, height));
    movie.width = width;
    movie.height = height;
    std::string error;
    const auto bytes = WriteHnmMovie(movie, &error);
    if (bytes.empty()) throw std::runtime_error(output.string() + ": " + error);
    if (!platform::ReplaceFile(output, bytes)) throw std::runtime_error(output.string() + ": cannot write");
    return 0;
}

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
    std::printf("%s: %dx%d, %d bits, %u frames, %u bytes, codec %.4s", path.filename().c_str(), h.width,
                h.height, h.bitsPerPixel, h.frameCount, h.fileSize,
                reinterpret_cast<const char*>(h.bytes + 32));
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
            result = file.ReadPayload(payload.data(), payload.size());
            std::printf("  %s %lld bytes", TagName(file.Chunk().tag, tag),
                        static_cast<long long>(file.PayloadLength()));
            if (file.Chunk().IsVideo() && !payload.empty()) std::printf(", type %d", payload[0]);
            std::printf("\n");
            file.AddPosition(file.PaddedLength());
            file.ConsumeFrameBytes(file.PaddedLength());
            if (result != MOVIE_OK) break;
        }
        if (result != MOVIE_OK || file.EndFlag()) break;
    }
    file.Close();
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
