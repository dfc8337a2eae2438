// The entity passes of a view: characters, effects, TV camera models, bullets, the aim beam and the
// mirror reflections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/image/clip_rect.h"

namespace Zarngen {
struct Material;
}

namespace Brask {

struct Perso;
struct VisibleObject;
struct SfxEmitter;

// What the passes drew since the counts were last cleared (the frame statistics and tests read them).
struct EntityPassCounts {
    int bodies = 0;
    int envPasses = 0;
    int spellIndicators = 0;
    int shadows = 0;
    float lastShadowScale = 0.0f;
    const Zarngen::Material* lastEnvMaterial = nullptr;
    int cameraModels = 0;
    int emitterDraws = 0;
    int particleVisibilityTests = 0;
    int particleQuads[4] = {}; // by quad routine
    int laserSegments = 0;
    float lastLaserSpot = 0.0f;
    int mirrorsDrawn = 0;
    int bulletsDrawn = 0;
    int trailEmitters = 0;
    int lastBulletAlpha = -1;
    Zarngen::ClipRect lastMirrorDepthClear{0, 0, 0, 0};
};
extern EntityPassCounts EntityCounts;

// The counts and the mirror walk's list emptied (a new game).
void ResetEntityPasses();

// The transform the passes share for what they place (shadows, indicators, muzzle models).
Zarngen::CTransform& EntityScratchTransform();

// The mirror reflections of the current view, drawn before its fog is set.
void DrawMirrorPass();
// The rectangle r mirrored about the vertical centre line of the reference.
Zarngen::ClipRect MirrorViewRect(const Zarngen::ClipRect& reference, const Zarngen::ClipRect& r);
// The camera frame moved to its reflection in the node's local plane x = 0.
void ReflectCameraInMirror(Zarngen::CTransform& frame, const Zarngen::CTransform& node);
// The walk and drawing of the rooms seen in a mirror, from the room of the node name's first letters.
void DrawMirrorRooms(const std::string& nodeName);
// The room objects the last mirror walk found.
extern std::vector<VisibleObject> MirrorVisibleObjects;
// The aim laser of the hero.
void DrawHeroAimBeam();
// One laser segment from the start to the working hit in RayHit; 1 when it goes on (a mirror).
int DrawAimSegment(const Zarngen::CVector3& start);
// The two crossed beam triangles, bright half a normal above the near point, clear at the far one.
void DrawLaserBeam(const Zarngen::CVector3& far, const Zarngen::CVector3& nearPoint,
                   const Zarngen::CVector3& normal);
void AddBeamTriangle(const Zarngen::CVector3& a, const Zarngen::CVector3& b, const Zarngen::CVector3& c,
                     std::uint32_t colour);
// The characters, effect emitters and TV camera models of the room (first two letters).
void DrawRoomCharacters(const std::string& room);
void DrawEffectEmitters(const std::string& room);
void DrawCameraModels(const std::string& room);
// One character, whatever its room.
void DrawCharacter(int slot);
// Every flying bullet.
void DrawBullets();
// The live particles of an emitter as camera-facing quads.
void DrawEmitterParticles(SfxEmitter& emitter);
// The colour with its top byte replaced by the alpha (0 to 255).
std::uint32_t SetColourAlpha(std::uint32_t colour, int alpha);
// The polygon material of an object slot: its first textured material, none without one.
Zarngen::Material* SlotPolygonMaterial(int slot);
// One deferred quad (centre, right and up extents) with the texture turned a quarter per routine.
void AddParticleQuadUv1(const Zarngen::CVector3& centre, const Zarngen::CVector3& right,
                        const Zarngen::CVector3& up, std::uint32_t colour);
void AddParticleQuadUv2(const Zarngen::CVector3& centre, const Zarngen::CVector3& right,
                        const Zarngen::CVector3& up, std::uint32_t colour);
void AddParticleQuadUv3(const Zarngen::CVector3& centre, const Zarngen::CVector3& right,
                        const Zarngen::CVector3& up, std::uint32_t colour);
// A sprite of the model slot at the world point, of the size, in the colour.
void DrawSprite3D(int slot, const Zarngen::CVector3& position, float size, std::uint32_t colour);
// The ground shadow of a character: the shadow model at its shadow point, half its body's radius.
void DrawCharacterShadow(int slot, Perso& character);
// The shadow model two units up its own axis from the point, at the rotation; scale 0 draws as 1.
void DrawShadowModel(const Zarngen::CVector3& position, const Zarngen::CQuaternion& rotation, float scale);
// A flat ground shadow at the point, of the scale.
void DrawShadowModelFlat(const Zarngen::CVector3& position, float scale);

} // namespace Brask
