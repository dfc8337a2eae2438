/*
 * Measures and draws byte strings with the font selected in a device context. Each text call finds
 * the current font, realises it if needed, and walks the string through one shared loop, so
 * measuring and drawing agree on glyphs, advances and justification. TextOut fills the background,
 * blends each glyph's coverage through PixelBlender, then draws the underline. Colours, modes and
 * justification live in the device context and stay in force until a setter changes them.
 */
#include "platform/text/device_text.h"

#include <algorithm>
#include <utility>

#include "platform/display/pixel_ops.h"
#include "platform/text/code_page.h"
#include "platform/text/font_face.h"

namespace platform {

using namespace text_internal;

namespace {

// Each step of a run: its glyph and whether it is a break character.
template <typename Step>
void ForEachChar(RealizedFont& font, const char* text, std::int32_t count, Step&& step) {
    if (!IsDoubleByteCodePage(font.codePage)) {
        for (std::int32_t i = 0; i < count; ++i) {
            const auto byte = static_cast<std::uint8_t>(text[i]);
            step(font.ByteGlyph(byte), byte == 32);
        }
        return;
    }
    // Double-byte text is stepped by decoded length. The bytes left are passed along, so a lead
    // byte in last place counts as one character and nothing past the run is read.
    std::int32_t i = 0;
    while (i < count) {
        const DecodedChar d = DecodeChar(font.codePage, text + i, std::size_t(count - i));
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (d.length == 1)
            step(font.ByteGlyph(byte), byte == 32);
        else
            step(font.CharGlyph(d.code), false);
        i += static_cast<std::int32_t>(d.length);
    }
}

// Justification share of the k-th break character of a run.
std::int32_t JustifyShare(const DeviceContext& dc, std::int32_t k) {
    if (dc.justifyCount <= 0) return 0;
    // Division truncates toward zero, so the remainder has the sign of extra and is handed out one
    // pixel at a time. Extra 7 over 3 breaks gives 3, 2, 2; extra -7 gives -3, -2, -2.
    const std::int32_t q = dc.justifyExtra / dc.justifyCount;
    const std::int32_t r = dc.justifyExtra % dc.justifyCount;
    if (k < dc.justifyCount && k < (r < 0 ? -r : r)) return q + (r < 0 ? -1 : 1);
    return q;
}

// Must add the same advances and shares as the pen in TextOut, because the background and
// underline are sized from this width.
std::int32_t RunWidth(const DeviceContext& dc, RealizedFont& font, const char* text, std::int32_t count) {
    std::int32_t width = 0, breaks = 0;
    ForEachChar(font, text, count, [&](const Glyph& g, bool isBreak) {
        width += g.advance;
        if (isBreak) width += JustifyShare(dc, breaks++);
    });
    return width;
}

// Writes colour channels through a pixel layout and keeps every other bit.
class PixelBlender {
  public:
    explicit PixelBlender(const PixelFormatDesc& format) : bytes_(pixels::BytesPerPixel(format)) {
        channels_[0] = pixels::MakeChannel(format.redMask);
        channels_[1] = pixels::MakeChannel(format.greenMask);
        channels_[2] = pixels::MakeChannel(format.blueMask);
        colourMask_ = format.redMask | format.greenMask | format.blueMask;
        // Tables from each channel value to its 8-bit equivalent, built once per blender so that
        // blending a pixel needs only a lookup. Channels wider than 8 bits get no table.
        for (int i = 0; i < 3; ++i)
            if (channels_[i].bits <= 8)
                for (std::uint32_t v = 0; v < (1u << channels_[i].bits); ++v)
                    widen_[i][v] = static_cast<std::uint8_t>(Widen(v, channels_[i].bits));
        narrowOnly_ = true;
        for (int i = 0; i < 3; ++i) {
            narrowOnly_ = narrowOnly_ && channels_[i].bits <= 8;
            // Bits to drop when going back from 8: 3 for a five-bit channel, 8 for an absent one,
            // which leaves zero.
            narrow_[i] = channels_[i].bits <= 8 ? 8 - channels_[i].bits : 0;
        }
    }
    // Has to hold before any pixel is touched: reads and writes handle 1 to 4 bytes, and a format
    // without colour masks has nothing to blend into.
    bool Usable() const { return bytes_ >= 1 && bytes_ <= 4 && colourMask_ != 0; }
    std::uint32_t Bytes() const { return bytes_; }

