// GTZ packing: pack lists, zlib entries, refreshing, pruning and totals.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/core/archive_stream.h"
#include "engine/core/exception.h"
#include "engine/core/gtz_archive.h"
#include "engine/core/stream_device.h"
#include "gtz_fixture.h"
#include "tests/support/temp_folder.h"

using namespace Zarngen;

namespace {

using test::LoadFull;
using test::StoreFull;
using test::Text;

// Captures GTZ warnings while it is in scope. The handler holds this object's address, so the
// destructor has to put the previous handler back before the log goes away, and a copied log would
// receive nothing itself.
struct WarningLog {
    std::vector<std::string> texts;
    GtzWarningHandler previous;
    WarningLog() {
        previous = SetGtzWarningHandler([this](const std::string& text, const std::string& caption) {
            // Stored caption first, although the handler gets the text first, so one string
            // comparison covers both parts.
            texts.push_back(caption + "|" + text);
        });
    }
    ~WarningLog() { SetGtzWarningHandler(previous); }
};

// Sets a file's modification time relative to the file clock's present; a negative offset puts it
// in the past. Tests thus get a clear age difference without sleeping or depending on the file
// system's time resolution.
void SetModified(const std::filesystem::path& path, int secondsFromNow) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(secondsFromNow));
}

} // namespace

// Runs one small pack list with four spellings of its last line, then one longer list that shows
// what carries over from line to line.
TEST(GtzPack, PackListBuildsDirectoriesAndEntries) {
    brask_test::TempFolder folder;
    const std::string weapons(5000, 'W');
    folder.Write("Src/Weapons.Gen", weapons);
    folder.Write("Src/Sfx.Gen", "sfx");

    // A kind of 0 marks a case that should create no entry, which works as long as no KIND
    // constant is 0.
    struct Case {
        const char* packLine;
        std::uint8_t kind;
        std::uint8_t level;
    };
    // The character right after '>' decides, and its case matters: ">Y" packs with zlib at level
    // 9, while "> Y" has a space there and ">y" a small letter, so both stay stored at level 2.
    for (const Case& c : {Case{">Y", CGtzFile::KIND_ZLIB, 9}, Case{"> Y", CGtzFile::KIND_STORED, 2},
                          Case{">y", CGtzFile::KIND_STORED, 2}, Case{">", 0, 0}}) {
        SCOPED_TRACE(c.packLine);
        CGtzArchive archive;
        // The line in square brackets picks the directory, the one in braces the source file, the
        // plain line the entry name, and the '>' line adds the entry. The source is looked up
        // below the folder given as second argument.
        archive.ParsePackList({"[Datas\\GENs]", "{Src\\Weapons.Gen}", "Weapons.Gen", c.packLine},
                              folder.Path());
        // Asserted rather than expected, because the next line indexes the first root and would
        // read past the end if there were none.
        ASSERT_EQ(archive.RootCount(), 1u);
        const CGtzDirectory& root = *archive.Roots()[0];
        EXPECT_EQ(root.Name(), "Datas");
        ASSERT_EQ(root.ChildCount(), 1u);
        const CGtzDirectory& gens = *root.Children()[0];
        EXPECT_EQ(gens.Name(), "GENs");
        if (c.kind == 0) { // a line of one character is ignored
            EXPECT_EQ(gens.FileCount(), 0u);
            continue;
        }
        ASSERT_EQ(gens.FileCount(), 1u);
        const CGtzFile& entry = *gens.Files()[0];
        EXPECT_EQ(entry.Name(), "Weapons.Gen");
        EXPECT_EQ(entry.Kind(), c.kind);
        EXPECT_EQ(entry.Level(), c.level);
        EXPECT_EQ(entry.GetSize(), 5000u);
        EXPECT_EQ(entry.SourcePath(), (folder.Path() / "Src/Weapons.Gen").string());
        // The path uses other case and other slashes than the pack list, and a zlib entry comes
        // back unpacked, so the same text is expected for both kinds.
        EXPECT_EQ(Text(archive.GetFile("datas/gens/weapons.gen", false)), weapons);
    }

    // Short lines are ignored, names and sources persist, directories are
    // reused case-insensitively, and entries are prepended.
    CGtzArchive archive;
    // Copy.Gen has no brace line of its own and so reuses Src/Sfx.Gen. "[DATAS\\gens]" leads back
    // to the Datas/GENs directory made by the first line, so the three entries end up together.
    archive.ParsePackList({"[Datas/GENs]", "", "x", "{Src/Sfx.Gen}", "Sfx.Gen", ">-", "Copy.Gen", ">Y",
                           "[DATAS\\gens]", "{Src/Weapons.Gen}", "W.Gen", ">Y"},
                          folder.Path());
    const CGtzDirectory& gens = *archive.Roots()[0]->Children()[0];
    ASSERT_EQ(gens.FileCount(), 3u);
    // The order is the reverse of the list: Sfx.Gen was added first and is now last.
    EXPECT_EQ(gens.Files()[0]->Name(), "W.Gen");
    EXPECT_EQ(gens.Files()[1]->Name(), "Copy.Gen");
    EXPECT_EQ(gens.Files()[2]->Name(), "Sfx.Gen");
    EXPECT_EQ(Text(archive.GetFile("Datas/GENs/Copy.Gen", false)), "sfx");
    std::string path;
    gens.GetPath(path);
    // The path starts with a backslash, is joined with backslashes, and keeps the spelling of the
    // line that first made each directory.
    EXPECT_EQ(path, "\\Datas\\GENs");

    // One packed and one stored entry go through the same store and load, so both forms are read
    // back.
    std::vector<std::uint8_t> bytes = StoreFull(archive);
    CGtzArchive back;
    LoadFull(back, bytes);
    EXPECT_EQ(Text(back.GetFile("Datas/GENs/W.Gen", false)), weapons);
    EXPECT_EQ(Text(back.GetFile("Datas/GENs/Sfx.Gen", false)), "sfx");
}

