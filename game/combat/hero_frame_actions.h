// Actions tied to frames of animations: the hero forms' end-of-walk moves,
// dust, draw and holster moments; other characters' hit reactions; and the
// heroes' remarks.
#pragma once

namespace Brask {

// The speech call the remarks go through (SayLine; tests record it).
using HeroLineCall = void (*)(int textId, int colour, int style, int slot, int a, int b);
extern HeroLineCall HeroLineSayer;

// The last remark of each hero form, -1 none.
extern int LastHeroRemark[2];

// The draw and holster frames of an animation group.
float WeaponDrawFrame(int group);
float WeaponHolsterFrame(int group);

void HandleRuzeAnimFrame();
void HandleVyraAnimFrame();
void UpdateCharacterHitReaction(int slot);
// The active hero's remark about a victim, never the previous one again.
void SayKillRemarkRuze(int victim);
void SayKillRemarkVyra(int victim);
// The second form's line for an empty magic gauge, unless she speaks.
void SayMagicEmptyLine();

// Remarks and the speech call back to start.
void ResetHeroFrameActions();

} // namespace Brask
