// The payload appended to the installer: its bytes, and every check on reading it.
#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>

#include "patcher/patch_payload.h"
#include "tests/patcher/patch_fixture.h"

namespace {

using vorlpatch::CPatchPayload;
using namespace patch_test;

// A view, not a copy: the string must outlive it, which is why the golden test names its texts
// instead of passing temporaries.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Pins the layout byte for byte. With a two-byte prefix the data lies at 2 and 4 and the directory
// at 6. Its size 0x5D is 93: 4 for the count, 47 for the entry with the five-letter name and 42
// for the one without a name.
TEST(PatchPayload, TwoEntryPayloadHasItsGoldenBytes) {
    std::vector<uint8_t> out = {'P', 'G'};
    const std::string program = "ab", licence = "Hi";
    const vorlpatch::PayloadBlob blobs[] = {{136, Bytes(program)}, {135, Bytes(licence)}};
    vorlpatch::AppendPayload(out, blobs, true);
    const std::vector<uint8_t> golden = {
        0x50, 0x47, 0x61, 0x62, 0x48, 0x69,                         // prefix, "ab", "Hi"
        0x02, 0x00, 0x00, 0x00,                                     // two entries
        0x06, 0x52, 0x54, 0x5F, 0x45, 0x58, 0x45, 0x88, 0x00, 0x00, // "RT_EXE", 136
        0x00, 0x05, 0x00, 0x62, 0x72, 0x61, 0x73, 0x6B,             // "brask"
        0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // offset 2
        0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // stored
        0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // unpacked
        0x6D, 0x48, 0x83, 0x9E, 0x00,                               // crc, stored
        0x06, 0x52, 0x54, 0x5F, 0x54, 0x58, 0x54, 0x87, 0x00, 0x00, // "RT_TXT", 135
        0x00, 0x00, 0x00,                                           // no name
        0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // offset 4
        0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             //
        0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             //
        0x0E, 0x0E, 0x17, 0x4D, 0x00,                               //
        0x56, 0x4F, 0x52, 0x4C, 0x50, 0x54, 0x43, 0x48,             // "VORLPTCH"
        0x01, 0x00, 0x00, 0x00,                                     // version 1
        0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // directory at 6
        0x5D, 0x00, 0x00, 0x00, 0x31, 0xA5, 0x78, 0x81,             // its size and crc
    };
    EXPECT_EQ(out, golden);
}

TEST(PatchPayload, ReadsStoredAndCompressedPayloadsAlike) {
    for (bool store : {true, false}) {
        // 302 bytes, the last two above the ASCII range, so a reader that treated the text as
        // anything but raw bytes would change it.
        const std::string licence = std::string(300, 'L') + "\x80\xff";
        const auto file = PackedFile(store, licence);
        CPatchPayload payload;
        ASSERT_TRUE(payload.Read(file)) << payload.Error();
        EXPECT_EQ(payload.Entries().size(), 5u);
        const auto* program = payload.Find(136, "RT_EXE");
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(std::string(program->bytes.begin(), program->bytes.end()), NewContent(136));
        EXPECT_EQ(program->target, "brask");
        const auto* text = payload.Find(135, "RT_TXT");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text->bytes.begin(), text->bytes.end()), licence);
        // The id exists, but Find wants the type to match too.
        EXPECT_EQ(payload.Find(136, "RT_GTZ"), nullptr);
        EXPECT_EQ(payload.Find(129, "RT_BITMAP"), nullptr); // the picture is optional
    }
    // Compressed data is smaller for repetitive content, and both forms are reproducible.
    EXPECT_LT(PackedFile(false, std::string(5000, 'x')).size(),
              PackedFile(true, std::string(5000, 'x')).size());
    // Same input, same bytes: nothing that varies from run to run, such as a time, may enter the
    // payload.
    EXPECT_EQ(PackedFile(false), PackedFile(false));
}

