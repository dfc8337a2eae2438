// The level-state record: a round trip of the script data, its bytes, and the
// records it refuses before any slot changes; the level entries.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/stream_device.h"
#include "tests/game/data/script_fixture.h"

using namespace Brask;
using brask_test::TEST_LEVEL;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Saves the state of a running level to bytes and loads it back, checking both the values and the
// exact layout. Store and Restore call the same SerializeLevelState, and the mode of the stream
// decides the direction. StartShow brings four scripts into different states, so that the record
// has waits, a suspended slot, flags and a door sound to carry. A record that is refused must
// leave the slots untouched, so the tests change a good record in one place at a time.
Bytes Store() {
    return StoreToBytes([](Zarngen::CArchiveStream& stream) { SerializeLevelState(stream); });
}
void Restore(const Bytes& bytes) {
    Zarngen::CMemoryDevice device(bytes, "state");
    Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Load);
    SerializeLevelState(stream);
}

// Writes the lowest byte first whatever the host's order is; 0x3F000000, the bits of 0.5f, becomes
// 00 00 00 3F.
void Put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

class LevelStateTest : public brask_test::ScriptTest {
  protected:
    // After two frames Main loops, Sleeper is in a skippable wait, Waiter waits for a signal and
    // Idle is suspended by Waiter. The first ONCE_IF holds and sets its flag, the second does not,
    // which gives the flags 1 and 0.
    void StartShow() {
        description.doorSoundCapacity = 2;
        StartLevel({{"Main", "START_SCRIPT Sleeper\nSTART_SCRIPT Waiter\nSTART_SCRIPT Idle\n"
                             "SET a := 5\nONCE_IF a == 5\nSET b := -3\nENDIF\nONCE_IF a == 6\nENDIF\n"
                             "loop:\nYIELD\nJUMP loop"},
                    {"Sleeper", "SIGNAL 0\nWAIT_SKIPPABLE 500\nEND"},
                    {"Waiter", "SUSPEND_SCRIPT Idle\nWAIT_SIGNAL 5\nEND"},
                    {"Idle", "YIELD\nYIELD"}});
        // The door pair is set after StartLevel, because the table gets its capacity of 2 there.
        DoorSampleType.Set(4, 9);
        RunFrames(2);
    }
};

} // namespace

