// The whole game run in-process on the test clock with scripted input: frame
// by frame, with its pictures and state in reach of tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/play/play_script.h"

namespace platform {
struct PresentedFrame;
}

namespace brask_play {

struct HarnessOptions {
    std::filesystem::path data;    // copied into the working folder; empty: the built show
    std::filesystem::path working; // empty: a fresh temporary folder, removed at the end
    double step = 1.0 / 60.0;      // clock seconds per frame
    std::uint32_t seed = 1;        // the game's random generator
    int width = 0, height = 0;     // written into the working Config.ini when set
    bool playMovies = false;       // false: every movie is skipped as it starts; true: played in real time
    bool sdl = false;              // the sdl backend: the run shows in a window
    bool paced = true;             // sdl: each frame waits for its step's time, so that it can be watched
    bool realClock = false;        // sdl recording: each pass holds one monotonic clock sample
};

// 64-bit FNV-1a of bytes.
std::uint64_t Fnv1a(const void* bytes, std::size_t size, std::uint64_t hash = 14695981039346656037ull);

// One game run. Only one harness may exist at a time: the game's state is
// global.
class PlayHarness {
  public:
    explicit PlayHarness(HarnessOptions options = {});
    ~PlayHarness();
    PlayHarness(const PlayHarness&) = delete;
    PlayHarness& operator=(const PlayHarness&) = delete;

    // Copies the data, resets every module, runs the engine start-up and the
    // init hook (which opens the menu). False when the run stopped.
    bool Start();
    // The menu's actions: "New Show" chosen on the start page at the current
    // difficulty, then the menu's frames on the step's clock until the show
    // runs.
    bool StartNewGame();
    bool LoadGame(int slot);
    // Saves the game in the slot as the save page does.
    bool SaveGame(int slot);
    // Raises the event (0 to 63) in the running script of the name; false
    // when none runs.
    bool Signal(const std::string& script, int event);

    // One frame: the input queued for it, the clock moved by the step, one
    // pass of the task loop. False once the run stopped.
    bool RunFrame();
    bool RunFrames(int count);
    // Frames until the predicate holds (true) or the limit is reached.
    bool RunUntil(const std::function<bool()>& done, int limit);

    // Input for the next frame. Keys by the engine's key names ("f11", "p").
    bool KeyDown(const std::string& name);
    bool KeyUp(const std::string& name);
    // Down for the next frame, up for the one after.
    bool Tap(const std::string& name);
    void MouseMove(int dx, int dy);
    // Button 0 left, 1 right, 2 middle.
    void MouseButton(int button, bool down);
    // Axis 0 x, 1 y; raw values -32768 to 32767.
    void JoystickAxis(int axis, int value);
    void JoystickButton(int button, bool down);
    void Focus(bool gained);
    // The step of the frames from now on.
    void SetStep(double seconds);
    double Step() const { return m_options.step; }

    // The run stopped: a fatal error (its text in Result) or the game ended.
    bool Stopped() const { return m_stopped; }
    const std::string& Result() const { return m_result; }
    // The program's exit code once stopped: 0 after the game's own end (the
    // menu's quit, no task left), 1 after a fatal error; -1 while it runs.
    int ExitCode() const { return m_exitCode; }

    int Passes() const { return m_passes; }
    // Passes since recording started.
    int RecordedPasses() const { return m_passes - m_recordingBase; }
    // The game's step trace: on starts it afresh, off keeps what it holds.
    void TraceSteps(bool on);
    const std::vector<std::string>& Steps() const;
    int Frames() const; // the game's frame counter
    const std::filesystem::path& WorkingFolder() const { return m_working; }
    const platform::PresentedFrame& LastPresentedFrame() const;
    // The game window's picture as presented 1:1 (0x00RRGGBB, rows top
    // first), read from the back buffer, so that every backend gives the same.
    std::vector<std::uint32_t> Picture(int* width, int* height) const;
    std::uint64_t PictureHash() const;
    bool SavePicture(const std::filesystem::path& file) const;

    // Records from now on every frame's step and the input reaching the
    // input layer, as script events that replay the same frames.
    void StartRecording();
    const std::vector<ScriptEvent>& Recording() const { return m_recording; }
    void Record(const ScriptEvent& event);
    // One line of the game's state (fixed format, see the log version).
    std::string StateLine() const;

    // Runs the exit hook once; the destructor does it too.
    void Finish();

  private:
    bool Guard(const std::function<void()>& action);
    void Fail(const std::string& text);
    void SkipMovies();
    void DeliverReleases();

    HarnessOptions m_options;
    std::filesystem::path m_working;
    bool m_ownsWorking = false;
    bool m_started = false;
    bool m_finished = false;
    bool m_stopped = false;
    int m_exitCode = -1;
    std::string m_result;
    int m_passes = 0;
    double m_audioCarry = 0.0;
    std::uint64_t m_monotonicStart = 0;
    std::uint64_t m_ticks = 0;     // the test clock's reading
    std::string m_previousBackend; // BRASK_PLATFORM before the run
    bool m_hadBackend = false;
    bool m_inPass = false;
    bool m_recordingOn = false;
    int m_recordingBase = 0;
    bool m_fixedClock = false; // realClock runs: the menu's frames before a new show
    double m_recordedStep = 0.0;
    std::vector<ScriptEvent> m_recording;
    std::vector<std::uint32_t> m_releases; // scan codes of taps to release
};

// The log's first line; a column added to StateLine raises its number.
extern const char* const STATE_LOG_VERSION;

} // namespace brask_play
