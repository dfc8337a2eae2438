// Hero weapons and attack timing: weapon models between holster and hand,
// the start of an attack, and the frame at which a shot, a spell or another
// character's attack leaves.
#include "game/combat/hero_weapons.h"

#include <cmath>
#include <cstring>

#include "engine/core/quaternion.h"
#include "game/combat/bullets.h"
#include "game/combat/character_combat.h"
#include "game/combat/doors.h"
#include "game/combat/effect_support.h"
#include "game/combat/hero_aim.h"
#include "game/combat/hero_frame_actions.h"
#include "game/combat/sfx_emitters.h"
#include "game/combat/weapon_fire.h"
#include "game/data/weapon_defs.h"
#include "game/session/carried_items.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/hero_record.h"
#include "game/session/hero_requests.h"
#include "game/session/perception.h"
#include "media/sound/sound_system.h"

namespace Brask {

// Moves weapon models between holster and hand, runs the effects and sounds that belong to them,
// and decides when an attack is released. HandleCharacterAnimState does the work tied to an
// animation state, while UpdateWeaponFiring follows the frames of the active hero form and of the
// characters from slot 2 up. DefaultWeapon says which weapon is carried and DrawnWeapon which one
// is in use, with -1 for none. Drawing starts emitters and loops that putting away must find
// again, by owner number, sample name or stored emitter number. AnimAction marks a single release
// as done.
std::uint32_t SpellColour = 0;
Zarngen::CTransform WeaponMuzzle;
Zarngen::CVector3 WeaponSoundPoint{};

namespace {

constexpr const char* PONCE_IDLE = "weapons/ponce/PONCE_RALENTI_1_ARMDAV_1";
constexpr int MUZZLE_SMOKE_EFFECT = 7;
constexpr int PILOT_FLAME_EFFECT = 33;
constexpr int ARC_EFFECT = 95;
constexpr int SANDER = 11;
constexpr int FLAME_THROWER = 9;
constexpr int ELECTRIC_GUN = 10;

// The node most recently found by name.
Zarngen::CTransform* LastFoundNode = nullptr;

// The torso's forward axis in world terms, unit length (0 when none).
Zarngen::CVector3 TorsoForward(const Perso& p) {
    if (!p.Torso) return {0.0f, 0.0f, 0.0f};
    Zarngen::CQuaternion q;
    p.Torso->GetRotation(q, *Zarngen::RootTransform);
    Zarngen::CVector3 f;
    // The length of 10000 drops out in the division below, so only the direction counts. A zero
    // length is caught there because dividing by it would give invalid components.
    Zarngen::QuatRotate(f, q, Zarngen::CVector3{0.0f, 0.0f, 10000.0f});
    const float length = Zarngen::geometry::Length(f);
    return length > 0.0f ? Zarngen::geometry::Times(f, 1.0f / length) : Zarngen::CVector3{0.0f, 0.0f, 0.0f};
}

Zarngen::CVector3 TorsoPosition(const Perso& p) {
    return p.Torso ? WorldPosition(*p.Torso) : Zarngen::CVector3{0.0f, 0.0f, 0.0f};
}

// A node of the character's model: bones first, then the mesh parts.
Zarngen::ModelPart* FindModelNode(Perso& p, const char* name) {
    if (Zarngen::BonePart* bone = Zarngen::FindSubObject(p.Root, name)) return bone;
    return Zarngen::FindSubObject(p.Second, name);
}

// Null for any slot outside the table, including the -1 of an empty hand, so callers must test the
// result.
WeaponDef* Weapon(int slot) {
    return slot >= 0 && slot < MAX_WEAPON_DEFS ? &TabWeaponDef[slot] : nullptr;
}

void ScaleWeaponModel(int weapon, float scale) {
    if (WeaponDef* d = Weapon(weapon)) d->model.SetScale(*Zarngen::RootTransform, scale);
}

// Compares without regard to case and includes the closing zero, as sizeof counts it: "elec2a"
// matches, but "ELEC2AB" fails at the seventh character. Reading stops at PERSO_NAME_SIZE, even
// for a name that fills its whole field.
bool IsElec2a(const Perso& p) {
    static const char name[] = "ELEC2A";
    for (std::size_t i = 0; i < sizeof name; ++i) {
        char c = i < PERSO_NAME_SIZE ? p.GenName[i] : '\0';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != name[i]) return false;
        if (c == '\0') return true;
    }
    return true;
}

// The frame from which the second form's spell leaves, by state and group.
float VyraReleaseFrame(int state, int group) {
    // Group 2 has its own table and every other group shares the second one. States not listed,
    // such as 74 to 77, give 0 and so release at once.
    if (group == 2) {
        switch (state) {
        case A_SHOOT:
            return 7.0f;
        case 44:
            return 6.0f;
        case 45:
            return 10.0f;
        case 46:
            return 28.0f;
        case 72:
            return 20.0f;
        case 73:
            return 29.0f;
        default:
            return 0.0f;
        }
    }
    switch (state) {
    case A_SHOOT:
    case 44:
    case 45:
        return 7.0f;
    case 46:
        return 30.0f;
    case 72:
        return 20.0f;
    case 73:
        return 14.0f;
    default:
        return 0.0f;
    }
}

} // namespace