    // coverage 0..255 of colour (r, g, b) over the pixel.
    void Blend(std::uint8_t* p, const std::uint8_t rgb[3], std::uint32_t coverage) const {
        const std::uint32_t old = pixels::ReadPixel(p, bytes_);
        pixels::WritePixel(p, bytes_, Mix(old, rgb, coverage));
    }

    // One row of coverage blended at dst (bytes of B per pixel).
    template <std::uint32_t B>
    void BlendRow(std::uint8_t* dst, const std::uint8_t* coverage, std::int32_t count,
                  const std::uint8_t rgb[3]) const {
        // At full coverage the old colour has weight 0, so the result is the same for each pixel
        // and is worked out once per row. Bits outside the colour masks are zero here and come
        // from the old pixel.
        const std::uint32_t solid = Mix(0, rgb, 255);
        for (std::int32_t i = 0; i < count; ++i, dst += B) {
            const std::uint32_t c = coverage[i];
            if (!c) continue;
            const std::uint32_t old = pixels::ReadPixel(dst, B);
            pixels::WritePixel(dst, B, c == 255 ? (old & ~colourMask_) | solid : Mix(old, rgb, c));
        }
    }

    std::uint32_t Mix(std::uint32_t old, const std::uint8_t rgb[3], std::uint32_t coverage) const {
        std::uint32_t out = old & ~colourMask_;
        if (narrowOnly_) {
            // Channels of 8 bits or fewer (every layout the game draws text into).
            const std::uint32_t rest = 255 - coverage;
            for (int i = 0; i < 3; ++i) {
                const std::uint32_t v = (old & channels_[i].mask) >> channels_[i].shift;
                // Weighted sum of new and old, rounded by the 128 and divided by 255 through
                // shifts. Colour 255 at coverage 128 over 0 gives 32768, then 128, which a
                // five-bit channel stores as 16.
                const std::uint32_t t = rgb[i] * coverage + widen_[i][v] * rest + 128;
                out |= (((t + (t >> 8)) >> 8) >> narrow_[i]) << channels_[i].shift;
            }
            return out;
        }
        for (int i = 0; i < 3; ++i) {
            const pixels::Channel& ch = channels_[i];
            const std::uint32_t v = (old & ch.mask) >> ch.shift;
            // Channels wider than 8 bits are blended on their top 8 bits; Narrow then shifts the
            // result back up with zero low bits.
            const std::uint32_t d = ch.bits <= 8 ? widen_[i][v] : v >> (ch.bits - 8);
            const std::uint32_t t = rgb[i] * coverage + d * (255 - coverage) + 128;
            const std::uint32_t mixed = (t + (t >> 8)) >> 8; // rounded division by 255
            out |= (Narrow(mixed, ch.bits) << ch.shift) & ch.mask;
        }
        return out;
    }

