// Fuzzes the GEN reader: the input is a GEN file held in the GEN archive;
// it is opened and searched for file-level keys, numbered sections and a
// key named by the input's own first line.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "engine/core/archive_stream.h"
#include "engine/core/gtz_archive.h"
#include "engine/core/stream_device.h"
#include "game/data/archive_set.h"
#include "game/data/gen_file.h"

using namespace Zarngen;

namespace {

// A one-entry archive "Datas/GENs/FUZZ.GEN" holding the bytes.
std::vector<std::uint8_t> ArchiveOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    // Appends the lowest byte first: 1 becomes 01 00 00 00.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The length takes one byte, so a name must stay below 256 characters; an empty one is a
    // single zero byte.
    auto text = [&](const std::string& t) {
        out.push_back(static_cast<std::uint8_t>(t.size()));
        out.insert(out.end(), t.begin(), t.end());
    };
    u32(1);
    u32(0);
    u32(1);
    text("Datas");
    u32(1);
    u32(0);
    text("GENs");
    out.push_back(1);
    text("FUZZ.GEN");
    text("");
    u32(0);
    u32(static_cast<std::uint32_t>(size));
    // The argument is worked out before the field's own four bytes are appended, hence the + 4.
    // The header is 50 bytes long at this point, so the data starts at offset 54. Any field added
    // after this one would shift that.
    u32(static_cast<std::uint32_t>(out.size() + 4));
    out.insert(out.end(), data, data + size);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes = ArchiveOf(data, size);
    // Declared outside the try block because the archive set points to it for the rest of the run.
    CGtzArchive archive;
    try {
        CMemoryDevice device(bytes, "fuzz.gtz");
        CArchiveStream stream(device, CArchiveStream::Mode::Load);
        archive.Serialize(stream);
    } catch (const std::exception&) {
        return 0;
    }
    Brask::ArchiveSet[Brask::ARCHIVE_GENS] = &archive;
    Brask::GenFile gen;
    std::string path = "DATAS\\GENS\\FUZZ";
    if (gen.Open(path)) {
        const std::string text(reinterpret_cast<const char*>(data), size);
        // The key ends at the first line break or colon: "SPEED: 4" gives "SPEED". Without a
        // separator the search returns npos and the minimum caps the key at 64 characters.
        const std::string ownKey = text.substr(0, std::min(text.find_first_of("\r\n:"), std::size_t{64}));
        static const char* const keys[] = {"MAX_SFX",    "S_NAME",   "S_FILE", "B_SPEED",
                                           "L_FILENAME", "FILENAME", "X"};
        // The pass with -1 selects with a null name, and the passes 0 to 11 ask for SFX sections
        // by number.
        for (int n = -1; n < 12; ++n) {
            gen.SelectSection(n < 0 ? nullptr : "SFX", n);
            for (const char* key : keys) {
                gen.GetString(key);
                gen.GetInt(key);
                gen.GetFloat(key);
            }
            gen.GetString(ownKey.c_str());
            // This changes the selection, so the last read works on the section the input named;
            // the next pass selects afresh.
            gen.SelectSection(ownKey.c_str(), n);
            gen.GetFloat(ownKey.c_str());
        }
        gen.Close();
    }
    // The set holds a plain pointer to a local object, so it must be cleared before the return
    // destroys the archive.
    Brask::ArchiveSet[Brask::ARCHIVE_GENS] = nullptr;
    Brask::SelectArchive(nullptr);
    return 0;
}
