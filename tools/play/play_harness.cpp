// The game run in-process frame by frame on the test clock.
#include "tools/play/play_harness.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/core/app_main.h"
#include "engine/core/clock.h"
#include "engine/core/direct3d.h"
#include "engine/core/direct_draw.h"
#include "engine/core/direct_draw_window.h"
#include "engine/core/direct_input.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/dx_registry.h"
#include "engine/core/engine_startup.h"
#include "engine/core/key_tables.h"
#include "engine/core/ms_window_base.h"
#include "engine/core/task.h"
#include "engine/image/memory_image.h"
#include "engine/image/tga.h"
#include "frontend/menu/menu_task.h"
#include "game/data/game_tables.h"
#include "game/data/save_files.h"
#include "game/data/script_interpreter.h"
#include "game/session/game_reset.h"
#include "game/session/game_session.h"
#include "game/session/hero_record.h"
#include "game/session/perso.h"
#include "game/view/views.h"
#include "media/sound_system.h"
#include "media/video_task.h"
#include "platform/input/input.h"
#include "platform/system/backend.h"
#include "platform/system/clock.h"
#include "platform/system/file_system.h"
#include "platform/system/game_random.h"
#include "platform/window/window.h"
#include "tools/play/new_show_choice.h"

namespace brask_play {

// Drives the whole game inside the calling process, one task pass at a time, with time, input and
// random numbers under the caller's control. Start prepares a working folder, the platform layers
// and the engine; RunFrame then moves the clock, feeds the mixer, runs a pass and lets go of
// tapped keys. Game code runs through Guard, which turns a quit or an exception into a stopped run
// with an exit code. Input can be recorded with the number of the pass that will read it, and
// StateLine sums up the game for comparing runs. Finish takes the set-up down again. Because the
// engine state is global, only one harness may exist at a time.
const char* const STATE_LOG_VERSION = "# brask play log 1";

namespace {

// The device made in Start and the joystick calls must use the same serial, or the scripted
// movements would not belong to that device.
constexpr std::uint32_t JOYSTICK_SERIAL = 1;
constexpr std::uint64_t RUN_START_TICKS = platform::MONOTONIC_COUNTER_FREQUENCY; // one second
constexpr int MOVIE_LIMIT = 8;                    // chained movies skipped before a frame
constexpr int MENU_FRAME_LIMIT = 600;             // menu frames until a chosen show starts
constexpr std::uint32_t GAME_WINDOW_FORMAT = 136; // the 16-bit back buffer of the display set-up

// The live harness. The raw input listener is a plain function and finds its way to Record through
// this pointer.
PlayHarness* g_current = nullptr;
Zarngen::Application g_application;

// The run's game window, when the display set-up opened none: without it
// no input reaches the game and no picture is drawn.
// Both outlive the process's exit: a run may still leave through std::exit
// in its middle (a closed window), after the engine's own globals.
std::unique_ptr<Zarngen::CDirectDrawWindow>& g_window = *new std::unique_ptr<Zarngen::CDirectDrawWindow>;
std::unique_ptr<Zarngen::DirectXRegistryUse>& g_registryUse =
    *new std::unique_ptr<Zarngen::DirectXRegistryUse>;

// The game's quit (the menu's end, the error hook): the exit hook runs
// once, the code is kept, the process goes on.
bool g_exitHookRan = false;
// -1 means that the game has not quit. Guard looks at this after each action, because a quit
// returns to the game code like an ordinary call.
int g_quitCode = -1;
// The flag is set before the call, so a hook that itself quits does not enter the hook again.
// Exceptions end here, since this also runs during clean-up.
void RunExitHookOnce() {
    if (g_exitHookRan) return;
    g_exitHookRan = true;
    try {
        Zarngen::ExitHook.Call(g_application);
    } catch (const std::exception&) {
    }
}
void QuitWithoutExit(int exitCode) {
    RunExitHookOnce();
    // The first quit decides the exit code; later ones leave it alone.
    if (g_quitCode < 0) g_quitCode = exitCode;
}

// The game or one of its movies runs.
bool ShowRunning() {
    return Brask::GameTask.IsScheduled() || Brask::VideoTask.IsScheduled();
}

// mkdtemp replaces the six X characters in place, which is why it is given the string's own
// writable buffer.
std::filesystem::path FreshFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brask_play_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("Unable to create a working folder");
    return pattern;
}

// Looks for a driver named "display" and a "Direct3D HAL" device. The driver is made current
// before the device list is searched. False means that no pair was found.
bool SelectDisplayAndDevice() {
    for (auto it = Zarngen::CDirectDraw::DriversBegin(); it != Zarngen::CDirectDraw::DriversEnd(); ++it) {
        if (it->name != "display") continue;
        Zarngen::CDirectDraw::Driver(*it);
        for (auto& d : Zarngen::DirectXRegistry.DeviceList)
            if (d.name == "Direct3D HAL") {
                Zarngen::CDirect3D::SetDevice(d);
                return true;
            }
    }
    return false;
}

// Takes the format with the most bits in maskA among those with an empty maskR. With candidates of
// 16 and 24 such bits the second wins; on a tie the earlier one stays. An empty list gives the
// default format.
Zarngen::CPixelFormat DeepestDepthFormat() {
    Zarngen::CPixelFormat best;
    for (const Zarngen::CPixelFormat& f : Zarngen::DirectXRegistry.ZBufferFormatList)
        if (Zarngen::MaskBitCount(f.maskA) > Zarngen::MaskBitCount(best.maskA) &&
            Zarngen::MaskBitCount(f.maskR) == 0)
            best = f;
    return best;
}

void OpenGameWindowIfNone(int width, int height) {
    if (Brask::GameWindow) return;
    // Without a fitting device the run goes on with no window, and Picture then depends on
    // whatever back buffer exists.
    if (!SelectDisplayAndDevice()) return;
    g_window = std::make_unique<Zarngen::CDirectDrawWindow>();
    g_window->Open(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                   Zarngen::PixelFormatFromId(GAME_WINDOW_FORMAT), Zarngen::DDW_3D, DeepestDepthFormat(),
                   "Brask");
    // The game only borrows the pointer; g_window stays the owner.
    Brask::GameWindow = g_window.get();
}

void CloseGameWindow() {
    // Cleared before the window is destroyed, so that the game holds no dangling pointer. A window
    // that the game opened itself is left in place.
    if (Brask::GameWindow == g_window.get()) Brask::GameWindow = nullptr;
    g_window.reset();
    Zarngen::KeyboardDevice.Release();
    Zarngen::MouseDevice.Release();
    {
        // Keeps the registry in use during the release even when Start stopped before
        // g_registryUse was made.
        Zarngen::DirectXRegistryUse use;
        Zarngen::ReleaseAllDirectX();
    }
    g_registryUse.reset();
}

// Replaces the resolution in the configuration and keeps the other lines. Every line that begins
// with "Resolution" is dropped and one such as "Resolution = 640x480" is added at the end. A
// missing file becomes a file with just this line.
void WriteResolution(const std::filesystem::path& config, int width, int height) {
    std::string text;
    if (auto old = platform::ReadWholeFile(config)) text = *old;
    std::istringstream lines(text);
    std::string out, line;
    while (std::getline(lines, line))
        if (line.rfind("Resolution", 0) != 0) out += line + "\n";
    out += "Resolution = " + std::to_string(width) + "x" + std::to_string(height) + "\n";
    if (!platform::ReplaceFile(config, std::span<const std::uint8_t>(
                                           reinterpret_cast<const std::uint8_t*>(out.data()), out.size())))
        throw std::runtime_error("Unable to write " + config.string());
}

// One colour channel of a 16-bit pixel, widened to 8 bits as presenting does.
struct Channel {
    int shift = 0, bits = 0;
    std::uint32_t Of(std::uint32_t v) const {
        // A channel without bits reads as 0. For shift 5 and 6 bits, the pixel 0x07E0 gives 63
        // before widening.
        return bits ? platform::WidenChannel((v >> shift) & ((1u << bits) - 1), bits) : 0;
    }
};
// Turns a mask into the shift and width that Channel needs: 0xF800 is shifted 11 times until its
// lowest bit is set, then 5 ones are counted.
Channel ChannelOf(std::uint32_t mask) {
    Channel c;
    // An empty mask has to leave here, because the first loop below would never find a set bit.
    if (!mask) return c;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++c.shift;
    }
    while (mask & 1u) {
        mask >>= 1;
        ++c.bits;
    }
    return c;
}

