// The movie library's log: lines to the debug output and, when one is open,
// to a log file. Off until enabled.
#pragma once

namespace Zarngen {

// Nesting count: logging is on while the count is above 0.
void EnableLog();
void DisableLog();
bool LogEnabled();
// Closes an open log file; with a path opens that file for writing (truncated).
void OpenLogFile(const char* path);
void CloseLogFile();
// Formats one line (at most 4095 bytes, cut there) and appends a newline.
void WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same without the newline.
void WriteLogRaw(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Count 0, no file (tests).
void ResetLog();

} // namespace Zarngen
