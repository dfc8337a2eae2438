// Texture slots of the rasterizer and target descriptions of surfaces.
#include "platform/display/raster_link.h"

#include "platform/display/pixel_ops.h"
#include "platform/display/surface.h"

namespace platform::raster_link {

namespace {

// Matches a plain RGB layout exactly: bit count and every mask must agree, and FourCC or
// palette-indexed formats fail even if their masks happen to fit.
bool Masks(const PixelFormatDesc& f, std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
           std::uint32_t a) {
    // The alpha mask counts only when a flag declares alpha. A 16-bit 0x7C00/0x3E0/0x1F format
    // with alphaMask 0x8000 but no alpha flag compares as 0, so it is taken as R5G5B5 and not
    // A1R5G5B5.
    const std::uint32_t alpha = (f.flags & (pf::AlphaPixels | pf::Alpha)) ? f.alphaMask : 0;
    return (f.flags & pf::Rgb) && !(f.flags & (pf::FourCC | pf::AnyPaletteIndexed)) && f.bitCount == bits &&
           f.redMask == r && f.greenMask == g && f.blueMask == b && alpha == a;
}

// On false, *out is left unwritten, so the result must be tested before the format is read.
bool TexelFormatOf(const PixelFormatDesc& f, TexelFormat* out) {
    if (Masks(f, 16, 0xF800, 0x7E0, 0x1F, 0))
        *out = TexelFormat::R5G6B5;
    else if (Masks(f, 16, 0x7C00, 0x3E0, 0x1F, 0))
        *out = TexelFormat::R5G5B5;
    else if (Masks(f, 16, 0x7C00, 0x3E0, 0x1F, 0x8000))
        *out = TexelFormat::A1R5G5B5;
    else if (Masks(f, 16, 0xF00, 0xF0, 0xF, 0xF000))
        *out = TexelFormat::A4R4G4B4;
    else if (Masks(f, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000))
        *out = TexelFormat::A8R8G8B8;
    else
        return false;
    return true;
}

} // namespace

// The caller owns the returned slot and gives it back through DestroyTexture.
TextureSlot* CreateTexture(Surface& surface) {
    auto* slot = new TextureSlot();
    RefreshTexture(slot, surface);
    return slot;
}

void DestroyTexture(TextureSlot* slot) {
    delete slot;
}

// Reloads an existing slot in place, so pointers to the slot stay valid; a null slot is ignored.
void RefreshTexture(TextureSlot* slot, Surface& surface) {
    if (!slot) return;
    RasterTexture& t = slot->texture;
    const PixelFormatDesc& f = surface.Format();
    const int w = int(surface.Width()), h = int(surface.Height());
    TexelFormat format;
    if (TexelFormatOf(f, &format)) {
        t.Decode(surface.Bits(), surface.Pitch(), format, w, h);
        return;
    }
    if (!pixels::HasColorChannels(f)) {
        t.Decode(nullptr, 0, TexelFormat::A8R8G8B8, 0, 0); // samples as no texture
        return;
    }
    // Any other colour layout goes through the mask codec.
    const pixels::Codec codec(f);
    const std::uint32_t bytes = pixels::BytesPerPixel(f);
    // Texels are stored without row padding, so (x, y) lands at y * w + x: with w = 100, texel (3,
    // 2) is entry 203. The source rows are stepped by pitch instead, which may exceed the pixel
    // bytes.
    t.width = w;
    t.height = h;
    t.texels.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = surface.Bits() + std::size_t(y) * surface.Pitch();
        for (int x = 0; x < w; ++x)
            t.texels[std::size_t(y) * w + x] =
                codec.ToArgb(pixels::ReadPixel(row + std::size_t(x) * bytes, bytes));
    }
}

bool ColourFormatOf(const Surface& surface, ColourFormat* format) {
    const PixelFormatDesc& f = surface.Format();
    if (Masks(f, 16, 0xF800, 0x7E0, 0x1F, 0))
        *format = ColourFormat::R5G6B5;
    else if (Masks(f, 16, 0x7C00, 0x3E0, 0x1F, 0))
        *format = ColourFormat::X1R5G5B5;
    else
        return false;
    return true;
}

// Accepts only depth that fills the whole 16 or 32 bits, tested through greenMask; a 24-bit mask
// in a 32-bit pixel is refused, as is stencil.
bool DepthFormatOf(const Surface& surface, DepthFormat* format) {
    const PixelFormatDesc& f = surface.Format();
    if (!(f.flags & pf::ZBuffer) || (f.flags & pf::StencilBuffer)) return false;
    if (f.bitCount == 16 && f.greenMask == 0xFFFF)
        *format = DepthFormat::D16;
    else if (f.bitCount == 32 && f.greenMask == 0xFFFFFFFF)
        *format = DepthFormat::D32;
    else
        return false;
    return true;
}

// The target holds raw pointers into both surfaces, so it must not be used after their pixel
// memory goes away.
RasterTarget MakeTarget(Surface& colour, Surface* depth) {
    RasterTarget t;
    ColourFormatOf(colour, &t.format);
    t.colour = colour.Bits();
    t.colourPitch = colour.Pitch();
    t.width = int(colour.Width());
    t.height = int(colour.Height());
    DepthFormat df;
    // Depth may be larger than colour but not smaller, because the row helpers do no bounds
    // checks: a 640x400 depth surface is not attached to 640x480 colour. The format test comes
    // first, so df is set before it is used.
    if (depth && DepthFormatOf(*depth, &df) && depth->Width() >= colour.Width() &&
        depth->Height() >= colour.Height()) {
        t.depth = depth->Bits();
        t.depthPitch = depth->Pitch();
        t.depthFormat = df;
    }
    return t;
}

} // namespace platform::raster_link
