// Plays the show under seeded random input for a given wall time, saving and
// loading now and then: brask_soak [--seed N] [--minutes M | --seconds S]
// [--save-every S] [--show DIR]. Exits 0 with a summary, or 1 with the reason
// of the first failure.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "frontend/menu/menu_task.h"
#include "game/data/game_tables.h"
#include "game/data/save_files.h"
#include "game/session/game_session.h"
#include "media/video_task.h"
#include "platform/system/file_system.h"
#include "tools/play/new_show_choice.h"
#include "tools/play/play_harness.h"

namespace {

constexpr int FRAMES_PER_SECOND = 60;
constexpr int FIRST_ROUND_FRAMES = 2 * FRAMES_PER_SECOND; // the first save; the gaps double from there
constexpr int SAVE_SLOT_COUNT = 3;                        // the rounds go round slots 1 to 3
constexpr int MIN_ROUNDS = 2;
constexpr int RUN_ON_FRAMES = 30;                         // frames a load must run on for
constexpr int PAUSE_LIMIT = 5 * FRAMES_PER_SECOND;        // paused this long: p again
constexpr int MENU_STEER_FRAMES = 20 * FRAMES_PER_SECOND; // in the menu this long: back to the show
constexpr int CLOSE_FRAME_LIMIT = 60 * FRAMES_PER_SECOND; // the end's wait for the last round
constexpr int LEVEL_LINK_ONE_IN = 2000;                   // chance per played frame
constexpr int FINALE_ONE_IN = 6000;
constexpr int FINALE_ENTRY = 20;                          // the game table's entry the show ends on
constexpr int STUCK_FRAMES = 15 * 60 * FRAMES_PER_SECOND; // neither playing nor in the menu

struct Options {
    std::uint32_t seed = 1;
    double seconds = 60.0;
    int saveEvery = 180 * FRAMES_PER_SECOND; // frames
    std::filesystem::path show;
};

int Usage() {
    std::fprintf(stderr, "usage: brask_soak [--seed N] [--minutes M | --seconds S] [--save-every SECONDS] "
                         "[--show DIR]\n");
    return 2;
}

std::optional<double> Number(const std::string& text) {
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        if (used != text.size() || !(value >= 0.0)) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool Playing() {
    return Brask::GameTask.IsScheduled() && !Brask::MenuTaskObject.IsScheduled() &&
           !Brask::VideoTask.IsScheduled();
}

// A moment at which the player could open the save screen.
bool SaveMoment() {
    return Playing() && Brask::LevelJustLoaded == 0 && Brask::InventoryFrame == 0 && Brask::GamePaused == 0;
}

// The state a load must give back: the state line without the clock and the picture.
std::string SavedState(const brask_play::PlayHarness& harness) {
    const std::string line = harness.StateLine();
    const std::size_t from = line.find(" form=");
    const std::size_t to = line.rfind(" picture=");
    if (from == std::string::npos || to == std::string::npos || to < from) return line;
    return line.substr(from, to - from);
}

struct HeldKey {
    const char* name;
    int oneIn;     // chance per frame of pressing it, one in this many
    int remaining; // frames still held; 0 when up
};

struct TapKey {
    const char* name;
    int oneIn;
};

class Soak {
  public:
    explicit Soak(const Options& options) : m_options(options), m_random(options.seed) {}

    int Run() {
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(m_options.seconds));
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "brask_soak_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return Report("unable to create a working folder");
        m_working = pattern;
        m_nextRound = FIRST_ROUND_FRAMES;
        m_gap = FIRST_ROUND_FRAMES;

        bool ok = NewRun();
        try {
            // Time is kept for the end's rounds: the pending load, two rounds in all.
            const double quarter = m_options.seconds / 4.0;
            auto reserve = [&] {
                return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(m_loads < MIN_ROUNDS ? quarter
                                                  : m_pendingLoad != 0 ? std::min(m_roundSeconds, quarter)
                                                                       : 0.0));
            };
            while (ok && std::chrono::steady_clock::now() + reserve() < deadline)
                ok = Frame();
            if (ok) ok = Close();
        } catch (const std::exception& e) {
            ok = Failed(std::string("exception: ") + e.what());
        }
        if (m_harness) m_passes += m_harness->Passes();
        m_harness.reset();
        std::filesystem::remove_all(m_working, error);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string levels;
        for (int level : m_levels)
            levels += (levels.empty() ? "" : ",") + std::to_string(level);
        std::printf("soak seed %u: %.1f s, frames %lld, saves %d, loads %d, shows started %d, ended %d, "
                    "levels seen %s\n",
                    m_options.seed, wall, m_passes, m_saves, m_loads, m_starts, m_ends,
                    levels.empty() ? "none" : levels.c_str());
        if (!ok) return Report(m_failure);
        return 0;
    }

