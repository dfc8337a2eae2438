// Foot placement of the current hero form: the averaged ground point, the
// probes under each foot, the searched and smoothed leg bends.
#include "game/session/hero_feet.h"

#include <cmath>

#include "engine/core/math_helpers.h"
#include "engine/core/transform.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_record.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CVector3;
using Zarngen::ModelPart;

// Fits the legs of the current hero form to the ground. PlaceHeroFeet probes each foot, searches
// for the leg bend that lifts a sunk foot to its target, and smooths the result into LeftLegBend
// and RightLegBend without changing the pose. ApplyHeroLegBends is the separate step that turns
// the legs. The y axis points down, so "above" means a smaller y. Both forms share the two bends.
float LeftLegBend = 0.0f;
float RightLegBend = 0.0f;

namespace {

const CVector3 kAxisX{1.0f, 0.0f, 0.0f};

HeroRecord* CurrentRecord() {
    if (CurrentHeroForm < 0 || CurrentHeroForm >= HERO_FORMS) return nullptr;
    return &HeroRecords[CurrentHeroForm];
}

CVector3 WorldPosition(const Zarngen::CTransform& node) {
    CVector3 p;
    return Zarngen::GetWorldPosition(p, node);
}

float Distance(const CVector3& a, const CVector3& b) {
    CVector3 d;
    a.Sub(d, b);
    return std::sqrt(d.LengthSquared());
}

CVector3 InFrame(const CVector3& origin, const CQuaternion& rotation, const CVector3& local) {
    CVector3 turned, p;
    Zarngen::QuatRotate(turned, rotation, local);
    return origin.Add(p, turned);
}

// The floor 30 above to 30 below the point z units along the frame.
CVector3 FootPoint(const CVector3& h, const CQuaternion& q, float z) {
    if (RayHitsNearbyFaces(InFrame(h, q, CVector3{0.0f, -30.0f, z}), InFrame(h, q, CVector3{0.0f, 30.0f, z})))
        return RayHit.point;
    return InFrame(h, q, CVector3{0.0f, 0.0f, z});
}

void TurnNode(ModelPart& node, float angle) {
    CQuaternion q;
    q.SetAxisAngle(kAxisX, angle);
    node.Rotate(node, q);
}

// Thigh by -a, knee and shin by +a, foot by -a.
void TurnLeg(ModelPart* const (&leg)[HERO_LEG_NODES], float angle) {
    // The four turns add up to zero, so the leg folds while the foot keeps its tilt: an angle of
    // 0.1 gives -0.1 + 0.1 + 0.1 - 0.1.
    TurnNode(*leg[0], -angle);
    TurnNode(*leg[1], angle);
    TurnNode(*leg[2], angle);
    TurnNode(*leg[3], -angle);
}

bool HasLeg(ModelPart* const (&leg)[HERO_LEG_NODES]) {
    for (ModelPart* node : leg)
        if (!node) return false;
    return true;
}

// Tries the bend on the real nodes, step by step, until the probe moves away from the target or a
// quarter turn is reached, about 128 steps. The step that overshoots is not counted in the angle.
// The saved rotations are then put back, thigh first, and the stored bend moves toward the angle
// found; at a FrameTime of 0.02 the blend factor is 20 * 0.02 = 0.4.
void BendLeg(ModelPart* const (&leg)[HERO_LEG_NODES], ModelPart* probe, const CVector3& target, float& bend) {
    if (!probe || !HasLeg(leg)) return;
    CQuaternion saved[HERO_LEG_NODES];
    for (int i = 0; i < HERO_LEG_NODES; ++i)
        leg[i]->GetRotation(saved[i], *Zarngen::RootTransform);
    float angle = 0.0f;
    float d = Distance(WorldPosition(*probe), target);
    do {
        TurnLeg(leg, LEG_BEND_STEP);
        const float next = Distance(WorldPosition(*probe), target);
        if (next > d) break;
        d = next;
        angle += LEG_BEND_STEP;
    } while (angle < LEG_BEND_MAX);
    for (int i = 0; i < HERO_LEG_NODES; ++i)
        leg[i]->SetRotation(*Zarngen::RootTransform, saved[i]);
    bend = Zarngen::LerpClamped(bend, angle, static_cast<float>(LEG_BEND_RATE * FrameTime));
}

} // namespace