// Records what reaches the input layer, then hands it on.
platform::RawInputListener g_inputListener = nullptr;
void RecordRawInput(const platform::RawInputEvent& raw) {
    if (g_current) {
        ScriptEvent e;
        bool keep = true;
        switch (raw.kind) {
        case platform::RawInputEvent::Key: {
            // Codes beyond the 256 entries of the table count as no key.
            const int key = raw.code < 256 ? Zarngen::TabScanCodeToKey[raw.code] : 0;
            // Only real presses and releases are kept. Automatic repeats are dropped, as are keys
            // without a name, since a script addresses keys by name.
            keep = key > 0 && !raw.repeat;
            e.kind = raw.down ? ScriptEvent::KeyDown : ScriptEvent::KeyUp;
            e.key = Zarngen::KeyNameOf(key);
            keep = keep && !e.key.empty();
            break;
        }
        case platform::RawInputEvent::MouseMotion:
            e.kind = ScriptEvent::MouseMove;
            e.a = raw.dx;
            e.b = raw.dy;
            break;
        case platform::RawInputEvent::MouseButton:
            e.kind = ScriptEvent::MouseButton;
            e.a = static_cast<int>(raw.code);
            e.b = raw.down ? 1 : 0;
            keep = raw.code <= 2;
            break;
        case platform::RawInputEvent::Focus:
            e.kind = ScriptEvent::Focus;
            e.a = raw.down ? 1 : 0;
            break;
        default:
            keep = false;
            break;
        }
        if (keep) g_current->Record(e);
    }
    // The earlier listener gets every event, including those that were not worth recording.
    if (g_inputListener) g_inputListener(raw);
}

