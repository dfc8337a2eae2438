// The installer run headless: licence, folder, outcome and what it prints.
#include <gtest/gtest.h>

#include <sstream>

#include "patcher/console_host.h"
#include "patcher/patch_app.h"
#include "platform/system/file_system.h"
#include "tests/patcher/patch_fixture.h"

namespace {

using namespace patch_test;
namespace fs = std::filesystem;
using vorlpatch::PatchOutcome;

// What a finished run leaves behind: its outcome and everything it printed.
struct HeadlessRun {
    PatchOutcome outcome;
    std::string out;
};

// Runs the whole dialog with the answers taken from `input` and the output collected in a string.
// `accept` answers the licence question in advance, and an empty `target` means that no folder was
// given.
HeadlessRun RunHeadless(const vorlpatch::CPatchPayload& payload, const std::string& input, bool accept,
                        std::optional<fs::path> target) {
    std::istringstream in(input);
    std::ostringstream out;
    vorlpatch::CConsoleHost host(in, out, accept, std::move(target));
    vorlpatch::CPatchDialog dialog(payload, host);
    dialog.DoModal();
    EXPECT_TRUE(dialog.Closed());
    return {dialog.Outcome(), out.str()};
}

std::string AllBytesFrom0x80() {
    std::string s = "Terms:";
    // The counter is an int because a byte could never pass 0xFF and the loop would not end. It
    // adds all 128 upper byte values.
    for (int b = 0x80; b <= 0xFF; ++b)
        s += static_cast<char>(b);
    return s; // no final newline
}

TEST(ConsoleHost, ShowsTheLicenceByteForByteAsWindows1252) {
    const std::string licence = AllBytesFrom0x80();
    vorlpatch::CPatchPayload payload;
    ASSERT_TRUE(payload.Read(PackedFile(true, licence)));
    // An empty input stands for a user who gives no answer, which has to count as a refusal.
    std::istringstream in;
    std::ostringstream out;
    vorlpatch::CConsoleHost host(in, out, false, std::nullopt);
    vorlpatch::CLicenceDialog dialog(payload, host);
    EXPECT_EQ(dialog.DoModal(), vorlpatch::IDCANCEL); // no answer: No
    // The dialog keeps the raw bytes; only the printed copy is turned into UTF-8.
    EXPECT_EQ(dialog.EditText(), licence);

    const std::string shown = vorlpatch::Cp1252ToUtf8(licence);
    // The licence has no final newline, so finding it between exact blank lines shows that the
    // host adds the spacing itself and changes nothing in the text.
    EXPECT_NE(out.str().find("\n\n" + shown + "\n\n" + vorlpatch::CLicenceDialog::QUESTION),
              std::string::npos);
    struct Case {
        uint8_t byte;
        const char* utf8;
    };
    // Includes 0x81, which has no character in Windows-1252 and maps to the control code of the
    // same number, beside 0x80, which becomes the euro sign.
    for (const Case& c : {Case{0x80, "\u20AC"}, Case{0x81, "\u0081"}, Case{0x9F, "\u0178"},
                          Case{0xA0, "\u00A0"}, Case{0xE9, "\u00E9"}, Case{0xFF, "\u00FF"}, Case{'A', "A"}})
        EXPECT_EQ(vorlpatch::Cp1252ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
}

TEST(ConsoleHost, RunsTheWholeSequenceAndPrintsTheFolderAndProgress) {
    vorlpatch::CPatchPayload payload;
    ASSERT_TRUE(payload.Read(PackedFile()));
    Installation install;
    // Collects the message boxes while it lives, so it has to exist before the run starts.
    BoxLog log;
    // A path with a detour: the canonical folder is shown.
    const HeadlessRun run = RunHeadless(payload, "yes\n", false, install.root / "Datas" / "..");
    EXPECT_EQ(run.outcome, PatchOutcome::Done);
    EXPECT_TRUE(log.boxes.empty());
    EXPECT_EQ(install.Read("brask"), NewContent(136));
    const auto folder = run.out.find("Folder: " + install.root.string() + "\n");
    const auto first = run.out.find("Progress: 0%\n");
    EXPECT_NE(folder, std::string::npos) << run.out;
    // This also fails when the 0% line is absent, since npos is larger than any position.
    EXPECT_LT(first, folder);
    // The search starts at the folder line, so these steps must be printed after the folder is
    // known.
    for (const char* line : {"Progress: 10%", "Progress: 30%", "Progress: 40%", "Progress: 100%"})
        EXPECT_NE(run.out.find(line, folder), std::string::npos) << line;
}

TEST(ConsoleHost, DeclinedOrCancelledRunsWriteNothing) {
    vorlpatch::CPatchPayload payload;
    ASSERT_TRUE(payload.Read(PackedFile()));
    struct Case {
        const char* what;
        std::string input;
        bool accept;
        bool target;
        const char* subfolder;
        bool interrupted;
    };
    // The first two cases end at the licence question, with no box and no progress printed. The
    // other three accept it and fail on the folder: none given, one that does not exist, and one
    // that names the file "brask".
    const Case cases[] = {
        {"licence declined", "n\n", false, true, "", false}, {"no answer", "", false, true, "", false},
        {"no folder", "y\n", false, false, "", true},        {"folder missing", "", true, true, "none", true},
        {"not a folder", "", true, true, "brask", true},
    };
    for (const Case& c : cases) {
        Installation install;
        BoxLog log;
        std::optional<fs::path> target;
        if (c.target) target = install.root / c.subfolder;
        const HeadlessRun run = RunHeadless(payload, c.input, c.accept, target);
        EXPECT_EQ(run.outcome, PatchOutcome::Declined) << c.what;
        // Both installed files must still hold their old content, whichever step ended the run.
        EXPECT_EQ(install.Read("brask"), "old") << c.what;
        EXPECT_EQ(install.Read("Datas/Gens.gtz"), "old") << c.what;
        if (c.interrupted) {
            ASSERT_EQ(log.boxes.size(), 1u) << c.what;
            EXPECT_EQ(log.boxes[0].text, vorlpatch::MSG_INTERRUPTED);
            EXPECT_EQ(log.boxes[0].caption, vorlpatch::APP_TITLE);
        } else {
            EXPECT_TRUE(log.boxes.empty()) << c.what;
            EXPECT_EQ(run.out.find("Progress"), std::string::npos) << c.what;
        }
    }
}

TEST(PatchApp, DamagedPayloadShowsOneErrorAndWritesNothing) {
    brask_test::TempFolder temp;
    auto good = PackedFile();
    auto badCrc = good;
    // Flipping one bit is enough to break the checksum.
    badCrc[4] ^= 1;
    auto badMagic = good;
    // Zeroes the first byte of the trailer at the end of the file.
    badMagic[good.size() - vorlpatch::PAYLOAD_TRAILER_SIZE] = 0;
    auto dotted = GoodEntries();
    // This target climbs out of the install folder. It goes through RawFile, as do the entry lists
    // with an id missing or added, so the payload itself carries the bad entry.
    dotted[3].target = "Datas/../../UsTxt.gtz";
    auto missing = GoodEntries();
    missing.pop_back();
    auto unknown = GoodEntries();
    unknown.push_back({"RT_GTZ", 141, "", "x", {}, {}, {}});
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int status;
    };
    const Case cases[] = {
        {"good", good, 0},
        {"crc mismatch", badCrc, 1},
        {"bad magic", badMagic, 1},
        {"name with ..", RawFile(dotted), 1},
        {"missing id", RawFile(missing), 1},
        {"unknown id", RawFile(unknown), 1},
        {"plain program", {'E', 'L', 'F'}, 1},
    };
    for (const Case& c : cases) {
        Installation install;
        BoxLog log;
        const fs::path self =
            temp.Write(std::string(c.what) + ".bin", std::string(c.file.begin(), c.file.end()));
        vorlpatch::PatchOptions options;
        options.headless = true;
        options.acceptLicence = true;
        options.target = install.root;
        // The app reads its payload from the file named here, so each case gets a program file of
        // its own.
        options.self = self;
        vorlpatch::CPatchApp app(options);
        // False is returned for the good payload too, because all the work is done inside
        // InitInstance. Only the exit code tells success from failure.
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.ExitCode(), c.status) << c.what;
        if (c.status == 0) {
            EXPECT_TRUE(log.boxes.empty());
            continue;
        }
        // One box per failure, and the files stay as they were: the payload is checked as a whole
        // before the first write.
        ASSERT_EQ(log.boxes.size(), 1u) << c.what;
        EXPECT_NE(log.boxes[0].text.find("The Patching Operation has failed"), std::string::npos);
        EXPECT_EQ(install.Read("brask"), "old") << c.what;
        EXPECT_EQ(install.Read("Datas/UsTxt.gtz"), "old") << c.what;
    }
}

