// Direct questions to the processor: CPUID and the time-stamp counter.
#pragma once

#include <cstdint>

namespace platform {

struct CpuidRegisters {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

// True when the CPUID instruction exists (always on x86-64; never elsewhere).
bool CpuidAvailable();

// The registers of CPUID for `leaf` (subleaf 0); all zero without CPUID or
// when the leaf lies beyond the highest one the processor reports.
CpuidRegisters Cpuid(std::uint32_t leaf);

// The 64-bit time-stamp counter; on processors without one, the monotonic
// counter in its place.
std::uint64_t ReadTimeStampCounter();

// Whether the operating system runs SSE instructions (x86-64: always).
bool SseInstructionsRun();

} // namespace platform