TEST(GtzPack, PackListErrors) {
    brask_test::TempFolder folder;
    folder.Write("a.txt", "a");
    // Each list leaves out or breaks one thing that the '>' line depends on.
    const std::vector<GtzPackList> bad = {
        {"{a.txt}", "a.txt", ">N"},                  // no directory yet
        {"[Datas]", "{a.txt}", ">N"},                // no entry name yet
        {"[Datas]", "{missing.txt}", "a.txt", ">N"}, // source absent
    };
    for (const GtzPackList& lines : bad) {
        // A new archive for each list, since the directory, source and name persist between lines
        // and could otherwise hide what the next list lacks.
        CGtzArchive archive;
        EXPECT_THROW(archive.ParsePackList(lines, folder.Path()), CException) << lines[1];
    }
    try {
        CGtzArchive archive;
        archive.ParsePackList({"[Datas]", "{missing.txt}", "a.txt", ">N"}, folder.Path());
        // FAIL returns from the test and by default throws nothing, so the handler below does not
        // catch it.
        FAIL() << "no exception";
    } catch (const CException& e) {
        // The message carries the full path below the folder, not the relative one written in the
        // pack list.
        EXPECT_EQ(std::string(e.what()),
                  "ZE file " + (folder.Path() / "missing.txt").string() + " doesn't exist");
    }
}

TEST(GtzPack, SameNameTwiceKeepsTheFirstAndWarnsOnce) {
    brask_test::TempFolder folder;
    WarningLog log;
    CGtzArchive archive;
    archive.MakeDirectory("Datas");
    CGtzDirectory* dir = archive.CurrentDirectory();
    EXPECT_NE(dir->AddDiskFile(folder.Write("one", "first"), "Same.txt"), nullptr);
    // A refused duplicate is reported by a null result, so callers must check before using the
    // entry.
    EXPECT_EQ(dir->AddDiskFile(folder.Write("two", "second"), "Same.txt"), nullptr);
    // Names differing in case are different entries for the packer.
    EXPECT_NE(dir->AddDiskFile(folder.Path() / "two", "SAME.TXT"), nullptr);
    // The exact duplicate warned; SAME.TXT, which differs in case, did not add a second warning.
    ASSERT_EQ(log.texts.size(), 1u);
    // Each \xE9 is a single Latin-1 byte, not UTF-8, so the comparison depends on that encoding.
    // The escapes end where they should because the characters after them (s, p and a space) are
    // not hex digits.
    EXPECT_EQ(
        log.texts[0],
        " GTZpaker Warning| Fichier \" Same.txt \" deja pr\xE9sent dans ce r\xE9pertoire.\n Il ne sera donc "
        "pas rajout\xE9 poil de nez!");
    // "second" does not come from the refused duplicate. Lookup by path ignores case and meets
    // SAME.TXT, which was added later and filled from the file "two", before Same.txt.
    EXPECT_EQ(Text(dir->FindFile("Same.txt") ? archive.GetFile("Datas/Same.txt", false) : nullptr), "second");
    EXPECT_EQ(dir->FileCount(), 2u);
}

