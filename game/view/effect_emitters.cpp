// The effect emitters in the picture: models that fade, spin or flicker, particle clouds and
// camera-facing sprites.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/object_slots.h"
#include "game/data/sfx_defs.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/view/entity_passes.h"
#include "game/view/hud.h"
#include "game/view/mesh_drawing.h"
#include "game/view/scene_drawing.h"
#include "game/view/scene_passes.h"
#include "game/view/view_rows.h"
#include "platform/system/game_random.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CTransform;
using Zarngen::CVector3;
using Zarngen::MeshRenderer;

namespace {

// Draws the emitters of one room, each by its kind: as a tinted or plain model, a cloud of
// particle quads or a camera-facing sprite. DrawEffectEmitters filters the emitter table and hands
// what is left to DrawEmitter, which turns the emitter's clock into a life fraction that blends
// size and transparency between their start and end values. Quads go through MeshRenderer's
// immediate state, so the material and the polygon frame have to be set before a quad is added.
// Drawing is not free of side effects: spinning kinds turn the emitter's own node, and
// EntityCounts is raised on the way.
constexpr int ATTACHED_TO_CHARACTER = 2;

// The fraction is cut off, so 191.25 gives 191. The limits matter because SetColourAlpha keeps
// only one byte: an alpha of 256 would wrap to 0 there.
int ClampAlpha(float alpha) {
    if (!(alpha > 0.0f)) return 0; // NaN too
    if (alpha >= 255.0f) return 255;
    return static_cast<int>(alpha);
}

// The emitter's life fraction: 1 once its end time is not after its start.
float LifeFraction(const SfxEmitter& e) {
    // Written as a negation so that a NaN time ends here as well; equal times would otherwise
    // divide by zero.
    if (!(e.endTime > e.startTime)) return 1.0f;
    // Start 2, end 6 and clock 3 give 0.25. Nothing limits the result, so a clock past the end
    // gives more than 1 and Lerp then runs beyond the end value.
    return (e.clock - e.startTime) / (e.endTime - e.startTime);
}

float Lerp(float s, float e, float f) {
    return s + (e - s) * f;
}

CQuaternion AxisAngle(const CVector3& axis, float angle) {
    CQuaternion q;
    return q.SetAxisAngle(axis, angle);
}

// A slot without a textured material leaves the renderer's current material in place, so the next
// quads use whatever was set before.
void SetSlotPolygonMaterial(int slot) {
    if (Zarngen::Material* m = SlotPolygonMaterial(slot)) MeshRenderer.immediateMaterial = m;
}

// With the root transform as the frame, quad corners are given as world positions.
void SetPolygonFrame() {
    MeshRenderer.SetPolygonFrame(*RenderCamera, *Zarngen::RootTransform);
}

// Turns a camera-space vector into the world by the camera's rotation alone. Its length carries
// over, which lets DrawSprite3D pass the size inside the vector.
CVector3 CameraAxis(const CVector3& v) {
    CQuaternion q;
    RenderCamera->GetTransform().GetRotation(q, *Zarngen::RootTransform);
    CVector3 out;
    return Zarngen::QuatRotate(out, q, v);
}

bool ParticlesVisible(const SfxEmitter& e) {
    const float big = std::numeric_limits<float>::max();
    // The box starts inside out, so the first live particle sets both corners.
    CVector3 lo{big, big, big}, hi{-big, -big, -big};
    bool any = false;
    for (const Particle& p : e.particles) {
        if (p.state != PARTICLE_ALIVE) continue;
        any = true;
        lo = CVector3{std::min(lo.x, p.position.x), std::min(lo.y, p.position.y),
                      std::min(lo.z, p.position.z)};
        hi = CVector3{std::max(hi.x, p.position.x), std::max(hi.y, p.position.y),
                      std::max(hi.z, p.position.z)};
    }
    // With no live particle the box is still inside out and must not reach the camera test.
    if (!any) return false;
    ++EntityCounts.particleVisibilityTests;
    return RenderCamera->ClassifyBoxAsSphere(*Zarngen::RootTransform, lo, hi) != Zarngen::CLIP_OUT;
}

void DrawTintedModel(SfxEmitter& e, std::uint32_t colour) {
    DrawMeshInstanceTinted(*RenderCamera, e.node, TabSfxDef[e.effect].model, colour);
    ++EntityCounts.emitterDraws;
}

void DrawModel(SfxEmitter& e) {
    DrawMeshInstanceList(*RenderCamera, e.node, TabSfxDef[e.effect].model);
    ++EntityCounts.emitterDraws;
}

// Kinds 8, 11, 12 and 13: a spinning model that grows and fades over the emitter's life.
void DrawSpinningModel(SfxEmitter& e, const CVector3& axis, float f) {
    // The turn is added to the rotation the node already has, so each draw carries the spin on
    // from the last one.
    e.node.Rotate(e.node, AxisAngle(axis, static_cast<float>(FrameTime) * 8.0f));
    const float scale = Lerp(e.sizeStart, e.sizeEnd, f);
    // A scale of exactly 0 is replaced by 1, so such a model shows at unit size.
    e.node.SetScale(*Zarngen::RootTransform, scale == 0.0f ? 1.0f : scale);
    // The opacity values act as transparency here: going from 0 to 1, a life fraction of 0.25
    // leaves 0.75 * 255 = 191.25, so alpha 191.
    const int alpha = ClampAlpha((1.0f - Lerp(e.opacityStart, e.opacityEnd, f)) * 255.0f);
    DrawTintedModel(e, SetColourAlpha(e.tint, alpha));
}

void DrawEmitter(SfxEmitter& e) {
    const float f = LifeFraction(e);
    switch (e.kind) {
    case 1:
        DrawTintedModel(
            e, SetColourAlpha(e.tint, ClampAlpha(255.0f - 255.0f * Lerp(e.opacityStart, e.opacityEnd, f))));
        break;
    case 3:
        e.node.Rotate(e.node, AxisAngle(CVector3{0.0f, 0.0f, 1.0f}, static_cast<float>(FrameTime)));
        DrawModel(e);
        break;
    case 5:
        // Ten copies, each after three random turns of up to 6.282, just under a full turn in
        // radians. The turns pile up in the node, and one draw of the emitter takes thirty numbers
        // from the game's random sequence.
        for (int n = 0; n < 10; ++n) {
            e.node.Rotate(e.node,
                          AxisAngle(CVector3{1.0f, 0.0f, 0.0f}, (platform::GameRandom() % 6283) * 0.001f));
            e.node.Rotate(e.node,
                          AxisAngle(CVector3{0.0f, 1.0f, 0.0f}, (platform::GameRandom() % 6283) * 0.001f));
            e.node.Rotate(e.node,
                          AxisAngle(CVector3{0.0f, 0.0f, 1.0f}, (platform::GameRandom() % 6283) * 0.001f));
            DrawModel(e);
        }
        break;
    case 6:
        if (ParticlesVisible(e)) DrawEmitterParticles(e);
        break;
    case 7: {
        // The interpolated transparency itself is the alpha here, and the sprite goes in twice.
        const float size = Lerp(e.sizeStart, e.sizeEnd, f);
        const std::uint32_t colour =
            SetColourAlpha(e.tint, ClampAlpha(255.0f * Lerp(e.opacityStart, e.opacityEnd, f)));
        CVector3 at;
        e.node.GetPosition(at, *Zarngen::RootTransform);
        const int slot = TabSfxDef[e.effect].modelSlot;
        DrawSprite3D(slot, at, size, colour);
        DrawSprite3D(slot, at, size, colour);
        EntityCounts.emitterDraws += 2;
        break;
    }
    case 8:
    case 11:
        DrawSpinningModel(e, CVector3{0.0f, 0.0f, 1.0f}, f);
        break;
    case 12:
    case 13:
        DrawSpinningModel(e, CVector3{0.0f, 1.0f, 0.0f}, f);
        break;
    default:
        break;
    }
}

} // namespace

