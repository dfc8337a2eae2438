// The lights a mesh is drawn with: the strongest level lights around a point, a character's fading
// memory of the lights it sees, the live real-time lights, and the dim default light.
#pragma once

#include "engine/core/vector3.h"
#include "engine/scene/light.h"

namespace Brask {

struct Perso;

// Lights a mesh when nothing else does: ambient 15/255 grey.
extern Zarngen::CLight DefaultLight;

// The renderer's light list from the level lights whose range box meets the box of radius r about p:
// the maxLights strongest at p (or the default light), then the real-time lights.
void SelectLightsForPoint(const Zarngen::CVector3& p, float r, int maxLights);
// The same 100 units above p for a character, with lights hidden by the scene fading out and newly
// seen ones fading in through the character's light memory.
void SelectLightsForCharacter(const Zarngen::CVector3& p, float r, int maxLights, Perso& character);
// Appends the light of every live real-time light, in table order.
void AddRealTimeLights();

// Whether the scene hides a light from a character: the segment from the light to the lit point hits
// the level (tests put their own test here).
using LightBlockedFunction = bool (*)(const Zarngen::CVector3& light, const Zarngen::CVector3& point);
extern LightBlockedFunction LightBlockedTest;

// The influence of a level light at a point: its strength at the distance, shaped by its cone.
float LightInfluenceAt(const Zarngen::CLight& light, const Zarngen::CVector3& p);

} // namespace Brask
