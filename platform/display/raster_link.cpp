// Texture slots of the rasterizer for texture surfaces.
#include "platform/display/raster_link.h"

#include "platform/display/surface.h"

namespace platform::raster_link {

struct TextureSlot {
  std::uint32_t serial = 0;
};

TextureSlot* CreateTexture(Surface& surface) {
  auto* slot = new TextureSlot();
  RefreshTexture(slot, surface);
  return slot;
}

void DestroyTexture(TextureSlot* slot) { delete slot; }

void RefreshTexture(TextureSlot* slot, Surface& surface) {
  if (slot) slot->serial = surface.WriteSerial();
}

}  // namespace platform::raster_link
