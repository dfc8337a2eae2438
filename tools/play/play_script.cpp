// The ".play" script reader and writer.
#include "tools/play/play_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/core/key_tables.h"

namespace brask_play {

namespace {

// Upper bound for every frame number in a script, and also for the frame count and the log and
// picture intervals, so that all of them fit an int with room to spare.
constexpr int MAX_FRAMES = 10'000'000;
constexpr int MAX_SIZE = 8192;
constexpr double MAX_STEP = 3600.0; // a recorded first step holds the start-up, slow on a busy machine

// Splits at whitespace of every kind, so tabs, repeated blanks and the carriage return of a CRLF
// file leave no trace in the words. A blank line gives an empty list, which ParsePlayScript has to
// skip because ParseLine reads the first word unchecked.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

// The whole word must be a decimal number: "12x" fails because the conversion stops before the
// end, "+5" because from_chars takes no plus sign, and an overflowing number through the error
// code. The target is written only on success, so a default survives a failed read.
bool Int(const std::string& text, int* out, int low, int high) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
    *out = v;
    return true;
}

// The finite test turns away "nan" and "inf", which strtod accepts as numbers. Zero is refused as
// well, so a step always moves time forward. As in Int, the target stays unchanged on failure.
bool Seconds(const std::string& text, double* out) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v) || v <= 0.0 || v > MAX_STEP) return false;
    *out = v;
    return true;
}

// Fills the engine's key tables on first use, so a script can be parsed before anything else has
// set them up. Checking names here makes a misspelt key fail with its line number instead of later
// during the run.
bool KnownKey(const std::string& name) {
    if (Zarngen::KeyCodesByName.empty()) Zarngen::InitKeyTables();
    return Zarngen::KeyCodesByName.count(name) != 0;
}

bool UpDown(const std::string& text, int* down) {
    if (text == "down")
        *down = 1;
    else if (text == "up")
        *down = 0;
    else
        return false;
    return true;
}

// One "at F ..." line.
std::string ParseEvent(const std::vector<std::string>& w, ScriptEvent* e) {
    // The length test comes first because the frame and the kind of input are read from words 1
    // and 2. Frame 0 is refused since frames count from 1.
    if (w.size() < 3 || !Int(w[1], &e->frame, 1, MAX_FRAMES))
        return "expected \"at FRAME ...\" with a frame from 1";
    const std::string& what = w[2];
    if (what == "key") {
        if (w.size() != 5) return "expected \"key down|up|tap NAME\"";
        if (w[3] == "down")
            e->kind = ScriptEvent::KeyDown;
        else if (w[3] == "up")
            e->kind = ScriptEvent::KeyUp;
        else if (w[3] == "tap")
            e->kind = ScriptEvent::Tap;
        else
            return "expected down, up or tap, not \"" + w[3] + "\"";
        if (!KnownKey(w[4])) return "unknown key \"" + w[4] + "\"";
        e->key = w[4];
        return {};
    }
    if (what == "mouse") {
        // The word count tells the two forms apart: "at 5 mouse move 3 -2" has six words, "at 5
        // mouse left down" has five.
        if (w.size() == 6 && w[3] == "move") {
            e->kind = ScriptEvent::MouseMove;
            if (!Int(w[4], &e->a, -100000, 100000) || !Int(w[5], &e->b, -100000, 100000))
                return "bad mouse motion";
            return {};
        }
        if (w.size() == 5) {
            e->kind = ScriptEvent::MouseButton;
            if (w[3] == "left")
                e->a = 0;
            else if (w[3] == "right")
                e->a = 1;
            else if (w[3] == "middle")
                e->a = 2;
            else
                return "expected left, right or middle, not \"" + w[3] + "\"";
            if (!UpDown(w[4], &e->b)) return "expected down or up";
            return {};
        }
        return "expected \"mouse move DX DY\" or \"mouse left|right|middle down|up\"";
    }
    if (what == "joystick") {
        if (w.size() == 5 && (w[3] == "x" || w[3] == "y")) {
            e->kind = ScriptEvent::JoystickAxis;
            // The axis goes to a and its value to b; WritePlayScript reads them back by the same
            // convention.
            e->a = w[3] == "x" ? 0 : 1;
            if (!Int(w[4], &e->b, -32768, 32767)) return "axis value outside -32768..32767";
            return {};
        }
        if (w.size() == 6 && w[3] == "button") {
            e->kind = ScriptEvent::JoystickButton;
            if (!Int(w[4], &e->a, 0, 31)) return "button outside 0..31";
            if (!UpDown(w[5], &e->b)) return "expected down or up";
            return {};
        }
        return "expected \"joystick x|y V\" or \"joystick button N down|up\"";
    }
    if (what == "focus") {
        // The kind is set before the words are checked here and in the branches below. That does
        // no harm, because ParseLine drops the event when an error text comes back.
        e->kind = ScriptEvent::Focus;
        if (w.size() == 4 && w[3] == "gained")
            e->a = 1;
        else if (w.size() == 4 && w[3] == "lost")
            e->a = 0;
        else
            return "expected \"focus lost|gained\"";
        return {};
    }
    if (what == "save" || what == "load") {
        e->kind = what == "save" ? ScriptEvent::Save : ScriptEvent::Load;
        if (w.size() != 4 || !Int(w[3], &e->a, 1, 15))
            return "expected \"" + what + " SLOT\" with a slot 1 to 15";
        return {};
    }
    if (what == "signal") {
        e->kind = ScriptEvent::Signal;
        if (w.size() != 5 || !Int(w[4], &e->a, 0, 63))
            return "expected \"signal SCRIPT EVENT\" with an event 0 to 63";
        // The script's name is taken as it stands, without a lookup. It has to be a single word
        // without "#", since the line was cut at the comment sign and split at whitespace
        // beforehand.
        e->key = w[3];
        return {};
    }
    if (what == "dt") {
        e->kind = ScriptEvent::Step;
        if (w.size() != 4 || !Seconds(w[3], &e->seconds))
            return "expected \"dt SECONDS\" above 0, at most 3600";
        return {};
    }
    return "unknown input \"" + what + "\"";
}

