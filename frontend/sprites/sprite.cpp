// Sprites: timed changes, drifting and the drawing of one quad.
#include "frontend/sprites/sprite.h"

#include <cmath>
#include <numbers>

#include "engine/core/debug_trace.h"
#include "engine/render/colour_pack.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "frontend/sprites/picture.h"
#include "game/session/game_session.h"
#include "platform/display/rasterizer.h"
#include "platform/system/game_random.h"

namespace Brask {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// A value truncated to a byte: 255 at or above 255 and at or below -1 (a
// negative word counts as too large), 0 for a value that is not a number.
std::uint32_t ClampByte(float value) {
    // This test comes first because NaN fails both comparisons below and would reach an integer
    // cast whose result is undefined.
    if (value != value) return 0;
    if (value <= -1.0f || value >= 255.0f) return 255;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value)) & 0xFF;
}

struct BlendRow {
    std::uint32_t source, destination, alphaOp;
};

// Draw passes the texture as the stage's first argument and the diffuse colour as its second, so
// SelectArg2 takes the vertex alpha alone and Modulate multiplies in the texture's alpha.
BlendRow BlendOf(int mode) {
    using namespace platform;
    switch (mode) {
    case SPRITE_ADDITIVE:
        return {BlendFactor::SrcAlpha, BlendFactor::One, StageOp::SelectArg2};
    case SPRITE_DARKEN:
        return {BlendFactor::Zero, BlendFactor::InvSrcColor, StageOp::SelectArg2};
    case SPRITE_TEXTURE_ALPHA:
        return {BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, StageOp::Modulate};
    case SPRITE_INVERSE_ADD:
        return {BlendFactor::InvSrcAlpha, BlendFactor::One, StageOp::SelectArg2};
    default: // 3 and 4
        return {BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, StageOp::SelectArg2};
    }
}

float FrameStep() {
    return static_cast<float>(FrameTime);
}

} // namespace

void EmitScreenQuad(const float corners[4][2], const std::uint32_t diffuse[4], const float (*uv)[2],
                    float depth) {
    Zarngen::CVertexBatch& batch = Zarngen::VertexBatch;
    batch.BeginPolygon();
    for (int k = 0; k < 4; ++k) {
        Zarngen::BatchVertex& v = batch.Current();
        v.diffuse.argb = diffuse[k];
        if (uv) {
            v.u1 = uv[k][0];
            v.v1 = uv[k][1];
        }
        Zarngen::CVector3 p;
        batch.EmitScreenVertex(p.Set(corners[k][0], corners[k][1], depth));
    }
}

int SpriteAlpha(float fade) {
    // The cosine eases both ends: fade 0.25 gives (cos(1.25 PI) + 1) x 127.5 = 37.3, so 37, and
    // fade 0.5 gives 127.
    return static_cast<int>(ClampByte((std::cos((fade + 1.0f) * PI) + 1.0f) * 127.5f));
}

Sprite::Sprite()
    : phase(static_cast<float>(platform::GameRandom()) / static_cast<float>(platform::GAME_RANDOM_MAX) *
            100.0f) {}

void Sprite::SetPicture(Picture* picture) {
    if (!picture) {
        material = nullptr;
        texture = nullptr;
        width = 1.0f;
        height = 1.0f;
        return;
    }
    SetTexture(&picture->material, &picture->Surface());
}

// Call this before SetTextureRect, since it overwrites the size. The divisors are fixed, so a
// surface 400 pixels wide covers half the display at any resolution. The texture rectangle is not
// reset.
void Sprite::SetTexture(Zarngen::MaterialDesc* m, Zarngen::CDirectDrawSurface* surface) {
    material = m;
    texture = surface;
    width = surface ? static_cast<float>(surface->width) / 800.0f : 1.0f;
    height = surface ? static_cast<float>(surface->height) / 600.0f : 1.0f;
}

// The size shrinks from its present value, so calls add up: with u 0..0.5 a width of 0.5 becomes
// 0.25, and a second call makes it 0.125.
void Sprite::SetTextureRect(float u0, float v0, float u1, float v1) {
    uMin = u0;
    vMin = v0;
    uMax = u1;
    vMax = v1;
    width *= u1 - u0;
    height *= v1 - v0;
}

