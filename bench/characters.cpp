// The per-frame character update: 62 characters walking with a skeleton of
// 20 bones, their walk restarted by request every frame.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/matrix3.h"
#include "game/data/object_slots.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"

namespace {

using namespace Brask;

// Times UpdateAllCharacters on characters set up directly in the global tables. BuildWalkers
// clears those tables, fills one animation slot that all the characters share, gives each a chain
// of bones and starts the walk. Each timed pass then requests the walk again for each character
// before the update. The tables are reset at the end because they outlive the benchmark.
constexpr int BONES = 20;
constexpr float LENGTH = 30.0f;

void BuildWalkers() {
    ResetObjectSlots();
    ResetCharacterTable();
    CurrentHeroForm = 0;
    FrameTime = 1.0 / 60.0;
    const int walk = FindSlotAnimation();
    AnimSlot& slot = TabAnimation[walk];
    slot.refCount = 1;
    slot.priority = AnimNameTable[A_WALK].priority;
    slot.frameCount = LENGTH;
    for (int b = 0; b < BONES; ++b) {
        Zarngen::CAnimTrack t;
        t.name = "bone" + std::to_string(b);
        t.frameCount = static_cast<int>(LENGTH);
        // Keys sit on the first and last frame, 0 and 29. The first bone thus moves 290 along
        // negative z, 10 a frame, and carries the walk; the others shift by 1.
        t.positionKeys = {{0.0f, {0.0f, 0.0f, 0.0f}}, {LENGTH - 1.0f, {0.0f, 0.0f, b == 0 ? -290.0f : 1.0f}}};
        Zarngen::CQuaternion turn;
        turn.SetAxisAngle({0.0f, 1.0f, 0.0f}, 0.3f);
        t.rotationKeys = {{0.0f, {}}, {LENGTH - 1.0f, turn}};
        slot.tracks.Insert(t.name, t);
    }
    Zarngen::CMatrix3 identity;
    identity.SetIdentity();
    for (int s = 2; s < MAX_PERSO; ++s) {
        Perso& p = TabPerso[s];
        p.Life = 100;
        Zarngen::CTransform* parent = &p.Root;
        for (int b = 0; b < BONES; ++b) {
            // The bones carry the same names as the tracks above, and the two must stay in step.
            Zarngen::BonePart bone(nullptr, *parent, "bone" + std::to_string(b), identity,
                                   {0.0f, 10.0f, 0.0f}, 1.0f, 0);
            // The next bone hangs from the element that Append returns, not from the local bone,
            // which is gone after this pass.
            parent = &p.Root.Append(bone);
        }
        p.AnimTable[0][A_STAT] = walk;
        p.AnimTable[0][A_WALK] = walk;
        PlayCharacterAnim(s, A_WALK, 0.0f);
    }
}

void BM_UpdateAllCharacters(benchmark::State& state) {
    BuildWalkers();
    for (auto _ : state) {
        for (int s = 2; s < MAX_PERSO; ++s)
            RequestCharacterAnim(s, A_WALK, 3.0f);
        UpdateAllCharacters();
        benchmark::DoNotOptimize(TabPerso[2].Pos);
    }
    ResetCharacterTable();
    ResetObjectSlots();
}
BENCHMARK(BM_UpdateAllCharacters);

} // namespace
