// Bullet impacts: ricochets and the impact of each kind on scenery, the
// breaking of scene objects, the hit on a body and the bullet sounds.
#include "game/combat/bullet_impacts.h"

#include <cstring>

#include "game/combat/bullets.h"
#include "game/combat/damage.h"
#include "game/combat/door_use.h"
#include "game/combat/doors.h"
#include "game/combat/effect_support.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/level_scene.h"
#include "game/data/weapon_defs.h"
#include "game/session/animated_objects.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/perception.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"
#include "media/sound/sound_system.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CTransform;
using Zarngen::CVector3;
using Zarngen::geometry::Dot;
using Zarngen::geometry::Length;
using Zarngen::geometry::Minus;
using Zarngen::geometry::Negated;
using Zarngen::geometry::Plus;
using Zarngen::geometry::Times;
using Zarngen::geometry::Unit;

namespace {

// Turns the hit described by the shared RayHit record into its effects, sounds and damage. Scenery
// hits go through BulletImpact, which sends the bullet on along its mirrored path while bounces
// are left, or else plays the impact of its kind and frees it. Hits on a body go through
// BulletHitsCharacter. Both read RayHit as they find it, so it must describe this bullet's hit
// before they are called. Impact and flight sounds leave through the CombatSounds table, whose
// play3D and playMapped entries may be null.
const CVector3 UP{0.0f, -1.0f, 0.0f};
const char* const WHOOSH = "Fx/EXPLO_WHOSH_1_GLOB_1";
const char* const BIG_BOOM = "Fx/BIG_BADABOOM";
constexpr float ALERT_RADIUS = 3000.0f;

void Play3D(const char* sample, const CVector3& position) {
    CSoundSystem::PlaySound3D(100, sample, position, 1);
}
void Play2D(const char* sample, int volume) {
    CSoundSystem::PlaySound2D(static_cast<std::uint32_t>(volume), sample, 1);
}
void PlayRandomPitch(const char* sample, const CVector3& position) {
    CSoundSystem::PlaySoundRandomPitch(sample, position, CVector3{0.0f, 0.0f, 1.0f}, 0);
}
void PlayMapped(const char* sample, const CVector3& position, int loops, int bullet, float inner,
                float outer) {
    const DistanceMapping mapping{2.0f, 2000.0f, 1.0f};
    CSoundSystem::PlaySound3DMapped(100, sample, position, loops, 6, bullet, inner, outer, mapping);
}
void Stop(const char* sample) {
    CSoundSystem::StopSample(sample);
}

// Work nodes under the root.
CTransform& ImpactNode() {
    // A single node shared by successive impacts: BulletImpact must pose it before OnObject or
    // AtNode uses it.
    static CTransform node;
    return node;
}
CTransform& RicochetNode() {
    // PlayBulletFlightSound reads this node too, so its pose must be set before that call.
    static CTransform node;
    return node;
}

CQuaternion LookRotation(const CVector3& direction) {
    CQuaternion q;
    // A zero vector has no heading, so the default rotation is returned without calling LookAt.
    if (direction.LengthSquared() == 0.0f) return q;
    return q.LookAt(direction, UP);
}

// The world normal of the RayHit face of its scene object; straight up
// when the object or face is unknown.
CVector3 HitFaceNormal() {
    // The instance stored by the ray query comes first; the object index is the fallback when
    // there is none.
    const CollisionPart* instance = RayHit.instance;
    if (!instance && RayHit.object >= 0)
        instance = LevelCollisionRoot.GetNode(static_cast<std::size_t>(RayHit.object));
    if (!instance || !instance->mesh || RayHit.face < 0 ||
        static_cast<std::size_t>(RayHit.face) >= instance->mesh->mesh.facePlanes.size())
        return UP;
    const Zarngen::DbPlane& plane = instance->mesh->mesh.facePlanes[static_cast<std::size_t>(RayHit.face)];
    CQuaternion rotation;
    // Face planes are stored in mesh space, so the normal is turned by the instance's rotation
    // relative to the root.
    instance->GetRotation(rotation, *Zarngen::RootTransform);
    CVector3 n;
    Zarngen::QuatRotate(n, rotation, CVector3{plane.x, plane.y, plane.z});
    return n;
}

int OnObject(int effect, float duration) {
    return SpawnSfx(effect, ATTACH_SCENE_OBJECT, RayHit.object, "XX", &ImpactNode(), duration, nullptr);
}
int AtNode(int effect, CTransform& node, float duration) {
    return SpawnSfx(effect, -1, -1, "XX", &node, duration, nullptr);
}

bool ShotByActiveHero(const Bullet& b) {
    return b.shooter == CurrentHeroForm;
}

} // namespace

