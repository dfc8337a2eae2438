// The vector span kernels for SSE2, the baseline of x86-64.
#include "platform/display/raster_span.h"

#if defined(__SSE2__)

#include "platform/display/raster_span_vector.h"

namespace platform::raster {

SpanFn VectorSpan(unsigned flags) {
    // The remainder drops F_REPEAT, the top bit: flags 129 use entry 1.
    return TABLE[flags % (F_COUNT / 2)];
}

// Must run before a vector kernel draws with this context, since DrawRowsSse reads the kinds and
// the program from it.
void PrepareVectorSpans(DrawContext& c, unsigned flags) {
    const StageKinds k0 = KindsOf(c.stage[0]), k1 = KindsOf(c.stage[1]);
    c.stageKind[0][0] = k0.colour;
    c.stageKind[0][1] = k0.alpha;
    c.stageKind[0][2] = k0.same ? 1 : 0;
    c.stageKind[1][0] = k1.colour;
    c.stageKind[1][1] = k1.alpha;
    c.stageKind[1][2] = k1.same ? 1 : 0;
    // Without a texture on stage 0 its texels read as white, which can allow a simpler program.
    c.program = ProgramOf(c.stageCount, k0, k1, (flags & F_TEX0) != 0);
}

} // namespace platform::raster

#else

namespace platform::raster {
SpanFn VectorSpan(unsigned) {
    return nullptr;
}
void PrepareVectorSpans(DrawContext&, unsigned) {}
} // namespace platform::raster

#endif
