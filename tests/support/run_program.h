// Runs a shell command and collects its output and exit status.
#pragma once

#include <string>

namespace brask_test {

struct ProgramOutcome {
    int exitCode = -1; // -1 when it did not exit normally
    std::string output;
};

// The command's standard output; with withErrors, its standard error too.
ProgramOutcome RunProgram(const std::string& command, bool withErrors = false);

} // namespace brask_test