// The copied size already includes the other sprite's rectangle, so SetTextureRect must not follow
// for the same frame. Material, texture and scale stay this sprite's own.
void Sprite::CopyFrame(const Sprite& other) {
    width = other.width;
    height = other.height;
    uMin = other.uMin;
    vMin = other.vMin;
    uMax = other.uMax;
    vMax = other.vMax;
}

void Sprite::GetScreenSize(float& w, float& h) const {
    w = width * scaleX;
    h = height * scaleY;
}

// The rate starts from the present fade: from 1 to 0 over 2 seconds it is -0.5 a second. With t at
// 0 or below Advance does not apply the rate, so the fade stays where it is and does not jump.
void Sprite::FadeTo(float target, float t) {
    fadeTime = t;
    fadeRate = (target - fade) / t;
}

void Sprite::ScaleTo(float targetX, float targetY, float t) {
    scaleTime = t;
    scaleRateX = (targetX - scaleX) / t;
    scaleRateY = (targetY - scaleY) / t;
}

void Sprite::MoveTo(float targetX, float targetY, float t) {
    moveTime = t;
    moveRateX = (targetX - centerX) / t;
    moveRateY = (targetY - centerY) / t;
}

// The difference is taken as it stands, in radians, with no search for the shorter way round: from
// 0 to 2 PI is one whole turn.
void Sprite::RotateTo(float target, float t) {
    angleTime = t;
    angleRate = (target - angle) / t;
}

// The step counts per call, not per second: a step of 1 needs 200 calls to take the fade from 0 to
// 1. The fade has no limit here; the period of SpriteAlpha turns steady growth into a pulse.
void Sprite::PulseFade(float step) {
    if (!(fadeTime > 0.0f)) fade += step * 0.005f;
}

void Sprite::DriftX(float minX, float maxX, float speed, float pulse) {
    float w, h;
    GetScreenSize(w, h);
    float x = centerX + speed * FrameStep();
    if (speed > 0.0f) {
        // The sprite is wholly outside the range here. The shift keeps the excess, so the motion
        // stays even: with range 0..1, width 0.2 and x 1.11 the new x is 1.11 - 1.2 = -0.09.
        if (x > maxX + w / 2.0f) x -= (maxX - minX) + w;
    } else if (x < minX - w / 2.0f) {
        x += (maxX - minX) + w;
    }
    centerX = x;
    PulseFade(pulse);
}

void Sprite::DriftY(float minY, float maxY, float speed, float pulse) {
    float w, h;
    GetScreenSize(w, h);
    float y = centerY + speed * FrameStep();
    if (speed > 0.0f) {
        if (y > maxY + h / 2.0f) y -= (maxY - minY) + h;
    } else if (y < minY - h / 2.0f) {
        y += (maxY - minY) + h;
    }
    centerY = y;
    PulseFade(pulse);
}

bool Sprite::HitTest(float px, float py) const {
    float w, h;
    GetScreenSize(w, h);
    return centerX - w / 2.0f < px && px < centerX + w / 2.0f && centerY - h / 2.0f < py &&
           py < centerY + h / 2.0f;
}

// Each kind of change has its own clock, so they overlap freely. A step is a whole dt even when
// less time is left, so a value can end slightly past its target.
void Sprite::Advance(float dt) {
    if (scaleTime > 0.0f) {
        scaleX += dt * scaleRateX;
        scaleY += dt * scaleRateY;
        scaleTime -= dt;
    }
    if (moveTime > 0.0f) {
        centerX += dt * moveRateX;
        centerY += dt * moveRateY;
        moveTime -= dt;
    }
    if (fadeTime > 0.0f) {
        fade += dt * fadeRate;
        fadeTime -= dt;
    }
    if (angleTime > 0.0f) {
        angle += dt * angleRate;
        angleTime -= dt;
    }
}

