// The render-flag word that drives one mesh draw, and the mode words of the per-mesh inputs.
#pragma once

#include <cstdint>

namespace Zarngen {

enum RenderFlags : uint32_t {
    RF_TEX1 = 0x1,           // texture set 1 has coordinates
    RF_TEX2 = 0x2,           // texture set 2 has coordinates
    RF_PROJ_ORTHO = 0x200,   // projection kind 2
    RF_PROJ_PLANE = 0x400,   // projection kind 4
    RF_NO_CULL = 0x1000,     // skip stage 2
    RF_NO_PROJECT = 0x2000,  // skip stage 3
    RF_INSIDE = 0x4000,      // the instance lies wholly inside the frustum
    RF_DIFFUSE = 0x20000,    // drawDiffuse holds per-vertex diffuse colours
    RF_SPECULAR = 0x40000,   // drawSpecular holds per-vertex specular colours (fog in the alpha)
    RF_TWO_NODE = 0x80000,   // vertices follow the node or its parent
    RF_TRANSFORM = 0x100000, // run the stages
    RF_BOX_TEST = 0x200000,  // box test in stage 1
    RF_LIGHT = 0x400000,     // light the vertices
    RF_LIGHT_SPECULAR = 0x800000,
    RF_DEFORMING = 0x1000000,      // no box test; face normals from camera-space vertices
    RF_OCCLUSION = 0x2000000,      // occlusion test in stage 1
    RF_UNUSED_4000000 = 0x4000000, // set by some callers, tested by nothing
    RF_DEFAULT_COLOURS = 0x10000000,
};

// Flags bits that choose the draw variant.
constexpr uint32_t DRAW_VARIANT_MASK = 0x60EFF;

// Render-flag bits of a camera's projection kind.
constexpr uint32_t ProjectionFlags(uint32_t projectionKind) {
    return (projectionKind & 6) << 8;
}

// Attributes of a deferred record (and of a draw variant).
enum DeferredAttributes : uint32_t {
    DA_DIFFUSE = 0x1,
    DA_SPECULAR = 0x2,
    DA_TEX1 = 0x4,
    DA_TEX2 = 0x8,
};

// Texture-coordinate generation modes of a texture set.
enum TexGenMode : uint32_t {
    TEXGEN_MESH = 0,
    TEXGEN_ENVIRONMENT = 1,
    TEXGEN_AFFINE = 2,
    TEXGEN_LIGHT_SPOT = 8,
    TEXGEN_PLANAR = 16,
    TEXGEN_NONE = 0x10000000,
};

// Fog modes of a mesh.
enum FogMode : uint32_t {
    FOG_BY_DEPTH = 1,
    FOG_CLEAR = 2,
    FOG_NONE = 0x10000000,
};

// Colour mode of a mesh: 1 draws diffuseColours.
constexpr uint32_t COLOUR_MODE_VERTEX = 1;
constexpr uint32_t COLOUR_MODE_NONE = 0x10000000;

// Code bytes of vertices and faces beyond the outcode bits.
constexpr uint8_t CODE_USED = 0x80;
constexpr uint8_t CODE_CULLED = 0x40;
// The low six outcode bits; any of them in commonCode rejects the mesh.
constexpr uint32_t CODE_PLANES = 0x3F;

} // namespace Zarngen
