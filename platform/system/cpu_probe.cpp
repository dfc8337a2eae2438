/*
 * Wraps the compiler's CPUID and time-stamp intrinsics behind one compile-time switch, so that
 * callers build on any processor.
 */
#include "platform/system/cpu_probe.h"

#include "platform/system/clock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define BRASK_X86 1
#else
#define BRASK_X86 0
#endif

namespace platform {

bool CpuidAvailable() {
    return BRASK_X86 != 0;
}

CpuidRegisters Cpuid(std::uint32_t leaf) {
    CpuidRegisters r;
#if BRASK_X86
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Answers 0 for a leaf that is out of range, which leaves r at its zero defaults.
    if (__get_cpuid(leaf, &a, &b, &c, &d)) {
        r.eax = a;
        r.ebx = b;
        r.ecx = c;
        r.edx = d;
    }
#else
    (void)leaf;
#endif
    return r;
}

std::uint64_t ReadTimeStampCounter() {
#if BRASK_X86
    return __rdtsc();
#else
    // Goes through ReadCounter, so an active test clock decides this value too.
    return ReadCounter();
#endif
}

bool SseInstructionsRun() {
    return BRASK_X86 != 0;
}

} // namespace platform