  private:
    int Report(const std::string& reason) {
        std::fprintf(stderr, "brask_soak: %s\n", reason.c_str());
        return 1;
    }

    bool Failed(const std::string& reason) {
        if (m_failure.empty()) m_failure = "frame " + std::to_string(m_frames) + ": " + reason;
        return false;
    }

    bool HarnessFailed(const std::string& what) {
        return Failed(what + ": " + (m_harness->Result().empty() ? "the run stopped" : m_harness->Result()));
    }

    int Roll(int n) { return n <= 1 ? 0 : static_cast<int>(m_random() % static_cast<std::uint32_t>(n)); }
    bool OneIn(int n) { return Roll(n) == 0; }

    // A new game process: the harness in the soak's working folder, where
    // the saves stay from run to run, and a new show from the menu.
    bool NewRun() {
        if (m_harness) m_passes += m_harness->Passes();
        m_harness.reset(); // one harness at a time
        brask_play::HarnessOptions options;
        options.data = m_options.show;
        options.working = m_working;
        options.seed = m_options.seed + static_cast<std::uint32_t>(m_starts);
        m_harness = std::make_unique<brask_play::PlayHarness>(options);
        for (HeldKey& key : m_held)
            key.remaining = 0;
        m_fireRemaining = 0;
        m_menuFrames = m_otherFrames = m_pausedFrames = m_menuWait = 0;
        if (!m_harness->StartNewGame()) return HarnessFailed("a new show did not start");
        ++m_starts;
        return true;
    }

    void ReleaseAll() {
        for (HeldKey& key : m_held)
            if (key.remaining > 0) {
                m_harness->KeyUp(key.name);
                key.remaining = 0;
            }
        if (m_fireRemaining > 0) m_harness->MouseButton(0, false);
        m_fireRemaining = 0;
    }

    void PlayInput() {
        for (HeldKey& key : m_held) {
            if (key.remaining > 0) {
                if (--key.remaining == 0) m_harness->KeyUp(key.name);
            } else if (OneIn(key.oneIn)) {
                key.remaining = 10 + Roll(170);
                m_harness->KeyDown(key.name);
            }
        }
        if (m_fireRemaining > 0) {
            if (--m_fireRemaining == 0) m_harness->MouseButton(0, false);
        } else if (OneIn(120)) {
            m_fireRemaining = 5 + Roll(55);
            m_harness->MouseButton(0, true);
        }
        if (OneIn(12)) m_harness->MouseMove(Roll(41) - 20, Roll(21) - 10);
        for (const TapKey& key : TAPS)
            if (OneIn(key.oneIn)) m_harness->Tap(key.name);
        // The show's own ways that random steps seldom find: the link between
        // levels 11 and 12, and the finale's mark, which ends the show.
        if (OneIn(LEVEL_LINK_ONE_IN)) m_harness->Signal(Brask::CurrentLevel == 12 ? "Main" : "LevelLink", 63);
        if (Brask::CurrentLevel == 11 && OneIn(FINALE_ONE_IN)) Brask::GameTable[FINALE_ENTRY] = 1;
        if (Brask::GamePaused != 0 && ++m_pausedFrames >= PAUSE_LIMIT) {
            m_harness->Tap("p");
            m_pausedFrames = 0;
        } else if (Brask::GamePaused == 0) {
            m_pausedFrames = 0;
        }
    }

