// The vector span kernels compiled for AVX2, chosen at run time on machines
// that have it. The target pragma covers only the kernels (internal
// linkage): headers included before it, the standard library's among them,
// stay baseline code.
#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/display/raster_internal.h"
#include "platform/display/raster_span.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)

#pragma GCC push_options
#pragma GCC target("avx2")
#define RASTER_AVX2 1
#include "platform/display/raster_span_vector.h"
#pragma GCC pop_options

namespace platform::raster {
SpanFn VectorSpanAvx2(unsigned flags) {
    return TABLE[flags % (F_COUNT / 2)];
}
} // namespace platform::raster

#else

namespace platform::raster {
SpanFn VectorSpanAvx2(unsigned) {
    return nullptr;
}
} // namespace platform::raster

#endif
