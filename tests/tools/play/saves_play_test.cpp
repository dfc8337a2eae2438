// Saved games over the built show: a save before any level change, a load
// that brings the state back, and crafted or cut files refused with the game
// left as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/archive_stream.h"
#include "engine/core/stream_device.h"
#include "game/combat/bullets.h"
#include "game/data/game_tables.h"
#include "game/data/level_change.h"
#include "game/data/level_scene.h"
#include "game/data/level_state_stream.h"
#include "game/data/save_files.h"
#include "game/data/script_interpreter.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"
#include "platform/system/file_system.h"
#include "tests/support/save_bytes.h"
#include "tests/tools/play/golden_log.h"
#include "tests/tools/play/level_fixture.h"
#include "tests/tools/play/new_game_fixture.h"
#include "tools/play/play_harness.h"
#include "tools/play/play_run.h"
#include "tools/play/play_script.h"

namespace {

using namespace Brask;
using Bytes = std::vector<std::uint8_t>;

// Saving, loading and level changes are tried on a running game and checked through its global
// tables, the files in its data folder and the log of a scripted run. Each SavesPlay test begins
// with a game on level 11; the SavesScenario tests work from play scripts instead. The helpers
// read and write files of the data folder by bare name, so a test can take a good save's bytes,
// alter them and offer them as another slot. Tests change a value after saving it, so that finding
// the old value again proves it came from the file.
std::filesystem::path Working(const std::string& name) {
    return platform::RootFolder(platform::PathRoot::Data) / name;
}

// An unreadable file gives the same empty result as an empty one.
Bytes ReadBytes(const std::string& name) {
    auto text = platform::ReadWholeFile(Working(name));
    if (!text) return {};
    return Bytes(text->begin(), text->end());
}

// A failed ASSERT here leaves only this helper: the calling test goes on with the failure
// recorded.
void WriteBytes(const std::string& name, const Bytes& bytes) {
    ASSERT_TRUE(platform::ReplaceFile(Working(name), bytes));
}

// A digest of the state a refused load must leave alone.
std::string Digest() {
    // The frame counter is part of the text, so two digests agree only when no frame has run
    // between them. The rest is the level, the first hero's life, the presence of level 11's
    // entry, each word of GameTable and the hero's x and z.
    std::string out = std::to_string(CurrentLevel) + "/" + std::to_string(FrameCounter) + "/" +
                      std::to_string(TabPerso[0].Life) + "/" + std::to_string(LevelEntries[11].present);
    for (std::int32_t word : GameTable)
        out += "," + std::to_string(word);
    Zarngen::CVector3 p{};
    TabPerso[0].Root.GetPosition(p, *Zarngen::RootTransform);
    out += "@" + std::to_string(p.x) + "," + std::to_string(p.z);
    return out;
}

using brask_test::Encoded;
using brask_test::Find;

// Adds nothing to the fixture: it gives these tests their own suite name and takes the started
// game from the base class.
class SavesPlay : public brask_play_test::NewGameOnLevel11 {};

TEST_F(SavesPlay, ASaveBeforeAnyLevelChangeHoldsOneLevelAndLoadsBack) {
    // Values that can be recognised later: one in the game's table, two in the save's header.
    GameTable[5] = 77;
    SaveHeader.label = "first";
    SaveHeader.playTime = 123.5;
    ASSERT_EQ(SaveGameFile("Slot1.kvx"), 1);
    EXPECT_EQ(CheckSaveFile("Slot1.kvx"), "");

    const Bytes bytes = ReadBytes("Slot1.kvx");
    Zarngen::CMemoryDevice device(bytes, "slot");
    Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Load);
    SaveHeaderRecord header;
    SerializeSaveHeader(stream, header);
    EXPECT_EQ(header.label, "first");
    EXPECT_EQ(header.playTime, 123.5);
    int present = 0;
    // After the header comes one word for each level. A zero stands alone; any other value is
    // followed by the file name, a length and that many bytes. Here that means 11 zero words, then
    // level 11's record, then zeros to the end.
    for (int level = 0; level < LEVEL_COUNT; ++level) {
        const std::int32_t word = stream.ReadInt32();
        if (!word) continue;
        ++present;
        EXPECT_EQ(level, 11);
        EXPECT_EQ(stream.ReadString(), "~Level11.qj~");
        const std::int32_t length = stream.ReadInt32();
        // The level's bytes are read and dropped, so that the stream stands at the next level's
        // word.
        std::vector<std::uint8_t> skip(static_cast<std::size_t>(length));
        stream.Read(skip.data(), skip.size());
    }
    EXPECT_EQ(present, 1);

