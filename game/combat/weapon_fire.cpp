// The shots: origin and direction, bullets, muzzle and trail effects, light
// flashes and sounds per weapon slot, per spell and per bullet kind.
#include "game/combat/weapon_fire.h"

#include <cmath>
#include <string>

#include "engine/core/math_helpers.h"
#include "game/combat/bullets.h"
#include "game/combat/effect_support.h"
#include "game/combat/hero_weapons.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/weapon_defs.h"
#include "game/session/carried_items.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_record.h"
#include "game/session/perception.h"
#include "game/view/view_rows.h"
#include "platform/system/game_random.h"

namespace Brask {

const WeaponSoundCalls SoundSystemWeaponSounds = {&CSoundSystem::PlaySoundRandomPitch,
                                                  &CSoundSystem::PlaySound3DMapped,
                                                  &CSoundSystem::PlaySound3D, &CSoundSystem::StopSample};
// All sounds in this code go through this changeable copy, so another table can take the place of
// the sound system's own functions.
WeaponSoundCalls WeaponSounds = SoundSystemWeaponSounds;

// Set by HeroFireWeapon on each shot that gets past its checks.
Zarngen::CQuaternion LastShotOrientation;
// These three are filled together by PlaceAtHeroWeaponMuzzle and keep their old values when it
// returns 0.
Zarngen::CVector3 MuzzlePoint{};
Zarngen::CVector3 MuzzleTargetPoint{};
Zarngen::CVector3 MuzzleDirection{};

namespace {

using Zarngen::CQuaternion;
using Zarngen::CTransform;
using Zarngen::CVector3;

constexpr float PI = 3.14159265358979f;
const CVector3 FORWARD{0.0f, 0.0f, 1.0f};
const CVector3 DOWN{0.0f, -1.0f, 0.0f};
const CVector3 UP{0.0f, 1.0f, 0.0f};

const CTransform& Root() {
    return *Zarngen::RootTransform;
}

CQuaternion WorldRotation(const CTransform& node) {
    CQuaternion q;
    return node.GetRotation(q, Root());
}

CQuaternion LookAlong(const CVector3& direction, const CVector3& up) {
    CQuaternion q;
    return q.LookAt(direction, up);
}

// Uniform in -limit..limit from the game's generator.
float UniformAngle(float limit) {
    // Maps 0 to -limit and 32767 to +limit; with limit 0.1 a raw 16384 lands just above 0.
    return static_cast<float>(platform::GameRandom()) / 32767.0f * 2.0f * limit - limit;
}

// The node turned in the world frame by three independent angles within the limit.
void Scatter(CTransform& node, float limit) {
    // Drawn into locals so that the order of the generator calls is fixed; inside one argument
    // list it would be unspecified.
    const float a = UniformAngle(limit);
    const float b = UniformAngle(limit);
    const float c = UniformAngle(limit);
    CQuaternion q;
    q.FromEuler(a, b, c);
    node.Rotate(Root(), q);
}

// The helpers below go through this test, so a shot that yields no valid bullet index passes
// through them without effect.
Bullet* BulletAt(int bullet) {
    return bullet >= 0 && bullet < MAX_BULLETS ? &TabBullet[bullet] : nullptr;
}

// A bullet has room for one link, so the last one recorded wins. Here kind 5 goes with an effect
// and kind 7 with a light.
void Link(int bullet, int kind, int index) {
    if (Bullet* b = BulletAt(bullet)) {
        b->linkKind = kind;
        b->linkIndex = index;
    }
}

// A weapon may lack some of its effect nodes; a null node just means no effect.
void Effect(int effect, const char* room, CTransform* node) {
    if (node) SpawnSfx(effect, -1, -1, room, node, -1.0f, "");
}

void Light(int def, CTransform& node, float duration, float intensity) {
    SpawnRealTimeLight(def, -1, -1, &node, duration, intensity, "");
}

// An effect on the bullet; the bullet records it when asked. -1 for no bullet.
int BulletEffect(int effect, int bullet, CTransform& node, float value, bool record) {
    if (!BulletAt(bullet)) return -1;
    const int e = SpawnSfx(effect, ATTACH_BULLET, bullet, "XX", &node, value, "");
    if (record) Link(bullet, 5, e);
    return e;
}

int BulletLight(int def, int bullet, CTransform& node, float duration, float intensity, bool record) {
    if (!BulletAt(bullet)) return -1;
    const int l = SpawnRealTimeLight(def, ATTACH_BULLET, bullet, &node, duration, intensity, "");
    if (record) Link(bullet, 7, l);
    return l;
}

// Replaces the bounce count the bullet was fired with.
void Bounces(int bullet, int bounces) {
    if (Bullet* b = BulletAt(bullet)) b->bounces = bounces;
}

// A copy of the node turned by up to 0.1 rad on each axis, fired.
void Pellet(int kind, const CTransform& from) {
    CTransform copy;
    copy = from;
    Scatter(copy, 0.1f);
    FireBullet(0, kind, copy);
}

// These come on top of the straight bullet, so one barrel sends out four in all.
void Pellets(int kind, const CTransform& from) {
    for (int i = 0; i < 3; ++i)
        Pellet(kind, from);
}

void Shot(const char* sample, const CVector3& at) {
    WeaponSounds.randomPitch(sample, at, FORWARD, 0);
}

// Writes the sound system's shared mapping and returns it. Flight reads that same object, so this
// must run before the first Flight of a spell.
DistanceMapping& FollowMapping() {
    CSoundSystem::MappedMapping = DistanceMapping{200.0f, 2000.0f, 1.0f};
    return CSoundSystem::MappedMapping;
}

// A sound following the bullet from its current position.
void Flight(const char* sample, int bullet, int loops) {
    const Bullet* b = BulletAt(bullet);
    if (!b) return;
    WeaponSounds.mapped(100, sample, b->position, loops, ATTACH_BULLET, bullet, 360.0f, 360.0f,
                        CSoundSystem::MappedMapping);
}

void SpellShot(const char* sample, int bullet) {
    if (const Bullet* b = BulletAt(bullet)) WeaponSounds.randomPitch(sample, b->position, FORWARD, 0);
}

// The node the spell's bullet light hangs on: the bullet's display node when it has one.
CTransform& LightNode(int bullet, CTransform& origin) {
    // The display node is asked for only when the index is valid; otherwise the light hangs on the
    // firing origin.
    CTransform* display = BulletAt(bullet) ? BulletDisplayNode(bullet) : nullptr;
    return display ? *display : origin;
}

// The part shared by the spells that cost magic: characters within the radius are alerted, then
// the magic of the weapon entry is spent.
void Cost(int slot, float radius, const WeaponDef& d) {
    AlertNearbyCharacters(slot, radius);
    SpendHeroMagic(d.magic);
}

} // namespace

void SetBulletGuided(int bullet, float guidance) {
    Bullet* b = BulletAt(bullet);
    if (!b) return;
    b->guided = 1;
    // Clears any earlier target, so guidance starts without one.
    b->guidedTarget = -1;
    b->guidance = guidance;
}

// Builds one firing transform at the weapon's fire point, turned towards the hero's aim end, and
// then lets the weapon slot decide bullets, effects, light and sound. CurrentHeroForm must be a
// valid slot, as it is used before any check. The bullets are fired for slot 0 whichever form is
// active.
void HeroFireWeapon() {
    const int form = CurrentHeroForm;
    const Perso& p = TabPerso[form];
    const int w = p.DrawnWeapon;
    if (w < 0 || w >= MAX_WEAPON_DEFS) return;
    const WeaponDef& d = TabWeaponDef[w];
    if (!d.fire) return;
    const CVector3 fire = WorldPosition(*d.fire);
    CTransform origin;
    origin.SetPosition(Root(), fire);
    // The direction is taken from the muzzle and not from the eye, so the unscattered line of fire
    // runs through the aim end.
    const CQuaternion q = LookAlong(Zarngen::geometry::Minus(HeroRecords[form].AimEnd, fire), DOWN);
    origin.SetRotation(Root(), q);
    LastShotOrientation = q;
    CTransform second;
    // The second barrel copies the rotation, so both fire in parallel; without a fire2 node it
    // fires from the same point as the first.
    second = origin;
    if (d.fire2) second.SetPosition(Root(), WorldPosition(*d.fire2));
    // Turns the effect nodes with the shot so that the muzzle effects spawned on them below point
    // along it.
    for (Zarngen::MeshPart* node : {d.sfxA, d.sfxB, d.sfxC})
        if (node) node->SetRotation(Root(), q);
    const char* room = p.Room;
    switch (w) {
    case 0:
    case 1:
        FireBullet(0, d.bullet, origin);
        Effect(70, room, d.sfxA);
        Effect(71, room, d.sfxB);
        Light(0, origin, 0.01f, 1.0f);
        Shot(w == 0 ? "weapons/COLTMAT_TIR_1_ARMDAV_1" : "weapons/COLTMAT_TIRSIL_1_ARMDAV_1", fire);
        break;
    case 2:
    case 3: {
        FireBullet(0, d.bullet, origin);
        Pellets(d.bullet, origin);
        // Only weapon 3 can fire both barrels, and only with ammo for it. Both give eight bullets,
        // one barrel four; a single shot from weapon 3 also plays the clink.
        const bool both = w == 3 && WeaponHasAmmo(3);
        if (both) {
            FireBullet(0, d.bullet, second);
            Pellets(d.bullet, second);
        }
        Effect(66, room, &origin);
        Effect(65, room, d.sfxA);
        Effect(64, room, d.sfxB);
        Effect(67, room, d.sfxC);
        Light(2, origin, 0.01f, w == 2 ? 0.25f : 0.5f);
        Shot(both ? "weapons/FPOMPE_TIRDB_2_ARMDAV_1" : "weapons/FPOMPE_TIRSP_1_ARMDAV_1", fire);
        if (w == 3 && !both) PlayWeaponClink();
        break;
    }
    case 4: {
        // The index is kept because the light and the following sound attach to this bullet.
        const int b = FireBullet(0, d.bullet, origin);
        Effect(69, room, d.sfxA);
        Effect(68, room, d.sfxB);
        BulletLight(0, b, origin, 20.0f, 1.0f, true);
        Shot("weapons/FLASSAU_TIR_1_ARMDAV_1", fire);
        if (BulletAt(b))
            WeaponSounds.mapped(100, "weapons/Wiz", fire, 0, ATTACH_BULLET, b, 180.0f, 40.0f,
                                FollowMapping());
        break;
    }
    case 5: {
        CQuaternion turn;
        const int first = FireBullet(0, d.bullet, origin);
        // The three bullets of this fan must not bounce, so the count is set to 0 on each.
        Bounces(first, 0);
        origin.Rotate(Root(), turn.FromAxisAngle(DOWN, PI / 32.0f));
        Bounces(FireBullet(0, d.bullet, origin), 0);
        // The turns add up: PI/32 one way, then PI/16 back, leaves the third bullet at PI/32 on
        // the other side, about 5.6 degrees either way from the first.
        origin.Rotate(Root(), turn.FromAxisAngle(DOWN, -PI / 16.0f));
        Bounces(FireBullet(0, d.bullet, origin), 0);
        Effect(69, room, d.sfxA);
        Effect(68, room, d.sfxB);
        BulletLight(0, first, origin, 20.0f, 1.0f, true);
        Shot("weapons/FLASSAU_TIRSL_1_ARMDAV_1", fire);
        break;
    }
    case 6:
    case 7:
    case 8: {
        static const char* const samples[3] = {"weapons/GRENADE_TIR_1_ARMDAV_1",
                                               "weapons/ARBALET_TIR_1_ARMDAV_1",
                                               "weapons/FLARBA_TIR_2_ARMDAV_1"};
        FireBullet(0, d.bullet, origin);
        // Weapons 6 to 8 map to entries 0 to 2.
        Shot(samples[w - 6], fire);
        break;
    }
    case 9: {
        // Each shot strays by up to PI/64, about 2.8 degrees, on each axis, and only one bullet is
        // fired.
        Scatter(origin, PI / 64.0f);
        const int b = FireBullet(0, d.bullet, origin);
        BulletEffect(34, b, origin, 3.0f, true);
        // Recorded after the effect, so the bullet's link ends up on the light.
        BulletLight(2, b, origin, 1.0f, 0.25f, true);
        break;
    }
    case 10:
        FireBullet(0, d.bullet, origin);
        Light(3, origin, 0.25f, 0.5f);
        Shot("weapons/ARMELECT_TIR_1_ARMDAV_1", fire);
        break;
    case 18: {
        // Fires bullet kind 18 directly instead of the kind in the weapon entry.
        const int b = FireBullet(0, 18, origin);
        BulletEffect(87, b, origin, 10.0f, true);
        BulletLight(0, b, origin, 10.0f, 0.5f, true);
        break;
    }
    default:
        break;
    }
}

// Fires from the right hand along Vyra's view, then turns the origin to a target's torso if one is
// found. Without a hand node or a valid weapon index nothing is cast and no magic is spent. The
// drawn weapon index selects the spell.
void VyraCastSpell() {
    constexpr int vyra = 1;
    Perso& v = TabPerso[vyra];
    const HeroRecord& h = HeroRecords[vyra];
    const Zarngen::ModelPart* hand = h.RightHand;
    const int w = v.DrawnWeapon;
    if (!hand || w < 0 || w >= MAX_WEAPON_DEFS) return;
    const WeaponDef& d = TabWeaponDef[w];
    const CVector3 handAt = WorldPosition(*hand);
    CTransform origin;
    float one = 1.0f;
    origin.SetScale(Root(), one);
    origin.SetPosition(Root(), handAt);
    CQuaternion yaw, pitch, turned, q;
    // With no look offset this is a half turn, the same one CharacterAttack adds to the root's
    // rotation when it has no TARGET part to aim by.
    yaw.FromAxisAngle(UP, PI - h.LookOffsetYaw);
    pitch.FromAxisAngle(CVector3{1.0f, 0.0f, 0.0f}, -v.HeadPitch);
    WorldRotation(v.Root).Multiply(turned, yaw);
    turned.Multiply(q, pitch);
    origin.SetRotation(Root(), q);
    // The choice is given the origin, so position and view rotation must be set first.
    const int target = ChooseBulletTarget(vyra, origin);
    if (IsCharacterSlot(target) && TabPerso[target].Torso)
        origin.SetRotation(
            Root(),
            LookAlong(Zarngen::geometry::Minus(WorldPosition(*TabPerso[target].Torso), handAt), DOWN));
    // Sets the mapping that the Flight calls in the spells below depend on.
    FollowMapping();
    switch (w) {
    case 20:
    // Both slots share one path; slot 20 hangs light 3 at half intensity on the bullet, slot 21
    // light 2 at full.
    case 21: {
        const int b = FireBullet(vyra, d.bullet, origin);
        SetBulletGuided(b, 0.5f);
        SetSfxEmitterTint(BulletEffect(22, b, origin, 10.0f, true), SpellColour);
        BulletLight(w == 20 ? 3 : 2, b, LightNode(b, origin), 60.0f, w == 20 ? 0.5f : 1.0f, false);
        Flight(w == 20 ? "weapons/vyra/SORT1_IMP_1_VYRA_1" : "weapons/vyra/SORT2_IMP_1_VYRA_1", b, 1);
        Cost(vyra, 500.0f, d);
        break;
    }
    case 22: {
        const int b = FireBullet(vyra, d.bullet, origin);
        // The bullet kind is checked before it indexes the table; a kind outside it leaves the
        // bullet's own count.
        if (d.bullet >= 0 && d.bullet < MAX_BULLET_DEFS) Bounces(b, TabBulletDef[d.bullet].rebounds);
        SetBulletGuided(b, 0.5f);
        BulletEffect(82, b, origin, 10.0f, true);
        BulletLight(3, b, LightNode(b, origin), 60.0f, 1.0f, false);
        SpellShot("weapons/vyra/SORT3_TIR_1_VYRA_1", b);
        Flight("weapons/vyra/SORT3_IMP_1_VYRA_1", b, 1);
        Flight("weapons/vyra/SORT3_TIR_2_VYRA_1", b, 0);
        Cost(vyra, 600.0f, d);
        break;
    }
    case 23: {
        const int b = FireBullet(vyra, d.bullet, origin);
        SetBulletGuided(b, 0.5f);
        SetSfxEmitterTint(BulletEffect(22, b, origin, 10.0f, true), SpellColour);
        SpellShot("weapons/vyra/SORT4_TIR_1_VYRA_1", b);
        Flight("weapons/vyra/SORT4_IMP_1_VYRA_1", b, 1);
        Cost(vyra, 700.0f, d);
        break;
    }
    case 24: {
        // This spell fires no bullet. The rotation is reset so its two effects stand upright in
        // the world frame instead of following the aim.
        origin.SetRotation(Root(), CQuaternion{});
        Effect(80, "XX", &origin);
        Effect(81, "XX", &origin);
        CVector3 camera, direction;
        GetOnAirCameraPose(camera, direction);
        const auto distance = static_cast<float>(Zarngen::DistanceBetween(handAt, camera));
        // Distance is measured from hand to camera. The quake strength falls from 5 at 0 through 3
        // at 400 to 0 at 1000, so beyond that there is no quake and no sound, but the cost is
        // still paid.
        if (distance <= 1000.0f) {
            StartEarthquake(0.0f, 0.0f, 0.75f, (10.0f - 0.01f * distance) * 0.5f);
            const CVector3 at = CharacterPosition(vyra);
            WeaponSounds.randomPitch("weapons/vyra/SORT5_TIR_1_VYRA_1", at, FORWARD, 0);
            WeaponSounds.randomPitch("weapons/vyra/SORT5_IMP_1_VYRA_1", at, FORWARD, 0);
        }
        Cost(vyra, 2000.0f, d);
        break;
    }
    case 25: {
        // The animation action picks the variant: 0 fires the entry's own bullet with a tinted
        // effect, others fire kind 16 with a recorded effect.
        if (v.AnimAction == 0) {
            const int b = FireBullet(vyra, d.bullet, origin);
            SetBulletGuided(b, 0.5f);
            SetSfxEmitterTint(BulletEffect(22, b, origin, 10.0f, false), SpellColour);
        } else {
            const int b = FireBullet(vyra, 16, origin);
            SetBulletGuided(b, 0.5f);
            BulletEffect(83, b, origin, 10.0f, true);
        }
        Cost(0, 1000.0f, d);
        break;
    }
    // These slots cast nothing and cost nothing; listing them keeps them out of the default spell.
    case 26:
    case 27:
    case 28:
    case 29:
        break;
    // Other weapon slots fire bullet kind 7 and free of cost, with one effect for each of the
    // parts Act1 to Act6 its model has.
    default: {
        const int b = FireBullet(vyra, 7, origin);
        CTransform* display = BulletAt(b) ? BulletDisplayNode(b) : nullptr;
        // Part offsets are added to the display node's position when there is one, else to the
        // hand's.
        const CVector3 base = display ? WorldPosition(*display) : WorldPosition(origin);
        for (int i = 1; BulletAt(b) && i <= 6; ++i) {
            const Zarngen::MeshPart* act =
                Zarngen::FindSubObject(TabBulletDef[7].model, "Act" + std::to_string(i));
            if (!act) continue;
            CTransform at;
            // The local offset is added without rotation, so the effects keep the model's layout
            // whichever way the bullet flies.
            at.SetPosition(Root(), Zarngen::geometry::Plus(act->localPosition, base));
            BulletEffect(22, b, at, 10.0f, false);
        }
        Link(b, 5, 1);
        break;
    }
    }
}

// Fires one entry of the character's attack table. The aim comes from a TARGET part under Root,
// else under Second, else from the root's rotation with a half turn. If that line passes close
// enough to the attack target, the shot is turned onto its torso.
void CharacterAttack(int slot, int attack) {
    if (!IsCharacterSlot(slot) || attack < 0 || attack >= MAX_ATTACKS) return;
    Perso& p = TabPerso[slot];
    const AttackDef& a = p.Attacks[attack];
    if (!a.used || !a.firePoint) return;
    const CVector3 from = WorldPosition(*a.firePoint);
    CTransform origin;
    float one = 1.0f;
    origin.SetScale(Root(), one);
    origin.SetPosition(Root(), from);
    CQuaternion q;
    if (const Zarngen::ModelPart* target = Zarngen::FindSubObject(p.Root, "TARGET")) {
        q = LookAlong(Zarngen::geometry::Minus(WorldPosition(*target), from), DOWN);
    } else if (const Zarngen::ModelPart* part = Zarngen::FindSubObject(p.Second, "TARGET")) {
        q = LookAlong(Zarngen::geometry::Minus(WorldPosition(*part), from), DOWN);
    } else {
        CQuaternion half;
        half.FromAxisAngle(UP, PI);
        WorldRotation(p.Root).Multiply(q, half);
    }
    origin.SetRotation(Root(), q);
    const int t = p.AttackTarget;
    if (IsCharacterSlot(t) && TabPerso[t].Torso) {
        const CVector3 torso = WorldPosition(*TabPerso[t].Torso);
        const float distance = Zarngen::geometry::Length(Zarngen::geometry::Minus(torso, from));
        CVector3 forward;
        Zarngen::QuatRotate(forward, q, FORWARD);
        // The point on the line of fire that is as far away as the torso.
        const CVector3 ahead = Zarngen::geometry::Plus(from, Zarngen::geometry::Times(forward, distance));
        // Only x and z count, so a wrong height is forgiven. A torso 1000 away with the line
        // passing 100 beside it is corrected; at 200 the shot goes where the weapon points.
        if (Zarngen::Distance2D(ahead.x, ahead.z, torso.x, torso.z) <= 150.0f) {
            origin.SetRotation(Root(), LookAlong(Zarngen::geometry::Minus(torso, from), UP));
            // The corrected aim gets back an error of up to PI/32, about 5.6 degrees, per axis, so
            // the shot is not exact.
            Scatter(origin, PI / 32.0f);
        }
    }
    const int kind = a.bullet;
    // Spawned before the switch because several kinds attach effects or lights to this index.
    const int b = SpawnBullet(slot, kind, a.hit, origin);
    switch (kind) {
    case 0:
        Effect(27, p.Room, &origin);
        Light(0, origin, 0.01f, 1.0f);
        break;
    case 1:
        Light(3, origin, 0.25f, 0.5f);
        break;
    case 2:
    case 17:
        Effect(27, p.Room, &origin);
        BulletLight(0, b, origin, 20.0f, 1.0f, true);
        break;
    case 4:
        BulletEffect(34, b, origin, 3.0f, true);
        // Not recorded, so the bullet's link stays on the effect set just above.
        BulletLight(2, b, origin, 1.0f, 0.25f, false);
        break;
    case 5:
        Effect(27, p.Room, &origin);
        Light(2, origin, 0.01f, 0.25f);
        // Two scattered copies join the straight bullet, three in all.
        for (int i = 0; i < 2; ++i) {
            CTransform copy;
            copy = origin;
            Scatter(copy, 0.1f);
            SpawnBullet(slot, kind, a.hit, copy);
        }
        break;
    case 6:
        BulletEffect(22, b, origin, 10.0f, true);
        SetBulletGuided(b, 0.5f);
        break;
    case 18:
        BulletEffect(87, b, origin, 10.0f, true);
        BulletLight(0, b, origin, 10.0f, 0.5f, false);
        break;
    default:
        break;
    }
}

void FireCurrentAttack(int slot) {
    if (!IsCharacterSlot(slot)) return;
    const Perso& p = TabPerso[slot];
    // Needs both a target and a running attack; CharacterAttack checks the attack's range itself.
    if (p.AttackTarget == -1 || p.RunningAttack == -1) return;
    CharacterAttack(slot, p.RunningAttack);
}

// Fires both entries in one call. An entry that is not used or has no fire point is skipped inside
// CharacterAttack, so one may fire alone.
void FireFirstTwoAttacks(int slot) {
    if (!IsCharacterSlot(slot) || TabPerso[slot].AttackTarget == -1) return;
    CharacterAttack(slot, 0);
    CharacterAttack(slot, 1);
}

// Returns 1 after placing the node, or 0 with the node and the three muzzle values untouched. The
// weapon needs both a fire and a target node.
int PlaceAtHeroWeaponMuzzle(CTransform& node) {
    const int w = TabPerso[CurrentHeroForm].DrawnWeapon;
    if (w < 0 || w >= MAX_WEAPON_DEFS) return 0;
    const WeaponDef& d = TabWeaponDef[w];
    if (!d.fire || !d.target) return 0;
    MuzzlePoint = WorldPosition(*d.fire);
    MuzzleTargetPoint = WorldPosition(*d.target);
    // Left unnormalised, so its length is the distance from muzzle to target point.
    MuzzleDirection = Zarngen::geometry::Minus(MuzzleTargetPoint, MuzzlePoint);
    node.SetPosition(Root(), MuzzlePoint);
    node.SetRotation(Root(), LookAlong(MuzzleDirection, UP));
    return 1;
}

void PlayWeaponClink() {
    const int w = TabPerso[CurrentHeroForm].DrawnWeapon;
    if (w < 0 || w > 11 || !TabWeaponDef[w].fire) return;
    WeaponSounds.play3D(50, "Fx/EFS_MUSC_08_EFF_1", WorldPosition(*TabWeaponDef[w].fire), 1);
}

// Gives a value from -1 to 1 for the side the point lies on. For an unrotated node the cross
// product is +x, so a point on its +x side gives -1, one on its -x side +1, and one straight ahead
// or behind 0.
float SideOfPoint(const CTransform& node, const CVector3& point) {
    const CVector3 d = Zarngen::geometry::Unit(Zarngen::geometry::Minus(WorldPosition(node), point));
    CVector3 f;
    Zarngen::QuatRotate(f, WorldRotation(node), FORWARD);
    return Zarngen::geometry::Dot(Zarngen::geometry::Cross(f, DOWN), d);
}

} // namespace Brask