// Formats a number so that logs compare as text. Values that are not finite print as 0, and a
// result of -0.00 or -0.000 loses its sign: -0.001 with two digits gives "0.00".
std::string Fixed(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, std::isfinite(value) ? value : 0.0);
    return std::strcmp(text, "-0.00") == 0 || std::strcmp(text, "-0.000") == 0 ? text + 1 : text;
}

} // namespace

// The starting hash is a parameter, so that several blocks can be chained by passing on the last
// result. The exclusive or comes before the multiplication; swapping them would change the hashes.
// A size of 0 returns the start value.
std::uint64_t Fnv1a(const void* bytes, std::size_t size, std::uint64_t hash) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// Only claims the single place; the costly set-up waits for Start, which the run methods call
// themselves.
PlayHarness::PlayHarness(HarnessOptions options) : m_options(std::move(options)) {
    if (g_current) throw std::logic_error("one play harness at a time");
    g_current = this;
}

PlayHarness::~PlayHarness() {
    Finish();
    g_current = nullptr;
}

void PlayHarness::Fail(const std::string& text) {
    m_stopped = true;
    m_exitCode = Zarngen::EXIT_CODE_FATAL;
    m_result = text;
}

// Runs a piece of the game; a fatal error goes to the error hook, whose quit
// runs the exit hook, and stops the run with the error's text.
bool PlayHarness::Guard(const std::function<void()>& action) {
    if (m_stopped) return false;
    try {
        action();
        // A normal return is not enough: the action may have quit the game through
        // QuitWithoutExit, which only leaves its code behind.
        if (g_quitCode < 0) return true;
        m_stopped = true;
        m_exitCode = g_quitCode;
        return false;
    } catch (const std::exception& error) {
        // The text is copied before the error hook runs, and an exception from that hook is
        // dropped, so the first error is the one reported.
        const std::string text = error.what();
        try {
            Zarngen::ErrorHook.Call(error);
        } catch (const std::exception&) {
        }
        // Covers an error hook that did not quit; if it did, this does nothing.
        RunExitHookOnce();
        Fail(text);
        return false;
    }
}

