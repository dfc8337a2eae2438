/*
 * Builds installer payloads, sets up a throwaway installation and records message boxes for the
 * tests. PackedFile goes through the packer's own AppendPayload, while RawFile writes the layout
 * by hand, so that a test can falsify single fields of the entries GoodEntries returns. Both begin
 * with a three-byte prefix, so data starts at offset 3. NewContent ties an id to its text, which
 * lets a test tell a patched file from the "old" one Installation wrote. BoxLog is reached through
 * one global pointer, so only one may live at a time.
 */
#include "tests/patcher/patch_fixture.h"

#include <zlib.h>

#include "platform/system/file_system.h"
#include "platform/system/message_box.h"

namespace patch_test {

namespace {

BoxLog* g_log = nullptr;

void Sink(const char* text, const char* caption, platform::MessageBoxIcon icon) {
    if (g_log) g_log->boxes.push_back({text, caption, static_cast<int>(icon)});
}

// Lowest byte first: Put(out, 0x0102, 2) appends 02, then 01.
void Put(std::vector<uint8_t>& out, uint64_t v, int size) {
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t Crc(const void* data, size_t size) {
    return static_cast<uint32_t>(crc32(0, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

} // namespace

std::string Compressed(const std::string& text) {
    // compressBound gives the worst case; compress2 then sets size to the length really used, and
    // the resize below cuts the rest off.
    uLongf size = compressBound(text.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
              text.size(), 9);
    out.resize(size);
    return out;
}

std::string NewContent(uint32_t id) {
    return "new content of " + std::to_string(id) + "\n";
}

std::vector<uint8_t> PackedFile(bool store, const std::string& licence, const std::vector<uint32_t>& ids) {
    std::vector<uint8_t> out = {'E', 'L', 'F'};
    std::vector<std::string> contents;
    std::vector<uint32_t> which = ids;
    if (which.empty())
        for (const auto& kind : vorlpatch::KnownResources())
            if (kind.required) which.push_back(kind.id);
    // The contents are complete before the first blob is made: a blob only points into its string,
    // and a growing vector could move the strings.
    for (uint32_t id : which)
        contents.push_back(id == vorlpatch::ID_LICENCE ? licence : NewContent(id));
    std::vector<vorlpatch::PayloadBlob> blobs;
    for (size_t i = 0; i < which.size(); ++i)
        blobs.push_back(
            {which[i], {reinterpret_cast<const uint8_t*>(contents[i].data()), contents[i].size()}});
    vorlpatch::AppendPayload(out, blobs, store);
    return out;
}

std::vector<RawEntry> GoodEntries() {
    std::vector<RawEntry> entries;
    for (const auto& kind : vorlpatch::KnownResources())
        if (kind.required)
            entries.push_back({kind.type, kind.id, kind.target, NewContent(kind.id), {}, {}, {}});
    return entries;
}

std::vector<uint8_t> RawFile(const std::vector<RawEntry>& entries) {
    std::vector<uint8_t> out = {'E', 'L', 'F'};
    std::vector<uint64_t> offsets;
    for (const RawEntry& e : entries) {
        offsets.push_back(out.size());
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    std::vector<uint8_t> dir;
    Put(dir, entries.size(), 4);
    for (size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        Put(dir, e.type.size(), 1);
        dir.insert(dir.end(), e.type.begin(), e.type.end());
        Put(dir, e.id, 4);
        Put(dir, e.target.size(), 2);
        dir.insert(dir.end(), e.target.begin(), e.target.end());
        // A field the test left unset gets its true value here; a set one is written as it is,
        // even if it is wrong.
        Put(dir, e.offset.value_or(offsets[i]), 8);
        Put(dir, e.data.size(), 8);
        Put(dir, e.unpacked.value_or(e.data.size()), 8);
        Put(dir, e.crc.value_or(Crc(e.data.data(), e.data.size())), 4);
        Put(dir, e.method, 1);
    }
    const uint64_t dirOffset = out.size();
    out.insert(out.end(), dir.begin(), dir.end());
    out.insert(out.end(), vorlpatch::PAYLOAD_MAGIC, vorlpatch::PAYLOAD_MAGIC + 8);
    Put(out, 1, 4);
    Put(out, dirOffset, 8);
    Put(out, dir.size(), 4);
    // Taken over the finished directory, so a falsified entry still passes this check and the
    // reader has to find the fault in the entry itself.
    Put(out, Crc(dir.data(), dir.size()), 4);
    return out;
}

Installation::Installation() {
    // canonical needs an existing path, so "Game", which the writes below create, is joined
    // afterwards.
    root = std::filesystem::canonical(temp.Path()) / "Game";
    for (const auto& kind : vorlpatch::KnownResources())
        if (*kind.target) temp.Write(std::filesystem::path("Game") / kind.target, "old");
}

std::string Installation::Read(const char* name) const {
    return platform::ReadWholeFile(Path(name)).value_or("<none>");
}

BoxLog::BoxLog() {
    g_log = this;
    platform::SetMessageBoxSink(Sink);
}

BoxLog::~BoxLog() {
    // The sink goes first, so no box is sent to a log that is being destroyed.
    platform::SetMessageBoxSink(nullptr);
    g_log = nullptr;
}

std::vector<std::string> BoxLog::Texts() const {
    std::vector<std::string> out;
    for (const Box& b : boxes)
        out.push_back(b.text);
    return out;
}

} // namespace patch_test
