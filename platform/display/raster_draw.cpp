// Triangle setup and span drawing.
#include "platform/display/raster_internal.h"
#include "platform/display/rasterizer.h"

namespace platform {

void Rasterizer::DrawTriangleList(const void* vertices, uint32_t vertexCount) {
  (void)vertices;
  (void)vertexCount;
}

}  // namespace platform
