// Shared pieces of the installer tests: payload builders, an installation in
// a temporary folder and the message boxes shown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "patcher/patch_payload.h"
#include "tests/support/temp_folder.h"

namespace patch_test {

// The new contents the test payloads carry, by id.
std::string NewContent(uint32_t id);

// A complete payload after a small program prefix, built by the packer's routine.
std::vector<uint8_t> PackedFile(bool store = true, const std::string& licence = "Licence text",
                                const std::vector<uint32_t>& ids = {});

// A directory entry spelled out field by field, for damaged payloads.
struct RawEntry {
    std::string type;
    uint32_t id = 0;
    std::string target;
    std::string data;
    std::optional<uint64_t> offset, unpacked;
    std::optional<uint32_t> crc;
    uint8_t method = 0; // data is given as stored
};
// zlib's form of a text.
std::string Compressed(const std::string& text);
// Stored entries of every required id, with their proper names.
std::vector<RawEntry> GoodEntries();
// Prefix, data, directory and trailer (with a directory crc that matches).
std::vector<uint8_t> RawFile(const std::vector<RawEntry>& entries);

// An installation: the program, the three archives with "old" contents.
struct Installation {
    brask_test::TempFolder temp;
    std::filesystem::path root;
    Installation();
    std::filesystem::path Path(const char* name) const { return root / name; }
    std::string Read(const char* name) const;
};

// Every message box shown while the object lives.
struct BoxLog {
    struct Box {
        std::string text, caption;
        int icon;
    };
    BoxLog();
    ~BoxLog();
    std::vector<Box> boxes;
    std::vector<std::string> Texts() const;
};

} // namespace patch_test
