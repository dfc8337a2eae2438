// The strip wipe's layout, speed and drawing.
#include "frontend/inventory/strip_wipe.h"

#include <algorithm>

#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "frontend/sprites/picture.h"
#include "game/session/game_session.h"
#include "platform/system/game_random.h"

namespace Brask {

namespace {

// Moves eight strips of random width leftwards with a black area at their trailing or leading
// side. One offset drives everything: StripX hangs the strips on it and Draw fills the black from
// it. SetPicture has to come before SetDuration, which takes the distance to travel from offset
// and widest.
constexpr std::uint32_t WIPE_FILL_FLAGS = 0x2000;

float StripX(const StripWipe& wipe, const Sprite& strip) {
    float w, h;
    strip.GetScreenSize(w, h);
    // When covering, a strip's right edge lies on offset and the black starts there; when
    // uncovering, its left edge does and the black ends there.
    return wipe.direction == WIPE_COVER ? wipe.offset - w / 2.0f : wipe.offset + w / 2.0f;
}

} // namespace

StripWipe::StripWipe(int d) : direction(d) {}

void StripWipe::SetPicture(Picture* picture) {
    const float heightFraction = picture ? picture->GetHeightFraction() : 1.0f;
    // Makes a strip 1/8 of the display high: a picture with a height fraction of 0.25 is scaled by
    // 0.5.
    const float ys = heightFraction > 0.0f ? 0.125f / heightFraction : 0.125f;
    for (Sprite& strip : strips) {
        const float xs = 2.0f + 2.5f * static_cast<float>(platform::GameRandom()) / 32767.0f;
        strip.SetPicture(picture);
        strip.scaleX = xs;
        strip.scaleY = ys;
        float w, h;
        strip.GetScreenSize(w, h);
        widest = std::max(widest, w);
    }
    // Covering starts a full widest strip further right, so even that strip's left edge begins at
    // 1, off the display.
    offset = direction == WIPE_COVER ? widest + 1.0f : 1.0f;
    for (int i = 0; i < WIPE_STRIPS; ++i) {
        float w, h;
        strips[i].GetScreenSize(w, h);
        strips[i].centerX = StripX(*this, strips[i]);
        strips[i].centerY = (static_cast<float>(i) + 0.5f) * h;
    }
}

void StripWipe::SetDuration(float seconds) {
    // Covering ends at offset 0, uncovering at -widest. With widest 0.6 both travel 1.6, so 2
    // seconds give -0.8 per second. The time must not be zero.
    speed = direction == WIPE_COVER ? -offset / seconds : -(widest + offset) / seconds;
}

void StripWipe::Draw() {
    for (Sprite& strip : strips) {
        strip.centerX = StripX(*this, strip);
        strip.Draw(SPRITE_DARKEN, 1.0f, 1.0f, 1.0f);
    }
    // Above 1 the boundary is still right of the display, and there is no black to draw yet.
    if (offset <= 1.0f) {
        const float W = static_cast<float>(DisplayWidth);
        const float H = static_cast<float>(DisplayHeight);
        const float x0 = direction == WIPE_COVER ? offset * W : 0.0f;
        const float x1 = direction == WIPE_COVER ? W : offset * W;
        if (x1 > x0) {
            Zarngen::MaterialDesc fill;
            fill.diffuse = Zarngen::Float4{1.0f, 1.0f, 1.0f, 1.0f};
            fill.flags = WIPE_FILL_FLAGS;
            Zarngen::CVertexBatch& batch = Zarngen::VertexBatch;
            Zarngen::CRenderStateManager& states = Zarngen::RenderStateManager;
            states.SetFaceRenderState(batch, &fill, nullptr, 0);
            const float corners[4][2] = {{x0, 0.0f}, {x1, 0.0f}, {x1, H}, {x0, H}};
            const std::uint32_t black[4] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
            EmitScreenQuad(corners, black, nullptr, SPRITE_DEPTH);
            // Flushed before the group ends, so the quad is drawn under the fill state set above.
            batch.Flush();
            states.EndFaceGroup(batch, &fill, nullptr);
        }
    }
    offset += static_cast<float>(FrameTime) * speed;
}

} // namespace Brask
