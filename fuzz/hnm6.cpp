// Opens arbitrary bytes as a movie from a memory stream, walks its frames and
// chunks the way the player's parser does and decodes the sound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "media/movie/apc_codec.h"
#include "media/movie/hnm_file.h"
#include "media/movie/movie_errors.h"
#include "media/movie/video_settings.h"

using namespace Zarngen;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    // fmemopen may refuse a size of zero, so an empty input is opened with size 1. The stream
    // reads from bytes, which must outlive it.
    std::FILE* stream = fmemopen(bytes.data(), bytes.size() ? bytes.size() : 1, "rb");
    if (!stream) return 0;
    CVideoSettings settings;
    settings.readerBlocks = 4;
    settings.readerBlockKB = 1;
    CHnmFile file;
    if (file.OpenStream(stream, settings) == MOVIE_OK) {
        Adpcm_Init(ADPCM_LIBRARY_VERSION);
        AdpcmStream sound;
        bool soundStarted = false;
        std::vector<uint8_t> payload;
        std::vector<int16_t> pcm;
        int rc = MOVIE_OK;
        // The frame cap ends the walk even if the position never reaches the file size.
        for (int frames = 0; rc == MOVIE_OK && !file.AtFileSize() && frames < 10000; ++frames) {
            if (file.ReadFrameHeader() != MOVIE_OK) break;
            while (!file.FrameDone()) {
                // The break leaves just the inner loop; setting rc to MOVIE_END is what stops the
                // outer one as well.
                if (file.ReadChunkHeader() != MOVIE_OK || file.EndFlag()) {
                    rc = MOVIE_END;
                    break;
                }
                // Checked before the resize, so that a few bytes of input cannot ask for a buffer
                // above 1 MiB.
                if (file.PaddedLength() > (1 << 20)) {
                    rc = MOVIE_END;
                    break;
                }
                // The buffer first takes the padded length for the read and is then cut to the
                // payload length, which keeps padding away from the sound decoder.
                payload.resize(size_t(file.PaddedLength()));
                rc = file.ReadPayload(payload.data(), payload.size());
                payload.resize(size_t(file.PayloadLength()));
                // Position and frame remainder both move by the padded length, even after a failed
                // read, as rc is tested only at the end of the pass.
                file.AddPosition(file.PaddedLength());
                file.ConsumeFrameBytes(file.PaddedLength());
                if (file.Chunk().IsSound() && !payload.empty()) {
                    if (!soundStarted) {
                        // A start that fails leaves the flag false, so the next sound chunk is
                        // tried as the start.
                        soundStarted =
                            Adpcm_BeginDecodeStream(payload.data(), uint32_t(payload.size()), &sound) == 0;
                    } else {
                        // Later chunks only replace the data range; the rest of the decoder state
                        // carries over from chunk to chunk.
                        sound.data = payload.data();
                        sound.end = payload.data() + payload.size();
                    }
                    if (soundStarted) {
                        // For a payload of 100 bytes n is 200, the buffer holds 400 samples and
                        // the decoder is asked for 100.
                        const uint32_t n = uint32_t(payload.size() * 2);
                        pcm.resize(size_t(n) * 2);
                        int16_t* out = pcm.data();
                        uint32_t shortfall = 0;
                        Adpcm_DecodeStream(&out, &sound, n / 2, &shortfall);
                    }
                }
                if (rc != MOVIE_OK) break;
            }
        }
    }
    // Closed before the stream, while the stream it reads from is still open.
    file.Close();
    std::fclose(stream);
    return 0;
}
