// The patch sequence against an installation in a temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "patcher/patcher.h"
#include "platform/system/file_system.h"
#include "platform/system/message_box.h"
#include "tests/patcher/patch_fixture.h"

namespace {

using namespace patch_test;
namespace fs = std::filesystem;
using vorlpatch::WriteStep;

constexpr const char* PROGRAM = "brask";
constexpr const char* FRENCH = "Datas/FrTxt.gtz";
constexpr const char* ENGLISH = "Datas/UsTxt.gtz";
constexpr const char* GENS = "Datas/Gens.gtz";

// Gives each test its own installation, box log and compressed payload. Tests that need several
// installations make further ones locally, but they share the one log and must clear it between
// passes.
class PatcherTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(payload.Read(PackedFile(false))) << payload.Error(); }
    // The hook is global state; left set, it would still be there for the tests that follow.
    void TearDown() override { vorlpatch::SetWriteFaultHook(nullptr); }

    // Runs the sequence; the progress positions it went through.
    std::vector<int> Apply(bool expectDone = true) {
        vorlpatch::CProgressBar bar;
        std::vector<int> seen;
        // Records each change as it happens, so a test sees the order of the steps and where a
        // failed run stopped, not just the final position.
        bar.onChange = [&] { seen.push_back(bar.Pos()); };
        vorlpatch::CPatcher patcher(payload);
        EXPECT_EQ(patcher.Apply(install.root, bar), expectDone);
        return seen;
    }
    // Looks at one folder without descending. Links are asked for separately because
    // is_regular_file follows them and would miss one whose target is gone.
    size_t FilesIn(const fs::path& folder) const {
        size_t n = 0;
        for (auto& e : fs::directory_iterator(folder))
            n += e.is_regular_file() || e.is_symlink();
        return n;
    }

    vorlpatch::CPatchPayload payload;
    Installation install;
    BoxLog log;
};

unsigned Mode(const fs::path& p) {
    // lstat looks at a link itself, not at its target. The structure starts zeroed, so a missing
    // file gives mode 0.
    struct stat info {};
    ::lstat(p.c_str(), &info);
    return info.st_mode & 07777;
}

TEST_F(PatcherTest, WritesEveryFileWithProgressAndKeepsModes) {
    // Two different modes, so that a fixed mode given to new files could not pass for one that was
    // kept.
    fs::permissions(install.Path(PROGRAM), fs::perms(0750));
    fs::permissions(install.Path(GENS), fs::perms(0640));
    EXPECT_EQ(Apply(), (std::vector<int>{0, 10, 30, 40, 100}));
    EXPECT_TRUE(log.boxes.empty());
    EXPECT_EQ(install.Read(PROGRAM), NewContent(136));
    EXPECT_EQ(install.Read(FRENCH), NewContent(138));
    EXPECT_EQ(install.Read(ENGLISH), NewContent(140));
    EXPECT_EQ(install.Read(GENS), NewContent(139));
    EXPECT_EQ(Mode(install.Path(PROGRAM)), 0750u);
    EXPECT_EQ(Mode(install.Path(GENS)), 0640u);
    EXPECT_EQ(FilesIn(install.root / "Datas"), 3u); // no temporary file left
}

// The names on disk differ from the payload's in case only. The existing files must be replaced
// under their own spelling, with no second "Datas" folder or "brask" file appearing beside them.
TEST_F(PatcherTest, FindsExistingFilesWhateverTheirCase) {
    fs::rename(install.root / "Datas", install.root / "DATAS");
    fs::rename(install.root / "DATAS/FrTxt.gtz", install.root / "DATAS/frtxt.GTZ");
    fs::rename(install.Path(PROGRAM), install.root / "Brask");
    Apply();
    EXPECT_TRUE(log.boxes.empty());
    EXPECT_EQ(platform::ReadWholeFile(install.root / "DATAS/frtxt.GTZ"), NewContent(138));
    EXPECT_EQ(platform::ReadWholeFile(install.root / "Brask"), NewContent(136));
    EXPECT_FALSE(fs::exists(install.root / "Datas"));
    // Only "Brask" counts here, since folders are left out; a newly created "brask" would make it
    // 2.
    EXPECT_EQ(FilesIn(install.root), 1u);
}

// The French archive is the one file that may be absent without a message. It is not created
// either, and the progress runs through the same positions as in a full run.
TEST_F(PatcherTest, WithoutFrenchTextsWritesTheRestSilently) {
    fs::remove(install.Path(FRENCH));
    EXPECT_EQ(Apply(), (std::vector<int>{0, 10, 30, 40, 100}));
    EXPECT_TRUE(log.boxes.empty());
    EXPECT_FALSE(fs::exists(install.Path(FRENCH)));
    EXPECT_EQ(install.Read(PROGRAM), NewContent(136));
    EXPECT_EQ(install.Read(ENGLISH), NewContent(140));
    EXPECT_EQ(install.Read(GENS), NewContent(139));
}

TEST_F(PatcherTest, ReadOnlyProgramDrawsOneWarningAndTheArchivesAreWritten) {
    // The folder stays writable, and POSIX would let the file be replaced through it whatever its
    // own mode. The patcher is therefore expected to respect the file's mode itself.
    fs::permissions(install.Path(PROGRAM), fs::perms(0444));
    Apply();
    // ASSERT, because the next line reads boxes[0].
    ASSERT_EQ(log.Texts(), std::vector<std::string>{vorlpatch::MSG_NOT_ALLOWED});
    EXPECT_EQ(log.boxes[0].icon, static_cast<int>(platform::MessageBoxIcon::Warning));
    EXPECT_EQ(install.Read(PROGRAM), "old");
    EXPECT_EQ(install.Read(FRENCH), NewContent(138));
    EXPECT_EQ(install.Read(GENS), NewContent(139));
}

