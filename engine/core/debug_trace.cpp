/*
 * Carries diagnostic text to one replaceable sink. TraceMessage formats into a local buffer and
 * emits at once, while DebugStream collects characters in a CDebugStream until a newline, a full
 * buffer or an end-of-file value passed to overflow hands them on. Both paths end in Emit, which
 * looks up the current sink for each text, so a change of sink also affects text already waiting.
 */
#include "engine/core/debug_trace.h"

#include <cstdarg>
#include <cstdio>

#include "platform/system/debug_output.h"

namespace Zarngen {

namespace {

TraceCallback g_traceCallback = &DefaultTraceSink;

void Emit(const char* text) {
    TraceCallback callback = g_traceCallback;
    if (callback) {
        callback(text);
    } else {
        DefaultTraceSink(text);
    }
}

CDebugStream g_debugStreamBuffer;

} // namespace

// Defined after its buffer because objects in one source file are constructed in order of
// definition.
std::ostream DebugStream(&g_debugStreamBuffer);

void DefaultTraceSink(const char* text) {
    platform::DebugOutput(text);
}

TraceCallback SetTraceCallback(TraceCallback callback) {
    TraceCallback previous = g_traceCallback;
    g_traceCallback = callback;
    return previous;
}

TraceCallback GetTraceCallback() {
    return g_traceCallback;
}

void TraceMessage(const char* format, ...) {
    char buffer[512];
    buffer[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        if (n < 0) buffer[0] = '\0';
    }
    Emit(buffer);
}

// One byte beyond the capacity holds the terminator of a full line with its
// line end.
CDebugStream::CDebugStream() : m_buffer(new char[CAPACITY + 1]), m_write(m_buffer), m_capacity(CAPACITY) {
    m_buffer[0] = '\0';
}

CDebugStream::~CDebugStream() {
    delete[] m_buffer;
}

void CDebugStream::Discard() {
    m_write = m_buffer;
    m_buffer[0] = '\0';
}

void CDebugStream::HandOn() {
    *m_write = '\0';
    m_write = m_buffer;
    Emit(m_buffer);
    m_buffer[0] = '\0';
}

CDebugStream::int_type CDebugStream::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        HandOn();
        // Zero differs from eof, so the stream takes it as success.
        return 0;
    }
    const char ch = traits_type::to_char_type(c);
    if (ch == '\n') {
        *m_write++ = ch;
        HandOn();
        return 0;
    }
    // At 1023 waiting characters the text goes out before another is stored. A newline skips this
    // test, so 1023 characters, the newline and the terminator fill exactly the 1025 bytes
    // allocated.
    if (m_write - m_buffer >= m_capacity - 1) HandOn();
    *m_write++ = ch;
    return 0;
}

CDebugStream::int_type CDebugStream::underflow() {
    return 0;
}

int CDebugStream::sync() {
    return 0;
}

} // namespace Zarngen