    // Overwritten after the save, so the 77 found after the load can only have come from the file.
    GameTable[5] = 0;
    ASSERT_TRUE(game.RunFrames(10));
    ASSERT_TRUE(game.LoadGame(1)) << game.Result();
    EXPECT_EQ(GameTable[5], 77);
    EXPECT_EQ(CurrentLevel, 11);
    EXPECT_EQ(SavedPlayTime, 123.5);
    EXPECT_EQ(GameLoadedFlag, 1);
    ASSERT_TRUE(game.RunFrames(10)) << game.Result();
    EXPECT_EQ(TabPerso[0].Life, 100);
}

TEST_F(SavesPlay, AMissingSlotCannotBeRead) {
    std::filesystem::remove(Working("Slot9.kvx"));
    // EXPECT_THROW does not check the message, hence the try block. FAIL is reached only when
    // nothing is thrown; it returns from the test and does not land in the catch.
    try {
        LoadGameFile("Slot9.kvx");
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to read the saved game Slot9.kvx");
    }
    EXPECT_NE(CheckSaveFile("Slot9.kvx"), "");
}

TEST_F(SavesPlay, CraftedSavesAreRefusedAndTheGameStaysAsItWas) {
    ASSERT_EQ(SaveGameFile("Slot2.kvx"), 1);
    const Bytes good = ReadBytes("Slot2.kvx");
    ASSERT_EQ(CheckSaveBytes(good), "");
    const std::string before = Digest();

    // Writes the bytes as slot 3, leaving the good slot 2 alone. Both the check and the load
    // itself must refuse them, and the digest must be the one taken before the first attempt.
    auto refused = [&](const Bytes& bytes, const std::string& what) {
        WriteBytes("Slot3.kvx", bytes);
        EXPECT_NE(CheckSaveFile("Slot3.kvx"), "") << what;
        EXPECT_THROW(LoadGameFile("Slot3.kvx"), std::runtime_error) << what;
        EXPECT_EQ(Digest(), before) << what;
    };

    // The embedded level file's name, replaced by hostile ones of any length.
    const std::size_t nameAt = Find(good, "~Level11.qj~");
    ASSERT_NE(nameAt, std::string::npos);
    // "~Level12.qj~" is a well-formed name but belongs to another level than the record it is put
    // in. The 300 letters have a length that does not fit in one byte.
    for (const std::string& name :
         std::vector<std::string>{"../x", "/tmp/x", "Config.ini", "~Level12.qj~", std::string(300, 'a')}) {
        // The cut falls one byte before the name, as Encoded brings its own prefix. The old name
        // is 12 characters long, so the rest of the good file follows from nameAt + 12.
        Bytes bytes(good.begin(), good.begin() + static_cast<long>(nameAt) - 1);
        const Bytes encoded = Encoded(name);
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
        bytes.insert(bytes.end(), good.begin() + static_cast<long>(nameAt + 12), good.end());
        refused(bytes, name);
    }

    // A level number out of range in the globals' record.
    const std::size_t partials = Find(good, "Partials Globals", nameAt + 200);
    ASSERT_NE(partials, std::string::npos);
    Bytes level = good;
    // "Partials Globals" has 16 characters, so this is the first byte after the tag.
    level[partials + 16] = 200;
    refused(level, "level 200");

    // A wrong tag, trailing bytes, a count above capacity.
    Bytes tag = good;
    // The fourth letter is changed, turning "TabHero" into "TabXero" with its length unchanged.
    tag[Find(good, "TabHero") + 3] = 'X';
    refused(tag, "wrong tag");
    Bytes trailing = good;
    trailing.push_back(0);
    refused(trailing, "trailing byte");
    Bytes count = good;
    // "TabInvent" has 9 characters, so the count starts right after it, low byte first: 131 + 0 *
    // 256 = 131.
    const std::size_t invent = Find(good, "TabInvent") + 9;
    count[invent] = 131;
    count[invent + 1] = 0;
    refused(count, "131 carried items");

    // Cut at every table boundary and at many points between.
    std::vector<std::size_t> cuts;
    for (const char* t :
         {"Partials Globals", "Globals", "TabMonitor", "TabBullet", "TabInvent", "TabHero", "TagBackground",
          "TabObjAction", "TabKvxCamera", "TabPersoButHeros", "PtCameraman"}) {
        // The cut is one byte before the tag's text, so the tag's prefix is gone as well. A tag
        // that is not found adds no cut.
        const std::size_t at = Find(good, t);
        if (at != std::string::npos) cuts.push_back(at - 1);
    }
    // The step gives at most 37 cuts: a file of 3700 bytes is cut at 0, 101, 202 and so on up to
    // 3636. Cut 0 is an empty file, and the + 1 keeps the step above zero for a very short one.
    for (std::size_t at = 0; at < good.size(); at += good.size() / 37 + 1)
        cuts.push_back(at);
    // Losing just the last byte must be noticed too.
    cuts.push_back(good.size() - 1);
    for (std::size_t at : cuts)
        refused(Bytes(good.begin(), good.begin() + static_cast<long>(at)), "cut at " + std::to_string(at));
}