    // The menu, the book viewer, the credits: a key now and then; after a
    // while in the menu, back to a show.
    bool MenuInput() {
        const bool menu = Brask::MenuTaskObject.IsScheduled();
        if (menu && !Brask::GameTask.IsScheduled() && m_menuFrames >= MENU_STEER_FRAMES) {
            bool choose = false;
            if (Brask::Menu.currentPage && !Brask::Menu.currentDialog && !Brask::Menu.currentScreen &&
                !Brask::Menu.closing) {
                const Brask::MenuEntry* entry = Brask::Menu.currentPage->focusedEntry;
                choose = entry && entry->action == Brask::ACTION_DIALOG && entry->target.dialog &&
                         entry->target.dialog->name == "difficult";
            }
            if (choose) {
                if (!m_harness->StartNewGame())
                    return HarnessFailed("a new show did not start from the menu");
                ++m_starts;
                m_menuFrames = 0;
                return true;
            }
        }
        if (--m_menuWait > 0) return true;
        m_menuWait = 15 + Roll(25);
        if (menu && m_menuFrames >= MENU_STEER_FRAMES) {
            // Escape leaves screens and dialogs; Up goes round the page to its top entry.
            m_harness->Tap(Brask::Menu.currentDialog || Brask::Menu.currentScreen ||
                                   Brask::GameTask.IsScheduled()
                               ? "escape"
                               : "up");
            return true;
        }
        static const char* const keys[] = {"escape", "escape", "escape", "up",   "down",
                                           "left",   "right",  "enter",  "enter"};
        m_harness->Tap(keys[Roll(static_cast<int>(std::size(keys)))]);
        return true;
    }

    // The input of one frame and the frame; a stopped game starts again.
    bool Step() {
        if (m_harness->Stopped()) {
            if (m_harness->ExitCode() != 0) return HarnessFailed("the game stopped");
            ++m_ends; // the game's own end: the player starts it again
            return NewRun();
        }
        if (Playing()) {
            m_menuFrames = m_otherFrames = 0;
            m_levels.insert(Brask::CurrentLevel);
            PlayInput();
        } else {
            if (Brask::MenuTaskObject.IsScheduled()) {
                ++m_menuFrames;
                m_otherFrames = 0;
            } else if (++m_otherFrames > STUCK_FRAMES) {
                return Failed("neither playing nor in the menu for " + std::to_string(STUCK_FRAMES) +
                              " frames");
            }
            ReleaseAll();
            if (!MenuInput()) return false;
        }
        if (m_harness->RunFrame()) ++m_frames; // else the next step looks at why
        return true;
    }

    bool Frame() {
        if (!Step()) return false;
        if (m_pendingLoad != 0 && m_frames >= m_loadAt && SaveMoment()) return LoadRound();
        if (m_pendingLoad == 0 && m_frames >= m_nextRound && SaveMoment()) return SaveRound();
        return true;
    }

    bool SaveRound() {
        const auto start = std::chrono::steady_clock::now();
        const int slot = 1 + m_saves % SAVE_SLOT_COUNT;
        if (!m_harness->SaveGame(slot)) return HarnessFailed("saving slot " + std::to_string(slot));
        ++m_saves;
        const std::string name = Brask::SaveSlotFileName(slot);
        const std::string reason = Brask::CheckSaveFile(name);
        if (!reason.empty()) return Failed("the save " + name + " does not check: " + reason);
        m_saved[slot - 1] = true;
        m_pendingLoad = slot;
        m_savedState = SavedState(*m_harness);
        m_savedLevel = Brask::CurrentLevel;
        m_levels.insert(Brask::CurrentLevel);
        m_loadAt = m_frames + 30 + Roll(90);
        m_saveSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m_gap = std::min(m_gap * 2, std::max(m_options.saveEvery, 1));
        m_nextRound = m_frames + m_gap;
        return true;
    }

