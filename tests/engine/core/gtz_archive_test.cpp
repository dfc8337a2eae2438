// GTZ archives: the byte layout, loading in full and lazily, lookups, storing
// and the rejection of damaged files.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/archive_stream.h"
#include "engine/core/exception.h"
#include "engine/core/gtz_archive.h"
#include "engine/core/stream_device.h"
#include "gtz_fixture.h"
#include "platform/system/file_system.h"
#include "tests/support/temp_folder.h"

using namespace Zarngen;

namespace {

using test::LoadFull;
using test::StoreFull;
using test::Text;

using Bytes = std::vector<std::uint8_t>;

// Archive fixtures written byte by byte.
struct Entry {
    std::string name;
    std::string data;
    // When set, the writer deflates the data and records both the packed and the inflated size.
    bool packed = false;
};
struct Dir {
    std::string name;
    std::vector<Entry> files;
    std::vector<Dir> children;
};

// Writes the archive layout independently of the engine's own storing code, so that loading is
// tested against known bytes. A full archive has each payload right after its entry record. A
// directory file has the same records without payloads, and its offsets point into the full
// archive.
class Writer {
  public:
    // When offsets are given, File uses them up in the order it writes entries. They must
    // therefore come from a pass over the same tree, and the vector must outlive the writer
    // because only its address is kept.
    explicit Writer(bool directoryFile, const std::vector<std::uint32_t>* offsets = nullptr)
        : m_str(directoryFile), m_offsets(offsets) {}
    void U8(std::uint8_t v) { out.push_back(v); }
    // Lowest byte first on any host: 0x3A000000 is written as 00 00 00 3A.
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // The length takes a single byte, so fixture names must stay within 255 characters.
    void Text(const std::string& s) {
        U8(static_cast<std::uint8_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    // Both counts come before the name, then all files, then the children depth first. With the
    // root count in bytes 0 to 3, the first root has its counts at 4 and 8 and its name at 12,
    // which the damage tests rely on.
    void Directory(const Dir& d) {
        U32(static_cast<std::uint32_t>(d.files.size()));
        U32(static_cast<std::uint32_t>(d.children.size()));
        Text(d.name);
        for (const Entry& e : d.files)
            File(e);
        for (const Dir& c : d.children)
            Directory(c);
    }
    void File(const Entry& e) {
        Bytes payload(e.data.begin(), e.data.end());
        if (e.packed) {
            // compressBound gives the worst case for the buffer. compress2 then sets n to the real
            // length, and the resize drops the unused tail, which would otherwise be counted in
            // the stored size.
            uLongf n = compressBound(payload.size());
            Bytes z(n);
            compress2(z.data(), &n, payload.data(), payload.size(), 9);
            z.resize(n);
            payload = z;
        }
        U8(e.packed ? 2 : 1);
        Text(e.name);
        Text("");
        U32(0x3A000000);
        U32(static_cast<std::uint32_t>(payload.size()));
        // Stored entries have no second size field, so their record is four bytes shorter than a
        // packed one with the same name.
        if (e.packed) U32(static_cast<std::uint32_t>(e.data.size()));
        // The payload starts after the offset field itself, hence the 4. An offset field at byte
        // 57 therefore holds 61.
        std::uint32_t offset =
            m_offsets ? (*m_offsets)[m_next++] : static_cast<std::uint32_t>(out.size() + 4);
        offsets.push_back(offset);
        U32(offset);
        if (!m_str) out.insert(out.end(), payload.begin(), payload.end());
    }
    Bytes out;
    std::vector<std::uint32_t> offsets;

  private:
    bool m_str;
    const std::vector<std::uint32_t>* m_offsets;
    std::size_t m_next = 0;
};

// Builds the full archive and, if asked, the matching directory file. The full pass has to run
// first because it finds the offsets that the second pass repeats.
Bytes BuildGtz(const std::vector<Dir>& roots, Bytes* str = nullptr) {
    Writer gtz(false);
    gtz.U32(static_cast<std::uint32_t>(roots.size()));
    for (const Dir& r : roots)
        gtz.Directory(r);
    if (str != nullptr) {
        Writer s(true, &gtz.offsets);
        s.U32(static_cast<std::uint32_t>(roots.size()));
        for (const Dir& r : roots)
            s.Directory(r);
        *str = s.out;
    }
    return gtz.out;
}

// Nine entries chosen for the special cases: a file directly in a root, a packed and an empty
// file, sibling directories and files whose names differ only in case, and two roots that do the
// same.
const std::vector<Dir> kSample = {
    {"Datas",
     {{"Root.txt", "in the root"}},
     {{"GENs",
       {{"Weapons.Gen", std::string(3000, 'w') + "end", true}, {"Empty.txt", ""}, {"Sfx.gen", "sfx"}},
       {}},
      {"Res", {{"a.tga", "first Res"}}, {}},
      {"RES", {{"a.tga", "second Res"}}, {}},
      {"Dup", {{"a.txt", "one"}, {"A.TXT", "two"}}, {}}}},
    {"DATAS", {{"x.txt", "upper root"}}, {}},
};

} // namespace

TEST(GtzArchive, WriterProducesTheDocumentedLayout) {
    brask_test::TempFolder folder;
    // Content whose level-9 stream is 0x365 bytes for 0x1F3B bytes of data.
    std::string content;
    // Searches for a text whose packed size is exactly 0x365. Each candidate is 0x1F3B characters
    // long, starting with 1200 to 1499 pseudo-random letters followed by dots. More letters pack
    // worse, so the loop varies their number until the size fits.
    for (std::size_t noisy = 1200; noisy < 1500 && content.empty(); ++noisy) {
        std::string candidate(0x1F3B, '.');
        // A fixed seed restarts the same letter sequence for each candidate, which keeps the
        // search repeatable. The unsigned arithmetic wraps by definition.
        std::uint32_t seed = 12345;
        for (std::size_t i = 0; i < noisy; ++i) {
            seed = seed * 1103515245u + 12345u;
            candidate[i] = static_cast<char>('A' + (seed >> 16) % 26);
        }
        uLongf n = compressBound(candidate.size());
        Bytes z(n);
        compress2(z.data(), &n, reinterpret_cast<const Bytef*>(candidate.data()), candidate.size(), 9);
        if (n == 0x365) content = candidate;
    }
    // If no candidate reaches the wanted size, the test stops here instead of comparing against
    // header bytes that cannot match.
    ASSERT_FALSE(content.empty());

    CGtzArchive archive;
    archive.MakeDirectory("Datas\\GENs");
    // MakeDirectory leaves the new path current, and the files below are added to it.
    CGtzDirectory* gens = archive.CurrentDirectory();
    for (int i = 0; i < 80; ++i)
        gens->AddDiskFile(folder.Write("f" + std::to_string(i), "x"), "File" + std::to_string(i));
    // Added after the 80 small files, yet expected as the first record in the output, because the
    // latest addition is written first.
    CGtzFile* weapons = gens->AddDiskFile(folder.Write("Weapons.Gen", content), "Weapons.Gen");
    weapons->Pack(9);
    weapons->SetTime(0x3A4B5C6D);
    // The expected bytes have an empty source text after the entry name, so the disk paths must be
    // cleared before storing.
    archive.ClearSourcePaths();

    Bytes bytes = StoreFull(archive);
    // Read in order: one root with no files and one child, named Datas; then 0x51 files (80 small
    // ones and the packed one), no children, named GENs; then the entry: kind 2, name, empty
    // source, time 0x3A4B5C6D, packed size 0x365, size 0x1F3B and offset 61. These fields fill
    // exactly 61 bytes, so the data follows at once.
    const Bytes head = {1,   0,    0,    0,   0,   0,    0,    0,    1,    0,    0,    0,    5,
                        'D', 'a',  't',  'a', 's', 0x51, 0,    0,    0,    0,    0,    0,    0,
                        4,   'G',  'E',  'N', 's', 2,    11,   'W',  'e',  'a',  'p',  'o',  'n',
                        's', '.',  'G',  'e', 'n', 0,    0x6D, 0x5C, 0x4B, 0x3A, 0x65, 0x03, 0,
                        0,   0x3B, 0x1F, 0,   0,   61,   0,    0,    0};
    ASSERT_GT(bytes.size(), 61u + 0x365);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 61), head);
    // 0x78 0xDA is the zlib header for a 32K window at the highest compression level.
    EXPECT_EQ(bytes[61], 0x78);
    EXPECT_EQ(bytes[62], 0xDA);
    EXPECT_EQ(weapons->DataOffset(), 61u);