// Applies one directive to the script and returns an empty string on success. Settings overwrite,
// so the last "seed" or "step" line wins, while "picture at" and "at" lines accumulate. A failing
// line can leave part of its values behind, as "size 640x0" does with the width, so the script
// must be discarded after an error.
std::string ParseLine(const std::vector<std::string>& w, PlayScript* s) {
    const std::string& d = w[0];
    const auto count = [&](std::size_t n) { return w.size() == n; };
    if (d == "seed") {
        int v = 0;
        if (!count(2) || !Int(w[1], &v, 0, 0x7FFFFFFF)) return "expected \"seed N\"";
        s->seed = static_cast<std::uint32_t>(v);
    } else if (d == "step") {
        if (!count(2) || !Seconds(w[1], &s->step)) return "expected \"step SECONDS\" above 0, at most 3600";
    } else if (d == "size") {
        // A wrong word count is treated like a missing "x", so one test covers both. For "640x480"
        // the x is at 3 and the halves are "640" and "480"; "640x" leaves an empty half and
        // "640x480x2" the half "480x2", which Int both refuses.
        const auto x = count(2) ? w[1].find('x') : std::string::npos;
        if (x == std::string::npos || !Int(w[1].substr(0, x), &s->width, 1, MAX_SIZE) ||
            !Int(w[1].substr(x + 1), &s->height, 1, MAX_SIZE))
            return "expected \"size WIDTHxHEIGHT\"";
    } else if (d == "start") {
        // The slot is read inside the condition, so a slot outside 1 to 15 falls through to the
        // shared error text and the start kind stays as it was.
        if (count(2) && w[1] == "new-game")
            s->start = PlayScript::NewGame;
        else if (count(2) && w[1] == "menu")
            s->start = PlayScript::Menu;
        else if (count(3) && w[1] == "load" && Int(w[2], &s->loadSlot, 1, 15))
            s->start = PlayScript::Load;
        else
            return "expected \"start new-game|load N|menu\" (slots 1 to 15)";
    } else if (d == "movies") {
        if (count(2) && w[1] == "skip")
            s->playMovies = false;
        else if (count(2) && w[1] == "play")
            s->playMovies = true;
        else
            return "expected \"movies skip|play\"";
    } else if (d == "frames") {
        if (!count(2) || !Int(w[1], &s->frames, 0, MAX_FRAMES)) return "expected \"frames N\"";
    } else if (d == "log") {
        if (!count(3) || w[1] != "every" || !Int(w[2], &s->logEvery, 1, MAX_FRAMES))
            return "expected \"log every K\"";
    } else if (d == "picture") {
        int v = 0;
        if (!count(3) || !Int(w[2], &v, 1, MAX_FRAMES))
            return "expected \"picture every K\" or \"picture at F\"";
        if (w[1] == "every")
            s->pictureEvery = v;
        else if (w[1] == "at")
            s->pictureAt.push_back(v);
        else
            return "expected \"picture every K\" or \"picture at F\"";
    } else if (d == "at") {
        // A fresh event for each line, so fields its kind doesn't use keep their defaults.
        ScriptEvent e;
        std::string error = ParseEvent(w, &e);
        if (!error.empty()) return error;
        s->events.push_back(e);
    } else {
        return "unknown directive \"" + d + "\"";
    }
    return {};
}

