// The screen rectangle of a mesh instance, as room and scene drawing ask for it for every instance of
// every view: boxes wholly inside the view, boxes reaching the near plane, and boxes outside it.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/screen_rect.h"

using namespace Zarngen;

namespace {

void SetUpCamera(CCamera& camera) {
    ClipRect whole;
    camera.SetViewport(whole.Set(0, 0, 639, 479));
    camera.SetCentre(320.0f, 240.0f);
    camera.SetFar(1000.0f);
}

void ScreenRect(benchmark::State& state, float depth, float sideways) {
    CCamera camera;
    SetUpCamera(camera);
    CTransform node;
    CQuaternion turn;
    turn.SetAxisAngle(CVector3{0.3f, 1.0f, 0.2f}, 0.7f);
    node.SetRotation(*RootTransform, turn);
    node.SetPosition(*RootTransform, CVector3{sideways, 0.5f, depth});
    OrientedBox box;
    box.Set(CVector3{0.0f, 0.0f, 0.0f}, CVector3{1, 0, 0}, CVector3{0, 1, 0}, CVector3{0, 0, 1}, 2.0f, 1.0f,
            1.5f);
    ClipResult result;
    for (auto _ : state) {
        node.InvalidateSubtree();
        ComputeInstanceScreenRect(result, camera, node, box);
        benchmark::DoNotOptimize(result);
    }
}

void BM_ScreenRectInside(benchmark::State& state) {
    ScreenRect(state, 50.0f, 0.0f);
}
void BM_ScreenRectNearPlane(benchmark::State& state) {
    ScreenRect(state, 1.5f, 0.0f);
}
void BM_ScreenRectOutside(benchmark::State& state) {
    ScreenRect(state, 50.0f, 500.0f);
}

} // namespace

BENCHMARK(BM_ScreenRectInside);
BENCHMARK(BM_ScreenRectNearPlane);
BENCHMARK(BM_ScreenRectOutside);
