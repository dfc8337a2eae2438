/*
 * Checks the step from raw processor facts to a type code and feature word, then the vendor and
 * type names, and last the detection on the machine running the test. ClassifyCpu gets its facts
 * as arguments, so the table can describe processors that are not present. DetectCpu instead fills
 * the globals CpuTypeCode and CpuFeatureWord, once until ResetCpuDetection, so the last test
 * resets first and restores the type code it overwrites.
 */
#include <gtest/gtest.h>

#include "engine/core/cpu.h"

using namespace Zarngen;

namespace {

constexpr std::uint32_t MMX = CPU_FEATURE_MMX;
// The two bits go together: where a row expects SSE to be refused, both are gone from the feature
// word.
constexpr std::uint32_t SSE = CPU_FEATURE_SSE | CPU_FEATURE_MMX_EXT; // as GetCpuFeatures answers
constexpr std::uint32_t BASE = CPU_FEATURE_FPU | CPU_FEATURE_TSC | CPU_FEATURE_CMOV;

} // namespace

TEST(CpuIdentification, ClassificationTable) {
    struct Case {
        const char* what;
        // In order: whether CPUID exists, the vendor, the signature and the reported features. In
        // the signature 0x0673 the family is 6, the model 7 and the stepping 3.
        CpuFacts facts;
        bool sseRuns;
        std::int32_t type;
        std::uint32_t features;
    };
    // Type 0 means unrecognised, not featureless: Intel family 15 keeps its feature bits, while a
    // processor without CPUID or from another vendor is cut down to the FPU bit. In the SSE rows,
    // signature 0x0672 gives type 9, but 0x0671, or a system that rejects SSE, falls back to 8
    // without the SSE bits. The family is taken with the type bits above it, so 0x1633 does not
    // pass for family 6.
    const Case cases[] = {
        {"no cpuid", {false, CPU_VENDOR_INTEL, 0x0673, BASE}, true, 0, CPU_FEATURE_FPU},
        {"intel 486", {true, CPU_VENDOR_INTEL, 0x0400, CPU_FEATURE_FPU}, true, 4, CPU_FEATURE_FPU},
        {"intel pentium", {true, CPU_VENDOR_INTEL, 0x0521, BASE}, true, 5, BASE},
        {"intel pentium pro", {true, CPU_VENDOR_INTEL, 0x0619, BASE}, true, 7, BASE},
        {"intel family 7, no mmx", {true, CPU_VENDOR_INTEL, 0x0700, BASE}, true, 10, BASE},
        {"intel pentium mmx", {true, CPU_VENDOR_INTEL, 0x0543, BASE | MMX}, true, 6, BASE | MMX},
        {"intel pentium ii", {true, CPU_VENDOR_INTEL, 0x0652, BASE | MMX}, true, 8, BASE | MMX},
        {"intel family 7, mmx", {true, CPU_VENDOR_INTEL, 0x0700, BASE | MMX}, true, 9, BASE | MMX},
        {"intel family 15, no mmx", {true, CPU_VENDOR_INTEL, 0x0F00, BASE}, true, 0, BASE},
        {"intel family 15, mmx", {true, CPU_VENDOR_INTEL, 0x0F29, BASE | MMX}, true, 0, BASE | MMX},
        {"intel type bits in family byte", {true, CPU_VENDOR_INTEL, 0x1633, BASE | MMX}, true, 0, BASE | MMX},
        {"pentium iii", {true, CPU_VENDOR_INTEL, 0x0672, BASE | MMX | SSE}, true, 9, BASE | MMX | SSE},
        {"sse, stepping 1", {true, CPU_VENDOR_INTEL, 0x0671, BASE | MMX | SSE}, true, 8, BASE | MMX},
        {"sse, stepping 0", {true, CPU_VENDOR_INTEL, 0x0670, BASE | MMX | SSE}, false, 8, BASE | MMX},
        {"sse rejected by the system",
         {true, CPU_VENDOR_INTEL, 0x0673, BASE | MMX | SSE},
         false,
         8,
         BASE | MMX},
        {"cyrix 6x86", {true, CPU_VENDOR_CYRIX, 0x0521, BASE}, true, 21, BASE},
        {"cyrix mediagx", {true, CPU_VENDOR_CYRIX, 0x0444, BASE}, true, 22, BASE},
        {"cyrix 6x86mx", {true, CPU_VENDOR_CYRIX, 0x0600, BASE | MMX}, true, 23, BASE | MMX},
        {"cyrix gxm", {true, CPU_VENDOR_CYRIX, 0x0540, BASE | MMX}, true, 24, BASE | MMX},
        {"cyrix unknown", {true, CPU_VENDOR_CYRIX, 0x0700, BASE}, true, 0, BASE},
        {"amd 486", {true, CPU_VENDOR_AMD, 0x0400, BASE}, true, 11, BASE},
        {"amd k5 0", {true, CPU_VENDOR_AMD, 0x0501, BASE}, true, 12, BASE},
        {"amd k5 3", {true, CPU_VENDOR_AMD, 0x0530, BASE}, true, 15, BASE},
        {"amd k6", {true, CPU_VENDOR_AMD, 0x0562, BASE | MMX}, true, 16, BASE | MMX},
        {"amd k6-2, 3dnow",
         {true, CPU_VENDOR_AMD, 0x058C, BASE | MMX | CPU_FEATURE_3DNOW},
         true,
         18,
         BASE | MMX | CPU_FEATURE_3DNOW},
        {"amd k6-iii", {true, CPU_VENDOR_AMD, 0x0591, BASE | MMX}, true, 19, BASE | MMX},
        {"amd k7", {true, CPU_VENDOR_AMD, 0x0612, BASE | MMX}, true, 20, BASE | MMX},
        {"amd modern", {true, CPU_VENDOR_AMD, 0x0F00, BASE | MMX}, true, 0, BASE | MMX},
        {"other vendor", {true, CPU_VENDOR_OTHER, 0x0673, BASE | MMX | SSE}, true, 0, CPU_FEATURE_FPU},
    };
    for (const Case& c : cases) {
        const CpuIdentity id = ClassifyCpu(c.facts, c.sseRuns);
        EXPECT_EQ(id.typeCode, c.type) << c.what;
        EXPECT_EQ(id.featureWord, c.features) << c.what;
    }
}