float WeaponNoiseRadius(int weapon) {
    static const float radii[12] = {500, 30, 700, 1000, 800, 1000, 100, 50, 100, 700, 1500, 1000};
    return weapon >= 0 && weapon < 12 ? radii[weapon] : 0.0f;
}

bool IsAttackAnim(int anim) {
    return anim == A_SHOOT || (anim >= 44 && anim <= 46) || (anim >= 72 && anim <= 77);
}

void UpdateWeaponFiring() {
    if (CurrentHeroForm == 0)
        UpdateRuzeFiring();
    else
        UpdateVyraCasting();
    for (int slot = 2; slot < MAX_PERSO; ++slot) {
        const Perso& p = TabPerso[slot];
        if (IsCharacterActive(p) && p.Life != 1) UpdateCharacterAttack(slot);
    }
}

// Weapons fire at three rates: the flame thrower at each 100 ms tick, the sander at every update,
// and the others once per attack behind AnimAction.
void UpdateRuzeFiring() {
    Perso& p = TabPerso[0];
    if (!IsAttackAnim(p.Anim)) return;
    const int w = p.DrawnWeapon;
    if (w == FLAME_THROWER) {
        if (IntervalFlags[INTERVAL_100MS]) HeroFireWeapon();
    } else if (w == SANDER) {
        const WeaponDef* d = Weapon(w);
        if (d && d->fire) AreaDamageAll(0, WorldPosition(*d->fire), 15.0f, ScaleDamageByDifficulty(0, 5), 1);
    } else if (p.AnimTime > 0.0f && p.AnimAction == 0) {
        p.AnimAction = 1;
        HeroFireWeapon();
    }
    // Applies to whichever weapon fired above. The muzzle is placed last in the condition, so
    // WeaponMuzzle moves only when smoke is due, and the 0 returned without a weapon prevents the
    // smoke.
    if (p.AnimGroup >= 2 && p.AnimGroup <= 5 && std::trunc(p.AnimTime) >= 8.0f &&
        PlaceAtHeroWeaponMuzzle(WeaponMuzzle))
        SpawnSfx(MUZZLE_SMOKE_EFFECT, -1, -1, "XX", &WeaponMuzzle, -1.0f, "");
}

void UpdateVyraCasting() {
    Perso& v = TabPerso[1];
    if (!IsAttackAnim(v.Anim)) return;
    // Until the spell leaves, the target's SpellTimer is set back to 0.25 at each update. Once
    // AnimAction is set, this code no longer renews it.
    if (v.AnimAction == 0 && v.Torso) {
        const int target = ChooseBulletTarget(1, *v.Torso);
        if (IsCharacterSlot(target)) TabPerso[target].SpellTimer = 0.25f;
    }
    // In group 2, state 72 waits for frame 20 here; the target marking above has already run by
    // then.
    if (v.AnimTime < VyraReleaseFrame(v.Anim, v.AnimGroup)) return;
    if (v.AnimAction == 0) {
        VyraCastSpell();
        v.AnimAction = 1;
    } else if (v.Anim == 73 && IntervalFlags[INTERVAL_50MS] && v.AnimTime < 50.0f) {
        // State 73 keeps casting after its first spell, once per 50 ms tick up to frame 50. In
        // group 2 that stretch begins at frame 29, in the other groups at frame 14.
        VyraCastSpell();
    }
}

void UpdateCharacterAttack(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    // RunningAttack indexes the Attacks table just below, so a value outside it must end the call
    // here.
    if (!IsAttackAnim(p.Anim) || p.RunningAttack < 0 || p.RunningAttack >= MAX_ATTACKS) return;
    const AttackDef& a = p.Attacks[p.RunningAttack];
    const auto frame = static_cast<float>(a.frameId);
    switch (a.type) {
    case 0: // hand
        // The result of HitWithHand becomes the latch: as long as it returns 0, the blow is tried
        // again at the next update.
        if (p.AnimTime >= frame && p.AnimAction == 0) p.AnimAction = HitWithHand(slot);
        break;
    case 1: // gun
        // This character fires repeatedly, at each 250 ms tick within frames 18 to 41 of A_SHOOT
        // or 18 to 59 of state 44. On updates without a tick, control goes on to the single shot
        // below.
        if (IsElec2a(p) && IntervalFlags[INTERVAL_250MS]) {
            const float t = p.AnimTime;
            if ((p.Anim == A_SHOOT && t >= 18.0f && t <= 41.0f) || (p.Anim == 44 && t >= 18.0f && t <= 59.0f))
                FireFirstTwoAttacks(slot);
            break;
        }
        // Strictly later than the frame, unlike the other two types, so a shot with frameId 0
        // waits until the animation has advanced.
        if (p.AnimTime > frame && p.AnimAction == 0) {
            p.AnimAction = 1;
            FireCurrentAttack(slot);
        }
        break;
    case 3: // sphere
        // No latch here: the area is hit at every update from that frame until the attack ends.
        if (p.AnimTime >= frame && a.firePoint)
            AreaDamageAll(slot, WorldPosition(*a.firePoint), 30.0f, a.hit, 0);
        break;
    default:
        break;
    }
}

