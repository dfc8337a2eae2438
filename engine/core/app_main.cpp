/*
 * Takes the program from start-up to its exit code and keeps the command line for lookups.
 * RunApplication stores the arguments, starts the engine, then calls the init hook, the task loop
 * and the exit hook in turn; a std::exception on the way goes to the error hook. QuitApplication
 * is the other way out, and g_exitHookRan tells it whether the exit hook has already been started.
 * Hooks are read when they are called, so each must be set by then.
 */
#include "engine/core/app_main.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/debug_trace.h"
#include "engine/core/engine_startup.h"
#include "engine/core/task.h"

namespace Zarngen {

void* AppInstance = nullptr;
void* AppPrevInstance = nullptr;
const char* AppCmdLine = "";
int AppCmdShow = 1;

AppHookHolder InitHook;
AppHookHolder ExitHook;
ErrorHookHolder ErrorHook;

namespace {
int g_argCount = 0;
char** g_argVector = nullptr;
Application g_application;
bool g_exitHookRan = false;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
} // namespace

void SetInitHook(const AppHookHolder& hook) {
    InitHook = hook;
}
void SetExitHook(const AppHookHolder& hook) {
    ExitHook = hook;
}
void SetErrorHook(const ErrorHookHolder& hook) {
    ErrorHook = hook;
}
AppHookHolder& GetInitHook() {
    return InitHook;
}
AppHookHolder& GetExitHook() {
    return ExitHook;
}
ErrorHookHolder& GetErrorHook() {
    return ErrorHook;
}

std::vector<std::string> SplitCommandLine(const char* commandLine) {
    std::vector<std::string> args;
    if (!commandLine) return args;
    const char* p = commandLine;
    while (IsBlank(*p))
        ++p;
    while (*p && static_cast<int>(args.size()) < MAX_COMMAND_LINE_ARGS) {
        std::string arg;
        if (*p == '"') {
            ++p;
            while (*p && *p != '"')
                arg += *p++;
            // The closing quote ends the argument even without a blank after it: "a"b gives a and
            // b, and "" gives an empty argument. With no closing quote the argument takes the rest
            // of the line.
            if (*p == '"') ++p;
        } else {
            while (*p && !IsBlank(*p)) {
                if (*p != '"') arg += *p;
                ++p;
            }
        }
        while (IsBlank(*p))
            ++p;
        args.push_back(std::move(arg));
    }
    return args;
}

void SetArguments(int argc, char** argv) {
    // A null vector counts as no arguments, so the lookups do not index it. The strings are not
    // copied and must outlive the lookups.
    g_argCount = argv ? argc : 0;
    g_argVector = argv;
}

int ArgCount() {
    return g_argCount;
}

int ArgFind(const std::string& text) {
    for (int i = 0; i < g_argCount; ++i) {
        const char* arg = g_argVector[i] ? g_argVector[i] : "";
        if (text == arg) return i;
    }
    return -1;
}

std::string ArgGet(std::int32_t index) {
    if (index < 0 || index >= g_argCount || !g_argVector[index]) return std::string();
    return g_argVector[index];
}

std::string EnvGet(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
}

int RunApplication(int argc, char** argv) {
    SetArguments(argc, argv);
    try {
        EngineStartup();
        InitHook.Call(g_application);
        TaskRun();
        // Set before the call, so a QuitApplication from inside the exit hook does not start the
        // hook again.
        g_exitHookRan = true;
        ExitHook.Call(g_application);
        return EXIT_CODE_NORMAL;
    } catch (const std::exception& error) {
        // A fatal error never ends as a success, whether or not the hook
        // ends the process itself.
        try {
            ErrorHook.Call(error);
        } catch (const std::exception& hookError) {
            // A failure in the error hook is logged and swallowed, so the fatal code is still
            // returned.
            DebugStream << hookError.what() << '\n';
        }
        return EXIT_CODE_FATAL;
    }
}

void AppMain(int argc, char** argv) {
    std::exit(RunApplication(argc, argv));
}

void QuitApplication(int exitCode) {
    if (!g_exitHookRan) {
        // Marked first, so a hook that itself calls QuitApplication goes straight to the exit.
        g_exitHookRan = true;
        try {
            ExitHook.Call(g_application);
        } catch (const std::exception& error) {
            DebugStream << error.what() << '\n';
            // A failing hook turns a normal end into a fatal one, but an error code the caller
            // passed is kept.
            if (exitCode == EXIT_CODE_NORMAL) exitCode = EXIT_CODE_FATAL;
        }
    }
    std::exit(exitCode);
}

} // namespace Zarngen