    bool LoadRound() {
        const auto start = std::chrono::steady_clock::now();
        const int slot = m_pendingLoad;
        m_pendingLoad = 0;
        if (!m_harness->LoadGame(slot)) return HarnessFailed("loading slot " + std::to_string(slot));
        ++m_loads;
        if (Brask::CurrentLevel != m_savedLevel)
            return Failed("slot " + std::to_string(slot) + " loaded level " +
                          std::to_string(Brask::CurrentLevel) + ", saved on level " +
                          std::to_string(m_savedLevel));
        const std::string state = SavedState(*m_harness);
        if (state != m_savedState)
            return Failed("slot " + std::to_string(slot) + " loaded another state:\n  saved " + m_savedState +
                          "\n  loaded " + state);
        for (int i = 0; i < RUN_ON_FRAMES; ++i) {
            if (!m_harness->RunFrame())
                return HarnessFailed("the game after loading slot " + std::to_string(slot));
            ++m_frames;
        }
        if (!Brask::GameTask.IsScheduled() && !Brask::MenuTaskObject.IsScheduled())
            return Failed("the game does not run on after loading slot " + std::to_string(slot));
        m_roundSeconds = std::max(
            m_roundSeconds,
            m_saveSeconds + std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return true;
    }

    // Plays on until the player could save.
    bool AwaitSaveMoment() {
        for (int i = 0; i < CLOSE_FRAME_LIMIT; ++i) {
            if (SaveMoment() && !m_harness->Stopped()) return true;
            if (!Step()) return false;
        }
        return Failed("no moment to save or load in " + std::to_string(CLOSE_FRAME_LIMIT) + " frames");
    }

    // The end of the time: the last save loaded, at least two rounds in
    // all, every save checked.
    bool Close() {
        if (m_harness->Stopped() && m_harness->ExitCode() != 0) return HarnessFailed("the game stopped");
        // The pending load, then rounds up to two in all.
        while (m_pendingLoad != 0 || m_loads < MIN_ROUNDS) {
            if (!AwaitSaveMoment()) return false;
            if (!(m_pendingLoad != 0 ? LoadRound() : SaveRound())) return false;
        }
        for (int slot = 1; slot <= SAVE_SLOT_COUNT; ++slot) {
            if (!m_saved[slot - 1]) continue;
            const std::string name = Brask::SaveSlotFileName(slot);
            const auto bytes = platform::ReadWholeFile(m_working / name);
            if (!bytes) return Failed("the save " + name + " is gone");
            const std::string reason =
                Brask::CheckSaveBytes({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
            if (!reason.empty()) return Failed("the save " + name + " does not check at the end: " + reason);
        }
        return true;
    }

    static constexpr TapKey TAPS[] = {
        {"space", 400}, {"l", 900},     {"one", 600},     {"two", 600},    {"three", 900},    {"four", 900},
        {"f4", 700},    {"enter", 300}, {"escape", 1500}, {"pageUp", 600}, {"pageDown", 600}, {"c", 2000},
        {"f1", 1200},   {"f2", 1500},   {"f3", 1500},     {"f10", 1500},   {"p", 3000},
    };

    Options m_options;
    std::mt19937 m_random;
    std::filesystem::path m_working;
    std::unique_ptr<brask_play::PlayHarness> m_harness;
    std::vector<HeldKey> m_held = {{"up", 40, 0}, {"down", 150, 0}, {"left", 60, 0}, {"right", 60, 0},
                                   {"a", 300, 0}, {"z", 300, 0},    {"r", 200, 0},   {"s", 400, 0}};
    int m_fireRemaining = 0;
    int m_menuFrames = 0, m_otherFrames = 0, m_pausedFrames = 0, m_menuWait = 0;
    long long m_frames = 0; // played frames: the rounds' clock
    long long m_passes = 0; // every pass of the game, the menu's too
    int m_saves = 0, m_loads = 0, m_starts = 0, m_ends = 0;
    long long m_nextRound = 0, m_loadAt = 0;
    double m_saveSeconds = 0.0, m_roundSeconds = 0.0; // wall time of the last save, of the longest round
    int m_gap = 0;
    int m_pendingLoad = 0;
    int m_savedLevel = 0;
    std::string m_savedState;
    bool m_saved[SAVE_SLOT_COUNT] = {};
    std::set<int> m_levels;
    std::string m_failure;
};

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (arg == "--show") {
            options.show = value;
            continue;
        }
        const std::optional<double> number = Number(value);
        if (!number) return Usage();
        if (arg == "--seed" && *number <= 4294967295.0)
            options.seed = static_cast<std::uint32_t>(*number);
        else if (arg == "--minutes")
            options.seconds = *number * 60.0;
        else if (arg == "--seconds")
            options.seconds = *number;
        else if (arg == "--save-every" && *number >= 1.0 / FRAMES_PER_SECOND && *number < 1e6)
            options.saveEvery = static_cast<int>(*number * FRAMES_PER_SECOND);
        else
            return Usage();
    }
    if (!options.show.empty() && !std::filesystem::is_directory(options.show)) {
        std::fprintf(stderr, "brask_soak: no show in %s\n", options.show.string().c_str());
        return 1;
    }
    return Soak(options).Run();
}