bool PlayHarness::Start() {
    // Later calls do no work and only tell whether the run is still alive, so every entry point
    // can call Start first.
    if (m_started) return !m_stopped;
    m_started = true;
    try {
        m_working = m_options.working;
        if (m_working.empty()) {
            m_working = FreshFolder();
            // Only a folder made here is deleted by Finish; one given by the caller stays.
            m_ownsWorking = true;
        } else {
            std::filesystem::create_directories(m_working);
        }
        const std::filesystem::path data =
            m_options.data.empty() ? std::filesystem::path(BRASK_SHOW_DIR) : m_options.data;
        // The game works on a copy, so its saves and settings do not land in the source data.
        // Files of the same name from an earlier run are overwritten.
        if (std::filesystem::exists(data))
            std::filesystem::copy(data, m_working,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        // Comes after the copy, which could otherwise overwrite Config.ini and lose the chosen
        // size.
        if (m_options.width > 0 && m_options.height > 0)
            WriteResolution(m_working / "Config.ini", m_options.width, m_options.height);
    } catch (const std::exception& error) {
        Fail(error.what());
        return false;
    }

    if (const char* backend = std::getenv("BRASK_PLATFORM")) {
        // Copied into a string, because the setenv below may invalidate the pointer from getenv.
        m_previousBackend = backend;
        m_hadBackend = true;
    }
    ::setenv("BRASK_PLATFORM", m_options.sdl ? "sdl" : "null", 1);
    platform::ResetBackendChoice();
    // Every run starts at the same clock reading, so that game time repeats.
    m_ticks = RUN_START_TICKS;
    platform::UseTestClock(platform::MONOTONIC_COUNTER_FREQUENCY, m_ticks);
    m_monotonicStart = platform::ReadMonotonicCounter();
    // With a step of 0 the test clock stands still until RunFrame sets it.
    platform::SetTestClockStep(0);
    // The engine clock starts after the switch to the test clock, so that its first reading is the
    // fixed one.
    Zarngen::ClockInit();
    Zarngen::ResetTasks(Zarngen::ClockNow());
    Zarngen::ResetInputTask();
    Zarngen::KeyboardDevice.Release();
    Zarngen::MouseDevice.Release();
    platform::ResetWindowLayer();
    platform::ResetInputLayer();
    // Without SDL the input devices are scripted, and a joystick is added to the default ones.
    // With SDL the device list is left to the platform layer.
    if (!m_options.sdl) {
        std::vector<platform::InputDeviceInstance> devices = platform::DefaultInputDevices();
        devices.push_back(
            platform::MakeInputDevice(platform::InputDevTypeJoystick, JOYSTICK_SERIAL, "Joystick"));
        platform::SetInputDevices(devices);
    }
    Zarngen::InitKeyTables();
    Zarngen::ResetInputState();
    Brask::ResetGame();
    platform::GameSeed(m_options.seed);
    platform::SetRootFolder(platform::PathRoot::Data, m_working);
    platform::SetRootFolder(platform::PathRoot::Cd, m_working / "CD");
    Brask::RegisterAppHooks();
    // In place before any engine code runs, so that a quit during start-up is caught too. The two
    // globals below are cleared because an earlier harness in this process may have set them.
    Brask::SetQuitFunction(&QuitWithoutExit);
    g_exitHookRan = false;
    g_quitCode = -1;

    return Guard([] {
        Zarngen::EngineStartup();
        g_registryUse = std::make_unique<Zarngen::DirectXRegistryUse>();
        Zarngen::InitHook.Call(g_application);
        // Last, because the init hook may already have opened a window, in which case this does
        // nothing.
        OpenGameWindowIfNone(Brask::DisplayWidth, Brask::DisplayHeight);
    });
}

bool PlayHarness::StartNewGame() {
    if (!Start()) return false;
    // The menu may already have started one.
    if (ShowRunning()) return true;
    bool chosen = false;
    // The current difficulty is the number of steps down in the dialog, from 0 to 3.
    if (!Guard([&chosen] { chosen = ChooseNewShow(Brask::Difficulty); })) return false;
    if (!chosen) {
        Fail("the menu's start page offers no New Show");
        return false;
    }
    // The menu closes on the step's clock, then its exit action starts the show.
    m_fixedClock = true;
    const bool started = RunUntil([] { return ShowRunning(); }, MENU_FRAME_LIMIT);
    m_fixedClock = false;
    // Moves the real-time origin so that a real clock goes on from m_ticks without a jump. After
    // menu passes worth 3 seconds the origin lies 3 seconds before now, and RunFrame computes the
    // same ticks again.
    m_monotonicStart = platform::ReadMonotonicCounter() - (m_ticks - RUN_START_TICKS);
    if (!started && !m_stopped) Fail("the menu did not start the new show");
    return started;
}

bool PlayHarness::LoadGame(int slot) {
    if (!Start()) return false;
    // Slot 2 loads "Slot2.kvx". True means that the game neither threw nor quit.
    return Guard([slot] {
        Brask::PendingLoadName = "Slot" + std::to_string(slot) + ".kvx";
        Brask::RunPendingGameLoad();
    });
}

bool PlayHarness::SaveGame(int slot) {
    if (!Start()) return false;
    return Guard([slot] { Brask::SaveGameFile(Brask::SaveSlotFileName(slot)); });
}

bool PlayHarness::Signal(const std::string& script, int event) {
    // Each event is one bit of a 64-bit mask, so a higher number would shift out of range. Event 5
    // sets 0x20.
    if (event < 0 || event > 63) return false;
    bool found = false;
    for (Brask::ScriptSlot& slot : Brask::TabScript)
        if (slot.Name[0] != '\0' && script == slot.Name) {
            // The bit is added to those already pending, in each slot that carries the name.
            // Nothing runs until the next frame.
            slot.EventMask |= std::uint64_t{1} << event;
            found = true;
        }
    return found;
}

void PlayHarness::SkipMovies() {
    if (m_options.playMovies) return;
    // Ending one movie may start the next, hence the loop; the limit keeps an endless chain from
    // hanging the run.
    for (int movie = 0; movie < MOVIE_LIMIT && Brask::VideoTask.IsScheduled(); ++movie)
        if (!Guard([] { Brask::EndVideo(); })) return;
}

bool PlayHarness::RunFrame() {
    if (!Start()) return false;
    SkipMovies();
    if (m_stopped) return false;
    std::vector<std::uint32_t> releases;
    // Taking the list now separates the taps made before this pass, which are released after it,
    // from taps made while it runs, which wait for the next one.
    releases.swap(m_releases);

    // The clock in whole ticks, so that a recorded step replays exactly.
    const std::uint64_t before = m_ticks;
    if (m_options.realClock && !m_fixedClock)
        m_ticks = std::max(m_ticks, RUN_START_TICKS + (platform::ReadMonotonicCounter() - m_monotonicStart));
    else
        m_ticks +=
            static_cast<std::uint64_t>(std::llround(m_options.step * platform::MONOTONIC_COUNTER_FREQUENCY));
    // Taken back from whole ticks, so that the recorded step and the audio use the time that
    // really passed, not the requested value.
    const double step = static_cast<double>(m_ticks - before) / platform::MONOTONIC_COUNTER_FREQUENCY;
    platform::SetTestClockTicks(m_ticks);
    // A step is recorded only when it changes. m_recordedStep starts at 0, so the first pass that
    // moves the clock always writes one.
    if (m_recordingOn && step != m_recordedStep && step > 0.0) {
        ScriptEvent e;
        e.kind = ScriptEvent::Step;
        e.seconds = step;
        Record(e);
        m_recordedStep = step;
    }
    if (auto mixer = Brask::CSoundSystem::Mixer) {
        mixer->SetManualTime(true);
        // The mixer takes whole frames only, and the fraction is carried over. At 22050 Hz a step
        // of 0.01 s is 220.5 frames: the first pass gives 220, the next 221. Without the carry the
        // sound would fall behind the game clock.
        m_audioCarry += step * mixer->Rate();
        const double frames = std::floor(m_audioCarry);
        m_audioCarry -= frames;
        mixer->AdvanceAudio(static_cast<std::uint32_t>(frames));
        mixer->ClearCapture();
    }
    // A movie plays inside one pass, paced by its sound: the silent device
    // runs in real time meanwhile, else the movie would wait for ever.
    const bool movie = m_options.playMovies && Brask::VideoTask.IsScheduled();
    if (movie) platform::SetTestClockStep(platform::MONOTONIC_COUNTER_FREQUENCY / 50);
    if (movie && Brask::CSoundSystem::Mixer) Brask::CSoundSystem::Mixer->SetManualTime(false);
    m_inPass = true;
    // The result is not needed here, because m_stopped is tested below and the settings for movies
    // have to be put back in either case.
    Guard([] { Zarngen::TaskTick(); });
    m_inPass = false;
    if (movie && Brask::CSoundSystem::Mixer) Brask::CSoundSystem::Mixer->SetManualTime(true);
    if (movie) platform::SetTestClockStep(0);
    // The clock moved on during the movie. Without reading it back, the next pass would set it to
    // an earlier time.
    if (movie) m_ticks = platform::ReadCounter();
    ++m_passes;
    // In a window the run goes at the speed of its steps, so that it can be watched.
    if (m_options.sdl && m_options.paced && !m_options.realClock) {
        // The real moment at which the game clock's present reading is due; waiting in short
        // sleeps keeps both in step.
        const std::uint64_t due = m_monotonicStart + (m_ticks - RUN_START_TICKS);
        while (platform::ReadMonotonicCounter() < due)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Let go only after the pass, so that the pass has seen the key down.
    for (std::uint32_t scan : releases)
        platform::ScriptKey(scan, false);
    // No tasks left means that the game ended by itself. A quit or an error seen by Guard has
    // already set its own exit code and is not replaced.
    if (!m_stopped && Zarngen::TaskList->IsEmpty()) {
        RunExitHookOnce();
        m_stopped = true;
        m_exitCode = Zarngen::EXIT_CODE_NORMAL;
    }
    return !m_stopped;
}

bool PlayHarness::RunFrames(int count) {
    for (int i = 0; i < count; ++i)
        if (!RunFrame()) return false;
    return true;
}

// Tests the condition before each frame and once more after the last, so a limit of 0 only tests
// it. A run that stops gives false without another test.
bool PlayHarness::RunUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        if (!RunFrame()) return false;
    }
    return done();
}

