// The 0.25 s perception refresh: 64 characters on a floor, all in each
// other's sight (a cone of half a turn), each list full after the first pass.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/math_helpers.h"
#include "engine/core/matrix3.h"
#include "engine/scene/box_tree.h"
#include "game/data/level_scene.h"
#include "game/data/level_scene_build.h"
#include "game/data/object_slots.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/perception.h"
#include "tools/show/mesh_builder.h"

namespace {

using namespace Brask;
using Zarngen::CVector3;

// Builds by hand a collision level of a single part: the mesh record first, then the part that
// refers to it, then the boxes and the tree over them.
void BuildFloor() {
    ReleaseLevel();
    BraskShow::MeshBuilder builder("AA_FLOOR");
    // The floor reaches 3,000 units each way, twice the radius of the crowd's circle, so each
    // character stands over it.
    builder.Box({-3000, 0, -3000}, {3000, 20, 3000}, builder.Material("floor"), 100.0f);
    const Zarngen::DbMesh mesh = builder.Finish();
    CollisionMesh& record = LevelCollisionMeshes.Insert(mesh.name).first->second;
    Zarngen::CRenderMesh::BuildFromDb(mesh, record.mesh, 1);
    record.bounds = mesh.bounds;
    Zarngen::BuildBoxTree(mesh, record.tree, LEVEL_TREE_LEAF);
    // The part keeps a pointer to the record, so the record has to stay in the level's table for
    // as long as the part is in use.
    CollisionPart& part = LevelCollisionRoot.Append(
        CollisionPart(&record, LevelCollisionRoot, mesh.name, Zarngen::CQuaternion{}, {0, 0, 0}, 1.0f));
    // The tag is set before the instance boxes are built from the parts.
    part.tag = static_cast<std::int32_t>(TAG_COL | TAG_DISP);
    BuildInstanceBoxes(LevelCollisionRoot, LevelInstanceBoxes, LevelInstancePairs);
    Zarngen::BuildBoxTreeFromBoxes(LevelInstanceBoxes, LevelInstanceTree, LEVEL_TREE_LEAF);
}

// Object slots, characters and perception are all reset first, so nothing from an earlier run
// enters the lists.
void BuildCrowd() {
    ResetObjectSlots();
    ResetCharacterTable();
    ResetPerception();
    FrameTime = 1.0 / 60.0;
    Zarngen::CMatrix3 identity;
    identity.SetIdentity();
    for (int slot = 0; slot < MAX_PERSO; ++slot) {
        Perso& p = TabPerso[slot];
        p.Life = 100;
        Zarngen::BonePart& root =
            p.Root.Append(Zarngen::BonePart(nullptr, p.Root, "Bip01", identity, {0, 0, 0}, 1.0f, 0));
        // The eye is a second part placed at y -150 relative to the root part, and p.Eye points at
        // the stored part itself, not at a copy.
        p.Eye = &p.Root.Append(Zarngen::BonePart(nullptr, root, "oeil", identity, {0, -150, 0}, 1.0f, 0));
        // More than the circle's diameter of 3,000 units, so distance rules nobody out.
        p.ViewDistance = 5000.0f;
        // On a circle facing its centre, the others all lie within the cone.
        p.ViewAngle = 2040;
        // Spreads the slots evenly: with 64 of them slot 0 stands at x 1500, slot 16 a quarter
        // turn on at z 1500, and neighbours are about 147 units apart.
        const float a = 6.2831853f * static_cast<float>(slot) / MAX_PERSO;
        const CVector3 at{1500.0f * std::cos(a), 0.0f, 1500.0f * std::sin(a)};
        SetPersoPosition(slot, at);
        // The mask brings the heading into the range of one turn, so a negative value cannot spill
        // into the upper bits when it is shifted into place.
        const std::int32_t heading = Zarngen::HeadingToPoint(CVector3{0, 0, 0}, at) & Zarngen::ANGLE_MASK;
        p.Angles = static_cast<std::uint32_t>(heading) << 12;
    }
}

void BM_UpdatePerception(benchmark::State& state) {
    BuildFloor();
    BuildCrowd();
    // One untimed pass fills the lists, so the loop measures the refresh of full lists and not
    // their first filling.
    UpdatePerception();
    for (auto _ : state) {
        UpdatePerception();
        benchmark::DoNotOptimize(TabPerso[0].PerceptionCount);
    }
    // Shows how many entries the first character holds, which tells whether the crowd really was
    // in sight during the run.
    state.counters["entries0"] = TabPerso[0].PerceptionCount;
    ResetCharacterTable();
    ReleaseLevel();
}
BENCHMARK(BM_UpdatePerception)->Unit(benchmark::kMicrosecond);

} // namespace
