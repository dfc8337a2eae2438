// Data-path resolution under the roots, plain files and atomic replacement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/file_system.h"
#include "tests/support/temp_folder.h"

namespace {

// Gives the Data and Cd roots a temporary folder each, so a path that resolves under the wrong
// root shows up as a failure. The roots are process-wide settings, which is why TearDown clears
// both.
class FileSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.Write("Datas/GENs/SFX.GEN", "sfx");
        folder.Write("Datas/Level3/Level3GenIndex.lst", "index");
        // These three names can stand side by side only on a case-sensitive file system.
        folder.Write("Datas/Case/file.txt", "lower");
        folder.Write("Datas/Case/FILE.TXT", "upper");
        folder.Write("Datas/Case/File.txt", "mixed");
        platform::SetRootFolder(platform::PathRoot::Data, folder.Path());
        platform::SetRootFolder(platform::PathRoot::Cd, cd.Path());
        cd.Write("Music/Track02.wav", "track");
    }
    void TearDown() override {
        platform::SetRootFolder(platform::PathRoot::Data, {});
        platform::SetRootFolder(platform::PathRoot::Cd, {});
    }
    // Turns the result into a path relative to its root with forward slashes, so expected values
    // do not depend on where the temporary folder lies. No result becomes a marker text that can
    // be compared like a path.
    std::string Resolve(std::string_view path, platform::PathRoot root = platform::PathRoot::Data) {
        auto resolved = platform::ResolveDataPath(path, root);
        if (!resolved) return "<none>";
        const auto& base = root == platform::PathRoot::Data ? folder.Path() : cd.Path();
        return resolved->lexically_relative(base).generic_string();
    }
    brask_test::TempFolder folder;
    brask_test::TempFolder cd;
};

} // namespace

TEST_F(FileSystemTest, ResolvesEachComponentCaseInsensitively) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // In the fILE.txt row no spelling matches exactly, so byte order decides: capitals sort before
    // small letters, and FILE.TXT comes ahead of File.txt and file.txt. A path with a parent step
    // is refused even where it would end inside the root again, as in Datas/../Datas.
    const Case cases[] = {
        {"Datas/GENs/SFX.GEN", "Datas/GENs/SFX.GEN"},
        {"DATAS\\gens\\sfx.gen", "Datas/GENs/SFX.GEN"},
        {"datas/GENS\\Sfx.Gen", "Datas/GENs/SFX.GEN"},
        {"DATAS\\Level3\\LEVEL3GENINDEX.LST", "Datas/Level3/Level3GenIndex.lst"},
        {"Datas//GENs/./SFX.GEN", "Datas/GENs/SFX.GEN"},
        {"Datas/GENs", "Datas/GENs"},
        // Names that differ in case only: exact spelling, else byte order.
        {"Datas/Case/file.txt", "Datas/Case/file.txt"},
        {"Datas/Case/File.txt", "Datas/Case/File.txt"},
        {"Datas/Case/FILE.TXT", "Datas/Case/FILE.TXT"},
        {"Datas/Case/fILE.txt", "Datas/Case/FILE.TXT"},
        // Missing components.
        {"Datas/Nothing/SFX.GEN", "<none>"},
        {"Datas/GENs/SFX.GEN/more", "<none>"},
        {"Datas/GENs/NONE.GEN", "<none>"},
        // Refused outright.
        {"", "<none>"},
        {"../Datas/GENs/SFX.GEN", "<none>"},
        {"Datas/../Datas/GENs/SFX.GEN", "<none>"},
        {"Datas\\..\\..\\etc", "<none>"},
        {"/etc/passwd", "<none>"},
        {"\\Datas\\GENs\\SFX.GEN", "<none>"},
        {"C:\\Datas\\GENs\\SFX.GEN", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Resolve(c.path), c.expected);
    }
}

TEST_F(FileSystemTest, TheCdRootIsSeparate) {
    EXPECT_EQ(Resolve("music/TRACK02.WAV", platform::PathRoot::Cd), "Music/Track02.wav");
    // The same path that was just found under the Cd root must fail under Data, which is the
    // default argument.
    EXPECT_EQ(Resolve("music/TRACK02.WAV"), "<none>");
    EXPECT_EQ(Resolve("Datas/GENs/SFX.GEN", platform::PathRoot::Cd), "<none>");
    platform::SetRootFolder(platform::PathRoot::Cd, {});
    const char* env = std::getenv("BRASK_CD_ROOT");
    // With the root cleared, the expected folder depends on the environment of the run. A variable
    // that is set but empty counts as not set, and the current folder is used.
    if (env == nullptr || *env == '\0') {
        EXPECT_EQ(platform::RootFolder(platform::PathRoot::Cd), std::filesystem::current_path());
    } else {
        EXPECT_EQ(platform::RootFolder(platform::PathRoot::Cd), std::filesystem::path(env));
    }
}

