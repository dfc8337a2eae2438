/*
 * Loads and stores a text table through an archive stream as a version, a count and then one id,
 * text and voice per record. Reading checks the count before it reserves memory and turns stream
 * exceptions into a false result. TextTableBytes runs the same writer over a memory device, so
 * both outputs share one layout.
 */
#include "frontend/text/text_table.h"

#include "engine/core/archive_stream.h"
#include "engine/core/debug_trace.h"
#include "engine/core/exception.h"
#include "engine/core/stream_device.h"

namespace Brask {

using namespace Zarngen;

namespace {

// The smallest record: the id and two one-byte length prefixes.
constexpr std::uint64_t MIN_RECORD_BYTES = 6;

} // namespace

bool ReadTextTable(CArchiveStream& stream, TextTable& table) {
    table.entries.clear();
    // Kept outside the try block so that the trace in the handler can name the expected count.
    std::uint64_t expected = 0;
    try {
        table.version = stream.ReadInt16();
        const std::int32_t count = stream.ReadInt32();
        // The negative test comes first, since the cast would turn such a count into a huge one.
        // With 17 bytes left at most 2 records fit, so a count of 3 is refused before anything is
        // reserved.
        if (count < 0 || std::uint64_t(count) > stream.BytesLeft() / MIN_RECORD_BYTES) {
            TraceMessage("%s: text table count %d does not fit the file\n", stream.Name().c_str(), count);
            return false;
        }
        expected = std::uint64_t(count);
        table.entries.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            TextEntry entry;
            entry.id = stream.ReadInt32();
            entry.text = stream.ReadString();
            entry.voice = stream.ReadString();
            // Added only once all three fields are read, so a record cut in the middle is not
            // kept.
            table.entries.push_back(std::move(entry));
        }
    } catch (const CException& error) {
        TraceMessage("%s: text table cut after %zu of %llu records (%s)\n", stream.Name().c_str(),
                     table.entries.size(), static_cast<unsigned long long>(expected), error.what());
        return false;
    }
    return true;
}

bool WriteTextTable(CArchiveStream& stream, const TextTable& table) {
    // The version written is fixed and does not come from table.version.
    stream.WriteInt16(1);
    stream.WriteInt32(static_cast<std::int32_t>(table.entries.size()));
    if (table.entries.empty()) return false;
    for (const TextEntry& entry : table.entries) {
        stream.WriteInt32(entry.id);
        stream.WriteString(entry.text);
        stream.WriteString(entry.voice);
    }
    return true;
}

std::vector<std::uint8_t> TextTableBytes(const TextTable& table) {
    CMemoryDevice device("text table");
    {
        CArchiveStream stream(device, CArchiveStream::Mode::Store);
        // The result is not needed: an empty table still yields its version and count.
        WriteTextTable(stream, table);
        // Closed before the bytes are taken from the device, which outlives the stream.
        stream.Close();
    }
    return device.Bytes();
}

} // namespace Brask
