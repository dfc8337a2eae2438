// The per-frame movement of the characters: stepped sphere sweeps out of the
// level's faces, floors, falls and landings, shadows, separation, feelers
// and the hero's weapon corrections.
#include "game/session/movement.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math_helpers.h"
#include "engine/render/mesh_queries.h"
#include "engine/scene/box_frames.h"
#include "engine/scene/box_tree.h"
#include "engine/scene/face_geometry.h"
#include "engine/scene/instance_box.h"
#include "game/data/level_scene.h"
#include "game/data/weapon_defs.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/hero_feet.h"
#include "game/session/hero_record.h"
#include "game/session/hero_requests.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"

namespace Brask {

using Zarngen::AxisBox;
using Zarngen::CTransform;
using Zarngen::CVector3;

std::vector<ContactFace> ContactFaceList;
SweepStats LastSweep;

namespace {

// Two query objects, because the face query runs inside the loop over the instance query's results
// and would otherwise overwrite them.
Zarngen::CBoxTreeQuery SweepInstanceQuery;
Zarngen::CBoxTreeQuery SweepFaceQuery;

const CTransform& World() {
    return *Zarngen::RootTransform;
}

CVector3 WorldPosition(const CTransform& node) {
    CVector3 p;
    return Zarngen::GetWorldPosition(p, node);
}

CVector3 PointOf(const CTransform& frame, const CVector3& local) {
    CVector3 p;
    return Zarngen::TransformPointBetween(p, World(), frame, local);
}

float Length(const CVector3& v) {
    return std::sqrt(v.LengthSquared());
}

CVector3 Minus(const CVector3& a, const CVector3& b) {
    CVector3 d;
    return a.Sub(d, b);
}

// Appends the collidable faces whose boxes meet the world box.
void CollectContacts(const AxisBox& worldBox) {
    if (!LevelInstanceTree) return;
    SweepInstanceQuery.QueryBox(LevelInstanceTree, worldBox);
    for (std::uint16_t entry : SweepInstanceQuery.results) {
        if (entry >= LevelInstancePairs.size()) continue;
        const CollisionPair& pair = LevelInstancePairs[entry];
        CollisionPart* instance = pair.instance;
        if (!instance || !instance->mesh || !instance->mesh->tree || !(instance->tag & TAG_COL)) continue;
        AxisBox local;
        Zarngen::WorldBoxToNode(local, *instance, worldBox);
        SweepFaceQuery.QueryBox(instance->mesh->tree, local);
        for (std::uint16_t face : SweepFaceQuery.results)
            ContactFaceList.push_back({instance, face, pair.position});
    }
}

// What the sweep moves: the mover, and the node and offset that give the
// sphere's centre.
struct SweepBody {
    CTransform& mover;
    const CTransform& centreNode;
    CVector3 centreOffset;
    float radius;
    bool keepVertical;
};

// One pass over the contact list; the number of contacts pushed out.
int ContactPass(const SweepBody& body, std::uint32_t flags) {
    int contacts = 0;
    const float radius = body.radius == 0.0f ? 1.0f : body.radius;
    for (const ContactFace& entry : ContactFaceList) {
        const CollisionPart& instance = *entry.instance;
        // The centre is worked out afresh for each face because an earlier push in this pass may
        // have moved the mover.
        const CVector3 centreWorld = PointOf(body.centreNode, body.centreOffset);
        CVector3 centre;
        Zarngen::TransformPointBetween(centre, instance, World(), centreWorld);
        body.centreNode.UpdateWorld();
        instance.UpdateWorld();
        // The radius in the instance's units: 20 on a node of scale 1 against an instance of scale
        // 2 becomes 10.
        float sphere = radius * body.centreNode.worldScale / instance.worldScale;
        if (sphere == 0.0f) sphere = 1.0f;
        const Zarngen::FaceHit hit =
            Zarngen::CollideSphereFace(centre, sphere, instance.mesh->mesh, entry.face, flags, SWEEP_EPSILON);
        if (!hit.flags) continue;
        const CVector3 v = Minus(centre, hit.point);
        const float length = Length(v);
        if (length > 0.0f) {
            CVector3 push;
            // Pushes out by the depth of the overlap: with a sphere of 10 and the hit point 6
            // away, the factor is 4 / 6 and the push is 4 long.
            v.Scale(push, (sphere - length) / length);
            // Walkers lose the y part of the push; their height comes from the floor ray instead.
            if (!body.keepVertical) push.y = 0.0f;
            body.mover.Translate(instance, push);
        }
        ++contacts;
    }
    return contacts;
}

// The stepped sweep from where the last one ended to where the centre node
// stands now; the box of each step comes from makeBox.
template <typename MakeBox>
void Sweep(const SweepBody& body, const CTransform& measured, CVector3& previous, MakeBox makeBox) {
    // The node already stands at its wanted place by now. The mover is taken back by the whole
    // path d and then walks it again in n steps, so that faces along the way are met too. The
    // measured node has to move with the mover for this to retrace the path.
    const CVector3 d = Minus(WorldPosition(measured), previous);
    const double length = std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y +
                                    static_cast<double>(d.z) * d.z);
    CVector3 back;
    d.Scale(back, -1.0f);
    body.mover.Translate(World(), back);
    const int n = SweepStepCount(length, body.radius);
    const CVector3 step{static_cast<float>(d.x / static_cast<double>(n)),
                        static_cast<float>(d.y / static_cast<double>(n)),
                        static_cast<float>(d.z / static_cast<double>(n))};
    LastSweep = SweepStats{};
    LastSweep.steps = n;
    for (int i = 0; i < n; ++i) {
        ContactFaceList.clear();
        body.mover.Translate(World(), step);
        CollectContacts(makeBox());
        int passes = 0;
        // A push out of one face can lead into another, so the face pass repeats until it finds no
        // contact or reaches SWEEP_INTERIOR_PASSES. Edges get a single pass afterwards.
        while (passes < SWEEP_INTERIOR_PASSES) {
            ++passes;
            const int contacts = ContactPass(body, Zarngen::HIT_FRONT | Zarngen::HIT_FACE);
            LastSweep.contacts += contacts;
            if (contacts == 0) break;
        }
        LastSweep.interiorPasses = passes;
        LastSweep.contacts += ContactPass(body, Zarngen::HIT_FRONT | Zarngen::HIT_EDGE);
        ++LastSweep.edgePasses;
    }
    // The next sweep starts from here, pushes included.
    previous = WorldPosition(measured);
}

void SweepCharacter(CTransform& root, const CTransform& bone, CVector3& prevPos, float radius,
                    CTransform& look, float headroom, float footroom, float lift, bool keepVertical) {
    // The look frame serves here only for its orientation, so its position is set to the origin.
    // The caller has to put it back, as MoveCharacters does.
    look.SetPosition(World(), CVector3{0.0f, 0.0f, 0.0f});
    const SweepBody body{root, bone, CVector3{0.0f, -lift, 0.0f}, radius, keepVertical};
    Sweep(body, bone, prevPos, [&]() {
        CVector3 b, r;
        Zarngen::TransformPointBetween(b, look, World(), WorldPosition(bone));
        Zarngen::TransformPointBetween(r, look, World(), WorldPosition(root));
        // In the look frame the box reaches from radius + headroom above the bone down to footroom
        // below the root, so it covers the span between the two and not just the sphere.
        const AxisBox box{CVector3{b.x - radius, b.y - (radius + headroom), b.z - radius},
                          CVector3{b.x + radius, r.y + footroom, b.z + radius}};
        AxisBox world;
        return Zarngen::TransformBoxBetweenFrames(world, World(), look, box);
    });
}

Perso* ActivePerso(int slot) {
    if (!IsCharacterSlot(slot)) return nullptr;
    Perso& p = TabPerso[slot];
    if (p.Root.parts.empty()) return nullptr;
    return &p;
}

// The floor ray of a handler along the look frame's vertical axis.
int FloorRay(Perso& p, float above, float below, int (*query)(const CVector3&, const CVector3&)) {
    const CVector3 bone = WorldPosition(p.Root.parts.front());
    p.Second.UpdateWorld();
    CVector3 up, down, start, end;
    Zarngen::QuatRotate(up, p.Second.worldRotation, CVector3{0.0f, -above, 0.0f});
    Zarngen::QuatRotate(down, p.Second.worldRotation, CVector3{0.0f, below, 0.0f});
    bone.Add(start, up);
    bone.Add(end, down);
    return query(start, end);
}

// Call only straight after a floor ray that hit, since it reads the shared RayHit. Room takes the
// first two letters of the hit's name, and GroundMesh becomes -1 unless the scale is exactly 1.
void RecordFloor(Perso& p) {
    p.Room[0] = RayHit.name[0];
    p.Room[1] = RayHit.name[0] ? RayHit.name[1] : 0;
    p.Room[2] = 0;
    p.GroundMesh = p.Scale == 1.0f ? RayHit.object : -1;
    if (p.ShadowMode & 1) SetPersoShadowPlane(p);
}

bool IsMoveAnim(const Perso& p) {
    return p.Anim >= 0 && p.Anim < MAX_ANIM_IDS && AnimNameTable[p.Anim].kind == ANIM_KIND_MOVE;
}

std::uint32_t HeadingBits(std::uint32_t angles) {
    return (angles >> 12) & 0xFFFu;
}

} // namespace