// The initialisers are positional. Play3D and PlayRandomPitch have the same signature, so swapping
// them would still compile.
CombatSoundOutput CombatSounds{Play3D, Play2D, PlayRandomPitch, PlayMapped, Stop, CSoundSystem::IsSampleIdle};

// Expects a unit normal; either sign of it gives the same result. With normal (0, -1, 0) and
// direction (3, 4, 0) the dot product is -4 and the result (3, -4, 0), of the same length.
CVector3 ReflectVector(const CVector3& normal, const CVector3& direction) {
    return Minus(direction, Times(normal, 2.0f * Dot(normal, direction)));
}

int BreakSceneObject() {
    const int object = RayHit.object;
    Zarngen::MeshPart* part =
        object >= 0 ? LevelRenderRoot.GetNode(static_cast<std::size_t>(object)) : nullptr;
    if (!part) return 1;
    if (part->flags & OBJ_BREAKABLE) {
        // The render part and its collision twin share one index, and the same two low bits are
        // cleared on both so that they stay in step.
        part->flags &= ~0x3u;
        if (CollisionPart* twin = LevelCollisionRoot.GetNode(static_cast<std::size_t>(object)))
            twin->tag &= ~0x3;
        // A bullet whose fuse ran out on this object is still BULLET_STUCK here, so its own slot
        // is freed as well. FreeBullet leaves kind, position and bounces in place, and
        // BulletImpact goes on reading them.
        FreeBulletsOf(RAY_LEVEL, object);
        KillSfxEmittersOf(ATTACH_SCENE_OBJECT, object);
        FreeRealTimeLightsOf(ATTACH_SCENE_OBJECT, object);
        if (part->name == "SM_POU_1") SetAnimatedObjectAnimation(0, 1, 0);
        return 0;
    }
    // A door still returns 1, so the shot may leave a bullet hole in it.
    if (part->flags & OBJ_DOOR) ShootDoor();
    return 1;
}

