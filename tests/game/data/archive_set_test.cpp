// The archive set: opening and closing entries, the lookup order (current
// archive, then disk), the path operations and the fatal-error routine.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "data_fixture.h"
#include "game/data/archive_set.h"
#include "game/data/fatal_error.h"
#include "game/view/scene_drawing.h"

using namespace Brask;
using brask_test::DataTest;
using brask_test::WriteArchive;

namespace {

// Open file descriptors of the process.
int OpenFiles() {
    // Counts the entries of the process's descriptor folder, which include the one the iterator
    // itself holds open. The total is therefore meaningful only as a difference between two calls.
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Puts files of the same path but different text in the archive and on disk, so the text that Load
// returns tells which of the two answered. Packed.gen exists only in the archive and Disk.gen only
// on disk.
class ArchiveSetTest : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        WriteArchive(folder, "Datas/Gens.gtz",
                     {{"Datas\\GENs\\LEVELS.GEN", "from the archive"},
                      {"Datas\\GENs\\Packed.gen", std::string(500, 'p'), true},
                      {"Datas\\GENs\\Empty.gen", ""},
                      {"Datas\\GENs\\Cut.gen", "archive only"}});
        folder.Write("Datas/GENs/LEVELS.GEN", "from the disk");
        folder.Write("Datas/GENs/Empty.gen", "");
        folder.Write("Datas/GENs/Cut.gen", "disk copy");
        folder.Write("Datas/GENs/Disk.gen", "disk only");
        folder.Write("LEVELS.GEN", "top level");
    }
};

} // namespace

TEST_F(ArchiveSetTest, LookupsTryTheCurrentArchiveThenTheDisk) {
    OpenArchive(ArchiveId::Gens, "Datas\\Gens.gtz");
    ASSERT_NE(ArchiveSet[ARCHIVE_GENS], nullptr);
    struct Case {
        bool selected;
        const char* path;
        const char* expected;
    };
    // Matching ignores case and takes either slash, in the archive and on disk alike. Empty.gen
    // exists in both places and still loads as nothing, so a file of zero length counts the same
    // as a missing one.
    const Case cases[] = {
        {true, "DATAS/GENs/LEVELS.GEN", "from the archive"},
        {true, "datas\\gens\\levels.gen", "from the archive"},
        {true, "Datas/GENs/Disk.gen", "disk only"},
        {true, "LEVELS.GEN", "top level"}, // no separator: never the archive
        {true, "Datas/GENs/Empty.gen", "<none>"},
        {true, "Datas/GENs/Missing.gen", "<none>"},
        {false, "DATAS/GENs/LEVELS.GEN", "from the disk"},
        {false, "datas\\GENS\\levels.gen", "from the disk"},
        {false, "DATAS/GENs/Empty.gen", "<none>"},
        {false, "../LEVELS.GEN", "<none>"},
    };
    for (const Case& c : cases) {
        // A null choice takes the archive out of the lookup, so the same path then gives the disk
        // text.
        SelectArchive(c.selected ? ArchiveSet[ARCHIVE_GENS] : nullptr);
        EXPECT_EQ(Load(c.path), c.expected) << c.path << (c.selected ? " selected" : " none");
        // The size must come from the same source as the bytes: "disk only" gives 9, and a path
        // that loads nothing gives 0.
        const std::uint64_t size = std::string(c.expected) == "<none>" ? 0 : std::strlen(c.expected);
        EXPECT_EQ(GetFileSize(c.path), size) << c.path;
    }
    // An absolute path is refused even when the file exists.
    SelectArchive(nullptr);
    EXPECT_EQ(Load((folder.Path() / "LEVELS.GEN").string()), "<none>");
}

TEST_F(ArchiveSetTest, AnEntryReadsTheSameBytesEveryTime) {
    OpenArchive(ArchiveId::Gens, "Datas\\Gens.gtz");
    SelectArchive(ARCHIVE_GENS);
    // Two entries are read in turn, one packed and one stored, so a read in rounds two and three
    // succeeds only if it does not depend on where the previous one stopped in the data file.
    for (int round = 0; round < 3; ++round) {
        auto block = LoadWholeFile("Datas\\GENs\\Packed.gen");
        ASSERT_TRUE(block);
        EXPECT_EQ(std::string(block->Text()), std::string(500, 'p'));
        // The block carries a zero after the file's bytes. The line above relies on it, since it
        // builds the string from Text() without passing a length.
        EXPECT_EQ(block->bytes.back(), 0);
        EXPECT_EQ(Load("Datas\\GENs\\LEVELS.GEN"), "from the archive");
    }
}