int SweepStepCount(double length, float radius) {
    // A radius under 1 counts as 1, which keeps the step from shrinking towards zero. A path of
    // 2.5 steps gives 3, one of exactly 2 also gives 3, and no movement still gives 1, so Sweep
    // never divides by zero.
    const double step = SWEEP_STEP_FACTOR * std::max(radius, 1.0f);
    if (length < step) return 1;
    return static_cast<int>(std::floor(length / step)) + 1;
}

void MoveWalking(CTransform& root, const CTransform& bone, CVector3& prevPos, float radius, CTransform& look,
                 float headroom, float footroom, float lift) {
    SweepCharacter(root, bone, prevPos, radius, look, headroom, footroom, lift, false);
}

void MoveFlying(CTransform& root, const CTransform& bone, CVector3& prevPos, float radius, CTransform& look,
                float headroom, float footroom, float lift) {
    SweepCharacter(root, bone, prevPos, radius, look, headroom, footroom, lift, true);
}

void MoveNodeWithCollision(CTransform& node, CVector3& lastPosition, float radius) {
    const float r = radius == 0.0f ? 1.0f : radius;
    const SweepBody body{node, node, CVector3{0.0f, 0.0f, 0.0f}, r, true};
    Sweep(body, node, lastPosition, [&]() {
        const CVector3 p = WorldPosition(node);
        return AxisBox{CVector3{p.x - r, p.y - r, p.z - r}, CVector3{p.x + r, p.y + r, p.z + r}};
    });
}

