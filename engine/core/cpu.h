// Processor probes and the one-time CPU identification.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/clock.h"

namespace Zarngen {

// Feature bits of CpuFeatureWord that the engine reads.
constexpr std::uint32_t CPU_FEATURE_FPU = 1u << 0;
constexpr std::uint32_t CPU_FEATURE_TSC = 1u << 4;
constexpr std::uint32_t CPU_FEATURE_CMOV = 1u << 15;
constexpr std::uint32_t CPU_FEATURE_MMX_EXT = 1u << 22;
constexpr std::uint32_t CPU_FEATURE_MMX = 1u << 23;
constexpr std::uint32_t CPU_FEATURE_SSE = 1u << 25;
constexpr std::uint32_t CPU_FEATURE_3DNOW = 1u << 31;

// Vendor codes of GetCpuVendor.
constexpr int CPU_VENDOR_INTEL = 0;
constexpr int CPU_VENDOR_CYRIX = 1;
constexpr int CPU_VENDOR_AMD = 2;
constexpr int CPU_VENDOR_OTHER = -1;

// Type code (0 to 24, see CpuTypeName) and feature word; set by DetectCpu.
extern std::int32_t CpuTypeCode;
extern std::uint32_t CpuFeatureWord;

// 1 when the CPUID instruction exists.
std::uint16_t HasCpuid();
// Vendor of CPUID leaf 0: Intel 0, Cyrix 1, AMD 2, other -1.
int GetCpuVendor();
// Maps a 12-character vendor text to its code.
int CpuVendorFromText(const char* vendor12);
// Low 16 bits of CPUID leaf 1's EAX.
std::uint16_t GetCpuSignature();
// EDX of leaf 1, or of the extended leaf for AMD; SSE implies bit 22.
std::uint32_t GetCpuFeatures();

// What the probes answered.
struct CpuFacts {
    bool hasCpuid = false;
    int vendor = CPU_VENDOR_OTHER;
    std::uint16_t signature = 0;
    std::uint32_t features = 0; // as GetCpuFeatures answers
};

struct CpuIdentity {
    std::int32_t typeCode = 0;
    std::uint32_t featureWord = 0;
};

// Type code and feature word from the probes' answers. `sseRuns` says
// whether the system executes SSE instructions.
CpuIdentity ClassifyCpu(const CpuFacts& facts, bool sseRuns);

// Identifies the processor on its first call; later calls do nothing.
void DetectCpu();
// Forgets the detection (tests).
void ResetCpuDetection();

// "" without CPUID, else the name of CpuTypeCode ("Unknown" outside 1..24).
std::string CpuTypeName();
// Name of a type code.
const char* CpuTypeNameOf(std::int32_t typeCode);

// Normalised processor clock in MHz; 0 without CPUID or time-stamp counter.
unsigned MeasureCpuClock();

// The movie player's own probes: the same CPUID test, vendor codes,
// signature and clock measurement, and the EDX of leaf 1 as it stands (no
// extended leaf, no SSE adjustment) for its choice of decoding path.
std::uint16_t VideoHasCpuid();
int VideoCpuVendor();
std::uint16_t VideoCpuSignature();
std::uint32_t VideoCpuFeatures();
CpuSpeedInfo VideoMeasureTscRate();
CpuSpeedInfo VideoMeasureTscRate(const TscRateProbe& probe);

} // namespace Zarngen
