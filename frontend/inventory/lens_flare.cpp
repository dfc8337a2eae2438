// The lens flare, its ghosts and visibility test, and the glow particles.
#include "frontend/inventory/lens_flare.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/direct3d.h"
#include "engine/core/dx_registry.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_queries.h"
#include "engine/scene/point_geometry.h"
#include "frontend/inventory/inventory_camera.h"
#include "frontend/inventory/inventory_rings.h"
#include "frontend/inventory/inventory_screen.h"
#include "game/data/item_defs.h"
#include "game/session/game_session.h"
#include "platform/display/draw3d.h"
#include "platform/display/rasterizer.h"
#include "platform/system/game_random.h"

namespace Brask {

// Draws the light at the world origin with its ghosts and particles. LensFlare::Draw projects the
// origin, tests five segments from around it to the camera against the carried items' models, and
// eases the result into smoothedVisibility. That static value sizes the flare and fades the
// ghosts, so the ghosts are drawn after it is updated. The particles follow their own random
// curves and take turns with one sprite owned by LensFlare. Depth writes are off from the start of
// Draw to its end, so an early return in between would leave them off.
float LensFlare::smoothedVisibility = 0.0f;

namespace {

using Zarngen::CVector3;

constexpr float PI = std::numbers::pi_v<float>;
constexpr float PARTICLE_BASE = 35.0f;
// Seconds a particle takes to shrink away after its duration; the factor 3.3333333 in
// UpdateAndDraw is 1 / 0.3 and has to change with it.
constexpr float PARTICLE_TAIL = 0.3f;
// Five clear samples give 5 * 55 = 275; the ghosts' fade factor 0.0036363637 is 1 / 275 and
// depends on this value.
constexpr float SAMPLE_VISIBILITY = 55.0f;
constexpr float NEAR_ITEM = 50.0f;

float Random100() {
    return 100.0f * static_cast<float>(platform::GameRandom()) / 32767.0f;
}

void SetDepthWrites(bool on) {
    platform::Device3D* device = Zarngen::DirectXRegistry.device;
    if (device) device->SetRenderState(platform::RenderStateId::ZWriteEnable, on ? 1u : 0u);
}

// The world point in the camera's frame, projected to (x, y, 1 / z).
CVector3 ProjectWorld(const Zarngen::CCamera& camera, const CVector3& world) {
    CVector3 local, screen;
    // The target frame comes first and the source frame second; Draw passes them the other way
    // round to get back from camera to world.
    Zarngen::TransformPointBetween(local, camera.GetTransform(), *Zarngen::RootTransform, world);
    return camera.Project(screen, local);
}

struct Ghost {
    const char* picture;
    float g;
};
// The number scales the light's offset from the display centre: 1 puts a ghost on the light, 0
// would put it at the centre, and a negative value puts it on the opposite side.
const Ghost GHOSTS[6] = {{"lens1", -0.36f}, {"lens2", 0.12f}, {"lens3", -0.81f},
                         {"lens4", 0.47f},  {"lens5", 0.33f}, {"lens6", 1.0f}};

// Every face of every mesh of the item's list against the segment given in
// the item's own frame.
bool SegmentHitsMeshes(const Zarngen::MeshOwner& meshes, const CVector3& a, const CVector3& b) {
    for (std::size_t n = 0;; ++n) {
        // A null node ends the list, while a node without a mesh is just skipped.
        const Zarngen::MeshPart* part = meshes.GetNode(n);
        if (!part) return false;
        if (!part->mesh) continue;
        const Zarngen::MeshFaces faces = Zarngen::FacesOf(*part->mesh);
        for (std::uint32_t f = 0; f < faces.faceCount; ++f)
            if (Zarngen::IntersectFaceSegment(a, b, faces, f, 3).flags != 0) return true;
    }
}

Zarngen::CTransform& TestTransform() {
    // One transform shared by all calls; its content holds only until the next
    // BuildItemDrawTransform into it.
    static Zarngen::CTransform transform;
    return transform;
}

} // namespace

GlowParticle::GlowParticle() {
    position.Set(0.0f, 0.0f, 0.0f);
    NewPath(PARTICLE_BASE);
    // Has to follow NewPath, which sets duration and puts time back to 0. The random age spreads
    // the renewals, so the particles don't all change paths in the same frame.
    time = duration * static_cast<float>(platform::GameRandom()) / 32767.0f;
}

void GlowParticle::NewPath(float base) {
    const float u1 = Random100(), u2 = Random100(), u3 = Random100(), u4 = Random100(), u5 = Random100();
    path = std::make_unique<CKeyCurve>(3);
    float R = 400.0f + 4.5f * u1;
    // From 4 to 10 keys, so the divisions by n - 1 below are never by zero. With a base of 35 the
    // duration lies between 26.25 and 35 seconds.
    const int n = static_cast<int>(0.06f * u2 + 4.0f);
    duration = (0.75f + 0.0025f * u3) * base;
    time = 0.0f;
    float a = u4 * PI * 0.02f;
    float h = 12.0f * u5 - 600.0f;
    float last[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < n; ++i) {
        last[0] = R * std::cos(a);
        last[1] = h;
        last[2] = R * std::sin(a);
        // The keys are evenly spaced from 0 to duration: with n = 4 they fall at 0, 1/3, 2/3 and
        // all of it, at radii R, 0.6 R, 0.36 R and 0.216 R.
        path->AddKey(last, static_cast<float>(i) * duration / static_cast<float>(n - 1));
        h *= 0.6f;
        R *= 0.6f;
        // The n - 1 steps add up to 3 * PI, one and a half turns whatever the number of keys.
        a += 3.0f * PI / static_cast<float>(n - 1);
    }
    // An extra key pulls x to 0 during the tail, keeping the last height and z.
    const float end[3] = {0.0f, last[1], last[2]};
    path->AddKey(end, duration + PARTICLE_TAIL);
    path->Bake();
}

void GlowParticle::UpdateAndDraw(const InventoryCamera& camera, float dt) {
    // Tested before drawing, so k below doesn't drop under zero: it is 1 up to duration, 0.5 at
    // 0.15 s past it and 0 at 0.3 s.
    if (time > duration + PARTICLE_TAIL) NewPath(PARTICLE_BASE);
    float v[3];
    path->Advance(dt);
    path->Evaluate(v);
    position.Set(v[0], v[1], v[2]);
    const float k = time > duration ? 1.0f - (time - duration) * 3.3333333f : 1.0f;
    const CVector3 s = ProjectWorld(camera.camera, position);
    if (sprite) {
        sprite->centerX = s.x / static_cast<float>(DisplayWidth);
        sprite->centerY = s.y / static_cast<float>(DisplayHeight);
        // s.z is 1 / z, so the size falls off with distance; a value that isn't positive means a
        // point not in front of the camera, and it isn't drawn.
        sprite->scaleX = sprite->scaleY = 20.0f * k * s.z;
        sprite->depth = std::min(s.z, 0.99999f);
        sprite->fade = duration > 0.0f ? time / duration : 0.0f;
        if (s.z > 0.0f) sprite->Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
    }
    time += dt;
}

LensFlare::LensFlare() : particles(new GlowParticle[GLOW_PARTICLES]) {
    glowSprite.SetPicture(FindInventoryPicture("glow"));
    // The particles keep a pointer into this object, so the flare has to stay where it was built.
    for (int i = 0; i < GLOW_PARTICLES; ++i)
        particles[i].SetSprite(&glowSprite);
    flareSprite.SetPicture(FindInventoryPicture("Gflare"));
}

void LensFlare::Draw(const InventoryCamera& camera) {
    SetDepthWrites(false);
    const Zarngen::CCamera& view = camera.camera;
    const CVector3 origin{0.0f, 0.0f, 0.0f};
    const CVector3 light = ProjectWorld(view, origin);
    const float lz = light.z;
    const float d = std::min(lz, 0.99999f);
    flareSprite.centerX = light.x / static_cast<float>(DisplayWidth);
    flareSprite.centerY = light.y / static_cast<float>(DisplayHeight);

    CVector3 samples[5];
    samples[0] = origin;
    const float offsets[4][2] = {{10.0f, 0.0f}, {-10.0f, 0.0f}, {0.0f, 10.0f}, {0.0f, -10.0f}};
    // Four more samples, 10 pixels right, left, below and above the light at its own depth, taken
    // back to the world. They let the light dim in steps as an item's edge passes over it.
    for (int i = 0; i < 4; ++i) {
        CVector3 local, world;
        view.Unproject(local, CVector3{light.x + offsets[i][0], light.y + offsets[i][1], lz});
        Zarngen::TransformPointBetween(world, *Zarngen::RootTransform, view.GetTransform(), local);
        samples[i + 1] = world;
    }
    float visibility = 0.0f;
    for (const CVector3& s : samples)
        if (!SegmentHitsInventoryItem(s, camera.position)) visibility += SAMPLE_VISIBILITY;
    // Closes a third of the gap per call, not per second: from 0 towards 275 it goes to 91.7, then
    // 152.8.
    smoothedVisibility += (visibility - smoothedVisibility) * 0.33333334f;

    // Runs from 220 when hidden to 302.5 at full visibility, so a hidden flare gets smaller but
    // doesn't vanish.
    lastFlareScale = 0.3f * smoothedVisibility + 220.0f;
    flareSprite.scaleX = flareSprite.scaleY = lastFlareScale * lz;
    flareSprite.depth = d;
    flareSprite.fade = 1.0f;
    if (lz > 0.0f) {
        // The same sprite is drawn twice, turning slowly one way and about forty times faster the
        // other way.
        flareSprite.angle = -0.0251f * time;
        flareSprite.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
        flareSprite.angle = time;
        flareSprite.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
    }
    const float dt = static_cast<float>(FrameTime);
    time += dt;
    for (int i = 0; i < GLOW_PARTICLES; ++i)
        particles[i].UpdateAndDraw(camera, dt);
    lastGhostScale = DrawLensGhosts(camera, light.x, light.y);
    SetDepthWrites(true);
}

float DrawLensGhosts(const InventoryCamera& camera, float lx, float ly) {
    CVector3 eye;
    GetWorldPosition(eye, camera.camera.GetTransform());
    const CVector3 c = Zarngen::geometry::Unit(eye);
    const CVector3 f = Zarngen::geometry::Unit(Zarngen::geometry::Minus(camera.target, camera.position));
    const float dot = Zarngen::geometry::Dot(f, c);
    // c points from the light to the eye, so looking straight at the light gives dot = -1 and k =
    // 1; at a right angle or beyond, nothing is drawn.
    const float k = dot < 0.0f ? -dot : 0.0f;
    if (k <= 0.0f) return 0.0f;
    Sprite ghost;
    const float W = static_cast<float>(DisplayWidth);
    const float H = static_cast<float>(DisplayHeight);
    const float K = (lx - W / 2.0f) / W;
    const float L = (ly - H / 2.0f) / H;
    for (const Ghost& g : GHOSTS) {
        ghost.SetPicture(FindInventoryPicture(g.picture));
        ghost.scaleX = ghost.scaleY = k;
        // Full visibility, 275, gives a fade of 1; three clear samples of five settle at 165 and
        // give 0.6.
        ghost.fade = LensFlare::smoothedVisibility * 0.0036363637f;
        ghost.centerX = 0.5f + g.g * K;
        ghost.centerY = 0.5f + g.g * L;
        ghost.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
    }
    return k;
}

bool SegmentHitsInventoryItem(const CVector3& from, const CVector3& to) {
    Zarngen::CTransform& at = TestTransform();
    for (int i = 0; i < Inventory.Count; ++i) {
        const int item = Inventory.Entries[i].Item;
        if (item < 0 || item >= MAX_ITEM_DEFS) continue;
        const ItemDef& def = TabItemDef[item];
        const CVector3 centre = InventoryEntryPosition(i);
        // A cheap test around the item's centre, which spares most entries the transform and the
        // walk over their faces.
        if (!Zarngen::PointNearSegment(from, to, centre, NEAR_ITEM)) continue;
        BuildItemDrawTransform(i, at);
        CVector3 a, b;
        // Both ends go into the item's frame, so the mesh vertices needn't be transformed.
        Zarngen::TransformPointBetween(a, at, *Zarngen::RootTransform, from);
        Zarngen::TransformPointBetween(b, at, *Zarngen::RootTransform, to);
        if (SegmentHitsMeshes(def.meshes, a, b)) return true;
    }
    return false;
}

} // namespace Brask