void FollowGround(int slot) {
    Perso* found = ActivePerso(slot);
    if (!found) return;
    Perso& p = *found;
    if (!FloorRay(p, 50.0f, 30.0f, RayHitsNearbyFaces)) {
        StartFalling(slot);
        return;
    }
    RecordFloor(p);
    const Zarngen::BonePart& bone = p.Root.parts.front();
    CVector3 hit = RayHit.point;
    if (slot == CurrentHeroForm) {
        Zarngen::CQuaternion rotation;
        bone.GetRotation(rotation, World());
        hit = HeroFootGroundPoint(hit, rotation);
    }
    const CVector3 rootPos = WorldPosition(p.Root);
    CVector3 target;
    // The root moves by the gap between the bone and the hit, which brings the bone onto it. With
    // the root at y 10, the bone at 12 and the hit at 15, the target is 13.
    rootPos.Add(target, Minus(hit, WorldPosition(bone)));
    // Slot 1 goes there at once; the others cover part of the way, 0.24 of it at a FrameTime of
    // 0.02.
    if (slot == 1) {
        p.Root.SetPosition(World(), target);
    } else {
        CVector3 eased;
        Zarngen::LerpVectorClamped(eased, rootPos, target, static_cast<float>(FrameTime * 12.0));
        p.Root.SetPosition(World(), eased);
    }
}

void UpdateFalling(int slot) {
    Perso* found = ActivePerso(slot);
    if (!found) return;
    Perso& p = *found;
    // Landing is tested before the next downward step, so the character is not moved further once
    // the floor is in reach.
    if (FloorRay(p, 50.0f, 30.0f, RayHitsNearbyFaces)) {
        RecordFloor(p);
        p.Flags &= ~F_FALLING;
        if (p.Anim == A_FALL) {
            // Pos still holds the place from the previous pass here, because MoveCharacters
            // refreshes it after this call. The drop is the full distance, sideways travel
            // included, and more than 200 picks A_HIGHLAND.
            const double drop = Zarngen::DistanceBetween(p.FallStart, p.Pos);
            PlayCharacterAnim(slot, drop > 200.0 ? A_HIGHLAND : A_LAND, 0.0f);
        }
        if (slot == 1 && (p.Flags & F_FLYING)) EndFlight();
        return;
    }
    const bool gliding = slot == 1 && (p.Flags & F_FLYING);
    // The caps bound the step on long frames: at a FrameTime of 0.02 a fall would be 16 and is
    // held to 15, while a glide is 4.
    const float step = gliding ? std::min(6.0f, static_cast<float>(200.0 * FrameTime))
                               : std::min(15.0f, static_cast<float>(800.0 * FrameTime));
    p.Second.UpdateWorld();
    CVector3 down;
    Zarngen::QuatRotate(down, p.Second.worldRotation, CVector3{0.0f, step, 0.0f});
    p.Root.Translate(World(), down);
    if (Zarngen::DistanceBetween(WorldPosition(p.Root.parts.front()), p.FallStart) > 75.0)
        RequestCharacterAnim(slot, A_FALL, 1.0f);
}

