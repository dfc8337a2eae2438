// The bullets in the picture: models, laser streaks, spinning translucent models and the trails of
// effect emitters the pass spawns along a bullet's path.
#include <algorithm>
#include <cmath>

#include "engine/core/quaternion.h"
#include "engine/render/mesh_renderer.h"
#include "game/combat/bullets.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/object_slots.h"
#include "game/data/sfx_defs.h"
#include "game/data/weapon_defs.h"
#include "game/session/game_session.h"
#include "game/view/entity_passes.h"
#include "game/view/mesh_drawing.h"
#include "game/view/scene_drawing.h"
#include "game/view/view_rows.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CTransform;
using Zarngen::CVector3;
using Zarngen::MeshRenderer;

namespace {

// Draws each bullet in use in the way its kind asks for and keeps the counts in EntityCounts.
// DrawBullets walks TabBullet and hands a bullet to a trail, streak or spin helper, or draws its
// model directly. The trail helpers share one stepping node, which they place at the bullet and
// push along its own z axis, so its pose after a helper returns is the end of the trail.
constexpr std::uint32_t BULLET_COLOUR = 0xFFFFFFFF;
constexpr std::uint32_t STREAK_COLOUR = 0xFFFFFF00;
constexpr std::uint32_t SPELL_TRAIL_COLOUR = 0x00FFB300;
constexpr int TRAIL_EFFECT = 11;
constexpr int SPELL_TRAIL_EFFECT = 90;
// A stale previous position would spawn thousands of emitters in one view.
constexpr int MAX_TRAIL_EMITTERS = 64;

CQuaternion AxisAngle(const CVector3& axis, float angle) {
    CQuaternion q;
    return q.SetAxisAngle(axis, angle);
}

float Distance(const CVector3& a, const CVector3& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// The trail's emitter count: the path since the last frame over the step, at most 64.
int TrailCount(const Bullet& b, float perUnit) {
    const float n = Distance(b.position, b.last) * perUnit;
    // Written as a negated test so that a NaN distance also gives 0 instead of reaching the
    // integer cast.
    if (!(n > 0.0f)) return 0;
    // The cap is compared as a float before the cast, so a huge distance cannot overflow the int.
    // A path of 100 at 1/15 per unit gives 6.
    return n >= static_cast<float>(MAX_TRAIL_EMITTERS) ? MAX_TRAIL_EMITTERS : static_cast<int>(n);
}

void PlaceStepping(CTransform& stepping, const Bullet& b) {
    stepping.SetPosition(*Zarngen::RootTransform, b.position);
    stepping.SetRotation(*Zarngen::RootTransform, b.orientation);
}

// The step and perUnit must be inverses for the trail to span the path. With a step of 15, base
// 0.8 and spread 0.15, a path of 100 gives 6 emitters scaled from 0.8 to 0.925.
void EmitterTrail(CTransform& stepping, const Bullet& b, int effect, float step, float perUnit, float base,
                  float spread, bool tinted) {
    const int n = TrailCount(b, perUnit);
    PlaceStepping(stepping, b);
    for (int k = 0; k < n; ++k) {
        const int e = SpawnSfx(effect, -1, -1, "XX", &stepping, -1.0f, nullptr);
        if (e >= 0) {
            const float scale = base + static_cast<float>(k) * spread / static_cast<float>(n);
            if (CTransform* node = SfxEmitterNode(e)) node->SetScale(*Zarngen::RootTransform, scale);
            if (tinted) SetSfxEmitterTint(e, SPELL_TRAIL_COLOUR);
            ++EntityCounts.trailEmitters;
        }
        // Advances even when no emitter could be spawned, so the later ones keep their spacing.
        stepping.Translate(stepping, CVector3{0.0f, 0.0f, step});
    }
}

void ModelTrail(CTransform& stepping, const Bullet& b) {
    const int n = TrailCount(b, 1.0f / 15.0f);
    PlaceStepping(stepping, b);
    stepping.SetScale(*Zarngen::RootTransform, 1.0f);
    // The spin is about z, the axis the copies are stepped along, so it turns the models without
    // bending the trail.
    stepping.Rotate(stepping, AxisAngle(CVector3{0.0f, 0.0f, 1.0f}, RunningTime));
    for (int k = 0; k < n; ++k) {
        DrawMeshInstanceTinted(*RenderCamera, stepping, TabSfxDef[TRAIL_EFFECT].model, BULLET_COLOUR);
        stepping.Translate(stepping, CVector3{0.0f, 0.0f, 15.0f});
    }
}

// Two crossed triangles, one with a level base and one with an upright base, each 4 units wide at
// the last position and meeting at the origin, so the streak keeps some width from the side or
// from above.
void Streak(const Bullet& b) {
    const CVector3& p = b.last;
    AddBeamTriangle(CVector3{p.x - 2.0f, p.y, p.z}, CVector3{p.x + 2.0f, p.y, p.z}, b.origin, BULLET_COLOUR);
    AddBeamTriangle(CVector3{p.x, p.y - 2.0f, p.z}, CVector3{p.x, p.y + 2.0f, p.z}, b.origin, STREAK_COLOUR);
}

void Spinning(Bullet& b, BulletDef& def, const CVector3& axis, float rate) {
    b.display.SetRotation(*Zarngen::RootTransform, AxisAngle(axis, RunningTime * rate));
    float transparency = 0.0f;
    // A model slot outside the table leaves the transparency at 0, which draws the bullet opaque.
    if (def.modelSlot >= 0 && def.modelSlot < MAX_OBJECT_3D)
        transparency = TabObject3D[def.modelSlot].transparency;
    const float a = 255.0f - 255.0f * transparency;
    // Clamps to 0..255 before the value is shifted into the top byte of the colour; a transparency
    // of 0.25 gives 191. NaN ends up as 0.
    const int alpha = !(a > 0.0f) ? 0 : (a >= 255.0f ? 255 : static_cast<int>(a));
    EntityCounts.lastBulletAlpha = alpha;
    DrawMeshInstanceTinted(*RenderCamera, b.display, def.model,
                           0x00FFFFFFu | (static_cast<std::uint32_t>(alpha) << 24));
}

} // namespace

void DrawBullets() {
    EnableSceneLights(0);
    CTransform stepping;
    stepping.SetScale(*Zarngen::RootTransform, 1.0f);
    for (Bullet& b : TabBullet) {
        if (b.state == BULLET_FREE) continue;
        const int d = b.kind;
        // The kind indexes TabBulletDef below, so one outside the table has to be skipped first.
        if (d < 0 || d >= MAX_BULLET_DEFS) continue;
        BulletDef& def = TabBulletDef[d];
        ++EntityCounts.bulletsDrawn;
        switch (d) {
        case 1:
            if (b.state == BULLET_FLYING)
                ModelTrail(stepping, b);
            else
                EmitterTrail(stepping, b, TRAIL_EFFECT, 15.0f, 1.0f / 15.0f, 0.8f, 0.15f, false);
            // The trail has moved the stepping node away, so it is put back at the last position
            // before the model is drawn there; the rotation stays as the trail left it.
            stepping.SetPosition(*Zarngen::RootTransform, b.last);
            DrawMeshInstanceList(*RenderCamera, stepping, def.model);
            break;
        case 2:
        case 17:
            Streak(b);
            DrawMeshInstanceTinted(*RenderCamera, b.node, def.model, BULLET_COLOUR);
            break;
        case 4:
        case 9:
        case 16:
            // Takes back the count made above, because these kinds draw nothing.
            --EntityCounts.bulletsDrawn;
            break;
        case 7:
            Spinning(b, def, CVector3{0.0f, 1.0f, 0.0f}, 10.0f);
            break;
        case 11:
            Spinning(b, def, CVector3{0.0f, 0.0f, 1.0f}, 100.0f);
            break;
        case 12:
            Spinning(b, def, CVector3{0.0f, 1.0f, 0.0f}, 50.0f);
            break;
        case 13:
            if (b.state == BULLET_FLYING) {
                --EntityCounts.bulletsDrawn;
                break;
            }
            // A path of 100 gives 5 tinted emitters here, growing in scale from 0.001 to 0.161.
            EmitterTrail(stepping, b, SPELL_TRAIL_EFFECT, 20.0f, 0.05f, 0.001f, 0.2f, true);
            break;
        default:
            DrawMeshInstanceTinted(*RenderCamera, b.node, def.model, BULLET_COLOUR);
            break;
        }
    }
}

} // namespace Brask
