// The installer as a user meets it: packed from a folder by vorlpatch_pack,
// then run headless over a copy of an installation.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "platform/system/file_system.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kBin = std::string(BRASK_BINARY_DIR);

// Runs the command through the shell and unpacks the wait status that std::system returns. A shell
// that did not end by a normal exit gives -1, which matches none of the statuses the tests expect.
int Status(const std::string& command) {
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Single quotes keep the shell from splitting or expanding the path, so the path itself must hold
// no single quote.
std::string Q(const fs::path& p) {
    return "'" + p.string() + "'";
}

std::string Read(const fs::path& path) {
    return platform::ReadWholeFile(path).value_or("<none>");
}

class VorlpatchProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        // The new release and an older installation, each with real archives.
        MakeRelease("release", "new");
        MakeRelease("install", "old");
        // The installation now spells its folder and one archive in another case than the release,
        // so the installer has to match names without regard to case. The renames must follow
        // MakeRelease, which writes below Datas.
        fs::rename(Root("install/Datas"), Root("install/DATAS"));
        fs::rename(Root("install/DATAS/UsTxt.gtz"), Root("install/DATAS/ustxt.GTZ"));
        fs::permissions(Root("install/brask"), fs::perms(0755));
        // Bytes 0x80 and 0xE9 are the euro sign and e acute in Windows-1252; the first test looks
        // for them as Unicode characters in the output.
        folder.Write("licence.txt", "Terms \x80\xe9 of use");
    }
    fs::path Root(const std::string& relative) const { return folder.Path() / relative; }
    // Builds one tree: a shell script that prints its version, and three archives whose entry
    // names carry it, such as FrTxt_new.txt. Text and entry name both differ between versions, so
    // a replaced file can be told from a kept one.
    void MakeRelease(const std::string& name, const std::string& version) {
        folder.Write(name + "/brask", "#!/bin/sh\necho " + version + "\n");
        for (const char* archive : {"FrTxt", "UsTxt", "Gens"}) {
            const std::string src = name + "/src/" + archive + ".txt";
            folder.Write(src, std::string(archive) + " " + version + " " + std::string(500, 'x'));
            const fs::path list = folder.Write(name + "/" + archive + ".lst",
                                               "[Datas\\Textes]\r\n{src/" + std::string(archive) +
                                                   ".txt}\r\n" + archive + "_" + version + ".txt\r\n>Y\r\n");
            fs::create_directories(Root(name + "/Datas"));
            // The fixed time is the same for each build. When packing fails, ASSERT_EQ leaves only
            // this helper, and its use here requires the void return type.
            ASSERT_EQ(Status(kBin + "/tools/gtz pack --time 946684800 " + Q(list) + " " +
                             Q(Root(name + "/Datas/" + archive + ".gtz"))),
                      0);
        }
    }
    // Only builds the command line; the caller runs it. The extra text is appended as it stands,
    // so it needs its own leading space and may carry options or a redirection.
    std::string Pack(const std::string& output, const std::string& extra = "") const {
        return kBin + "/tools/vorlpatch_pack " + Q(kBin + "/apps/vorlpatch") + " " + Q(Root("release")) +
               " " + Q(Root("licence.txt")) + " " + Q(Root(output)) + extra;
    }
    brask_test::TempFolder folder;
};

TEST_F(VorlpatchProgram, PackedInstallerReplacesTheFilesOfAnInstallation) {
    ASSERT_EQ(Status(Pack("vorlpatch_1.bin")), 0);
    ASSERT_EQ(Status(Pack("vorlpatch_2.bin")), 0);
    ASSERT_EQ(Status(Pack("vorlpatch_stored.bin", " --store")), 0);
    EXPECT_EQ(Read(Root("vorlpatch_1.bin")), Read(Root("vorlpatch_2.bin"))); // same inputs, same bytes
    EXPECT_NE(Read(Root("vorlpatch_1.bin")), Read(Root("vorlpatch_stored.bin")));

    const fs::path out = Root("out.txt");
    ASSERT_EQ(Status(Q(Root("vorlpatch_1.bin")) + " --headless --accept-licence --target " +
                     Q(Root("install")) + " > " + Q(out) + " 2>&1"),
              0)
        << Read(out);
    EXPECT_NE(Read(out).find("Progress: 100%"), std::string::npos) << Read(out);
    EXPECT_NE(Read(out).find("Terms \u20AC\u00E9 of use"), std::string::npos) << Read(out);
    EXPECT_EQ(Read(Root("install/brask")), Read(Root("release/brask")));
    EXPECT_EQ(Read(Root("install/DATAS/FrTxt.gtz")), Read(Root("release/Datas/FrTxt.gtz")));
    // The new contents are expected under the name the installation already used, although the
    // release spells it Datas/UsTxt.gtz.
    EXPECT_EQ(Read(Root("install/DATAS/ustxt.GTZ")), Read(Root("release/Datas/UsTxt.gtz")));
    EXPECT_EQ(Read(Root("install/DATAS/Gens.gtz")), Read(Root("release/Datas/Gens.gtz")));
    EXPECT_EQ(fs::status(Root("install/brask")).permissions() & fs::perms::mask, fs::perms(0755));
    EXPECT_EQ(Status(Q(Root("install/brask")) + " > " + Q(out)), 0);
    EXPECT_EQ(Read(out), "new\n");
    for (const char* archive : {"FrTxt.gtz", "ustxt.GTZ", "Gens.gtz"}) {
        ASSERT_EQ(Status(kBin + "/tools/gtz list " + Q(Root("install/DATAS") / archive) + " > " + Q(out)), 0);
        EXPECT_NE(Read(out).find("_new.txt"), std::string::npos) << archive << Read(out);
    }
}

