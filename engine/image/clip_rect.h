// Pixel rectangles used for clipping, viewports and rectangle blits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// A room seen through a rectangle: the visited-room list and the portal stack.
struct RoomClipEntry {
    std::string room;
    ClipRect rect;

    RoomClipEntry(const std::string& name, const ClipRect& r) : room(name), rect(r) {}
};

// A room-object entry (its index) seen through a rectangle.
struct IndexClipEntry {
    int32_t value;
    ClipRect rect;

    IndexClipEntry(int32_t v, const ClipRect& r) : value(v), rect(r) {}
};

// A flag with a rectangle.
struct FlagClipEntry {
    uint8_t flag;
    ClipRect rect;

    FlagClipEntry(uint8_t f, const ClipRect& r) : flag(f), rect(r) {}
};

// The rooms of one view in the order they were entered.
class RoomClipList : public std::vector<RoomClipEntry> {
  public:
    std::size_t Count() const { return size(); }
};

} // namespace Zarngen
