/*
 * Manages a fixed table of lights copied from templates and computes the shaking of an earthquake.
 * SpawnRealTimeLight fills a slot; UpdateRealTimeLights then keeps the light on its owner and
 * counts its time down until it fades or is freed. Fading and freeing both go through Release,
 * which cuts the tie to the owner. The quake passes through ramp, hold and decay, and
 * UpdateEarthquake turns the current strength into random position and rotation offsets, some dust
 * and an occasional crouch. Both update functions advance by FrameTime.
 */
#include "game/combat/real_time_lights.h"

#include <algorithm>
#include <cmath>

#include "game/combat/bullets.h"
#include "game/combat/effect_support.h"
#include "game/combat/sfx_emitters.h"
#include "game/combat/souls.h"
#include "game/data/light_templates.h"
#include "game/session/character_anim.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"
#include "game/view/cameras.h"

namespace Brask {

RealTimeLight TabRealTimeLight[MAX_REAL_TIME_LIGHTS];
EarthquakeState Earthquake;

namespace {

constexpr int QUAKE_DUST_EFFECT = 17;

bool IsLight(int light) {
    return light >= 0 && light < MAX_REAL_TIME_LIGHTS;
}

// The owner node a light in mode 1, 5, 6 or 8 copies, or null.
const Zarngen::CTransform* FollowedNode(int mode, int owner) {
    switch (mode) {
    case ATTACH_CAMERA:
        return owner >= 0 && owner < MAX_CAMERAS ? &TabCamera[owner].Frame() : nullptr;
    case ATTACH_EMITTER:
        return owner >= 0 && owner < MAX_SFX_EMITTERS ? &TabSfx[owner].node : nullptr;
    case ATTACH_BULLET:
        return BulletDisplayNode(owner);
    case ATTACH_NODE_TRANSIENT:
        return owner >= 0 && owner < MAX_SOULS ? &TabSoul[owner].node : nullptr;
    default:
        return nullptr;
    }
}

// ATTACH_NODE_TRANSIENT counts as parented when a light is released, but SpawnRealTimeLight leaves
// it out and lets it follow its soul by copying.
bool ParentedMode(int mode) {
    return mode == ATTACH_CHARACTER || mode == ATTACH_NODE || mode == ATTACH_NODE_TRANSIENT ||
           mode == ATTACH_NODE_KEPT;
}

void Release(RealTimeLight& l, std::int32_t state) {
    l.state = state;
    l.remaining = 0.0f;
    // Must come before attachMode is cleared, since the test reads it. Afterwards the light has no
    // owner, so a fading one stays in place while its former owner moves on or disappears.
    if (ParentedMode(l.attachMode)) l.light.frame.Detach(true);
    l.owner = -1;
    l.attachMode = 0;
}

// The owner's table size for the modes whose owner is a table slot; 0 for the others.
int OwnerLimit(int mode) {
    switch (mode) {
    case ATTACH_CAMERA:
        return MAX_CAMERAS;
    case ATTACH_CHARACTER:
        return MAX_PERSO;
    case ATTACH_EMITTER:
        return MAX_SFX_EMITTERS;
    case ATTACH_BULLET:
        return MAX_BULLETS;
    case ATTACH_NODE_TRANSIENT:
        return MAX_SOULS;
    default:
        return 0;
    }
}

bool KnownAttachMode(int mode) {
    return mode >= -1 && mode <= 9 && mode != 7;
}

void CopyDefinition(RealTimeLight& l, int def) {
    const Zarngen::CLight& source = TabRealTimeLightDef[def].light;
    l.defFlags = source.flags;
    // Overwrites the whole light, including its frame and colour, so pose and intensity have to be
    // applied after this call. Starting from the template also keeps the intensity of a slot's
    // earlier use from multiplying up.
    l.light = source;
}

} // namespace

float RealTimeLightColourSum(const RealTimeLight& l) {
    return l.light.diffuse.r + l.light.diffuse.g + l.light.diffuse.b + l.light.diffuse.a;
}

// Takes the light with the least time left. Permanent and fading lights hold 0 and so go before a
// timed fade that is still running; on a tie the lowest slot wins. Lights in LIGHT_TIMED_VANISH
// are never taken, and if the table holds nothing else the result is -1.
int RecycleRealTimeLight() {
    int best = -1;
    for (int i = 0; i < MAX_REAL_TIME_LIGHTS; ++i) {
        const RealTimeLight& l = TabRealTimeLight[i];
        if (l.state == LIGHT_TIMED_VANISH) continue;
        if (best < 0 || l.remaining < TabRealTimeLight[best].remaining) best = i;
    }
    if (best >= 0) FreeRealTimeLight(best);
    return best;
}

int SpawnRealTimeLight(int def, int attachMode, int owner, Zarngen::CTransform* node, float duration,
                       float intensity, const char* name) {
    if (def < 0 || def >= MAX_LIGHT_TEMPLATES) return -1;
    int slot = -1;
    for (int i = 0; i < MAX_REAL_TIME_LIGHTS && slot < 0; ++i)
        if (TabRealTimeLight[i].state == LIGHT_FREE) slot = i;
    if (slot < 0) slot = RecycleRealTimeLight();
    if (slot < 0) return -1;
    RealTimeLight& l = TabRealTimeLight[slot];
    // The sign of the duration selects the ending: 0 stays until released, 3 fades out after 3
    // seconds, and -3 disappears at once after 3 seconds.
    l.state = duration == 0.0f ? LIGHT_PERMANENT : duration > 0.0f ? LIGHT_TIMED_FADE : LIGHT_TIMED_VANISH;
    l.remaining = std::fabs(duration);
    l.definition = def;
    l.owner = owner;
    l.attachMode = attachMode;
    CopyBounded(l.name, LIGHT_NAME_SIZE, name);
    CopyDefinition(l, def);
    if (node) CopyWorldPose(l.light.frame, *node);
    l.light.diffuse.r *= intensity;
    l.light.diffuse.g *= intensity;
    l.light.diffuse.b *= intensity;
    l.light.diffuse.a *= intensity;
    // Parented lights hang on the given node and move with it. Followed ones get their owner's
    // pose now, so they are in place before the first update.
    if (ParentedMode(attachMode) && attachMode != ATTACH_NODE_TRANSIENT) {
        if (node) l.light.frame.SetParent(*node, true);
    } else if (const Zarngen::CTransform* followed = FollowedNode(attachMode, owner)) {
        CopyWorldPose(l.light.frame, *followed);
    }
    return slot;
}

void FadeOutRealTimeLight(int light) {
    if (IsLight(light)) Release(TabRealTimeLight[light], LIGHT_FADING);
}

void FreeRealTimeLight(int light) {
    if (IsLight(light)) Release(TabRealTimeLight[light], LIGHT_FREE);
}

void FreeRealTimeLightsOf(int attachMode, int owner) {
    for (int i = 0; i < MAX_REAL_TIME_LIGHTS; ++i) {
        const RealTimeLight& l = TabRealTimeLight[i];
        if (l.state != LIGHT_FREE && l.attachMode == attachMode && l.owner == owner) FreeRealTimeLight(i);
    }
}

// Lights already fading lost their owner in Release, so they no longer match here and fade on
// undisturbed.
void FadeOutRealTimeLightsOf(int attachMode, int owner) {
    for (int i = 0; i < MAX_REAL_TIME_LIGHTS; ++i) {
        const RealTimeLight& l = TabRealTimeLight[i];
        if (l.state != LIGHT_FREE && l.attachMode == attachMode && l.owner == owner) FadeOutRealTimeLight(i);
    }
}

void FreeSceneObjectLights() {
    for (int i = 0; i < MAX_REAL_TIME_LIGHTS; ++i)
        if (TabRealTimeLight[i].state != LIGHT_FREE && TabRealTimeLight[i].attachMode == ATTACH_SCENE_OBJECT)
            FreeRealTimeLight(i);
}

void FreeAllRealTimeLights() {
    for (int i = 0; i < MAX_REAL_TIME_LIGHTS; ++i)
        if (TabRealTimeLight[i].state != LIGHT_FREE) FreeRealTimeLight(i);
}

// Also releases slots marked free, unlike FreeAllRealTimeLights, so every slot ends with the same
// owner, mode and time.
void ResetRealTimeLightTable() {
    for (int i = 0; i < MAX_REAL_TIME_LIGHTS; ++i)
        FreeRealTimeLight(i);
}

void UpdateRealTimeLights() {
    const float dt = static_cast<float>(FrameTime);
    for (int i = 0; i < MAX_REAL_TIME_LIGHTS; ++i) {
        RealTimeLight& l = TabRealTimeLight[i];
        if (l.state == LIGHT_FREE) continue;
        if (const Zarngen::CTransform* followed = FollowedNode(l.attachMode, l.owner))
            CopyWorldPose(l.light.frame, *followed);
        switch (l.state) {
        case LIGHT_FADING: {
            // The cap keeps the colour from overshooting below 0 on a long frame, from 0.125 s
            // upward. At 0.05 s the factor is 0.4, so a channel goes from 1.0 to 0.6 and then to
            // 0.36.
            const float k = std::min(8.0f * dt, 1.0f);
            Zarngen::Float4& c = l.light.diffuse;
            c.r += (0.0f - c.r) * k;
            c.g += (0.0f - c.g) * k;
            c.b += (0.0f - c.b) * k;
            c.a += (0.0f - c.a) * k;
            // The colour shrinks by a share of itself and may never reach exactly 0, so a small
            // remainder ends the fade.
            if (RealTimeLightColourSum(l) <= 0.001f) FreeRealTimeLight(i);
            break;
        }
        case LIGHT_TIMED_FADE:
            l.remaining -= dt;
            // Only changes the state; the colour starts to drop at the next update.
            if (l.remaining <= 0.0f) FadeOutRealTimeLight(i);
            break;
        case LIGHT_TIMED_VANISH:
            l.remaining -= dt;
            if (l.remaining <= 0.0f) FreeRealTimeLight(i);
            break;
        default:
            break;
        }
    }
}

// The offsets form a fixed layout shared with ReadRealTimeLightImage, with the name between bytes
// 4 and 68. Pose and colour are not written.
void WriteRealTimeLightImage(const RealTimeLight& l, std::uint8_t out[REAL_TIME_LIGHT_IMAGE_SIZE]) {
    PutImageInt(out, 0, l.state);
    PutImageText(out, 4, LIGHT_NAME_SIZE, l.name);
    PutImageInt(out, 68, l.definition);
    PutImageInt(out, 72, l.owner);
    PutImageInt(out, 76, l.attachMode);
    PutImageFloat(out, 80, l.remaining);
}

// Every field is checked before the slot is touched, so a rejected image leaves the existing light
// unchanged.
bool ReadRealTimeLightImage(int slot, const std::uint8_t in[REAL_TIME_LIGHT_IMAGE_SIZE]) {
    if (!IsLight(slot)) return false;
    const std::int32_t state = GetImageInt(in, 0);
    const std::int32_t def = GetImageInt(in, 68);
    const std::int32_t owner = GetImageInt(in, 72);
    const std::int32_t mode = GetImageInt(in, 76);
    const float remaining = GetImageFloat(in, 80);
    if (state < LIGHT_FREE || state > LIGHT_PERMANENT) return false;
    if (def < 0 || def >= MAX_LIGHT_TEMPLATES) return false;
    if (!KnownAttachMode(mode) || owner < -1) return false;
    const int limit = OwnerLimit(mode);
    // A limit of 0 means that the owner is no table slot and has no upper bound here; -1 passes in
    // every mode.
    if (limit > 0 && owner >= limit) return false;
    // A NaN or infinite time would never count down to 0, so the light would never end by itself.
    if (!std::isfinite(remaining)) return false;
    // Released under its old mode first, so that a former parent is detached before the new fields
    // overwrite that mode.
    FreeRealTimeLight(slot);
    RealTimeLight& l = TabRealTimeLight[slot];
    l.state = state;
    GetImageText(in, 4, LIGHT_NAME_SIZE, l.name);
    l.definition = def;
    l.owner = owner;
    l.attachMode = mode;
    l.remaining = remaining;
    // Colour and pose come from the template, as the image holds neither. Modes handled by
    // FollowedNode get their owner's pose at the next update.
    CopyDefinition(l, def);
    return true;
}

// --- the earthquake ---------------------------------------------------------------------

void ResetEarthquake() {
    Earthquake = EarthquakeState{};
}

void StartEarthquake(float ramp, float hold, float decay, float amplitude) {
    Earthquake.ramp = ramp;
    Earthquake.hold = hold;
    Earthquake.decay = decay;
    Earthquake.amplitude = amplitude;
    Earthquake.elapsed = 0.0f;
    Earthquake.dustRaised = 0;
    Earthquake.crouches = 0;
    // A ramp of 0 skips phase 1, which divides by it. The counters are cleared beforehand so that
    // the first dust is already counted.
    if (ramp != 0.0f) {
        Earthquake.state = 1;
        SpawnQuakeDust();
    } else {
        Earthquake.state = hold != 0.0f ? 2 : 3;
    }
}

void UpdateEarthquake() {
    EarthquakeState& q = Earthquake;
    const float dt = static_cast<float>(FrameTime);
    float a = 0.0f;
    // Copied because the switch may move q.state on, while the dust test below must refer to the
    // phase this update began in.
    const int state = q.state;
    switch (state) {
    case 1:
        // With amplitude 8, a ramp of 2 s and 0.5 s elapsed, the strength is 2.
        a = q.amplitude * q.elapsed / q.ramp;
        q.elapsed += dt;
        if (q.elapsed >= q.ramp) {
            q.state = 2;
            q.elapsed = 0.0f;
        }
        break;
    case 2:
        a = q.amplitude;
        q.elapsed += dt;
        if (q.elapsed >= q.hold) {
            q.state = 3;
            q.elapsed = 0.0f;
        }
        break;
    case 3:
        // With amplitude 8, a decay of 4 s and 1 s elapsed, 6 remains. A decay of 0 gives no
        // strength and ends the quake in this same update.
        a = q.decay > 0.0f ? q.amplitude - q.amplitude * q.elapsed / q.decay : 0.0f;
        q.elapsed += dt;
        if (q.elapsed >= q.decay) {
            q.state = 0;
            q.elapsed = 0.0f;
        }
        break;
    default:
        break;
    }
    q.current = a;
    // A quake started without a ramp raises no dust and causes no crouch, because its ramp stays 0
    // throughout.
    if (IntervalFlags[INTERVAL_50MS] && (state == 1 || state == 2) && q.ramp != 0.0f) {
        if (Random01() * 5.0f <= 1.0f) SpawnQuakeDust();
        // Only a strength of 4 or more can make the hero crouch, with a chance of about one in ten
        // per tick.
        if (a >= 4.0f && Random01() * 10.0f <= 1.0f) {
            ++q.crouches;
            RequestCharacterAnim(CurrentHeroForm, A_GETDOWN, 1.0f);
        }
    }
    // Also runs with no quake, when a is 0, so the offsets do not keep their last shaken values.
    // Separate variables fix the order of the random draws, which C++ leaves open for function
    // arguments.
    const float px = RandomSpread(a);
    const float py = RandomSpread(a);
    const float pz = RandomSpread(a);
    q.positionOffset.Set(px, py, pz);
    const float rx = RandomSpread(0.004f * a);
    const float ry = RandomSpread(0.004f * a);
    const float rz = RandomSpread(0.004f * a);
    q.rotationOffset.FromEuler(rx, ry, rz);
}

void SpawnQuakeDust() {
    if (CurrentHeroForm < 0 || CurrentHeroForm >= MAX_PERSO) return;
    // Counts attempts: the number rises even if the ray finds no ground or the ground lies in
    // another room.
    ++Earthquake.dustRaised;
    const Perso& hero = TabPerso[CurrentHeroForm];
    const float dx = RandomSpread(500.0f);
    const float dz = RandomSpread(500.0f);
    const Zarngen::CVector3 p{hero.Pos.x + dx, hero.Pos.y, hero.Pos.z + dz};
    if (!RayHitsScene(p, Zarngen::CVector3{p.x, p.y - 5000.0f, p.z})) return;
    const std::string mesh(RayHit.name);
    // The mesh under the chosen point must belong to the hero's room, so no dust rises behind a
    // wall in a neighbouring one.
    if (mesh.size() < 2 || !SameRoom(mesh.c_str(), hero.Room)) return;
    // Static, so the pointer passed to SpawnSfx outlives the call; each new dust spawn moves this
    // same node.
    static Zarngen::CTransform work;
    work.SetPosition(*Zarngen::RootTransform, RayHit.point);
    SpawnSfx(QUAKE_DUST_EFFECT, -1, -1, hero.Room, &work, -1.0f, "");
}

} // namespace Brask
