// Archives loaded from and stored to memory, and entry bytes as text, for the GTZ tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/archive_stream.h"
#include "engine/core/gtz_archive.h"
#include "engine/core/stream_device.h"

namespace Zarngen::test {

// Loads the archive from the bytes, read as the stream "test.gtz".
inline void LoadFull(CGtzArchive& archive, const std::vector<std::uint8_t>& bytes) {
    CMemoryDevice device(bytes, "test.gtz");
    CArchiveStream stream(device, CArchiveStream::Mode::Load);
    archive.Serialize(stream);
}

// The bytes of the stored archive.
inline std::vector<std::uint8_t> StoreFull(CGtzArchive& archive, CStreamDevice* directoryMarker = nullptr) {
    CMemoryDevice device("out.gtz");
    CArchiveStream stream(device, CArchiveStream::Mode::Store);
    archive.Serialize(stream, directoryMarker);
    stream.Close();
    return device.Bytes();
}

// The entry's bytes as text; "<none>" for no entry.
inline std::string Text(const GtzBytes* bytes) {
    return bytes == nullptr ? std::string("<none>") : std::string(bytes->begin(), bytes->end());
}

} // namespace Zarngen::test