TEST_F(LevelStateTest, ARoundTripRestoresTheScripts) {
    StartShow();
    ASSERT_EQ(Slot(1).WaitKind, WAIT_SKIPPABLE);
    ASSERT_EQ(Slot(3).State, SCRIPT_SUSPENDED);
    // Sleeper runs in slot 1 and signals slot 0, which leaves bit 1 in that slot's mask.
    ASSERT_EQ(Slot(0).EventMask, 2u);
    // Bits 63 and 0 are set, so a mask cut to 32 bits would be noticed.
    Slot(2).EventMask = 0x8000000000000001u;
    Slot(2).OwnerCharacter = 7;
    Slot(2).AttachedCharacter = 9;
    CurrentScriptIndex = 12;
    // Copies the slots by value, since the reset below clears the table itself.
    const std::vector<ScriptSlot> before(TabScript.begin(), TabScript.end());
    const std::vector<std::int32_t> vars = ScriptVars;
    const std::vector<std::uint8_t> flags = OnceFlags;
    const Bytes bytes = Store();

    // Wipes the state first, so that the matches below must come from the record and not from
    // values left behind.
    ResetScripts();
    ResetGameTables();
    EscapeEndsWait = 0;
    CurrentLevel = 0;
    Restore(bytes);
    EXPECT_EQ(CurrentLevel, TEST_LEVEL);
    EXPECT_EQ(CurrentScriptIndex, 12);
    EXPECT_EQ(ScriptVars, vars);
    EXPECT_EQ(OnceFlags, flags);
    EXPECT_EQ(OnceFlags, (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(DoorSampleType.capacity, 2);
    EXPECT_EQ(DoorSampleType.usedCount, 1);
    EXPECT_EQ(DoorSampleType.SoundModelOf(4), 9);
    EXPECT_EQ(EscapeEndsWait, 1);
    for (int i = 0; i < SCRIPT_SLOT_COUNT; ++i) {
        const ScriptSlot& a = before[static_cast<std::size_t>(i)];
        const ScriptSlot& b = Slot(i);
        EXPECT_STREQ(a.Name, b.Name) << i;
        EXPECT_EQ(a.State, b.State) << i;
        EXPECT_EQ(a.AttachedCharacter, b.AttachedCharacter) << i;
        EXPECT_EQ(a.OwnerCharacter, b.OwnerCharacter) << i;
        EXPECT_EQ(a.Code, b.Code) << i;
        EXPECT_EQ(a.InstructionStart, b.InstructionStart) << i;
        EXPECT_EQ(a.ProgramCounter, b.ProgramCounter) << i;
        EXPECT_EQ(a.WaitKind, b.WaitKind) << i;
        EXPECT_EQ(a.WaitTime, b.WaitTime) << i;
        EXPECT_EQ(a.EventMask, b.EventMask) << i;
    }
    // The scripts go on where they were.
    CancelTimedWaits();
    // With its timed wait cancelled, Sleeper goes on to END and frees slot 1, while Waiter still
    // has no signal and stays in its slot.
    RunFrames(1);
    EXPECT_EQ(Slot(1).State, SCRIPT_FREE);
    EXPECT_EQ(Slot(2).State, SCRIPT_RUNNING);
}

TEST_F(LevelStateTest, TheRecordsBytes) {
    description.List(LevelList::Vars) = {"v"};
    description.onceFlagCount = 1;
    StartLevel({{"Main", "SET v := 7\nYIELD"}});
    DoorSampleType.Allocate(2);
    DoorSampleType.Set(4, 9);
    OnceFlags[0] = 1;
    Slot(0).WaitTime = 0.5f;
    Slot(0).EventMask = 0x100000002u;
    RunFrames(1);
    Bytes expected = {TEST_LEVEL};
    Put32(expected, 64); // CurrentScriptIndex after the loop
    // The number of variables is a 16-bit value, followed by 32 bits per variable; the flags
    // follow with the same kind of count but one byte each.
    expected.insert(expected.end(), {1, 0});
    Put32(expected, 7);
    expected.insert(expected.end(), {1, 0, 1});
    // Capacity 2, one pair in use, then that pair: door 4 with sound model 9.
    for (std::uint32_t v : {2u, 1u, 4u, 9u})
        Put32(expected, v);
    expected.push_back(1);
    // The last two words are the event mask 0x100000002, low half first. The 7 is the counter
    // after SET (six words) and YIELD (one).
    for (std::uint32_t v : {7u, 0u, 0u, 1u, 2u, 1u})
        Put32(expected, v);
    expected.insert(expected.end(), {4, 'M', 'a', 'i', 'n'});
    for (std::uint32_t v : {6u, 0xFFFFFFFFu, 0x3F000000u})
        Put32(expected, v);
    expected.insert(expected.end(), 63, 0); // an empty slot is one byte
    Put32(expected, 0);
    EXPECT_EQ(Store(), expected);
}

TEST_F(LevelStateTest, BadRecordsLeaveTheSlotsAsTheyWere) {
    StartShow();
    const Bytes good = Store();
    // Offsets in the good record: the level byte, and slot 0's name.
    const std::size_t nameAt = [&] {
        const std::string text(good.begin(), good.end());
        // Searches for the length byte 4 together with the name, so nameAt is the length byte and
        // nameAt + 1 the first letter.
        return text.find("\x04Main");
    }();
    ASSERT_NE(nameAt, std::string::npos);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    Bytes level = good;
    level[0] = 15;
    cases.push_back({"level 15", level});
    Bytes absent = good;
    absent[nameAt + 1] = 'X';
    cases.push_back({"name not in the list", absent});
    Bytes longName(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(nameAt));
    longName.push_back(128);
    longName.insert(longName.end(), 128, 'M');
    // The tail resumes 5 bytes after nameAt, skipping the old length byte and the four letters, so
    // the rest of the record stays valid.
    longName.insert(longName.end(), good.begin() + static_cast<std::ptrdiff_t>(nameAt + 5), good.end());
    cases.push_back({"name of 128 characters", longName});
    Bytes used = good;
    // Capacity, then used count, follow the variables and flags.
    const std::size_t capacityAt = 1 + 4 + 2 + 4 * ScriptVars.size() + 2 + OnceFlags.size();
    // Changes the lowest byte of the used count, 4 bytes behind the capacity, to 3 while the
    // capacity is 2.
    used[capacityAt + 4] = 3;
    cases.push_back({"used count above the capacity", used});
    // The cut falls in the last integer, behind all the slots, so this case shows that nothing is
    // applied until the whole record has been read.
    cases.push_back({"cut short", Bytes(good.begin(), good.end() - 3)});

    for (const Case& c : cases) {
        const std::string name = Slot(0).Name;
        const int pc = Slot(0).ProgramCounter;
        const auto code = Slot(2).Code;
        // 99 is a marker: a restore that had written slot 0 before failing would have replaced it.
        // The real counter is put back for the next case.
        Slot(0).ProgramCounter = 99;
        EXPECT_THROW(Restore(c.bytes), std::runtime_error) << c.what;
        EXPECT_EQ(std::string(Slot(0).Name), name) << c.what;
        EXPECT_EQ(Slot(0).ProgramCounter, 99) << c.what;
        EXPECT_EQ(Slot(2).Code, code) << c.what;
        Slot(0).ProgramCounter = pc;
    }
    // The list's name in another case is accepted; the stored capacity wins when larger.
    Bytes lower = good;
    lower[nameAt + 1] = 'm';
    // Raises the stored capacity from 2 to 5, above what the level allocated, and the table must
    // grow to match.
    lower[capacityAt] = 5;
    Restore(lower);
    EXPECT_STREQ(Slot(0).Name, "main");
    EXPECT_EQ(DoorSampleType.capacity, 5);
    EXPECT_EQ(DoorSampleType.pairs.size(), 5u);
}

TEST_F(LevelStateTest, ResetLevelEntriesForgetsEveryLevel) {
    // Fills both fields of an entry and the pending flag, so the reset has something to clear.
    LevelEntries[3] = {1, "~Level3.qj~"};
    LevelChangePending = 1;
    ResetLevelEntries();
    EXPECT_EQ(LevelChangePending, 0);
    for (const LevelEntry& entry : LevelEntries) {
        EXPECT_EQ(entry.present, 0);
        EXPECT_TRUE(entry.tempFileName.empty());
    }
}