TEST(GtzPack, PackingZeroBytesAndRepacking) {
    brask_test::TempFolder folder;
    auto file = CGtzFile::FromDiskFile(folder.Write("empty", ""), "Empty");
    // -1 stands for a packed size that is not known, as the entry has not been packed yet.
    EXPECT_EQ(file->GetPackedSize(), -1);
    file->Pack(9);
    EXPECT_EQ(file->Kind(), CGtzFile::KIND_ZLIB);
    const std::int64_t packed = file->GetPackedSize();
    // Even no input gives a few bytes, because a zlib stream has a header and a checksum.
    EXPECT_GT(packed, 0);
    file->Pack(9); // same level: nothing changes
    EXPECT_EQ(file->GetPackedSize(), packed);
    file->Pack(1); // another level repacks from the unpacked bytes
    EXPECT_EQ(file->Level(), 1);
    EXPECT_TRUE(file->Unpack(false).empty());

    CGtzArchive archive;
    archive.MakeDirectory("Datas");
    // The directory takes over the entry, so file must not be used after this line.
    archive.CurrentDirectory()->AddFile(std::move(file));
    CGtzArchive back;
    LoadFull(back, StoreFull(archive));
    const GtzBytes* bytes = back.GetFile("Datas/Empty", false);
    // A null pointer would mean a missing entry, whereas an empty entry gives a valid pointer to
    // no bytes; the two must stay distinct.
    ASSERT_NE(bytes, nullptr);
    EXPECT_TRUE(bytes->empty());
}

// Builds entries from memory instead of from disk and checks what survives packing, storing and
// loading.
TEST(GtzPack, EntryFromBytesKeepsItsTimeAndPacks) {
    CGtzArchive archive;
    archive.MakeDirectory("Datas/Gens");
    archive.CurrentDirectory()->AddFile(CGtzFile::FromBytes(GtzBytes{'a', 'b', 'c'}, "One.gen", 1234));
    archive.CurrentDirectory()->AddFile(CGtzFile::FromBytes(GtzBytes(4000, 'z'), "Two.gen", 1234));
    // Packs both entries at level 6, whatever their size; the three bytes of One.gen must come
    // back just like the 4000 of Two.gen.
    archive.PackAll(6);
    CGtzArchive back;
    LoadFull(back, StoreFull(archive));
    EXPECT_EQ(Text(back.GetFile("Datas/Gens/One.gen", false)), "abc");
    EXPECT_EQ(Text(back.GetFile("DATAS/GENS/TWO.GEN", false)), std::string(4000, 'z'));
    const CGtzFile* two = back.Roots()[0]->Children()[0]->FindFile("Two.gen");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->Time(), 1234u);
    EXPECT_EQ(two->Kind(), CGtzFile::KIND_ZLIB);
    // An entry made from bytes has no file behind it, so there is no source to refresh it from.
    EXPECT_TRUE(two->SourcePath().empty());
}

TEST(GtzPack, TotalsAndSetAllStored) {
    brask_test::TempFolder folder;
    CGtzArchive archive;
    archive.MakeDirectory("Datas/A");
    archive.CurrentDirectory()->AddDiskFile(folder.Write("x", std::string(1000, 'x')), "x");
    archive.MakeDirectory("Datas/B");
    archive.CurrentDirectory()->AddDiskFile(folder.Write("y", std::string(500, 'y')), "y");
    std::uint64_t total = 0;
    std::int64_t packed = 0;
    archive.GetTotals(total, packed);
    EXPECT_EQ(total, 1500u);
    EXPECT_EQ(packed, -1); // a stored entry makes the packed total unknown

    std::vector<std::uint64_t> progress;
    archive.PackAll(9, [&](std::uint64_t done) { progress.push_back(done); });
    // The callback runs once for each entry with the unpacked bytes done so far, ending at 1000 +
    // 500 = 1500. The value after the first entry depends on the order and is left unchecked.
    EXPECT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress.back(), 1500u);
    archive.GetTotals(total, packed);
    EXPECT_EQ(total, 1500u);
    EXPECT_GT(packed, 0);
    // Runs of one repeated letter shrink to a few bytes, so 1500 bytes fit well below 100 once
    // both are packed.
    EXPECT_LT(packed, 100);
    // A directory's totals start from zero, whatever the outputs held.
    std::uint64_t folderTotal = 7;
    std::int64_t folderPacked = 7;
    archive.Roots()[0]->Children()[0]->GetTotals(folderTotal, folderPacked);
    EXPECT_EQ(folderTotal, archive.Roots()[0]->Children()[0]->Files()[0]->GetSize());
    EXPECT_EQ(folderPacked, archive.Roots()[0]->Children()[0]->Files()[0]->GetPackedSize());
    // Datas has no entries of its own, so 1500 can come only from its child directories A and B.
    // The outputs still hold the previous result, which must not be added in.
    archive.Roots()[0]->GetTotals(folderTotal, folderPacked);
    EXPECT_EQ(folderTotal, 1500u);
    EXPECT_EQ(folderPacked, packed);

    // Storing everything as plain bytes keeps the content.
    CGtzArchive loaded;
    LoadFull(loaded, StoreFull(archive));
    // The loaded entries are zlib; after this call the next store has to write their unpacked
    // bytes.
    loaded.SetAllStored();
    CGtzArchive back;
    LoadFull(back, StoreFull(loaded));
    EXPECT_EQ(Text(back.GetFile("Datas/A/x", false)), std::string(1000, 'x'));
    EXPECT_EQ(back.Roots()[0]->Children()[0]->Files()[0]->Kind(), CGtzFile::KIND_STORED);
}

