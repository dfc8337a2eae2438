// Saves, the level files and Config.ini survive the game being killed at any
// moment of their writing. A forked copy of the running game writes them with
// every byte, fsync and rename counted and dies by SIGKILL at a chosen count
// or after a random delay; each file it leaves must hold its old content or
// its new one, whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/archive_stream.h"
#include "engine/core/stream_device.h"
#include "game/data/game_settings.h"
#include "game/data/game_tables.h"
#include "game/data/level_change.h"
#include "game/data/level_state.h"
#include "game/data/level_state_stream.h"
#include "game/data/save_files.h"
#include "game/session/carried_items.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "platform/system/file_system.h"
#include "tests/support/sanitized.h"
#include "tests/support/save_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/play/new_game_fixture.h"
#include "tools/play/play_harness.h"

// The link wraps these calls of the whole program (see CMakeLists.txt).
extern "C" {
ssize_t __real_write(int fd, const void* buffer, size_t count);
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
ssize_t __wrap_write(int fd, const void* buffer, size_t count);
int __wrap_fsync(int fd);
int __wrap_rename(const char* from, const char* to);
}

namespace {

// The counter of an armed child: one step per byte written and one per fsync
// or rename. The child dies instead of taking step `killAt`.
struct KillTrap {
    bool armed = false;
    std::uint64_t killAt = UINT64_MAX;
    std::uint64_t steps = 0;
    std::vector<std::uint64_t> calls; // the steps of the fsync and rename calls
};
KillTrap Trap;

[[noreturn]] void Die() {
    ::kill(::getpid(), SIGKILL);
    for (;;)
        ::pause();
}

void CallStep() {
    if (Trap.steps >= Trap.killAt) Die();
    Trap.calls.push_back(Trap.steps);
    ++Trap.steps;
}

} // namespace

extern "C" ssize_t __wrap_write(int fd, const void* buffer, size_t count) {
    if (!Trap.armed) return __real_write(fd, buffer, count);
    if (Trap.steps + count > Trap.killAt) {
        // The bytes before the point reach the file, then the process dies.
        const std::uint64_t part = Trap.killAt - Trap.steps;
        if (part > 0 && __real_write(fd, buffer, static_cast<size_t>(part)) < 0) Die();
        Die();
    }
    const ssize_t done = __real_write(fd, buffer, count);
    if (done > 0) Trap.steps += static_cast<std::uint64_t>(done);
    return done;
}

// A killed process loses nothing the kernel already holds: an armed child
// counts the call and skips the flush to the disk, which only a power cut
// would need.
extern "C" int __wrap_fsync(int fd) {
    if (!Trap.armed) return __real_fsync(fd);
    CallStep();
    return 0;
}

extern "C" int __wrap_rename(const char* from, const char* to) {
    if (Trap.armed) CallStep();
    return __real_rename(from, to);
}