TEST_F(SavesPlay, SlotNamesOutsideTheSlotsAreNeverRead) {
    // Slots run from 1 to 15, so 0 and 16 are the nearest names outside. The first two end in a
    // proper slot name, so looking at the last part of the path alone would let them through.
    for (const char* name : {"../Slot1.kvx", "/tmp/Slot1.kvx", "Config.ini", "Slot16.kvx", "Slot0.kvx"}) {
        EXPECT_NE(CheckSaveFile(name), "") << name;
        EXPECT_THROW(LoadGameFile(name), std::runtime_error) << name;
    }
}

TEST_F(SavesPlay, AnInterruptedSaveLeavesTheSlotLoadable) {
    GameTable[7] = 5;
    ASSERT_EQ(SaveGameFile("Slot4.kvx"), 1);
    const Bytes good = ReadBytes("Slot4.kvx");
    // A writer stopped at any point leaves only its temporary file: the
    // slot keeps its bytes and still loads.
    for (std::size_t at = 0; at < good.size(); at += good.size() / 11 + 1) {
        {
            // The file object goes out of scope after a partial write with no call to finish it,
            // which stands for a writer that stopped after that many bytes.
            platform::CAtomicFile file;
            ASSERT_TRUE(file.Open(Working("Slot4.kvx")));
            ASSERT_TRUE(file.Write(good.data(), at));
        }
        EXPECT_EQ(ReadBytes("Slot4.kvx"), good) << at;
    }
    GameTable[7] = 0;
    ASSERT_TRUE(game.LoadGame(4)) << game.Result();
    EXPECT_EQ(GameTable[7], 5);
}

