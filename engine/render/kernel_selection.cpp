// Which kernel family the pipeline runs, the state the families share, and the estimate models.
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/render/kernel_common.h"
#include "engine/render/pipeline_kernels.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#define ZARNGEN_SELECTION_SSE2 1
#endif

namespace Zarngen {

// One word for the whole process, not one for each pipeline or family. Its bits describe the node
// and camera handled last, so they must be cleared before another node is placed; the reset
// members and the child pipelines do that.
uint32_t KernelStateWord = 0;

namespace {

// Null means no override. A table set here outranks any family choice, including the one made from
// the environment.
const PipelineKernels* g_tableOverride = nullptr;
bool g_prepared = false;
// The family below has a meaning only while this is true; clearing the override leaves the old
// value in place, unread.
bool g_hasFamilyOverride = false;
KernelFamily g_familyOverride = KernelFamily::Reference;

} // namespace

// Each macro level repeats the one below it four times, so ROW64(64) yields rows 64 to 127 in
// order. Row 5, for example, is 1, 0, 1, 0, 0, 0, 0, 0. The argument is bracketed throughout
// because it arrives as a sum such as (64) + 16.
const uint8_t ByteToBitsTable[256][8] = {
#define ZARNGEN_ROW(m)                                                                                       \
    {                                                                                                        \
        uint8_t((m)&1), uint8_t(((m) >> 1) & 1), uint8_t(((m) >> 2) & 1), uint8_t(((m) >> 3) & 1),           \
            uint8_t(((m) >> 4) & 1), uint8_t(((m) >> 5) & 1), uint8_t(((m) >> 6) & 1),                       \
            uint8_t(((m) >> 7) & 1)                                                                          \
    }
#define ZARNGEN_ROW4(m) ZARNGEN_ROW(m), ZARNGEN_ROW((m) + 1), ZARNGEN_ROW((m) + 2), ZARNGEN_ROW((m) + 3)
#define ZARNGEN_ROW16(m) ZARNGEN_ROW4(m), ZARNGEN_ROW4((m) + 4), ZARNGEN_ROW4((m) + 8), ZARNGEN_ROW4((m) + 12)
#define ZARNGEN_ROW64(m)                                                                                     \
    ZARNGEN_ROW16(m), ZARNGEN_ROW16((m) + 16), ZARNGEN_ROW16((m) + 32), ZARNGEN_ROW16((m) + 48)
    ZARNGEN_ROW64(0),
    ZARNGEN_ROW64(64),
    ZARNGEN_ROW64(128),
    ZARNGEN_ROW64(192),
#undef ZARNGEN_ROW64
#undef ZARNGEN_ROW16
#undef ZARNGEN_ROW4
#undef ZARNGEN_ROW
};

float ReciprocalEstimate3DNow(float x) {
    // The quotient is rounded twice, first to float by the division and then to 14 fraction bits.
    return kernels::RoundFraction(1.0f / x, 14);
}

float ReciprocalSqrtEstimate3DNow(float x) {
    // Both zeros compare equal to 0.0f, so -0 comes here too and gives minus infinity. Returning
    // early keeps the infinity out of RoundFraction.
    if (x == 0.0f) return std::bit_cast<float>(std::bit_cast<uint32_t>(1.0f / x)); // infinity of the sign
    // Root and division run in double, so the only roundings that matter are the narrowing to
    // float and the cut to 15 bits.
    return kernels::RoundFraction(float(1.0 / std::sqrt(double(x))), 15);
}

float ReciprocalEstimateSse(float x) {
#ifdef ZARNGEN_SELECTION_SSE2
    return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
#else
    return kernels::RoundFraction(1.0f / x, 11);
#endif
}

float ReciprocalSqrtEstimateSse(float x) {
#ifdef ZARNGEN_SELECTION_SSE2
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#else
    // RSQRTSS also answers a zero with the infinity of its sign, so both branches of the #if agree
    // here.
    if (x == 0.0f) return 1.0f / x;
    return kernels::RoundFraction(float(1.0 / std::sqrt(double(x))), 11);
#endif
}

void PrepareKernelFamilies() {
    if (g_prepared) return;
    // Set before the lookup, so an absent or unknown name is not looked up again either.
    g_prepared = true;
    if (g_hasFamilyOverride) return; // set in code before the first pipeline
    const char* text = std::getenv("BRASK_KERNELS");
    if (!text) return;
    struct Name {
        const char* text;
        KernelFamily family;
    };
    // The comparison is exact and case-sensitive: "sse" selects a family, while "SSE" matches
    // nothing and leaves the default choice.
    static const Name names[] = {{"reference", KernelFamily::Reference},
                                 {"x87", KernelFamily::X87},
                                 {"3dnow", KernelFamily::ThreeDNow},
                                 {"sse", KernelFamily::Sse}};
    for (const Name& n : names)
        if (std::strcmp(text, n.text) == 0) {
            g_hasFamilyOverride = true;
            g_familyOverride = n.family;
        }
}

bool KernelFamilyOverride(KernelFamily& family) {
    // The caller's variable is written only when the answer is true; otherwise it keeps what it
    // held.
    if (g_hasFamilyOverride) family = g_familyOverride;
    return g_hasFamilyOverride;
}

void SetKernelFamilyOverride(const KernelFamily* family) {
    // The family is copied, so the pointer need not outlive the call. A null passed before
    // PrepareKernelFamilies does not stop the environment from being read.
    g_hasFamilyOverride = family != nullptr;
    if (family) g_familyOverride = *family;
}

const PipelineKernels& KernelsOf(KernelFamily family) {
    switch (family) {
    case KernelFamily::X87:
        return X87Kernels;
    case KernelFamily::ThreeDNow:
        return ThreeDNowKernels;
    case KernelFamily::Sse:
        return SseKernels;
    // A value outside the enumeration also ends here, so the caller gets a valid table whatever it
    // passes.
    case KernelFamily::Reference:
    default:
        return ReferenceKernels;
    }
}

// The processor's feature word is not consulted: on today's processors its 3DNow! and SSE bits would
// pick a family by accident. x86-64 always has SSE2; other processors run the reference family.
KernelFamily KernelFamilyFor(uint32_t) {
    // Left uninitialised on purpose: it is read only after KernelFamilyOverride has reported true
    // and filled it.
    KernelFamily forced;
    if (KernelFamilyOverride(forced)) return forced;
#ifdef ZARNGEN_SELECTION_SSE2
    return KernelFamily::Sse;
#else
    return KernelFamily::Reference;
#endif
}

const PipelineKernels& KernelsFor(uint32_t featureWord) {
    if (g_tableOverride) return *g_tableOverride;
    return KernelsOf(KernelFamilyFor(featureWord));
}

void SetKernelsOverride(const PipelineKernels* kernels) {
    // Only the pointer is kept, so the table must stay alive until another one or null replaces
    // it.
    g_tableOverride = kernels;
}

} // namespace Zarngen