Zarngen::Material* SlotPolygonMaterial(int slot) {
    if (slot < 0 || slot >= MAX_OBJECT_3D) return nullptr;
    // Taken by reference because the returned pointer must lead to the table's own material, not
    // to a loop copy.
    for (auto& [name, material] : TabObject3D[slot].materials)
        if (material.texture) return &material;
    return nullptr;
}

// Colour 0x00FF8040 with alpha 128 becomes 0x80FF8040.
std::uint32_t SetColourAlpha(std::uint32_t colour, int alpha) {
    return (colour & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha & 0xFF) << 24);
}

void DrawEffectEmitters(const std::string& room) {
    EnableSceneLights(0);
    for (SfxEmitter& e : TabSfx) {
        if (e.kind == 0) continue;
        // An emitter can carry two room codes; one match is enough, and it is still drawn once per
        // call.
        if (!RoomCodeMatches(e.room, room) && !RoomCodeMatches(e.room2, room)) continue;
        if (e.attachMode == ATTACHED_TO_CHARACTER &&
            (e.owner < 0 || e.owner >= MAX_PERSO || !IsCharacterActive(TabPerso[e.owner])))
            continue;
        // The drawing helpers index TabSfxDef with this number without checking it, so the range
        // has to be settled here.
        if (e.effect < 0 || e.effect >= MAX_SFX_DEFS) continue;
        DrawEmitter(e);
    }
}