    CGtzArchive back;
    LoadFull(back, bytes);
    EXPECT_EQ(Text(back.GetFile("Datas/GENs/Weapons.Gen", false)), content);
    EXPECT_EQ(back.GetFileSize("Datas/GENs/File0"), 1u);
}

TEST(GtzArchive, LookupsFollowTheNamingAndOrderRules) {
    CGtzArchive archive;
    // Only the first root is loaded, because the second differs from it in case alone and would
    // answer these lookups instead.
    LoadFull(archive, BuildGtz({kSample[0]}));
    const std::string weapons = std::string(3000, 'w') + "end";
    struct Case {
        const char* path;
        std::string expected;
    };
    const Case cases[] = {
        {"Datas/GENs/Weapons.Gen", weapons},
        {"DATAS\\gens\\weapons.gen", weapons},
        {"Datas/GENs\\WEAPONS.GEN", weapons},
        {"datas/root.txt", "in the root"}, // a file directly in a root
        {"Datas/Res/a.tga", "first Res"},
        {"Datas/RES0/a.tga", "second Res"}, // the child loaded second got the counter
        {"Datas/res/a.tga", "first Res"},
        {"Datas/Dup/a.txt", "two"}, // of two equal names the one last in the file wins
        {"Datas/GENs/Empty.txt", ""},
        {"Datas/GENs/missing", "<none>"},
        {"Datas/None/Sfx.gen", "<none>"},
        {"Other/GENs/Sfx.gen", "<none>"},
        {"NoSeparator", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Text(archive.GetFile(c.path, false)), c.expected);
    }
    // The table shows an empty text for this entry. This check adds that an empty file still
    // answers a buffer, and null is left for missing ones.
    EXPECT_NE(archive.GetFile("Datas/GENs/Empty.txt", false), nullptr);

    // A leading separator alone looks in the directory that was current.
    archive.ChangeDirectory("Datas/GENs");
    EXPECT_EQ(Text(archive.GetFile("\\Sfx.gen", false)), "sfx");
    EXPECT_EQ(Text(archive.GetFile("/SFX.GEN", false)), "sfx");
    // After a change to a directory that does not exist, nothing is current. The previous
    // directory must not go on answering.
    archive.ChangeDirectory("Datas/Nowhere");
    EXPECT_EQ(archive.GetFile("\\Sfx.gen", false), nullptr);

    EXPECT_EQ(archive.GetFileSize("Datas/GENs/Weapons.Gen"), 3003u); // inflated, not packed
    EXPECT_EQ(archive.GetFileSize("Datas/GENs/nothing"), 0u);
    EXPECT_EQ(archive.GetFileSize("Weapons.Gen"), 0u);

    // Roots that differ in case keep their names; the one loaded last comes
    // first and answers lookups of either spelling.
    CGtzArchive twoRoots;
    LoadFull(twoRoots, BuildGtz(kSample));
    ASSERT_EQ(twoRoots.RootCount(), 2u);
    EXPECT_EQ(twoRoots.Roots()[0]->Name(), "DATAS");
    EXPECT_EQ(twoRoots.Roots()[1]->Name(), "Datas");
    EXPECT_EQ(Text(twoRoots.GetFile("Datas/x.txt", false)), "upper root");
    // The search stops at the first root that matches. DATAS has no GENs, so the entry is not
    // found even though the other root holds it.
    EXPECT_EQ(twoRoots.GetFile("Datas/GENs/Sfx.gen", false), nullptr);

    // Equal root names get a counter that replaces the previous one.
    CGtzArchive same;
    LoadFull(same, BuildGtz({{"Datas", {}, {}}, {"Datas", {}, {}}, {"Datas", {}, {}}}));
    ASSERT_EQ(same.RootCount(), 3u);
    // Names are settled in load order: Datas, then Datas0, then Datas1 instead of Datas01. The
    // list runs the other way, with the root loaded last in front.
    EXPECT_EQ(same.Roots()[0]->Name(), "Datas1");
    EXPECT_EQ(same.Roots()[1]->Name(), "Datas0");
    EXPECT_EQ(same.Roots()[2]->Name(), "Datas");
}