TEST(GtzPack, RefreshRereadsNewerSourcesAndDropsMissingOnes) {
    brask_test::TempFolder folder;
    const auto a = folder.Write("a.txt", "old a");
    const auto b = folder.Write("b.txt", "old b");
    const auto gone = folder.Write("gone.txt", "gone");
    // Both sources are aged before they are added, so that moving b.txt to the present below makes
    // it clearly newer than its entry, while a.txt stays unchanged.
    SetModified(a, -100);
    SetModified(b, -100);
    CGtzArchive archive;
    archive.MakeDirectory("Datas");
    CGtzDirectory* dir = archive.CurrentDirectory();
    dir->AddDiskFile(a, "a.txt");
    dir->AddDiskFile(b, "b.txt")->Pack(9);
    dir->AddDiskFile(gone, "gone.txt");

    folder.Write("b.txt", "new b, longer");
    SetModified(b, 0);
    std::filesystem::remove(gone);

    int refreshed = 0;
    int removed = 0;
    // With false as last argument, an entry whose source is gone stays in the archive and is not
    // counted. Only b.txt was refreshed, so three entries remain.
    archive.RefreshAll(refreshed, removed, false);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(dir->FileCount(), 3u);
    const CGtzFile* entryB = dir->FindFile("b.txt");
    // A refreshed entry keeps its kind: b.txt was zlib and is zlib again, though its level drops
    // from 9.
    EXPECT_EQ(entryB->Kind(), CGtzFile::KIND_ZLIB);
    EXPECT_EQ(entryB->Level(), 2); // repacked at level 2
    EXPECT_EQ(Text(archive.GetFile("Datas/b.txt", false)), "new b, longer");
    EXPECT_EQ(Text(archive.GetFile("Datas/a.txt", false)), "old a");

    // RefreshAll adds to the caller's counters, so without this reset the 1 from the first call
    // would still be there.
    refreshed = 0;
    archive.RefreshAll(refreshed, removed, true);
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(dir->FindFile("gone.txt"), nullptr);

    // Entries without a source path are left alone.
    archive.ClearSourcePaths();
    // Deleting a.txt would cost its entry in the next call if the entry still knew its source.
    std::filesystem::remove(a);
    archive.RefreshAll(refreshed, removed, true);
    // Still the 1 from the call before, as counts accumulate and nothing was dropped this time.
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(dir->FileCount(), 2u);
}

