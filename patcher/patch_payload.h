// The patch carried by the installer: blobs appended to the program's own
// file, a directory of entries and a fixed trailer at the very end.
//
// Layout (little-endian):
//   ... program ... | blob data | directory | trailer
//   trailer (28 bytes): "VORLPTCH", u32 version (1), u64 directory offset,
//                       u32 directory size, u32 crc32 of the directory
//   directory: u32 entry count, then per entry:
//       u8 type length, type, u32 id, u16 name length, target name,
//       u64 offset, u64 stored size, u64 unpacked size, u32 crc32 of the
//       unpacked bytes, u8 method (0 stored, 1 zlib)
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlpatch {

constexpr char PAYLOAD_MAGIC[8] = {'V', 'O', 'R', 'L', 'P', 'T', 'C', 'H'};
constexpr uint32_t PAYLOAD_VERSION = 1;
constexpr size_t PAYLOAD_TRAILER_SIZE = 28;

enum class PayloadMethod : uint8_t { Stored = 0, Zlib = 1 };

// The resources the installer knows.
enum : uint32_t {
    ID_BITMAP_MAIN = 129,
    ID_LICENCE = 135,
    ID_GAME_PROGRAM = 136,
    ID_FRENCH_TEXTS = 138,
    ID_GEN_ARCHIVE = 139,
    ID_ENGLISH_TEXTS = 140,
};

struct ResourceKind {
    uint32_t id;
    const char* type;
    const char* target; // written under the installation folder; "" for none
    bool required;
};

// Every id a payload may hold, in the order the packer writes them.
std::span<const ResourceKind> KnownResources();
// The kind of an id, or null.
const ResourceKind* FindResourceKind(uint32_t id);

// One checked entry with its unpacked bytes.
struct PayloadEntry {
    std::string type;
    uint32_t id = 0;
    std::string target;
    std::vector<uint8_t> bytes;
};

class CPatchPayload {
  public:
    // Reads and checks the payload at the end of a whole file image; false,
    // with the reason in Error(), on any fault. Nothing is kept on failure.
    bool Read(std::span<const uint8_t> file);
    // The same from a file on disk.
    bool ReadFile(const std::filesystem::path& path);

    // The entry of an id and type, or null.
    const PayloadEntry* Find(uint32_t id, std::string_view type) const;
    const std::vector<PayloadEntry>& Entries() const { return m_entries; }
    const std::string& Error() const { return m_error; }

  private:
    bool Fail(std::string reason);
    std::vector<PayloadEntry> m_entries;
    std::string m_error;
};

// A blob for the packer.
struct PayloadBlob {
    uint32_t id = 0;
    std::span<const uint8_t> bytes;
};

// Appends the blobs (type and target name taken from their ids), directory
// and trailer to `out`, which already holds the program. Compressed at zlib
// level 9 unless `store`.
void AppendPayload(std::vector<uint8_t>& out, std::span<const PayloadBlob> blobs, bool store);

// True when the file image ends in a payload trailer (checked or not).
bool HasPayloadTrailer(std::span<const uint8_t> file);

} // namespace vorlpatch
