// What a bullet's hit does: ricochets, impacts by kind, breaking scene
// objects, the hit on a body, and the bullet sounds.
#pragma once

#include <cstdint>

#include "engine/core/vector3.h"

namespace Brask {

// direction - 2 (normal . direction) normal.
Zarngen::CVector3 ReflectVector(const Zarngen::CVector3& normal, const Zarngen::CVector3& direction);

// The scene hit of RayHit: a ricochet while bounces are left, else the
// impact of the kind; the bullet is freed unless it flies on.
void BulletImpact(int slot);
// 0 when the object of RayHit broke, 1 otherwise.
int BreakSceneObject();
void BulletHitsCharacter(int slot);
void PlayBulletFlightSound(int slot);
void PlayBodyImpactSound(int kind, const Zarngen::CVector3& position);
// The body-hit sample of a kind (0, 1, 2, 5, 6, 17 or 50) for a draw of
// trunc(random x n), the maximum draw included; null for other kinds.
const char* BodyImpactSample(int kind, int draw);
// The ricochet whistle for a draw of trunc(random x 5), 5 included.
const char* WhistleSample(int draw);

// The combat sounds' outputs (tests catch them).
struct CombatSoundOutput {
    void (*play3D)(const char* sample, const Zarngen::CVector3& position);
    void (*play2D)(const char* sample, int volume);
    void (*playRandomPitch)(const char* sample, const Zarngen::CVector3& position);
    void (*playMapped)(const char* sample, const Zarngen::CVector3& position, int loops, int bullet,
                       float inner, float outer);
    void (*stop)(const char* sample);
    int (*isIdle)(const char* sample);
};
extern CombatSoundOutput CombatSounds;

} // namespace Brask
