// Text tables (".qjt"): the texts of one language by id, each with the name
// of the voice sample that speaks it, in file order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zarngen {
class CArchiveStream;
}

namespace Brask {

struct TextEntry {
    std::int32_t id = 0;
    std::string text;
    std::string voice; // empty: the line has no voice
};

struct TextTable {
    std::int16_t version = 1;
    std::vector<TextEntry> entries;
};

// Replaces the table with the one the stream holds. Every count and length
// is checked against the bytes left; a bad record ends the load with false,
// keeping the records before it, and traces a line naming the stream.
bool ReadTextTable(Zarngen::CArchiveStream& stream, TextTable& table);

// Writes version 1, the count and every record. An empty table writes
// nothing after the count and answers false.
bool WriteTextTable(Zarngen::CArchiveStream& stream, const TextTable& table);

// The file bytes of the table (tools).
std::vector<std::uint8_t> TextTableBytes(const TextTable& table);

} // namespace Brask
