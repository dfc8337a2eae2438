// The hero's aim laser: flat translucent beams from the weapon to what the aim ray hits, bouncing on
// mirror meshes, with a hit spark where each segment lands.
#include <cmath>

#include "engine/core/quaternion.h"
#include "engine/render/mesh_renderer.h"
#include "game/combat/bullet_impacts.h"
#include "game/data/level_scene.h"
#include "game/data/sfx_defs.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_record.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"
#include "game/view/entity_passes.h"
#include "game/view/hud.h"
#include "game/view/scene_drawing.h"
#include "game/view/view_rows.h"
#include "platform/system/game_random.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CVector3;
using Zarngen::MeshRenderer;

namespace {

// Draws the hero's aim laser as a chain of segments. DrawHeroAimBeam copies the stored aim result
// into RayHit and WorkingStart, DrawAimSegment draws the beam and spark for that hit and says
// whether it was a mirror, and the loop then casts a reflected ray for the next segment. RayHit is
// shared by all these steps, so the normal, the point and the tag have to be used before the next
// ray is cast.
constexpr int NO_LASER_WEAPON = 11;
// Counts bounces only: with the first segment, at most five beams are drawn.
constexpr int MAX_REFLECTIONS = 4;
constexpr float BEAM_REACH = 30000.0f;
constexpr float BEAM_HALF_WIDTH = 2.0f;
constexpr std::uint32_t MIRROR_TAG = 0x80;

// The start point of the working hit in RayHit.
CVector3 WorkingStart;

CVector3 Add(const CVector3& a, const CVector3& b) {
    return CVector3{a.x + b.x, a.y + b.y, a.z + b.z};
}
CVector3 Sub(const CVector3& a, const CVector3& b) {
    return CVector3{a.x - b.x, a.y - b.y, a.z - b.z};
}
CVector3 Scaled(const CVector3& a, float s) {
    return CVector3{a.x * s, a.y * s, a.z * s};
}

// The node's world rotation is brought up to date first. Only the rotation is applied, since a
// normal is a direction and the node's position must not shift it.
CVector3 WorldNormal(const Zarngen::CTransform& node, const Zarngen::DbPlane& plane) {
    node.UpdateWorld();
    CVector3 n;
    return Zarngen::QuatRotate(n, node.worldRotation, CVector3{plane.x, plane.y, plane.z});
}

// The working hit's face normal in the world; false when its mesh or face is gone.
bool HitNormal(CVector3& normal) {
    if (RayHit.kind == RAY_CHARACTER) {
        if (RayHit.object < 0 || RayHit.object >= MAX_PERSO) return false;
        const Perso& p = TabPerso[RayHit.object];
        const Zarngen::MeshPart* body = CharacterBodyPart(p);
        // The face number comes from an earlier ray, so it is checked against the mesh the
        // character has now.
        if (!body || !body->mesh || RayHit.face < 0 ||
            static_cast<std::size_t>(RayHit.face) >= body->mesh->facePlanes.size() ||
            static_cast<std::uint32_t>(RayHit.face) >= body->mesh->faceCount)
            return false;
        normal = WorldNormal(p.Root, body->mesh->facePlanes[static_cast<std::size_t>(RayHit.face)]);
        return true;
    }
    const CollisionPart* instance = LastHitInstance();
    if (!instance) return false;
    normal = WorldNormal(*instance, instance->mesh->mesh.facePlanes[static_cast<std::size_t>(RayHit.face)]);
    return true;
}

// Takes the material from effect 0's model slot; without a textured one the current material
// stays.
void SetBeamMaterial() {
    if (Zarngen::Material* m = SlotPolygonMaterial(TabSfxDef[0].modelSlot))
        MeshRenderer.immediateMaterial = m;
}

// The aim result of the current hero as the working hit, with the level instance it names.
void CopyAimResult(const HeroRecord& r) {
    RayHit.kind = r.HitKind;
    RayHit.object = r.HitSlot;
    RayHit.face = r.HitFace;
    RayHit.point = r.AimEnd;
    RayHit.instance = nullptr;
    RayHit.tag = 0;
    // The slot is a character index or a level part index depending on the kind, so the instance
    // is looked up only for level hits. An index out of range leaves no instance and tag 0, which
    // cannot count as a mirror.
    if (r.HitKind == RAY_LEVEL && r.HitSlot >= 0 &&
        static_cast<std::size_t>(r.HitSlot) < LevelCollisionRoot.parts.size()) {
        RayHit.instance = &LevelCollisionRoot.parts[static_cast<std::size_t>(r.HitSlot)];
        RayHit.tag = RayHit.instance->tag;
    }
    WorkingStart = r.AimStart;
}

} // namespace

