// The gtz command-line tool: packing from a list, listing and extracting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/archive_stream.h"
#include "engine/core/gtz_archive.h"
#include "engine/core/stream_device.h"
#include "platform/system/file_system.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs the built gtz program through the shell and judges it by its exit status, its output and
// the files it leaves. The fixture writes two source files and a pack list into a temporary folder
// for each test. One test follows an archive from packing through listing and extraction to
// loading it with the engine's own classes; the other covers stored source paths and failing
// commands.
const std::string kTool = std::string(BRASK_BINARY_DIR) + "/tools/gtz";

// Returns the raw status from std::system, not a decoded exit code, so the tests only compare it
// with 0. The arguments pass through a shell, which is what makes the redirections work.
int RunTool(const std::string& args) {
    return std::system((kTool + " " + args).c_str());
}

// A file that cannot be read gives a marker text, so a comparison with expected content fails
// visibly instead of throwing.
std::string Read(const std::filesystem::path& path) {
    return platform::ReadWholeFile(path).value_or("<none>");
}

class GtzTool : public ::testing::Test {
  protected:
    void SetUp() override {
        // The two entries differ on purpose: one long run of a single byte listed with >Y, and
        // three bytes listed with a blank flag. The list also mixes both slash directions, and its
        // source paths are relative to the list's own folder.
        folder.Write("list/src/Weapons.Gen", std::string(4000, 'w'));
        folder.Write("list/src/Sfx.gen", "sfx");
        folder.Write("list/pack.lst", "[Datas\\GENs]\r\n{src\\Weapons.Gen}\r\nWeapons.Gen\r\n>Y\r\n"
                                      "{src/Sfx.gen}\r\nSfx.gen\r\n> \r\n");
    }
    // Single quotes keep spaces and backslashes from the shell; the path itself must not contain
    // one.
    std::string Q(const std::filesystem::path& p) const { return "'" + p.string() + "'"; }
    brask_test::TempFolder folder;
};

} // namespace

TEST_F(GtzTool, PacksReproduciblyListsAndExtracts) {
    const auto list = folder.Path() / "list/pack.lst";
    const auto a = folder.Path() / "a.gtz";
    const auto b = folder.Path() / "b.gtz";
    // The fixed time takes the clock out of the archive, so two runs can be compared byte by byte.
    // Only the first asks for the .str file, which shows that the option leaves the archive itself
    // unchanged.
    ASSERT_EQ(RunTool("pack --str --time 946684800 " + Q(list) + " " + Q(a)), 0);
    ASSERT_EQ(RunTool("pack --time 946684800 " + Q(list) + " " + Q(b)), 0);
    EXPECT_EQ(Read(a), Read(b));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "a.str"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "b.str"));

    const auto listing = folder.Path() / "listing.txt";
    ASSERT_EQ(RunTool("list " + Q(a) + " > " + Q(listing)), 0);
    // Only the start of the listing is compared, up to the last column of Weapons.Gen, whose value
    // is left open.
    const std::string full = Read(listing);
    // The packer's tree: the roots' content, folders and entries sorted by name.
    EXPECT_EQ(full.rfind("GENs/\n  Sfx.gen\t1\t3\t3\n  Weapons.Gen\t2\t4000\t", 0), 0u) << full;
    ASSERT_EQ(RunTool("list " + Q(a) + " " + Q(folder.Path() / "a.str") + " > " + Q(listing)), 0);
    EXPECT_EQ(Read(listing), full);

    const auto out = folder.Path() / "out.bin";
    // The lookup must ignore case and accept backslashes, as the stored name is GENs/Weapons.Gen.
    ASSERT_EQ(RunTool("cat " + Q(a) + " 'DATAS\\gens\\WEAPONS.GEN' > " + Q(out)), 0);
    EXPECT_EQ(Read(out), std::string(4000, 'w'));
    // The error text replaces the extracted data in the same file and must name the missing entry.
    EXPECT_NE(RunTool("cat " + Q(a) + " Datas/GENs/None 2> " + Q(out)), 0);
    EXPECT_NE(Read(out).find("Datas/GENs/None"), std::string::npos);

    // Times and source paths as the options say.
    Zarngen::CGtzArchive archive;
    // The device is given a pointer into this string, so the string is declared first and outlives
    // it.
    std::string bytes = Read(a);
    Zarngen::CMemoryDevice device({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Load);
    archive.Serialize(stream);
    const auto& entry = *archive.Roots()[0]->Children()[0]->Files()[0];
    EXPECT_EQ(entry.Time(), 946684800u);
    EXPECT_EQ(entry.SourcePath(), "");
}

TEST_F(GtzTool, KeepsSourcePathsOnRequestAndFailsOnBadInput) {
    const auto list = folder.Path() / "list/pack.lst";
    const auto a = folder.Path() / "a.gtz";
    ASSERT_EQ(RunTool("pack --keep-source-paths " + Q(list) + " " + Q(a)), 0);
    const std::string bytes = Read(a);
    EXPECT_NE(bytes.find("Sfx.gen"), std::string::npos);
    EXPECT_NE(bytes.find((folder.Path() / "list/src/Sfx.gen").string()), std::string::npos);

    // The failing pack aims at the good archive, to prove that an error leaves an existing output
    // alone.
    folder.Write("bad.lst", "{src/none}\r\nNone.txt\r\n>Y\r\n");
    EXPECT_NE(RunTool("pack " + Q(folder.Path() / "bad.lst") + " " + Q(a) + " 2>/dev/null"), 0);
    EXPECT_EQ(Read(a), bytes); // the archive written before is untouched
    folder.Write("cut.gtz", bytes.substr(0, bytes.size() / 2));
    EXPECT_NE(RunTool("list " + Q(folder.Path() / "cut.gtz") + " >/dev/null 2>&1"), 0);
    EXPECT_NE(RunTool("cat " + Q(folder.Path() / "missing.gtz") + " x/y 2>/dev/null"), 0);
    EXPECT_NE(RunTool("frobnicate 2>/dev/null"), 0);
    EXPECT_NE(RunTool("pack --time soon " + Q(list) + " " + Q(a) + " 2>/dev/null"), 0);
}
