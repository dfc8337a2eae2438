// Builds a patch installer: the plain installer program followed by the
// payload of the game program, the three archives, the licence and an
// optional picture.
//
//   vorlpatch_pack INSTALLER FOLDER LICENCE OUTPUT [--bitmap TGA] [--store]
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "patcher/patch_bitmap.h"
#include "patcher/patch_payload.h"
#include "platform/system/file_system.h"

namespace {

constexpr const char* USAGE =
    "usage: vorlpatch_pack INSTALLER FOLDER LICENCE OUTPUT [--bitmap TGA] [--store]";

// Returns the exit code, so that main can report and leave in one statement.
int Fail(const std::string& text) {
    std::fprintf(stderr, "vorlpatch_pack: %s\n", text.c_str());
    return 1;
}

// An empty optional means the file could not be read.
std::optional<std::vector<uint8_t>> Read(const std::filesystem::path& path) {
    auto bytes = platform::ReadWholeFile(path);
    if (!bytes) return std::nullopt;
    return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

} // namespace

// Reads and checks every input before the output is opened, so a missing or bad input leaves no
// output behind.
int main(int argc, char** argv) {
    std::vector<std::string> plain;
    std::optional<std::filesystem::path> bitmapPath;
    bool store = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--store") {
            store = true;
        } else if (a == "--bitmap" && i + 1 < argc) {
            // Takes the next argument as it is, even if it starts with "--". A "--bitmap" at the
            // very end has no value and falls through to the unknown option error.
            bitmapPath = argv[++i];
        } else if (a.rfind("--", 0) == 0) {
            return Fail("unknown option \"" + a + "\"\n" + USAGE);
        } else {
            plain.push_back(a);
        }
    }
    if (plain.size() != 4) return Fail(USAGE);
    const std::filesystem::path installer = plain[0], folder = plain[1], licence = plain[2],
                                output = plain[3];

    auto out = Read(installer);
    if (!out) return Fail("cannot read the installer " + installer.string());
    // The payload goes at the end of the installer, so one that already has a trailer is refused.
    if (vorlpatch::HasPayloadTrailer(*out)) return Fail(installer.string() + " already carries a patch");

    std::vector<std::vector<uint8_t>> contents;
    std::vector<uint32_t> ids;
    // The resource table decides what is packed and in which order. Apart from the licence and the
    // picture, each entry is a required file found under the folder by its target name.
    for (const vorlpatch::ResourceKind& kind : vorlpatch::KnownResources()) {
        std::optional<std::filesystem::path> path;
        if (kind.id == vorlpatch::ID_LICENCE) {
            path = licence;
        } else if (kind.id == vorlpatch::ID_BITMAP_MAIN) {
            // The picture is the one resource that may be left out; it then gets no entry at all.
            if (!bitmapPath) continue;
            path = bitmapPath;
        } else {
            path = platform::ResolvePathUnder(folder, kind.target);
            std::error_code ec;
            // The error code overload returns false instead of throwing when the file cannot be
            // examined.
            if (!path || !std::filesystem::is_regular_file(*path, ec))
                return Fail("\"" + std::string(kind.target) + "\" is missing in " + folder.string());
        }
        auto bytes = Read(*path);
        if (!bytes) return Fail("cannot read " + path->string());
        if (kind.id == vorlpatch::ID_BITMAP_MAIN) {
            // Decoded just as a check; the payload gets the file's own bytes.
            Zarngen::CMemoryImage picture;
            if (!vorlpatch::DecodeBitmap(*bytes, picture))
                return Fail(path->string() + " is not a TGA picture");
        }
        contents.push_back(std::move(*bytes));
        ids.push_back(kind.id);
    }
    std::vector<vorlpatch::PayloadBlob> blobs;
    // Both vectors grew together above, so index i pairs an id with its contents, even when the
    // picture was skipped.
    for (size_t i = 0; i < ids.size(); ++i)
        blobs.push_back({ids[i], contents[i]});
    vorlpatch::AppendPayload(*out, blobs, store);

    platform::CAtomicFile file;
    // The steps run left to right and stop at the first failure, so Commit is reached only after a
    // complete write. Mode 0755 makes the result executable.
    if (!file.Open(output, 0755) || !file.Write(out->data(), out->size()) || !file.Commit())
        return Fail("cannot write " + output.string());
    return 0;
}
