// One whole on-air frame of the show's first level at 640 x 480 on the null backend: the on-air
// row, monitors 2 to 4, the inset row 7, the 2D layer and the present; the median and 95th percentile
// of 300 frames, on the wall clock and in the calling thread's processor time.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/frame_times.h"
#include "game/combat/bullets.h"
#include "game/combat/sfx_emitters.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/view/cameras.h"
#include "game/view/entity_passes.h"
#include "game/view/room_portals.h"
#include "game/view/scene_drawing.h"
#include "game/view/view_rows.h"
#include "game/view/views.h"
#include "tools/play/play_harness.h"

namespace {

constexpr int FRAMES = 300;

void ViewFrame(benchmark::State& state) {
    brask_bench::FrameTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        brask_play::HarnessOptions options;
        options.width = 640;
        options.height = 480;
        brask_play::PlayHarness harness(options);
        if (!harness.StartNewGame() || !harness.RunFrames(2)) {
            state.SkipWithError(harness.Result().c_str());
            return;
        }
        // Fixed cameras in room AA looking through the door to BB, and in BB and CC.
        Brask::SetupStaticCamera(20, {-2100.0f, -300.0f, -2750.0f}, {-1000.0f, -200.0f, -2300.0f});
        Brask::SetupStaticCamera(21, {-900.0f, -300.0f, -2800.0f}, {300.0f, -100.0f, -1800.0f});
        Brask::SetupStaticCamera(22, {-900.0f, -300.0f, -400.0f}, {300.0f, -100.0f, -1600.0f});
        Brask::SetViewRowCamera(0, 20);
        const int cameras[] = {21, 22, 20, 21};
        int n = 0;
        for (int row : {2, 3, 4, 7}) {
            Brask::SetViewRowCamera(row, cameras[n++]);
            Brask::SetViewRowState(row, 1);
        }
        times.Clear();
        state.ResumeTiming();
        for (int frame = 0; frame < FRAMES; ++frame) {
            times.Time([] {
                Brask::RenderViews();
                Brask::FlipGameWindow();
            });
        }
        state.PauseTiming();
        // What the last view drew: its rooms and nodes.
        state.counters["rooms"] = static_cast<double>(Brask::VisitedRooms.size());
        state.counters["nodes"] = static_cast<double>(Brask::VisibleObjects.size());
        harness.Finish();
        state.ResumeTiming();
    }
    times.Report(state);
}
BENCHMARK(ViewFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same frame with the entity passes busy: the on-air camera faces AA's glass with the hero and two
// characters in the room, four particle emitters and two bullets in flight.
void ViewFrameEntities(benchmark::State& state) {
    brask_bench::FrameTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        brask_play::HarnessOptions options;
        options.width = 640;
        options.height = 480;
        brask_play::PlayHarness harness(options);
        if (!harness.StartNewGame() || !harness.RunFrames(2)) {
            state.SkipWithError(harness.Result().c_str());
            return;
        }
        Brask::SetupStaticCamera(20, {-1250.0f, -150.0f, -2500.0f}, {-1250.0f, -150.0f, -1710.0f});
        Brask::SetupStaticCamera(21, {-900.0f, -300.0f, -2800.0f}, {300.0f, -100.0f, -1800.0f});
        Brask::SetupStaticCamera(22, {-2100.0f, -300.0f, -2750.0f}, {-1000.0f, -200.0f, -2300.0f});
        Brask::SetViewRowCamera(0, 20);
        const int cameras[] = {21, 22, 20, 21};
        int n = 0;
        for (int row : {2, 3, 4, 7}) {
            Brask::SetViewRowCamera(row, cameras[n++]);
            Brask::SetViewRowState(row, 1);
        }
        const Zarngen::CVector3 places[] = {
            {-1400.0f, 0.0f, -2100.0f}, {-1100.0f, 0.0f, -2000.0f}, {-1250.0f, 0.0f, -1900.0f}};
        int placed = 0;
        for (int slot = 0; slot < Brask::MAX_PERSO && placed < 3; ++slot) {
            Brask::Perso& p = Brask::TabPerso[slot];
            if (!Brask::IsCharacterActive(p)) continue;
            std::memcpy(p.Room, "AA", 3);
            p.Flags |= Brask::F_VISIBLE;
            Brask::SetPersoPosition(slot, places[placed++]);
        }
        static Zarngen::CTransform spots[4];
        for (int k = 0; k < 4; ++k) {
            spots[k].SetPosition(
                *Zarngen::RootTransform,
                Zarngen::CVector3{-1400.0f + 100.0f * static_cast<float>(k), -100.0f, -1900.0f});
            Brask::SpawnSfx(k % 2 ? 30 : 5, -1, -1, "AA", &spots[k], -1.0f, nullptr);
        }
        Zarngen::CTransform muzzle;
        muzzle.SetPosition(*Zarngen::RootTransform, Zarngen::CVector3{-1300.0f, -150.0f, -2200.0f});
        for (int kind : {1, 7})
            Brask::SpawnBullet(-1, kind, 0, muzzle);
        times.Clear();
        int mirrors = 0;
        state.ResumeTiming();
        for (int frame = 0; frame < FRAMES; ++frame) {
            Brask::EntityCounts = {};
            times.Time([] {
                Brask::RenderViews();
                Brask::FlipGameWindow();
            });
            mirrors += Brask::EntityCounts.mirrorsDrawn;
        }
        state.PauseTiming();
        state.counters["bodies"] = static_cast<double>(Brask::EntityCounts.bodies);
        state.counters["mirrors"] = static_cast<double>(mirrors) / FRAMES;
        harness.Finish();
        state.ResumeTiming();
    }
    times.Report(state);
}
BENCHMARK(ViewFrameEntities)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