// A missed ray counts as level ground, since FootPoint then returns the point in the frame itself.
// Unrotated, with h at y 0, the front floor at -12 and nothing found behind, the result is y -4.
CVector3 HeroFootGroundPoint(const CVector3& h, const CQuaternion& q) {
    const CVector3 back = FootPoint(h, q, -15.0f);
    const CVector3 front = FootPoint(h, q, 15.0f);
    CVector3 sum;
    h.Add(sum, back).Add(sum, front);
    return sum.Scale(sum, 0.33333334f);
}

int ProbeHeroFoot(int side, CVector3& target) {
    const HeroRecord* record = CurrentRecord();
    if (!record || !IsCharacterSlot(CurrentHeroForm)) return 0;
    const Perso& hero = TabPerso[CurrentHeroForm];
    if (hero.Root.parts.empty()) return 0;
    ModelPart* probes[HERO_FOOT_PROBES];
    for (int i = 0; i < HERO_FOOT_PROBES; ++i)
        probes[i] = side == 0 ? record->LeftFootProbes[i] : record->RightFootProbes[i];
    // The second form uses probe 3 twice, so its own probe 4 may be null without failing the test
    // below.
    if (CurrentHeroForm == 1) probes[4] = probes[3];
    for (ModelPart* probe : probes)
        if (!probe) return 0;

    CVector3 a[HERO_FOOT_PROBES], b[HERO_FOOT_PROBES];
    bool sunk = false;
    for (int i = 0; i < HERO_FOOT_PROBES; ++i) {
        a[i] = WorldPosition(*probes[i]);
        // Without a hit the ground point stays an exact copy of the probe, which is what lets the
        // comparison below detect a sunk probe without a tolerance.
        b[i] = a[i];
        const CVector3 above{a[i].x, a[i].y - 50.0f * hero.Scale, a[i].z};
        if (RayHitsNearbyFaces(above, a[i])) b[i] = RayHit.point;
        if (b[i].x != a[i].x || b[i].y != a[i].y || b[i].z != a[i].z) sunk = true;
    }
    if (!sunk) return 0;

    CVector3 high = WorldPosition(hero.Root.parts.front());
    high.y -= 10000.0f;
    int chosen = 0;
    // The ground point nearest to a spot far overhead, in effect the highest, is chosen. Probe 0
    // stands if none is nearer than this starting value.
    float nearest = 10000.0f;
    for (int i = 0; i < HERO_FOOT_PROBES; ++i) {
        const float d = Distance(b[i], high);
        if (d < nearest) {
            nearest = d;
            chosen = i;
        }
    }
    const float depth = Distance(a[chosen], b[chosen]);
    // Probe 1 is raised by the depth of the chosen probe: sunk from y -3 to y 5 that depth is 8,
    // so a probe 1 at y 4 gets a target at y -4.
    target = CVector3{a[1].x, a[1].y - depth, a[1].z};
    return 1;
}

void BendHeroLeftLeg(const CVector3& target) {
    HeroRecord* record = CurrentRecord();
    if (record) BendLeg(record->LeftLeg, record->LeftFootProbes[1], target, LeftLegBend);
}

void BendHeroRightLeg(const CVector3& target) {
    HeroRecord* record = CurrentRecord();
    if (record) BendLeg(record->RightLeg, record->RightFootProbes[1], target, RightLegBend);
}

// A foot with no sunk probe drops its bend to 0 at once, without smoothing. When nodes are
// missing, the early return leaves both bends as they were.
void PlaceHeroFeet() {
    const HeroRecord* record = CurrentRecord();
    if (!record || !record->LeftFoot || !record->RightFoot || !record->LeftFootProbes[1] ||
        !record->RightFootProbes[1])
        return;
    CVector3 target;
    if (ProbeHeroFoot(0, target))
        BendHeroLeftLeg(target);
    else
        LeftLegBend = 0.0f;
    if (ProbeHeroFoot(1, target))
        BendHeroRightLeg(target);
    else
        RightLegBend = 0.0f;
}

// The turns are added to the present pose, so a second call on the same pose would bend the legs
// twice.
void ApplyHeroLegBends() {
    HeroRecord* record = CurrentRecord();
    if (!record) return;
    if (HasLeg(record->LeftLeg)) TurnLeg(record->LeftLeg, LeftLegBend);
    if (HasLeg(record->RightLeg)) TurnLeg(record->RightLeg, RightLegBend);
}

} // namespace Brask