namespace {
// -1 stands for an unknown name; the key methods then report false and send nothing.
int ScanCodeOf(const std::string& name) {
    const auto it = Zarngen::KeyCodesByName.find(name);
    if (it == Zarngen::KeyCodesByName.end()) return -1;
    return Zarngen::TabKeyToScanCode[it->second];
}
} // namespace

bool PlayHarness::KeyDown(const std::string& name) {
    const int scan = ScanCodeOf(name);
    if (scan < 0) return false;
    platform::ScriptKey(static_cast<std::uint32_t>(scan), true);
    return true;
}

bool PlayHarness::KeyUp(const std::string& name) {
    const int scan = ScanCodeOf(name);
    if (scan < 0) return false;
    platform::ScriptKey(static_cast<std::uint32_t>(scan), false);
    return true;
}

// Sends the press at once and leaves the release to the next RunFrame, so the key is down for one
// pass. KeyDown, in contrast, holds the key until KeyUp.
bool PlayHarness::Tap(const std::string& name) {
    const int scan = ScanCodeOf(name);
    if (scan < 0) return false;
    platform::ScriptKey(static_cast<std::uint32_t>(scan), true);
    m_releases.push_back(static_cast<std::uint32_t>(scan));
    return true;
}

void PlayHarness::MouseMove(int dx, int dy) {
    platform::ScriptMouseMotion(dx, dy);
}

