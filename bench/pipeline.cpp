// The mesh pipeline's reference stages on a 10,000-vertex mesh (vertices transformed, coded, culled
// and projected per second, crossing the view and wholly inside it), and the frame time of the test
// scene drawn at 640 x 480 through the renderer and the software rasterizer (null backend).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_pipeline.h"
#include "platform/system/backend.h"
#include "tests/engine/render/pipeline_fixture.h"
#include "tests/engine/render/test_scene.h"

using namespace Zarngen;

namespace {

// A 100 x 100 grid of vertices facing the camera at depth 60, 19,602 faces; the half-width chooses
// whether it crosses the side planes or lies wholly inside.
test::TestMesh GridMesh(float halfWidth) {
    test::TestMesh mesh;
    constexpr int N = 100;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float fx = (static_cast<float>(x) / (N - 1) * 2.0f - 1.0f) * halfWidth;
            const float fy = (static_cast<float>(y) / (N - 1) * 2.0f - 1.0f) * halfWidth * 0.7f;
            mesh.Vertex(fx, fy, 60.0f + 0.01f * static_cast<float>(x + y));
        }
    for (int y = 0; y + 1 < N; ++y)
        for (int x = 0; x + 1 < N; ++x) {
            const auto a = static_cast<uint16_t>(y * N + x), b = static_cast<uint16_t>(a + 1),
                       c = static_cast<uint16_t>(a + N), d = static_cast<uint16_t>(c + 1);
            mesh.Face(a, c, b);
            mesh.Face(b, c, d);
        }
    mesh.FitBox();
    return mesh;
}

void TransformGrid(benchmark::State& state, float halfWidth, uint32_t extraFlags) {
    CCamera camera;
    test::SetUpViewCamera(camera);
    CTransform node;
    const test::TestMesh mesh = GridMesh(halfWidth);
    const RenderMeshView view = mesh.View();
    CMeshPipeline pipeline(2048, 2048, 16);
    const uint32_t flags = RF_TRANSFORM | RF_BOX_TEST | extraFlags;
    for (auto _ : state) {
        pipeline.Transform(camera, node, view, flags);
        benchmark::DoNotOptimize(pipeline.screenVertices[5000]);
    }
    state.SetItemsProcessed(state.iterations() * view.vertexCount);
    state.counters["faces"] = view.faceCount;
}

// Half-width 80 at depth 60 crosses the left and right planes: every vertex is coded.
void BM_ReferenceStagesCrossing(benchmark::State& state) {
    TransformGrid(state, 80.0f, 0);
}
BENCHMARK(BM_ReferenceStagesCrossing);

// Half-width 30 at depth 60 lies wholly inside: no per-vertex codes, back-face test only.
void BM_ReferenceStagesInside(benchmark::State& state) {
    TransformGrid(state, 30.0f, 0);
}
BENCHMARK(BM_ReferenceStagesInside);

// A deforming mesh: no box test, face normals from the camera-space vertices.
void BM_ReferenceStagesDeforming(benchmark::State& state) {
    TransformGrid(state, 80.0f, RF_DEFORMING);
}
BENCHMARK(BM_ReferenceStagesDeforming);

void BM_TestSceneFrame(benchmark::State& state) {
    setenv("BRASK_PLATFORM", "null", 1);
    platform::ResetBackendChoice();
    test::ResetSceneLayers();
    {
        auto window = std::make_unique<CDirectDrawWindow>();
        if (!test::OpenSceneWindow(*window, 640, 480)) {
            state.SkipWithError("no 3D device");
            return;
        }
        auto scene = std::make_unique<test::TestSceneRenderer>();
        scene->LoadScene(test::MakeTestScene());
        for (auto _ : state)
            scene->RenderFrame(*window);
        scene->Unload();
        scene.reset();
        RenderStateManager = CRenderStateManager{};
    }
    test::ResetSceneLayers();
}
BENCHMARK(BM_TestSceneFrame)->Unit(benchmark::kMillisecond);

} // namespace