TEST(GtzPack, RemoveMatchingPrunesOnlyDirectoriesItEmptied) {
    brask_test::TempFolder folder;
    const auto src = folder.Write("src", "s");
    CGtzArchive archive;
    // Makes or reuses the directory, which also becomes the current one, and adds an entry there.
    // The entries share one source because only their names matter here.
    auto add = [&](const char* dir, const char* name) {
        archive.MakeDirectory(dir);
        archive.CurrentDirectory()->AddDiskFile(src, name);
    };
    add("Datas/A", "x.TMP");
    add("Datas/A", "keep.txt");
    add("Datas/B", "y.tmp");
    archive.MakeDirectory("Datas/C"); // empty from the start: kept
    add("Datas/D/E", "z.Tmp");        // E empties, then D has nothing left
    add("Datas/F", "w.tmp");
    add("Datas/F/G", "keep.gen"); // F loses its file but keeps a child
    add("Temp", "only.tmp");      // a root that empties is removed
    // E exists already; this makes it the current directory again, so that its removal has to
    // clear the current directory.
    archive.MakeDirectory("Datas/D/E");

    int count = 0;
    archive.RemoveMatching("tmp", count);
    // x.TMP, y.tmp, z.Tmp, w.tmp and only.tmp: the extension is matched without regard to case,
    // and removed directories are not counted.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(archive.CurrentDirectory(), nullptr); // E was removed
    ASSERT_EQ(archive.RootCount(), 1u);
    const CGtzDirectory& datas = *archive.Roots()[0];
    std::vector<std::string> children;
    for (const auto& c : datas.Children())
        children.push_back(c->Name());
    // New directories go to the front, so A, C, F appear reversed. B and D are gone.
    EXPECT_EQ(children, (std::vector<std::string>{"F", "C", "A"}));
    EXPECT_NE(archive.GetFile("Datas/A/keep.txt", false), nullptr);
    EXPECT_NE(archive.GetFile("Datas/F/G/keep.gen", false), nullptr);

    // The first child is F, which is removed although it still holds G.
    EXPECT_TRUE(archive.RemoveDirectory(datas.Children()[0].get()));
    EXPECT_FALSE(archive.RemoveFile(nullptr));
    archive.ChangeDirectory("Datas/A");
    CGtzFile* keep = archive.CurrentDirectory()->FindFile("keep.txt");
    // keep must not be used after this, as its entry has left the archive.
    EXPECT_TRUE(archive.RemoveFile(keep));
    EXPECT_EQ(archive.GetFile("Datas/A/keep.txt", false), nullptr);
    // datas refers to this root, so it must not be used from here on.
    EXPECT_TRUE(archive.RemoveDirectory(archive.Roots()[0].get()));
    // The current directory was Datas/A, inside the removed root, so it is reset with it.
    EXPECT_EQ(archive.CurrentDirectory(), nullptr);
    EXPECT_EQ(archive.RootCount(), 0u);
}

TEST(GtzPack, TreeViewSortsEveryLevelByName) {
    brask_test::TempFolder folder;
    const auto source = folder.Write("s", "abc");
    CGtzArchive archive;
    archive.MakeDirectory("Datas/maps");
    archive.CurrentDirectory()->AddDiskFile(source, "b.map");
    archive.CurrentDirectory()->AddDiskFile(source, "A.map");
    archive.MakeDirectory("Datas/Sounds");
    // Datas exists already; naming it again makes it current, so the next two entries land beside
    // maps and Sounds.
    archive.MakeDirectory("Datas");
    archive.CurrentDirectory()->AddDiskFile(source, "readme");
    archive.CurrentDirectory()->AddDiskFile(source, "Intro");
    archive.MakeDirectory("Other");
    archive.CurrentDirectory()->AddDiskFile(source, "lone");

    GtzTreeItem tree;
    archive.FillTreeView(tree);
    // Each root adds its own content under the item; entries and folders mix in name order.
    auto names = [](const GtzTreeItem& item) {
        std::vector<std::string> out;
        for (const GtzTreeItem& child : item.children)
            out.push_back(child.text);
        return out;
    };
    // Sorting ignores case; by character code, Sounds would come before lone. The roots get no
    // item of their own: lone, from Other, stands among the content of Datas.
    EXPECT_EQ(names(tree), (std::vector<std::string>{"Intro", "lone", "maps", "readme", "Sounds"}));
    const GtzTreeItem& maps = tree.children[2];
    ASSERT_NE(maps.directory, nullptr);
    EXPECT_EQ(maps.directory->Name(), "maps");
    EXPECT_EQ(maps.file, nullptr);
    // Folder items carry images 0 and 1, entry items 21 and 22. Of directory and file, the one
    // that does not apply is null.
    EXPECT_EQ(maps.image, 0);
    EXPECT_EQ(maps.selectedImage, 1);
    EXPECT_EQ(names(maps), (std::vector<std::string>{"A.map", "b.map"}));
    const GtzTreeItem& entry = maps.children[1];
    ASSERT_NE(entry.file, nullptr);
    EXPECT_EQ(entry.file->Name(), "b.map");
    EXPECT_EQ(entry.directory, nullptr);
    EXPECT_EQ(entry.image, 21);
    EXPECT_EQ(entry.selectedImage, 22);
    // Item 4 is Sounds, a directory without content that still gets an item.
    EXPECT_TRUE(tree.children[4].children.empty());
}
