// Shared pieces of the debug-drawing tests: a small 32-bit image, a camera looking along +z from the
// origin, and image comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/image/draw.h"
#include "engine/image/memory_image.h"
#include "engine/image/pixel_format.h"
#include "engine/render/camera.h"

namespace Zarngen::test {

inline CVector3 V(float x, float y, float z) {
    CVector3 v;
    return v.Set(x, y, z);
}

constexpr uint32_t IMAGE_SIZE = 64;

// The pixel a colour word leaves in the 32-bit image (alpha is not drawn).
constexpr uint32_t Stored(uint32_t colour) {
    return colour & 0x00FFFFFF;
}

struct DebugImage : CMemoryImage {
    DebugImage() : CMemoryImage(IMAGE_SIZE, IMAGE_SIZE, PixelFormatFromId(PF_A8R8G8B8)) {}
    uint32_t At(int x, int y) const { return reinterpret_cast<const uint32_t*>(Row(uint32_t(y)))[x]; }
    std::set<std::pair<int, int>> Lit() const {
        std::set<std::pair<int, int>> lit;
        for (int y = 0; y < int(height); ++y)
            for (int x = 0; x < int(width); ++x)
                if (At(x, y) != 0) lit.insert({x, y});
        return lit;
    }
};

// 64 x 64 view: centre (32, 32), scale 32, near 1, far 1000; the eye at the origin along +z.
inline void SetDebugView(CCamera& camera, uint32_t kind = PROJECTION_PERSPECTIVE) {
    camera.SetProjectionKind(kind);
    ClipRect viewport;
    camera.SetViewport(viewport.Set(0, 0, int32_t(IMAGE_SIZE) - 1, int32_t(IMAGE_SIZE) - 1));
    camera.SetCentre(32.0f, 32.0f);
    camera.SetScale(32.0f, 32.0f);
    camera.SetFar(1000.0f);
}

// The pixel of a camera-space point under the perspective view above.
inline ScreenPoint Pixel(const CVector3& p) {
    return ScreenPoint(int32_t(32.0f + p.x * 32.0f / p.z), int32_t(32.0f + p.y * 32.0f / p.z));
}

inline ::testing::AssertionResult SameImage(const DebugImage& actual, const DebugImage& expected) {
    int differing = 0;
    std::pair<int, int> first{-1, -1};
    for (int y = 0; y < int(IMAGE_SIZE); ++y)
        for (int x = 0; x < int(IMAGE_SIZE); ++x)
            if (actual.At(x, y) != expected.At(x, y)) {
                if (differing++ == 0) first = {x, y};
            }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " pixels differ, the first at (" << first.first << ", " << first.second
           << "): " << std::hex << actual.At(first.first, first.second) << " instead of "
           << expected.At(first.first, first.second);
}

} // namespace Zarngen::test