TEST_F(VorlpatchProgram, EndsWithTheStatusOfItsOutcome) {
    ASSERT_EQ(Status(Pack("vorlpatch.bin")), 0);
    const std::string program = Q(Root("vorlpatch.bin"));
    const std::string target = " --target " + Q(Root("install"));
    std::string damaged = Read(Root("vorlpatch.bin"));
    // One flipped bit, 40 bytes before the end, keeps the file's size unchanged, so only its
    // content can give the damage away.
    damaged[damaged.size() - 40] ^= 1;
    folder.Write("damaged.bin", damaged);
    fs::permissions(Root("damaged.bin"), fs::perms(0755));
    struct Case {
        const char* what;
        std::string command;
        int status;
    };
    const Case cases[] = {
        {"declined", "echo n | " + program + " --headless" + target, 2},
        {"no folder", program + " --headless --accept-licence", 2},
        {"damaged payload", Q(Root("damaged.bin")) + " --headless --accept-licence" + target, 1},
        {"plain installer", Q(kBin + "/apps/vorlpatch") + " --headless --accept-licence" + target, 1},
        {"bad option", program + " --frobnicate", 1},
    };
    // Runs that end with 1 or 2 must leave the old program in place. The cases share one
    // installation, so the successful run comes after them; before them it would put the new
    // script where the old one is expected.
    for (const Case& c : cases) {
        EXPECT_EQ(Status(c.command + " >/dev/null 2>&1 </dev/null"), c.status) << c.what;
        EXPECT_EQ(Read(Root("install/brask")), "#!/bin/sh\necho old\n") << c.what;
    }
    // On the null backend the installer runs headless without being asked.
    EXPECT_EQ(Status("echo y | BRASK_PLATFORM=null " + program + target + " >/dev/null 2>&1"), 0);
    EXPECT_EQ(Read(Root("install/brask")), Read(Root("release/brask")));
}

TEST_F(VorlpatchProgram, PackerRefusesIncompleteInput) {
    const fs::path err = Root("err.txt");
    fs::remove(Root("release/Datas/Gens.gtz"));
    EXPECT_NE(Status(Pack("a.bin") + " 2> " + Q(err)), 0);
    EXPECT_NE(Read(err).find("Datas/Gens.gtz"), std::string::npos) << Read(err);
    EXPECT_FALSE(fs::exists(Root("a.bin")));
    folder.Write("not_a_picture.tga", "hello");
    // Puts the removed archive back, so that the picture is the only thing left to object to.
    MakeRelease("release", "new");
    EXPECT_NE(Status(Pack("a.bin", " --bitmap " + Q(Root("not_a_picture.tga")) + " 2>/dev/null")), 0);
    EXPECT_NE(Status(kBin + "/tools/vorlpatch_pack " + Q(Root("licence.txt")) + " 2>/dev/null"), 0);
    // A packed installer is not packed again.
    ASSERT_EQ(Status(Pack("a.bin")), 0);
    // a.bin stands where the plain installer normally goes, which is why it has to be built
    // successfully first.
    EXPECT_NE(Status(kBin + "/tools/vorlpatch_pack " + Q(Root("a.bin")) + " " + Q(Root("release")) + " " +
                     Q(Root("licence.txt")) + " " + Q(Root("b.bin")) + " 2>/dev/null"),
              0);
}

} // namespace
