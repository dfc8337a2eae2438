/*
 * Reads and writes the patch data at the end of a program file. Reading works backwards: the
 * fixed-size trailer locates the directory, and the directory locates each blob. Entries are
 * gathered in a local list and published only after all checks pass, so a failed read leaves none.
 * AppendPayload writes the same layout forwards, noting each blob's offset as it goes. Both sides
 * take types and target names from one table, so a change to that table or to a field width
 * affects files already packed.
 */
#include "patcher/patch_payload.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/system/file_system.h"

namespace vorlpatch {

namespace {

// The reader compares type and target with these rows exactly, and each required row must be
// present in a payload. An empty target marks an entry that is not installed as a file; the main
// bitmap alone may be absent.
constexpr std::array<ResourceKind, 6> KINDS = {{
    {ID_GAME_PROGRAM, "RT_EXE", "brask", true},
    {ID_FRENCH_TEXTS, "RT_GTZ", "Datas/FrTxt.gtz", true},
    {ID_GEN_ARCHIVE, "RT_GTZ", "Datas/Gens.gtz", true},
    {ID_ENGLISH_TEXTS, "RT_GTZ", "Datas/UsTxt.gtz", true},
    {ID_LICENCE, "RT_TXT", "", true},
    {ID_BITMAP_MAIN, "RT_BITMAP", "", false},
}};

// zlib never inflates more than 1032 bytes from one packed byte.
constexpr uint64_t MAX_INFLATE_RATIO = 1032;

uint32_t Crc32(std::span<const uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // crc32 takes at most a uInt at a time.
    size_t at = 0;
    while (at < bytes.size()) {
        // Pieces of at most 1 GiB fit a uInt, and the running value carries over, so the result
        // equals one pass over all the bytes.
        const size_t n = std::min<size_t>(bytes.size() - at, 1u << 30);
        crc = crc32(crc, bytes.data() + at, static_cast<uInt>(n));
        at += n;
    }
    return static_cast<uint32_t>(crc);
}

// Little-endian reads that stop at the end of the bytes.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    bool Ok() const { return m_ok; }
    size_t Left() const { return m_bytes.size() - m_at; }
    // Size is at most 8 bytes. Once a read runs short, this and later reads return zero or empty
    // text, so a caller can read a whole record and test Ok() once. The bytes 01 02 00 00 give
    // 513.
    uint64_t Uint(int size) {
        if (!m_ok || Left() < static_cast<size_t>(size)) {
            m_ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < size; ++i)
            v |= uint64_t{m_bytes[m_at + i]} << (8 * i);
        m_at += size;
        return v;
    }
    std::string Text(size_t size) {
        if (!m_ok || Left() < size) {
            m_ok = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(m_bytes.data() + m_at), size);
        m_at += size;
        return s;
    }