TEST_F(FileSystemTest, TheCacheSeesFilesCreatedLater) {
    // This look-up has to come before the write: it gives the cache a chance to remember the
    // failure, which must not hide the new file.
    EXPECT_EQ(Resolve("datas/gens/new.gen"), "<none>");
    folder.Write("Datas/GENs/New.gen", "n");
    EXPECT_EQ(Resolve("datas/gens/new.gen"), "Datas/GENs/New.gen");
    // A folder replaced by another spelling after it was cached.
    std::filesystem::rename(folder.Path() / "Datas/Level3", folder.Path() / "Datas/LEVEL3");
    // The rename went past the platform layer, so the cache is emptied by hand before the new
    // spelling is looked up.
    platform::ClearPathCache();
    EXPECT_EQ(Resolve("Datas/level3/level3genindex.lst"), "Datas/LEVEL3/Level3GenIndex.lst");
}

TEST_F(FileSystemTest, FilesReadSeekAndOpenByDataPath) {
    platform::CFile file;
    EXPECT_FALSE(file.OpenRead(folder.Path() / "missing"));
    EXPECT_FALSE(file.OpenRead(folder.Path() / "Datas")); // a folder is not a file
    ASSERT_TRUE(file.OpenData("DATAS\\LEVEL3\\level3genindex.LST"));
    EXPECT_EQ(file.Size(), 5u);
    char buf[8] = {};
    // The file holds the five bytes of "index". From position 2 a request for 8 bytes gets the 3
    // that are left, and the next read at the end gets 0.
    EXPECT_TRUE(file.Seek(2));
    EXPECT_EQ(file.Read(buf, 8), 3u);
    EXPECT_EQ(std::string(buf, 3), "dex");
    EXPECT_EQ(file.Read(buf, 8), 0u);
    // A failed open also closes the file that was open before, so the object does not go on
    // reading the old one.
    EXPECT_FALSE(file.OpenData("../x"));
    EXPECT_FALSE(file.IsOpen());

    auto time = platform::FileModificationTime(folder.Path() / "Datas/GENs/SFX.GEN");
    ASSERT_TRUE(time.has_value());
    EXPECT_GT(*time, 1600000000);
    EXPECT_FALSE(platform::FileModificationTime(folder.Path() / "missing").has_value());
}

TEST_F(FileSystemTest, ReplacingAFileIsAtomic) {
    // Counts the entries directly in the root folder, without going into subfolders. A temporary
    // file lying beside the target is therefore seen.
    auto count = [&] {
        return std::distance(std::filesystem::directory_iterator(folder.Path()),
                             std::filesystem::directory_iterator());
    };
    const auto before = count();
    const auto target = folder.Path() / "Config.ini";
    const std::string first = "[SOUND]\n";
    // The target does not exist yet, so this covers creation; the second call below covers
    // replacing existing content.
    ASSERT_TRUE(
        platform::ReplaceFile(target, {reinterpret_cast<const std::uint8_t*>(first.data()), first.size()}));
    EXPECT_EQ(platform::ReadWholeFile(target), first);
    const std::string second = "[VIDEO]\nWidth = 800\n";
    ASSERT_TRUE(
        platform::ReplaceFile(target, {reinterpret_cast<const std::uint8_t*>(second.data()), second.size()}));
    EXPECT_EQ(platform::ReadWholeFile(target), second);
    EXPECT_EQ(count(), before + 1); // no temporary file left behind

    {
        // The inner block ends the writer's life without a Commit. While it is open the count is
        // before + 2, the target plus the temporary file; afterwards the target keeps its old text
        // and the temporary file is gone.
        platform::CAtomicFile writer;
        ASSERT_TRUE(writer.Open(target));
        EXPECT_TRUE(writer.Write("partial", 7));
        EXPECT_EQ(count(), before + 2);
    } // destroyed without Commit
    EXPECT_EQ(platform::ReadWholeFile(target), second);
    EXPECT_EQ(count(), before + 1);

    // A folder that does not exist cannot take the file.
    EXPECT_FALSE(platform::ReplaceFile(folder.Path() / "none" / "x", {}));
    // The new file is found by data path at once.
    EXPECT_EQ(Resolve("config.INI"), "Config.ini");
}

namespace {

// Works without the fixture: the folder is passed in directly, so no root is set. The mode is
// octal, and the whole permission mask is compared, so an extra bit would fail too.
TEST(AtomicFileModeTest, ReplacedFileTakesTheGivenModeAndResolvesUnderAnyFolder) {
    brask_test::TempFolder folder;
    const auto target = folder.Write("Game/brask", "old");
    platform::CAtomicFile writer;
    ASSERT_TRUE(writer.Open(target, 0750));
    ASSERT_TRUE(writer.Write("new", 3));
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::mask,
              std::filesystem::perms(0750));
    EXPECT_EQ(platform::ResolvePathUnder(folder.Path() / "Game", "BRASK"), target);
    // The path would lead back to the same file, but a parent step is refused whatever it leads
    // to.
    EXPECT_FALSE(platform::ResolvePathUnder(folder.Path() / "Game", "../Game/brask"));
}

} // namespace