void PlayHarness::MouseButton(int button, bool down) {
    platform::ScriptMouseButton(static_cast<std::uint32_t>(button), down);
}

void PlayHarness::JoystickAxis(int axis, int value) {
    platform::ScriptJoystickAxis(JOYSTICK_SERIAL, axis, value);
}

void PlayHarness::JoystickButton(int button, bool down) {
    platform::ScriptJoystickButton(JOYSTICK_SERIAL, button, down);
}

void PlayHarness::Focus(bool gained) {
    platform::ScriptWindowEvent(gained ? platform::WindowEvent::FocusGained
                                       : platform::WindowEvent::FocusLost);
}

void PlayHarness::SetStep(double seconds) {
    // Zero, negative and non-finite steps are ignored and the old step stays.
    if (std::isfinite(seconds) && seconds > 0.0) m_options.step = seconds;
}

void PlayHarness::TraceSteps(bool on) {
    // Only switching on clears the trace, so the steps can still be read after switching off.
    if (on) Brask::ClearStepTrace();
    Brask::SetStepTrace(on);
}

const std::vector<std::string>& PlayHarness::Steps() const {
    return Brask::StepTrace();
}

int PlayHarness::Frames() const {
    return Brask::FrameCounter;
}

const platform::PresentedFrame& PlayHarness::LastPresentedFrame() const {
    return platform::LastPresentedFrame();
}