  private:
    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
    bool m_ok = true;
};

// The inverse of Reader::Uint: lowest byte first, with bits above the given size dropped.
void PutUint(std::vector<uint8_t>& out, uint64_t v, int size) {
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutText(std::vector<uint8_t>& out, std::string_view s) {
    out.insert(out.end(), s.begin(), s.end());
}

std::optional<std::vector<uint8_t>> Inflate(std::span<const uint8_t> packed, uint64_t size) {
    std::vector<uint8_t> out(static_cast<size_t>(size));
    uLongf outLength = static_cast<uLongf>(size);
    uLong inLength = static_cast<uLong>(packed.size());
    // An empty vector may have a null data pointer, so an entry of size zero gets a real address
    // to pass to zlib.
    uint8_t dummy = 0;
    const int rc = uncompress2(out.empty() ? &dummy : out.data(), &outLength, packed.data(), &inLength);
    // uncompress2 sets both lengths to what it really wrote and consumed. Requiring exact matches
    // refuses short output as well as extra bytes after the zlib stream.
    if (rc != Z_OK || outLength != size || inLength != packed.size()) return std::nullopt;
    return out;
}

} // namespace

std::span<const ResourceKind> KnownResources() {
    return KINDS;
}

const ResourceKind* FindResourceKind(uint32_t id) {
    for (const ResourceKind& k : KINDS)
        if (k.id == id) return &k;
    return nullptr;
}

// Returns false so that callers can write "return Fail(...)"; the entries are cleared on the way.
bool CPatchPayload::Fail(std::string reason) {
    m_entries.clear();
    m_error = std::move(reason);
    return false;
}

bool CPatchPayload::Read(std::span<const uint8_t> file) {
    m_entries.clear();
    m_error.clear();
    // Must come first, as the subtraction below would wrap for a shorter file.
    if (file.size() < PAYLOAD_TRAILER_SIZE) return Fail("no patch data (the file is too short)");
    const uint64_t trailerAt = file.size() - PAYLOAD_TRAILER_SIZE;
    if (std::memcmp(file.data() + trailerAt, PAYLOAD_MAGIC, sizeof PAYLOAD_MAGIC) != 0)
        return Fail("no patch data (no trailer)");
    Reader trailer(file.subspan(trailerAt + sizeof PAYLOAD_MAGIC));
    const uint32_t version = static_cast<uint32_t>(trailer.Uint(4));
    const uint64_t dirOffset = trailer.Uint(8);
    const uint64_t dirSize = trailer.Uint(4);
    const uint32_t dirCrc = static_cast<uint32_t>(trailer.Uint(4));
    if (version != PAYLOAD_VERSION) return Fail("unknown patch data version " + std::to_string(version));
    // The first test keeps the subtraction from wrapping. In a file of 1000 bytes the trailer
    // starts at 972, so a directory at 900 must have size 72.
    if (dirOffset > trailerAt || dirSize != trailerAt - dirOffset)
        return Fail("the directory does not end at the trailer");
    const auto dirBytes = file.subspan(dirOffset, dirSize);
    if (Crc32(dirBytes) != dirCrc) return Fail("the directory checksum does not match");

    Reader dir(dirBytes);
    const uint64_t count = dir.Uint(4);
    // The smallest entry takes 36 bytes.
    if (!dir.Ok() || count > dir.Left() / 36) return Fail("bad entry count");
    std::vector<PayloadEntry> entries;
    for (uint64_t i = 0; i < count; ++i) {
        PayloadEntry e;
        e.type = dir.Text(dir.Uint(1));
        e.id = static_cast<uint32_t>(dir.Uint(4));
        e.target = dir.Text(dir.Uint(2));
        const uint64_t offset = dir.Uint(8), stored = dir.Uint(8), unpacked = dir.Uint(8);
        const uint32_t crc = static_cast<uint32_t>(dir.Uint(4));
        const uint64_t method = dir.Uint(1);
        // One test covers all the reads above, and nothing from the record is used before it.
        if (!dir.Ok()) return Fail("the directory is cut short");
        const std::string which = "entry " + std::to_string(e.id);
        const ResourceKind* kind = FindResourceKind(e.id);
        if (!kind) return Fail("unknown " + which);
        if (e.type != kind->type) return Fail(which + " has the wrong type \"" + e.type + "\"");
        // Names are fixed by the id; anything else (an absolute path, "..") is refused.
        if (e.target != kind->target) return Fail(which + " has the wrong target name \"" + e.target + "\"");
        for (const PayloadEntry& other : entries)
            if (other.id == e.id) return Fail(which + " appears twice");
        // Offsets count from the start of the file, and blobs must end at or before the directory.
        // Subtracting instead of adding offset and stored size avoids a sum that could wrap.
        if (offset > dirOffset || stored > dirOffset - offset) return Fail(which + " lies outside the data");
        const auto data = file.subspan(offset, stored);
        if (method == static_cast<uint64_t>(PayloadMethod::Stored)) {
            if (unpacked != stored) return Fail(which + " has a wrong size");
            e.bytes.assign(data.begin(), data.end());
        } else if (method == static_cast<uint64_t>(PayloadMethod::Zlib)) {
            // Limits the size before Inflate allocates it: 10 stored bytes may claim at most
            // 10384. The extra 64 is slack on top of the ratio.
            if (unpacked > stored * MAX_INFLATE_RATIO + 64) return Fail(which + " has a wrong size");
            auto inflated = Inflate(data, unpacked);
            if (!inflated) return Fail(which + " does not inflate to its size");
            e.bytes = std::move(*inflated);
        } else {
            return Fail(which + " has an unknown method");
        }
        // The checksum covers the unpacked bytes, so it is tested after inflating and applies to
        // both methods.
        if (Crc32(e.bytes) != crc) return Fail(which + " checksum does not match");
        entries.push_back(std::move(e));
    }
    // The entry count must account for the whole directory, down to its last byte.
    if (dir.Left() != 0) return Fail("bytes left over in the directory");
    for (const ResourceKind& k : KINDS) {
        if (!k.required) continue;
        if (std::none_of(entries.begin(), entries.end(), [&](const PayloadEntry& e) { return e.id == k.id; }))
            return Fail("entry " + std::to_string(k.id) + " is missing");
    }
    m_entries = std::move(entries);
    return true;
}

bool CPatchPayload::ReadFile(const std::filesystem::path& path) {
    auto bytes = platform::ReadWholeFile(path);
    if (!bytes) return Fail("cannot read " + path.string());
    // The file buffer lives only for this call; the entries hold their own copies of the bytes.
    return Read({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
}

// Both id and type must match. The pointer refers into the entry list and is invalid after the
// next Read or ReadFile.
const PayloadEntry* CPatchPayload::Find(uint32_t id, std::string_view type) const {
    for (const PayloadEntry& e : m_entries)
        if (e.id == id && e.type == type) return &e;
    return nullptr;
}

void AppendPayload(std::vector<uint8_t>& out, std::span<const PayloadBlob> blobs, bool store) {
    struct Placed {
        const ResourceKind* kind;
        uint64_t offset, stored, unpacked;
        uint32_t crc;
        PayloadMethod method;
    };
    std::vector<Placed> placed;
    for (const PayloadBlob& blob : blobs) {
        const ResourceKind* kind = FindResourceKind(blob.id);
        // A blob with an unknown id is left out, and the count written below covers only the blobs
        // placed. Ids are not checked for repeats here, but Read refuses a payload holding one
        // twice.
        if (!kind) continue;
        // The offset is the output size before the blob goes in. Since the output already holds
        // the program, it is a position in the finished file, as Read expects.
        Placed p{kind, out.size(), 0, blob.bytes.size(), Crc32(blob.bytes), PayloadMethod::Stored};
        if (store) {
            out.insert(out.end(), blob.bytes.begin(), blob.bytes.end());
        } else {
            // compressBound gives the worst case for the buffer; compress2 then lowers size to the
            // bytes really used, and only those are appended.
            uLongf size = compressBound(static_cast<uLong>(blob.bytes.size()));
            std::vector<uint8_t> packed(size);
            compress2(packed.data(), &size, blob.bytes.data(), static_cast<uLong>(blob.bytes.size()), 9);
            out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
            p.method = PayloadMethod::Zlib;
        }
        p.stored = out.size() - p.offset;
        placed.push_back(p);
    }
    std::vector<uint8_t> dir;
    PutUint(dir, placed.size(), 4);
    // The field order and widths here must match the reads in CPatchPayload::Read.
    for (const Placed& p : placed) {
        const std::string_view type = p.kind->type, target = p.kind->target;
        PutUint(dir, type.size(), 1);
        PutText(dir, type);
        PutUint(dir, p.kind->id, 4);
        PutUint(dir, target.size(), 2);
        PutText(dir, target);
        PutUint(dir, p.offset, 8);
        PutUint(dir, p.stored, 8);
        PutUint(dir, p.unpacked, 8);
        PutUint(dir, p.crc, 4);
        PutUint(dir, static_cast<uint8_t>(p.method), 1);
    }
    // Taken before the directory is appended, so that directory and trailer follow each other
    // without a gap, which Read insists on.
    const uint64_t dirOffset = out.size();
    out.insert(out.end(), dir.begin(), dir.end());
    out.insert(out.end(), PAYLOAD_MAGIC, PAYLOAD_MAGIC + sizeof PAYLOAD_MAGIC);
    PutUint(out, PAYLOAD_VERSION, 4);
    PutUint(out, dirOffset, 8);
    PutUint(out, dir.size(), 4);
    PutUint(out, Crc32(dir), 4);
}

bool HasPayloadTrailer(std::span<const uint8_t> file) {
    // The size test comes first, since the position computed after it would lie before the start
    // of a shorter file.
    return file.size() >= PAYLOAD_TRAILER_SIZE &&
           std::memcmp(file.data() + file.size() - PAYLOAD_TRAILER_SIZE, PAYLOAD_MAGIC,
                       sizeof PAYLOAD_MAGIC) == 0;
}

} // namespace vorlpatch