// A missing file costs one message and is not created, yet Apply still returns true, the bar
// reaches 100 and the other files are written.
TEST_F(PatcherTest, MissingProgramOrGenArchiveIsReportedAndSkipped) {
    for (const char* name : {PROGRAM, GENS}) {
        Installation fresh;
        fs::remove(fresh.Path(name));
        log.boxes.clear();
        vorlpatch::CProgressBar bar;
        vorlpatch::CPatcher patcher(payload);
        EXPECT_TRUE(patcher.Apply(fresh.root, bar)) << name;
        EXPECT_EQ(bar.Pos(), 100);
        EXPECT_EQ(log.Texts(), std::vector<std::string>{vorlpatch::MSG_MISSING}) << name;
        EXPECT_FALSE(fs::exists(fresh.Path(name))) << name;
        EXPECT_EQ(fresh.Read(ENGLISH), NewContent(140)) << name;
    }
}

// FailAt captures nothing, so the fault to inject is handed to it through these two globals. They
// must be set before Apply runs.
fs::path g_faultTarget;
WriteStep g_faultStep;
bool FailAt(const fs::path& target, WriteStep step) {
    // Paths compare by spelling, so the target has to be written as the patcher names it; the
    // canonical root of Installation helps with that.
    return target == g_faultTarget && step == g_faultStep;
}

// The files are written in the order program, French, English, Gens. A fault at the third leaves
// the first two new and the last two old, whichever of the three steps fails. Unlike a missing or
// refused file, it ends the run: Apply returns false and the bar stays at 10.
TEST_F(PatcherTest, FailedCreateWriteOrCommitStopsAndKeepsTheOldFile) {
    for (WriteStep step : {WriteStep::Create, WriteStep::Write, WriteStep::Commit}) {
        Installation fresh;
        g_faultTarget = fresh.Path(ENGLISH);
        g_faultStep = step;
        vorlpatch::SetWriteFaultHook(FailAt);
        log.boxes.clear();
        vorlpatch::CProgressBar bar;
        std::vector<int> seen;
        bar.onChange = [&] { seen.push_back(bar.Pos()); };
        vorlpatch::CPatcher patcher(payload);
        EXPECT_FALSE(patcher.Apply(fresh.root, bar));
        EXPECT_EQ(seen, (std::vector<int>{0, 10}));
        ASSERT_EQ(log.Texts(), std::vector<std::string>{vorlpatch::MSG_WRITE_FAILED});
        EXPECT_EQ(log.boxes[0].icon, static_cast<int>(platform::MessageBoxIcon::Error));
        EXPECT_EQ(fresh.Read(ENGLISH), "old");           // whole, not truncated
        EXPECT_EQ(fresh.Read(PROGRAM), NewContent(136)); // written before
        EXPECT_EQ(fresh.Read(FRENCH), NewContent(138));  //
        EXPECT_EQ(fresh.Read(GENS), "old");              // never reached
        EXPECT_EQ(FilesIn(fresh.root / "Datas"), 3u);    // no temporary file left
    }
}

TEST_F(PatcherTest, RefusesLinksAndOtherFilesAndLeavesWhatTheyPointAt) {
    // Inside the temporary folder but outside "Game", so writing through the link would show up as
    // a changed "precious".
    const fs::path outside = install.temp.Write("elsewhere/target.gtz", "precious");
    fs::remove(install.Path(GENS));
    fs::create_symlink(outside, install.Path(GENS));
    fs::remove(install.Path(ENGLISH));
    fs::create_directory(install.Path(ENGLISH));
    // Expects true: a refused file is reported and passed over, and the rest of the sequence still
    // runs.
    Apply();
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{vorlpatch::MSG_NOT_ALLOWED, vorlpatch::MSG_NOT_ALLOWED}));
    EXPECT_EQ(platform::ReadWholeFile(outside), "precious");
    EXPECT_TRUE(fs::is_symlink(install.Path(GENS)));
    EXPECT_EQ(install.Read(PROGRAM), NewContent(136));

    // A linked folder that leads out of the installation is refused as well.
    Installation linked;
    // The real folder has to go first, as a link can't be created under a name that is taken.
    fs::remove_all(linked.root / "Datas");
    // No French archive is put here. Its absence is silent, so two warnings are expected and not
    // three.
    linked.temp.Write("other/Datas/UsTxt.gtz", "precious");
    linked.temp.Write("other/Datas/Gens.gtz", "precious");
    fs::create_directory_symlink(linked.temp.Path() / "other/Datas", linked.root / "Datas");
    log.boxes.clear();
    vorlpatch::CProgressBar bar;
    vorlpatch::CPatcher patcher(payload);
    EXPECT_TRUE(patcher.Apply(linked.root, bar));
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{vorlpatch::MSG_NOT_ALLOWED, vorlpatch::MSG_NOT_ALLOWED}));
    EXPECT_EQ(platform::ReadWholeFile(linked.temp.Path() / "other/Datas/UsTxt.gtz"), "precious");
    EXPECT_EQ(platform::ReadWholeFile(linked.temp.Path() / "other/Datas/Gens.gtz"), "precious");
}

} // namespace
