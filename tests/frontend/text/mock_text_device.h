// A device context that measures every byte at a fixed width (or a width
// set per byte) and records what is drawn.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frontend/text/text_device.h"

namespace Zarngen::test {

// Stands in for a real device context so that text layout can be tested with predictable numbers.
// Measuring depends only on the width tables and the fixed height; the selected font and the
// justification are stored but change no result. The setters keep the current state and TextOut
// copies that state into outputs, so a test can see what was in force at each call. Tests fill the
// public fields before the layout uses the device.
class CMockTextDevice final : public CTextDevice {
  public:
    struct Output {
        std::int32_t x, y;
        std::string text;
        std::int32_t extra, spaces; // justification in force
        std::uint32_t color, background;
        std::int32_t bkMode;
    };

    std::int32_t charWidth = 10;
    std::int32_t height = 20;
    std::uint8_t charSet = 0;
    std::map<std::uint8_t, std::int32_t> widths;    // per byte, else charWidth
    std::map<std::uint8_t, std::int32_t> negativeC; // C width of a byte (0 when absent)
    // Makes the extent query fail, to exercise a caller's error path.
    bool failExtent = false;

    std::vector<Output> outputs;
    // Keeps every justification call in order, while extra and spaces hold just the latest.
    std::vector<std::pair<std::int32_t, std::int32_t>> justifications;
    platform::Font* font = nullptr;
    std::uint32_t textColor = 0, bkColor = 0xFFFFFF, align = 0;
    std::int32_t bkMode = 2, mapMode = 1;
    std::int32_t extra = 0, spaces = 0;

    // Uses find because indexing the map would insert missing bytes and could not be done in a
    // const method.
    std::int32_t Width(std::uint8_t c) const {
        auto it = widths.find(c);
        return it == widths.end() ? charWidth : it->second;
    }

    platform::Font* SelectFont(platform::Font* f) override {
        platform::Font* previous = font;
        font = f;
        return previous;
    }
    bool GetTextMetrics(platform::TextMetrics* m) override {
        *m = platform::TextMetrics{};
        m->height = height;
        m->ascent = height * 3 / 4;
        // Taken as the remainder so that ascent and descent add up to the height despite the
        // integer division: 20 gives 15 and 5, 21 gives 15 and 6.
        m->descent = height - m->ascent;
        m->charSet = charSet;
        return true;
    }
    bool GetTextExtent(const char* text, std::int32_t count, platform::TextSize* size) override {
        // On failure the size is left untouched.
        if (failExtent) return false;
        size->cx = 0;
        // Widths are summed byte by byte, so a double-byte character is 20 wide by default. A
        // count of 0 gives width 0 but the full height.
        for (std::int32_t i = 0; i < count; ++i)
            size->cx += Width(static_cast<std::uint8_t>(text[i]));
        size->cy = height;
        return true;
    }
    bool GetCharAbcWidths(std::uint32_t first, std::uint32_t last, platform::AbcWidth* out) override {
        // Both ends are included, so out needs room for last - first + 1 entries.
        for (std::uint32_t c = first; c <= last; ++c) {
            auto it = negativeC.find(static_cast<std::uint8_t>(c));
            // The middle part is the width less C, which keeps the three parts adding up to the
            // byte's width: a width of 10 with C at -3 gives 0, 13 and -3.
            const std::int32_t cw = it == negativeC.end() ? 0 : it->second;
            out[c - first] = {0, static_cast<std::uint32_t>(Width(std::uint8_t(c)) - cw), cw};
        }
        return true;
    }
    bool SetTextJustification(std::int32_t e, std::int32_t n) override {
        extra = e;
        spaces = n;
        justifications.emplace_back(e, n);
        return true;
    }
    // Returns the former value, as the other setters built on exchange do, so a caller can restore
    // it.
    std::uint32_t SetTextColor(std::uint32_t c) override { return std::exchange(textColor, c); }
    std::uint32_t GetTextColor() override { return textColor; }
    std::uint32_t SetBkColor(std::uint32_t c) override { return std::exchange(bkColor, c); }
    std::uint32_t GetBkColor() override { return bkColor; }
    std::int32_t SetBkMode(std::int32_t m) override { return std::exchange(bkMode, m); }
    std::int32_t GetBkMode() override { return bkMode; }
    std::uint32_t SetTextAlign(std::uint32_t a) override { return std::exchange(align, a); }
    std::uint32_t GetTextAlign() override { return align; }
    std::int32_t SetMapMode(std::int32_t m) override { return std::exchange(mapMode, m); }
    std::int32_t GetMapMode() override { return mapMode; }
    bool TextOut(std::int32_t x, std::int32_t y, const char* text, std::int32_t count) override {
        // The string is built from the count, so the text needs no terminator and may be gone when
        // the test reads the record.
        outputs.push_back(
            {x, y, std::string(text, std::size_t(count)), extra, spaces, textColor, bkColor, bkMode});
        return true;
    }
};

} // namespace Zarngen::test