void HandleCharacterAnimState(int slot) {
    if (!IsCharacterSlot(slot)) return;
    const int state = TabPerso[slot].Anim;
    if (IsAttackAnim(state)) {
        if (slot == 0) StartRuzeAttack();
    } else if (state == A_FLYSTART) {
        if (slot == 1) {
            SetHeroControl(0);
            StartCharacterEffect(1, 5, 0.5f);
        }
    } else if (state == A_DEGAINE || state == A_RENGAINE) {
        HeroUseBusy = 0;
    } else if (state == A_GETUP) {
        // While getting up, the pitch held by the torso passes to the head. The test for 0 matters
        // because copying an empty torso pitch would wipe out the head's own. HeroAim belongs to
        // the active form, hence the slot test.
        if (slot == CurrentHeroForm && HeroAim.torsoPitch != 0.0f) {
            HeroAim.headPitch = HeroAim.torsoPitch;
            HeroAim.torsoPitch = 0.0f;
        }
    } else if (state == A_FALL) {
        // A fall already under way keeps its start, so that its drop decides the landing.
        if (!(TabPerso[slot].Flags & F_FALLING)) StartFalling(slot);
    }
}

void StartRuzeAttack() {
    Perso& p = TabPerso[0];
    const int w = p.DrawnWeapon;
    if (w < 0 || w > SANDER) return;
    const Zarngen::CVector3 at = HeroRecords[0].AimStart;
    if (w != SANDER) {
        WeaponHasAmmo(w);
        AlertNearbyCharacters(0, WeaponNoiseRadius(w));
        if (w == FLAME_THROWER)
            WeaponSounds.randomPitch("weapons/LANCFLAM_START_1_ARMDAV_1", at, TorsoForward(p), 0);
        return;
    }
    // DrawRuzeWeapon started this idle loop; it is stopped first so that it does not play on under
    // the attack sample.
    WeaponSounds.stop(PONCE_IDLE);
    // Stays in use for A_SHOOT and the states from 72 up; only 44, 45 and 46 replace it.
    const char* sample = "weapons/ponce/PONCE_ATQDBU_1_ARMDAV_1";
    if (p.Anim == 44) sample = "weapons/ponce/PONCE_DECOUP_1_ARMDAV_1";
    if (p.Anim == 45) sample = "weapons/ponce/PONCE_DECOUP_2_ARMDAV_1";
    if (p.Anim == 46) sample = "weapons/ponce/PONCE_DECOUP_3_ARMDAV_1";
    WeaponSounds.randomPitch(sample, at, TorsoForward(p), 0);
    // The same value that WeaponNoiseRadius gives for slot 11.
    AlertNearbyCharacters(0, 1000.0f);
}

// Changes nothing when the weapon slot or the node is missing, so the model then keeps its former
// parent.
void AttachWeaponToNode(int slot, int weapon, const char* nodeName) {
    if (!IsCharacterSlot(slot) || !nodeName) return;
    WeaponDef* d = Weapon(weapon);
    Zarngen::ModelPart* node = FindModelNode(TabPerso[slot], nodeName);
    if (!d || !node) return;
    d->model.SetParent(*node, false);
    d->attached = 1;
}

void PlaceHeroWeaponModel() {
    const Perso& p = TabPerso[0];
    AttachWeaponToNode(0, p.DefaultWeapon, p.DrawnWeapon == -1 ? "attache colt" : "arme");
}

