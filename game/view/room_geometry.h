// The room geometry pass: the static nodes the portal walk found, by lighting mode and frame parity,
// and the green tint of the F3D nodes below the fog layer.
#pragma once

#include <cstdint>

#include "engine/core/vector3.h"
#include "game/view/room_portals.h"

namespace Brask {

// Lighting options.
constexpr std::uint32_t OPTION_LIGHTMAPS = 0x2;
constexpr std::uint32_t OPTION_GOURAUD = 0x4;

// The F3D fog layer: a point of the plane y = -740 and its tint colour.
extern const Zarngen::CVector3 FogLayerPoint;
constexpr std::uint32_t FOG_LAYER_COLOUR = 0xFF00FF00;

// The second flag word of a level node (0 when none).
std::uint32_t NodeSecondFlags(const RenderPair& entry);

void DrawRoomGeometry();

// The six drawers: the list ones walk every entry first to last; the single ones draw one entry.
void DrawListUnlit();
void DrawListGouraud();
void DrawListLightmap();
void DrawSingleUnlit(const VisibleObject& entry);
void DrawSingleGouraud(const VisibleObject& entry);
void DrawSingleLightmap(const VisibleObject& entry);

// The tint colour for a sight line of length d below the layer.
std::uint32_t FogLayerTintColour(float d, std::uint32_t colour);
// The tint colour of the vertex at V for the camera at E (world or any common frame).
std::uint32_t FogLayerVertexColour(const Zarngen::CVector3& eye, const Zarngen::CVector3& vertex,
                                   const Zarngen::CVector3& layer, const Zarngen::CVector3& up, bool above,
                                   std::uint32_t colour);
void DrawFogLayerTint(const Zarngen::MeshPart& node, const Zarngen::CVector3& layer, std::uint32_t colour);

} // namespace Brask
