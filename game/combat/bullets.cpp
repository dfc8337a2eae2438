// The bullet table: spawning, flight, collision tests, the hit record,
// guided targeting and the saved image.
#include "game/combat/bullets.h"

#include <cmath>
#include <cstring>

#include "game/combat/bullet_impacts.h"
#include "game/combat/damage.h"
#include "game/combat/effect_support.h"
#include "game/combat/hero_weapons.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/level_objects.h"
#include "game/data/level_scene.h"
#include "game/data/weapon_defs.h"
#include "game/session/ai.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_record.h"
#include "game/session/movement.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"
#include "game/view/camera_damage.h"
#include "game/view/cameras.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CTransform;
using Zarngen::CVector3;
using Zarngen::geometry::Length;
using Zarngen::geometry::Minus;
using Zarngen::geometry::Plus;
using Zarngen::geometry::Times;

// Owns the fixed table of bullets and carries each one from spawn to hit. SpawnBullet claims a
// free slot; UpdateBullets then ages the bullet, steers it and tests the step it is about to take.
// RecordBulletHit stores a hit and applies it at once when there is no fuse; otherwise the bullet
// hangs as BULLET_STUCK until RestoreBulletHit rebuilds the hit. RayHit is shared with the ray
// queries and the impact code, so it must describe the right hit when ApplyBulletHit runs. Saved
// images use fixed byte offsets that the writer, the checker and the reader share.
Bullet TabBullet[MAX_BULLETS];
// Indexed by character slot; FollowBulletTarget sets an entry to 0.25 while a bullet steers at
// that character.
float HomingWarning[64];

