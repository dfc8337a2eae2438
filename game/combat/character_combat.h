// What combat does to characters: damage, deaths, fire, effects, attacks and
// the reactions to a new animation.
#pragma once

namespace Brask {

void KillCharacter(int slot);
void DamageCharacter(int slot, int amount);
// Fills the character's hit counters from its life value.
void SetCharacterHitCounters(int slot, int life);
// Reacts to the animation the character has just started.
void HandleCharacterAnimState(int slot);
// Starts a timed character effect of kind 0 to 7 unless one runs.
int StartCharacterEffect(int slot, int kind, float seconds);
void FireCurrentAttack(int slot);
// A hand attack's blow; 1 once it has landed.
int HitWithHand(int slot);
void PutOutCharacterFire(int slot);
// Flames on the character for the time: mode 0 placed in the world, 1 on the body.
void SetCharacterOnFire(int slot, int mode, float seconds);
// 1: the hero's look speeds to 0; 0: halved with the camera offsets.
void DampHeroLookSpeeds(int reset);

// Scale of the model of the weapon the character holds (weapons 2 to 11).
void SetDrawnWeaponModelScale(int slot, float scale);

// While alive, Life plus the amount, at most 100.
void HealCharacter(int slot, int amount);
void UpdateCharacterFire(int slot);
// The difficulty's factor on the damage the hero takes.
extern float HeroDamageFactor;
} // namespace Brask