// Copies the back buffer as 0x00RRGGBB values, row by row from the top. Both pointers must be
// valid. Without a 16-bit back buffer the result is empty and the size 0 by 0.
std::vector<std::uint32_t> PlayHarness::Picture(int* width, int* height) const {
    *width = *height = 0;
    std::vector<std::uint32_t> pixels;
    Zarngen::CDirectDrawSurface& back = Zarngen::DirectXRegistry.BackBufferSurface;
    if (!Zarngen::DirectXRegistry.backBuffer || back.format.bitsPerPixel != 16) return pixels;
    const bool locked = Zarngen::LockImageIfNeeded(back, Zarngen::IMAGE_LOCK_READ);
    if (back.bits) {
        const Channel r = ChannelOf(back.format.maskR), g = ChannelOf(back.format.maskG),
                      b = ChannelOf(back.format.maskB);
        pixels.reserve(std::size_t(back.width) * back.height);
        for (std::uint32_t y = 0; y < back.height; ++y) {
            const std::uint8_t* row = back.Row(y);
            for (std::uint32_t x = 0; x < back.width; ++x) {
                std::uint16_t v;
                // memcpy reads the pixel from raw bytes without any demand on alignment.
                std::memcpy(&v, row + 2 * x, 2);
                pixels.push_back((r.Of(v) << 16) | (g.Of(v) << 8) | b.Of(v));
            }
        }
        *width = static_cast<int>(back.width);
        *height = static_cast<int>(back.height);
    }
    // locked tells whether the lock was taken here, so a lock that someone else holds is not
    // released.
    Zarngen::UnlockLockedImage(back, locked);
    return pixels;
}

std::uint64_t PlayHarness::PictureHash() const {
    int size[2] = {0, 0};
    const std::vector<std::uint32_t> pixels = Picture(&size[0], &size[1]);
    // The size goes into the hash first, so that equal pixels in another shape, such as 2 by 8 and
    // 4 by 4, give different input. Without a picture the hash covers two zeros.
    const std::uint64_t hash = Fnv1a(size, sizeof size);
    return Fnv1a(pixels.data(), pixels.size() * sizeof(std::uint32_t), hash);
}