void UpdateJumping(int slot) {
    Perso* p = ActivePerso(slot);
    // Only records the floor; unlike FollowGround it does not move the root.
    if (p && FloorRay(*p, 15.0f, 250.0f, RayHitsNearbyFaces)) RecordFloor(*p);
}

void UpdateFlyingGround(int slot) {
    Perso* p = ActivePerso(slot);
    if (p && FloorRay(*p, 15.0f, 1000.0f, RayHitsScene)) RecordFloor(*p);
}

void TraceFloorNoCollision(int slot) {
    Perso* p = ActivePerso(slot);
    if (p && FloorRay(*p, 15.0f, 250.0f, RayHitsSceneAnyFace)) RecordFloor(*p);
}

void MoveCharacters() {
    constexpr std::uint32_t motion = F_MOVING | F_FLYING | F_FALLING | F_JUMPING;
    for (int slot = 0; slot < MAX_PERSO; ++slot) {
        Perso& p = TabPerso[slot];
        if (!IsCharacterActive(p) || p.Root.parts.empty()) continue;
        const Zarngen::BonePart& bone = p.Root.parts.front();
        // A character is skipped when it kept its place and heading and none of the motion flags
        // is set. The sweep leaves PrevPos at its own end while Pos is read after the floor step,
        // so a character still being eased onto the floor differs and is handled again.
        if (p.PrevPos.x == p.Pos.x && p.PrevPos.y == p.Pos.y && p.PrevPos.z == p.Pos.z &&
            !(p.Flags & motion) && HeadingBits(p.Angles) == HeadingBits(p.PrevAngles)) {
            if (p.ShadowMode & 1) p.ShadowMode = 3;
            continue;
        }
        p.ShadowMode &= ~2;
        p.Flags &= ~F_MOVING;
        // No sweep and no height correction here; PrevPos follows Pos so that the path does not
        // pile up and get swept once collision returns.
        if (p.Flags & F_NOCOL) {
            TraceFloorNoCollision(slot);
            p.PrevPos = p.Pos;
            continue;
        }
        const float s = p.Scale;
        const float radius = s * p.ColRadius;
        if (p.Flags & F_FLYING)
            MoveFlying(p.Root, bone, p.PrevPos, radius, p.Second, SWEEP_HEADROOM * s, SWEEP_FOOTROOM * s,
                       SPHERE_LIFT_FLYING * s);
        else
            MoveWalking(p.Root, bone, p.PrevPos, radius, p.Second, SWEEP_HEADROOM * s, SWEEP_FOOTROOM * s,
                        SPHERE_LIFT_WALKING * s);
        p.Second.SetPosition(World(), WorldPosition(bone));
        // Falling comes first, so a flying character that is also falling goes to UpdateFalling,
        // which for slot 1 has the glide step and ends the flight on landing.
        if (p.Flags & F_FALLING)
            UpdateFalling(slot);
        else if (p.Flags & F_JUMPING)
            UpdateJumping(slot);
        else if (p.Flags & F_FLYING)
            UpdateFlyingGround(slot);
        else
            FollowGround(slot);
        if (slot == CurrentHeroForm) PlaceHeroFeet();
        // Read only now, after the sweep, the floor step and the feet, so Pos is where the bone
        // finally stands.
        p.Pos = WorldPosition(bone);
        if (slot != CurrentHeroForm && IsMoveAnim(p)) SteerAroundObstacles(slot);
        // Bit 2 was cleared above; if it is still clear, the shadow plane is sought with a ray
        // 1000 long.
        if ((p.ShadowMode & 1) && !(p.ShadowMode & 2)) {
            p.Second.UpdateWorld();
            CVector3 down, end;
            Zarngen::QuatRotate(down, p.Second.worldRotation, CVector3{0.0f, 1000.0f, 0.0f});
            p.Pos.Add(end, down);
            if (RayHitsScene(p.Pos, end)) SetPersoShadowPlane(p);
        }
    }
    ApplyHeroLegBends();
}