void BulletImpact(int slot) {
    Bullet& b = TabBullet[slot];
    const CVector3 n = HitFaceNormal();
    const CVector3 point = RayHit.point;
    CTransform& impact = ImpactNode();
    // Half a unit off the face along its normal, so the impact node does not lie in the surface
    // itself.
    impact.SetPosition(*Zarngen::RootTransform, Plus(point, Times(n, 0.5f)));
    float one = 1.0f;
    impact.SetScale(*Zarngen::RootTransform, one);
    impact.SetRotation(*Zarngen::RootTransform, LookRotation(n));
    // A shot from someone other than the current hero form skips the breaking and counts as having
    // hit something that stays whole.
    const int hole = ShotByActiveHero(b) ? BreakSceneObject() : 1;
    // For a hit applied at once, b.position is already the hit point and b.last the start of this
    // step, so their difference is the incoming direction.
    const CVector3 reflected = ReflectVector(n, Minus(b.position, b.last));
    CTransform& ricochet = RicochetNode();
    SetWorldPose(ricochet, WorldPosition(b.node), LookRotation(reflected));
    b.position = point;
    if (b.bounces > 0) {
        b.owner = -1;
        --b.bounces;
        // UpdateBullets measures the maximum distance from origin and BulletHitsCharacter the
        // damage falloff, so both start again at the bounce.
        b.origin = point;
        b.orientation = LookRotation(reflected);
        b.node.Detach(true);
        b.node.SetRotation(*Zarngen::RootTransform, b.orientation);
        if (b.physics == 1) {
            const float speed = Length(b.velocity);
            // A ballistic bullet keeps 40 percent of its speed, so 500 becomes 200. Other bullets
            // take their step from b.speed and the node's rotation and lose nothing.
            b.velocity = Times(Unit(reflected), 0.4f * speed);
        }
        PlayBulletFlightSound(slot);
        b.state = BULLET_FLYING;
        return;
    }
    bool bulletHole = false;
    switch (b.kind) {
    case B_COLT:
        AtNode(5, ricochet, -1.0f);
        OnObject(7, 1.0f);
        SpawnRealTimeLight(0, -1, -1, &impact, 0.01f, 1.0f, nullptr);
        bulletHole = true;
        break;
    case B_COLT_MATRIX:
        if (ShotByActiveHero(b)) {
            const int e = AtNode(12, impact, 2.0f);
            // The index is checked because SpawnSfx may return one that is no emitter slot.
            if (e >= 0 && e < MAX_SFX_EMITTERS) TabSfx[e].kind = 11;
        }
        break;
    case B_COLT_LIGHT:
    case B_UZI:
        AtNode(5, ricochet, -1.0f);
        OnObject(7, 2.0f);
        bulletHole = true;
        break;
    case B_FLECHE:
    case B_FLECHE1:
        if (CombatSounds.play3D) CombatSounds.play3D(WHOOSH, b.position);
        OnObject(31, 2.0f);
        break;
    case B_FIREGUN:
        OnObject(31, 4.0f);
        break;
    case B_GRENAILLE:
        AtNode(5, ricochet, -1.0f);
        OnObject(7, 1.0f);
        bulletHole = true;
        break;
    case B_FIREBALL:
        AtNode(89, impact, 0.5f);
        break;
    case B_GRENADE:
    case B_SPELL_3:
    case B_ROCKET:
        // These kinds burst at the bullet's own node instead of the offset impact node.
        AtNode(30, b.node, 0.25f);
        Explosion(0, b.node, b.kind == B_ROCKET ? 1 : 0);
        AlertNearbyCharacters(b.kind == B_SPELL_3 ? 1 : 0, ALERT_RADIUS);
        break;
    case B_FIREGUN_PHYS:
        OnObject(31, 2.0f);
        break;
    case B_SPELL_1:
        AtNode(108, b.node, -1.0f);
        break;
    case B_SPELL_2:
        AtNode(82, impact, 2.0f);
        break;
    case B_SPELL_4:
    case B_SPELL_5:
    case B_SPELL_5B:
        break;
    default: // B_FIRETORN and the kinds beyond the table
        bulletHole = true;
        break;
    }
    // hole is 0 when the object just broke, and then no mark is left on it. The node is turned to
    // face into the surface for the mark.
    if (bulletHole && hole) {
        impact.SetRotation(*Zarngen::RootTransform, LookRotation(Negated(n)));
        OnObject(1, 20.0f);
    }
    FreeBullet(slot);
}

