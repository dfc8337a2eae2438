// Immediate quads of the menu's parts.
#include "frontend/menu/menu_draw.h"

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "frontend/sprites/sprite.h"
#include "game/session/game_session.h"
#include "platform/display/rasterizer.h"

namespace Brask {

// Draws the menu's flat shapes straight to the screen, one four-cornered polygon per call, and
// keeps a clock that starts at its first reading. DrawMenuRect turns screen fractions into pixel
// corners and hands them to DrawMenuQuad, which sets the render state, lays the chosen blend over
// it, emits the quad and flushes the batch before returning.
void DrawMenuQuad(const Zarngen::MaterialDesc* material, MenuBlend blend, const float corners[4][2],
                  const std::uint32_t colours[4], const float (*uv)[2]) {
    using namespace platform;
    Zarngen::CVertexBatch& batch = Zarngen::VertexBatch;
    Zarngen::CRenderStateManager& states = Zarngen::RenderStateManager;
    Zarngen::MaterialDesc plain;
    // Without a material a local white one stands in; it must live until EndFaceGroup below has
    // used it.
    if (!material) {
        plain.diffuse = Zarngen::Float4{1.0f, 1.0f, 1.0f, 1.0f};
        plain.flags = SPRITE_DRAW_FLAGS;
        material = &plain;
    }
    states.SetFaceRenderState(batch, material, nullptr, 0);
    // Has to follow SetFaceRenderState, because these blends override the states set from the
    // material; MENU_BLEND_MATERIAL leaves them as they are.
    switch (blend) {
    case MENU_BLEND_ADDITIVE:
        states.EnableBlend(true, BlendFactor::SrcAlpha, BlendFactor::One);
        states.SetAlphaStage(0, StageArg::Texture, StageOp::SelectArg2, StageArg::Diffuse);
        break;
    case MENU_BLEND_DARKEN:
        states.EnableBlend(true, BlendFactor::Zero, BlendFactor::InvSrcColor);
        states.SetAlphaStage(0, StageArg::Texture, StageOp::SelectArg2, StageArg::Diffuse);
        break;
    case MENU_BLEND_ALPHA:
        states.EnableBlend(true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
        // Texture alpha counts only when there are texture coordinates; an untextured quad takes
        // its alpha from the vertex colours.
        states.SetAlphaStage(0, StageArg::Texture, uv ? StageOp::Modulate : StageOp::SelectArg2,
                             StageArg::Diffuse);
        break;
    case MENU_BLEND_MATERIAL:
        break;
    }
    EmitScreenQuad(corners, colours, uv);
    batch.Flush();
    states.EndFaceGroup(batch, material, nullptr);
}

void DrawMenuRect(const Zarngen::MaterialDesc* material, MenuBlend blend, float cx, float cy, float hw,
                  float hh, std::uint32_t colour, float u0, float v0, float u1, float v1) {
    const float W = static_cast<float>(DisplayWidth);
    const float H = static_cast<float>(DisplayHeight);
    // At a width of 640, cx 0.5 and hw 0.25 give x from 160 to 480.
    const float corners[4][2] = {{W * (cx - hw), H * (cy - hh)},
                                 {W * (cx + hw), H * (cy - hh)},
                                 {W * (cx + hw), H * (cy + hh)},
                                 {W * (cx - hw), H * (cy + hh)}};
    const std::uint32_t colours[4] = {colour, colour, colour, colour};
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    DrawMenuQuad(material, blend, corners, colours, material ? uv : nullptr);
}

std::uint32_t MenuColour(float a, float r, float g, float b) {
    // Clamps before the cast, since converting a negative float to unsigned is undefined;
    // fractions are cut, so 127.9 becomes 127.
    const auto c = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

namespace {
bool g_pulseStarted = false;
double g_pulseBase = 0.0;
} // namespace

double MenuPulseClock() {
    if (!g_pulseStarted) {
        g_pulseBase = Zarngen::ClockNow();
        g_pulseStarted = true;
    }
    return Zarngen::ClockNow() - g_pulseBase;
}

void ResetMenuPulseClock() {
    // The old base can stay, as the next MenuPulseClock call overwrites it.
    g_pulseStarted = false;
}

} // namespace Brask
