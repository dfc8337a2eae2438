// Small targets and vertex builders for the rasterizer tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/rasterizer.h"

namespace raster_test {

using platform::RasterVertex;

// A colour buffer with an optional depth buffer, bound to a rasterizer.
struct Canvas {
    int width, height;
    platform::ColourFormat format;
    platform::DepthFormat depthFormat;
    // The constructor hands the rasterizer raw pointers into these vectors. They must keep their
    // size and storage while the canvas is drawn to, and a copied Canvas would still draw into the
    // original's buffers.
    std::vector<uint16_t> colour;
    std::vector<uint16_t> depth16;
    std::vector<uint32_t> depth32;
    platform::Rasterizer r;

    Canvas(int w, int h, platform::ColourFormat f = platform::ColourFormat::X1R5G5B5,
           platform::DepthFormat d = platform::DepthFormat::D32)
        : width(w), height(h), format(f), depthFormat(d), colour(static_cast<size_t>(w) * h, 0) {
        platform::RasterTarget t;
        t.colour = colour.data();
        t.colourPitch = w * 2;
        t.format = f;
        t.width = w;
        t.height = h;
        if (d == platform::DepthFormat::D16) {
            depth16.assign(static_cast<size_t>(w) * h, 0xFFFF);
            t.depth = depth16.data();
            t.depthPitch = w * 2;
        } else if (d == platform::DepthFormat::D32) {
            depth32.assign(static_cast<size_t>(w) * h, 0xFFFFFFFFu);
            t.depth = depth32.data();
            t.depthPitch = w * 4;
        }
        t.depthFormat = d;
        r.SetTarget(t);
        // The two triangles AppendFan makes of a quad wind opposite ways, so culling either side
        // would drop half of it.
        r.SetRenderState(platform::RenderStateId::CullMode, platform::CullModeValue::None);
    }

    uint16_t At(int x, int y) const { return colour[static_cast<size_t>(y) * width + x]; }
    // Needs a canvas with a depth format: with None both depth vectors are empty. D16 values come
    // back unscaled, from 0 to 0xFFFF.
    uint32_t DepthAt(int x, int y) const {
        const size_t i = static_cast<size_t>(y) * width + x;
        return depthFormat == platform::DepthFormat::D16 ? depth16[i] : depth32[i];
    }
    void Draw(const std::vector<RasterVertex>& v) {
        r.DrawTriangleList(v.data(), static_cast<uint32_t>(v.size()));
    }
    // Assigning the same number of elements reuses the storage, so the rasterizer's pointer stays
    // valid. Depth is left alone.
    void Fill(uint16_t value) { colour.assign(colour.size(), value); }
};

inline RasterVertex V(float x, float y, uint32_t diffuse = 0xFFFFFFFFu, float u = 0, float v = 0,
                      float z = 0.5f, float rhw = 1.0f, uint32_t specular = 0xFFFFFFFFu) {
    // Both coordinate sets start with the same u and v; a test that wants them to differ
    // overwrites u1 and v1.
    return RasterVertex{x, y, z, rhw, diffuse, specular, u, v, u, v};
}

// Appends a polygon as a fan, the way the game's batch does: (P1, P2, P3),
// then (P(k-1), P1, Pk), so that triangles alternate winding.
inline void AppendFan(std::vector<RasterVertex>& out, const std::vector<RasterVertex>& poly) {
    // A quad gives (0, 1, 2) and (2, 0, 3). Fewer than three points add nothing.
    for (size_t k = 2; k < poly.size(); ++k) {
        if (k == 2) {
            out.push_back(poly[0]);
            out.push_back(poly[1]);
            out.push_back(poly[2]);
        } else {
            out.push_back(poly[k - 1]);
            out.push_back(poly[0]);
            out.push_back(poly[k]);
        }
    }
}

// 5-bit channels of an x1r5g5b5 pixel.
inline int R5(uint16_t p) {
    // For example, 0x7C00 gives 31.
    return (p >> 10) & 31;
}
inline int G5(uint16_t p) {
    return (p >> 5) & 31;
}
inline int B5(uint16_t p) {
    return p & 31;
}

} // namespace raster_test