void SeparateFromCharacters(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& a = TabPerso[slot];
    a.TouchedSlot = -1;
    if ((a.Flags & F_NOCOL) || a.Root.parts.empty()) return;
    // Read once, so each push is measured from the starting place and not from where earlier
    // pushes led. Only this character moves, and TouchedSlot ends as the last one touched.
    const CVector3 pa = WorldPosition(a.Root.parts.front());
    for (int i = 0; i < MAX_PERSO; ++i) {
        if (i == slot) continue;
        Perso& b = TabPerso[i];
        if (!IsCharacterActive(b) || (b.Flags & F_NOCOL) || b.Root.parts.empty()) continue;
        const CVector3 q = WorldPosition(b.Root.parts.front());
        if (!(std::fabs(pa.y - q.y) <= 180.0f)) continue;
        const float reach = b.ColRadius + a.ColRadius;
        const CVector3 apart = Minus(pa, q);
        const float d = Length(apart);
        // Skipping distances under 10 also keeps the division below from zero. With a reach of 70
        // and a distance of 50, the factor is 0.4 and the push is 20 long.
        if (d < 10.0f || d >= reach) continue;
        CVector3 push;
        apart.Scale(push, (reach - d) / d);
        a.Root.Translate(World(), push);
        a.TouchedSlot = i;
    }
}

void SteerAroundObstacles(int slot) {
    Perso* found = ActivePerso(slot);
    if (!found) return;
    const Zarngen::BonePart& bone = found->Root.parts.front();
    const CVector3 from = PointOf(bone, CVector3{0.0f, -50.0f, -10.0f});
    const bool right = SegmentHitsSceneTwoSided(from, PointOf(bone, CVector3{30.0f, -50.0f, -40.0f}));
    const bool left = SegmentHitsSceneTwoSided(from, PointOf(bone, CVector3{-30.0f, -50.0f, -40.0f}));
    // With both feelers blocked, moving is 0 and the turning animation is asked for; with one
    // blocked it is 1 and the turn happens within the current animation.
    if (left && right)
        TurnRightStep(slot, 0);
    else if (left)
        TurnLeftStep(slot, 1);
    else if (right)
        TurnRightStep(slot, 1);
}

namespace {

// Moves the hero out of the wall between its torso and the point w.
void CorrectProbe(Perso& hero, const CVector3& w) {
    const CVector3 h = WorldPosition(*hero.Torso);
    // Aims 10 beyond w, so a wall is noticed before the point reaches it. When torso and point
    // coincide, ahead stays at w.
    CVector3 ahead = w;
    const CVector3 out = Minus(w, h);
    const float length = Length(out);
    if (length > 0.0f) {
        CVector3 unit;
        out.Scale(unit, 10.0f / length);
        w.Add(ahead, unit);
    }
    if (!SegmentHitsScene(h, ahead)) return;
    // This query has to be the last before the reads below: RayHit and LastHitInstance describe
    // its hit.
    if (!RayHitsScene(h, ahead)) return;
    const CollisionPart* instance = LastHitInstance();
    if (!instance) return;
    const Zarngen::DbPlane& plane = instance->mesh->mesh.facePlanes[RayHit.face];
    instance->UpdateWorld();
    CVector3 normal;
    Zarngen::QuatRotate(normal, instance->worldRotation, CVector3{plane.x, plane.y, plane.z});
    // Without y the hero is only moved sideways, and a sloping face pushes less since the normal
    // is not made unit again. A hit at x 40 with ahead at 55 and a normal of -1, 0, 0 moves the
    // hero by -15 in x.
    normal.y = 0.0f;
    const float r = Zarngen::Distance2D(RayHit.point.x, RayHit.point.z, ahead.x, ahead.z);
    CVector3 move;
    normal.Scale(move, r);
    hero.Root.Translate(World(), move);
    // Pos is moved along with the root to keep the two in step.
    hero.Pos.Add(hero.Pos, move);
}

} // namespace

void UpdateHeroProbesRuze() {
    if (!IsCharacterSlot(CurrentHeroForm)) return;
    Perso& hero = TabPerso[CurrentHeroForm];
    if (hero.DrawnWeapon < 0 || hero.DrawnWeapon >= MAX_WEAPON_DEFS || hero.Anim == A_RUN ||
        hero.Anim == A_JUMP)
        return;
    const Zarngen::MeshPart* fire = TabWeaponDef[hero.DrawnWeapon].fire;
    if (!fire || !hero.Torso) return;
    CorrectProbe(hero, WorldPosition(*fire));
}

void UpdateHeroProbesVyra() {
    if (CurrentHeroForm < 0 || CurrentHeroForm >= HERO_FORMS) return;
    Perso& hero = TabPerso[CurrentHeroForm];
    const Zarngen::ModelPart* hand = HeroRecords[CurrentHeroForm].RightHand;
    // The probe point here is the right hand and not a weapon's node, and only group A states are
    // corrected.
    if (hero.DrawnWeapon == -1 || !hand || !IsPersoStateGroupA(hero) || !hero.Torso) return;
    CorrectProbe(hero, WorldPosition(*hand));
}

} // namespace Brask
