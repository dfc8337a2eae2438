// Movement and rays over level 11 of the sample show: a frame of 64 walkers
// and 1,000 level segments.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/matrix3.h"
#include "engine/scene/box_tree.h"
#include "game/data/level_scene.h"
#include "game/data/level_scene_build.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/movement.h"
#include "game/session/ray_queries.h"
#include "platform/system/game_random.h"
#include "tools/show/level11_scene.h"

using namespace Zarngen;

namespace {

// The level's collision index, as the level loader builds it.
void LoadLevel11Collision() {
    // Both benchmarks load the level, so whatever an earlier one left is released first. The steps
    // then build on each other: meshes, instances of those meshes, boxes of the instances, and a
    // tree over the boxes.
    Brask::ReleaseLevel();
    BraskShow::LevelScene level = BraskShow::BuildLevel11Scene();
    Brask::BuildCollisionMeshes(level.db, Brask::LevelCollisionMeshes);
    Brask::BuildCollisionInstances(level.db, Brask::LevelCollisionMeshes, Brask::LevelCollisionRoot);
    for (Brask::CollisionPart& part : Brask::LevelCollisionRoot.parts) {
        // The mesh's name is preferred; the part's own name serves when there is no mesh or the
        // mesh is unnamed. The tag is taken from the name after the naming rule has been applied.
        std::string name = part.mesh && !part.mesh->mesh.name.empty() ? part.mesh->mesh.name : part.name;
        part.tag = static_cast<std::int32_t>(Brask::TagOfName(Brask::ApplyNamingRule(name)));
        part.name = name;
    }
    // Boxes and tree are derived from the parts, so they come after the loop above and have to be
    // rebuilt if the parts change.
    Brask::BuildInstanceBoxes(Brask::LevelCollisionRoot, Brask::LevelInstanceBoxes,
                              Brask::LevelInstancePairs);
    BuildBoxTreeFromBoxes(Brask::LevelInstanceBoxes, Brask::LevelInstanceTree, Brask::LEVEL_TREE_LEAF);
}

// 64 walkers on an 8 x 8 grid in room AA, each pushed 4 units a frame and
// turning back every 40 frames.
void BM_MoveCharacters64(benchmark::State& state) {
    LoadLevel11Collision();
    Brask::ResetCharacterTable();
    Brask::CurrentHeroForm = -1;
    Brask::FrameTime = 1.0 / 24.0;
    CMatrix3 identity;
    identity.SetIdentity();
    for (int slot = 0; slot < Brask::MAX_PERSO; ++slot) {
        Brask::Perso& p = Brask::TabPerso[slot];
        p.Life = 100;
        // Each walker needs this root part: the frame loop reads parts.front(), which is not
        // allowed on an empty list.
        p.Root.Append(BonePart(nullptr, p.Root, "Bip01", identity, {0.0f, 0.0f, 0.0f}, 1.0f, 0));
        // The column is slot % 8 and the row slot / 8: slot 0 stands at x -2120, z -2860 and slot
        // 63 at x -1420, z -2020.
        const float x = -2120.0f + 100.0f * static_cast<float>(slot % 8);
        const float z = -2860.0f + 120.0f * static_cast<float>(slot / 8);
        Brask::SetPersoPosition(slot, {x, 0.0f, z});
        p.ShadowMode = 1;
    }
    int frame = 0;
    for (auto _ : state) {
        // Frames 0 to 39 push forwards and 40 to 79 back. Forty pushes add up to 160 units in x
        // and 60 in z, so apart from what collision changes, the walkers are back at their start
        // after 80 frames and stay in the same area however long the run is.
        const float dir = (frame++ / 40) % 2 ? -1.0f : 1.0f;
        for (Brask::Perso& p : Brask::TabPerso) {
            // The root part is moved first and the position is then read back from it, so Pos and
            // the skeleton agree when MoveCharacters starts. The moving flag is set again each
            // frame, so the push does not depend on it surviving the call.
            p.Root.Translate(*RootTransform, {4.0f * dir, 0.0f, 1.5f * dir});
            GetWorldPosition(p.Pos, p.Root.parts.front());
            p.Flags |= Brask::F_MOVING;
        }
        Brask::MoveCharacters();
        benchmark::DoNotOptimize(Brask::TabPerso[0].Pos);
    }
    Brask::ResetCharacterTable();
    Brask::ReleaseLevel();
}
BENCHMARK(BM_MoveCharacters64)->Unit(benchmark::kMicrosecond);

// 1,000 segments of up to 800 units across the three rooms.
void BM_RayHitsScene1000(benchmark::State& state) {
    LoadLevel11Collision();
    // The fixed seed gives the same segments in each run, so times and hit counts can be compared
    // between runs.
    platform::RandomGenerator random(7);
    // Scales a random value of 0 to 32767 to the range 0 to 1.
    auto unit = [&random] { return static_cast<float>(random.Next()) / 32767.0f; };
    std::vector<std::pair<CVector3, CVector3>> segments;
    for (int i = 0; i < 1000; ++i) {
        const CVector3 a{-2200.0f + 2600.0f * unit(), -480.0f * unit(), -2900.0f + 2600.0f * unit()};
        // The end point differs from the start by up to 400 units either way in x and z, and by
        // -80 to 320 in y, so the segments lean towards positive y.
        const CVector3 b{a.x + 800.0f * (unit() - 0.5f), a.y + 400.0f * (unit() - 0.2f),
                         a.z + 800.0f * (unit() - 0.5f)};
        segments.emplace_back(a, b);
    }
    int hits = 0;
    for (auto _ : state) {
        for (const auto& [a, b] : segments)
            hits += Brask::RayHitsScene(a, b);
        benchmark::DoNotOptimize(hits);
    }
    // Hits add up over all passes; dividing by the passes gives the hits of one set of 1,000
    // segments, which should stay the same as long as the ray results do.
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    Brask::ReleaseLevel();
}
BENCHMARK(BM_RayHitsScene1000)->Unit(benchmark::kMicrosecond);

} // namespace
