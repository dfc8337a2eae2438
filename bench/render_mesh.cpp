// Building a render mesh with welded output vertices (a 20,000-corner grid) and the segment-triangle
// distance over random shapes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/render/render_mesh.h"
#include "engine/render/segment_triangle.h"

using namespace Zarngen;

namespace {

// A bumpy grid of side cells with two material groups and smooth-ish corner normals.
DbMesh GridMesh(std::uint32_t side) {
    DbMesh m;
    m.name = "grid";
    m.materialNames = {"grass", "rock"};
    // There is one more vertex than cells each way: side 58 gives 59 x 59 = 3,481. Indices are 16
    // bits wide, so side may be at most 255, where the last index is 65,535.
    for (std::uint32_t y = 0; y <= side; ++y)
        for (std::uint32_t x = 0; x <= side; ++x)
            m.positions.push_back(CVector3{float(x), float((x * 7 + y * 3) % 5) * 0.1f, float(y)});
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            // v is the cell's first corner and w the one a row further on. With side 58, cell (1,
            // 1) has v = 60 and w = 119, and its triangles are 60, 119, 61 and 61, 119, 120.
            const auto v = static_cast<std::uint16_t>(y * (side + 1) + x);
            const auto w = static_cast<std::uint16_t>(v + side + 1);
            for (std::uint16_t i : {v, w, static_cast<std::uint16_t>(v + 1),
                                    static_cast<std::uint16_t>(v + 1), w, static_cast<std::uint16_t>(w + 1)})
                m.faceIndices.push_back(i);
            // One entry per triangle, so two per cell; the left half uses material 0, the rest
            // material 1.
            m.faceMaterials.push_back(x < side / 2 ? 0 : 1);
            m.faceMaterials.push_back(x < side / 2 ? 0 : 1);
        }
    m.vertexCount = static_cast<std::uint32_t>(m.positions.size());
    m.faceCount = static_cast<std::uint32_t>(m.faceIndices.size() / 3);
    m.indexCount = static_cast<std::uint32_t>(m.faceIndices.size());
    // The six corners of a cell are consecutive, so the first triangle gets one normal and the
    // second another. Corners that share a position can therefore differ in normal.
    for (std::uint32_t c = 0; c < m.indexCount; ++c)
        m.cornerNormals.push_back(CVector3{0.0f, 1.0f, (c % 6 < 3) ? 0.0f : 0.1f});
    return m;
}

void BM_BuildWelded(benchmark::State& state) {
    const DbMesh record = GridMesh(58); // 6,728 faces, 20,184 corners
    for (auto _ : state) {
        // A new mesh each time makes every build start from empty; its construction and
        // destruction are timed as well.
        CRenderMesh mesh;
        mesh.Build(record, 0x13);
        benchmark::DoNotOptimize(mesh.outputVertexCount);
    }
    state.counters["corners"] = record.indexCount;
}
BENCHMARK(BM_BuildWelded)->Unit(benchmark::kMillisecond);

void BM_SegmentTriangleDistance(benchmark::State& state) {
    // The fixed seed and the tables filled in advance give every run the same shapes and keep the
    // generator out of the timing.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    auto v = [&] { return CVector3{u(rng), u(rng), u(rng)}; };
    std::vector<SegmentShape> segments;
    std::vector<TriangleShape> triangles;
    for (int i = 0; i < 1024; ++i) {
        segments.push_back(SegmentShape{v(), v()});
        triangles.push_back(TriangleShape{v(), v(), v()});
    }
    std::size_t i = 0;
    for (auto _ : state) {
        float r, s, t;
        // The mask works as a remainder because the tables hold 1,024 entries, a power of two.
        // Since 7 is odd, the triangle index also visits every entry: i = 200 pairs segment 200
        // with triangle 376. The pairs repeat after 1,024 iterations.
        benchmark::DoNotOptimize(
            SegmentTriangleDistance(segments[i & 1023], triangles[(i * 7) & 1023], &r, &s, &t));
        ++i;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_SegmentTriangleDistance);

} // namespace
