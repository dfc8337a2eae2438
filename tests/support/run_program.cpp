/*
 * Runs a command through popen's shell, drains its output to the end and only then calls pclose
 * for the status.
 */
#include "tests/support/run_program.h"

#include <sys/wait.h>

#include <cstdio>

namespace brask_test {

ProgramOutcome RunProgram(const std::string& command, bool withErrors) {
    ProgramOutcome result;
    // The redirection applies only to the last command in an ungrouped list.
    FILE* pipe = popen((command + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    if (!pipe) return result;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.output += buffer;
    const int status = pclose(pipe);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

} // namespace brask_test
