// ".play" scripts: the settings of a run and the input of its frames, one
// directive a line, "#" starting a comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brask_play {

struct ScriptEvent {
    enum Kind {
        KeyDown,
        KeyUp,
        Tap,
        MouseMove,
        MouseButton,
        JoystickAxis,
        JoystickButton,
        Focus,
        Step,
        Save,  // the game saved to slot a
        Load,  // slot a loaded
        Signal // event a sent to the running script named key
    };
    int frame = 1; // delivered before this frame (frames count from 1)
    Kind kind = Tap;
    std::string key;      // KeyDown, KeyUp, Tap; Signal: the script's name
    int a = 0;            // dx; button; axis 0 x, 1 y; Focus 1 gained; slot; event
    int b = 0;            // dy; 1 down; the axis value
    double seconds = 0.0; // Step
};

struct PlayScript {
    enum Start { NewGame, Load, Menu };
    std::uint32_t seed = 1;
    double step = 1.0 / 60.0;
    int width = 0, height = 0;
    Start start = NewGame;
    int loadSlot = 0;
    bool playMovies = false;
    int frames = 0;
    int logEvery = 1;
    int pictureEvery = 0;
    std::vector<int> pictureAt;
    std::vector<ScriptEvent> events; // in frame order, stable
};

// The script, or none with "line N: ..." in error.
std::optional<PlayScript> ParsePlayScript(std::string_view text, std::string* error);
// Text that parses back to the same script.
std::string WritePlayScript(const PlayScript& script);

} // namespace brask_play