void AddBeamTriangle(const CVector3& a, const CVector3& b, const CVector3& c, std::uint32_t colour) {
    MeshRenderer.SetPolygonFrame(*RenderCamera, *Zarngen::RootTransform);
    MeshRenderer.BeginPolygon(((colour >> 24) & 0xFEu) << 23);
    MeshRenderer.immediateVertex.diffuse = colour;
    MeshRenderer.immediateVertex.u1 = 0.0f;
    MeshRenderer.immediateVertex.v1 = 0.0f;
    MeshRenderer.AddPolygonVertex(a);
    MeshRenderer.immediateVertex.u1 = 1.0f;
    MeshRenderer.AddPolygonVertex(b);
    MeshRenderer.immediateVertex.v1 = 1.0f;
    // The immediate vertex keeps its values between calls, so the clear colour is set only now,
    // after the two bright corners; the triangle fades out towards c.
    MeshRenderer.immediateVertex.diffuse = 0;
    MeshRenderer.AddPolygonVertex(c);
    MeshRenderer.EndPolygon();
}

void DrawLaserBeam(const CVector3& far, const CVector3& nearPoint, const CVector3& normal) {
    const CVector3 near = Add(nearPoint, Scaled(normal, 0.5f));
    // Random brightness from 50 to 250 makes each segment flicker: a draw of 16384 adds 100 and
    // gives 150.
    const std::uint32_t alpha =
        50u + static_cast<std::uint32_t>(200 * (platform::GameRandom() & 0x7FFF) / 32767);
    const std::uint32_t colour = (alpha << 24) | 0x00FF0000u;
    SetBeamMaterial();
    // The two triangles have bases four units wide, one along world y and one along world x. A
    // beam running along one of these axes flattens one triangle to a line, and the other still
    // shows.
    AddBeamTriangle(Sub(near, CVector3{0.0f, BEAM_HALF_WIDTH, 0.0f}),
                    Add(near, CVector3{0.0f, BEAM_HALF_WIDTH, 0.0f}), far, colour);
    AddBeamTriangle(Sub(near, CVector3{BEAM_HALF_WIDTH, 0.0f, 0.0f}),
                    Add(near, CVector3{BEAM_HALF_WIDTH, 0.0f, 0.0f}), far, colour);
    ++EntityCounts.laserSegments;
}

// Only a level part with the mirror bit lets the beam go on; a character ends it. Nothing is drawn
// when the face normal cannot be found.
int DrawAimSegment(const CVector3& start) {
    if (RayHit.kind != RAY_CHARACTER && RayHit.kind != RAY_LEVEL) return 0;
    CVector3 normal{0.0f, -1.0f, 0.0f};
    if (!HitNormal(normal)) return 0;
    DrawLaserBeam(start, RayHit.point, normal);
    // A copy, so that RayHit.point stays as it is for the reflection that follows.
    CVector3 spot = RayHit.point;
    const bool mirror = RayHit.kind == RAY_LEVEL && (static_cast<std::uint32_t>(RayHit.tag) & MIRROR_TAG);
    const float size = RayHit.kind == RAY_CHARACTER || mirror ? 0.5f : 1.0f;
    EntityCounts.lastLaserSpot = size;
    DrawAimHitSpark(normal, spot, size);
    return mirror ? 1 : 0;
}

void DrawHeroAimBeam() {
    // No beam in another hero form, with no weapon drawn or the excluded one, without an aim hit,
    // or in the states of group A.
    if (CurrentHeroForm != 0) return;
    Perso& hero = TabPerso[0];
    const HeroRecord& aim = HeroRecords[0];
    if (hero.DrawnWeapon == -1 || hero.DrawnWeapon == NO_LASER_WEAPON || aim.HitKind == RAY_NONE ||
        IsPersoStateGroupA(hero))
        return;
    EnableSceneLights(0);
    CopyAimResult(aim);
    if (DrawAimSegment(WorkingStart) == 0) return;
    for (int segments = 1; segments <= MAX_REFLECTIONS; ++segments) {
        CVector3 normal;
        if (!HitNormal(normal)) return;
        // The incoming direction needs the old start, so it is taken before WorkingStart moves to
        // the mirror point.
        const CVector3 d = Sub(RayHit.point, WorkingStart);
        const CVector3 r = ReflectVector(Scaled(normal, -1.0f), d);
        WorkingStart = RayHit.point;
        CQuaternion look;
        // The reflected vector is used only for its direction: turning (0, 0, 30000) by the look
        // rotation gives a ray of the same reach however long the last segment was.
        look.LookAt(r, CVector3{0.0f, -1.0f, 0.0f});
        CVector3 reach;
        Zarngen::QuatRotate(reach, look, CVector3{0.0f, 0.0f, BEAM_REACH});
        CVector3 far = Add(WorkingStart, reach);
        // When the reflected ray hits nothing, the chain ends and no beam is drawn for that
        // bounce.
        if (!RayHitsSceneOrCharacter(-1, WorkingStart, far)) return;
        if (DrawAimSegment(WorkingStart) != 1) return;
    }
}

} // namespace Brask
