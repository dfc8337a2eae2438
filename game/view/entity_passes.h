// The entity passes of a view: characters, effects, TV camera models, bullets, the aim beam and the
// mirror reflections.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"

namespace Zarngen {
struct Material;
}

namespace Brask {

struct Perso;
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
};
extern EntityPassCounts EntityCounts;

// The transform the passes share for what they place (shadows, indicators, muzzle models).
Zarngen::CTransform& EntityScratchTransform();

// The mirror reflections of the current view, drawn before its fog is set.
void DrawMirrorPass();
// The aim laser of the hero.
void DrawHeroAimBeam();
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
