// The program's entry: application hooks, the command line and AppMain.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/core/functor.h"

namespace Zarngen {

// The empty object the init and exit hooks receive.
class Application {};

// Process parameters, stored as given (no meaning on this system).
extern void* AppInstance;
extern void* AppPrevInstance;
extern const char* AppCmdLine;
extern int AppCmdShow;

// Hook holders: init and exit take the Application, the error hook the
// caught exception. Empty holders are skipped.
extern AppHookHolder InitHook;
extern AppHookHolder ExitHook;
extern ErrorHookHolder ErrorHook;

void SetInitHook(const AppHookHolder& hook);
void SetExitHook(const AppHookHolder& hook);
void SetErrorHook(const ErrorHookHolder& hook);
AppHookHolder& GetInitHook();
AppHookHolder& GetExitHook();
ErrorHookHolder& GetErrorHook();

// Exit codes of the process.
constexpr int EXIT_CODE_NORMAL = 0;
constexpr int EXIT_CODE_FATAL = 1;

// Most arguments the command-line split keeps.
constexpr int MAX_COMMAND_LINE_ARGS = 256;

// Splits a command line into arguments: blanks and tabs separate them; a
// double quote starts a quoted argument that ends at the next quote; quotes
// inside an unquoted argument are dropped; there is no escape character.
// Stops at MAX_COMMAND_LINE_ARGS arguments.
std::vector<std::string> SplitCommandLine(const char* commandLine);

// Runs the program: engine start-up, the init hook, the task loop until no
// task is left, the exit hook. An exception on the way goes to the error
// hook. Returns the exit code: 0 for a normal end, 1 after an error.
int RunApplication(int argc, char** argv);

// RunApplication, then ends the process with its code.
[[noreturn]] void AppMain(int argc, char** argv);

// Calls the exit hook (once), then ends the process with the code.
[[noreturn]] void QuitApplication(int exitCode);

// The stored arguments.
int ArgCount();
// Index of the first argument equal to the text (case-sensitive), or -1.
int ArgFind(const std::string& text);
// A copy of an argument; "" for an index out of range.
std::string ArgGet(std::int32_t index);
// An environment variable; "" when not set.
std::string EnvGet(const std::string& name);

// Stores arguments as AppMain does (tests).
void SetArguments(int argc, char** argv);

} // namespace Zarngen
