/*
 * Keeps a fixed pool of souls in TabSoul and flies each one through a state machine held in its
 * mode. SpawnSoul claims a slot and starts a drift, SetSoulTarget starts a new leg of flight, and
 * UpdateSouls advances the pool by FrameTime: it sends surplus souls to merge, moves the live ones
 * and pays what a soul carries to the character it reaches. When the timer of a wandering or
 * chasing soul runs out, ChooseSoulTarget picks the next goal from the active hero form and the
 * carriers around. The two image functions pack a slot into saved bytes and check them on the way
 * back.
 */
#include "game/combat/souls.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/quaternion.h"
#include "engine/render/mesh_part.h"
#include "game/combat/bullets.h"
#include "game/combat/effect_support.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/level_scene.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"

namespace Brask {

Soul TabSoul[MAX_SOULS];

namespace {

constexpr int VYRA = 1;
constexpr int RUZE = 0;
constexpr int SOUL_LIGHT = 3;
constexpr int SOUL_TRACE_EFFECT = 32;
constexpr int A_USER = 50;
constexpr std::uint32_t TAG_NO_SOUL_ROOM = 0x8;

using Zarngen::CVector3;

bool IsSoul(int soul) {
    return soul >= 0 && soul < MAX_SOULS;
}

float Distance(const CVector3& a, const CVector3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

CVector3 BodyPosition(const Perso& p) {
    return p.Torso ? WorldPosition(*p.Torso) : p.Pos;
}

// Each call overwrites s.light, so FreeSoul fades out the newest flash only.
void FlashLight(Soul& s, int index) {
    s.light = SpawnRealTimeLight(SOUL_LIGHT, ATTACH_NODE_TRANSIENT, index, &s.node, 0.1f, 0.25f, "");
}

// The gap between flashes is 0.5 plus a random share of 1.5, so a draw of 0.5 gives 1.25. The
// flicker value is drawn anew on each call, whether or not a flash is due.
void LightUpkeep(Soul& s, int index) {
    s.flashTimer -= static_cast<float>(FrameTime);
    if (s.flashTimer <= 0.0f) {
        s.flashTimer = 0.5f + Random01() * 1.5f;
        FlashLight(s, index);
    }
    s.flicker = 20.0f + Random01() * 15.0f;
}

// Exact float comparison works because MoveSoul copies the target into the position once the gap
// is under 5.
bool Arrived(const Soul& s) {
    return s.position.x == s.target.x && s.position.y == s.target.y && s.position.z == s.target.z;
}

// The timer runs down; at 0 a new target.
void CountDown(int soul) {
    Soul& s = TabSoul[soul];
    s.timer -= static_cast<float>(FrameTime);
    if (s.timer <= 0.0f) ChooseSoulTarget(soul);
}

// The slot test comes first, so a bad index never reaches the table. A character with less than 2
// life counts as gone even while still active.
bool TargetGone(int slot) {
    if (!IsCharacterSlot(slot)) return true;
    const Perso& p = TabPerso[slot];
    return !IsCharacterActive(p) || p.Life < 2 || (p.Flags & F_NEAR_DEATCH) != 0;
}

// Leaves at most four souls that are not merging by sending the rest to a partner. With slots 0 to
// 5 flying the surplus is 2: slot 5 heads for slot 0, then slot 4 does. Souls on their way to a
// gate or a character count too and can be diverted.
void Merge() {
    int flying = 0;
    for (const Soul& s : TabSoul)
        if (s.state == 1 && s.mode != SOUL_MERGING) ++flying;
    for (int surplus = flying - 4; surplus > 0; --surplus) {
        int source = -1;
        // Sources are taken from the top and partners from the bottom, so the low slots survive. A
        // soul sent off is in SOUL_MERGING from then on, which keeps the next pass from picking it
        // again.
        for (int i = MAX_SOULS - 1; i >= 0 && source < 0; --i)
            if (TabSoul[i].state == 1 && TabSoul[i].mode != SOUL_MERGING) source = i;
        if (source < 0) return;
        int partner = -1;
        for (int i = 0; i < MAX_SOULS && partner < 0; ++i)
            if (i != source && TabSoul[i].state == 1 && TabSoul[i].mode != SOUL_MERGING) partner = i;
        if (partner < 0) {
            FreeSoul(source);
            continue;
        }
        SetSoulTarget(source, TabSoul[partner].position, SOUL_MERGING, partner, 0.0f);
    }
}

// Casts a ray 500 units along +y and takes the room from the start of the name of the mesh it
// hits. On a miss, a tagged face or a name under two characters the soul keeps its old room.
void FollowRoom(Soul& s) {
    const CVector3 up{s.position.x, s.position.y + 500.0f, s.position.z};
    if (!RayHitsSceneAnyFace(s.position, up)) return;
    if (static_cast<std::uint32_t>(RayHit.tag) & TAG_NO_SOUL_ROOM) return;
    const std::string mesh(RayHit.name);
    if (mesh.size() >= 2) CopyRoom(s.room, mesh.c_str());
}

} // namespace

// Clears the states only; unlike FreeAllSouls it does not touch lights or emitters.
void ResetSouls() {
    for (Soul& s : TabSoul)
        s.state = 0;
}

int FirstFreeSoul() {
    for (int i = 0; i < MAX_SOULS; ++i)
        if (TabSoul[i].state != 1) return i;
    return -1;
}

void FreeAllSouls() {
    for (int i = 0; i < MAX_SOULS; ++i)
        FreeSoul(i);
}

bool FindFreePointNear(const CVector3& from, const CVector3& centre, float halfWidth, float halfHeight,
                       int tries, CVector3& result) {
    for (int t = 0; t < tries; ++t) {
        // Three separate statements fix the order of the random draws as x, y, z; as arguments of
        // one call their order would be unspecified.
        const float dx = RandomSpread(halfWidth);
        const float dy = RandomSpread(halfHeight);
        const float dz = RandomSpread(halfWidth);
        // The result is written before the test, so after a failure it still holds the last
        // candidate. ChooseSoulTarget and SpawnSoul use that point anyway.
        result.Set(centre.x + dx, centre.y + dy, centre.z + dz);
        if (!SegmentHitsScene(from, result)) return true;
    }
    return false;
}

// Returns the slot, or -1 when all slots are in use.
int SpawnSoul(int kind, const CVector3& p, const char* room) {
    const int slot = FirstFreeSoul();
    if (slot < 0) return -1;
    Soul& s = TabSoul[slot];
    s.state = 1;
    s.kind = kind;
    s.carried = 1;
    s.position = p;
    s.previous = p;
    s.start = p;
    s.node.Detach(false);
    s.node.SetPosition(*Zarngen::RootTransform, p);
    s.node.SetRotation(*Zarngen::RootTransform, Zarngen::CQuaternion{});
    float five = 5.0f;
    s.node.SetScale(*Zarngen::RootTransform, five);
    // The first leg aims at a point around 50 units along -y from the start. The return value can
    // be ignored because five tries always leave some point in s.target.
    FindFreePointNear(p, CVector3{p.x, p.y - 50.0f, p.z}, 25.0f, 25.0f, 5, s.target);
    s.mode = SOUL_DRIFTING;
    s.targetIndex = -1;
    s.speed = 0.0f;
    s.timer = 1.0f + Random01() * 4.0f;
    CopyRoom(s.room, room);
    // At zero, the first LightUpkeep flashes again at once and draws the first random gap.
    s.flashTimer = 0.0f;
    FlashLight(s, slot);
    s.randomValue = std::min(3, 1 + RandomBelow(3));
    s.emitter = SpawnSfx(SOUL_TRACE_EFFECT, ATTACH_NODE_TRANSIENT, slot, s.room, &s.node, 0.0f, "");
    std::fill(std::begin(s.ballistic), std::end(s.ballistic), 0.0f);
    // The words follow the order given in the header: 0 to 2 position, 3 to 5 velocity, 6 to 8
    // gravity, 9 drag, 10 to 12 constant force, 13 mass.
    s.ballistic[0] = p.x;
    s.ballistic[1] = p.y;
    s.ballistic[2] = p.z;
    s.ballistic[7] = 500.0f; // gravity y
    s.ballistic[13] = 50.0f; // mass
    s.flicker = 20.0f;
    return slot;
}

void FreeSoul(int soul) {
    // A slot not in use is ignored, so freeing twice or looping over the whole pool does nothing
    // extra.
    if (!IsSoul(soul) || TabSoul[soul].state != 1) return;
    Soul& s = TabSoul[soul];
    s.state = 0;
    FadeOutRealTimeLight(s.light);
    StopSfxEmitter(s.emitter);
    s.light = -1;
    s.emitter = -1;
}

void SetSoulTarget(int soul, const CVector3& point, int mode, int index, float time) {
    if (!IsSoul(soul)) return;
    Soul& s = TabSoul[soul];
    s.start = s.position;
    s.target = point;
    s.mode = mode;
    s.targetIndex = index;
    // Each new leg starts from rest and MoveSoul builds the speed up again.
    s.speed = 0.0f;
    // A time of 0 asks for a random one of 3 plus up to 3 more; other values are taken as they
    // are.
    s.timer = time != 0.0f ? time : 3.0f + Random01() * 3.0f;
}

void ReleaseSouls(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    if (p.Souls <= 0) return;
    const CVector3 body = BodyPosition(p);
    if (slot == VYRA) {
        // The gate is found by name from the first two characters of the room, so room AB looks
        // for AB_HELL_1_A0. Without such a mesh the souls just drift.
        const std::string gateName = std::string(p.Room, 2) + "_HELL_1_A0";
        const Zarngen::MeshPart* gate = Zarngen::FindSubObjectOfNode(LevelRenderRoot, gateName);
        while (p.Souls > 0) {
            const int s = SpawnSoul(0, body, p.Room);
            if (s >= 0 && gate) {
                CVector3 at = WorldPosition(*gate);
                at.y -= 150.0f;
                SetSoulTarget(s, at, SOUL_TO_GATE, -1, 1000.0f);
            }
            // The count drops even when SpawnSoul finds no slot, which guarantees that the loop
            // ends.
            p.Souls -= 1;
            AddHeroMagic(10.0f * HeroSideFactor());
        }
        return;
    }
    for (int k = 0; k < p.Souls; ++k) {
        const float dx = RandomSpread(50.0f);
        const float dz = RandomSpread(50.0f);
        SpawnSoul(0, CVector3{body.x + dx, body.y, body.z + dz}, p.Room);
    }
}

void MoveSoul(int soul) {
    if (!IsSoul(soul)) return;
    Soul& s = TabSoul[soul];
    const float dt = static_cast<float>(FrameTime);
    // Two speed changes work together, this one and the one after the move, which steers towards
    // half the distance. With dt 0.02, distance 300 and speed 0, this line gives 5, the step is
    // 0.1 units long, and the later line makes it 10. From 400 up only the later one acts.
    if (s.speed < 400.0f) s.speed += 250.0f * dt;
    s.previous = s.position;
    const CVector3 towards{s.target.x - s.position.x, s.target.y - s.position.y, s.target.z - s.position.z};
    Zarngen::CQuaternion current, look, turned;
    s.node.GetRotation(current, *Zarngen::RootTransform);
    // A zero vector has no direction to look along, so a soul already on its target keeps its
    // rotation.
    if (towards.LengthSquared() > 0.0f) {
        look.LookAt(towards, CVector3{0.0f, -1.0f, 0.0f});
        // Turns by a share of 4 * dt, so 8 percent at dt 0.02. The cap at 1 keeps a frame longer
        // than 0.25 from turning past the target.
        Zarngen::CQuaternion::Slerp(turned, current, look, std::min(4.0f * dt, 1.0f));
        s.node.SetRotation(*Zarngen::RootTransform, turned);
    } else {
        turned = current;
    }
    const float d = Distance(s.position, s.target);
    if (d < 5.0f) {
        s.position = s.target;
    } else if (d < 50.0f) {
        // Close in, each call covers a quarter of the gap whatever the frame time: 40 becomes 30,
        // then 22.5, until it is under 5 and the position snaps.
        s.position.Set(s.position.x + (s.target.x - s.position.x) * 0.25f,
                       s.position.y + (s.target.y - s.position.y) * 0.25f,
                       s.position.z + (s.target.z - s.position.z) * 0.25f);
    } else {
        CVector3 step;
        // Further out the soul flies along its own heading, not straight at the target, so it
        // swings round in a curve.
        Zarngen::QuatRotate(step, turned, CVector3{0.0f, 0.0f, s.speed * dt});
        s.position.Set(s.position.x + step.x, s.position.y + step.y, s.position.z + step.z);
    }
    if (d * 0.5f > s.speed)
        s.speed += 250.0f * dt;
    else if (d * 0.5f < s.speed)
        s.speed -= 250.0f * dt;
    s.node.SetPosition(*Zarngen::RootTransform, s.position);
}

int FindNearestSoulCarrier(const CVector3& point) {
    if (CurrentHeroForm < 0 || CurrentHeroForm >= MAX_PERSO) return -1;
    const Perso& hero = TabPerso[CurrentHeroForm];
    int best = -1;
    float bestDistance = 300000.0f;
    for (int i = 0; i < MAX_PERSO; ++i) {
        if (i == CurrentHeroForm) continue;
        const Perso& p = TabPerso[i];
        if (!IsCharacterActive(p) || p.Life < 2 || !(p.Flags & F_SOUL) || !IsHostile(hero, p)) continue;
        const float d = Distance(point, BodyPosition(p));
        // The strict comparison lets the lowest slot win a tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Tries the goals in a fixed order: Vyra with no weapon drawn, the nearest hostile carrier, Ruze's
// aim point, then wandering. Each of the first three also needs a free point near its goal, and a
// failed search falls through to the next.
void ChooseSoulTarget(int soul) {
    if (!IsSoul(soul) || CurrentHeroForm < 0 || CurrentHeroForm >= MAX_PERSO) return;
    Soul& s = TabSoul[soul];
    const Perso& hero = TabPerso[CurrentHeroForm];
    CVector3 point{};
    if (CurrentHeroForm == VYRA && hero.DrawnWeapon == -1 &&
        FindFreePointNear(s.position, BodyPosition(hero), 5.0f, 5.0f, 3, point)) {
        SetSoulTarget(soul, point, SOUL_TO_VYRA, VYRA, 0.0f);
        return;
    }
    const int carrier = FindNearestSoulCarrier(s.position);
    if (carrier >= 0 &&
        FindFreePointNear(s.position, BodyPosition(TabPerso[carrier]), 25.0f, 25.0f, 3, point)) {
        SetSoulTarget(soul, point, SOUL_TO_CARRIER, carrier, 0.0f);
        return;
    }
    if (CurrentHeroForm == RUZE && IsPersoStateGroupA(hero) &&
        FindFreePointNear(s.position, HeroAimPoint(), 100.0f, 100.0f, 3, point)) {
        SetSoulTarget(soul, point, SOUL_DRIFTING, -1, 0.0f);
        return;
    }
    const CVector3 body = BodyPosition(hero);
    // A soul in another room, far off or near an armed hero is drawn to the hero, and goes even if
    // no free point was found. Otherwise it roams around itself, and a failed search makes it wait
    // briefly and choose again.
    if (!SameRoom(s.room, hero.Room) || hero.DrawnWeapon != -1 || Distance(s.position, body) > 750.0f) {
        FindFreePointNear(s.position, body, 150.0f, 50.0f, 5, point);
    } else if (!FindFreePointNear(s.position, s.position, 500.0f, 500.0f, 3, point)) {
        s.mode = SOUL_WAITING;
        s.timer = 0.1f + Random01() * 1.4f;
        return;
    }
    SetSoulTarget(soul, point, SOUL_DRIFTING, -1, 0.0f);
}

void UpdateSouls() {
    Merge();
    for (int i = 0; i < MAX_SOULS; ++i) {
        Soul& s = TabSoul[i];
        if (s.state != 1) continue;
        FollowRoom(s);
        switch (s.mode) {
        case SOUL_WAITING:
            LightUpkeep(s, i);
            CountDown(i);
            break;
        case SOUL_DRIFTING:
            LightUpkeep(s, i);
            MoveSoul(i);
            if (Arrived(s)) {
                s.mode = SOUL_WAITING;
                s.timer = 0.01f + Random01() * 0.99f;
            } else {
                CountDown(i);
            }
            break;
        case SOUL_TO_VYRA:
        case SOUL_TO_CARRIER: {
            const int t = s.targetIndex;
            // Checked before the table is used below. The soul waits out the rest of its timer and
            // then chooses anew.
            if (TargetGone(t)) {
                s.mode = SOUL_WAITING;
                break;
            }
            LightUpkeep(s, i);
            Perso& p = TabPerso[t];
            // The body is followed on each update, so the point found by ChooseSoulTarget matters
            // only until here.
            s.target = BodyPosition(p);
            MoveSoul(i);
            if (!Arrived(s)) {
                CountDown(i);
                break;
            }
            // A merged soul pays for all it took in: with carried at 3 the count rises by 3, and
            // Vyra's magic call gets 30 times the side factor.
            p.Souls += s.carried;
            if (t == VYRA) AddHeroMagic(static_cast<float>(s.carried) * 10.0f * HeroSideFactor());
            FreeSoul(i);
            RequestCharacterAnim(t, t == VYRA ? A_USER : A_IMPACT, 1.0f);
            break;
        }
        case SOUL_MERGING: {
            const int other = s.targetIndex;
            // The partner may have been freed since the merge began, for example by reaching its
            // own target.
            if (!IsSoul(other) || TabSoul[other].state != 1) {
                s.mode = SOUL_WAITING;
                break;
            }
            LightUpkeep(s, i);
            s.target = TabSoul[other].position;
            MoveSoul(i);
            if (!Arrived(s)) {
                CountDown(i);
                break;
            }
            TabSoul[other].carried += s.carried;
            FreeSoul(i);
            break;
        }
        // The gate modes never call CountDown, so the long time passed with them does not end the
        // flight; arrival does.
        case SOUL_TO_GATE:
            LightUpkeep(s, i);
            MoveSoul(i);
            if (Arrived(s))
                SetSoulTarget(i, CVector3{s.position.x, s.position.y + 150.0f, s.position.z}, SOUL_RISING,
                              s.targetIndex, 1000.0f);
            break;
        case SOUL_RISING:
            LightUpkeep(s, i);
            MoveSoul(i);
            if (Arrived(s)) FreeSoul(i);
            break;
        default:
            break;
        }
    }
}

// Fields are packed without padding: the three room bytes at 16 push the floats to 19. The
// ballistic words run from 91 to 154 and flicker fills the last four bytes. flashTimer and node
// are not saved.
void WriteSoulImage(const Soul& s, std::uint8_t out[SOUL_IMAGE_SIZE]) {
    std::fill(out, out + SOUL_IMAGE_SIZE, std::uint8_t{0});
    PutImageInt(out, 0, s.state);
    PutImageInt(out, 4, s.kind);
    PutImageInt(out, 8, s.mode);
    PutImageInt(out, 12, s.carried);
    PutImageText(out, 16, 3, s.room);
    PutImageFloat(out, 19, s.speed);
    PutImageFloat(out, 23, s.timer);
    PutImageVector(out, 27, s.previous);
    PutImageVector(out, 39, s.start);
    PutImageVector(out, 51, s.position);
    PutImageVector(out, 63, s.target);
    PutImageInt(out, 75, s.targetIndex);
    PutImageInt(out, 79, s.randomValue);
    PutImageInt(out, 83, s.light);
    PutImageInt(out, 87, s.emitter);
    for (int w = 0; w < SOUL_BALLISTIC_WORDS; ++w)
        PutImageFloat(out, 91 + 4 * static_cast<std::size_t>(w), s.ballistic[w]);
    PutImageFloat(out, 155, s.flicker);
}

bool ReadSoulImage(int slot, const std::uint8_t in[SOUL_IMAGE_SIZE]) {
    if (!IsSoul(slot)) return false;
    const std::int32_t state = GetImageInt(in, 0);
    const std::int32_t mode = GetImageInt(in, 8);
    const std::int32_t index = GetImageInt(in, 75);
    const std::int32_t light = GetImageInt(in, 83);
    const std::int32_t emitter = GetImageInt(in, 87);
    // All checks come before the first write, so a refused image leaves the slot as it was. Modes
    // 3 and 4 are refused because no constant uses them.
    if (state != 0 && state != 1) return false;
    if (mode < 0 || mode > SOUL_RISING || mode == 3 || mode == 4) return false;
    // UpdateSouls uses the index as a character in these modes and as a soul when merging, so it
    // is checked by mode. The other modes accept any value.
    if ((mode == SOUL_TO_VYRA || mode == SOUL_TO_CARRIER) && !IsCharacterSlot(index)) return false;
    if (mode == SOUL_MERGING && !IsSoul(index)) return false;
    if (light < -1 || light >= MAX_REAL_TIME_LIGHTS) return false;
    if (emitter < -1 || emitter >= MAX_SFX_EMITTERS) return false;
    Soul& s = TabSoul[slot];
    s.state = state;
    s.kind = GetImageInt(in, 4);
    s.mode = mode;
    s.carried = GetImageInt(in, 12);
    GetImageText(in, 16, 3, s.room);
    s.speed = GetImageFloat(in, 19);
    s.timer = GetImageFloat(in, 23);
    s.previous = GetImageVector(in, 27);
    s.start = GetImageVector(in, 39);
    s.position = GetImageVector(in, 51);
    s.target = GetImageVector(in, 63);
    s.targetIndex = index;
    s.randomValue = GetImageInt(in, 79);
    s.light = light;
    s.emitter = emitter;
    for (int w = 0; w < SOUL_BALLISTIC_WORDS; ++w)
        s.ballistic[w] = GetImageFloat(in, 91 + 4 * static_cast<std::size_t>(w));
    s.flicker = GetImageFloat(in, 155);
    return true;
}

} // namespace Brask