  private:
    // Repeats the bit pattern down to bit 0, so that a full channel becomes a full byte. Five-bit
    // 31 gives 248 from the first pass and 7 from the second, together 255; a plain shift would
    // stop at 248.
    static std::uint32_t Widen(std::uint32_t v, std::uint32_t bits) {
        if (bits == 0) return 0;
        if (bits >= 8) return v >> (bits - 8);
        std::uint32_t r = 0;
        for (int shift = 8 - int(bits); shift > -int(bits); shift -= int(bits))
            r |= shift >= 0 ? v << shift : v >> -shift;
        return r & 0xFF;
    }
    static std::uint32_t Narrow(std::uint32_t v8, std::uint32_t bits) {
        if (bits >= 8) return v8 << (bits - 8);
        return v8 >> (8 - bits);
    }
    std::uint32_t bytes_;
    pixels::Channel channels_[3];
    std::uint32_t colourMask_ = 0;
    std::uint8_t widen_[3][256] = {};
    std::uint32_t narrow_[3] = {};
    bool narrowOnly_ = false;
};

// The order red, green, blue must match the channel order of PixelBlender. 0x0000FF gives 255, 0,
// 0.
void SplitColour(std::uint32_t colorRef, std::uint8_t rgb[3]) {
    rgb[0] = static_cast<std::uint8_t>(colorRef & 0xFF);
    rgb[1] = static_cast<std::uint8_t>((colorRef >> 8) & 0xFF);
    rgb[2] = static_cast<std::uint8_t>((colorRef >> 16) & 0xFF);
}

// Fills a rectangle, clipped to the surface.
void FillRect(const DeviceContext& dc, const PixelBlender& blender, std::int32_t x0, std::int32_t y0,
              std::int32_t x1, std::int32_t y1, const std::uint8_t rgb[3]) {
    // Clipping comes before any address is formed. A rectangle wholly outside ends with its start
    // at or past its end, and the loops do nothing.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, static_cast<std::int32_t>(dc.width));
    y1 = std::min(y1, static_cast<std::int32_t>(dc.height));
    for (std::int32_t y = y0; y < y1; ++y) {
        std::uint8_t* row = dc.bits + std::ptrdiff_t(y) * dc.pitch;
        for (std::int32_t x = x0; x < x1; ++x)
            blender.Blend(row + std::size_t(x) * blender.Bytes(), rgb, 255);
    }
}

} // namespace

// The selected font may have been deleted meanwhile. Its pointer is only looked up in the set of
// live fonts and not followed, and the stock font takes its place.
Font* CurrentFont(const DeviceContext* dc) {
    if (!dc || !IsLiveFont(dc->font)) return StockFont();
    return dc->font;
}

Font* SelectFont(DeviceContext* dc, Font* font) {
    if (!dc) return nullptr;
    Font* previous = CurrentFont(dc);
    dc->font = IsLiveFont(font) ? font : nullptr;
    // Choosing and sizing the face happens here, so later measuring and drawing find it cached.
    Realize(CurrentFont(dc));
    return previous;
}

bool GetTextMetrics(DeviceContext* dc, TextMetrics* metrics) {
    if (!dc || !metrics) return false;
    *metrics = Realize(CurrentFont(dc)).metrics;
    return true;
}

bool GetTextExtent(DeviceContext* dc, const char* text, std::int32_t count, TextSize* size) {
    // Null text is accepted with a count of 0; the width is then 0 and the height still that of
    // the cell.
    if (!dc || !size || count < 0 || (count > 0 && !text)) return false;
    RealizedFont& font = Realize(CurrentFont(dc));
    size->cx = RunWidth(*dc, font, text, count);
    size->cy = font.metrics.height;
    return true;
}

bool GetCharAbcWidths(DeviceContext* dc, std::uint32_t first, std::uint32_t last, AbcWidth* widths) {
    // The caller's array needs last - first + 1 entries: 65 to 90 fills 26, with entry 0 for byte
    // 65. The limit of 255 also keeps the byte conversion below exact.
    if (!dc || !widths || first > last || last > 255) return false;
    RealizedFont& font = Realize(CurrentFont(dc));
    for (std::uint32_t c = first; c <= last; ++c)
        widths[c - first] = font.ByteGlyph(static_cast<std::uint8_t>(c)).abc;
    return true;
}

bool SetTextJustification(DeviceContext* dc, std::int32_t extra, std::int32_t count) {
    if (!dc) return false;
    if (count <= 0) extra = count = 0;
    dc->justifyExtra = extra;
    dc->justifyCount = count;
    return true;
}

std::uint32_t SetTextColor(DeviceContext* dc, std::uint32_t color) {
    // All bits set cannot be mistaken for a colour stored here, since those are cut to 24 bits.
    if (!dc) return 0xFFFFFFFF;
    return std::exchange(dc->textColor, color & 0xFFFFFF);
}
std::uint32_t GetTextColor(const DeviceContext* dc) {
    return dc ? dc->textColor : 0xFFFFFFFF;
}

std::uint32_t SetBkColor(DeviceContext* dc, std::uint32_t color) {
    if (!dc) return 0xFFFFFFFF;
    return std::exchange(dc->backgroundColor, color & 0xFFFFFF);
}
std::uint32_t GetBkColor(const DeviceContext* dc) {
    return dc ? dc->backgroundColor : 0xFFFFFFFF;
}

std::int32_t SetBkMode(DeviceContext* dc, std::int32_t mode) {
    // 0 is neither of the two modes, so it can report failure; an unknown mode leaves the context
    // as it was.
    if (!dc || (mode != bk_mode::Transparent && mode != bk_mode::Opaque)) return 0;
    const std::int32_t previous = GetBkMode(dc);
    dc->transparentBackground = mode == bk_mode::Transparent;
    return previous;
}
std::int32_t GetBkMode(const DeviceContext* dc) {
    if (!dc) return 0;
    return dc->transparentBackground ? bk_mode::Transparent : bk_mode::Opaque;
}

std::uint32_t SetTextAlign(DeviceContext* dc, std::uint32_t align) {
    if (!dc) return 0xFFFFFFFF;
    return std::exchange(dc->textAlign, align);
}
std::uint32_t GetTextAlign(const DeviceContext* dc) {
    return dc ? dc->textAlign : 0xFFFFFFFF;
}

std::int32_t SetMapMode(DeviceContext* dc, std::int32_t mode) {
    if (!dc || mode <= 0) return 0;
    if (mode != map_mode::Text) Trace("map mode " + std::to_string(mode) + " is drawn in pixels");
    return std::exchange(dc->mapMode, mode);
}
std::int32_t GetMapMode(const DeviceContext* dc) {
    return dc ? dc->mapMode : 0;
}

bool TextOut(DeviceContext* dc, std::int32_t x, std::int32_t y, const char* text, std::int32_t count) {
    if (!dc || count < 0 || (count > 0 && !text)) return false;
    RealizedFont& font = Realize(CurrentFont(dc));
    // Without pixels or characters the call succeeds with nothing drawn, though the font has been
    // realised.
    if (!dc->bits || count == 0) return true;
    const PixelBlender blender(dc->format);
    if (!blender.Usable()) return false;
    const TextMetrics& m = font.metrics;
    const std::int32_t width = RunWidth(*dc, font, text, count);
    std::uint8_t rgb[3];
    // The background goes first, since it would wipe out glyphs already drawn. It covers the
    // summed advances, not the ink, so a glyph that overhangs its advance can reach beyond it.
    if (!dc->transparentBackground) {
        SplitColour(dc->backgroundColor, rgb);
        FillRect(*dc, blender, x, y, x + width, y + m.height, rgb);
    }
    // The same array now holds the text colour, used by both the glyphs and the underline.
    SplitColour(dc->textColor, rgb);
    const std::int32_t baseline = y + m.ascent;
    const auto w = static_cast<std::int32_t>(dc->width), h = static_cast<std::int32_t>(dc->height);
    std::int32_t pen = x, breaks = 0;
    ForEachChar(font, text, count, [&](const Glyph& g, bool isBreak) {
        // Moves from the pen to the bitmap's corner: left is the offset from the pen, top the
        // height of the first row above the baseline.
        const std::int32_t gx = pen + g.left, gy = baseline - g.top;
        // The visible part of the glyph, in its own columns and rows. A glyph 8 wide at x -3 on a
        // surface 100 wide keeps columns 3 to 7, which land on x 0 to 4. One fully outside gets an
        // empty or negative range, and the loops skip it.
        const std::int32_t cx0 = std::max(0, -gx), cx1 = std::min(g.width, w - gx);
        const std::int32_t cy0 = std::max(0, -gy), cy1 = std::min(g.rows, h - gy);
        // A glyph of a damaged font may have a size without coverage: nothing is drawn.
        const bool covered =
            g.width > 0 && g.rows > 0 && g.coverage.size() >= std::size_t(g.width) * std::size_t(g.rows);
        for (std::int32_t row = cy0; covered && row < cy1; ++row) {
            const std::uint8_t* cov = g.coverage.data() + std::ptrdiff_t(row) * g.width;
            std::uint8_t* dst = dc->bits + std::ptrdiff_t(gy + row) * dc->pitch;
            std::uint8_t* first = dst + std::size_t(gx + cx0) * blender.Bytes();
            // Two and four byte pixels use row loops with the size fixed at compile time; the
            // other sizes go pixel by pixel with the same result.
            switch (blender.Bytes()) {
            case 2:
                blender.BlendRow<2>(first, cov + cx0, cx1 - cx0, rgb);
                break;
            case 4:
                blender.BlendRow<4>(first, cov + cx0, cx1 - cx0, rgb);
                break;
            default:
                for (std::int32_t col = cx0; col < cx1; ++col)
                    if (cov[col]) blender.Blend(dst + std::size_t(gx + col) * blender.Bytes(), rgb, cov[col]);
                break;
            }
        }
        // The pen moves for blank and clipped glyphs too, so those after them keep their place.
        pen += g.advance;
        if (isBreak) pen += JustifyShare(*dc, breaks++);
    });
    if (font.underline)
        FillRect(*dc, blender, x, y + font.underlineTop, x + width,
                 y + font.underlineTop + font.underlineThickness, rgb);
    return true;
}

} // namespace platform