TEST_F(ArchiveSetTest, ArchivesWithAnIndexFileReadFromTheirOpenDataFile) {
    WriteArchive(folder, "Datas/sound.gtz",
                 {{"Datas\\Sfx\\Boom.wav", "boom"}, {"Datas\\Sfx\\Hiss.wav", "hiss", true}},
                 "Datas/sound.str");
    OpenArchive(ArchiveId::Sound, "Datas\\sound.gtz", "Datas\\sound.str");
    SelectArchive(ARCHIVE_SOUND);
    // The index file is not needed after opening; the data file is.
    std::filesystem::remove(folder.Path() / "Datas/sound.str");
    EXPECT_EQ(Load("Datas\\Sfx\\Boom.wav"), "boom");
    EXPECT_EQ(Load("Datas\\Sfx\\Hiss.wav"), "hiss");
    // Reads the stored entry again after the packed one, so its position has to be found afresh.
    EXPECT_EQ(Load("Datas\\Sfx\\Boom.wav"), "boom");
}

TEST_F(ArchiveSetTest, ReopeningAnEntryReplacesItsArchiveAndClosingTheCurrentOneDeselectsIt) {
    OpenArchive(ArchiveId::Gens, "Datas\\Gens.gtz");
    SelectArchive(ARCHIVE_GENS);
    EXPECT_EQ(Load("Datas/GENs/Cut.gen"), "archive only");
    WriteArchive(folder, "Datas/Other.gtz", {{"Datas\\GENs\\Cut.gen", "second archive"}});
    // Taken while the first archive is open. An equal count after the reopening means one file was
    // opened and one closed, and one less after CloseArchive means that nothing stays open.
    const int files = OpenFiles();
    OpenArchive(ArchiveId::Gens, "Datas/Other.gtz");
    EXPECT_EQ(OpenFiles(), files); // the old data file was closed
    // The choice is made again because the archive chosen earlier has just been replaced.
    SelectArchive(ARCHIVE_GENS);
    EXPECT_EQ(Load("Datas/GENs/Cut.gen"), "second archive");
    // Packed.gen was only in the first archive and is not on disk, so finding nothing shows that
    // the old directory is gone too.
    EXPECT_EQ(Load("Datas/GENs/Packed.gen"), "<none>");

    // Closing the current archive leaves no dangling choice: lookups go to disk.
    CloseArchive(ArchiveId::Gens);
    EXPECT_EQ(OpenFiles(), files - 1);
    EXPECT_EQ(ArchiveSet[ARCHIVE_GENS], nullptr);
    EXPECT_EQ(ArchiveSet[ARCHIVE_CURRENT], nullptr);
    EXPECT_EQ(Load("Datas/GENs/Cut.gen"), "disk copy");
    CloseArchive(ArchiveId::Gens); // nothing left to close

    // Closing another entry keeps the current choice.
    OpenArchive(ArchiveId::Gens, "Datas\\Gens.gtz");
    // The entry is chosen by the id and not by the file, so the archive that served as Gens can be
    // opened as Objects.
    OpenArchive(ArchiveId::Objects, "Datas/Other.gtz");
    SelectArchive(ARCHIVE_GENS);
    CloseArchive(ArchiveId::Objects);
    EXPECT_EQ(ArchiveSet[ARCHIVE_CURRENT], ArchiveSet[ARCHIVE_GENS]);
}

TEST_F(ArchiveSetTest, AnArchiveThatCannotBeOpenedIsFatalAndNamesTheFile) {
    struct Case {
        ArchiveId id;
        const char* data;
        const char* index;
        const char* named;
    };
    // The cases are a missing data file without an index, a missing index beside an existing data
    // file, and a missing data file beside an existing index. Gens.gtz serves as the file that
    // exists. The message must name the one that failed, spelled as the caller passed it.
    const Case cases[] = {
        {ArchiveId::Objects, "Datas\\objects.gtz", "", "Datas\\objects.gtz"},
        {ArchiveId::Persos, "Datas\\Gens.gtz", "Datas\\persos.str", "Datas\\persos.str"},
        {ArchiveId::Persos, "Datas\\persos.gtz", "Datas\\Gens.gtz", "Datas\\persos.gtz"},
    };
    for (const Case& c : cases) {
        try {
            OpenArchive(c.id, c.data, c.index);
            ADD_FAILURE() << "no error for " << c.named;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Unable to open the archive ") + c.named);
        }
        // The new, empty archive stays in its entry.
        ASSERT_NE(ArchiveSet[ArchiveRowOf(c.id).entry], nullptr);
        EXPECT_EQ(ArchiveSet[ArchiveRowOf(c.id).entry]->RootCount(), 0u);
    }
}