TEST(PatchApp, ParsesItsOptions) {
    vorlpatch::PatchOptions options;
    std::string error;
    ASSERT_TRUE(
        vorlpatch::ParsePatchOptions({"--headless", "--target", "/x", "--accept-licence"}, &options, &error));
    EXPECT_TRUE(options.headless);
    EXPECT_TRUE(options.acceptLicence);
    EXPECT_EQ(options.target, fs::path("/x"));
    // A --target without its value, an unknown option and a bare word are each refused with the
    // usage text. Each gets a fresh options record.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--target"}, {"--force"}, {"folder"}}) {
        vorlpatch::PatchOptions o;
        EXPECT_FALSE(vorlpatch::ParsePatchOptions(bad, &o, &error));
        EXPECT_NE(error.find("usage"), std::string::npos);
    }
}

} // namespace

namespace {

// Returning true makes the step fail. Earlier steps of a write go through, and only the commit
// that would replace the file is stopped.
bool FailEveryCommit(const std::filesystem::path&, vorlpatch::WriteStep step) {
    return step == vorlpatch::WriteStep::Commit;
}

TEST(ConsoleHost, StoppedSequenceEndsAsAFailure) {
    vorlpatch::CPatchPayload payload;
    ASSERT_TRUE(payload.Read(PackedFile()));
    Installation install;
    BoxLog log;
    vorlpatch::SetWriteFaultHook(FailEveryCommit);
    // The licence is accepted in advance, so the empty input is never needed as an answer.
    const HeadlessRun run = RunHeadless(payload, "", true, install.root);
    // The hook is global. It is removed before the checks, or every later write in this program
    // would fail as well.
    vorlpatch::SetWriteFaultHook(nullptr);
    EXPECT_EQ(run.outcome, PatchOutcome::Failed);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{vorlpatch::MSG_WRITE_FAILED});
    EXPECT_EQ(install.Read("brask"), "old");
    // The very first commit fails, so the run never gets as far as the 10% step and "brask" keeps
    // its old content.
    EXPECT_EQ(run.out.find("Progress: 10%"), std::string::npos);
}

} // namespace