void Sprite::Draw(int mode, float red, float green, float blue) {
    // This runs before the material test, so the changes go on while the sprite cannot be drawn. A
    // second Draw in the same frame advances them twice.
    Advance(FrameStep());
    if (!material && mode != SPRITE_UNTEXTURED) {
        Zarngen::TraceMessage("sprite without a material not drawn (mode %d)\n", mode);
        return;
    }

    const float hw = width * scaleX / 2.0f;
    const float hh = height * scaleY / 2.0f;
    float offset[4][2];
    if (angle == 0.0f) {
        const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
        for (int k = 0; k < 4; ++k) {
            offset[k][0] = corners[k][0];
            offset[k][1] = corners[k][1];
        }
    } else {
        const float rr = std::sqrt(hw * hw + hh * hh);
        const float phi[4] = {angle + 3.0f * PI / 4.0f, angle + PI / 4.0f, angle - PI / 4.0f,
                              angle - 3.0f * PI / 4.0f};
        for (int k = 0; k < 4; ++k) {
            offset[k][0] = rr * std::cos(phi[k]);
            offset[k][1] = rr * std::sin(phi[k]);
        }
    }

    std::uint32_t a, r, g, b;
    // This mode's blend factors do not read alpha, so the fade has to scale the colours, linearly
    // and not by the curve of SpriteAlpha.
    if (mode == SPRITE_DARKEN) {
        a = 255;
        r = Zarngen::PackChannel(red * fade);
        g = Zarngen::PackChannel(green * fade);
        b = Zarngen::PackChannel(blue * fade);
    } else {
        a = static_cast<std::uint32_t>(SpriteAlpha(fade));
        r = Zarngen::PackChannel(red);
        g = Zarngen::PackChannel(green);
        b = Zarngen::PackChannel(blue);
    }
    const std::uint32_t diffuse = a << 24 | r << 16 | g << 8 | b;

    Zarngen::MaterialDesc untextured;
    Zarngen::MaterialDesc* drawn = material;
    std::uint32_t savedFlags = 0;
    if (mode == SPRITE_UNTEXTURED) {
        untextured.diffuse = Zarngen::Float4{1.0f, 1.0f, 1.0f, 1.0f};
        untextured.flags = SPRITE_DRAW_FLAGS;
        drawn = &untextured;
    } else {
        // The material is borrowed, so its flags are kept here and put back after the quad is
        // drawn.
        savedFlags = material->flags;
        if (mode == SPRITE_TEXTURE_ALPHA) {
            material->flags = SPRITE_ALPHA_DRAW_FLAGS;
            material->alphaRef = SPRITE_ALPHA_REF;
        } else {
            material->flags = SPRITE_DRAW_FLAGS;
        }
    }

    Zarngen::CVertexBatch& batch = Zarngen::VertexBatch;
    Zarngen::CRenderStateManager& states = Zarngen::RenderStateManager;
    states.SetFaceRenderState(batch, drawn, nullptr, 0);
    // The mode's blending is set after the face state so that it is in force for the quad. A mode
    // outside 0..5 keeps what SetFaceRenderState left.
    if (mode >= 0 && mode <= SPRITE_INVERSE_ADD) {
        const BlendRow row = BlendOf(mode);
        states.EnableBlend(true, row.source, row.destination);
        states.SetAlphaStage(0, platform::StageArg::Texture, row.alphaOp, platform::StageArg::Diffuse);
    }

    const float W = static_cast<float>(DisplayWidth);
    const float H = static_cast<float>(DisplayHeight);
    const float uv[4][2] = {{uMin, vMin}, {uMax, vMin}, {uMax, vMax}, {uMin, vMax}};
    float corners[4][2];
    for (int k = 0; k < 4; ++k) {
        corners[k][0] = W * (centerX + offset[k][0]);
        corners[k][1] = H * (centerY + offset[k][1]);
    }
    const std::uint32_t colours[4] = {diffuse, diffuse, diffuse, diffuse};
    EmitScreenQuad(corners, colours, mode == SPRITE_UNTEXTURED ? nullptr : uv, depth);
    // The quad has to go out while the material flags and the blending are still in place, before
    // the lines below undo them.
    batch.Flush();
    states.EndFaceGroup(batch, drawn, nullptr);

    // The sprite's own material pointer is cleared too, so a textured mode needs SetPicture or
    // SetTexture again.
    if (mode == SPRITE_UNTEXTURED)
        material = nullptr; // the temporary material is gone
    else
        material->flags = savedFlags;
}

} // namespace Brask
