/*
 * Runs a fixed table of effect emitters, where kind 0 marks a free slot. SpawnSfx claims a slot,
 * poses its node under the owner and copies the definition's values; UpdateAllSfxEmitters then
 * follows the owner's room, moves particles, deals the damage of halos and waves, and advances the
 * clock. KillSfxEmitter frees a slot at once, while StopSfxEmitter moves the clock to the end and
 * leaves the rest to the update. The image functions save part of a slot, and reading takes the
 * particle values from the definition again.
 */
#include "game/combat/sfx_emitters.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>

#include "engine/core/quaternion.h"
#include "game/combat/bullets.h"
#include "game/combat/effect_support.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/souls.h"
#include "game/data/archive_set.h"
#include "game/data/game_settings.h"
#include "game/data/level_objects.h"
#include "game/data/sfx_defs.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/view/cameras.h"

namespace Brask {

SfxEmitter TabSfx[MAX_SFX_EMITTERS];

namespace {

constexpr int TYPE_GLOW_TRACE = 9;
constexpr int TYPE_GLOW = 10;
constexpr int TYPE_HALO_SPHERE = 11;
constexpr int TYPE_WAVE_B = 13;
// Light definitions handed to SpawnRealTimeLight by the halo and wave branches of the update.
constexpr int HALO_LIGHT = 3;
constexpr int WAVE_LIGHT = 2;

// Lets callers pass the -1 of a refused SpawnSfx straight to the functions that take an emitter
// index.
bool IsEmitter(int e) {
    return e >= 0 && e < MAX_SFX_EMITTERS;
}

// These are definition indexes, not types: SpawnSfx checks them against the blood level before it
// claims a slot.
bool IsGoreEffect(int effect) {
    return effect == 6 || effect == 25 || effect == 28 || effect == 29;
}

bool OwnedMode(int mode) {
    return mode == ATTACH_CAMERA || mode == ATTACH_CHARACTER || mode == ATTACH_SCENE_OBJECT ||
           mode == ATTACH_NODE || mode == ATTACH_BULLET || mode == ATTACH_NODE_TRANSIENT ||
           mode == ATTACH_NODE_KEPT;
}

// Must run before owner and attachMode are reset, because both decide whether the node is
// released; with owner already -1 it does nothing.
void Detach(SfxEmitter& e) {
    if (e.owner != -1 && OwnedMode(e.attachMode)) e.node.Detach(true);
}

// A null name counts as the empty name. A name of 64 or more characters matches nothing, since the
// stored field cannot hold it with its terminator.
bool SameNodeName(const SfxEmitter& e, const char* name) {
    const char* n = name ? name : "";
    const std::size_t length = std::strlen(n);
    return length < SFX_NODE_NAME_SIZE && std::strlen(e.nodeName) == length &&
           std::memcmp(e.nodeName, n, length) == 0;
}

// The definition's in-memory values and a free particle list.
void CopyParticleValues(SfxEmitter& e, const SfxDef& def) {
    e.emitterSize = def.emitterSize;
    // One non-zero axis is enough to choose the box; only (0, 0, 0) gives a point.
    e.shape = (def.emitterSize.x != 0.0f || def.emitterSize.y != 0.0f || def.emitterSize.z != 0.0f) ? 3 : 0;
    // Only z of the definition's speed is used; InitParticle sends it along the z axis of the
    // particle frame.
    e.speed = def.speed.z;
    e.variation = def.variation;
    e.life = def.life;
    e.lifeVariation = def.lifeVariation;
    e.rate = def.rate;
    e.rateVariation = def.rateVariation;
    e.mass = def.mass;
    e.massVariation = def.massVariation;
    // A negative count becomes 0 here, because the cast to size_t would turn it into a huge size.
    const int count = def.particleCount > 0 ? def.particleCount : 0;
    e.particles.resize(static_cast<std::size_t>(count));
    // The resize keeps elements that were already there, so each one is reset by hand.
    for (Particle& p : e.particles) {
        p = Particle{};
        p.size = 3 + RandomBelow(2);
    }
    ParticleSystem::KillAll(e);
}

// ReadSfxEmitterImage does not call this: the image carries these values itself, apart from size.
void CopyDefinitionValues(SfxEmitter& e, const SfxDef& def) {
    e.sizeStart = def.sizeStart;
    e.sizeEnd = def.sizeEnd;
    e.size = def.sizeStart;
    e.opacityStart = def.opacityStart;
    e.opacityEnd = def.opacityEnd;
    e.rotationFlag = def.rotationFlags;
    // Zero stands for normal speed. Used as it is, it would make the particle step 0, so particles
    // would neither move nor age.
    e.timeMultiplier = def.timeMultiplier == 0.0f ? 1.0f : def.timeMultiplier;
    e.wind = def.wind;
    e.gravity = def.gravity;
    e.viscosity = def.viscosity;
}

// Upper limit for owners that index a fixed table; 0 means the mode has no limit here, and
// ReadSfxEmitterImage then skips the upper check.
int OwnerLimit(int mode) {
    switch (mode) {
    case ATTACH_CAMERA:
        return MAX_CAMERAS;
    case ATTACH_CHARACTER:
        return MAX_PERSO;
    case ATTACH_BULLET:
        return MAX_BULLETS;
    case ATTACH_NODE_TRANSIENT:
        return MAX_SOULS;
    default:
        return 0;
    }
}

// The current size of a growing type on its way from start to end time.
void GrowSize(SfxEmitter& e) {
    // With start 100, end 104 and clock 101, t is 0.25, so a size going from 2 to 10 is now 4. A
    // zero span gives t = 1, the end size, instead of a division by zero.
    const float span = e.endTime - e.startTime;
    const float t = span != 0.0f ? (e.clock - e.startTime) / span : 1.0f;
    e.size = e.sizeStart + (e.sizeEnd - e.sizeStart) * t;
}

// Rises in step with the size and reaches 4 at sizeEnd: size 4 on the way to 10 gives 1.6. A zero
// sizeEnd gives 0 instead of dividing by it.
float LightIntensity(const SfxEmitter& e) {
    return e.sizeEnd != 0.0f ? 4.0f / e.sizeEnd * e.size : 0.0f;
}

} // namespace

Zarngen::CGridRipple& EffectRippleGrid() {
    // The lambda runs once, on the first call, so all callers share one grid and see the same
    // ripples.
    static Zarngen::CGridRipple grid = [] {
        Zarngen::CGridRipple g(9, 9, 256, 256, 7, 2048, 7, 18, 0.125f);
        g.Reset();
        return g;
    }();
    return grid;
}

// The particles stay in the list as free entries, which Emit can fill again.
void ParticleSystem::KillAll(SfxEmitter& e) {
    for (Particle& p : e.particles)
        if (p.state == PARTICLE_ALIVE) p.state = PARTICLE_FREE;
}

// Leaves the state to Emit. The pose comes from particleFrame, not from the node, so the frame
// must be refreshed first. Positions are in world space, so a particle does not follow the emitter
// after its birth.
void ParticleSystem::InitParticle(SfxEmitter& e, Particle& p) {
    p.age = 0.0f;
    p.life = e.life + RandomSpread(e.lifeVariation);
    p.mass = e.mass + RandomSpread(e.massVariation);
    Zarngen::CVector3 origin;
    Zarngen::CQuaternion rotation;
    GetWorldPose(e.particleFrame, origin, rotation);
    if (e.shape == 3) {
        Zarngen::CVector3 ax, ay, az;
        // The box offsets are laid along the frame's own axes, so the box turns with the emitter.
        Zarngen::QuatRotate(ax, rotation, Zarngen::CVector3{1.0f, 0.0f, 0.0f});
        Zarngen::QuatRotate(ay, rotation, Zarngen::CVector3{0.0f, 1.0f, 0.0f});
        Zarngen::QuatRotate(az, rotation, Zarngen::CVector3{0.0f, 0.0f, 1.0f});
        const float ox = RandomSpread(e.emitterSize.x);
        const float oy = RandomSpread(e.emitterSize.y);
        const float oz = RandomSpread(e.emitterSize.z);
        origin.Set(origin.x + ax.x * ox + ay.x * oy + az.x * oz, origin.y + ax.y * ox + ay.y * oy + az.y * oz,
                   origin.z + ax.z * ox + ay.z * oy + az.z * oz);
    }
    p.position = origin;
    Zarngen::CVector3 forward;
    Zarngen::QuatRotate(forward, rotation, Zarngen::CVector3{0.0f, 0.0f, e.speed});
    // The spread is added per world axis after the rotation, so unlike the speed it does not turn
    // with the emitter.
    const float vx = RandomSpread(e.variation);
    const float vy = RandomSpread(e.variation);
    const float vz = RandomSpread(e.variation);
    p.velocity.Set(forward.x + vx, forward.y + vy, forward.z + vz);
    p.force.Clear();
}

void ParticleSystem::Emit(SfxEmitter& e, float dt) {
    // Births for this call, not per second, with the fraction cut off: a sum of 2.7 gives 2 and
    // 0.9 gives none. Births that find no free or expired entry are dropped.
    int n = static_cast<int>(e.rate + RandomSpread(e.rateVariation));
    for (Particle& p : e.particles) {
        if (p.state == PARTICLE_FREE) {
            if (n >= 1) {
                p.state = PARTICLE_ALIVE;
                InitParticle(e, p);
                --n;
            }
            // A newborn skips the ageing below, so its age stays 0 until the next call.
            continue;
        }
        p.age += dt;
        if (p.age >= p.life) {
            // An expired particle is reborn in place while births remain, without passing through
            // the free state.
            if (n >= 1) {
                InitParticle(e, p);
                --n;
            } else {
                p.force.Clear();
                p.state = PARTICLE_FREE;
            }
        }
    }
}

void ParticleSystem::Update(SfxEmitter& e) {
    const float dt = static_cast<float>(FrameTime) * e.timeMultiplier;
    for (Particle& p : e.particles) {
        // A zero mass would divide by zero below. Such a particle stays where it was born but
        // still ages in Emit.
        if (p.state != PARTICLE_ALIVE || p.mass == 0.0f) continue;
        // Gravity is multiplied by the mass here and divided by it again below, so it accelerates
        // all masses alike, while wind and drag move heavy particles less. Mass 2 and gravity -10
        // give a force of -20; a step of 0.1 then changes the velocity by -1.
        p.force.Set(-e.viscosity * p.velocity.x + p.mass * e.gravity.x + e.wind.x,
                    -e.viscosity * p.velocity.y + p.mass * e.gravity.y + e.wind.y,
                    -e.viscosity * p.velocity.z + p.mass * e.gravity.z + e.wind.z);
        // Moves with the velocity from before this step; the new force counts from the next
        // update.
        p.position.Set(p.position.x + dt * p.velocity.x, p.position.y + dt * p.velocity.y,
                       p.position.z + dt * p.velocity.z);
        const float k = dt / p.mass;
        p.velocity.Set(p.velocity.x + k * p.force.x, p.velocity.y + k * p.force.y,
                       p.velocity.z + k * p.force.z);
    }
    // Emitting comes last, so a new particle keeps its birth position until the next update.
    Emit(e, dt);
}

void KillSfxEmitter(int emitter) {
    if (!IsEmitter(emitter)) return;
    SfxEmitter& e = TabSfx[emitter];
    // Tests the kind before it is cleared below.
    if (e.kind == SFX_TYPE_PARTICLES) e.particles.clear();
    Detach(e);
    e.kind = 0;
    e.owner = -1;
    e.attachMode = 0;
}

// The address belongs to the slot, not to one effect: it stays the same when the slot is freed and
// a later spawn poses it anew. A free slot still returns its node.
Zarngen::CTransform* SfxEmitterNode(int emitter) {
    if (emitter < 0 || emitter >= MAX_SFX_EMITTERS) return nullptr;
    return &TabSfx[emitter].node;
}

void StopSfxEmitter(int emitter) {
    if (!IsEmitter(emitter)) return;
    SfxEmitter& e = TabSfx[emitter];
    // An untimed emitter must become timed here, or the room test in the update could skip it and
    // its clock would stand still. Calling this again while a particle emitter is running out cuts
    // that time short.
    e.timed = 1;
    e.clock = e.endTime;
    Detach(e);
    // With the link gone, a later kill or stop by the old owner no longer finds this emitter.
    e.owner = -1;
    e.attachMode = 0;
}

// Compares startTime alone, and freed slots keep their old value, so the table should be full when
// this is called, as it is from SpawnSfx.
int RecycleSfxEmitter() {
    int oldest = 0;
    for (int i = 1; i < MAX_SFX_EMITTERS; ++i)
        if (TabSfx[i].startTime <= TabSfx[oldest].startTime) oldest = i;
    KillSfxEmitter(oldest);
    return oldest;
}

void KillAllSfxEmitters() {
    for (int i = 0; i < MAX_SFX_EMITTERS; ++i)
        if (TabSfx[i].kind != 0) KillSfxEmitter(i);
}

// Goes over free slots as well and empties each particle list whatever the kind.
void ResetAllSfxEmitters() {
    for (int i = 0; i < MAX_SFX_EMITTERS; ++i) {
        KillSfxEmitter(i);
        TabSfx[i].particles.clear();
    }
}

// Each spawn sets the tint again, so this has to follow SpawnSfx.
void SetSfxEmitterTint(int emitter, std::uint32_t colour) {
    if (IsEmitter(emitter)) TabSfx[emitter].tint = colour;
}

// Factors multiply up: 2 and then 3 make 6. Only particles born afterwards are affected, since
// InitParticle reads the speed once. The speed is not saved, so a loaded emitter has the
// definition's value.
void ScaleSfxEmitterSpeed(int emitter, float factor) {
    if (IsEmitter(emitter)) TabSfx[emitter].speed *= factor;
}

void KillSfxEmittersOf(int attachMode, int owner) {
    for (int i = 0; i < MAX_SFX_EMITTERS; ++i)
        if (TabSfx[i].kind != 0 && TabSfx[i].attachMode == attachMode && TabSfx[i].owner == owner)
            KillSfxEmitter(i);
}

void StopSfxEmittersOf(int attachMode, int owner) {
    for (int i = 0; i < MAX_SFX_EMITTERS; ++i)
        if (TabSfx[i].kind != 0 && TabSfx[i].attachMode == attachMode && TabSfx[i].owner == owner)
            StopSfxEmitter(i);
}

// A null nodeName selects emitters with an empty name, not those of every node.
void KillSfxEmittersOfNode(int attachMode, int owner, const char* nodeName) {
    for (int i = 0; i < MAX_SFX_EMITTERS; ++i) {
        const SfxEmitter& e = TabSfx[i];
        if (e.kind != 0 && e.attachMode == attachMode && e.owner == owner && SameNodeName(e, nodeName))
            KillSfxEmitter(i);
    }
}

void StopSfxEmittersOfNode(int attachMode, int owner, const char* nodeName) {
    for (int i = 0; i < MAX_SFX_EMITTERS; ++i) {
        const SfxEmitter& e = TabSfx[i];
        if (e.kind != 0 && e.attachMode == attachMode && e.owner == owner && SameNodeName(e, nodeName))
            StopSfxEmitter(i);
    }
}

void KillSceneObjectSfx() {
    for (int i = 0; i < MAX_SFX_EMITTERS; ++i)
        if (TabSfx[i].kind != 0 && TabSfx[i].attachMode == ATTACH_SCENE_OBJECT) KillSfxEmitter(i);
}

int SpawnSfx(int sfxDef, int attachMode, int owner, const char* room, Zarngen::CTransform* node, float time,
             const char* nodeName) {
    if (sfxDef < 0 || sfxDef >= MAX_SFX_DEFS) return -1;
    const SfxDef& def = TabSfxDef[sfxDef];
    std::uint32_t tint = SFX_DEFAULT_TINT;
    // Decided before a slot is looked for, so a refused effect never costs a running emitter its
    // place.
    if (IsGoreEffect(sfxDef)) {
        if (GameSettings.BloodLevel == 0) return -1;
        if (GameSettings.BloodLevel == 1) tint = SFX_GORE_TINT;
    }
    int slot = -1;
    for (int i = 0; i < MAX_SFX_EMITTERS && slot < 0; ++i)
        if (TabSfx[i].kind == 0) slot = i;
    // With a full table the oldest emitter gives way, so a spawn that got this far always has a
    // slot.
    if (slot < 0) slot = RecycleSfxEmitter();
    SfxEmitter& e = TabSfx[slot];
    e.attachMode = attachMode;
    e.owner = owner;
    // Without a node the effect takes the pose of the root transform.
    Zarngen::CTransform& given = node ? *node : *Zarngen::RootTransform;
    Zarngen::CVector3 position;
    Zarngen::CQuaternion rotation;
    GetWorldPose(given, position, rotation);
    CopyBounded(e.nodeName, SFX_NODE_NAME_SIZE, nodeName);
    CopyRoom(e.room, room);
    // Drops a parent left from the slot's last use before the cases below choose a new one.
    e.node.Detach(false);
    switch (attachMode) {
    case ATTACH_CAMERA:
        if (owner >= 0 && owner < MAX_CAMERAS) {
            CameraRecord& camera = TabCamera[owner];
            CopyRoom(e.room, camera.room);
            e.node.SetParent(camera.Frame(), false);
            // The camera's pose replaces that of the given node, and a half turn about the y axis
            // is then combined with it.
            GetWorldPose(camera.Frame(), position, rotation);
            Zarngen::CQuaternion half, turned;
            half.SetAxisAngle(Zarngen::CVector3{0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float>);
            half.Multiply(turned, rotation);
            SetWorldPose(e.node, position, turned);
        }
        break;
    case ATTACH_CHARACTER:
        if (IsCharacterSlot(owner)) CopyRoom(e.room, TabPerso[owner].Room);
        if (node) e.node.SetParent(*node, false);
        SetWorldPose(e.node, position, rotation);
        break;
    case ATTACH_SCENE_OBJECT: {
        const char* objectRoom = SceneObjectRoom(owner);
        CopyRoom(e.room, objectRoom);
        CopyRoom(e.room2, e.room);
        // The second room starts at character 19, so the text needs at least 21 characters to
        // supply two; otherwise room2 stays equal to room.
        if ((SceneObjectFlags(owner) & SCENE_OBJECT_TWO_ROOMS) && std::strlen(objectRoom) >= 21)
            CopyRoom(e.room2, objectRoom + 19);
        if (Zarngen::CTransform* objectNode = SceneObjectNode(owner)) e.node.SetParent(*objectNode, false);
        SetWorldPose(e.node, position, rotation);
        break;
    }
    case ATTACH_NODE:
    case ATTACH_NODE_TRANSIENT:
    case ATTACH_NODE_KEPT:
        // Here the pose is set before the parent and SetParent gets true, while the other cases
        // parent first with false. Keep order and flag together.
        SetWorldPose(e.node, position, rotation);
        if (node) e.node.SetParent(*node, true);
        break;
    case ATTACH_BULLET:
        if (Zarngen::CTransform* bulletNode = BulletDisplayNode(owner)) {
            // Rides at the bullet itself, whatever pose the slot held before.
            e.node.SetParent(*bulletNode, false);
            e.node.SetPosition(*bulletNode, Zarngen::CVector3{0.0f, 0.0f, 0.0f});
            e.node.SetRotation(*bulletNode, Zarngen::CQuaternion{});
            // Tells the bullet which slot rides on it; the fallback without a display node makes
            // no link.
            SetBulletLink(owner, slot);
        } else {
            SetWorldPose(e.node, position, rotation);
        }
        break;
    default:
        SetWorldPose(e.node, position, rotation);
        break;
    }
    // Must follow the switch, because the camera and character cases replace room. With both rooms
    // equal, the update's test of two rooms works for one.
    if (attachMode != ATTACH_SCENE_OBJECT) CopyRoom(e.room2, e.room);
    float one = 1.0f;
    // Relative to the parent, so it has to come after the switch has chosen one.
    e.node.SetScale(*e.node.parent, one);
    e.effect = sfxDef;
    e.kind = def.type;
    e.stopping = 0;
    const float now = static_cast<float>(GameClockNow());
    e.startTime = now;
    e.clock = now;
    // -1 asks for the definition's time and 0 means no end. At now = 50, time 3 gives an end of
    // 53. Time 0 gives 51, which only keeps the span above zero: the clock of an untimed emitter
    // does not advance.
    if (time == -1.0f) time = def.time;
    e.timed = time != 0.0f ? 1 : 0;
    e.endTime = now + (time != 0.0f ? time : 1.0f);
    e.tint = tint;
    CopyDefinitionValues(e, def);
    if (e.kind == SFX_TYPE_PARTICLES) {
        CopyParticleValues(e, def);
        CopyWorldPose(e.particleFrame, e.node);
    } else {
        e.particles.clear();
    }
    return slot;
}

void UpdateAllSfxEmitters() {
    // The shared grid is stepped once per tick here, outside the loop, so its speed does not
    // depend on the number of emitters.
    if (IntervalFlags[INTERVAL_50MS]) {
        Zarngen::CGridRipple& grid = EffectRippleGrid();
        if (Random01() * 100.0f <= 25.0f) grid.Apply(0.5f, 0.5f);
        for (int step = 0; step < 3; ++step)
            grid.Update();
    }
    const float dt = static_cast<float>(FrameTime);
    // Growth, damage and lights of halos and waves wait for this tick, so their count does not
    // follow the frame rate.
    const bool tick = IntervalFlags[INTERVAL_50MS] != 0;
    for (int i = 0; i < MAX_SFX_EMITTERS; ++i) {
        SfxEmitter& e = TabSfx[i];
        if (e.kind == 0) continue;
        if (e.attachMode == ATTACH_CAMERA && e.owner >= 0 && e.owner < MAX_CAMERAS) {
            CopyRoom(e.room, TabCamera[e.owner].room);
        } else if (e.attachMode == ATTACH_CHARACTER) {
            // The character is gone: the emitter is cut loose and its end is left to a later
            // update.
            if (!IsCharacterSlot(e.owner) || !IsCharacterActive(TabPerso[e.owner])) {
                StopSfxEmitter(i);
                continue;
            }
            CopyRoom(e.room, TabPerso[e.owner].Room);
        } else if (e.attachMode == ATTACH_NODE_TRANSIENT && e.owner >= 0 && e.owner < MAX_SOULS) {
            CopyRoom(e.room, TabSoul[e.owner].room);
        }
        // An untimed emitter rests while neither of its rooms is in the global tags. A timed one
        // runs on in any room, so its end is not held up.
        if (!e.timed && !GlobalTagsContain(std::string_view(e.room, std::strlen(e.room))) &&
            !GlobalTagsContain(std::string_view(e.room2, std::strlen(e.room2))))
            continue;
        switch (e.kind) {
        case SFX_TYPE_PARTICLES:
            // Comes before the particle update, whose births read this frame.
            CopyWorldPose(e.particleFrame, e.node);
            ParticleSystem::Update(e);
            // Particles end in two stages. The first time, births stop and the end moves out by
            // life plus variation, so those already born go on: end 53, life 2 and variation 0.5
            // give 55.5. The second time, the slot is freed.
            if (e.clock >= e.endTime) {
                if (e.stopping) {
                    KillSfxEmitter(i);
                    continue;
                }
                e.rate = 0.0f;
                e.rateVariation = 0.0f;
                e.stopping = 1;
                e.clock = e.endTime;
                e.endTime += e.life + e.lifeVariation;
            }
            break;
        case TYPE_GLOW_TRACE:
        case TYPE_GLOW:
            break;
        case TYPE_HALO_SPHERE:
            // Tested before the tick's work, so the update that ends the halo deals no more
            // damage.
            if (e.clock >= e.endTime) {
                KillSfxEmitter(i);
                continue;
            }
            if (tick) {
                GrowSize(e);
                const Zarngen::CVector3 at = WorldPosition(e.node);
                // Half the size is passed on, so a size of 40 reaches as 20.
                AreaDamageAll(-1, at, e.size * 0.5f, ScaleDamageByDifficulty(0, 5), 0);
                // Each tick spawns a new, very short light at the current size's intensity instead
                // of changing a lasting one.
                SpawnRealTimeLight(HALO_LIGHT, ATTACH_NONE, -1, &e.node, 0.001f, LightIntensity(e), "");
            }
            break;
        case TYPE_WAVE_B:
            if (e.clock >= e.endTime) {
                KillSfxEmitter(i);
                continue;
            }
            if (tick) {
                GrowSize(e);
                const Zarngen::CVector3 at = WorldPosition(e.node);
                CylinderDamageEnemies(1, at, e.size * 0.5f, 25.0f, ScaleDamageByDifficulty(1, 5));
                // SpawnRealTimeLight takes its pose from a node, so this scratch transform stands
                // in for the emitter's. All waves share it, and each one overwrites it.
                static Zarngen::CTransform work;
                Zarngen::CQuaternion rotation;
                float scale = 1.0f;
                e.node.GetRotation(rotation, *Zarngen::RootTransform);
                e.node.GetScale(scale, *Zarngen::RootTransform);
                // Only the light sits 80 lower: a wave at y = 200 is lit from 120, while its
                // damage stays centred on 200.
                SetWorldPose(work, Zarngen::CVector3{at.x, at.y - 80.0f, at.z}, rotation);
                work.SetScale(*Zarngen::RootTransform, scale);
                SpawnRealTimeLight(WAVE_LIGHT, ATTACH_NONE, -1, &work, 0.001f, LightIntensity(e), "");
            }
            break;
        default:
            if (e.clock >= e.endTime) {
                KillSfxEmitter(i);
                continue;
            }
            break;
        }
        // The clock stops exactly at the end: 52.99 plus 0.02 with an end of 53 gives 53. The end
        // tests above then succeed in the next update.
        if (e.timed) e.clock = std::fmin(e.clock + dt, e.endTime);
    }
}

void WriteSfxEmitterImage(const SfxEmitter& e, std::uint8_t out[SFX_EMITTER_IMAGE_SIZE]) {
    // Zeroed first, so bytes that the calls below leave alone have a fixed value.
    std::memset(out, 0, SFX_EMITTER_IMAGE_SIZE);
    PutImageText(out, 0, 3, e.room);
    PutImageText(out, 3, 3, e.room2);
    PutImageText(out, 6, SFX_NODE_NAME_SIZE, e.nodeName);
    // The texts fill bytes 0 to 69; from here each number takes 4 bytes and each vector 12, up to
    // byte 161. Reading uses the same offsets, so change both together.
    PutImageInt(out, 70, e.attachMode);
    PutImageInt(out, 74, e.owner);
    PutImageInt(out, 78, e.kind);
    PutImageInt(out, 82, e.effect);
    PutImageInt(out, 86, e.stopping);
    PutImageInt(out, 90, e.rotationFlag);
    PutImageFloat(out, 94, e.sizeStart);
    PutImageFloat(out, 98, e.sizeEnd);
    PutImageInt(out, 102, e.timed);
    PutImageFloat(out, 106, e.startTime);
    PutImageFloat(out, 110, e.endTime);
    PutImageFloat(out, 114, e.clock);
    PutImageFloat(out, 118, e.opacityStart);
    PutImageFloat(out, 122, e.opacityEnd);
    PutImageInt(out, 126, static_cast<std::int32_t>(e.tint));
    PutImageFloat(out, 130, e.timeMultiplier);
    PutImageVector(out, 134, e.wind);
    PutImageVector(out, 146, e.gravity);
    PutImageFloat(out, 158, e.viscosity);
}

bool ReadSfxEmitterImage(int slot, const std::uint8_t in[SFX_EMITTER_IMAGE_SIZE]) {
    if (!IsEmitter(slot)) return false;
    const std::int32_t mode = GetImageInt(in, 70);
    const std::int32_t owner = GetImageInt(in, 74);
    const std::int32_t effect = GetImageInt(in, 82);
    // The effect indexes the definition table further down, so it has to be in range.
    if (effect < 0 || effect >= MAX_SFX_DEFS) return false;
    if (mode < -1 || mode > 9 || mode == 5 || mode == 7 || owner < -1) return false;
    const int limit = OwnerLimit(mode);
    // An owner of -1 passes for every mode, and the limit itself is already refused because owners
    // count from 0.
    if (limit > 0 && owner >= limit) return false;
    // Comes after all checks, so a refused image leaves the slot as it was. It must precede the
    // new values, because it resets kind, owner and mode.
    KillSfxEmitter(slot);
    SfxEmitter& e = TabSfx[slot];
    GetImageText(in, 0, 3, e.room);
    GetImageText(in, 3, 3, e.room2);
    GetImageText(in, 6, SFX_NODE_NAME_SIZE, e.nodeName);
    e.attachMode = mode;
    e.owner = owner;
    e.kind = GetImageInt(in, 78);
    e.effect = effect;
    e.stopping = GetImageInt(in, 86);
    e.rotationFlag = GetImageInt(in, 90);
    e.sizeStart = GetImageFloat(in, 94);
    e.sizeEnd = GetImageFloat(in, 98);
    // The grown size is not saved; for halos and waves the next tick works it out again from the
    // saved clock.
    e.size = e.sizeStart;
    e.timed = GetImageInt(in, 102);
    e.startTime = GetImageFloat(in, 106);
    e.endTime = GetImageFloat(in, 110);
    e.clock = GetImageFloat(in, 114);
    e.opacityStart = GetImageFloat(in, 118);
    e.opacityEnd = GetImageFloat(in, 122);
    e.tint = static_cast<std::uint32_t>(GetImageInt(in, 126));
    e.timeMultiplier = GetImageFloat(in, 130);
    e.wind = GetImageVector(in, 134);
    e.gravity = GetImageVector(in, 146);
    e.viscosity = GetImageFloat(in, 158);
    if (e.kind == SFX_TYPE_PARTICLES) CopyParticleValues(e, TabSfxDef[effect]);
    return true;
}

} // namespace Brask
