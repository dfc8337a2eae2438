// Loading a generated archive of 2,000 packed files (64 MB unpacked) and
// unpacking every entry, against zlib's own uncompress of the same streams.
#include <benchmark/benchmark.h>

#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/archive_stream.h"
#include "engine/core/gtz_archive.h"
#include "engine/core/stream_device.h"

using namespace Zarngen;

namespace {

// Compares the archive class with plain zlib and libdeflate on identical compressed streams.
// GetFixture builds the archive once in memory and notes where each stream lies, so the archive
// benchmarks read the whole image while the others go straight to the streams. All of them fetch
// the fixture before their timed loop, which keeps its packing out of the results. Throughput,
// where reported, counts unpacked bytes and so can be compared between the cases.
constexpr int FILE_COUNT = 2000;
constexpr std::size_t FILE_SIZE = 32 * 1024 + 768; // 2000 files, 64 MB in all

// Streams are kept as offsets, not pointers, because the archive vector reallocates while it
// grows.
struct Fixture {
    std::vector<std::uint8_t> archive;
    struct Stream {
        std::size_t offset;
        std::size_t packed;
        std::size_t size;
    };
    std::vector<Stream> streams;
};

// Writes the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// One length byte comes first and no terminator follows, so a text may have at most 255
// characters.
void PutText(std::vector<std::uint8_t>& out, const std::string& s) {
    out.push_back(static_cast<std::uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// Text-like content: words drawn from a small vocabulary, so that it packs
// about as well as the game's GEN and scene files.
std::vector<std::uint8_t> Content(std::uint32_t seed) {
    static const char* const words[] = {"MESH ",  "NODE_",   "0.000 ",    "1.250 ",  "-3.5 ", "TEXTURE ",
                                        "LIGHT ", "\r\n",    "WEAPON : ", "A_STAT ", "Level", "12 ",
                                        "7 ",     "CAMERA ", "{ ",        "} ",      "GEN ",  "255 "};
    std::vector<std::uint8_t> out;
    out.reserve(FILE_SIZE + 16);
    // A pass adds at most 10 bytes, the longest word of 9 and one letter, so the loop overshoots
    // by 9 at most and stays within the reserved 16. The resize below cuts the excess.
    while (out.size() < FILE_SIZE) {
        seed = seed * 1103515245u + 12345u;
        const char* w = words[(seed >> 16) % (sizeof(words) / sizeof(words[0]))];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
        if ((seed >> 8) % 7 == 0) out.push_back(static_cast<std::uint8_t>('a' + (seed >> 24) % 26));
    }
    out.resize(FILE_SIZE);
    return out;
}

const Fixture& GetFixture() {
    static const Fixture fixture = [] {
        Fixture f;
        auto& out = f.archive;
        PutU32(out, 1);  // one root
        PutU32(out, 0);  // no files in it
        PutU32(out, 20); // twenty children
        PutText(out, "Datas");
        for (int d = 0; d < 20; ++d) {
            // FILE_COUNT must remain a multiple of 20. Otherwise this division drops files, and
            // the byte totals reported from FILE_COUNT would be too high.
            PutU32(out, FILE_COUNT / 20);
            PutU32(out, 0);
            PutText(out, "Dir" + std::to_string(d));
            for (int i = 0; i < FILE_COUNT / 20; ++i) {
                // With i below 100, the seeds d * 1000 + i are all different, so each file has its
                // own starting seed.
                std::vector<std::uint8_t> data = Content(static_cast<std::uint32_t>(d * 1000 + i));
                // packed goes in as the room in z and comes back as the true stream length; just
                // that many bytes of z are copied into the archive.
                uLongf packed = compressBound(data.size());
                std::vector<std::uint8_t> z(packed);
                compress2(z.data(), &packed, data.data(), data.size(), 6);
                out.push_back(2);
                PutText(out, "File" + std::to_string(i) + ".db");
                PutText(out, "");
                PutU32(out, 0);
                PutU32(out, static_cast<std::uint32_t>(packed));
                PutU32(out, static_cast<std::uint32_t>(data.size()));
                // The stored position counts from the start of the archive and must skip its own
                // four bytes, which are not yet written. With 1000 bytes so far it is 1004, and
                // the data then begins at 1004, the offset noted for the stream below.
                PutU32(out, static_cast<std::uint32_t>(out.size() + 4));
                f.streams.push_back({out.size(), packed, data.size()});
                out.insert(out.end(), z.begin(), z.begin() + static_cast<std::ptrdiff_t>(packed));
            }
        }
        return f;
    }();
    return fixture;
}

void BM_ArchiveLoadAndUnpackAll(benchmark::State& state) {
    const Fixture& f = GetFixture();
    for (auto _ : state) {
        // Archive, device and stream are new in each iteration, so no unpacked data carries over.
        // Their construction and destruction are part of the measured time.
        CGtzArchive archive;
        CMemoryDevice device(f.archive, "bench.gtz");
        CArchiveStream stream(device, CArchiveStream::Mode::Load);
        archive.Serialize(stream);
        archive.UnpackAll(false);
        benchmark::DoNotOptimize(archive.RootCount());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(FILE_COUNT) * std::int64_t(FILE_SIZE));
}
BENCHMARK(BM_ArchiveLoadAndUnpackAll)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same through path lookups, as the game reads its files.
void BM_ArchiveLoadAndGetEveryFile(benchmark::State& state) {
    const Fixture& f = GetFixture();
    // The paths are built beforehand to keep string work out of the loop. Their case differs from
    // the stored names, as in DATAS\dir3\file7.DB for Datas, Dir3 and File7.db, so the lookups
    // exercise matching without regard to case.
    std::vector<std::string> paths;
    for (int d = 0; d < 20; ++d)
        for (int i = 0; i < FILE_COUNT / 20; ++i)
            paths.push_back("DATAS\\dir" + std::to_string(d) + "\\file" + std::to_string(i) + ".DB");
    for (auto _ : state) {
        CGtzArchive archive;
        CMemoryDevice device(f.archive, "bench.gtz");
        CArchiveStream stream(device, CArchiveStream::Mode::Load);
        archive.Serialize(stream);
        for (const std::string& p : paths)
            benchmark::DoNotOptimize(archive.GetFile(p, false));
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(FILE_COUNT) * std::int64_t(FILE_SIZE));
}
BENCHMARK(BM_ArchiveLoadAndGetEveryFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ZlibUncompressSameStreams(benchmark::State& state) {
    const Fixture& f = GetFixture();
    std::vector<std::uint8_t> buffer(FILE_SIZE);
    for (auto _ : state) {
        for (const auto& s : f.streams) {
            // uncompress reads length as the buffer's capacity and overwrites it with the size
            // produced, so it is set again for each stream.
            uLongf length = s.size;
            if (uncompress(buffer.data(), &length, f.archive.data() + s.offset, s.packed) != Z_OK) {
                state.SkipWithError("uncompress failed");
                return;
            }
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(FILE_COUNT) * std::int64_t(FILE_SIZE));
}
BENCHMARK(BM_ZlibUncompressSameStreams)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// libdeflate's zlib-stream decompressor on the same streams, one reused buffer.
void BM_LibdeflateSameStreams(benchmark::State& state) {
    const Fixture& f = GetFixture();
    std::vector<std::uint8_t> buffer(FILE_SIZE);
    // One decompressor serves all streams, so its allocation is not measured.
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        for (const auto& s : f.streams) {
            std::size_t length = 0;
            if (libdeflate_zlib_decompress(d, f.archive.data() + s.offset, s.packed, buffer.data(), s.size,
                                           &length) != LIBDEFLATE_SUCCESS) {
                state.SkipWithError("decompress failed");
                // Unlike the return in the zlib case, this leaves just the inner loop, so that the
                // decompressor is still freed below.
                break;
            }
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed(state.iterations() * std::int64_t(FILE_COUNT) * std::int64_t(FILE_SIZE));
}
BENCHMARK(BM_LibdeflateSameStreams)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

namespace {
// Loading without unpacking: set against BM_ArchiveLoadAndUnpackAll, it shows how much of that
// time goes to the unpacking.
void BM_ArchiveLoadOnly(benchmark::State& state) {
    const Fixture& f = GetFixture();
    for (auto _ : state) {
        CGtzArchive archive;
        CMemoryDevice device(f.archive, "bench.gtz");
        CArchiveStream stream(device, CArchiveStream::Mode::Load);
        archive.Serialize(stream);
        benchmark::DoNotOptimize(archive.RootCount());
    }
    state.counters["archive_bytes"] = double(f.archive.size());
}
BENCHMARK(BM_ArchiveLoadOnly)->Unit(benchmark::kMillisecond);

// zlib into a fresh buffer per stream, as an owner of the bytes must.
void BM_ZlibUncompressIntoFreshBuffers(benchmark::State& state) {
    const Fixture& f = GetFixture();
    for (auto _ : state) {
        // The buffers are created and destroyed within the iteration. The time therefore includes
        // the allocations, the zero fill that resize does before zlib writes, and the frees; the
        // reused buffer of BM_ZlibUncompressSameStreams avoids these.
        std::vector<std::vector<std::uint8_t>> outputs(f.streams.size());
        for (std::size_t k = 0; k < f.streams.size(); ++k) {
            const auto& s = f.streams[k];
            outputs[k].resize(s.size);
            uLongf length = s.size;
            if (uncompress(outputs[k].data(), &length, f.archive.data() + s.offset, s.packed) != Z_OK) {
                state.SkipWithError("uncompress failed");
                return;
            }
        }
        benchmark::DoNotOptimize(outputs.data());
    }
}
BENCHMARK(BM_ZlibUncompressIntoFreshBuffers)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