// DrawnWeapon is set even when the slot has no definition; in that case only the effects and
// sounds are skipped.
void DrawRuzeWeapon() {
    Perso& p = TabPerso[0];
    AttachWeaponToNode(0, p.DefaultWeapon, "arme");
    p.DrawnWeapon = p.DefaultWeapon;
    WeaponSoundPoint = TorsoPosition(p);
    WeaponDef* d = Weapon(p.DrawnWeapon);
    if (!d) return;
    if (p.DrawnWeapon == FLAME_THROWER) {
        Zarngen::MeshPart* gas = Zarngen::FindSubObjectOfNode(d->model, "gaz");
        LastFoundNode = gas;
        // The emitter is registered under ATTACH_NODE_KEPT with the weapon number as owner.
        // PutAwayHeroWeapon removes it by exactly this pair, so both places must change together,
        // as for the arc below.
        if (gas) SpawnSfx(PILOT_FLAME_EFFECT, ATTACH_NODE_KEPT, FLAME_THROWER, "XX", gas, 0.0f, "gaz");
    } else if (p.DrawnWeapon == ELECTRIC_GUN) {
        if (d->sfxA) SpawnSfx(ARC_EFFECT, ATTACH_NODE_KEPT, ELECTRIC_GUN, "XX", d->sfxA, 0.0f, "SFX_A");
    } else if (p.DrawnWeapon == SANDER) {
        const Zarngen::CVector3 forward = TorsoForward(p);
        WeaponSounds.randomPitch("weapons/ponce/PONCE_DEMAR_1_ARMDAV_1", WeaponSoundPoint, forward, 0);
        CSoundSystem::MappedMapping = DistanceMapping{1.0f, 1000.0f, 1.0f};
        WeaponSounds.mapped(100, PONCE_IDLE, WeaponSoundPoint, 0, OWNER_CHARACTER, 0, 360.0f, 360.0f,
                            CSoundSystem::MappedMapping);
    }
}

void PutAwayHeroWeapon() {
    Perso& p = TabPerso[0];
    // Kept in a local because the clean-up depends on the weapon that was in hand, while
    // DrawnWeapon returns to -1 at the end. With nothing drawn, the call has no effect.
    const int w = p.DrawnWeapon;
    if (w == -1) return;
    AttachWeaponToNode(0, p.DefaultWeapon, "attache colt");
    WeaponSoundPoint = TorsoPosition(p);
    if (w == FLAME_THROWER || w == ELECTRIC_GUN) {
        KillSfxEmittersOf(ATTACH_NODE_KEPT, w);
    } else if (w == SANDER) {
        WeaponSounds.stop(PONCE_IDLE);
        WeaponSounds.randomPitch("weapons/ponce/PONCE_FIN_1_ARMDAV_1", WeaponSoundPoint, TorsoForward(p), 0);
    }
    if (w >= 2 && w <= SANDER) ScaleWeaponModel(w, 0.4f);
    p.DrawnWeapon = -1;
}

void DrawVyraSpell() {
    Perso& v = TabPerso[1];
    HeroRecord& h = HeroRecords[1];
    const WeaponDef* d = Weapon(v.DefaultWeapon);
    static const char* const hands[2] = {"Left Hand", "Right Hand"};
    for (int i = 0; i < 2; ++i) {
        Zarngen::ModelPart* node = FindModelNode(v, hands[i]);
        // The emitter numbers are stored because ClearHeroWeapon stops the hand effects through
        // them.
        h.HandEmitters[i] = SpawnSfx(d ? d->sfxNumber : -1, ATTACH_CHARACTER, 1, "XX", node, 0.0f, hands[i]);
    }
    v.DrawnWeapon = v.DefaultWeapon;
    static const std::uint32_t colours[6] = {0x0069B3, 0xFF7718, 0x4D4E6B, 0xFFB300, 0xDA4A03, 0x008000};
    // Weapon 22 takes entry 2, 0x4D4E6B. A weapon outside 20 to 25 leaves the previous SpellColour
    // in place, and the emitters are tinted with that.
    if (v.DrawnWeapon >= 20 && v.DrawnWeapon <= 25) SpellColour = colours[v.DrawnWeapon - 20];
    for (int emitter : h.HandEmitters)
        SetSfxEmitterTint(emitter, SpellColour);
}

void ClearHeroWeapon() {
    HeroRecord& h = HeroRecords[1];
    for (std::int32_t& emitter : h.HandEmitters) {
        if (emitter != -1) StopSfxEmitter(emitter);
        // Set to -1 so that a second call does not stop the same number again.
        emitter = -1;
    }
    TabPerso[1].DrawnWeapon = -1;
}

// Does nothing with an empty hand or for weapon slots 0 and 1, as in ScaleChosenWeapon, but goes
// by the drawn weapon and sets no limits on the scale.
void SetDrawnWeaponModelScale(int slot, float scale) {
    if (!IsCharacterSlot(slot)) return;
    const int w = TabPerso[slot].DrawnWeapon;
    if (w >= 2 && w <= SANDER) ScaleWeaponModel(w, scale);
}

void ResetHeroWeapons() {
    ResetHeroAimLook();
    ResetHeroFrameActions();
    SpellColour = 0;
    WeaponSoundPoint = {0.0f, 0.0f, 0.0f};
    // Cleared so that no pointer to a node of an earlier model remains.
    LastFoundNode = nullptr;
    WeaponSounds = SoundSystemWeaponSounds;
}

} // namespace Brask