// A bullet hit recorded as the game records one, with a fuse so that it
// stays stuck.
int StickBullet(int kind, int object, Zarngen::BonePart* bone, int boneIndex) {
    // Sets up the global RayHit by hand, because RecordBulletHit is given only the bullet's slot.
    // Returns that slot, or a negative number when no bullet could be spawned.
    Zarngen::CTransform origin;
    const int slot = SpawnBullet(0, B_GRENADE, 0, origin);
    if (slot < 0) return slot;
    TabBullet[slot].fuse = 100.0f;
    // Cleared first, so that nothing from an earlier ray query stays in the fields not set below.
    RayHit = RayHitRecord{};
    RayHit.kind = kind;
    RayHit.object = object;
    RayHit.node = bone;
    RayHit.nodeIndex = boneIndex;
    // A hit on a level object comes without a bone, and its node name and point keep their
    // defaults.
    if (bone) {
        RayHit.nodeName = bone->name;
        bone->GetPosition(RayHit.point, *Zarngen::RootTransform);
    }
    RecordBulletHit(slot);
    return slot;
}

TEST_F(SavesPlay, AStuckBulletHangsOnTheSameCharacterNodeAfterALoad) {
    const int victim = level_fixture::AddCharacter();
    // Slots 0 and 1 are the two heroes; the added character must be another one.
    ASSERT_GE(victim, 2);
    Perso& p = TabPerso[victim];
    Zarngen::BonePart* bone = level_fixture::NamedBone(p);
    ASSERT_NE(bone, nullptr);
    // Kept as a copy of the text: after the load the bone is looked up again by name and the old
    // pointer is no longer relied on.
    const std::string boneName = bone->name;
    int boneIndex = 0;
    // Finds the bone's index by comparing addresses. The bone has to be a part of this same
    // character, as the loop stops only when it meets it.
    while (&p.Root.parts[static_cast<std::size_t>(boneIndex)] != bone)
        ++boneIndex;
    const int bullet = StickBullet(RAY_CHARACTER, victim, bone, boneIndex);
    ASSERT_GE(bullet, 0);
    ASSERT_EQ(TabBullet[bullet].state, BULLET_STUCK);
    ASSERT_EQ(TabBullet[bullet].node.parent, bone);

    ASSERT_EQ(SaveGameFile("Slot7.kvx"), 1);
    ASSERT_TRUE(game.LoadGame(7)) << game.Result();
    ASSERT_NE(TabPerso[victim].Life, 0);
    ASSERT_EQ(TabBullet[bullet].state, BULLET_STUCK);
    EXPECT_EQ(TabBullet[bullet].linkKind, BULLET_LINK_CHARACTER);
    EXPECT_EQ(TabBullet[bullet].linkIndex, victim);
    // The parent must be the node the character has now, found by the saved name.
    const Zarngen::BonePart* again = Zarngen::FindSubObject(TabPerso[victim].Root, boneName);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(TabBullet[bullet].node.parent, again) << "stuck to " << boneName;
    ASSERT_TRUE(game.RunFrames(3)) << game.Result();
}

TEST_F(SavesPlay, ABulletStuckInALevelObjectHangsOnItAfterALoad) {
    // Takes the first part of the level that has a mesh; object stays at -1 when there is none,
    // and the next check ends the test.
    int object = -1;
    for (std::size_t i = 0; i < LevelRenderRoot.Count() && object < 0; ++i)
        if (LevelRenderRoot.parts[i].mesh) object = static_cast<int>(i);
    ASSERT_GE(object, 0);
    const int bullet = StickBullet(RAY_LEVEL, object, nullptr, -1);
    ASSERT_GE(bullet, 0);
    ASSERT_EQ(TabBullet[bullet].state, BULLET_STUCK);
    ASSERT_EQ(TabBullet[bullet].linkKind, BULLET_LINK_OBJECT);
    ASSERT_EQ(TabBullet[bullet].node.parent, LevelRenderRoot.GetNode(static_cast<std::size_t>(object)));

    ASSERT_EQ(SaveGameFile("Slot8.kvx"), 1);
    ASSERT_TRUE(game.LoadGame(8)) << game.Result();
    ASSERT_EQ(TabBullet[bullet].state, BULLET_STUCK);
    EXPECT_EQ(TabBullet[bullet].linkIndex, object);
    // The node is fetched again by its index, since the bullet must hang on the level as it stands
    // after the load.
    EXPECT_EQ(TabBullet[bullet].node.parent, LevelRenderRoot.GetNode(static_cast<std::size_t>(object)));
    ASSERT_TRUE(game.RunFrames(3)) << game.Result();
}

