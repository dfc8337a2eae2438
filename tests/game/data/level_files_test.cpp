// The level's lists, configuration and compiled scripts: archive before
// disk, the configuration's checks and the start of "Main".
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/game/data/script_fixture.h"

using namespace Brask;
using brask_test::AsText;
using brask_test::DiskPath;
using brask_test::TEST_LEVEL;

namespace {

// Runs the loaders of a level's name lists, configuration and compiled scripts against files
// generated from the `description` of the base fixture. A test fills `description`, writes files
// through WriteOnDisk, Config or the base's level helpers, calls a loader and then inspects the
// global tables. Config and WriteOnDisk read `description` when they are called, so it must be
// filled before them. ErrorOf turns a thrown exception into text, which lets one comparison cover
// failure and success.
class LevelFilesTest : public brask_test::ScriptTest {
  protected:
    // A configuration with the counts of the description, one of them
    // (by configuration position) changed.
    std::string Config(std::string_view version, int changed = -1, std::int32_t onceFlags = 0,
                       std::int32_t doorSounds = 0) {
        return AsText(StoreToBytes([&](Zarngen::CArchiveStream& stream) {
            stream.WriteString(version);
            stream.WriteInt32(onceFlags);
            for (int i = 0; i < LEVEL_LIST_COUNT; ++i) {
                // The loop index is a configuration position, and the table maps it to the list
                // whose size belongs there.
                const auto size =
                    static_cast<std::int32_t>(description.List(LEVEL_CONFIG_COUNTS[i].list).size());
                // With `changed` at -1 no position matches and all counts agree. Adding 1 makes a
                // mismatch even for an empty list.
                stream.WriteInt32(i == changed ? size + 1 : size);
            }
            stream.WriteInt32(doorSounds);
        }));
    }
    // Every list and the configuration on disk.
    void WriteOnDisk() {
        for (auto& [path, bytes] : LevelFilesWriter::WriteAll(TEST_LEVEL, description))
            folder.Write(DiskPath(path), AsText(bytes));
    }
    // Takes a plain function pointer, so loaders without parameters are passed by name. The marker
    // text tells a load that succeeded from one that threw.
    std::string ErrorOf(void (*load)()) {
        try {
            load();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "<no error>";
    }
};

} // namespace

TEST_F(LevelFilesTest, ListsAreReadFromTheArchiveFirstThenTheDisk) {
    description.List(LevelList::Object) = {"Door", "Lamp"};
    description.List(LevelList::Vars) = {"a", "b", "c"};
    WriteOnDisk();
    // The archive holds only the object list, with other names.
    WriteArchive(folder, "Datas/Level3.gtz",
                 {{"DATAS\\Level3\\Level3ObjectIndex.lst",
                   AsText(WriteIndexList(std::vector<std::string>{"Crate", "Bell"}))}});
    // The object list now exists in both places with different names, so finding "Crate" proves
    // that the archive wins. The variable list exists on disk alone and proves the fallback.
    OpenArchive(ArchiveId::Level, "Datas/Level3.gtz");
    LoadLevelLists();
    EXPECT_EQ(ObjectIndex, (std::vector<std::string>{"Crate", "Bell"}));
    EXPECT_EQ(VarsIndex, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ScriptVars, std::vector<std::int32_t>(3, 0));
    EXPECT_EQ(GetObjectName(1), "Bell");
    // Index 2 is one past the last name and -1 lies before the first; both give an empty name.
    EXPECT_EQ(GetObjectName(2), "");
    EXPECT_EQ(GetObjectName(-1), "");
}

TEST_F(LevelFilesTest, TheConfigurationChecksEveryCountWithItsMessage) {
    // List sizes cycle through 0, 1 and 2, so empty lists are checked as well; list 4, for
    // example, gets the single name "n4".
    for (int i = 0; i < LEVEL_LIST_COUNT; ++i)
        description.lists[i] =
            std::vector<std::string>(static_cast<std::size_t>(i % 3), "n" + std::to_string(i));
    WriteOnDisk();
    const std::string cfg = DiskPath(LevelConfigPath(TEST_LEVEL));
    for (int i = 0; i < LEVEL_LIST_COUNT; ++i) {
        // The list files stay as they are and one count is off by one, so the message has to be
        // the one for position i.
        folder.Write(cfg, Config(LEVEL_CONFIG_VERSION, i));
        EXPECT_EQ(ErrorOf(LoadLevelLists), LEVEL_CONFIG_COUNTS[i].mismatch) << i;
    }
    folder.Write(cfg, Config("QJCODEV2.3"));
    EXPECT_EQ(ErrorOf(LoadLevelLists), "Wrong program version");
    // The version in lower case is accepted, so the comparison ignores case. The same file asks
    // for 5 once flags and 4 door pairs.
    folder.Write(cfg, Config("qjcodev2.4", -1, 5, 4));
    EXPECT_EQ(ErrorOf(LoadLevelLists), "<no error>");
    EXPECT_EQ(OnceFlags, std::vector<std::uint8_t>(5, 0));
    ASSERT_EQ(DoorSampleType.pairs.size(), 4u);
    EXPECT_EQ(DoorSampleType.capacity, 4);
    for (const DoorSamplePair& pair : DoorSampleType.pairs)
        EXPECT_TRUE(pair.door == -1 && pair.soundModel == -1);
    // Counts of 0: empty tables; a door capacity of 0 releases the array.
    DoorSampleType.usedCount = 2;
    // usedCount was set to 2 by hand beforehand, so finding 0 afterwards shows that the load
    // itself resets it.
    folder.Write(cfg, Config(LEVEL_CONFIG_VERSION));
    LoadLevelLists();
    EXPECT_TRUE(OnceFlags.empty());
    EXPECT_EQ(ScriptVars.size(), description.List(LevelList::Vars).size());
    EXPECT_TRUE(DoorSampleType.pairs.empty());
    EXPECT_EQ(DoorSampleType.usedCount, 0);
    // Damaged counts.
    folder.Write(cfg, Config(LEVEL_CONFIG_VERSION, -1, -1));
    EXPECT_NE(ErrorOf(LoadLevelLists).find("bad once-flag count -1"), std::string::npos);
    // 30 bytes hold the version (11), the once flags (4), three whole counts (12) and 3 bytes of
    // the fourth, so the data ends inside a count.
    folder.Write(cfg, Config(LEVEL_CONFIG_VERSION).substr(0, 30));
    EXPECT_NE(ErrorOf(LoadLevelLists).find("unexpected end of data"), std::string::npos);
}

TEST_F(LevelFilesTest, MissingFilesNameTheirPath) {
    EXPECT_EQ(ErrorOf(LoadLevelLists), "Unable to read the lst file DATAS\\Level3\\Level3GenIndex.lst");
    WriteOnDisk();
    // The lists are still there, so the load gets through them and stops at the configuration,
    // which is read after them.
    std::filesystem::remove(folder.Path() / DiskPath(LevelConfigPath(TEST_LEVEL)));
    EXPECT_EQ(ErrorOf(LoadLevelLists), "Unable to read the cfg file DATAS\\Level3\\Level3.cfg");
    // LoadScriptFile takes its path from this global; its argument is the slot to fill.
    ScriptPath = "DATAS\\Level3\\Nope.qjo";
    try {
        LoadScriptFile(TabScript[0]);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to open the qjo file DATAS\\Level3\\Nope.qjo");
    }
}

TEST_F(LevelFilesTest, MainStartsInSlotZeroWhateverItsCase) {
    // "MAIN" is second in the list and in capitals, yet it must land in slot 0.
    StartLevel({{"Other", "YIELD"}, {"MAIN", "SET x := 7\nEND"}});
    EXPECT_STREQ(Slot(0).Name, "MAIN");
    EXPECT_EQ(Slot(0).State, SCRIPT_RUNNING);
    // SET takes six words and END one.
    EXPECT_EQ(Slot(0).Code.size(), 7u);
    EXPECT_EQ(LevelEntries[TEST_LEVEL].present, 1);
    EXPECT_EQ(LevelEntries[TEST_LEVEL].tempFileName, "~Level3.qj~");
    EXPECT_EQ(CurrentLevelName, "Level3");
    // One frame runs both SET and END, and END frees the slot.
    RunFrames(1);
    EXPECT_EQ(Var("x"), 7);
    EXPECT_EQ(Slot(0).State, SCRIPT_FREE);
}

TEST_F(LevelFilesTest, ALevelWithoutMainIsFatal) {
    // "Mainly" begins with "Main", so this also shows that a matching prefix is not enough.
    WriteLevel({{"Mainly", "YIELD"}});
    EXPECT_EQ(ErrorOf(StartLevelScripts), "The level has no script Main");
}

TEST_F(LevelFilesTest, TheSampleMainRunsFromItsBytes) {
    // SET v0 := 42; loop: YIELD; JUMP loop
    const std::string main("\x09\x00"
                           "\x0E\x00\x00\x00\x11\x80\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                           "\x0A\x00\x00\x00\x2A\x00\x00\x00\x42\x00\x00\x00\x43\x00\x00\x00"
                           "\xFD\xFF\xFF\xFF",
                           38);
    description.List(LevelList::Script) = {"Main"};
    description.List(LevelList::Vars) = {"v0"};
    WriteOnDisk();
    folder.Write("DATAS/Level3/Main.qjo", main);
    // Another level is marked as present first, to show that starting level 3 clears the entry.
    LevelEntries[5].present = 1;
    InitLevelScripts(TEST_LEVEL);
    EXPECT_EQ(LevelEntries[5].present, 0);
    RunFrames(1);
    EXPECT_EQ(ScriptVars[0], 42);
    EXPECT_EQ(Slot(0).State, SCRIPT_RUNNING);
    // SET fills words 0 to 5 and YIELD is word 6, so the script rests at 7, on the JUMP.
    EXPECT_EQ(Slot(0).ProgramCounter, 7);
    // Each further frame runs the JUMP: its operand is word 8, and -3 counted from word 9 leads
    // back to the YIELD at 6, after which the counter is 7 again.
    RunFrames(3);
    EXPECT_EQ(Slot(0).ProgramCounter, 7);
}