TEST(CpuIdentification, VendorTextsAndNames) {
    EXPECT_EQ(CpuVendorFromText("GenuineIntel"), CPU_VENDOR_INTEL);
    EXPECT_EQ(CpuVendorFromText("CyrixInstead"), CPU_VENDOR_CYRIX);
    EXPECT_EQ(CpuVendorFromText("AuthenticAMD"), CPU_VENDOR_AMD);
    // One wrong letter at the end is enough to miss, so the whole text has to match.
    EXPECT_EQ(CpuVendorFromText("GenuineIntex"), CPU_VENDOR_OTHER);
    EXPECT_STREQ(CpuTypeNameOf(0), "Unknown");
    EXPECT_STREQ(CpuTypeNameOf(9), "Intel Pentium III");
    EXPECT_STREQ(CpuTypeNameOf(23), "Cyrix 6x86MX / M II");
    EXPECT_STREQ(CpuTypeNameOf(24), "Cyrix GXm");
    // 24 is the last code with a name; numbers on either side of the range give Unknown.
    EXPECT_STREQ(CpuTypeNameOf(25), "Unknown");
    EXPECT_STREQ(CpuTypeNameOf(-1), "Unknown");
}

TEST(CpuIdentification, DetectionRunsOnceOnThisMachine) {
    ResetCpuDetection();
    DetectCpu();
    const std::int32_t type = CpuTypeCode;
    const std::uint32_t word = CpuFeatureWord;
    EXPECT_GE(type, 0);
    EXPECT_LE(type, 24);
    EXPECT_NE(word & CPU_FEATURE_FPU, 0u);
    // No classification gives -5, so finding it unchanged shows that the second call returned
    // without detecting again.
    CpuTypeCode = -5;
    DetectCpu(); // later calls do nothing
    EXPECT_EQ(CpuTypeCode, -5);
    CpuTypeCode = type;
#if defined(__x86_64__)
    // CPUID is part of every x86-64 processor, so the answer is fixed on this platform.
    EXPECT_EQ(HasCpuid(), 1);
    EXPECT_FALSE(CpuTypeName().empty());
    if (GetCpuVendor() == CPU_VENDOR_INTEL) {
        EXPECT_NE(word & CPU_FEATURE_SSE, 0u); // every x86-64 Intel part runs SSE
    }
#endif
}