// Slot 63 signals the script of the name: the show's level links wait for it.
void SignalScript(const char* name) {
    // The 1 is widened to 64 bits before the shift, as bit 63 does not fit in an int. A name no
    // script has changes nothing, and the wait for the new level then fails.
    for (ScriptSlot& slot : TabScript)
        if (std::strcmp(slot.Name, name) == 0) slot.EventMask |= std::uint64_t{1} << 63;
}

TEST_F(SavesPlay, LeavingLevel11ForLevel12AndComingBackRestoresIt) {
    ASSERT_TRUE(game.RunFrames(10));
    // Sets each flag without changing their number, a pattern that is easy to tell from a freshly
    // started level.
    OnceFlags.assign(OnceFlags.size(), 1);
    const std::vector<std::uint8_t> flags = OnceFlags;
    DoorSampleType.Set(3, 5);
    SignalScript("LevelLink");
    // Taken with no frame run since the signal, so these are the values just before the level is
    // left.
    const std::vector<std::int32_t> vars = ScriptVars;
    ASSERT_TRUE(game.RunUntil([] { return CurrentLevel == 12; }, 5)) << game.Result();
    EXPECT_EQ(LevelEntries[11].present, 1);
    EXPECT_TRUE(std::filesystem::exists(Working("~Level11.qj~")));
    ASSERT_TRUE(game.RunFrames(5)) << game.Result();
    ASSERT_FALSE(ScriptVars.empty());
    EXPECT_EQ(ScriptVars[0], 1); // level 12's Main ran
    EXPECT_EQ(LevelEntries[12].present, 1);

    SignalScript("Main");
    ASSERT_TRUE(game.RunUntil([] { return CurrentLevel == 11; }, 5)) << game.Result();
    EXPECT_EQ(OnceFlags, flags);
    EXPECT_EQ(DoorSampleType.SoundModelOf(3), 5);
    ASSERT_GE(ScriptVars.size(), 2u);
    EXPECT_GE(ScriptVars[0], vars[0]); // Main's frame count goes on from where it was left
    // A few frames may pass around the two level changes. If the count stood at 30, then 30 to 33
    // is accepted, and a script started again from 0 would fail.
    EXPECT_LE(ScriptVars[0], vars[0] + 3);
    ASSERT_TRUE(game.RunFrames(5)) << game.Result();
    EXPECT_EQ(TabPerso[0].Life, 100);

    // Level 12 again: restored from its file, so Main does not run again.
    SignalScript("LevelLink");
    ASSERT_TRUE(game.RunUntil([] { return CurrentLevel == 12; }, 5)) << game.Result();
    ASSERT_TRUE(game.RunFrames(5)) << game.Result();
    EXPECT_EQ(ScriptVars[0], 1);

    // A save made in level 12 holds both levels and loads back into level 12.
    ASSERT_EQ(SaveGameFile("Slot6.kvx"), 1);
    EXPECT_EQ(CheckSaveFile("Slot6.kvx"), "");
    ASSERT_TRUE(game.LoadGame(6)) << game.Result();
    EXPECT_EQ(CurrentLevel, 12);
    EXPECT_EQ(LevelEntries[11].present, 1);
    ASSERT_TRUE(game.RunFrames(5)) << game.Result();
}

