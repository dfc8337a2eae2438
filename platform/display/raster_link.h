// The seam between the display layer's objects and the software rasterizer:
// the decoded copy of each texture surface, refreshed on every write, and
// the description of a device's target memory.
#pragma once

#include "platform/display/rasterizer.h"

namespace platform {
class Surface;
}

namespace platform::raster_link {

struct TextureSlot {
    RasterTexture texture;
};

// A decoded copy for a new texture surface.
TextureSlot* CreateTexture(Surface& surface);
void DestroyTexture(TextureSlot* slot);
// Decodes the surface's pixels again (compressed layouts sample as white).
void RefreshTexture(TextureSlot* slot, Surface& surface);

// The rasterizer's layout of a colour or depth surface; false when it has
// none.
bool ColourFormatOf(const Surface& surface, ColourFormat* format);
bool DepthFormatOf(const Surface& surface, DepthFormat* format);
// The target memory of a colour surface and its depth surface (may be null).
RasterTarget MakeTarget(Surface& colour, Surface* depth);

} // namespace platform::raster_link
