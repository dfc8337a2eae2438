// World-cache update of the transform hierarchy: 64 characters of 30 bones each, as in a busy frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/transform.h"

using namespace Zarngen;

namespace {

constexpr int CHARACTERS = 64;
constexpr int BONES = 30;

// Parent of each bone (-1: the character's own node): pelvis, spine, neck and head, two arms with
// hands and fingers, two legs, and a few attachments.
constexpr int BONE_PARENT[BONES] = {-1, 0,  1, 2,  3,  4,  5, 4,  7,  8,  9,  10, 4, 12, 13,
                                    14, 15, 0, 17, 18, 19, 0, 21, 22, 23, 10, 15, 6, 6,  6};

struct Character {
    std::unique_ptr<CTransform> node;
    std::vector<std::unique_ptr<CTransform>> bones;
};

std::vector<Character> MakeCrowd() {
    std::vector<Character> crowd(CHARACTERS);
    for (int c = 0; c < CHARACTERS; ++c) {
        CVector3 position;
        CQuaternion rotation;
        position.Set(static_cast<float>(c % 8) * 200.0f, 0.0f, static_cast<float>(c / 8) * 200.0f);
        rotation.SetAxisAngle(CVector3{0.0f, 1.0f, 0.0f}, 0.1f * static_cast<float>(c));
        crowd[c].node = std::make_unique<CTransform>(*RootTransform, position, rotation, 1.0f);
        for (int b = 0; b < BONES; ++b) {
            CTransform& parent = BONE_PARENT[b] < 0 ? *crowd[c].node : *crowd[c].bones[BONE_PARENT[b]];
            CVector3 offset;
            offset.Set(0.0f, 10.0f + static_cast<float>(b), 2.0f);
            crowd[c].bones.push_back(std::make_unique<CTransform>(parent, offset, CQuaternion{}, 1.0f));
        }
    }
    return crowd;
}

// The characters move, then every bone's world pose is read.
void BM_UpdateWorldAfterMove(benchmark::State& state) {
    std::vector<Character> crowd = MakeCrowd();
    CVector3 step;
    step.Set(0.5f, 0.0f, 0.25f);
    for (auto _ : state) {
        for (Character& c : crowd) {
            c.node->Translate(*RootTransform, step);
            for (auto& bone : c.bones)
                bone->UpdateWorld();
        }
        benchmark::DoNotOptimize(crowd.back().bones.back()->worldPosition);
    }
    state.SetItemsProcessed(state.iterations() * CHARACTERS * BONES);
}
BENCHMARK(BM_UpdateWorldAfterMove);

// Animation writes every bone's local rotation, then every bone's world pose is read.
void BM_UpdateWorldAfterPose(benchmark::State& state) {
    std::vector<Character> crowd = MakeCrowd();
    float angle = 0.0f;
    for (auto _ : state) {
        angle += 0.01f;
        CQuaternion q;
        q.SetAxisAngle(CVector3{1.0f, 0.0f, 0.0f}, angle);
        for (Character& c : crowd) {
            for (auto& bone : c.bones)
                bone->SetRotation(*bone->parent, q);
            for (auto& bone : c.bones)
                bone->UpdateWorld();
        }
        benchmark::DoNotOptimize(crowd.back().bones.back()->worldPosition);
    }
    state.SetItemsProcessed(state.iterations() * CHARACTERS * BONES);
}
BENCHMARK(BM_UpdateWorldAfterPose);

} // namespace