// Records the attacker, lets some shots pass, reduces the damage by distance, plays the effect of
// the kind and then applies the damage. The slot is freed at the end except for a shot that passes
// through.
void BulletHitsCharacter(int slot) {
    Bullet& b = TabBullet[slot];
    const int victim = RayHit.object;
    if (!IsCharacterSlot(victim)) {
        FreeBullet(slot);
        return;
    }
    Perso& p = TabPerso[victim];
    p.LastAttacker = b.shooter;
    // A CLASS_ANGE shot passes through heroes and its own class without damage, although
    // LastAttacker has already been set.
    if (IsCharacterSlot(b.shooter) && TabPerso[b.shooter].Class == CLASS_ANGE &&
        (p.Class == CLASS_HERO || p.Class == CLASS_ANGE)) {
        // Flies on from the hit point.
        b.state = BULLET_FLYING;
        b.position = RayHit.point;
        b.node.Detach(true);
        // The slot is not freed on this path, so the link is cleared by hand; otherwise a later
        // FreeBullet would act on the old one.
        b.linkKind = BULLET_LINK_NONE;
        b.linkIndex = -1;
        return;
    }
    float d = static_cast<float>(b.damage);
    // A falloff distance of 0 leaves the damage the same at any range, and a kind outside the
    // table is treated that way.
    const float falloff = b.kind >= 0 && b.kind < MAX_BULLET_DEFS ? TabBulletDef[b.kind].distance : 0.0f;
    if (falloff != 0.0f && d > 1.0f) {
        const float s = Length(Minus(b.position, b.origin));
        // Falls in a straight line from d + 1 at the origin to 2 at the falloff distance, and is 1
        // beyond it. Damage 41 with falloff 1000 gives 42 - 40 * 500 / 1000 = 22 at distance 500.
        d = s <= falloff ? d + 1.0f - (d - 1.0f) * s / falloff : 1.0f;
    }
    switch (b.kind) {
    case B_COLT_MATRIX:
        if (ShotByActiveHero(b)) AtNode(12, b.node, 2.0f);
        break;
    case B_FLECHE:
    case B_FIREGUN:
    case B_FIREGUN_PHYS:
    case B_FLECHE1: {
        SpawnSfx(31, ATTACH_CHARACTER, victim, p.Room, RayHit.node, 5.0f, RayHit.nodeName.c_str());
        // A negative index means no particular body node was hit; the character still burns, but
        // no node counter is set.
        if (RayHit.nodeIndex >= 0) NodeBurnCounter(victim, RayHit.nodeIndex) = 100;
        p.BurnState |= BURN_BURNING;
        break;
    }
    case B_FIREBALL:
        SpawnSfx(89, ATTACH_CHARACTER, victim, p.Room, &b.node, -1.0f, nullptr);
        break;
    case B_GRENADE:
    case B_SPELL_3:
    case B_ROCKET:
        p.BurnState &= static_cast<std::uint8_t>(~BURN_ALIGHT);
        Explosion(b.shooter, b.node, 1);
        AlertNearbyCharacters(0, ALERT_RADIUS);
        break;
    case B_SPELL_1:
        SpawnSfx(108, ATTACH_CHARACTER, victim, p.Room, &b.node, -1.0f, nullptr);
        break;
    default:
        break;
    }
    // The kind is tested first, so B_COLT_MATRIX does no damage here. The body sound needs a
    // nonzero result from HitCharacter.
    if (b.kind != B_COLT_MATRIX && HitCharacter(victim, static_cast<int>(d), 0))
        PlayBodyImpactSound(b.kind, b.position);
    FreeBullet(slot);
    // Bullets still stuck in a node of this victim that is not hittable after the hit are freed
    // too.
    for (int i = 0; i < MAX_BULLETS; ++i) {
        const Bullet& other = TabBullet[i];
        if (other.state == BULLET_STUCK && other.hitKind == RAY_CHARACTER && other.hitIndex == victim &&
            !IsNodeHittable(victim, other.hitNode))
            FreeBullet(i);
    }
}

void PlayBulletFlightSound(int slot) {
    Bullet& b = TabBullet[slot];
    if (!CombatSounds.playMapped) return;
    switch (b.kind) {
    case B_COLT_LIGHT:
    case B_UZI: {
        // Relies on the caller having posed the ricochet node, as BulletImpact does before it
        // calls here.
        AtNode(5, RicochetNode(), -1.0f);
        CombatSounds.playMapped("weapons/Wiz", b.position, 0, slot, 180.0f, 40.0f);
        CombatSounds.playMapped(WhistleSample(RandomBelow(5)), b.position, 1, slot, 360.0f, 360.0f);
        break;
    }
    case B_GRENADE:
        CombatSounds.playMapped("weapons/GRENADE_REBON_0_ARMDAV_1", b.position, 1, slot, 360.0f, 360.0f);
        break;
    case B_SPELL_2:
        CombatSounds.playMapped("weapons/vyra/SORT3_REB_1_VYRA_1", b.position, 1, slot, 360.0f, 360.0f);
        break;
    default:
        break;
    }
}

