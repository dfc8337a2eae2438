// The light of the inventory scene at the world origin: a turning glow sized
// by how much of it the items hide, six lens ghosts, and 300 glow particles
// spiralling in towards the rings.
#pragma once

#include <memory>

#include "engine/core/vector3.h"
#include "frontend/sprites/sprite.h"
#include "game/session/key_curve.h"

namespace Brask {

class InventoryCamera;

constexpr int GLOW_PARTICLES = 300;
// The most the five visibility samples give together.
constexpr float FLARE_FULL_VISIBILITY = 275.0f;

class GlowParticle {
  public:
    GlowParticle();
    // A new random path about base seconds long, started at its beginning.
    void NewPath(float base);
    void SetSprite(Sprite* s) { sprite = s; }
    // Follows the path by dt and draws the shared sprite there.
    void UpdateAndDraw(const InventoryCamera& camera, float dt);

    Zarngen::CVector3 position;
    float duration = 0.0f;
    float time = 0.0f;
    Sprite* sprite = nullptr;
    std::unique_ptr<CKeyCurve> path;
};

class LensFlare {
  public:
    LensFlare();
    LensFlare(const LensFlare&) = delete;
    LensFlare& operator=(const LensFlare&) = delete;

    void Draw(const InventoryCamera& camera);

    float time = 0.0f;
    std::unique_ptr<GlowParticle[]> particles;
    Sprite glowSprite;
    Sprite flareSprite;
    // The flare's last scale factor over lz, and the ghosts' last k (tests).
    float lastFlareScale = 0.0f;
    float lastGhostScale = 0.0f;

    // The smoothed visibility, kept from one visit to the next.
    static float smoothedVisibility;
};

// The six ghosts along the line from the light through the display centre;
// answers the ghosts' scale k (0 when the camera looks away).
float DrawLensGhosts(const InventoryCamera& camera, float lightX, float lightY);
// True when the segment crosses a face of a carried item's model.
bool SegmentHitsInventoryItem(const Zarngen::CVector3& from, const Zarngen::CVector3& to);

} // namespace Brask