namespace {

using namespace Brask;
using Bytes = std::vector<std::uint8_t>;

// A fork of the sanitized game costs a hundred times more: the sanitizer
// build walks a thinner series through the same code.
constexpr std::uint64_t kStretches = brask_test::kSanitized ? 40 : 1000;

std::filesystem::path Working(const std::string& name) {
    return platform::RootFolder(platform::PathRoot::Data) / name;
}

Bytes ReadBytes(const std::string& name) {
    std::ifstream in(Working(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A plain rewrite by the test itself, outside any counted write.
void PutBytes(const std::string& name, const Bytes& bytes) {
    if (ReadBytes(name) == bytes) return;
    std::ofstream out(Working(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The working folder's files below it, by relative path; hidden (".") names
// apart, which are the writers' temporaries.
std::set<std::string> Files(bool hidden) {
    std::set<std::string> names;
    const std::filesystem::path root = platform::RootFolder(platform::PathRoot::Data);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        if ((entry.path().filename().string()[0] == '.') == hidden)
            names.insert(entry.path().lexically_relative(root).string());
    }
    return names;
}

struct ChildRun {
    bool killed = false;
    int exitCode = -1;
    std::uint64_t steps = 0;
    std::vector<std::uint64_t> calls;
};

struct Child {
    pid_t pid = -1;
    int pipe = -1;
};

// Forks; the child runs the work armed to die at the step and reports its
// counts on its way out.
Child StartChild(std::uint64_t killAt, const std::function<void()>& work) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Trap = KillTrap{true, killAt, 0, {}};
        int code = 0;
        try {
            work();
        } catch (...) {
            code = 3;
        }
        Trap.armed = false;
        std::vector<std::uint64_t> report{Trap.steps};
        report.insert(report.end(), Trap.calls.begin(), Trap.calls.end());
        const std::size_t size = report.size() * sizeof report[0];
        if (__real_write(fds[1], report.data(), size) != static_cast<ssize_t>(size)) code = 4;
        ::_exit(code);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return {};
    }
    return {pid, fds[0]};
}

ChildRun WaitChild(const Child& child) {
    ChildRun run;
    if (child.pid < 0) return run;
    std::vector<std::uint64_t> report;
    std::uint64_t word = 0;
    while (::read(child.pipe, &word, sizeof word) == sizeof word)
        report.push_back(word);
    ::close(child.pipe);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!report.empty()) {
        run.steps = report[0];
        run.calls.assign(report.begin() + 1, report.end());
    }
    return run;
}

ChildRun RunChild(std::uint64_t killAt, const std::function<void()>& work) {
    return WaitChild(StartChild(killAt, work));
}

// At least a thousand points spread over the whole write (one seeded point in
// each of a thousand equal stretches, or every step of a shorter write), with
// the first and last steps and each fsync and rename and the steps around it.
std::vector<std::uint64_t> KillPoints(const ChildRun& whole, std::uint32_t seed) {
    std::set<std::uint64_t> points;
    const std::uint64_t total = whole.steps;
    if (total <= kStretches) {
        for (std::uint64_t step = 0; step < total; ++step)
            points.insert(step);
    } else {
        std::mt19937_64 random(seed);
        for (std::uint64_t k = 0; k < kStretches; ++k) {
            const std::uint64_t from = total * k / kStretches, to = total * (k + 1) / kStretches;
            points.insert(from + random() % (to - from));
        }
    }
    points.insert(0);
    points.insert(total - 1);
    for (std::uint64_t call : whole.calls)
        for (std::uint64_t step : {call - 1, call, call + 1})
            if (step < total) points.insert(step);
    return {points.begin(), points.end()};
}

// A file the writer replaces: its content before and after.
struct Replaced {
    std::string name;
    Bytes before, after;
};

// Kills the writer at every point with the files put back to their old
// content first. Each file must then hold its old or its new content and no
// other file may appear or go; answers, per point, which files were new.
std::vector<std::vector<bool>> KillSeries(const std::function<void()>& write,
                                          const std::vector<Replaced>& files, const ChildRun& whole,
                                          std::uint32_t seed) {
    const std::set<std::string> visible = Files(false);
    std::vector<std::vector<bool>> outcomes;
    const std::vector<std::uint64_t> points = KillPoints(whole, seed);
    EXPECT_GE(points.size(), std::min(whole.steps, kStretches));
    for (std::uint64_t point : points) {
        for (const Replaced& file : files)
            PutBytes(file.name, file.before);
        const ChildRun run = RunChild(point, write);
        EXPECT_TRUE(run.killed) << "step " << point;
        std::vector<bool> fresh;
        for (const Replaced& file : files) {
            const Bytes now = ReadBytes(file.name);
            EXPECT_TRUE(now == file.before || now == file.after)
                << file.name << " broken by a kill at step " << point << " of " << whole.steps;
            fresh.push_back(now == file.after);
        }
        EXPECT_EQ(Files(false), visible) << "step " << point;
        if (::testing::Test::HasFailure()) break;
        outcomes.push_back(fresh);
    }
    return outcomes;
}

std::string Reason(const Bytes& bytes, int level) {
    try {
        CheckLevelStateStream(bytes, level);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

double Now() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void WriteSlot1() {
    SaveGameFile("Slot1.kvx");
}

class SaveKill : public brask_play_test::NewGameOnLevel11 {
  protected:
    // The old save in slot 1, then the game played on: the state of the new.
    void OldSaveThenPlayOn() {
        GameTable[5] = 11;
        SaveHeader.label = "old";
        ASSERT_EQ(SaveGameFile("Slot1.kvx"), 1);
        oldSave = ReadBytes("Slot1.kvx");
        oldLevel = ReadBytes(level);
        ASSERT_TRUE(game.RunFrames(5));
        GameTable[5] = 22;
        SaveHeader.label = "new";
    }

    const std::string level = "~Level11.qj~";
    Bytes oldSave, oldLevel;
};

TEST_F(SaveKill, AKilledSaveLeavesEachFileOldOrNewAndTheNextSaveWorks) {
    ASSERT_NO_FATAL_FAILURE(OldSaveThenPlayOn());
    const ChildRun whole = RunChild(UINT64_MAX, WriteSlot1);
    ASSERT_EQ(whole.exitCode, 0);
    const Bytes newSave = ReadBytes("Slot1.kvx"), newLevel = ReadBytes(level);
    ASSERT_NE(newSave, oldSave);
    ASSERT_NE(newLevel, oldLevel);
    ASSERT_EQ(CheckSaveBytes(oldSave), "");
    ASSERT_EQ(CheckSaveBytes(newSave), "");
    ASSERT_EQ(Reason(oldLevel, 11), "");
    ASSERT_EQ(Reason(newLevel, 11), "");
    // Two files, each written, flushed and renamed, and the folder flushed.
    ASSERT_GE(whole.calls.size(), 6u);

    const auto outcomes =
        KillSeries(WriteSlot1, {{"Slot1.kvx", oldSave, newSave}, {level, oldLevel, newLevel}}, whole, 7);
    std::map<std::vector<bool>, int> seen;
    for (const auto& fresh : outcomes)
        ++seen[fresh];
    // The level file is replaced before the save: a new save never stands
    // with an old level file, and kills fell before, between and after.
    const std::vector<bool> oldBoth{false, false}, newLevelOnly{false, true}, newBoth{true, true};
    EXPECT_EQ(seen.count({true, false}), 0u);
    EXPECT_GT(seen[oldBoth], 0);
    EXPECT_GT(seen[newLevelOnly], 0);
    EXPECT_GT(seen[newBoth], 0);

    // A few kills after random delays over a save's time, no step counted.
    const double start = Now();
    ASSERT_EQ(RunChild(UINT64_MAX, WriteSlot1).exitCode, 0);
    const double length = Now() - start;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> delay(0.0, 1.5 * length);
    for (int kill = 0; kill < (kStretches >= 1000 ? 24 : 6); ++kill) {
        PutBytes("Slot1.kvx", oldSave);
        PutBytes(level, oldLevel);
        const Child child = StartChild(UINT64_MAX, [] {
            for (;;)
                WriteSlot1();
        });
        ASSERT_GT(child.pid, 0);
        const double wait = delay(random);
        const timespec pause{
            static_cast<time_t>(wait),
            static_cast<long>((wait - static_cast<double>(static_cast<time_t>(wait))) * 1e9)};
        ::nanosleep(&pause, nullptr);
        ::kill(child.pid, SIGKILL);
        EXPECT_TRUE(WaitChild(child).killed);
        const Bytes slot = ReadBytes("Slot1.kvx"), file = ReadBytes(level);
        EXPECT_TRUE(slot == oldSave || slot == newSave) << "after " << wait << " s";
        EXPECT_TRUE(file == oldLevel || file == newLevel) << "after " << wait << " s";
    }

    // The temporaries the kills left are never taken for a save, and the
    // next save and its load go through.
    EXPECT_FALSE(Files(true).empty());
    for (const std::string& temporary : Files(true))
        EXPECT_NE(CheckSaveFile(temporary), "") << temporary;
    PutBytes("Slot1.kvx", oldSave);
    EXPECT_EQ(CheckSaveFile("Slot1.kvx"), "");
    ASSERT_EQ(SaveGameFile("Slot1.kvx"), 1);
    EXPECT_EQ(ReadBytes("Slot1.kvx"), newSave);
    GameTable[5] = 0;
    ASSERT_TRUE(game.LoadGame(1)) << game.Result();
    EXPECT_EQ(GameTable[5], 22);
}

TEST_F(SaveKill, AKilledLevelChangeWriteLeavesTheLevelFileOldOrNew) {
    ASSERT_NO_FATAL_FAILURE(OldSaveThenPlayOn());
    const ChildRun whole = RunChild(UINT64_MAX, [] { SaveLevel(); });
    ASSERT_EQ(whole.exitCode, 0);
    const Bytes newLevel = ReadBytes(level);
    ASSERT_NE(newLevel, oldLevel);
    const auto outcomes = KillSeries([] { SaveLevel(); }, {{level, oldLevel, newLevel}}, whole, 11);
    int fresh = 0;
    for (const auto& outcome : outcomes)
        fresh += outcome[0];
    EXPECT_GT(fresh, 0);
    EXPECT_LT(fresh, static_cast<int>(outcomes.size()));
}

// Config.ini needs only the settings: a small process, forked fast.
class SettingsKill : public ::testing::Test {
  protected:
    void SetUp() override { platform::SetRootFolder(platform::PathRoot::Data, folder.Path()); }
    void TearDown() override {
        platform::SetRootFolder(platform::PathRoot::Data, {});
        SetDefaultSettings();
    }
    brask_test::TempFolder folder;
};

TEST_F(SettingsKill, AKilledSettingsWriteLeavesConfigIniOldOrNew) {
    folder.Write("Slot1.kvx", "a save nearby");
    SetDefaultSettings();
    GameSettings.MouseSensibility = 20;
    ASSERT_TRUE(WriteConfigFile());
    const Bytes before = ReadBytes("Config.ini");
    GameSettings.MouseSensibility = 80;
    GameSettings.Language = "Deutsch";
    const std::string text = FormatConfig();
    const Bytes after(text.begin(), text.end());
    ASSERT_NE(after, before);

    auto write = [] {
        if (!WriteConfigFile()) throw std::runtime_error("Config.ini not written");
    };
    const ChildRun whole = RunChild(UINT64_MAX, write);
    ASSERT_EQ(whole.exitCode, 0);
    ASSERT_EQ(ReadBytes("Config.ini"), after);
    const auto outcomes = KillSeries(write, {{"Config.ini", before, after}}, whole, 13);
    int fresh = 0;
    for (const auto& outcome : outcomes)
        fresh += outcome[0];
    EXPECT_GT(fresh, 0);
    EXPECT_LT(fresh, static_cast<int>(outcomes.size()));

    // What the kills left does not stop the next write, and the settings read back.
    EXPECT_FALSE(Files(true).empty());
    PutBytes("Config.ini", before);
    ASSERT_TRUE(WriteConfigFile());
    SetDefaultSettings();
    const Bytes now = ReadBytes("Config.ini");
    ReadConfigText(std::string(now.begin(), now.end()));
    EXPECT_EQ(GameSettings.MouseSensibility, 80);
    EXPECT_EQ(ReadBytes("Slot1.kvx"),
              Bytes({'a', ' ', 's', 'a', 'v', 'e', ' ', 'n', 'e', 'a', 'r', 'b', 'y'}));
}

// --- hostile saves ---------------------------------------------------------------------------------

using brask_test::Find;

using brask_test::Encoded;

// The string stored at `at` (its length byte first) replaced by another.
Bytes WithString(const Bytes& bytes, std::size_t at, const std::string& text) {
    Bytes out(bytes.begin(), bytes.begin() + static_cast<long>(at));
    const Bytes encoded = Encoded(text);
    out.insert(out.end(), encoded.begin(), encoded.end());
    out.insert(out.end(), bytes.begin() + static_cast<long>(at + 1 + bytes[at]), bytes.end());
    return out;
}

Bytes WithWord(Bytes bytes, std::size_t at, std::int32_t word) {
    std::memcpy(bytes.data() + at, &word, sizeof word);
    return bytes;
}

// What a refused load must leave as it was.
std::string Tables() {
    std::string out = std::to_string(CurrentLevel) + "/" + std::to_string(FrameCounter) + "/" +
                      std::to_string(Inventory.Count) + "/" + std::to_string(TabPerso[0].Life) + "/" +
                      MessageLineText;
    for (const LevelEntry& entry : LevelEntries)
        out += std::to_string(entry.present);
    for (std::int32_t word : GameTable)
        out += "," + std::to_string(word);
    Zarngen::CVector3 p{};
    TabPerso[0].Root.GetPosition(p, *Zarngen::RootTransform);
    return out + "@" + std::to_string(p.x) + "," + std::to_string(p.z);
}

// Every file of the folder with its size and time.
std::map<std::string, std::string> Listing() {
    std::map<std::string, std::string> out;
    const std::filesystem::path root = platform::RootFolder(platform::PathRoot::Data);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            out[entry.path().lexically_relative(root).string()] =
                std::to_string(entry.file_size()) + "@" +
                std::to_string(entry.last_write_time().time_since_epoch().count());
    return out;
}

TEST_F(SaveKill, HostileSavesAreRefusedAndNothingIsWrittenOrDeleted) {
    GameTable[9] = 4;
    ASSERT_EQ(SaveGameFile("Slot2.kvx"), 1);
    const Bytes good = ReadBytes("Slot2.kvx");
    ASSERT_EQ(CheckSaveBytes(good), "");
    const std::size_t message = MessageLineText.size();
    ASSERT_TRUE(game.RunFrames(3));
    GameTable[9] = 6;

    const std::size_t entries = 4 + 1 + SaveHeader.label.size() + 1 + 8 + THUMBNAIL_BYTES;
    ASSERT_EQ(good[entries], 0);      // level 0 absent
    ASSERT_EQ(good[entries + 44], 1); // level 11 present
    const std::size_t name = Find(good, "~Level11.qj~") - 1;
    const std::size_t partials = Find(good, "Partials Globals", name);
    const std::size_t globals = Find(good, "Globals", partials + 16) + 7;
    const std::size_t invent = Find(good, "TabInvent") + 9;
    ASSERT_EQ(good[globals + 36], message);

    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"level file name leaving the folder", WithString(good, name, "../Config.ini")},
        {"level file name of another level", WithString(good, name, "~Level3.qj~")},
        {"level file name too long", WithString(good, name, std::string(300, 'a'))},
        {"level entry word 2", WithWord(good, entries, 2)},
        {"level file longer than the save", WithWord(good, name + 13, 0x7FFFFFFF)},
        {"level file of negative length", WithWord(good, name + 13, -4)},
        {"level number 200", WithWord(good, partials + 16, 200)},
        {"message line too long", WithString(good, globals + 36, std::string(230, 'm'))},
        {"131 carried items", WithWord(good, invent, 131)},
        {"-1 carried items", WithWord(good, invent, -1)},
        {"a ring above the count", WithWord(good, invent + 4, 131)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::ReplaceFile(Working("Slot3.kvx"), c.bytes));
        const std::string tables = Tables();
        const auto listing = Listing();
        EXPECT_NE(CheckSaveFile("Slot3.kvx"), "") << c.what;
        EXPECT_THROW(LoadGameFile("Slot3.kvx"), std::runtime_error) << c.what;
        EXPECT_EQ(Tables(), tables) << c.what;
        EXPECT_EQ(Listing(), listing) << c.what;
        EXPECT_EQ(GameTable[9], 6) << c.what;
    }
    ASSERT_TRUE(game.RunFrames(2)) << game.Result();
}

} // namespace