bool PlayHarness::SavePicture(const std::filesystem::path& file) const {
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = Picture(&width, &height);
    if (width <= 0 || height <= 0) return false;
    Zarngen::CMemoryImage image;
    image.Create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                 Zarngen::PixelFormatFromId(Zarngen::PF_A8R8G8B8));
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.Row(static_cast<std::uint32_t>(y)));
        // Picture leaves the top byte 0, which would be fully transparent in this format, so alpha
        // is set to opaque.
        for (int x = 0; x < width; ++x)
            row[x] = 0xFF000000u | pixels[std::size_t(y) * width + x];
    }
    // The whole file is built in memory first, so a failed conversion does not touch an existing
    // picture.
    std::ostringstream bytes;
    if (!Zarngen::WriteTga32(bytes, image)) return false;
    const std::string data = bytes.str();
    return platform::ReplaceFile(
        file, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

std::string PlayHarness::StateLine() const {
    std::string line = "t=" + Fixed(Brask::GameClockNow(), 4) + " dt=" + Fixed(Brask::FrameTime, 4) +
                       " form=" + std::to_string(Brask::CurrentHeroForm) +
                       " pause=" + std::to_string(Brask::GamePaused) +
                       " level=" + std::to_string(Brask::CurrentLevel);
    for (int slot = 0; slot < Brask::MAX_PERSO; ++slot) {
        const Brask::Perso& p = Brask::TabPerso[slot];
        // A released slot keeps its name: only the characters in use are logged.
        if (p.Name[0] == '\0' || p.Life == 0) continue;
        char flags[16];
        std::snprintf(flags, sizeof flags, "%08" PRIX32, p.Flags);
        // strnlen stops at the end of the array, because a name that fills it may have no closing
        // zero.
        line += " | " + std::to_string(slot) + ":" + std::string(p.Name, strnlen(p.Name, sizeof p.Name)) +
                " life=" + std::to_string(p.Life) + " pos=" + Fixed(p.Pos.x, 2) + "," + Fixed(p.Pos.y, 2) +
                "," + Fixed(p.Pos.z, 2) + " head=" + Fixed(p.Heading, 2) +
                " anim=" + std::to_string(p.AnimGroup) + "/" + std::to_string(p.Anim) + "@" +
                Fixed(p.AnimTime, 3) + " status=" + std::to_string(p.Status) + " flags=" + flags +
                " room=" + std::string(p.Room, strnlen(p.Room, sizeof p.Room));
    }
    // The mask keeps the index at 0 or 1 whatever the form holds.
    const Brask::HeroRecord& hero = Brask::HeroRecords[Brask::CurrentHeroForm & 1];
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, PictureHash());
    line += " | magic=" + Fixed(hero.Magic, 2) + " zone=" + std::to_string(hero.CamZoneEntered) + "," +
            std::to_string(hero.CamNum) + "," + std::to_string(hero.InZone) + "," +
            std::to_string(hero.ZoneCount) + " table10=" + std::to_string(Brask::GameTable[10]) +
            " cam=" + std::to_string(Brask::OnAirCameraNumber) + " picture=" + hash;
    return line;
}

void PlayHarness::StartRecording() {
    if (m_recordingOn) return;
    m_recordingOn = true;
    // Frame numbers count from here, so passes run before the recording do not shift them.
    m_recordingBase = m_passes;
    m_recordedStep = 0.0;
    // Kept for two uses: RecordRawInput passes events on to it, and Finish puts it back.
    g_inputListener = platform::CurrentRawInputListener();
    platform::SetRawInputListener(&RecordRawInput);
}

// Input that arrives between passes is read by the next pass, input pumped
// during a pass by the one after it; a focus change acts in the pass that
// pumps it.
void PlayHarness::Record(const ScriptEvent& event) {
    if (!m_recordingOn) return;
    ScriptEvent e = event;
    // m_passes grows only after a pass. With 3 passes recorded, an event between passes gets frame
    // 4, the one about to run. During that pass the count is still 3, so a key gets 5 and a focus
    // change 4.
    e.frame = m_passes - m_recordingBase + (m_inPass && e.kind != ScriptEvent::Focus ? 2 : 1);
    m_recording.push_back(e);
}

void PlayHarness::Finish() {
    if (m_finished) return;
    m_finished = true;
    if (m_recordingOn) {
        // The listener goes first, so that nothing the clean-up causes ends up in the recording.
        platform::SetRawInputListener(g_inputListener);
        g_inputListener = nullptr;
        m_recordingOn = false;
    }
    if (m_started) {
        // Does nothing if the game has already quit; otherwise the exit hook still finds its
        // window and tasks.
        RunExitHookOnce();
        CloseGameWindow();
        Brask::ResetGame();
        Zarngen::ResetTasks(0.0);
        Zarngen::ResetInputTask();
        Zarngen::ResetInputState();
        platform::ResetInputLayer();
        platform::ResetWindowLayer();
        platform::SetRootFolder(platform::PathRoot::Data, {});
        platform::SetRootFolder(platform::PathRoot::Cd, {});
        platform::UseMonotonicClock();
        Brask::SetQuitFunction(nullptr);
        if (m_hadBackend)
            ::setenv("BRASK_PLATFORM", m_previousBackend.c_str(), 1);
        else
            ::unsetenv("BRASK_PLATFORM");
        platform::ResetBackendChoice();
    }
    if (m_ownsWorking) {
        // With an error code remove_all reports failure instead of throwing, which matters because
        // the destructor calls Finish.
        std::error_code ignored;
        std::filesystem::remove_all(m_working, ignored);
    }
}

} // namespace brask_play