// Each case spoils one thing in a payload that would otherwise be accepted. Edits to entries
// happen before RawFile builds the directory, so its crc still matches; edits to bytes happen on
// the finished file and leave the checksums as they were.
TEST(PatchPayload, RefusesEveryDamage) {
    using Edit = std::function<void(std::vector<RawEntry>&)>;
    using Patch = std::function<void(std::vector<uint8_t>&)>;
    // One of the two functions is null in each case, and the loop skips it.
    struct Case {
        const char* what;
        Edit entries;
        Patch bytes;
    };
    // The trailer starts this many bytes before the end: the magic at +0, the version at +8, the
    // directory offset at +12. The byte just before it is the directory's last one, and f[3] is
    // the first data byte after the prefix.
    const size_t trailer = vorlpatch::PAYLOAD_TRAILER_SIZE;
    const Case cases[] = {
        {"bad magic", nullptr, [&](auto& f) { f[f.size() - trailer] = 'X'; }},
        {"version 2", nullptr, [&](auto& f) { f[f.size() - trailer + 8] = 2; }},
        {"directory crc", nullptr, [&](auto& f) { f[f.size() - trailer - 1] ^= 1; }},
        {"cut short", nullptr, [](auto& f) { f.pop_back(); }},
        {"too short for a trailer", nullptr, [](auto& f) { f.resize(10); }},
        {"directory offset", nullptr, [&](auto& f) { f[f.size() - trailer + 12] += 1; }},
        {"data crc", nullptr, [](auto& f) { f[3] ^= 1; }},
        {"entry crc", [](auto& e) { e[0].crc = 1234; }, nullptr},
        {"offset past the end", [](auto& e) { e[1].offset = 1u << 20; }, nullptr},
        {"offset into the directory", [](auto& e) { e[4].offset = *e[4].offset + 10; }, nullptr},
        {"stored size wrong", [](auto& e) { e[2].unpacked = e[2].data.size() + 1; }, nullptr},
        {"name with ..", [](auto& e) { e[0].target = "../brask"; }, nullptr},
        {"absolute name", [](auto& e) { e[1].target = "/tmp/FrTxt.gtz"; }, nullptr},
        {"another id's name", [](auto& e) { e[1].target = "Datas/UsTxt.gtz"; }, nullptr},
        {"wrong type", [](auto& e) { e[1].type = "RT_EXE"; }, nullptr},
        {"unknown id",
         [](auto& e) {
             // Well formed apart from its id, so the refusal can't come from a broken size, offset
             // or crc.
             e.push_back({"RT_GTZ", 137, "", "x", {}, {}, {}});
         },
         nullptr},
        {"duplicate id", [](auto& e) { e.push_back(e[0]); }, nullptr},
        {"missing id", [](auto& e) { e.erase(e.begin() + 2); }, nullptr},
    };
    for (const Case& c : cases) {
        auto entries = GoodEntries();
        if (c.entries) {
            // Fix the natural offsets first so edits can build on them.
            size_t at = 3;
            // Same sums as RawFile makes. The five texts have 19 bytes each, so the offsets are 3,
            // 22, 41, 60 and 79 and the directory begins at 98. Moving the last entry by 10 makes
            // it span 89 to 108, across that border.
            for (auto& e : entries) {
                e.offset = at;
                at += e.data.size();
            }
            c.entries(entries);
        }
        auto file = RawFile(entries);
        if (c.bytes) c.bytes(file);
        CPatchPayload payload;
        EXPECT_FALSE(payload.Read(file)) << c.what;
        EXPECT_FALSE(payload.Error().empty()) << c.what;
        // A failed Read must leave no entries behind, not even those that were read before the
        // fault was found.
        EXPECT_TRUE(payload.Entries().empty()) << c.what;
    }
    // The counter-check: RawFile's unedited output is accepted, so the refusals above are due to
    // the edits and not to the hand-written layout.
    CPatchPayload good;
    EXPECT_TRUE(good.Read(RawFile(GoodEntries()))) << good.Error();
}

TEST(PatchPayload, ChecksCompressedEntriesAgainstTheirSizeAndCrc) {
    const std::string text = "hello hello hello";
    // Replaces the first entry by a compressed one and leaves the other four intact, so the result
    // depends on that entry alone.
    auto zlibEntry = [&](std::string data, uint64_t unpacked, uint8_t method = 1) {
        auto entries = GoodEntries();
        entries[0].data = std::move(data);
        entries[0].unpacked = unpacked;
        // The crc is that of the plain text. Left unset, RawFile would take it over the compressed
        // bytes.
        entries[0].crc =
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
        entries[0].method = method;
        CPatchPayload payload;
        return payload.Read(RawFile(entries));
    };
    EXPECT_TRUE(zlibEntry(Compressed(text), text.size()));
    EXPECT_FALSE(zlibEntry(Compressed(text), text.size() - 1));       // more data than recorded
    EXPECT_FALSE(zlibEntry(Compressed(text), text.size() + 1));       // less
    EXPECT_FALSE(zlibEntry(Compressed(text) + "xx", text.size()));    // bytes after the stream
    // substr(2) drops the two header bytes with which a zlib stream begins.
    EXPECT_FALSE(zlibEntry(Compressed(text).substr(2), text.size())); // not zlib
    // A gigabyte claimed for a stream of a few bytes; deflate can't expand by more than about a
    // thousand to one.
    EXPECT_FALSE(zlibEntry(Compressed(text), 1u << 30));              // beyond any ratio
    EXPECT_FALSE(zlibEntry(Compressed(text), text.size(), 2));        // unknown method
}

} // namespace
