// Fuzzes the GTZ reader: the input is loaded as a full ".gtz", every entry is
// unpacked and the tree stored and loaded again; then it is loaded as a
// ".str" directory file over itself as the archive, and unpacked lazily.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "engine/core/archive_stream.h"
#include "engine/core/gtz_archive.h"
#include "engine/core/stream_device.h"

using namespace Zarngen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    try {
        CGtzArchive archive;
        CMemoryDevice device(bytes, "fuzz.gtz");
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
    } catch (const std::exception&) {
    }
    try {
        CGtzArchive lazy;
        CMemoryDevice source(bytes, "fuzz.gtz");
        CMemoryDevice directory(bytes, "fuzz.str");
        CArchiveStream stream(directory, CArchiveStream::Mode::Load);
        lazy.Serialize(stream, &source);
        lazy.UnpackAll(true);
    } catch (const std::exception&) {
    }
    return 0;
}
