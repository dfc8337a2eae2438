// Emitting into the vertex batch: 2D quads with a constant colour, and projected triangles with packed
// colours, as a busy frame's face groups emit them (no device: the flushes only empty the batch).
#include <benchmark/benchmark.h>

#include "engine/render/camera.h"
#include "engine/render/vertex_batch.h"

using namespace Zarngen;

namespace {

void BM_ScreenQuads(benchmark::State& state) {
    // The batch is a global shared by both benchmarks, so each sets the colour mode it needs
    // instead of relying on what the other left.
    CVertexBatch& batch = VertexBatch;
    batch.BeginScene();
    batch.useConstantColour = 1;
    batch.constantColour.argb = 0xFF808080;
    const int quads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < quads; ++i) {
            // The mask keeps x between 0 and 511, so quad 512 starts again at the left edge.
            const float x = static_cast<float>(i & 511);
            const float corners[4][2] = {{x, 0}, {x + 8, 0}, {x + 8, 8}, {x, 8}};
            batch.BeginPolygon();
            for (const auto& c : corners) {
                // Set before the vertex is emitted. The factor is 1/8, so an 8-pixel quad spans
                // one texture unit: at x = 16, u runs from 2 to 3.
                batch.SetTexCoords1(Float2{c[0] * 0.125f, c[1] * 0.125f});
                CVector3 p;
                batch.EmitScreenVertex(p.Set(c[0], c[1], 0.99999f));
            }
        }
        // Flushing inside the loop empties the batch, so vertices do not pile up across
        // iterations.
        batch.Flush();
        benchmark::DoNotOptimize(batch.vertices[0]);
    }
    state.SetItemsProcessed(state.iterations() * quads);
}
BENCHMARK(BM_ScreenQuads)->Arg(1000)->Arg(20000);

void BM_ProjectedTriangles(benchmark::State& state) {
    CVertexBatch& batch = VertexBatch;
    batch.BeginScene();
    batch.useConstantColour = 0;
    batch.useConstantAlpha = 1;
    batch.constantAlpha = 0x80000000;
    CCamera camera;
    camera.SetCentre(320.0f, 240.0f);
    const int triangles = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < triangles; ++i) {
            batch.BeginPolygon();
            for (int k = 0; k < 3; ++k) {
                CVector3 p;
                // x starts between -48 and 48 and the depth runs from 100 to 112, well away from a
                // division by zero in the projection. As 97 and 13 share no factor, the pairs
                // repeat after 1261 triangles.
                p.Set(static_cast<float>(i % 97) - 48.0f + static_cast<float>(k),
                      static_cast<float>(k) - 1.0f, 100.0f + static_cast<float>(i % 13));
                // The colour is written to the current vertex before EmitVertex; adding k changes
                // the low byte, so the corners get 0x60, 0x61 and 0x62 there.
                batch.Current().diffuse.argb = 0xFF204060u + static_cast<uint32_t>(k);
                batch.EmitVertex(ProjectToScreen(camera, p));
            }
        }
        batch.Flush();
        benchmark::DoNotOptimize(batch.vertices[0]);
    }
    state.SetItemsProcessed(state.iterations() * triangles);
}
BENCHMARK(BM_ProjectedTriangles)->Arg(1000)->Arg(30000);

} // namespace