void DrawEmitterParticles(SfxEmitter& e) {
    // The rates are per unit of age, so the end values are reached at life plus variation. With
    // life 2, variation 1 and sizes 3 to 9 the rate is 2, and a particle aged 1.5 has size 6. A
    // lifetime of 0 or less keeps the start values instead of dividing by it.
    const float lifetime = e.life + e.lifeVariation;
    const float sizeRate = lifetime > 0.0f ? (e.sizeEnd - e.sizeStart) / lifetime : 0.0f;
    const float fadeRate = lifetime > 0.0f ? (e.opacityEnd - e.opacityStart) / lifetime : 0.0f;
    SetSlotPolygonMaterial(TabSfxDef[e.effect].modelSlot);
    SetPolygonFrame();
    const CVector3 right = CameraAxis(CVector3{1.0f, 0.0f, 0.0f});
    const CVector3 up = CameraAxis(CVector3{0.0f, 1.0f, 0.0f});
    int count = 0;
    for (const Particle& p : e.particles) {
        // Dead particles are counted too, so the number is the particle's place in the list and
        // its texture turn does not change when an earlier one dies in place.
        const int n = count++;
        if (p.state != PARTICLE_ALIVE) continue;
        const float size = p.age * sizeRate + e.sizeStart;
        const int alpha = ClampAlpha(255.0f - (p.age * fadeRate + e.opacityStart) * 255.0f);
        const std::uint32_t colour = SetColourAlpha(e.tint, alpha);
        const CVector3 r{right.x * size, right.y * size, right.z * size};
        const CVector3 u{up.x * size, up.y * size, up.z * size};
        const int routine = e.rotationFlag ? n % 4 : 0;
        ++EntityCounts.particleQuads[routine];
        switch (routine) {
        case 1:
            AddParticleQuadUv1(p.position, r, u, colour);
            break;
        case 2:
            AddParticleQuadUv2(p.position, r, u, colour);
            break;
        case 3:
            AddParticleQuadUv3(p.position, r, u, colour);
            break;
        default:
            AddDeferredQuad(p.position, r, u, colour);
            break;
        }
    }
}

void DrawSprite3D(int slot, const CVector3& position, float size, std::uint32_t colour) {
    SetPolygonFrame();
    const CVector3 right = CameraAxis(CVector3{size, 0.0f, 0.0f});
    const CVector3 up = CameraAxis(CVector3{0.0f, size, 0.0f});
    SetSlotPolygonMaterial(slot);
    AddDeferredQuad(position, right, up, colour);
}

namespace {

// One particle quad with the texture corners given for corners 1 to 4.
void AddParticleQuad(const CVector3& c, const CVector3& r, const CVector3& u, std::uint32_t colour,
                     const float (&uv)[4][2]) {
    // The extents are full widths, so each corner lies half of them from the centre: centre (10,
    // 0, 0), right (4, 0, 0) and up (0, 2, 0) give x 8 to 12 and y -1 to 1.
    const CVector3 hr{r.x * 0.5f, r.y * 0.5f, r.z * 0.5f};
    const CVector3 hu{u.x * 0.5f, u.y * 0.5f, u.z * 0.5f};
    // Alpha without its lowest bit, moved to just below the top bit: 0x80 gives 0x40000000 and
    // 0xFF gives 0x7F000000.
    MeshRenderer.BeginPolygon(((colour >> 24) & 0xFEu) << 23);
    MeshRenderer.immediateVertex.diffuse = colour;
    const float signs[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (int k = 0; k < 4; ++k) {
        // The texture corner has to be in the immediate vertex before AddPolygonVertex; the colour
        // set above the loop serves all four corners.
        MeshRenderer.immediateVertex.u1 = uv[k][0];
        MeshRenderer.immediateVertex.v1 = uv[k][1];
        const float a = signs[k][0], b = signs[k][1];
        MeshRenderer.AddPolygonVertex(
            CVector3{c.x + a * hr.x + b * hu.x, c.y + a * hr.y + b * hu.y, c.z + a * hr.z + b * hu.z});
    }
    MeshRenderer.EndPolygon();
}

} // namespace

void AddParticleQuadUv1(const CVector3& c, const CVector3& r, const CVector3& u, std::uint32_t colour) {
    // The three tables walk the same cycle of texture corners, each starting one corner later than
    // the one before.
    static const float uv[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    AddParticleQuad(c, r, u, colour, uv);
}
void AddParticleQuadUv2(const CVector3& c, const CVector3& r, const CVector3& u, std::uint32_t colour) {
    static const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    AddParticleQuad(c, r, u, colour, uv);
}
void AddParticleQuadUv3(const CVector3& c, const CVector3& r, const CVector3& u, std::uint32_t colour) {
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    AddParticleQuad(c, r, u, colour, uv);
}

} // namespace Brask
