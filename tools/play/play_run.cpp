// Runs a script on the harness and writes what it asks for.
#include "tools/play/play_run.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "platform/system/file_system.h"
#include "tools/play/play_harness.h"

namespace brask_play {

// Hands one script event to the harness. Input events only queue for the next RunFrame, so several
// can share a frame. Just a failed save or load gives false, which ends the caller's frame loop; a
// key name or signal the harness turns down is passed over.
bool DeliverEvent(PlayHarness& harness, const ScriptEvent& e, std::string& log) {
    switch (e.kind) {
    case ScriptEvent::KeyDown:
        harness.KeyDown(e.key);
        break;
    case ScriptEvent::KeyUp:
        harness.KeyUp(e.key);
        break;
    case ScriptEvent::Tap:
        harness.Tap(e.key);
        break;
    case ScriptEvent::MouseMove:
        harness.MouseMove(e.a, e.b);
        break;
    case ScriptEvent::MouseButton:
        harness.MouseButton(e.a, e.b != 0);
        break;
    case ScriptEvent::JoystickAxis:
        harness.JoystickAxis(e.a, e.b);
        break;
    case ScriptEvent::JoystickButton:
        harness.JoystickButton(e.a, e.b != 0);
        break;
    case ScriptEvent::Focus:
        harness.Focus(e.a != 0);
        break;
    case ScriptEvent::Step:
        harness.SetStep(e.seconds);
        break;
    case ScriptEvent::Save:
    case ScriptEvent::Load: {
        const bool save = e.kind == ScriptEvent::Save;
        if (!(save ? harness.SaveGame(e.a) : harness.LoadGame(e.a))) return false;
        // The state is logged right at the save or load, before another frame runs, so a
        // difference here comes from the slot and not from later play.
        log += (save ? "save " : "load ") + std::to_string(e.a) + ": " + harness.StateLine() + "\n";
        break;
    }
    case ScriptEvent::Signal:
        harness.Signal(e.key, e.a);
        break;
    }
    return true;
}

namespace {

bool WriteText(const std::filesystem::path& file, const std::string& text) {
    return platform::ReplaceFile(
        file, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace

// Zero padding keeps the names in frame order when sorted as text: frame 42 gives
// frame_000042.tga.
std::string PictureName(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.tga", frame);
    return name;
}

RunOutcome RunPlayScript(const PlayScript& script, const RunOptions& options) {
    RunOutcome outcome;
    HarnessOptions h;
    h.data = options.data;
    h.step = script.step;
    h.seed = script.seed;
    h.width = script.width;
    h.height = script.height;
    h.playMovies = script.playMovies;
    h.sdl = options.sdl;
    h.paced = options.paced;
    // Asking for a recording switches the harness to the real clock, so step lengths can vary and
    // are kept as events.
    h.realClock = !options.record.empty();
    PlayHarness harness(h);
    outcome.log = std::string(STATE_LOG_VERSION) + "\n";
    if (!options.out.empty()) std::filesystem::create_directories(options.out);

    // From here on, running turns false at the first failure and the later stages are skipped, but
    // the log and any recording are still written.
    bool running = harness.Start();
    if (running) {
        if (script.start == PlayScript::NewGame) running = harness.StartNewGame();
        if (script.start == PlayScript::Load) running = harness.LoadGame(script.loadSlot);
    }
    // The start is the script's own: only the frames after it are recorded.
    if (h.realClock) harness.StartRecording();
    std::size_t next = 0;
    int lastFrame = 0;
    for (int frame = 1; running && frame <= script.frames; ++frame) {
        lastFrame = frame;
        // Takes events due at or before this frame, so one marked 0 arrives with frame 1. The list
        // must be in frame order, as a later event at the front holds back those behind it.
        while (running && next < script.events.size() && script.events[next].frame <= frame)
            running = DeliverEvent(harness, script.events[next++], outcome.log);
        if (!running) break;
        running = harness.RunFrame();
        // A fatal error leaves at once. When the game ends by itself Result is empty, so its last
        // frame still gets its callback, log line and picture.
        if (!running && !harness.Result().empty()) break;
        if (options.afterFrame) options.afterFrame(frame);
        // The last frame is logged even off the interval: logEvery 10 with 25 frames logs 10, 20
        // and 25.
        if (frame % script.logEvery == 0 || frame == script.frames)
            outcome.log += "frame " + std::to_string(frame) + ": " + harness.StateLine() + "\n";
        // A pictureEvery of 0 turns the interval off and also keeps the modulo from dividing by
        // zero; pictureAt works either way.
        const bool picture =
            (script.pictureEvery > 0 && frame % script.pictureEvery == 0) ||
            std::find(script.pictureAt.begin(), script.pictureAt.end(), frame) != script.pictureAt.end();
        if (picture && !options.out.empty() && harness.SavePicture(options.out / PictureName(frame)))
            ++outcome.pictures;
    }
    // Error text takes precedence over a plain stop, whose exit code comes from the game.
    if (!harness.Result().empty()) {
        outcome.exitCode = 1;
        outcome.error = harness.Result();
        outcome.log += "stopped: " + outcome.error + "\n";
    } else if (harness.Stopped()) {
        outcome.exitCode = harness.ExitCode();
        outcome.log += "ended at frame " + std::to_string(lastFrame) + ": exit code " +
                       std::to_string(outcome.exitCode) + "\n";
    }
    // Counts passes since StartRecording, so a run that ended early is recorded at its real
    // length, not script.frames.
    int framesRun = harness.RecordedPasses();
    harness.Finish();
    if (!options.record.empty()) {
        // The copy keeps the seed, size and start, which a replay needs to reach the same first
        // frame.
        PlayScript recorded = script;
        recorded.frames = framesRun;
        // The script's own step stays for the start; the recorded steps
        // take over from frame 1.
        recorded.events = harness.Recording();
        WriteText(options.record, "# recorded play\n" + WritePlayScript(recorded));
    }
    if (!options.out.empty()) WriteText(options.out / "state.log", outcome.log);
    return outcome;
}

} // namespace brask_play