TEST_F(SavesPlay, LevelTemporaryFilesAreDeletedByName) {
    ASSERT_EQ(SaveGameFile("Slot5.kvx"), 1);
    EXPECT_TRUE(std::filesystem::exists(Working("~Level11.qj~")));
    // Has the same ending as a level's temporary file but not its name, so deleting by ending
    // alone would take it too.
    WriteBytes("keep.qj~", Bytes{1, 2});
    DeleteLevelTempFiles();
    EXPECT_FALSE(std::filesystem::exists(Working("~Level11.qj~")));
    EXPECT_TRUE(std::filesystem::exists(Working("keep.qj~")));
}

// The state a log line holds without the clock and the picture, which a load
// does not bring back.
std::string WithoutClock(const std::string& line) {
    // Drops what comes before the first ": ", so that a frame line can be compared with a save or
    // load line. "save 1: t=2.0 dt=0.05 level=11 ..." becomes "level=11 ...", with the picture's
    // digits gone too. The line must contain ": ".
    static const std::regex clock("t=[0-9.]+ dt=[0-9.]+ |picture=[0-9a-f]+");
    return std::regex_replace(line.substr(line.find(": ") + 2), clock, "");
}

TEST(SavesScenario, LevelChangeSaveAndLoadMatchItsGoldenLog) {
    const std::filesystem::path source = BRASK_SOURCE_DIR;
    const auto text = platform::ReadWholeFile(source / "tools/play/scenarios/level_change_save_load.play");
    ASSERT_TRUE(text);
    std::string error;
    const auto script = brask_play::ParsePlayScript(*text, &error);
    ASSERT_TRUE(script) << error;
    const brask_play::RunOutcome run = brask_play::RunPlayScript(*script, {});
    ASSERT_EQ(run.exitCode, 0) << run.error;

    std::vector<std::string> lines;
    std::istringstream in(run.log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Gives the first line with that start, or an empty text. The colon in the search keeps "frame
    // 40: " from matching frame 400.
    auto find = [&](const std::string& start) {
        for (const std::string& line : lines)
            if (line.rfind(start, 0) == 0) return line;
        return std::string();
    };
    EXPECT_NE(find("frame 40: ").find(" level=12 "), std::string::npos) << run.log;
    EXPECT_NE(find("frame 70: ").find(" level=11 "), std::string::npos) << run.log;
    const std::string saved = find("save 1: "), loaded = find("load 1: ");
    // Checked before WithoutClock is called, which needs a line with its prefix.
    ASSERT_FALSE(saved.empty());
    ASSERT_FALSE(loaded.empty());
    // The state must have changed since the save; otherwise the next comparison would hold even if
    // the load did nothing.
    EXPECT_NE(WithoutClock(find("frame 150: ")), WithoutClock(saved)) << "the hero walked on";
    EXPECT_EQ(WithoutClock(loaded), WithoutClock(saved));

    brask_play_test::ExpectGoldenLog(run.log, "level_change_save_load.log");
}

TEST(SavesScenario, SaveLoadAndSignalLinesReadAndWriteBack) {
    std::string error;
    const auto script =
        brask_play::ParsePlayScript("frames 9\nat 2 save 15\nat 3 load 1\nat 4 signal Main 63\n", &error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->events.size(), 3u);
    EXPECT_EQ(script->events[0].kind, brask_play::ScriptEvent::Save);
    EXPECT_EQ(script->events[1].kind, brask_play::ScriptEvent::Load);
    EXPECT_EQ(script->events[2].kind, brask_play::ScriptEvent::Signal);
    // A signal event carries the script's name in key and the signal's number in a.
    EXPECT_EQ(script->events[2].key, "Main");
    EXPECT_EQ(script->events[2].a, 63);
    const auto again = brask_play::ParsePlayScript(brask_play::WritePlayScript(*script), &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(brask_play::WritePlayScript(*again), brask_play::WritePlayScript(*script));
    for (const char* bad :
         {"at 2 save 0\n", "at 2 save 16\n", "at 2 load x\n", "at 2 signal Main 64\n", "at 2 signal Main\n"})
        EXPECT_FALSE(brask_play::ParsePlayScript(bad, &error)) << bad;
}

} // namespace
