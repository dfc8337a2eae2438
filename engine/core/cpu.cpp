/*
 * Identifies the processor from its CPUID answers and publishes a type code and a feature word.
 * DetectCpu gathers the answers into a CpuFacts, ClassifyCpu turns them into an identity without
 * touching shared state, and the result is stored in the two globals. The names are looked up from
 * that stored code, so CpuTypeName depends on DetectCpu having run. The Video functions query the
 * processor afresh and use neither global.
 */
#include "engine/core/cpu.h"

#include <cstring>

#include "engine/core/clock.h"
#include "platform/system/cpu_probe.h"

namespace Zarngen {

std::int32_t CpuTypeCode = 0;
std::uint32_t CpuFeatureWord = 0;

namespace {

bool g_detected = false;

// The index is the type code, so the order must match the codes in the family and model tables and
// the literals 8 and 9 in ClassifyCpu. A new entry also needs the upper bound in CpuTypeNameOf
// raised.
const char* const CpuTypeNames[] = {
    "Unknown",          "Intel 8086",        "Intel 80286",        "Intel 80386",
    "Intel 80486",      "Intel Pentium",     "Intel Pentium MMX",  "Intel Pentium Pro",
    "Intel Pentium II", "Intel Pentium III", "Intel Pentium Pro+", "AMD 486/5X86",
    "AMD K5 Model 0",   "AMD K5 Model 1",    "AMD K5 Model 2",     "AMD K5 Model 3",
    "AMD K6 Model 6",   "AMD K6 Model 7",    "AMD K6-2 Model 8",   "AMD K6-III Model 9",
    "AMD K7 Model 1",   "Cyrix 6x86",        "Cyrix MediaGX",      "Cyrix 6x86MX / M II",
    "Cyrix GXm",
};

// Intel type by family byte; families 8 and up are unknown (type 0).
const std::int32_t FamilyWithoutMmx[8] = {1, 1, 2, 3, 4, 5, 7, 10};
// Used for MMX without SSE; processors with SSE get code 8 or 9 directly in ClassifyCpu.
const std::int32_t FamilyWithMmx[8] = {1, 1, 2, 3, 4, 6, 8, 9};

struct ModelType {
    std::uint16_t familyModel;
    std::int32_t type;
};

// Keys hold family and model with the low four bits zero, as TypeOfModel masks them; a key with a
// stepping in it would never match.
const ModelType CyrixModels[] = {{0x520, 21}, {0x440, 22}, {0x600, 23}, {0x540, 24}};
const ModelType AmdModels[] = {{0x400, 11}, {0x500, 12}, {0x510, 13}, {0x520, 14}, {0x530, 15},
                               {0x560, 16}, {0x570, 17}, {0x580, 18}, {0x590, 19}, {0x610, 20}};

template <std::size_t N> std::int32_t TypeOfModel(const ModelType (&table)[N], std::uint16_t signature) {
    // The mask drops the stepping and the bits above the family: 0x0612 becomes 0x610, which the
    // AMD table maps to type 20. A signature in no row gives 0.
    const std::uint16_t key = signature & 0xFF0;
    for (const ModelType& m : table) {
        if (m.familyModel == key) return m.type;
    }
    return 0;
}

std::int32_t TypeOfFamily(const std::int32_t (&table)[8], std::uint16_t signature) {
    // The whole high byte counts as the family, so 0x0673 gives 6, while set bits above the family
    // push the index past 7 and yield type 0.
    const unsigned family = (signature >> 8) & 0xFF;
    return family < 8 ? table[family] : 0;
}

} // namespace

std::uint16_t HasCpuid() {
    return platform::CpuidAvailable() ? 1 : 0;
}

int CpuVendorFromText(const char* vendor12) {
    // The comparison covers exactly 12 bytes, so the text needs no terminator, and GetCpuVendor
    // passes none.
    if (std::memcmp(vendor12, "GenuineIntel", 12) == 0) return CPU_VENDOR_INTEL;
    if (std::memcmp(vendor12, "CyrixInstead", 12) == 0) return CPU_VENDOR_CYRIX;
    if (std::memcmp(vendor12, "AuthenticAMD", 12) == 0) return CPU_VENDOR_AMD;
    return CPU_VENDOR_OTHER;
}

int GetCpuVendor() {
    const platform::CpuidRegisters r = platform::Cpuid(0);
    char text[12];
    // CPUID leaf 0 spreads the vendor text over EBX, EDX and ECX in that order; copying them in
    // another order would match no vendor.
    std::memcpy(text, &r.ebx, 4);
    std::memcpy(text + 4, &r.edx, 4);
    std::memcpy(text + 8, &r.ecx, 4);
    return CpuVendorFromText(text);
}

std::uint16_t GetCpuSignature() {
    return static_cast<std::uint16_t>(platform::Cpuid(1).eax & 0xFFFF);
}

std::uint32_t GetCpuFeatures() {
    std::uint32_t features =
        GetCpuVendor() == CPU_VENDOR_AMD ? platform::Cpuid(0x80000001u).edx : platform::Cpuid(1).edx;
    if (features & CPU_FEATURE_SSE) features |= CPU_FEATURE_MMX_EXT;
    return features;
}

CpuIdentity ClassifyCpu(const CpuFacts& facts, bool sseRuns) {
    CpuIdentity id;
    if (!facts.hasCpuid) {
        // Without CPUID the type stays 0 and the feature word claims nothing but the FPU, the same
        // result as for an unlisted vendor.
        id.featureWord = CPU_FEATURE_FPU;
        return id;
    }
    const std::uint32_t features = facts.features;
    switch (facts.vendor) {
    case CPU_VENDOR_INTEL:
        id.featureWord = features;
        if (!(features & CPU_FEATURE_MMX)) {
            id.typeCode = TypeOfFamily(FamilyWithoutMmx, facts.signature);
        } else if (features & CPU_FEATURE_SSE) {
            // The low four bits are the stepping. Signature 0x0671 has stepping 1, so it is
            // classed as type 8 and loses both SSE and the MMX extension bit, even when the system
            // runs SSE. Callers testing the feature word then keep off those paths.
            const bool earlyStepping = (facts.signature & 0xF) < 2;
            if (earlyStepping || !sseRuns) {
                id.typeCode = 8;
                id.featureWord &= ~(CPU_FEATURE_MMX_EXT | CPU_FEATURE_SSE);
            } else {
                id.typeCode = 9;
            }
        } else {
            id.typeCode = TypeOfFamily(FamilyWithMmx, facts.signature);
        }
        break;
    case CPU_VENDOR_CYRIX:
        id.featureWord = features;
        id.typeCode = TypeOfModel(CyrixModels, facts.signature);
        break;
    case CPU_VENDOR_AMD:
        id.featureWord = features;
        id.typeCode = TypeOfModel(AmdModels, facts.signature);
        break;
    default:
        id.featureWord = CPU_FEATURE_FPU;
        break;
    }
    return id;
}

void DetectCpu() {
    if (g_detected) return;
    // The facts keep their defaults when CPUID is missing, so ClassifyCpu still gets a defined
    // input.
    g_detected = true;
    CpuFacts facts;
    facts.hasCpuid = HasCpuid() != 0;
    if (facts.hasCpuid) {
        facts.vendor = GetCpuVendor();
        facts.signature = GetCpuSignature();
        facts.features = GetCpuFeatures();
    }
    const CpuIdentity id = ClassifyCpu(facts, platform::SseInstructionsRun());
    CpuTypeCode = id.typeCode;
    CpuFeatureWord = id.featureWord;
}

void ResetCpuDetection() {
    g_detected = false;
    CpuTypeCode = 0;
    CpuFeatureWord = 0;
}

const char* CpuTypeNameOf(std::int32_t typeCode) {
    if (typeCode < 1 || typeCode > 24) return CpuTypeNames[0];
    return CpuTypeNames[typeCode];
}

std::string CpuTypeName() {
    // An empty name means no CPUID; before DetectCpu the code is 0 and the name is "Unknown".
    if (!HasCpuid()) return std::string();
    return CpuTypeNameOf(CpuTypeCode);
}

unsigned MeasureCpuClock() {
    // The time-stamp counter is read only after its feature bit is confirmed, since the
    // measurement depends on that instruction.
    if (!HasCpuid() || !(GetCpuFeatures() & CPU_FEATURE_TSC)) return 0;
    return MeasureTscRate().normalisedMhz;
}

std::uint16_t VideoHasCpuid() {
    return HasCpuid();
}

int VideoCpuVendor() {
    return GetCpuVendor();
}

std::uint16_t VideoCpuSignature() {
    return GetCpuSignature();
}

std::uint32_t VideoCpuFeatures() {
    return platform::Cpuid(1).edx;
}

CpuSpeedInfo VideoMeasureTscRate() {
    return MeasureTscRate();
}

CpuSpeedInfo VideoMeasureTscRate(const TscRateProbe& probe) {
    return MeasureTscRate(probe);
}

} // namespace Zarngen
