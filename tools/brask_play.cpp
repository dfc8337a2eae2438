// Plays the game from a ".play" script: brask_play SCRIPT [--data DIR]
// [--out DIR] [--backend null|sdl] [--record FILE].
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/system/file_system.h"
#include "tools/play/play_run.h"
#include "tools/play/play_script.h"

namespace {

// Turns the command line into run options, parses the script and hands both to RunPlayScript,
// whose exit code becomes the program's own. Wrong usage returns 2, while a script that can't be
// read or parsed returns 1 with the reason on stderr.
int Usage() {
    std::fprintf(stderr,
                 "usage: brask_play SCRIPT [--data DIR] [--out DIR] [--backend null|sdl] [--record FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    brask_play::RunOptions options;
    options.out = ".";
    std::string record;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so a trailing option without one ends in the usage text,
        // whatever its name.
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        // A --backend value other than null or sdl matches no branch and falls through to the
        // usage text. When an option is repeated, the last value wins.
        if (arg == "--data")
            options.data = value;
        else if (arg == "--out")
            options.out = value;
        else if (arg == "--backend" && (value == "null" || value == "sdl"))
            options.sdl = value == "sdl";
        else if (arg == "--record")
            record = value;
        else
            return Usage();
    }
    const auto text = platform::ReadWholeFile(argv[1]);
    if (!text) {
        std::fprintf(stderr, "Unable to read the script %s\n", argv[1]);
        return 1;
    }
    std::string error;
    const auto script = brask_play::ParsePlayScript(*text, &error);
    if (!script) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    options.record = record;
    const brask_play::RunOutcome outcome = brask_play::RunPlayScript(*script, options);
    if (outcome.exitCode != 0) std::fprintf(stderr, "%s\n", outcome.error.c_str());
    return outcome.exitCode;
}
