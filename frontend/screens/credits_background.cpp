// The credits background: the tunnel grid, its light points and two passes.
#include "frontend/screens/credits_background.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "frontend/sprites/picture.h"
#include "frontend/sprites/sprite.h"
#include "game/session/game_session.h"
#include "platform/display/rasterizer.h"

namespace Brask {

namespace {

// Computes a tunnel on a fixed grid over the display and draws it in two passes. Draw has Animate
// refill the grid from the clocks, then DrawPass reads the same vertices twice. The second pass
// multiplies down what the first left on the display, so their order matters. Only scroll builds
// on its value from the frame before.
constexpr float PI = std::numbers::pi_v<float>;
constexpr float SCROLL_SPEED = 0.08f;
constexpr float SCROLL_WRAP = 100.0f;
constexpr float TUNNEL_RADIUS_SQUARED = 87025.0f; // 295 squared
constexpr float NEAR_DEPTH = 400.0f;
constexpr float LIGHT = 40800000.0f;
constexpr float LIGHT_PUSH = 0.8f;

// A brightness as a byte: truncated, at most 255.
unsigned Level(float value) {
    // The negated test also turns NaN into 0, as converting NaN or a negative float to unsigned is
    // undefined.
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<unsigned>(value);
}

} // namespace

CreditsBackground::CreditsBackground(Picture* p1, Picture* p2)
    : picture1(p1), picture2(p2), grid_(static_cast<std::size_t>(CREDITS_GRID_ROWS) * CREDITS_GRID_COLUMNS) {}

void CreditsBackground::Animate() {
    const float S = static_cast<float>(RunClockNow());
    const float G = static_cast<float>(GameClockNow());
    lights[0] = {std::cos(S * 0.7294f) * 0.47f + 0.7f, std::cos(S * 0.4879f) * 0.33f + 0.63f};
    lights[1] = {std::sin(S * 0.49f) * 0.3f + 0.4f, std::cos(S * 0.28f) * 0.3f + 0.6f};
    lights[2] = {std::sin(S * 0.294f) * 0.47f + 0.5f, (std::cos(S * 0.679f) + 1.0f) * 0.43f};

    const float a = G * 0.01212f + 1.57f;
    scroll += static_cast<float>(FrameTime) * SCROLL_SPEED;
    // 100 is a whole number of repeats, so a repeating texture shows no jump here.
    if (scroll > SCROLL_WRAP) scroll -= SCROLL_WRAP;

    const float ox = std::cos(G * 0.137f) * 10.0f;
    const float oy = std::sin(G * 0.1025f) * 10.0f;
    const float Q = ox * ox + oy * oy;
    const float ca = std::cos(a), sa = std::sin(a);
    const float W = static_cast<float>(DisplayWidth), Hd = static_cast<float>(DisplayHeight);

    for (int r = 0; r < CREDITS_GRID_ROWS; ++r) {
        const float y = static_cast<float>(r) * 0.03125f;
        const float w = 1.0f - static_cast<float>(r) * 0.0625f;
        // w runs from 1 on the top row to -1 on the bottom one; the angle a turns (w, 1) into A
        // across the tunnel and D along it.
        const float A = w * ca + sa;
        const float D = ca - w * sa;
        for (int c = 0; c < CREDITS_GRID_COLUMNS; ++c) {
            CreditsVertex& v = Vertex(r, c);
            const float x = static_cast<float>(c) * 0.022222223f;
            const float B = static_cast<float>(c) * 0.044444446f - 1.0f;
            // Never zero, as the divisions by 2K need: B steps from -0.022 at column 22 to 0.022
            // at column 23.
            const float K = A * A + B * B;
            const float E = A * ox + B * oy;
            // The larger root of K t^2 + E t + Q - 295^2 = 0; it is positive because Q is at most
            // 200.
            float t =
                (std::sqrt(std::max(0.0f, E * E - 4.0f * K * (Q - TUNNEL_RADIUS_SQUARED))) - E) / (2.0f * K);
            float phi = std::atan2(ox + t * A, oy + t * B);
            // The first root only supplies an angle for this wave, which moves the radius between
            // 275 and 455. Four whole waves fit the circle, so the wall joins up where atan2 jumps
            // from pi to -pi.
            const float R = std::cos(G * 0.3f + 4.0f * phi) * 90.0f + 365.0f;
            const float d = E * E - 4.0f * K * (Q - R * R);
            if (d >= 0.0f) t = (std::sqrt(d) - E) / (2.0f * K);
            phi = std::atan2(ox + t * A, oy + t * B);
            const float Z = t * D;
            // The absolute value mirrors the picture, 0 to 1 over one half and back over the
            // other, so the ends meet at pi.
            v.ua = v.ub = std::fabs(phi) / PI;
            v.va = v.vb = Z * 0.0011764707f + scroll;

            for (const CreditsLight& p : lights) {
                const float dx = x - p.x, dy = y - p.y;
                const float length = std::sqrt(dx * dx + dy * dy);
                if (!(length > 0.0f)) continue; // on the point itself: no direction to push
                // Makes the push 0.8 long at any distance: an offset of (0.3, 0.4) has length 0.5,
                // so s is 1.6 and the shift (0.48, 0.64).
                const float s = LIGHT_PUSH / length;
                v.ub += dx * s;
                v.vb += dy * s;
            }

            const float b = std::min(1.0f, 8.0f * (x - 0.5f) * (x - 0.5f));
            // Depths within 400 count as 400, which avoids dividing by zero and caps the light at
            // 40800000 / 160000 = 255; depth 800 gives 63.75.
            const float z = Z > -NEAR_DEPTH && Z < NEAR_DEPTH ? NEAR_DEPTH : Z;
            const float grey = std::min(255.0f, std::fabs(LIGHT / (z * z)) * b);
            v.red = v.green = v.blue = v.grey = grey;
            v.x = x * W;
            v.y = y * Hd;
        }
    }
}

void CreditsBackground::DrawPass(Picture* picture, bool second) {
    using namespace platform;
    Zarngen::CVertexBatch& batch = Zarngen::VertexBatch;
    Zarngen::CRenderStateManager& states = Zarngen::RenderStateManager;
    const Zarngen::MaterialDesc* material = picture ? &picture->material : nullptr;
    states.SetFaceRenderState(batch, material, nullptr, 0);
    if (second) {
        // Keeps the display colour times one minus the source colour: a source of 0.25 leaves
        // three quarters.
        states.EnableBlend(true, BlendFactor::Zero, BlendFactor::InvSrcColor);
        states.SetAlphaStage(0, StageArg::Texture, StageOp::SelectArg2, StageArg::Diffuse);
    }
    for (int r = 0; r + 1 < CREDITS_GRID_ROWS; ++r)
        for (int c = 0; c + 1 < CREDITS_GRID_COLUMNS; ++c) {
            // The corners go round the cell; swapping the last two would cross its edges.
            const CreditsVertex* cell[4] = {&Vertex(r, c), &Vertex(r, c + 1), &Vertex(r + 1, c + 1),
                                            &Vertex(r + 1, c)};
            batch.BeginPolygon();
            for (const CreditsVertex* p : cell) {
                Zarngen::BatchVertex& out = batch.Current();
                if (second) {
                    out.diffuse.PackColor(Level(p->red), Level(p->green), Level(p->blue), 255);
                    out.u1 = p->ub;
                    out.v1 = p->vb;
                } else {
                    const unsigned g = Level(p->grey);
                    out.diffuse.PackColor(g, g, g, g);
                    out.u1 = p->ua;
                    out.v1 = p->va;
                }
                Zarngen::CVector3 position;
                batch.EmitScreenVertex(position.Set(p->x, p->y, SPRITE_DEPTH));
            }
        }
    batch.Flush();
    states.EndFaceGroup(batch, material, nullptr);
}

void CreditsBackground::Draw() {
    Animate();
    DrawPass(picture1, false);
    DrawPass(picture2, true);
}

} // namespace Brask
