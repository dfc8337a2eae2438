/*
 * Formats printf-style messages into a fixed buffer and passes them to the debug output and, if
 * open, the log file. WriteLog and WriteLogRaw both go through Emit, which holds the one mutex
 * from the enabled test to the flush, so lines of different threads do not mix.
 */
#include "media/movie/player_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/system/debug_output.h"

namespace Zarngen {

namespace {

constexpr std::size_t LOG_LINE_SIZE = 4096;

std::mutex g_logMutex;
int g_logCount = 0;
bool g_logOn = false;
std::FILE* g_logFile = nullptr;
std::string g_logPath;

void Emit(const char* format, va_list args, bool newline) {
    std::lock_guard lock(g_logMutex);
    if (!g_logOn) return;
    char line[LOG_LINE_SIZE];
    // One byte is set aside for the newline. A 5000-character message is cut to 4094, then the
    // newline and the terminator fill the 4096 bytes.
    const std::size_t room = newline ? LOG_LINE_SIZE - 1 : LOG_LINE_SIZE;
    int n = std::vsnprintf(line, room, format, args);
    if (n < 0) n = 0;
    // vsnprintf returns the length the full text would have had, so a cut line needs the clamp.
    std::size_t len = std::size_t(n) < room ? std::size_t(n) : room - 1;
    if (newline) {
        line[len++] = '\n';
        line[len] = '\0';
    }
    platform::DebugOutput(line);
    if (g_logFile) {
        std::fwrite(line, 1, len, g_logFile);
        // Flushed per message, so the file is current even if the process dies.
        std::fflush(g_logFile);
    }
}

} // namespace

void EnableLog() {
    std::lock_guard lock(g_logMutex);
    ++g_logCount;
    if (g_logCount > 0) g_logOn = true;
}

void DisableLog() {
    std::lock_guard lock(g_logMutex);
    // The count may go below 0; after one unmatched disable it takes two enables to switch logging
    // on.
    --g_logCount;
    if (g_logCount <= 0) g_logOn = false;
}

bool LogEnabled() {
    std::lock_guard lock(g_logMutex);
    return g_logOn;
}

void OpenLogFile(const char* path) {
    std::lock_guard lock(g_logMutex);
    if (g_logFile) std::fclose(g_logFile);
    g_logFile = nullptr;
    if (!path) return;
    g_logFile = std::fopen(path, "w");
    if (g_logFile) g_logPath = std::string(path).substr(0, 259);
}

void CloseLogFile() {
    std::lock_guard lock(g_logMutex);
    if (g_logFile) std::fclose(g_logFile);
    g_logFile = nullptr;
}

void WriteLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(format, args, true);
    va_end(args);
}

void WriteLogRaw(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(format, args, false);
    va_end(args);
}

void ResetLog() {
    // Must come before the lock: CloseLogFile takes the same non-recursive mutex.
    CloseLogFile();
    std::lock_guard lock(g_logMutex);
    g_logCount = 0;
    g_logOn = false;
    g_logPath.clear();
}

} // namespace Zarngen