namespace {

// A scratch camera that ChooseBulletTarget and BulletSeesTarget set up at the bullet and clear
// before they return.
constexpr int WORK_CAMERA = 15;
constexpr int HERO_CAMERA = 1;
constexpr int VYRA = 1;
constexpr int CAMERA_HIT_EFFECT = 5;
// Spacing of the damage samples in TestBulletCollision, whose factor 0.1 is its inverse; change
// the two together.
constexpr float SPELL_STEP = 10.0f;
constexpr float SPELL_TURN_BACK = 1000.0f;
constexpr float TARGET_AHEAD = 1000.0f;
constexpr float STEER_RATE = 5.0f;
const CVector3 UP{0.0f, -1.0f, 0.0f};

bool IsBullet(int slot) {
    return slot >= 0 && slot < MAX_BULLETS;
}

CQuaternion WorldRotation(const CTransform& node) {
    CQuaternion q;
    return node.GetRotation(q, *Zarngen::RootTransform);
}

// Forward is the local +z axis, turned by the rotation.
CVector3 Ahead(const CQuaternion& rotation, float distance) {
    CVector3 v;
    return Zarngen::QuatRotate(v, rotation, CVector3{0.0f, 0.0f, distance});
}

CQuaternion LookRotation(const CVector3& direction) {
    CQuaternion q;
    return q.LookAt(direction, UP);
}

// Treats (-1, -1, -1) as the projection's answer for a point that is not on the screen.
bool OnScreen(const CVector3& s) {
    return !(s.x == -1.0f && s.y == -1.0f && s.z == -1.0f);
}

float ScreenDistance(const CVector3& a, const CVector3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// A shooter of -1 is hostile to all.
bool ShooterHostileTo(int shooter, int slot) {
    if (!IsCharacterSlot(shooter)) return true;
    return IsHostile(TabPerso[shooter], TabPerso[slot]);
}

// A body is marked by a life of exactly 1, not 0.
bool IsDeadBody(const Perso& p) {
    return p.Life == 1;
}

void PlaceNodes(Bullet& b, const CVector3& position, const CQuaternion& rotation) {
    SetWorldPose(b.node, position, rotation);
    SetWorldPose(b.display, position, rotation);
}

// The character's n-th model node, or null.
Zarngen::BonePart* CharacterNode(int slot, int node) {
    if (!IsCharacterSlot(slot) || node < 0) return nullptr;
    return TabPerso[slot].Root.GetNode(static_cast<std::size_t>(node));
}

// Looks for a terminator inside the field, so a saved name cannot run on into the bytes after it.
bool HasEnd(const std::uint8_t* in, std::size_t offset, std::size_t size) {
    return std::memchr(in + offset, 0, size) != nullptr;
}

} // namespace

// Resets the slots directly instead of through FreeBullet, so lights and emitters attached to
// bullets are not touched here.
void ResetBullets() {
    for (int i = 0; i < MAX_BULLETS; ++i) {
        Bullet& b = TabBullet[i];
        b.node.Detach(false);
        b.display.Detach(false);
        b.state = BULLET_FREE;
        b.guided = 0;
        b.linkKind = BULLET_LINK_NONE;
        b.linkIndex = -1;
    }
    for (float& t : HomingWarning)
        t = 0.0f;
}

// Takes the lowest free slot and returns it, or -1 when the kind is outside the table or no slot
// is free. The fields are refilled because a slot keeps the values of its last bullet.
int SpawnBullet(int shooter, int kind, int damage, const CTransform& originNode) {
    if (kind < 0 || kind >= MAX_BULLET_DEFS) return -1;
    int slot = -1;
    for (int i = 0; i < MAX_BULLETS && slot < 0; ++i)
        if (TabBullet[i].state == BULLET_FREE) slot = i;
    if (slot < 0) return -1;
    const BulletDef& def = TabBulletDef[kind];
    Bullet& b = TabBullet[slot];
    // The two start equal, but a ricochet sets owner to -1 while shooter still names who fired.
    b.owner = b.shooter = shooter;
    b.kind = kind;
    b.state = BULLET_FLYING;
    b.guided = 0;
    b.guidedTarget = -1;
    b.guidance = 0.0f;
    std::memset(b.stuckNode, 0, sizeof b.stuckNode);
    // A damage of 0 asks for the table's own value.
    b.damage = damage != 0 ? damage : def.hit;
    b.fuse = def.lifeTime;
    // life limits the total time in the table, flying or stuck, while fuse is the delay between a
    // hit and its effect.
    b.life = BULLET_LIFE;
    b.linkIndex = -1;
    b.linkKind = BULLET_LINK_NONE;
    b.hitKind = 0;
    b.hitIndex = 0;
    b.hitSub = 0;
    b.hitNode = -1;
    b.hitDistance = 0.0f;
    std::memset(b.hitName, 0, sizeof b.hitName);
    CVector3 position;
    CQuaternion rotation;
    GetWorldPose(originNode, position, rotation);
    // With last equal to position, the first update sees no movement and keeps the rotation given
    // here.
    b.last = b.position = b.origin = position;
    b.orientation = rotation;
    // The nodes may still hang on something from earlier use, so they are detached before the
    // world pose is set.
    b.node.Detach(false);
    b.display.Detach(false);
    PlaceNodes(b, position, rotation);
    b.speed = def.speed;
    b.radius = def.collision;
    b.maxDistance = def.maxDistance;
    b.physics = def.physics;
    b.ballistic = position;
    b.velocity = Ahead(rotation, def.speed);
    b.gravity = def.gravity;
    b.drag = def.extraA;
    b.force = def.extraB;
    b.mass = def.mass;
    b.aim = position;
    // Bullets with physics get the full number of rebounds. The others get none unless a roll out
    // of 100 is at most 10: with rebounds 3, a roll of 5 and then a draw of 0.6 give trunc(0.6 *
    // 4) = 2.
    if (b.physics != 0) {
        b.bounces = def.rebounds;
    } else {
        const float roll = Random01() * 100.0f;
        b.bounces = roll > 10.0f ? 0 : static_cast<int>(Random01() * static_cast<float>(def.rebounds + 1));
    }
    return slot;
}

int FireBullet(int shooter, int kind, const CTransform& originNode) {
    int damage = 0;
    // Damage is scaled for heroes and CLASS_ANGE shooters. For anyone else it stays 0, which makes
    // SpawnBullet use the table value.
    if (IsCharacterSlot(shooter) &&
        (TabPerso[shooter].Class == CLASS_HERO || TabPerso[shooter].Class == CLASS_ANGE) && kind >= 0 &&
        kind < MAX_BULLET_DEFS)
        damage = ScaleDamageByDifficulty(shooter, TabBulletDef[kind].hit);
    return SpawnBullet(shooter, kind, damage, originNode);
}

// Accepts an index outside the table and a slot that is already free. The other fields stay
// readable afterwards, which BulletImpact and UpdateBullets rely on.
void FreeBullet(int slot) {
    if (!IsBullet(slot)) return;
    Bullet& b = TabBullet[slot];
    b.state = BULLET_FREE;
    FadeOutRealTimeLightsOf(ATTACH_BULLET, slot);
    StopSfxEmittersOf(ATTACH_BULLET, slot);
    if (b.linkIndex != -1) {
        // Links to characters and scene objects are the ones for which the node was given a
        // parent, so they are the ones detached.
        if (b.linkKind == BULLET_LINK_CHARACTER || b.linkKind == BULLET_LINK_OBJECT) b.node.Detach(true);
        b.linkIndex = -1;
        b.linkKind = BULLET_LINK_NONE;
    }
}

void FreeAllBulletsInFlight() {
    // Stuck bullets are freed as well, not just those in flight.
    for (int i = 0; i < MAX_BULLETS; ++i)
        if (TabBullet[i].state != BULLET_FREE) FreeBullet(i);
}

void FreeBulletsOf(int ownerKind, int owner) {
    for (int i = 0; i < MAX_BULLETS; ++i) {
        const Bullet& b = TabBullet[i];
        // Bullets still flying are left alone, since their hit fields do not yet say what they
        // hang on.
        if (b.state == BULLET_STUCK && b.hitKind == ownerKind && b.hitIndex == owner) FreeBullet(i);
    }
}

void FreeStuckBullets() {
    for (int i = 0; i < MAX_BULLETS; ++i) {
        const Bullet& b = TabBullet[i];
        if (b.state == BULLET_STUCK && b.hitKind == RAY_LEVEL) FreeBullet(i);
    }
}

CTransform* BulletDisplayNode(int bullet) {
    if (!IsBullet(bullet) || TabBullet[bullet].state == BULLET_FREE) return nullptr;
    return &TabBullet[bullet].display;
}

void SetBulletLink(int bullet, int link) {
    if (!IsBullet(bullet)) return;
    // Changes the index alone; linkKind must already fit it.
    TabBullet[bullet].linkIndex = link;
}

// --- flight -----------------------------------------------------------------------------

void StepBallisticBullet(Bullet& b, float dt) {
    // Drag opposes the velocity on each axis and grows in proportion to it.
    const CVector3 resistance{-b.drag.x * b.velocity.x, -b.drag.y * b.velocity.y, -b.drag.z * b.velocity.z};
    const CVector3 total = Plus(Plus(b.force, Times(b.gravity, b.mass)), resistance);
    // The position moves with the old velocity before the velocity is updated; swapping the two
    // steps would change every trajectory.
    b.ballistic = Plus(b.ballistic, Times(b.velocity, dt));
    // A massless bullet takes the force as its acceleration.
    const float inverse = b.mass != 0.0f ? 1.0f / b.mass : 1.0f;
    // Gravity was multiplied by the mass and is divided by it again here, so it accelerates light
    // and heavy bullets alike. With mass 2, gravity 10 and dt 0.1 the gain is 20 * 0.1 / 2 = 1.
    // With mass 0 gravity drops out and force and drag remain.
    b.velocity = Plus(b.velocity, Times(total, dt * inverse));
}

void SteerBullet(int slot) {
    Bullet& b = TabBullet[slot];
    const CVector3 position = WorldPosition(b.node);
    const CQuaternion wanted = LookRotation(Minus(b.aim, position));
    CQuaternion turned;
    // Turns by a share of the remaining angle: a frame of 0.02 s covers 5 * 0.02 = 10 percent of
    // it.
    CQuaternion::Slerp(turned, WorldRotation(b.node), wanted, STEER_RATE * static_cast<float>(FrameTime));
    b.node.SetRotation(*Zarngen::RootTransform, turned);
    // The velocity is rebuilt from the new heading, so turning does not change the speed.
    b.velocity = Ahead(turned, b.speed);
}

// Chooses a target and fixes the aim point, which stays until the next seek; steering towards it
// starts with FollowBulletTarget on a later update. If none is found, guidedTarget is -1 and
// UpdateBullets seeks again next time.
void SeekBulletTarget(int slot) {
    Bullet& b = TabBullet[slot];
    b.guidedTarget = ChooseBulletTarget(b.shooter, b.node);
    if (b.guidedTarget >= 0) {
        const Perso& t = TabPerso[b.guidedTarget];
        if (b.kind == B_SPELL_2 && t.Head) {
            b.aim = WorldPosition(*t.Head);
        } else if (t.Torso) {
            const CVector3 at = WorldPosition(*t.Torso);
            // The random offset spreads the aim around the torso, so bullets seeking the same
            // target do not all aim at one point.
            const float ox = RandomSpread(15.0f);
            const float oy = RandomSpread(20.0f);
            const float oz = RandomSpread(15.0f);
            b.aim = CVector3{at.x + ox, at.y + oy, at.z + oz};
        }
        return;
    }
    if (b.kind != B_SPELL_2) return;
    // Without a target, B_SPELL_2 flies on until it is more than 1000 from its aim point, and then
    // turns back towards the character in slot VYRA.
    if (Length(Minus(WorldPosition(b.node), b.aim)) <= SPELL_TURN_BACK) return;
    const Perso& vyra = TabPerso[VYRA];
    b.aim = vyra.Torso ? WorldPosition(*vyra.Torso) : vyra.Pos;
    SteerBullet(slot);
}

void FollowBulletTarget(int slot) {
    Bullet& b = TabBullet[slot];
    // The slot test comes first because the later ones index TabPerso with it. A target that is
    // inactive, dead or out of sight is dropped for a new search.
    if (!IsCharacterSlot(b.guidedTarget) || !IsCharacterActive(TabPerso[b.guidedTarget]) ||
        IsDeadBody(TabPerso[b.guidedTarget]) || !BulletSeesTarget(slot)) {
        SeekBulletTarget(slot);
        return;
    }
    HomingWarning[b.guidedTarget] = 0.25f;
    SteerBullet(slot);
}

// Looks through a camera placed at the node and picks the hostile character whose torso appears
// nearest to the point straight ahead. Returns -1 when nobody qualifies.
int ChooseBulletTarget(int shooter, const CTransform& node) {
    SetupNodeCamera(WORK_CAMERA, node);
    const CVector3 from = WorldPosition(node);
    const CVector3 centre =
        ProjectToCameraScreen(WORK_CAMERA, Plus(from, Ahead(WorldRotation(node), TARGET_AHEAD)));
    int best = -1;
    if (OnScreen(centre)) {
        // Width plus height is longer than the screen diagonal, so the first candidate on the
        // screen is accepted: for 640 x 480, 1120 against 800.
        float bestDistance = static_cast<float>(DisplayWidth + DisplayHeight);
        for (int slot = 0; slot < MAX_PERSO; ++slot) {
            const Perso& p = TabPerso[slot];
            if (!IsCharacterActive(p) || IsDeadBody(p) || slot == shooter ||
                !ShooterHostileTo(shooter, slot) || !p.Torso)
                continue;
            const CVector3 body = WorldPosition(*p.Torso);
            const CVector3 screen = ProjectToCameraScreen(WORK_CAMERA, body);
            // The projection is tested first, so the ray through the scene is cast just for
            // characters on the screen.
            if (!OnScreen(screen) || SegmentHitsScene(from, body)) continue;
            const float d = ScreenDistance(screen, centre);
            if (d < bestDistance) {
                bestDistance = d;
                best = slot;
            }
        }
    }
    ClearCamera(WORK_CAMERA);
    return best;
}

int BulletSeesTarget(int slot) {
    const Bullet& b = TabBullet[slot];
    if (!IsCharacterSlot(b.guidedTarget) || !TabPerso[b.guidedTarget].Torso) return 0;
    SetupNodeCamera(WORK_CAMERA, b.node);
    const CVector3 from = WorldPosition(b.node);
    const CVector3 body = WorldPosition(*TabPerso[b.guidedTarget].Torso);
    const int seen =
        OnScreen(ProjectToCameraScreen(WORK_CAMERA, body)) && !SegmentHitsScene(from, body) ? 1 : 0;
    ClearCamera(WORK_CAMERA);
    return seen;
}

int ChooseHeroTarget() {
    const int form = CurrentHeroForm;
    if (form < 0 || form >= HERO_FORMS) return -1;
    const HeroRecord& record = HeroRecords[form];
    // A character directly under the aim wins over the screen search.
    if (record.HitKind == RAY_CHARACTER) return record.HitSlot;
    const CVector3 aimed = ProjectToCameraScreen(HERO_CAMERA, record.AimEnd);
    if (!OnScreen(aimed)) return -1;
    const Perso& hero = TabPerso[form];
    float bestDistance = static_cast<float>(DisplayWidth + DisplayHeight);
    int best = -1;
    // The search covers what the hero has perceived, not the whole character table, and the count
    // is held to the array's size.
    for (int i = 0; i < hero.PerceptionCount && i < MAX_PERCEPTIONS; ++i) {
        const int slot = hero.Perceptions[i].slot;
        if (!IsCharacterSlot(slot) || !TabPerso[slot].Torso) continue;
        const CVector3 screen = ProjectToCameraScreen(HERO_CAMERA, WorldPosition(*TabPerso[slot].Torso));
        if (!OnScreen(screen)) continue;
        const float d = ScreenDistance(screen, aimed);
        if (d < bestDistance) {
            bestDistance = d;
            best = slot;
        }
    }
    return best;
}

// A nonzero result means that RayHit holds a character hit, which UpdateBullets then weighs
// against the scenery.
int TestBulletCollision(int slot, const CVector3& from, const CVector3& to) {
    const Bullet& b = TabBullet[slot];
    switch (b.kind) {
    case B_FIREBALL:
    case B_SPELL_1:
    case B_SPELL_3:
        return RayHitsHostileCharacter(VYRA, from, to);
    case B_SPELL_2:
    case B_SPELL_5:
    case B_SPELL_5B: {
        // Area spells damage enemies at points 10 apart along the step, at least one: a step of 57
        // gives 5 points, at 0 to 40.
        const int n = static_cast<int>(Length(Minus(to, from)) * 0.1f);
        const CVector3 step = Ahead(WorldRotation(b.node), SPELL_STEP);
        const int damage = ScaleDamageByDifficulty(VYRA, b.damage);
        for (int k = 0; k < (n > 1 ? n : 1); ++k)
            AreaDamageEnemies(VYRA, Plus(from, Times(step, static_cast<float>(k))), b.radius, damage, 0);
        // Reporting no hit lets these spells fly on through the characters they damage.
        return 0;
    }
    default:
        return RayHitsAnyCharacter(b.shooter, from, to);
    }
}

void UpdateBullets() {
    const float dt = static_cast<float>(FrameTime);
    for (int slot = 0; slot < MAX_BULLETS; ++slot) {
        Bullet& b = TabBullet[slot];
        if (b.state == BULLET_FREE) continue;
        b.life -= dt;
        if (b.life <= 0.0f) {
            FreeBullet(slot);
            continue;
        }
        // A stuck bullet skips flight and collision; it waits for its fuse and then has its stored
        // hit applied.
        if (b.state == BULLET_STUCK) {
            if (b.fuse > 0.0f) b.fuse -= dt;
            if (b.fuse <= 0.0f) RestoreBulletHit(slot);
            continue;
        }
        b.position = WorldPosition(b.node);
        CVector3 next;
        // Guidance wins over physics: a guided ballistic bullet flies straight along its node,
        // without gravity or drag.
        if (b.physics == 1 && b.guided == 0) {
            b.ballistic = b.position;
            StepBallisticBullet(b, dt);
            next = b.ballistic;
        } else {
            if (b.guided != 0) {
                if (b.guidedTarget == -1)
                    SeekBulletTarget(slot);
                else
                    FollowBulletTarget(slot);
            }
            next = Plus(b.position, Ahead(WorldRotation(b.node), b.speed * dt));
        }
        // Skipped when the bullet has not moved, since a zero difference has no direction. last is
        // also what BulletImpact uses to mirror the flight.
        if (b.last.x != b.position.x || b.last.y != b.position.y || b.last.z != b.position.z) {
            b.orientation = LookRotation(Minus(b.position, b.last));
            b.last = b.position;
        }
        // A camera hit damages the camera but does not stop the bullet; the tests below still run
        // on the whole step.
        if (RayHitsCamera(b.position, next)) {
            const int camera = RayHit.object;
            if (camera >= 0 && camera < MAX_CAMERAS) {
                SpawnSfx(CAMERA_HIT_EFFECT, -1, -1, "XX", &TabCamera[camera].Frame(), -1.0f, nullptr);
                OnCameraHit(camera, 3);
                DamageCamera(camera, b.damage);
            }
        }
        if (TestBulletCollision(slot, b.position, next)) {
            // The scene query overwrites RayHit, so the character hit is kept in a copy. Scenery
            // between the bullet and the hit point takes the hit instead.
            const RayHitRecord saved = RayHit;
            if (RayHitsVisibleScene(b.position, saved.point)) {
                next = RayHit.point;
                RecordBulletHit(slot);
            } else {
                RayHit = saved;
                const int victim = saved.object;
                // A hit on a node that is no longer hittable is ignored, and the bullet goes on to
                // the end of its step.
                if (saved.nodeIndex < 0 || IsNodeHittable(victim, saved.nodeIndex)) {
                    next = saved.point;
                    RecordBulletHit(slot);
                    if (b.shooter != -1) ProvokeCharacter(b.shooter, victim);
                }
            }
        } else if (RayHitsVisibleScene(b.position, next)) {
            next = RayHit.point;
            RecordBulletHit(slot);
        }
        // Applying the hit may have freed the slot. A ricochet or a bullet that has just stuck
        // passes this test and continues from the hit point.
        if (b.state == BULLET_FREE) continue;
        b.position = next;
        if (Length(Minus(next, b.origin)) > b.maxDistance) {
            FreeBullet(slot);
            continue;
        }
        CVector3 previous = WorldPosition(b.node);
        b.node.SetPosition(*Zarngen::RootTransform, next);
        b.display.SetPosition(*Zarngen::RootTransform, next);
        // The collision move adjusts the display node alone; b.node keeps the true path, which the
        // next update starts from.
        if (b.radius != 1.0f) MoveNodeWithCollision(b.display, previous, b.radius);
        b.display.SetRotation(*Zarngen::RootTransform, b.orientation);
    }
}

// --- the hit record -----------------------------------------------------------------------

void RecordBulletHit(int slot) {
    Bullet& b = TabBullet[slot];
    b.node.SetPosition(*Zarngen::RootTransform, RayHit.point);
    b.position = RayHit.point;
    // The hit is copied into the bullet because other ray queries will overwrite RayHit before a
    // fuse runs out.
    b.hitKind = RayHit.kind;
    b.hitIndex = RayHit.object;
    b.hitPoint = RayHit.point;
    b.hitNode = RayHit.nodeIndex;
    b.hitDistance = RayHit.distance;
    b.hitSub = RayHit.face;
    CopyBounded(b.hitName, BULLET_HIT_NAME_SIZE, RayHit.name);
    // With no fuse the effect runs now, while RayHit still holds this hit, and the bullet is not
    // attached to anything.
    if (b.fuse == 0.0f) {
        ApplyBulletHit(slot);
        return;
    }
    b.state = BULLET_STUCK;
    if (b.hitKind == RAY_CHARACTER) {
        b.linkKind = BULLET_LINK_CHARACTER;
        b.linkIndex = b.hitIndex;
        CopyBounded(b.stuckNode, BULLET_NODE_NAME_SIZE, RayHit.nodeName.c_str());
        // Hanging the node on the body part that was hit makes the bullet follow the character's
        // movement.
        if (RayHit.node) b.node.SetParent(*RayHit.node, true);
    } else {
        b.linkKind = BULLET_LINK_OBJECT;
        b.linkIndex = b.hitIndex;
        std::memset(b.stuckNode, 0, sizeof b.stuckNode);
        if (CTransform* object = SceneObjectNode(b.hitIndex)) b.node.SetParent(*object, false);
    }
}

void RestoreBulletHit(int slot) {
    Bullet& b = TabBullet[slot];
    RayHit.kind = b.hitKind;
    RayHit.object = b.hitIndex;
    RayHit.face = b.hitSub;
    RayHit.distance = b.hitDistance;
    CopyBounded(RayHit.name, RAY_NAME_SIZE, b.hitName);
    RayHit.nodeIndex = b.hitNode;
    // Taken from the node and not from hitPoint, because whatever carries the bullet may have
    // moved since the hit.
    RayHit.point = WorldPosition(b.node);
    // Pointers are not stored with the bullet. They are cleared here and looked up again by index,
    // and stay null when the lookup finds nothing.
    RayHit.node = nullptr;
    RayHit.nodeName.clear();
    RayHit.instance = nullptr;
    if (b.hitKind == RAY_CHARACTER) {
        if (Zarngen::BonePart* node = CharacterNode(b.hitIndex, b.hitNode)) {
            RayHit.node = node;
            RayHit.nodeName = node->name;
        }
    } else if (b.hitIndex >= 0) {
        RayHit.instance = LevelCollisionRoot.GetNode(static_cast<std::size_t>(b.hitIndex));
    }
    b.position = RayHit.point;
    ApplyBulletHit(slot);
}

void ApplyBulletHit(int slot) {
    if (TabBullet[slot].hitKind == RAY_CHARACTER)
        BulletHitsCharacter(slot);
    else
        BulletImpact(slot);
}

// --- the saved image ----------------------------------------------------------------------

void WriteBulletImage(const Bullet& b, std::uint8_t out[BULLET_IMAGE_SIZE]) {
    // Clears the image first, so bytes that no field covers have a fixed value.
    std::memset(out, 0, BULLET_IMAGE_SIZE);
    PutImageInt(out, 0, b.owner);
    PutImageInt(out, 4, b.shooter);
    PutImageInt(out, 8, b.state);
    PutImageInt(out, 12, b.linkKind);
    PutImageInt(out, 16, b.linkIndex);
    PutImageVector(out, 20, b.last);
    PutImageVector(out, 32, b.position);
    PutImageVector(out, 44, b.origin);
    PutImageFloat(out, 56, b.orientation.x);
    PutImageFloat(out, 60, b.orientation.y);
    PutImageFloat(out, 64, b.orientation.z);
    PutImageFloat(out, 68, b.orientation.w);
    PutImageInt(out, 72, b.damage);
    PutImageInt(out, 76, b.kind);
    PutImageFloat(out, 80, b.speed);
    PutImageFloat(out, 84, b.radius);
    PutImageFloat(out, 88, b.maxDistance);
    PutImageInt(out, 92, b.bounces);
    PutImageFloat(out, 96, b.fuse);
    PutImageInt(out, 100, b.guided);
    PutImageInt(out, 104, b.guidedTarget);
    PutImageFloat(out, 108, b.guidance);
    PutImageVector(out, 112, b.aim);
    PutImageInt(out, 124, b.physics);
    PutImageVector(out, 128, b.ballistic);
    PutImageVector(out, 140, b.velocity);
    PutImageVector(out, 152, b.gravity);
    PutImageVector(out, 164, b.drag);
    PutImageVector(out, 176, b.force);
    PutImageFloat(out, 188, b.mass);
    PutImageInt(out, 192, b.hitKind);
    PutImageVector(out, 196, b.hitPoint);
    PutImageInt(out, 208, b.hitIndex);
    PutImageInt(out, 212, b.hitSub);
    PutImageFloat(out, 216, b.hitDistance);
    PutImageText(out, 220, BULLET_HIT_NAME_SIZE, b.hitName);
    PutImageInt(out, 252, b.hitNode);
    PutImageText(out, 256, BULLET_NODE_NAME_SIZE, b.stuckNode);
    PutImageFloat(out, 320, b.life);
}

// Returns the name of the first field found bad, or an empty string when the image can be loaded.
// It changes no state.
std::string CheckBulletImage(const std::uint8_t in[BULLET_IMAGE_SIZE]) {
    const std::int32_t state = GetImageInt(in, 8);
    // An image of a free bullet is refused too.
    if (state != BULLET_STUCK && state != BULLET_FLYING) return "state";
    const std::int32_t kind = GetImageInt(in, 76);
    if (kind < 0 || kind >= MAX_BULLET_DEFS) return "kind";
    const std::int32_t linkKind = GetImageInt(in, 12);
    const std::int32_t linkIndex = GetImageInt(in, 16);
    // Stays 0 for BULLET_LINK_NONE, so -1 is then the one index that passes.
    int limit = 0;
    switch (linkKind) {
    case BULLET_LINK_NONE:
        break;
    case BULLET_LINK_CHARACTER:
        limit = MAX_PERSO;
        break;
    case BULLET_LINK_OBJECT:
        limit = static_cast<int>(LevelRenderRoot.Count());
        break;
    case BULLET_LINK_EMITTER:
        limit = MAX_SFX_EMITTERS;
        break;
    case BULLET_LINK_LIGHT:
        limit = MAX_REAL_TIME_LIGHTS;
        break;
    default:
        return "link kind";
    }
    if (linkIndex != -1 && (linkIndex < 0 || linkIndex >= limit)) return "link index";
    const std::int32_t hitKind = GetImageInt(in, 192);
    const std::int32_t hitIndex = GetImageInt(in, 208);
    if (hitKind < RAY_NONE || hitKind > RAY_CHARACTER) return "hit kind";
    if (hitKind == RAY_CHARACTER && (hitIndex < 0 || hitIndex >= MAX_PERSO)) return "hit index";
    if (hitKind == RAY_LEVEL && (hitIndex < 0 || hitIndex >= static_cast<int>(LevelRenderRoot.Count())))
        return "hit index";
    // A stuck bullet needs a hit to apply when its fuse ends.
    if (state == BULLET_STUCK && hitKind == RAY_NONE) return "hit kind";
    const std::int32_t hitNode = GetImageInt(in, 252);
    if (hitNode < -1 || hitNode >= 256) return "hit node";
    if (!HasEnd(in, 220, BULLET_HIT_NAME_SIZE)) return "hit name";
    if (!HasEnd(in, 256, BULLET_NODE_NAME_SIZE)) return "stuck node name";
    return {};
}

bool ReadBulletImage(int slot, const std::uint8_t in[BULLET_IMAGE_SIZE]) {
    if (!IsBullet(slot)) return false;
    Bullet& b = TabBullet[slot];
    // The slot is emptied before the image is checked, so a refused image leaves it free and not
    // holding its former bullet.
    if (b.state != BULLET_FREE) FreeBullet(slot);
    if (!CheckBulletImage(in).empty()) return false;
    b.owner = GetImageInt(in, 0);
    b.shooter = GetImageInt(in, 4);
    b.linkKind = GetImageInt(in, 12);
    b.linkIndex = GetImageInt(in, 16);
    b.last = GetImageVector(in, 20);
    b.position = GetImageVector(in, 32);
    b.origin = GetImageVector(in, 44);
    b.orientation.Set(GetImageFloat(in, 56), GetImageFloat(in, 60), GetImageFloat(in, 64),
                      GetImageFloat(in, 68));
    b.damage = GetImageInt(in, 72);
    b.kind = GetImageInt(in, 76);
    b.speed = GetImageFloat(in, 80);
    b.radius = GetImageFloat(in, 84);
    b.maxDistance = GetImageFloat(in, 88);
    b.bounces = GetImageInt(in, 92);
    b.fuse = GetImageFloat(in, 96);
    b.guided = GetImageInt(in, 100);
    b.guidedTarget = GetImageInt(in, 104);
    b.guidance = GetImageFloat(in, 108);
    b.aim = GetImageVector(in, 112);
    b.physics = GetImageInt(in, 124);
    b.ballistic = GetImageVector(in, 128);
    b.velocity = GetImageVector(in, 140);
    b.gravity = GetImageVector(in, 152);
    b.drag = GetImageVector(in, 164);
    b.force = GetImageVector(in, 176);
    b.mass = GetImageFloat(in, 188);
    b.hitKind = GetImageInt(in, 192);
    b.hitPoint = GetImageVector(in, 196);
    b.hitIndex = GetImageInt(in, 208);
    b.hitSub = GetImageInt(in, 212);
    b.hitDistance = GetImageFloat(in, 216);
    GetImageText(in, 220, BULLET_HIT_NAME_SIZE, b.hitName);
    b.hitNode = GetImageInt(in, 252);
    GetImageText(in, 256, BULLET_NODE_NAME_SIZE, b.stuckNode);
    b.life = GetImageFloat(in, 320);
    // Detached first, since the saved position and rotation are world values and must not be set
    // under an old parent.
    b.node.Detach(false);
    b.display.Detach(false);
    PlaceNodes(b, b.position, b.orientation);
    b.state = GetImageInt(in, 8);
    // A stuck bullet hangs again on what holds it.
    if (b.state == BULLET_STUCK && b.linkKind == BULLET_LINK_CHARACTER) {
        // If the node cannot be found, the bullet stays stuck at its saved world pose without a
        // parent.
        if (Zarngen::BonePart* node = CharacterNode(b.linkIndex, b.hitNode)) b.node.SetParent(*node, true);
    } else if (b.state == BULLET_STUCK && b.linkKind == BULLET_LINK_OBJECT) {
        if (CTransform* object = SceneObjectNode(b.linkIndex)) b.node.SetParent(*object, true);
    }
    return true;
}

} // namespace Brask
