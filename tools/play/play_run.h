// A ".play" script run from start to end: the state log and its pictures.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "tools/play/play_script.h"

namespace brask_play {

struct RunOptions {
    std::filesystem::path data; // empty: the built show
    std::filesystem::path out;  // state.log and the pictures; empty: nothing written
    bool sdl = false;
    bool paced = true; // sdl: at the speed of the script's steps
    // Real play: each pass holds one sample of the monotonic clock, and the
    // steps and input go to this file as a script that replays the run.
    std::filesystem::path record;
    // Called after each frame of the script with its number; tests read the
    // game's state there.
    std::function<void(int frame)> afterFrame;
};

struct RunOutcome {
    int exitCode = 0;  // 0, or 1 after a fatal error
    std::string log;   // the state log's text
    std::string error; // the fatal text
    int pictures = 0;
};

class PlayHarness;

// Hands one scripted event to the harness. False when a save or a load
// stopped the run; both add the state they leave to the log, so that a load
// shows the state of its save.
bool DeliverEvent(PlayHarness& harness, const ScriptEvent& event, std::string& log);

RunOutcome RunPlayScript(const PlayScript& script, const RunOptions& options);

// The picture file of frame F: "frame_%06d.tga".
std::string PictureName(int frame);

} // namespace brask_play