const char* WhistleSample(int draw) {
    static const char* const whistles[5] = {
        "weapons/ARME_SIFFLET_01_BALLE_1", "weapons/ARME_SIFFLET_02_BALLE_1",
        "weapons/ARME_SIFFLET_03_BALLE_1", "weapons/ARME_SIFFLET_04_BALLE_1",
        "weapons/ARME_SIFFLET_05_BALLE_1"};
    if (draw < 0) draw = 0;
    // A draw of 5 is possible, so it is clamped and shares the last whistle with 4.
    return whistles[draw > 4 ? 4 : draw];
}

// Each table has one row more than the limit passed to RandomBelow, because the limit itself can
// be drawn: RandomBelow(5) goes with six rows. A draw outside the table gives null, which PlayBody
// skips.
const char* BodyImpactSample(int kind, int draw) {
    switch (kind) {
    case 0:
    case 2:
    case 5:
    case 17: {
        static const char* const rows[6] = {
            "ImpactsBody/ARME_IMPVIA_01_BALLE_1",    "ImpactsBody/ARME_IMPVIA_2_TRANCHOIR_1",
            "ImpactsBody/ARME_IMPVIA_1_TRANCHOIR_1", "ImpactsBody/ARME_IMPVIA_02_BALLE_1",
            "ImpactsBody/ARME_IMPVIA_1_TRANCHOIR_1", "ImpactsBody/ARME_IMPVIA_01_BALLE_1"};
        return draw >= 0 && draw <= 5 ? rows[draw] : nullptr;
    }
    case 1:
    case 6: {
        static const char* const rows[4] = {
            "ImpactsBody/ARME_IMPVIA_01_BALLE_1", "ImpactsBody/ARME_IMPVIA_02_BALLE_1",
            "ImpactsBody/ARME_IMPVIA_01_BALLE_1", "ImpactsBody/ARME_IMPVIA_02_BALLE_1"};
        return draw >= 0 && draw <= 3 ? rows[draw] : nullptr;
    }
    case 50: {
        static const char* const rows[8] = {
            "ImpactsBody/ARME_EFGOR_01_FLECH_1",  "ImpactsBody/ARME_IMPVIA_03_FLECH_1",
            "ImpactsBody/ARME_IMPVIA_02_FLECH_1", "ImpactsBody/ARME_IMPVIA_01_FLECH_1",
            "ImpactsBody/ARME_IMPVIA_02_FLECH_1", "ImpactsBody/ARME_EFGOR_01_FLECH_1",
            "ImpactsBody/ARME_IMPVIA_03_FLECH_1", "ImpactsBody/ARME_IMPVIA_01_FLECH_1"};
        return draw >= 0 && draw <= 7 ? rows[draw] : nullptr;
    }
    default:
        return nullptr;
    }
}

namespace {
void PlayBody(const char* sample, const CVector3& position) {
    // Null samples are dropped here, but play3D is not tested: PlayBodyImpactSound has done that
    // before calling.
    if (sample) CombatSounds.play3D(sample, position);
}
} // namespace

void PlayBodyImpactSound(int kind, const CVector3& position) {
    if (!CombatSounds.play3D) return;
    switch (kind) {
    case 0:
    case 2:
    case 5:
    case 17:
        PlayBody(BodyImpactSample(kind, RandomBelow(5)), position);
        break;
    case 1:
    case 6:
        PlayBody(BodyImpactSample(kind, RandomBelow(3)), position);
        break;
    case 3:
    case 10:
        CombatSounds.play3D(WHOOSH, position);
        // These kinds borrow the table of kind 50 and add the whoosh; BodyImpactSample itself
        // returns null for them.
        PlayBody(BodyImpactSample(50, RandomBelow(7)), position);
        break;
    case 50:
        PlayBody(BodyImpactSample(50, RandomBelow(7)), position);
        break;
    case 8:
    case 18:
        CombatSounds.play3D(BIG_BOOM, position);
        break;
    default:
        break;
    }
}

} // namespace Brask
