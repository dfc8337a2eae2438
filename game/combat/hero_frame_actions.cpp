// Frame actions of the hero forms, hit reactions of the other characters and
// the heroes' remarks.
#include "game/combat/hero_frame_actions.h"

#include <algorithm>
#include <cmath>

#include "frontend/menu/option_flags.h"
#include "game/combat/character_combat.h"
#include "game/combat/hero_weapons.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/scripts.h"
#include "game/data/weapon_defs.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/hero_record.h"
#include "game/session/hero_requests.h"
#include "game/session/hero_zones.h"
#include "game/session/perception.h"
#include "game/view/camera_cuts.h"
#include "game/view/camera_damage.h"
#include "game/view/cameraman.h"
#include "game/view/closeups.h"
#include "platform/system/game_random.h"

namespace Brask {

// Ties game events to the frames of running animations and picks the heroes' spoken remarks.
// UpdateAnimFrameActions runs the handler of the active hero form, then the hit reaction of the
// active characters from slot 2 up. The hero handlers compare AnimTime with frame windows to
// request stop animations, raise dust and call the draw and holster code. Where something must
// happen once, AnimAction or DrawnWeapon serves as the latch that blocks a repeat. Kill remarks
// pass through Say, which shares LastHeroRemark and the replaceable call HeroLineSayer.
HeroLineCall HeroLineSayer = &SayLine;
int LastHeroRemark[2] = {-1, -1};

namespace {

constexpr int A_IMPACT_BG = 25;
constexpr int A_IMPACT_BD = 26;
constexpr int A_IMPACT_JG1 = 27;
constexpr int A_IMPACT_JD2 = 30;
constexpr int A_ENDRUN_L = 60;
constexpr int A_ENDBACKRUN_R = 65;
constexpr int A_ENDBACK_R = 68;
constexpr int DUST_EFFECT = 26;
constexpr std::uint32_t OPTION_SLOW_MOTION = 0x40;

template <std::size_t N> constexpr int Count(const int (&)[N]) {
    return static_cast<int>(N);
}

const int RuzeBack[] = {200106, 200107, 200108, 200109, 202109, 203109, 200111};
const int RuzeLegs[] = {200100, 200101, 200102, 200103, 200104, 200105};
const int RuzeOther[] = {200110, 200101, 200125};
const int RuzeClass1[] = {200112, 200113, 200114};
const int RuzeClass2[] = {200114, 200117, 200118, 200119, 200120, 200121, 200110};
const int RuzeClass4[] = {200122, 200123, 200124, 200125, 200110};
const int RuzeClass6[] = {200115, 200116};
const int VyraNearDeath[] = {400011, 400012, 400016, 400019, 400021, 400022, 400032, 400034, 400035,
                             400040, 402040, 400044, 402044, 400048, 400008, 402008, 400005};
const int VyraOther[] = {400013, 400014, 400015, 400017, 400020, 400023, 400027, 400028, 400029, 400030,
                         400031, 400033, 400037, 400038, 400039, 400044, 402044, 400049, 402049, 400050};
const int VyraRandom[] = {400003, 400006, 400041, 400042, 400045, 400046};
constexpr int VYRA_MAGIC_EMPTY = 400036;

// rand() x 100 / 32767 on the game's generator.
int Draw() {
    // Integer division cuts the fraction: 16384 gives 50, and 100 comes only from 32767 itself.
    // The chances below are therefore rough percentages.
    return platform::GameRandom() * 100 / 32767;
}

// The fraction is dropped, so an AnimTime of 18.9 still counts as frame 18.
int Frame(const Perso& p) {
    return static_cast<int>(std::trunc(p.AnimTime));
}

// Both ends are included: Within(p, 18, 19) holds from 18.0 up to just below 20.0.
bool Within(const Perso& p, int first, int last) {
    const int f = Frame(p);
    return f >= first && f <= last;
}

// An entry of -1 means the group lacks that animation. Only the group is range-checked, so id must
// be a valid column of the table.
bool GroupHas(const Perso& p, int id) {
    return p.AnimGroup >= 0 && p.AnimGroup < MAX_ANIM_GROUPS && p.AnimTable[p.AnimGroup][id] != -1;
}

// Falls back to A_STAT when the character's current group has no such animation, so a missing
// entry is never requested.
void GoTo(int hero, int id, float blend = 1.0f) {
    RequestCharacterAnim(hero, GroupHas(TabPerso[hero], id) ? id : A_STAT, blend);
}

void Dust(Zarngen::ModelPart* node) {
    if (node) SpawnSfx(DUST_EFFECT, -1, -1, "XX", node, 0.5f, "");
}

bool Speaking(int slot) {
    return TabPerso[slot].FlagSpeaking != 0;
}

// The weapon model's scale while drawing or holstering: within 0.4..1.
void ScaleChosenWeapon(const Perso& p, float share) {
    // Uses DefaultWeapon, not DrawnWeapon, because the model must keep scaling on both sides of
    // the moment when DrawnWeapon changes.
    const int w = p.DefaultWeapon;
    if (w < 2 || w > 11) return;
    // An animation of length 1 at time 0 makes the callers divide 0 by 0, and std::clamp would
    // pass that NaN on to the model. Otherwise a share of 0.25 is raised to 0.4, and 0.7 stays as
    // it is.
    float scale = std::isnan(share) ? 1.0f : std::clamp(share, 0.4f, 1.0f);
    TabWeaponDef[w].model.SetScale(*Zarngen::RootTransform, scale);
}

// An id of 0 means that no remark was chosen. A repeat of the hero's last remark is dropped
// without picking another, so the hero stays silent that time.
void Say(int hero, int id) {
    if (id == 0 || id == LastHeroRemark[hero]) return;
    HeroLineSayer(id, 0xFFFF, 0x10000, hero, 0, 1);
    LastHeroRemark[hero] = id;
}

bool IsHurt(int state) {
    return state == A_IMPACT_HD || (state >= A_IMPACT_BG && state <= A_IMPACT_JD2);
}

} // namespace

// Group 2 gives 6 and group 3 gives 10. Groups below 2 give 0, so the weapon changes hands at the
// first update of the animation.
float WeaponDrawFrame(int group) {
    if (group < 2) return 0.0f;
    return group % 2 == 0 ? 6.0f : 10.0f;
}

float WeaponHolsterFrame(int group) {
    if (group < 2) return 0.0f;
    return group % 2 == 0 ? 13.0f : 11.0f;
}

void UpdateAnimFrameActions() {
    if (CurrentHeroForm == 1)
        HandleVyraAnimFrame();
    else
        HandleRuzeAnimFrame();
    for (int slot = 2; slot < MAX_PERSO; ++slot)
        if (IsCharacterActive(TabPerso[slot])) UpdateCharacterHitReaction(slot);
}

void HandleRuzeAnimFrame() {
    constexpr int ruze = 0;
    Perso& p = TabPerso[ruze];
    const HeroRecord& h = HeroRecords[ruze];
    const bool even = p.AnimGroup % 2 == 0;
    const bool still = HeroMoving == 0;
    switch (p.Anim) {
    case A_WALK:
    case A_WALK_1:
        // The stop animation is requested only inside this window of the walk cycle; a hero who
        // stops at another frame gets no request here until the window is reached. Odd groups get
        // none.
        if (even && still && Within(p, 18, 19)) GoTo(ruze, A_ENDWALK_L);
        break;
    case A_RUN:
        if (even && still) {
            // The run has two stopping points, one for each ending. The second has no upper limit,
            // so a long time step cannot jump over it within the cycle.
            if (Within(p, 10, 14))
                GoTo(ruze, A_ENDRUN_L);
            else if (p.AnimTime >= 23.0f)
                GoTo(ruze, A_ENDRUN_R);
        }
        break;
    case A_BACK:
        if (still && Within(p, 20, 22)) GoTo(ruze, A_ENDBACK_R);
        break;
    case A_BACKRUN:
        if (still) {
            if (Within(p, 9, 11))
                GoTo(ruze, A_ENDBACKRUN_R);
            else if (p.AnimTime >= 18.0f)
                GoTo(ruze, A_ENDBACKRUN_L);
        }
        break;
    case A_STRAFE_LEFT:
    case A_STRAFE_RIGHT:
    case A_STARTWALK:
    case A_STARTRUN:
    case A_STARTBACKRUN:
    case A_STARTBACK:
        DampHeroLookSpeeds(0);
        break;
    case A_ROLL:
        DampHeroLookSpeeds(0);
        if (Within(p, 3, 4)) {
            Dust(h.RightFootProbes[0]);
            Dust(h.RightFootProbes[2]);
        }
        // Either of bits 3 and 4 of BurnState is enough for the roll to put the fire out.
        if (Within(p, 5, 8) && (p.BurnState & 0x18)) PutOutCharacterFire(ruze);
        if (Within(p, 20, 21) && p.DrawnWeapon == -1) Dust(h.Weapon);
        break;
    case A_ROLLBACK:
        DampHeroLookSpeeds(0);
        if (Within(p, 5, 8) && (p.BurnState & 0x18)) PutOutCharacterFire(ruze);
        break;
    case A_LAND:
        if (Within(p, 3, 4)) {
            Dust(h.LeftFootProbes[0]);
            Dust(h.LeftFootProbes[3]);
            Dust(h.RightFootProbes[0]);
        }
        break;
    case A_HIGHLAND:
        if (Within(p, 5, 6))
            for (int i = 0; i < 4; ++i) {
                Dust(h.LeftFootProbes[i]);
                Dust(h.RightFootProbes[i]);
            }
        break;
    case A_DEGAINE:
        // DrawRuzeWeapon copies DefaultWeapon into DrawnWeapon, so the test for -1 fails
        // afterwards and the alert is not repeated at each later frame.
        if (p.DrawnWeapon == -1 && p.AnimTime >= WeaponDrawFrame(p.AnimGroup)) {
            DrawRuzeWeapon();
            AlertNearbyCharacters(ruze, 100.0f);
        }
        // AnimLength - 1 stands for the last frame, so the model grows to full size as the
        // animation ends. With a length of 21, frame 10 gives 10 / 20 = 0.5.
        ScaleChosenWeapon(p, p.AnimTime / (p.AnimLength - 1.0f));
        break;
    case A_RENGAINE:
        // The reverse latch: PutAwayHeroWeapon sets DrawnWeapon to -1, which ends this branch.
        if (p.DrawnWeapon != -1 && p.AnimTime >= WeaponHolsterFrame(p.AnimGroup)) {
            PutAwayHeroWeapon();
            AlertNearbyCharacters(ruze, 100.0f);
        }
        // Runs after PutAwayHeroWeapon and so replaces the 0.4 set there. With a length of 26,
        // frame 13 gives 1 - 13 / 25 = 0.48, and the model goes on shrinking to the 0.4 limit.
        ScaleChosenWeapon(p, 1.0f - p.AnimTime / (p.AnimLength - 1.0f));
        break;
    default:
        break;
    }
}

// Follows the same scheme as HandleRuzeAnimFrame with its own frame windows. The model is not
// scaled here, since this form's weapon consists of effects on the hands.
void HandleVyraAnimFrame() {
    constexpr int vyra = 1;
    Perso& v = TabPerso[vyra];
    const HeroRecord& h = HeroRecords[vyra];
    const bool even = v.AnimGroup % 2 == 0;
    const bool still = HeroMoving == 0;
    switch (v.Anim) {
    case A_WALK:
    case A_WALK_1:
        if (even && still && Within(v, 15, 18)) GoTo(vyra, A_ENDWALK_L);
        break;
    case A_RUN:
        if (even && still) {
            if (Within(v, 9, 12))
                GoTo(vyra, A_ENDRUN_L);
            else if (v.AnimTime >= 18.0f)
                GoTo(vyra, A_ENDRUN_R);
        }
        break;
    case A_BACK:
    case A_BACKRUN:
        if (still && Within(v, 17, 19)) GoTo(vyra, A_ENDBACK_R, 3.0f);
        break;
    case A_STRAFE_LEFT:
    case A_STRAFE_RIGHT:
    case A_STARTWALK:
    case A_STARTRUN:
    case A_STARTBACKRUN:
    case A_STARTBACK:
    case A_STAT_1:
        DampHeroLookSpeeds(0);
        break;
    case A_FLYSTART:
        // AnimAction is set below so that later updates of the same flight do not start the replay
        // again, and a replay already running also blocks it.
        if ((OptionFlags & OPTION_SLOW_MOTION) && v.AnimTime >= 6.0f && !ReplayRunning && v.AnimAction == 0) {
            StartSlowMotionReplay(vyra, 8, 1.5f);
            SetTimeScaleLevel(4);
            v.AnimAction = 1;
            SetHeroControl(0);
            AddAudienceRating(5);
        }
        break;
    case A_DEGAINE:
        // No frame is awaited: the spell appears at the first update of the animation, and the
        // DrawnWeapon value set by DrawVyraSpell stops a second draw.
        if ((v.AnimGroup == 2 || v.AnimGroup == 3) && v.DrawnWeapon == -1) DrawVyraSpell();
        break;
    case A_RENGAINE:
        if (v.DrawnWeapon != -1 &&
            ((v.AnimGroup == 2 && v.AnimTime >= 14.0f) || (v.AnimGroup == 3 && v.AnimTime >= 12.0f)))
            ClearHeroWeapon();
        break;
    case A_LAND:
    case A_HIGHLAND:
        if (Within(v, 3, 4)) {
            Dust(h.LeftFootProbes[0]);
            Dust(h.LeftFootProbes[3]);
            Dust(h.RightFootProbes[0]);
            Dust(h.RightFootProbes[3]);
        }
        break;
    default:
        break;
    }
}

// Does nothing while AnimAction is set, so a character gives at most one reaction until that latch
// is cleared. UpdateCharacterAttack uses the same field for its single hits and shots.
void UpdateCharacterHitReaction(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    if (p.AnimAction) return;
    // The 50 ms interval keeps the odds below tied to time; without it, a higher frame rate would
    // mean more draws and more remarks.
    if (IsHurt(p.Anim) && !SomeoneSpeaking && !ReplayRunning && p.LastAttacker == CurrentHeroForm &&
        IntervalFlags[INTERVAL_50MS]) {
        const int r = Draw();
        // A draw of 50 or less in frames 1 to 6 takes this branch even when slow motion is off or
        // the second draw fails. A remark then needs a later tick, a higher draw or a later frame.
        if (r <= 50 && Within(p, 1, 6)) {
            if ((OptionFlags & OPTION_SLOW_MOTION) && Draw() <= 5) {
                AddAudienceRating(10);
                StartSlowMotionReplay(slot, 7, 1.0f);
                SetTimeScaleLevel(4);
                p.AnimAction = 1;
            }
        } else if (IsHostile(TabPerso[CurrentHeroForm], p) && Draw() <= 2) {
            if (CurrentHeroForm == 1)
                SayKillRemarkVyra(slot);
            else
                SayKillRemarkRuze(slot);
            // Set even if the remark function returned without a word, so this character is not
            // tried again while the latch lasts.
            p.AnimAction = 1;
        }
    }
    // The cameraman's own frames also hit the camera: frames 5 to 7 of the run, or frame 34 onward
    // of A_DEADING. The latch keeps one pass through the window from counting several times.
    if (slot == CameramanSlot) {
        if (p.Anim == A_RUN && Within(p, 5, 7)) {
            OnCameraHit(3, 2);
            p.AnimAction = 1;
        } else if (p.Anim == A_DEADING && p.AnimTime >= 34.0f) {
            OnCameraHit(3, 5);
            p.AnimAction = 1;
        }
    }
}

// Chooses in two steps from a single draw: a victim with F_NEAR_DEATCH first gets a line for its
// class, and if none results, the impact animation decides. For class 2 and a draw of 50, 50 % 7 =
// 1 picks 200117.
void SayKillRemarkRuze(int victim) {
    if (!IsCharacterSlot(victim) || Speaking(0)) return;
    const Perso& v = TabPerso[victim];
    const int r = Draw();
    int id = 0;
    if (v.Flags & F_NEAR_DEATCH) {
        switch (v.Class) {
        case 1:
            id = RuzeClass1[r % Count(RuzeClass1)];
            break;
        case 2:
            id = RuzeClass2[r % Count(RuzeClass2)];
            break;
        case 4:
            id = RuzeClass4[r % Count(RuzeClass4)];
            break;
        case 6:
            id = RuzeClass6[r & 1];
            break;
        default:
            break;
        }
    }
    // Reached by victims without the flag and by flagged ones whose class has no list, since both
    // leave id at 0.
    if (id == 0) {
        if (v.Anim == A_IMPACT_BG || v.Anim == A_IMPACT_BD)
            id = RuzeBack[r % Count(RuzeBack)];
        else if (v.Anim >= A_IMPACT_JG1 && v.Anim <= A_IMPACT_JD2)
            id = RuzeLegs[r % Count(RuzeLegs)];
        else
            id = RuzeOther[r % Count(RuzeOther)];
    }
    Say(0, id);
}

void SayKillRemarkVyra(int victim) {
    if (!IsCharacterSlot(victim) || Speaking(1)) return;
    const Perso& v = TabPerso[victim];
    const int r = Draw();
    const int id =
        (v.Flags & F_NEAR_DEATCH) ? VyraNearDeath[r % Count(VyraNearDeath)] : VyraOther[r % Count(VyraOther)];
    // Say would drop the repeat too, but without telling the caller; returning here also keeps the
    // animation below from playing without its line.
    if (id == LastHeroRemark[1]) return;
    Say(1, id);
    // 400005 stands only in the near-death list, so this gesture never follows a line from
    // VyraOther.
    if (id == 400005 && !(v.Flags & F_FLYING)) RequestCharacterAnim(1, A_STAT_1, 3.0f);
}

// Calls HeroLineSayer directly, so LastHeroRemark is neither checked nor changed and the same line
// can come twice in a row.
void SayRandomHeroLine() {
    if (Speaking(1)) return;
    HeroLineSayer(VyraRandom[Draw() % Count(VyraRandom)], 0xFFFF, 0x10000, 1, 0, 1);
}

void SayMagicEmptyLine() {
    if (Speaking(1)) return;
    HeroLineSayer(VYRA_MAGIC_EMPTY, 0xFFFF, 0x10000, 1, 0, 1);
}

// No remark has the id -1, so the first one after a reset is never taken for a repeat. The speech
// call is restored as well, because it can be replaced from outside.
void ResetHeroFrameActions() {
    LastHeroRemark[0] = LastHeroRemark[1] = -1;
    HeroLineSayer = &SayLine;
}

} // namespace Brask
