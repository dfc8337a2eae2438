// Fuzzes the GTZ reader: the input is loaded as a full ".gtz", every entry is
// unpacked and the tree stored and loaded again; then it is loaded as a
// ".str" directory file over itself as the archive, and unpacked lazily.
// Both run over memory and over a file read through the file device. Bad
// data must raise CException; anything else escapes and is reported.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <system_error>

#include "engine/core/archive_stream.h"
#include "engine/core/exception.h"
#include "engine/core/gtz_archive.h"
#include "engine/core/stream_device.h"
#include "platform/system/file_system.h"

using namespace Zarngen;

namespace {

void LoadFull(CStreamDevice& device) {
    try {
        CGtzArchive archive;
        CArchiveStream stream(device, CArchiveStream::Mode::Load);
        archive.Serialize(stream);
        archive.GetFile("Datas/GENs/Weapons.Gen", false);
        archive.GetFileSize("DATAS\\x");
        CMemoryDevice out;
        {
            CArchiveStream store(out, CArchiveStream::Mode::Store);
            archive.Serialize(store);
            store.Close();
        }
        CGtzArchive again;
        CMemoryDevice in(out.Bytes());
        CArchiveStream reload(in, CArchiveStream::Mode::Load);
        again.Serialize(reload);
        again.UnpackAll(false);
    } catch (const CException&) {
    }
}

void LoadLazy(CStreamDevice& directory, CStreamDevice& source) {
    try {
        CGtzArchive lazy;
        CArchiveStream stream(directory, CArchiveStream::Mode::Load);
        lazy.Serialize(stream, &source);
        lazy.UnpackAll(true);
    } catch (const CException&) {
    }
}

// A file of this process for the input, removed at exit.
struct TempInput {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("fuzz_gtz_" + std::to_string(std::random_device{}()) + ".gtz");
    ~TempInput() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

const std::filesystem::path& InputFile() {
    static const TempInput input;
    return input.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    {
        CMemoryDevice full(bytes, "fuzz.gtz");
        LoadFull(full);
        CMemoryDevice source(bytes, "fuzz.gtz");
        CMemoryDevice directory(bytes, "fuzz.str");
        LoadLazy(directory, source);
    }

    platform::CFile writer;
    if (!writer.OpenWrite(InputFile()) || !writer.Write(data, size)) return 0;
    writer.Close();
    platform::CFile gtz, str;
    if (!gtz.OpenRead(InputFile()) || !str.OpenRead(InputFile())) return 0;
    CFileDevice full(gtz);
    LoadFull(full);
    gtz.Seek(0);
    CFileDevice source(gtz);
    CFileDevice directory(str);
    LoadLazy(directory, source);
    return 0;
}
