// Drawing of message text maps: line quads with a drop shadow, the static
// display with its upward slide, tickers, the gradient bar, the in and out
// effects and book page windows. Everything goes through the shared vertex
// batch, one draw call per quad.
#include "frontend/text/message_effect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/vector3.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "frontend/text/text_map.h"
#include "game/session/game_session.h"
#include "platform/display/rasterizer.h"

namespace Brask {

using namespace Zarngen;
namespace BlendFactor = platform::BlendFactor;
namespace StageArg = platform::StageArg;
namespace StageOp = platform::StageOp;

namespace {

constexpr std::uint32_t WHITE = 0xFFFFFFFF;
constexpr std::uint32_t NO_FOG = 0xFF000000;
constexpr float DARK_BAND_ALPHA = 0.42f;
// This is 0.42 / 255, so a page alpha of 255 gives the band the same 0.42 as DARK_BAND_ALPHA.
constexpr float PAGE_BAND_ALPHA_SCALE = 0.0016470588f;
// Taken off the page alpha for the last row of a page window: 255 becomes 160, and 95 or less
// leaves the row invisible.
constexpr std::int32_t LAST_PAGE_ROW_FADE = 95;

// The clamp keeps the alpha inside its byte: 128 gives 0x80FFFFFF, and -5 gives 0x00FFFFFF.
std::uint32_t WhiteWithAlpha(std::int32_t alpha) {
    return static_cast<std::uint32_t>(std::clamp(alpha, 0, 255)) << 24 | 0xFFFFFF;
}

struct Corner {
    float x, y;
};

// Corners, colours and texture coordinates share one order: top left, top right, bottom right,
// bottom left. The caller sets the render state first and flushes the batch afterwards.
void EmitQuad(const Corner (&corners)[4], float depth, const std::uint32_t (&colours)[4], float uMin,
              float vMin, float uMax, float vMax) {
    const float u[4] = {uMin, uMax, uMax, uMin};
    const float v[4] = {vMin, vMin, vMax, vMax};
    VertexBatch.BeginPolygon();
    for (int i = 0; i < 4; ++i) {
        // Colours and texture coordinates go into the current vertex before EmitScreenVertex
        // supplies its position.
        BatchVertex& vertex = VertexBatch.Current();
        vertex.diffuse.argb = colours[i];
        vertex.specular.argb = NO_FOG;
        vertex.u1 = vertex.u2 = u[i];
        vertex.v1 = vertex.v2 = v[i];
        VertexBatch.EmitScreenVertex(CVector3{corners[i].x, corners[i].y, depth});
    }
}

// The time-scale divisor of every effect step.
float EffectDivisor() {
    // Levels below 2 divide by one, so they leave the effects at full speed; level 3 cuts each
    // step to a third.
    return TimeScaleLevel >= 2 ? static_cast<float>(TimeScaleLevel) : 1.0f;
}

} // namespace

// x and y are the centre of the quad, ax and ay its half extents as vectors. Centre (100, 50) with
// ax (40, 0) and ay (0, 8) gives corners from (60, 42) to (140, 58). Normal mode draws a shadow
// and then the text; gradient mode draws one quad without a shadow.
void TextMap::DrawLineQuad(float x, float y, float depth, const HalfExtent& ax, const HalfExtent& ay,
                           const Material& material, std::uint32_t argb, float uMin, float vMin, float uMax,
                           float vMax) {
    // The render state calls take a changeable material and the flags are replaced below, so the
    // caller's material is copied.
    Material copy = material;
    const Corner corners[4] = {{x - ax.x - ay.x, y - ax.y - ay.y},
                               {x + ax.x - ay.x, y + ax.y - ay.y},
                               {x + ax.x + ay.x, y + ax.y + ay.y},
                               {x - ax.x + ay.x, y - ax.y + ay.y}};
    const bool translucent = ColorChannel(argb, 3) != 255;
    if (!gradientMode) {
        RenderStateManager.SetFaceRenderState(VertexBatch, &copy, nullptr, 0);
        if (translucent) {
            RenderStateManager.EnableBlend(true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
            // Texture alpha times vertex alpha fades the letters while their shape stays cut out.
            RenderStateManager.SetAlphaStage(0, StageArg::Texture, StageOp::Modulate, StageArg::Diffuse);
        }
        const float d = static_cast<float>(shadowOffset);
        Corner shifted[4];
        for (int i = 0; i < 4; ++i)
            shifted[i] = {corners[i].x + d, corners[i].y + d};
        // The shadow keeps the alpha of the text, so both fade together. It is drawn first so that
        // the text covers it.
        const std::uint32_t black = argb & 0xFF000000;
        EmitQuad(shifted, depth, {black, black, black, black}, uMin, vMin, uMax, vMax);
        // The shadow has to leave the batch before the render state is set again for the text.
        VertexBatch.Flush();
        RenderStateManager.EndFaceGroup(VertexBatch, &copy, nullptr);
        // The shadow goes out with the caller's flags, the text with these. In gradient mode the
        // caller's flags stay in force.
        copy.flags = TEXT_MAP_MATERIAL_FLAGS;
    }
    RenderStateManager.SetFaceRenderState(VertexBatch, &copy, nullptr, 0);
    if (gradientMode) {
        RenderStateManager.EnableBlend(true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
        // The alpha comes from the vertices alone here, which lets the bar fade across its width
        // whatever alpha its texture has.
        RenderStateManager.SetAlphaStage(0, StageArg::Texture, StageOp::SelectArg2, StageArg::Diffuse);
    }
    if (translucent) {
        RenderStateManager.EnableBlend(true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
        RenderStateManager.SetAlphaStage(0, StageArg::Texture, StageOp::Modulate, StageArg::Diffuse);
    }
    // The left corners are opaque for a white argb and the right ones fully transparent, so the
    // bar fades out to the right.
    if (gradientMode)
        EmitQuad(corners, depth, {argb, 0x00FFFFFF, 0x00FFFFFF, WHITE}, uMin, vMin, uMax, vMax);
    else
        EmitQuad(corners, depth, {argb, argb, argb, argb}, uMin, vMin, uMax, vMax);
    VertexBatch.Flush();
    RenderStateManager.EndFaceGroup(VertexBatch, &copy, nullptr);
}

namespace {

// Texture rectangle of line k of a message chunk.
struct LineTexture {
    float uMin, vMin, uMax, vMax;
};

LineTexture LineRect(const TextMap& map, std::int32_t halfWidth, int k) {
    LineTexture t;
    t.uMin = (map.boxRight / 2.0f - static_cast<float>(halfWidth)) / 256.0f;
    t.uMax = map.boxRightFraction - t.uMin;
    t.vMin = static_cast<float>(k * map.lineHeight) / 256.0f;
    t.vMax = t.vMin + map.lineHeightFraction;
    return t;
}

} // namespace

void TextMap::Draw() {
    // Line positions are worked out at the first draw and kept, because the slide below changes
    // them in place.
    if (!laidOut) PlaceLines();
    if (pendingSlide > 0 && !GamePaused) {
        // The step is per call, not per unit of time: a display 640 wide slides 5 pixels a call,
        // and a pendingSlide of 12 runs down through 7 and 2 to 0.
        const std::int32_t step = DisplayWidth / 128;
        for (auto& chunk : chunks)
            for (std::int32_t k = 0; k < chunk->lineCount; ++k)
                chunk->lineY[k] -= step;
        pendingSlide = std::max(0, pendingSlide - step);
    }
    for (auto& chunk : chunks)
        for (std::int32_t k = 0; k < chunk->lineCount; ++k) {
            const LineTexture t = LineRect(*this, chunk->lineHalfWidth[k], k);
            DrawLineQuad(static_cast<float>(chunk->lineX[k]), static_cast<float>(chunk->lineY[k]), TEXT_DEPTH,
                         {static_cast<float>(chunk->lineHalfWidth[k]), 0.0f}, {0.0f, halfLineHeight},
                         chunk->material, WHITE, t.uMin, t.vMin, t.uMax, t.vMax);
        }
}

int TextMap::DrawTicker(std::int32_t pixels) {
    return DrawTickerLines(pixels, WHITE);
}

int TextMap::DrawTickerFading(std::int32_t pixels) {
    // Each call takes 5 off the alpha, also while the game is paused. From 255 that makes 50
    // drawing calls at most, the last at alpha 5, before 0 tells the caller that the ticker has
    // ended.
    if (alpha < 6) return 0;
    alpha -= 5;
    return DrawTickerLines(pixels, WhiteWithAlpha(alpha));
}

// Lays the lines of all chunks end to end as one strip, starting from tickerX, the centre of the
// first line. Returns 1 while the ticker runs and 0 once tickerX has reached -totalWidth. A pause
// stops the movement but not the drawing.
int TextMap::DrawTickerLines(std::int32_t pixels, std::uint32_t argb) {
    if (!GamePaused) tickerX -= static_cast<float>(pixels);
    if (-static_cast<float>(totalWidth) >= tickerX) return 0;
    const float W = static_cast<float>(DisplayWidth);
    float x = tickerX;
    std::int32_t previousHalf = 0;
    bool first = true;
    for (auto& chunk : chunks) {
        for (std::int32_t k = 0; k < chunk->lineCount; ++k) {
            const std::int32_t half = chunk->lineHalfWidth[k];
            // Positions are centres, so the distance is both half widths plus a space where the
            // break flag asks for one. Halves of 100 and 60 with a space of 8 move x by 168.
            if (!first) x += static_cast<float>(previousHalf + half + chunk->breakFlag[k] * spaceWidth);
            first = false;
            previousHalf = half;
            // Later lines lie further right still, so the walk can stop here; the ticker itself
            // goes on.
            if (x - static_cast<float>(half) > W) return 1;
            // A line that has left on the left is skipped after x has advanced, because the lines
            // behind it are placed from that x.
            if (x + static_cast<float>(half) <= 0.0f) continue;
            const LineTexture t = LineRect(*this, half, k);
            DrawLineQuad(x, baselineY, TEXT_DEPTH, {static_cast<float>(half), 0.0f}, {0.0f, halfLineHeight},
                         chunk->material, argb, t.uMin, t.vMin, t.uMax, t.vMax);
        }
    }
    return 1;
}

// At 50 percent of 640 pixels c is 320. It serves as the half extent around c / 2, so the quad
// runs from -160 to 480 and its transparent end lies beyond c.
void TextMap::DrawGradientBar(std::int32_t percent, const Material& material) {
    const std::int32_t c = static_cast<std::int8_t>(percent) * DisplayWidth / 100;
    // DrawLineQuad reads this member, so it must be reset after the call or the next text line
    // would be drawn as a gradient.
    gradientMode = true;
    DrawLineQuad(static_cast<float>(c / 2), baselineY, TEXT_DEPTH, {static_cast<float>(c), 0.0f},
                 {0.0f, halfLineHeight}, material, WHITE, 0.1f, 0.0f, 0.9f, 1.0f);
    gradientMode = false;
}

void TextMap::DrawGradientBarFull(const Material& material) {
    const std::int32_t c = DisplayWidth;
    gradientMode = true;
    DrawLineQuad(static_cast<float>(c / 2), baselineY, TEXT_DEPTH, {static_cast<float>(c), 0.0f},
                 {0.0f, halfLineHeight}, material, WHITE, 0.1f, 0.0f, 0.9f, 1.0f);
    gradientMode = false;
}

// Scale and stretch work around the centre of each line while the texture rectangle stays the
// same, so the letters themselves grow. With slides of 0 and factors of 1 the lines stand where
// Draw puts them.
void TextMap::DrawLinesWithEffects(std::int32_t lineAlpha) {
    const std::uint32_t argb = WhiteWithAlpha(lineAlpha);
    for (auto& chunk : chunks)
        for (std::int32_t k = 0; k < chunk->lineCount; ++k) {
            const float half = static_cast<float>(chunk->lineHalfWidth[k]);
            const LineTexture t = LineRect(*this, chunk->lineHalfWidth[k], k);
            DrawLineQuad(static_cast<float>(chunk->lineX[k]) + slideX,
                         static_cast<float>(chunk->lineY[k]) + slideY, TEXT_DEPTH,
                         {half * stretchX * scale, 0.0f}, {0.0f, halfLineHeight * scale * stretchY},
                         chunk->material, argb, t.uMin, t.vMin, t.uMax, t.vMax);
        }
}

// Advances every effect in the word by one frame and draws the result. Each effect owns a value
// and most own a phase that marks its start and end; the call reports done when no value has
// changed.
std::uint32_t TextMap::Animate(std::uint32_t effect) {
    const bool out = (effect & EFFECT_OUT) != 0;
    // The codes overlap: 4 means done on the way in but running on the way out, and 0 the reverse.
    // A caller must read the result together with the direction it asked for.
    const std::uint32_t running = out ? EFFECT_RUNNING_OUT : EFFECT_RUNNING_IN;
    const std::uint32_t done = out ? EFFECT_DONE_OUT : EFFECT_DONE_IN;
    if (outPhaseStarted && !out) return EFFECT_DONE_OUT;
    if (!laidOut) PlaceLines();
    // A pause shows the current values without a step. It comes before the switch to the out
    // phase, so that waits until the game runs again.
    if (GamePaused) {
        DrawLinesWithEffects(alpha);
        return running;
    }
    if (out && !outPhaseStarted) {
        outPhaseStarted = true;
        // Only the phases restart. Alpha, scale, slides and stretches keep their values, so
        // leaving begins from the look the message has now.
        fadePhase = slideXPhase = slideYPhase = scalePhase = 0;
        stretchXPhase = stretchYPhase = 0;
    }

    // s is 1 when FrameTime is 1/30, so the integer steps below are amounts per thirtieth.
    const float s = static_cast<float>(FrameTime * 30.0);
    const float divisor = EffectDivisor();
    const float dt = static_cast<float>(FrameTime) / divisor;
    const float W = static_cast<float>(DisplayWidth);
    bool changed = false;
    const auto setFloat = [&changed](float& value, float next) {
        if (value != next) {
            value = next;
            changed = true;
        }
    };
    const auto setInt = [&changed](std::int32_t& value, std::int32_t next) {
        if (value != next) {
            value = next;
            changed = true;
        }
    };
    // Values of the bits not in the word go back to neutral without counting as a change.
    const auto neutral = [](auto& value, auto next) { value = next; };

    // Drawn before the values advance, so the ghost trails one step behind the main copy and lies
    // under it, 50 fainter.
    if (effect & EFFECT_GHOST) DrawLinesWithEffects(std::max(alpha - 50, 0));

    if (pendingSlide > 0) {
        const std::int32_t step =
            static_cast<std::int32_t>(static_cast<float>(DisplayWidth >> 7) * s / divisor);
        for (auto& chunk : chunks)
            for (std::int32_t k = 0; k < chunk->lineCount; ++k)
                chunk->lineY[k] -= step;
        setInt(pendingSlide, std::max(0, pendingSlide - step));
    }

    if (effect & EFFECT_FADE) {
        if (!out && fadePhase == 0) {
            setInt(alpha, 0);
            fadePhase = 1;
        } else if (!out) {
            // With s = 1 and divisor 1 the alpha rises by 16 a call, reaching 255 in 16 steps; on
            // the way out it falls by 8, half as fast.
            const std::int32_t step =
                static_cast<std::int32_t>(static_cast<std::int32_t>(s * 4.0f) * 4 / divisor);
            setInt(alpha, std::min(255, alpha + step));
            if (alpha == 255) fadePhase = 2;
        } else {
            const std::int32_t step =
                static_cast<std::int32_t>(static_cast<std::int32_t>(s * 8.0f) / divisor);
            setInt(alpha, std::max(0, alpha - step));
            fadePhase = alpha == 0 ? 4 : 1;
        }
    } else {
        neutral(alpha, 255);
    }

    if (effect & EFFECT_SCALE) {
        scalePhase = 1;
        // Growing runs four times as fast as shrinking and continues from the scale the map
        // already has, as no starting value is set here.
        setFloat(scale, out ? std::max(0.0f, scale - dt) : std::min(1.0f, scale + 4.0f * dt));
    } else {
        neutral(scale, 1.0f);
    }

    if (effect & EFFECT_SLIDE_X) {
        if (!out) {
            if (slideXPhase == 0) {
                setFloat(slideX, W);
                slideXPhase = 1;
            } else if (slideXPhase == 1) {
                setFloat(slideX, std::max(0.0f, slideX - 4.0f * W * dt));
                // Within this distance the line snaps into place, which ends the slide and lets a
                // later call find nothing changed.
                if (slideX <= static_cast<float>(lineHeight) * s) {
                    setFloat(slideX, 0.0f);
                    slideXPhase = 2;
                }
            }
        } else {
            slideXPhase = 1;
            setFloat(slideX, std::max(-W, slideX - W * dt));
        }
    }

    if (effect & EFFECT_SLIDE_Y) {
        // The distance covers the text rows plus one and any slide still pending: 2 rows of 32
        // pixels give 96. The text comes in from that far below and leaves the same way.
        const float full = static_cast<float>(pendingSlide + (rowCount + 1) * lineHeight);
        if (!out) {
            if (slideYPhase == 0) {
                setFloat(slideY, full);
                slideYPhase = 1;
            } else if (slideYPhase == 1) {
                setFloat(slideY, std::max(0.0f, slideY - 4.0f * full * dt));
                if (slideY == 0.0f) slideYPhase = 2;
            }
        } else {
            slideYPhase = 1;
            setFloat(slideY, std::min(full, slideY + full * dt));
        }
    }

    // Coming in, the factor starts at 5 and falls to 1.2, where it rests; going out it climbs back
    // towards 5 at a quarter of the speed.
    const auto stretch = [&](std::uint32_t bit, float& value, std::uint16_t& phase) {
        if (!(effect & bit)) {
            neutral(value, 1.0f);
            return;
        }
        if (!out && phase == 0) {
            setFloat(value, 5.0f);
            phase = 1;
        } else if (!out) {
            setFloat(value, std::max(1.2f, value - 12.0f * dt));
        } else {
            phase = 1;
            setFloat(value, std::min(5.0f, value + 3.0f * dt));
        }
    };
    stretch(EFFECT_STRETCH_X, stretchX, stretchXPhase);
    stretch(EFFECT_STRETCH_Y, stretchY, stretchYPhase);

    // All effects have come to rest. The main copy is not drawn in this call, so the caller has to
    // draw the text itself if it is to stay visible.
    if (!changed) return done;
    DrawLinesWithEffects(alpha);
    return running;
}

// Draws a window of rows at the bottom of the display over a dark band. A visibleRows of -1 draws
// the band alone, one row high, with its alpha following pageAlpha.
void TextMap::DrawPage(std::int32_t firstRow, float pageAlpha, std::int32_t visibleRows) {
    if (!laidOut) PlacePageLines();
    const float H = static_cast<float>(DisplayHeight);
    const float lh = static_cast<float>(lineHeight);
    const float bandAlpha = visibleRows == -1 ? pageAlpha * PAGE_BAND_ALPHA_SCALE : DARK_BAND_ALPHA;
    const std::int32_t rows = std::max(visibleRows, 0);
    // The dark band behind the window's rows: an untextured, blended quad.
    Material band;
    band.diffuse.Set(1.0f, 1.0f, 1.0f, 1.0f);
    band.flags = MF_KEEP_VERTEX_COLOURS;
    RenderStateManager.SetFaceRenderState(VertexBatch, &band, nullptr, 0);
    RenderStateManager.EnableBlend(true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
    RenderStateManager.SetAlphaStage(0, StageArg::Texture, StageOp::SelectArg2, StageArg::Diffuse);
    // With H 480, a line height of 32 and 3 rows the band runs from 304 to 432. The row centres
    // below run from 320 to 416, so the band encloses them with half a line to spare.
    const float top = H - static_cast<float>(rows + 2) * lh - lh / 2.0f;
    const float bottom = top + static_cast<float>(rows + 1) * lh;
    const Corner corners[4] = {{0.0f, top},
                               {static_cast<float>(DisplayWidth), top},
                               {static_cast<float>(DisplayWidth), bottom},
                               {0.0f, bottom}};
    const std::uint32_t dark =
        static_cast<std::uint32_t>(std::lround(std::clamp(bandAlpha, 0.0f, 1.0f) * 255.0f)) << 24;
    EmitQuad(corners, TEXT_DEPTH, {dark, dark, dark, dark}, 0.0f, 0.0f, 1.0f, 1.0f);
    VertexBatch.Flush();
    RenderStateManager.EndFaceGroup(VertexBatch, &band, nullptr);
    if (visibleRows == -1) return;

    // The window shows visibleRows + 1 rows: firstRow 0 with 3 visible rows draws rows 1 to 4, the
    // fourth fainter.
    const std::int32_t last = firstRow + visibleRows + 1;
    for (auto& chunk : chunks)
        for (std::int32_t k = 0; k < chunk->lineCount; ++k) {
            // On a page lineY holds a row number, not pixels as in Draw. Both layouts are guarded
            // by the same laidOut flag.
            const std::int32_t row = chunk->lineY[k];
            if (row < firstRow + 1 || row > last) continue;
            float a = row == last ? std::max(0.0f, pageAlpha - LAST_PAGE_ROW_FADE) : pageAlpha;
            const std::uint32_t argb = WhiteWithAlpha(static_cast<std::int32_t>(std::lround(a)));
            const LineTexture t = LineRect(*this, chunk->lineHalfWidth[k], k);
            DrawLineQuad(static_cast<float>(chunk->lineX[k]), H - static_cast<float>(last - row + 2) * lh,
                         TEXT_DEPTH, {static_cast<float>(chunk->lineHalfWidth[k]), 0.0f},
                         {0.0f, halfLineHeight}, chunk->material, argb, t.uMin, t.vMin, t.uMax, t.vMax);
        }
}

} // namespace Brask