// Seventeen significant digits are enough for a double to read back bit for bit; 1/60 becomes
// 0.016666666666666666. Fewer digits would let a replayed run drift from the recorded one.
std::string Number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

} // namespace

// Stops at the first bad line and returns nothing of what was read before it. The error pointer
// may be null, and its text is left alone on success.
std::optional<PlayScript> ParsePlayScript(std::string_view text, std::string* error) {
    PlayScript script;
    int number = 0;
    std::size_t at = 0;
    // The comparison includes the end of the text so that a last line without a newline is read
    // too. With "a\nb" the lines start at 0 and 2, then the position becomes 4 and the loop ends.
    // A text that ends in a newline yields one more empty line, which is skipped.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Counted before comments and blank lines are skipped, so the number in an error matches
        // the line in an editor.
        ++number;
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        const std::string problem = ParseLine(words, &script);
        if (!problem.empty()) {
            if (error) *error = "line " + std::to_string(number) + ": " + problem;
            return std::nullopt;
        }
    }
    // Lines may stand in any frame order in the file. The stable sort keeps the file's order
    // within one frame, so a key down written before a key up for frame 5 is still delivered
    // first.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return script;
}

std::string WritePlayScript(const PlayScript& s) {
    std::string out = "seed " + std::to_string(s.seed) + "\nstep " + Number(s.step) + "\n";
    // Zero means that no size was given. The line is left out then, because the parser accepts
    // sizes from 1 only; the picture interval below is treated the same way.
    if (s.width > 0) out += "size " + std::to_string(s.width) + "x" + std::to_string(s.height) + "\n";
    out += s.start == PlayScript::NewGame ? "start new-game\n"
           : s.start == PlayScript::Menu  ? "start menu\n"
                                          : "start load " + std::to_string(s.loadSlot) + "\n";
    out += s.playMovies ? "movies play\n" : "movies skip\n";
    out += "frames " + std::to_string(s.frames) + "\nlog every " + std::to_string(s.logEvery) + "\n";
    if (s.pictureEvery > 0) out += "picture every " + std::to_string(s.pictureEvery) + "\n";
    for (int f : s.pictureAt)
        out += "picture at " + std::to_string(f) + "\n";
    // In the order of the numbers ParseEvent gives the buttons: 0 left, 1 right, 2 middle.
    static const char* const buttons[] = {"left", "right", "middle"};
    for (const ScriptEvent& e : s.events) {
        out += "at " + std::to_string(e.frame) + " ";
        switch (e.kind) {
        case ScriptEvent::KeyDown:
            out += "key down " + e.key;
            break;
        case ScriptEvent::KeyUp:
            out += "key up " + e.key;
            break;
        case ScriptEvent::Tap:
            out += "key tap " + e.key;
            break;
        case ScriptEvent::MouseMove:
            out += "mouse move " + std::to_string(e.a) + " " + std::to_string(e.b);
            break;
        case ScriptEvent::MouseButton:
            // The clamp keeps the index inside the table for events that were built in code and
            // never went through the parser.
            out += std::string("mouse ") + buttons[std::clamp(e.a, 0, 2)] + (e.b ? " down" : " up");
            break;
        case ScriptEvent::JoystickAxis:
            out += std::string("joystick ") + (e.a ? "y " : "x ") + std::to_string(e.b);
            break;
        case ScriptEvent::JoystickButton:
            out += "joystick button " + std::to_string(e.a) + (e.b ? " down" : " up");
            break;
        case ScriptEvent::Focus:
            out += e.a ? "focus gained" : "focus lost";
            break;
        case ScriptEvent::Step:
            out += "dt " + Number(e.seconds);
            break;
        case ScriptEvent::Save:
            out += "save " + std::to_string(e.a);
            break;
        case ScriptEvent::Load:
            out += "load " + std::to_string(e.a);
            break;
        case ScriptEvent::Signal:
            out += "signal " + e.key + " " + std::to_string(e.a);
            break;
        }
        out += "\n";
    }
    return out;
}

} // namespace brask_play
