// Hero control: the player's actions turned into requests, running by double
// tap or run lock, weapons and spells, attacks and the aim ray.
#pragma once

#include "engine/core/vector3.h"
// The frame calls into the forms, wings, items, effects and new game through
// this header as well.
#include "game/session/carried_items.h"
#include "game/session/character_effects.h"
#include "game/session/hero_forms.h"
#include "game/session/new_game.h"
#include "game/session/wings.h"

namespace Brask {

constexpr int ITEM_GAME_TABLE_DROP = 49;

// A double-tap detector: 0 idle, 1 held, 2 released, timed on the engine clock.
struct DoubleTap {
    int State = 0;
    double Base = 0.0;
    double Span = 0.0;
    double Offset = 0.0;
};
// Seconds between a release and the press that makes a run.
constexpr double DOUBLE_TAP_WINDOW = 0.25;

extern int RunLock;
extern int RunForward;
extern int RunBackward;
extern int Running;
extern DoubleTap ForwardTap;
extern DoubleTap BackwardTap;
// The weapon or spell to draw once the hand is free; -1 none.
extern int PendingWeapon;
// The targets of the second form's flight, per frame and in radians.
extern Zarngen::CVector3 FlyVelocity;
extern float FlightLean;

// Runs the detector for one frame; returns the run flag of its direction.
int UpdateDoubleTap(DoubleTap& tap, bool pressed, int runFlag);

void ReadMouseLook();
void HeroControl();
void DrawHeroWeapon(int form, int weapon);
void HolsterHeroWeapon(int form);
void DrawWeaponRuze(int slot, int weapon);
void HolsterWeaponRuze(int slot);
void DrawWeaponVyra(int slot, int spell);
void HolsterWeaponVyra(int slot);
void RequestHeroAttack();
void UpdateHeroAimTarget();
// The point the first hero form aims at.
Zarngen::CVector3 HeroAimPoint();

// The number carried of the item; 0 when none.
int GetInventoryCount(int item);
// Disables (0) or enables (1) the player's control of the hero.
void SetHeroControl(int on);

// The control words at rest (tests, new game).
void ResetHeroControl();

} // namespace Brask
