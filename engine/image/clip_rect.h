// Pixel rectangles used for clipping, viewports and rectangle blits.
#pragma once

#include <cstdint>

namespace Zarngen {

// A rectangle of pixels; all four bounds are inclusive. A rectangle whose bottom is above
// its top, or whose right is left of its left, contains nothing.
struct ClipRect {
    int32_t top;
    int32_t bottom;
    int32_t right;
    int32_t left;

    // Stores the values unchecked and returns the rectangle.
    ClipRect& Set(int32_t leftValue, int32_t topValue, int32_t rightValue, int32_t bottomValue) {
        top = topValue;
        bottom = bottomValue;
        right = rightValue;
        left = leftValue;
        return *this;
    }
    ClipRect& Assign(const ClipRect& other) {
        top = other.top;
        bottom = other.bottom;
        right = other.right;
        left = other.left;
        return *this;
    }
    bool Contains(int32_t x, int32_t y) const { return top <= y && y <= bottom && left <= x && x <= right; }
    bool IsEmpty() const { return bottom < top || right < left; }
};

// A rectangle with a flag: 1 when something is visible, 0 when empty.
struct ClipResult : ClipRect {
    uint8_t visible;

    ClipResult() : ClipRect{0, 0, 0, 0}, visible(0) {}
    ClipResult(const ClipRect& rect, uint8_t flag) : ClipRect(rect), visible(flag) {}

    static ClipResult& Make(ClipResult& result, const ClipRect& rect, const uint8_t& flag) {
        result.ClipRect::Assign(rect);
        result.visible = flag;
        return result;
    }
    ClipResult& Assign(const ClipResult& other) {
        ClipRect::Assign(other);
        visible = other.visible;
        return *this;
    }
};

} // namespace Zarngen
