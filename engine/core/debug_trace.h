// Diagnostic text: one replaceable sink fed by TraceMessage and DebugStream.
#pragma once

#include <ostream>
#include <streambuf>

namespace Zarngen {

// Receives one zero-terminated text.
using TraceCallback = void (*)(const char* text);

// The system debugger output (standard error).
void DefaultTraceSink(const char* text);

// Installs a sink (nullptr = the default sink); returns the previous one.
TraceCallback SetTraceCallback(TraceCallback callback);
TraceCallback GetTraceCallback();

// Formats a message of at most 511 characters (longer ones are cut) and hands
// it to the sink. Callers pass fixed formats.
void TraceMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Stream buffer that hands each completed line to the sink; lines longer than
// 1023 characters go in pieces of 1023. It keeps no put area, so every
// character reaches overflow; a flush hands nothing on.
class CDebugStream : public std::streambuf {
  public:
    static constexpr int CAPACITY = 1024;

    CDebugStream();
    ~CDebugStream() override;
    CDebugStream(const CDebugStream&) = delete;
    CDebugStream& operator=(const CDebugStream&) = delete;

    // Drops any waiting text (tests).
    void Discard();

  protected:
    int_type overflow(int_type c) override;
    int_type underflow() override;
    int sync() override;

  private:
    void HandOn();

    char* m_buffer;
    char* m_write;
    int m_capacity;
};

// The game's diagnostics stream.
extern std::ostream DebugStream;

} // namespace Zarngen
