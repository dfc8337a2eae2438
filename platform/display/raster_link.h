// The seam between the display layer's objects and the software rasterizer:
// the decoded copy of each texture surface, refreshed on every write.
#pragma once

namespace platform {
class Surface;
}

namespace platform::raster_link {

struct TextureSlot;

// A decoded copy for a new texture surface (may be null).
TextureSlot* CreateTexture(Surface& surface);
void DestroyTexture(TextureSlot* slot);
// Decodes the surface's pixels again.
void RefreshTexture(TextureSlot* slot, Surface& surface);

}  // namespace platform::raster_link
