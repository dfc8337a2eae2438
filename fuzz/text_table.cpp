// Reads arbitrary bytes as a text table, then writes what was read.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/archive_stream.h"
#include "engine/core/stream_device.h"
#include "frontend/text/text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Zarngen::CMemoryDevice device(std::span<const std::uint8_t>(data, size), "fuzz.qjt");
    Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Load);
    Brask::TextTable table;
    Brask::ReadTextTable(stream, table);
    Brask::TextTableBytes(table);
    return 0;
}