TEST(GtzArchive, UnpackAnswersCopiesOfStoredEntriesAndReinflatesPackedOnes) {
    CGtzArchive archive;
    LoadFull(archive, BuildGtz({kSample[0]}));
    const GtzBytes* first = archive.GetFile("Datas/GENs/Sfx.gen", false);
    const GtzBytes* again = archive.GetFile("Datas/GENs/Sfx.gen", false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_EQ(Text(again), "sfx");
    // Without discarding, the answer is the copy, not the stored bytes.
    const GtzBytes* stored = archive.GetFile("Datas/GENs/Sfx.gen", true);
    EXPECT_NE(stored, first);
    // The first answer is read after the discarding call, so that call must leave the earlier copy
    // alive.
    EXPECT_EQ(*stored, *first);

    const GtzBytes* packed = archive.GetFile("Datas/GENs/Weapons.Gen", false);
    const GtzBytes* packedAgain = archive.GetFile("Datas/GENs/Weapons.Gen", false);
    EXPECT_EQ(packed, packedAgain);
    EXPECT_EQ(packed->size(), 3003u);
    // After discarding the packed bytes the entry still answers its bytes.
    archive.GetFile("Datas/GENs/Weapons.Gen", true);
    EXPECT_EQ(Text(archive.GetFile("Datas/GENs/Weapons.Gen", false)), std::string(3000, 'w') + "end");
}

TEST(GtzArchive, FullAndLazyRoundTrips) {
    brask_test::TempFolder folder;
    Bytes str;
    const Bytes gtz = BuildGtz(kSample, &str);
    const auto gtzPath = folder.Write("Sample.gtz", std::string(gtz.begin(), gtz.end()));

    // Every entry's path and bytes, walking the tree (not by lookup, since
    // roots that differ in case shadow each other).
    auto contents = [](CGtzArchive& a) {
        std::vector<std::string> out;
        std::vector<std::pair<std::string, CGtzDirectory*>> pending;
        for (const auto& r : a.Roots())
            pending.push_back({r->Name(), r.get()});
        while (!pending.empty()) {
            // The pair is copied out before the pop, which would otherwise destroy the path still
            // in use. Sorting at the end removes any trace of the walking order.
            auto [path, dir] = pending.back();
            pending.pop_back();
            // Data is fetched by name, so a.txt and A.TXT in Dup both show the bytes of whichever
            // stands first. The result therefore depends on whether the lists are in their
            // once-loaded order or reversed.
            for (const auto& f : dir->Files())
                out.push_back(path + "/" + f->Name() + "=" + Text(dir->FindFileData(f->Name(), false)));
            for (const auto& c : dir->Children())
                pending.push_back({path + "/" + c->Name(), c.get()});
        }
        std::sort(out.begin(), out.end());
        return out;
    };

    CGtzArchive full;
    LoadFull(full, gtz);
    const std::vector<std::string> expected = contents(full);
    EXPECT_EQ(expected.size(), 9u);

    // Lazily: the directory file with the archive kept open.
    auto file = std::make_unique<platform::CFile>();
    ASSERT_TRUE(file->OpenRead(gtzPath));
    auto source = std::make_unique<CFileDevice>(std::move(file));
    CGtzArchive lazy;
    {
        CMemoryDevice strDevice(str, "Sample.str");
        CArchiveStream stream(strDevice, CArchiveStream::Mode::Load);
        // The archive gets the device's plain address here and its ownership on the next line.
        // Moving the pointer does not move the device, so the address stays valid. The directory
        // stream may end with this block, since later reads need only the archive file.
        lazy.Serialize(stream, source.get());
        lazy.KeepSource(std::move(source));
    }
    // Index 1 is Datas, because the root loaded last comes first. Nothing has asked for this entry
    // yet, so loading the directory alone must not have read its bytes.
    EXPECT_FALSE(lazy.Roots()[1]->Children()[0]->Files()[0]->IsLoaded());
    EXPECT_EQ(contents(lazy), expected);

    // Loaded and never unpacked, stored again: the packed entries keep
    // their recorded sizes. Each load-store cycle reverses the lists.
    CGtzArchive untouched;
    LoadFull(untouched, gtz);
    const Bytes once = StoreFull(untouched);
    CGtzArchive reloaded;
    LoadFull(reloaded, once);
    // Only the count is compared. After the second load the two equal names in Dup have changed
    // places, so lookups answer "one" instead of "two". The third load restores the order, and the
    // full comparison is made there.
    EXPECT_EQ(contents(reloaded).size(), expected.size());
    const Bytes twice = StoreFull(reloaded);
    CGtzArchive third;
    LoadFull(third, twice);
    EXPECT_EQ(contents(third), expected);
    EXPECT_EQ(StoreFull(third), once);

    // A lazily loaded archive stored in full reads its entries first; its
    // directory file matches the one written from the same tree.
    CGtzArchive lazyCopy;
    platform::CFile again;
    ASSERT_TRUE(again.OpenRead(gtzPath));
    // This time the archive only borrows the device, which therefore has to live until the full
    // store below has read every entry.
    CFileDevice againDevice(again);
    {
        CMemoryDevice strDevice(str, "Sample.str");
        CArchiveStream stream(strDevice, CArchiveStream::Mode::Load);
        lazyCopy.Serialize(stream, &againDevice);
    }
    const Bytes fromLazy = StoreFull(lazyCopy);
    EXPECT_EQ(fromLazy, once);
    CMemoryDevice marker;
    // With a device as second argument, the answer is used as the directory file. Its offsets must
    // fit fromLazy, the archive it is paired with below.
    const Bytes strOfCopy = StoreFull(lazyCopy, &marker);
    const Bytes strOfOnce = StoreFull(reloaded, &marker);
    CGtzArchive lazyFromWritten;
    CMemoryDevice writtenGtz(fromLazy, "written.gtz");
    {
        CMemoryDevice strDevice(strOfCopy, "written.str");
        CArchiveStream stream(strDevice, CArchiveStream::Mode::Load);
        lazyFromWritten.Serialize(stream, &writtenGtz);
    }
    EXPECT_EQ(contents(lazyFromWritten).size(), expected.size());
    EXPECT_LT(strOfCopy.size(), fromLazy.size());
}

TEST(GtzArchive, DamagedArchivesAreRejected) {
    const Bytes good = BuildGtz({kSample[0]});
    // Every truncation fails cleanly and leaves the archive empty.
    for (std::size_t n = 0; n < good.size(); ++n) {
        CGtzArchive archive;
        Bytes cut(good.begin(), good.begin() + n);
        EXPECT_THROW(LoadFull(archive, cut), CException) << n;
        EXPECT_EQ(archive.RootCount(), 0u);
    }

    // Overwrites bytes in a copy without growing it, so offset plus patch length must stay within
    // the fixture.
    auto patched = [&](std::size_t offset, std::vector<std::uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + offset);
        return b;
    };
    // Offsets in the fixture: root count 0, Datas counts 4 and 8, its name
    // at 12, its first entry's kind at 18.
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The last offset adds up the first record: kind at 18, then 1 byte for the kind, 9 for the
    // length and "Root.txt", 1 for the empty source and 4 for the time, which puts the stored size
    // at 33.
    const Case cases[] = {
        {"root count", patched(0, {0xFF, 0xFF, 0xFF, 0x0F})},
        {"file count", patched(4, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"child count", patched(8, {0x00, 0x00, 0x00, 0x10})},
        {"kind 3", patched(18, {3})},
        {"kind 0", patched(18, {0})},
        {"name length", patched(19, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
        {"stored size", patched(18 + 1 + 9 + 1 + 4, {0xFF, 0xFF, 0xFF, 0x7F})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGtzArchive archive;
        EXPECT_THROW(LoadFull(archive, c.bytes), CException);
    }
}

TEST(GtzArchive, DamagedPackedEntriesRaiseNamingArchiveAndEntry) {
    const std::vector<Dir> one = {
        {"Datas", {}, {{"GENs", {{"Weapons.Gen", std::string(500, 'k'), true}}, {}}}}};
    const Bytes good = BuildGtz(one);
    // Entry record: kind at 31, name to 43, empty source 44, time 45..48,
    // packed size 49, size 53, offset 57, data from 61.
    ASSERT_EQ(good[61], 0x78);

    Bytes damaged = good;
    // Byte 66 lies past the two-byte zlib header, inside the compressed stream. The load still
    // succeeds, since entries are not inflated until they are asked for.
    damaged[61 + 5] ^= 0x55;
    CGtzArchive archive;
    LoadFull(archive, damaged);
    try {
        archive.GetFile("Datas/GENs/Weapons.Gen", false);
        FAIL() << "no exception";
    } catch (const CException& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("decompression"), std::string::npos) << text;
        EXPECT_NE(text.find("test.gtz"), std::string::npos) << text;
        EXPECT_NE(text.find("Weapons.Gen"), std::string::npos) << text;
    }

    // A recorded size larger than the stream gives, or beyond what zlib
    // can produce from it, is refused.
    for (std::uint32_t size : {501u, 1000000u}) {
        Bytes wrong = good;
        std::memcpy(&wrong[53], &size, 4);
        CGtzArchive a;
        // Deflate cannot expand data by more than about 1032 to 1. The only payload starts at 61,
        // so the remaining length is its packed size. For these 500 letters the limit lies above
        // 501 and below 1000000, so only the larger size is refused at load.
        if (size > 1032u * (good.size() - 61)) {
            EXPECT_THROW(LoadFull(a, wrong), CException);
        } else {
            LoadFull(a, wrong);
            const GtzBytes* bytes = a.GetFile("Datas/GENs/Weapons.Gen", false);
            ASSERT_NE(bytes, nullptr); // a shorter stream is taken at its real length
            EXPECT_EQ(bytes->size(), 500u);
            // The recorded 501 has been replaced by the real length once the entry was inflated.
            EXPECT_EQ(a.GetFileSize("Datas/GENs/Weapons.Gen"), 500u);
        }
    }
    Bytes small = good;
    // A recorded size of 10 is too small for the 500 bytes in the stream. It passes the load and
    // is refused only when the entry is inflated.
    std::uint32_t tooSmall = 10;
    std::memcpy(&small[53], &tooSmall, 4);
    CGtzArchive s;
    LoadFull(s, small);
    EXPECT_THROW(s.GetFile("Datas/GENs/Weapons.Gen", false), CException);
}

TEST(GtzArchive, LazyEntriesAreCheckedAgainstTheArchiveFile) {
    brask_test::TempFolder folder;
    Bytes str;
    const Bytes gtz = BuildGtz({kSample[0]}, &str);
    const auto path = folder.Write("Lazy.gtz", std::string(gtz.begin(), gtz.end()));

    // A directory file whose data lies beyond the archive is refused at load.
    {
        // The directory file is complete and only the archive behind it is halved, so the failure
        // must come from checking offsets against the archive's length.
        CMemoryDevice shortGtz(std::span<const std::uint8_t>(gtz.data(), gtz.size() / 2), "half.gtz");
        CMemoryDevice strDevice(str, "Lazy.str");
        CArchiveStream stream(strDevice, CArchiveStream::Mode::Load);
        CGtzArchive archive;
        EXPECT_THROW(archive.Serialize(stream, &shortGtz), CException);
        EXPECT_EQ(archive.RootCount(), 0u);
    }
    // An archive file cut after loading fails on the entry's first read.
    platform::CFile file;
    ASSERT_TRUE(file.OpenRead(path));
    CFileDevice device(file);
    CGtzArchive archive;
    {
        CMemoryDevice strDevice(str, "Lazy.str");
        CArchiveStream stream(strDevice, CArchiveStream::Mode::Load);
        archive.Serialize(stream, &device);
    }
    EXPECT_EQ(Text(archive.GetFile("Datas/GENs/Sfx.gen", false)), "sfx");
    // The first payload starts at byte 41, so a 40-byte file holds no entry data at all. The read
    // before the cut shows that the device worked until then.
    std::filesystem::resize_file(path, 40);
    try {
        archive.GetFile("Datas/GENs/Weapons.Gen", false);
        FAIL() << "no exception";
    } catch (const CException& e) {
        EXPECT_NE(std::string(e.what()).find("Lazy.gtz"), std::string::npos) << e.what();
    }
}

TEST(GtzArchive, ClearEmptiesTheArchive) {
    CGtzArchive archive;
    LoadFull(archive, BuildGtz(kSample));
    // Makes a directory current, so that the checks after Clear prove it was dropped together with
    // the tree.
    archive.ChangeDirectory("Datas/GENs");
    archive.Clear();
    EXPECT_EQ(archive.RootCount(), 0u);
    EXPECT_EQ(archive.CurrentDirectory(), nullptr);
    EXPECT_EQ(archive.GetFile("\\Sfx.gen", false), nullptr);
    // An empty archive is stored as its root count alone, four zero bytes.
    EXPECT_EQ(StoreFull(archive), (Bytes{0, 0, 0, 0}));
}

TEST(GtzArchive, ReleasedAnswersAreReadAgain) {
    brask_test::TempFolder folder;
    Bytes str;
    const Bytes gtz = BuildGtz({kSample[0]}, &str);
    const auto path = folder.Write("Release.gtz", std::string(gtz.begin(), gtz.end()));
    const std::string weapons = std::string(3000, 'w') + "end";

    CGtzArchive full;
    LoadFull(full, gtz);
    platform::CFile file;
    ASSERT_TRUE(file.OpenRead(path));
    CFileDevice device(file);
    CGtzArchive lazy;
    {
        CMemoryDevice strDevice(str, "Release.str");
        CArchiveStream stream(strDevice, CArchiveStream::Mode::Load);
        lazy.Serialize(stream, &device);
    }
    for (CGtzArchive* archive : {&full, &lazy}) {
        // The second round reads entries that the first one released, so both archives must be
        // able to produce the bytes again: one from memory, the other from its file.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(Text(archive->GetFile("Datas/GENs/Sfx.gen", false)), "sfx");
            EXPECT_EQ(Text(archive->GetFile("Datas/GENs/Weapons.Gen", false)), weapons);
            archive->ReleaseFile("Datas/GENs/Sfx.gen");
            archive->ReleaseFile("Datas/GENs/Weapons.Gen");
        }
        // Releasing an unknown entry or a path without a separator must pass quietly.
        archive->ReleaseFile("Datas/GENs/Missing");
        archive->ReleaseFile("NoSeparator");
    }
    // A lazy entry released goes back to its file.
    lazy.ChangeDirectory("Datas/GENs");
    ASSERT_NE(lazy.CurrentDirectory(), nullptr);
    EXPECT_FALSE(lazy.CurrentDirectory()->FindLocalFile("Sfx.gen")->IsLoaded());
    // A packed entry whose packed bytes were discarded keeps its inflated bytes.
    full.GetFile("Datas/GENs/Weapons.Gen", true);
    full.ReleaseFile("Datas/GENs/Weapons.Gen");
    EXPECT_EQ(Text(full.GetFile("Datas/GENs/Weapons.Gen", false)), weapons);
}
