// The backdrop grid: one ray per grid point, its hit's texture place and
// distance fade, drawn as screen quads.
#include "frontend/inventory/backdrop_plane.h"

#include <cmath>

#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "frontend/sprites/picture.h"
#include "frontend/sprites/sprite.h"
#include "game/session/game_session.h"
#include "platform/display/rasterizer.h"

namespace Brask {

// Shared by all backdrop objects, so each BuildGrid call on any of them moves the texture for all.
float BackdropPlane::scroll = 0.0f;

namespace {

constexpr float PLANE_HEIGHT = 1000.0f;
constexpr float MAX_DISTANCE = 10000.0f;
constexpr float LAVA_SCROLL_WRAP = 300.0f;

// Goes through int because converting a negative float straight to an unsigned type is undefined.
// The fraction is cut off, not rounded: 191.25 gives 191.
std::uint32_t Byte(float value) {
    return static_cast<std::uint32_t>(static_cast<int>(value)) & 0xFF;
}

} // namespace

// The two arrays must not overlap, since entries are written before their mirrored partners have
// been read.
void TransposeMatrix3(float out[9], const float in[9]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[3 * r + c] = in[3 * c + r];
}

BackdropPlane::BackdropPlane() : grid{} {
    // Indices 0, 4 and 8 form the diagonal, so the initial rotation is the identity.
    for (int i = 0; i < 9; ++i)
        rotation[i] = i % 4 == 0 ? 1.0f : 0.0f;
    eye.Set(0.0f, 0.0f, 0.0f);
}

void BackdropPlane::SetRotation(const float m[9]) {
    for (int i = 0; i < 9; ++i)
        rotation[i] = m[i];
}

void BackdropPlane::BuildGrid() {
    scroll += static_cast<float>(FrameTime) * 0.4f;
    // The wrap distance is a whole number, so with a repeating texture the jump in v does not
    // show.
    if (mode == BACKDROP_LAVA && scroll > LAVA_SCROLL_WRAP) scroll -= LAVA_SCROLL_WRAP;
    const float W = static_cast<float>(DisplayWidth);
    const float H = static_cast<float>(DisplayHeight);
    const float* M = rotation;
    const float span = fadeEnd - fadeStart;
    for (int i = 0; i < BACKDROP_ROWS; ++i) {
        for (int j = 0; j < BACKDROP_COLUMNS; ++j) {
            // Maps the grid to -1 to 1 on both axes: column 45 and row 32 reach 1, the same points
            // that x and y below place at the full width and height.
            const float e = static_cast<float>(j) * 0.044444446f - 1.0f;
            const float f = static_cast<float>(i) * 0.0625f - 1.0f;
            const float dx = e * M[0] + f * M[1] + M[2];
            float dy = e * M[3] + f * M[4] + M[5];
            const float dz = e * M[6] + f * M[7] + M[8];
            // Keeps the division below defined for a level ray.
            if (dy == 0.0f) dy = 0.000001f;
            float l = (PLANE_HEIGHT - eye.y) / dy;
            // The ray meets the plane at height 1000 or, when that lies behind it, the one at
            // -1000. From eye height 0, dy 0.5 gives l = 2000; dy -0.5 first gives -2000 and then
            // 2000 from the lower plane.
            if (l < 0.0f) l = (-PLANE_HEIGHT - eye.y) / dy;
            if (l > MAX_DISTANCE) l = MAX_DISTANCE;
            const float hx = eye.x + l * dx, hy = eye.y + l * dy, hz = eye.z + l * dz;
            BackdropPoint& p = grid[i][j];
            if (mode == BACKDROP_LAVA) {
                p.u = 0.000625f * hx;
                p.v = 0.000625f * hz + scroll;
            } else {
                p.u = 0.5f * scroll + 0.000325f * hx;
                p.v = 0.000325f * hz;
            }
            // The ray direction is not of unit length, so l is no distance and the real one is
            // measured here for the fade.
            const float ex = hx - eye.x, ey = hy - eye.y, ez = hz - eye.z;
            const float s = std::sqrt(ex * ex + ey * ey + ez * ez) - fadeStart;
            float g;
            if (s < 0.0f)
                g = 255.0f;
            else if (s > span)
                g = 0.0f;
            else
                g = 255.0f - s * s * 255.0f / (span * span);
            p.red = p.green = p.blue = p.alpha = g;
            p.x = W * static_cast<float>(j) * 0.022222223f;
            p.y = H * static_cast<float>(i) * 0.03125f;
        }
    }
}

void BackdropPlane::Draw() {
    // Runs even without a picture, so the scroll keeps advancing.
    BuildGrid();
    if (!picture) return;
    Zarngen::CVertexBatch& batch = Zarngen::VertexBatch;
    Zarngen::CRenderStateManager& states = Zarngen::RenderStateManager;
    states.SetFaceRenderState(batch, &picture->material, nullptr, 0);
    if (mode == BACKDROP_SMOKE) {
        // Multiplies the screen by one minus the source colour: bright smoke darkens what lies
        // behind it and black leaves it unchanged.
        states.EnableBlend(true, platform::BlendFactor::Zero, platform::BlendFactor::InvSrcColor);
        states.SetAlphaStage(0, platform::StageArg::Texture, platform::StageOp::SelectArg2,
                             platform::StageArg::Diffuse);
    }
    for (int i = 0; i + 1 < BACKDROP_ROWS; ++i) {
        for (int j = 0; j + 1 < BACKDROP_COLUMNS; ++j) {
            // The corners run round the cell, not row by row, and the colours and texture places
            // below follow the same order.
            const BackdropPoint* q[4] = {&grid[i][j], &grid[i][j + 1], &grid[i + 1][j + 1], &grid[i + 1][j]};
            float corners[4][2];
            float uv[4][2];
            std::uint32_t colours[4];
            for (int k = 0; k < 4; ++k) {
                corners[k][0] = q[k]->x;
                corners[k][1] = q[k]->y;
                uv[k][0] = q[k]->u;
                uv[k][1] = q[k]->v;
                colours[k] = Byte(q[k]->alpha) << 24 | Byte(q[k]->red) << 16 | Byte(q[k]->green) << 8 |
                             Byte(q[k]->blue);
            }
            EmitScreenQuad(corners, colours, uv, SPRITE_DEPTH);
        }
    }
    batch.Flush();
    states.EndFaceGroup(batch, &picture->material, nullptr);
}

} // namespace Brask
