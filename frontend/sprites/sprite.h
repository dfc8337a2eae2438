// Sprites: a rectangle of a texture drawn over the display at a centre, size,
// fade, scale and angle given in fractions of the display, with four timed
// changes that advance each time the sprite is drawn.
#pragma once

#include "engine/core/direct_draw_surface.h"
#include "engine/render/material.h"

namespace Brask {

class Picture;

// The blending of Sprite::Draw.
enum SpriteBlendMode : int {
    SPRITE_ADDITIVE = 0,      // source alpha, one; vertex alpha
    SPRITE_DARKEN = 1,        // zero, inverse source colour; colour x fade
    SPRITE_TEXTURE_ALPHA = 2, // source alpha, inverse source alpha; texture x vertex alpha
    SPRITE_BLEND = 3,         // source alpha, inverse source alpha; vertex alpha
    SPRITE_UNTEXTURED = 4,    // as 3 without a texture
    SPRITE_INVERSE_ADD = 5,   // inverse source alpha, one; vertex alpha
};

// Material flags of a sprite while it draws, and mode 2's alpha reference.
constexpr std::uint32_t SPRITE_DRAW_FLAGS = 0x2012;
constexpr std::uint32_t SPRITE_ALPHA_DRAW_FLAGS = 0xA011;
constexpr std::int32_t SPRITE_ALPHA_REF = 20;
// The vertices' rhw; their z is 1 - depth.
constexpr float SPRITE_DEPTH = 0.99999f;

// The alpha curve: 0 at fade 0, 255 at fade 1, periodic with period 2.
int SpriteAlpha(float fade);

// Writes one polygon of four screen vertices A, B, C, D (pixels) into the
// vertex batch at the depth, each with its diffuse word and, when uv is given,
// its texture coordinates; the batch's fan makes (A, B, C) and (C, A, D).
void EmitScreenQuad(const float corners[4][2], const std::uint32_t diffuse[4], const float (*uv)[2],
                    float depth = SPRITE_DEPTH);

// A plain record the screens read and write; it borrows its material and
// texture and never frees them.
struct Sprite {
    // The defaults; the phase is a game random number of 0..100.
    Sprite();

    // Material and surface of the picture, size from the surface (pixels / 800
    // and / 600); none: no material, no texture, size 1 x 1.
    void SetPicture(Picture* picture);
    void SetTexture(Zarngen::MaterialDesc* material, Zarngen::CDirectDrawSurface* surface);
    // Stores the rectangle and multiplies the size by its extent.
    void SetTextureRect(float u0, float v0, float u1, float v1);
    // Size and texture rectangle of the other sprite.
    void CopyFrame(const Sprite& other);
    // Width x scaleX and height x scaleY.
    void GetScreenSize(float& w, float& h) const;

    // Timed changes over t seconds; a new one replaces a running one of its kind.
    void FadeTo(float target, float t);
    void ScaleTo(float targetX, float targetY, float t);
    void MoveTo(float targetX, float targetY, float t);
    void RotateTo(float target, float t);
    // fade += step x 0.005 when no fade change runs.
    void PulseFade(float step);
    // Moves the centre by speed x the frame time, wrapping round past the
    // range by the sprite's own size, then pulses.
    void DriftX(float minX, float maxX, float speed, float pulse);
    void DriftY(float minY, float maxY, float speed, float pulse);
    // Strictly inside the unrotated rectangle.
    bool HitTest(float px, float py) const;
    // Advances the timed changes by the frame time and draws the quad at once
    // (one flush) with the mode's blending; colour factors 0..1.
    void Draw(int mode, float red, float green, float blue);

    Zarngen::MaterialDesc* material = nullptr;
    Zarngen::CDirectDrawSurface* texture = nullptr;
    float phase;
    float centerX = 0.5f;
    float centerY = 0.5f;
    float width = 1.0f;
    float height = 1.0f;
    float uMin = 0.0f;
    float vMin = 0.0f;
    float uMax = 1.0f;
    float vMax = 1.0f;
    float fade = 1.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float scaleTime = 0.0f;
    float fadeTime = 0.0f;
    float moveTime = 0.0f;
    float scaleRateX = 0.0f;
    float scaleRateY = 0.0f;
    float fadeRate = 0.0f;
    float moveRateX = 0.0f;
    float moveRateY = 0.0f;
    float angle = 0.0f;
    float angleTime = 0.0f;
    float angleRate = 0.0f;
    float depth = SPRITE_DEPTH;

  private:
    void Advance(float dt);
};

} // namespace Brask
