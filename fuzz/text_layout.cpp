// Fuzzes the text layout library: the first bytes choose the character set,
// the alignments, the switches and the box; the rest is the text, laid out
// over a device context that measures every byte at its own width.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "frontend/text/text_layout.h"

using namespace Zarngen;

namespace {

// Runs CTextLayout on settings taken from the first four input bytes and on text taken from the
// rest. FixedWidthDevice answers its measuring calls by arithmetic on the byte values, so a given
// text measures the same on every run. The entry point fills the layout, selects the font on the
// device and then draws. The device, the layout and the zone list are locals, built anew for each
// input.
class FixedWidthDevice final : public CTextDevice {
  public:
    std::uint8_t charSet = 0;
    // Like the other setters built on std::exchange, this returns the previous value, so a caller
    // can put it back afterwards.
    platform::Font* SelectFont(platform::Font* f) override { return std::exchange(font_, f); }
    bool GetTextMetrics(platform::TextMetrics* m) override {
        *m = platform::TextMetrics{};
        m->height = 13;
        m->charSet = charSet;
        return true;
    }
    bool GetTextExtent(const char* text, std::int32_t count, platform::TextSize* size) override {
        size->cx = 0;
        // A byte is 3 plus its low three bits wide, from 3 to 10: 'A' (0x41) measures 4.
        for (std::int32_t i = 0; i < count; ++i)
            size->cx += 3 + (static_cast<std::uint8_t>(text[i]) & 7);
        size->cy = 13;
        return true;
    }
    bool GetCharAbcWidths(std::uint32_t first, std::uint32_t last, platform::AbcWidth* out) override {
        // The range includes last, so out needs last - first + 1 entries. The three parts add up
        // to the GetTextExtent width: for 'A', 0 + 6 - 2 = 4.
        for (std::uint32_t c = first; c <= last; ++c)
            out[c - first] = {0, 3 + (c & 7) + 2, -2};
        return true;
    }
    bool SetTextJustification(std::int32_t, std::int32_t) override { return true; }
    std::uint32_t SetTextColor(std::uint32_t c) override { return std::exchange(color_, c); }
    std::uint32_t GetTextColor() override { return color_; }
    std::uint32_t SetBkColor(std::uint32_t c) override { return std::exchange(bk_, c); }
    std::uint32_t GetBkColor() override { return bk_; }
    std::int32_t SetBkMode(std::int32_t m) override { return std::exchange(mode_, m); }
    std::int32_t GetBkMode() override { return mode_; }
    std::uint32_t SetTextAlign(std::uint32_t a) override { return std::exchange(align_, a); }
    std::uint32_t GetTextAlign() override { return align_; }
    std::int32_t SetMapMode(std::int32_t m) override { return std::exchange(map_, m); }
    std::int32_t GetMapMode() override { return map_; }
    bool TextOut(std::int32_t, std::int32_t, const char* text, std::int32_t count) override {
        // Touch every byte handed out.
        for (std::int32_t i = 0; i < count; ++i)
            sum_ += static_cast<std::uint8_t>(text[i]);
        return true;
    }

  private:
    platform::Font* font_ = nullptr;
    std::uint32_t color_ = 0, bk_ = 0, align_ = 0, sum_ = 0;
    std::int32_t mode_ = 2, map_ = 1;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The four setting bytes must be there before data + 4 is formed; exactly four leave an empty
    // text.
    if (size < 4) return 0;
    static const std::uint8_t charSets[] = {0, 128, 129, 134, 136};
    FixedWidthDevice dc;
    dc.charSet = charSets[data[0] % 5];
    CTextLayout layout;
    // The remainder by 5 chose the character set and the quotient chooses this, so one byte varies
    // both: 13 gives entry 3 and type 2.
    layout.font.scriptType = (data[0] / 5) % 7;
    layout.hAlign = data[1] & 3;
    layout.vAlign = (data[1] >> 2) & 3;
    layout.breakInsideWords = data[1] & 0x10;
    layout.clipLastLine = data[1] & 0x20;
    layout.testMargins = data[1] & 0x40;
    layout.draw = !(data[1] & 0x80);
    // The added 1 keeps the box from being empty when the byte is 0.
    layout.boxRight = 1 + data[2];
    layout.boxBottom = 1 + data[3] * 2;
    // data[3] also sets the box height and the line spacing: 10 gives bottom 21, margin 2 and
    // spacing 60.
    layout.marginLeft = data[3] & 7;
    layout.tabStops = {data[2] / 3, data[2] / 2};
    layout.lineSpacing = 50 + (data[3] & 0x7F);
    // The text has no terminator of its own: the layout must stop at its length.
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    layout.text = text.data();
    layout.textLength = static_cast<std::int32_t>(text.size());
    layout.font.Select(dc, nullptr);
    CTextZoneList zones;
    layout.DrawOnDC(dc, &zones);
    return 0;
}
