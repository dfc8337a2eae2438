// Test program: registers recording hooks, runs AppMain, and prints each step
// on standard output. The argument picks the scenario:
//   throw       a task update throws; the error hook ends with QuitApplication(1)
//   throw-bare  the same without an error hook
//   quit        a task update calls QuitApplication(0)
//   (none)      the task stops itself; the loop ends normally
#include <cstdio>
#include <stdexcept>
#include <string>

#include "engine/core/app_main.h"
#include "engine/core/task.h"

using namespace Zarngen;

namespace {

CTask ProbeTask;

void Say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

void OnUpdate(CTask* task) {
    Say("update");
    if (ArgFind("throw") > 0 || ArgFind("throw-bare") > 0) throw std::runtime_error("probe failure");
    if (ArgFind("quit") > 0) {
        QuitApplication(0);
    }
    task->Stop();
}

void OnInit(Application&) {
    Say("init");
    ProbeTask.beginCallback = TaskFunctor([](CTask*) { Say("begin"); });
    ProbeTask.updateCallback = TaskFunctor(&OnUpdate);
    ProbeTask.StartNow();
}

void OnExit(Application&) {
    Say("exit");
}

void OnError(const std::exception& error) {
    std::printf("error: %s\n", error.what());
    std::fflush(stdout);
    QuitApplication(EXIT_CODE_FATAL);
}

} // namespace

int main(int argc, char** argv) {
    InitHook = AppHookFunctor(&OnInit);
    ExitHook = AppHookFunctor(&OnExit);
    if (!(argc > 1 && std::string(argv[1]) == "throw-bare")) ErrorHook = ErrorHookFunctor(&OnError);
    AppMain(argc, argv);
}