TEST_F(ArchiveSetTest, ADamagedEntryIsAShortReadAndGivesNone) {
    // One root "Datas" with a packed entry "a.txt" recording 20 bytes that
    // inflates to "abc".
    std::string gtz;
    // Appends a number as four bytes, lowest first: 20 becomes 14 00 00 00 in hexadecimal.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            gtz += static_cast<char>(v >> (8 * i));
    };
    // Appends one length byte and then the characters, so a text may have at most 255 of them and
    // an empty one is a single zero byte.
    auto text = [&](const std::string& t) {
        gtz += static_cast<char>(t.size());
        gtz += t;
    };
    // The length 11 is given because the data contains a zero byte, where a plain C string would
    // end.
    const std::string packedAbc("\x78\x9c\x4b\x4c\x4a\x06\x00\x02\x4d\x01\x27", 11);
    u32(1);
    u32(1);
    u32(0);
    text("Datas");
    gtz += '\x02';
    text("a.txt");
    text("");
    u32(0);
    u32(static_cast<std::uint32_t>(packedAbc.size()));
    u32(20);
    // The offset of the packed bytes. 38 bytes are written before this field and the field takes 4
    // more, so the data starts at 42.
    u32(static_cast<std::uint32_t>(gtz.size() + 4));
    gtz += packedAbc;
    folder.Write("Datas/Menus.gtz", gtz);
    OpenArchive(ArchiveId::Menus, "Datas/Menus.gtz");
    SelectArchive(ARCHIVE_MENUS);
    // The size is the recorded 20, taken without inflating anything. Only the load notices that 3
    // bytes came out instead.
    EXPECT_EQ(GetFileSize("Datas/a.txt"), 20u);
    EXPECT_EQ(Load("Datas/a.txt"), "<none>");
}

TEST(ArchivePaths, ExtensionsAreReplacedOrAddedOnTheFileName) {
    struct Case {
        const char* path;
        const char* extension;
        const char* replaced;
        const char* added;
    };
    // Only a dot after the last separator starts an extension, so "dir.v2/name" has none, and only
    // the last one counts in "a.b.c". The extension may be given with or without its dot. An empty
    // one strips the old extension when replacing and changes nothing when adding.
    const Case cases[] = {
        {"DATAS\\GENs\\SFX", "GEN", "DATAS\\GENs\\SFX.GEN", "DATAS\\GENs\\SFX.GEN"},
        {"DATAS\\GENs\\SFX", ".GEN", "DATAS\\GENs\\SFX.GEN", "DATAS\\GENs\\SFX.GEN"},
        {"Level11\\scene.db", ".TGA", "Level11\\scene.TGA", "Level11\\scene.db"},
        {"Level11\\scene.db", "TGA", "Level11\\scene.TGA", "Level11\\scene.db"},
        {"Level11\\scene.GEN", "GEN", "Level11\\scene.GEN", "Level11\\scene.GEN"},
        {"dir.v2/name", "TGA", "dir.v2/name.TGA", "dir.v2/name.TGA"},
        {"a.b.c", ".x", "a.b.x", "a.b.c"},
        {"name", "", "name", "name"},
        {"name.db", "", "name", "name.db"},
    };
    for (const Case& c : cases) {
        // Both functions change the string in place, so each gets its own copy.
        std::string replaced = c.path, added = c.path;
        ReplaceExtension(replaced, c.extension);
        AddDefaultExtension(added, c.extension);
        EXPECT_EQ(replaced, c.replaced) << c.path << " " << c.extension;
        EXPECT_EQ(added, c.added) << c.path << " " << c.extension;
    }
}

TEST(FatalErrors, ThrowTheLiteralWhenTheTextTableHasNone) {
    // Returns the text of the thrown error, or "<returned>" if FatalError comes back to its
    // caller, which fails the comparison.
    auto message = [](int id, const char* literal) {
        try {
            FatalError(id, literal);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("<returned>");
    };
    // The literal is passed on unformatted, so its %s stays in the message.
    EXPECT_EQ(message(0, "filename don't exist: %s"), "filename don't exist: %s");
    EXPECT_EQ(message(0, ""), "");
    // No table is loaded: the id's text is missing, so the literal stands.
    EXPECT_EQ(message(TEXT_ARCHIVE_OPEN_FAILED, "Unable to open the archive x"),
              "Unable to open the archive x");
}

TEST(GlobalTags, RoomsAreFoundAsCaseSensitiveSubstrings) {
    std::strcpy(GlobalTagString, "XX-AB-CD-");
    EXPECT_TRUE(GlobalTagsContain("AB"));
    // The match may run across the dashes between tags, because the string is searched as a whole
    // and not tag by tag.
    EXPECT_TRUE(GlobalTagsContain("B-C"));
    EXPECT_TRUE(GlobalTagsContain("XX"));
    EXPECT_FALSE(GlobalTagsContain("ab"));
    EXPECT_FALSE(GlobalTagsContain("EF"));
    // The string is a global, so the added tags are removed before other tests see them.
    std::strcpy(GlobalTagString, "XX-");
}
