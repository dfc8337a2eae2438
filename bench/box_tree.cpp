// Box trees as collision and ray probes use them: a tree over a 20,000-face level mesh, batches of
// segment and box queries on it, and the per-frame refit of a tree over 200 moving boxes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/scene/box_tree.h"
#include "engine/scene/db_mesh.h"

using namespace Zarngen;

// Every allocation of the program is counted, to report those of a build.
// (The replaced operators pair malloc and free themselves.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
// Measures building, querying and refitting box trees over repeatable pseudo-random input. The
// face benchmarks share one generated mesh through Level(), build a tree from it and, for queries,
// prepare the probes before the timed loop, so that the loop holds just the queries and the
// summing of their result counts. The refit benchmark builds its tree from loose boxes instead.
// The global counter is raised by operator new and read before and after a build; the difference
// is that build's allocations.
std::atomic<uint64_t> g_allocations{0};
}
// malloc may return null for size 0, which would look like a lack of memory here, so such a
// request asks for one byte. Relaxed order is enough because the counter guards no other data.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// The sized form must be replaced along with the plain one, so that memory from malloc goes back
// through free whichever form the compiler calls.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// 100 x 100 quads of a bumpy floor, two faces each: 20,000 faces.
DbMesh LevelMesh() {
    constexpr int cells = 100;
    DbMesh mesh;
    // Both loops include the end value, since 100 cells need 101 vertices along each side. Heights
    // are whole numbers from 0 to 10.
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            mesh.positions.push_back(
                CVector3{x * 10.0f, static_cast<float>((x * 7 + z * 13) % 11), z * 10.0f});
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // A row holds 101 vertices, so c is the vertex one row further on from a. The first
            // quad has a = 0, b = 1, c = 101, d = 102 and gives the faces 0, 101, 1 and 1, 101,
            // 102. The 10,201 vertices fit 16-bit indices; a grid of 256 cells a side would not.
            const auto a = static_cast<uint16_t>(z * (cells + 1) + x);
            const auto b = static_cast<uint16_t>(a + 1), c = static_cast<uint16_t>(a + cells + 1);
            const auto d = static_cast<uint16_t>(c + 1);
            for (uint16_t i : {a, c, b, b, c, d})
                mesh.faceIndices.push_back(i);
        }
    mesh.vertexCount = static_cast<uint32_t>(mesh.positions.size());
    mesh.faceCount = static_cast<uint32_t>(mesh.faceIndices.size() / 3);
    mesh.indexCount = static_cast<uint32_t>(mesh.faceIndices.size());
    return mesh;
}

uint32_t NextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are dropped.
    return state >> 8;
}

// Gives a value from 0 up to, but not including, range in 100,000 steps: with 1000 the steps are
// 0.01 and the largest value is about 999.99.
float Coordinate(uint32_t& state, float range) {
    return static_cast<float>(NextRandom(state) % 100000u) * (range / 100000.0f);
}

const DbMesh& Level() {
    static const DbMesh mesh = LevelMesh();
    return mesh;
}

void BM_BuildFaceTree(benchmark::State& state) {
    BoxTreeHolder root;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = g_allocations.load(std::memory_order_relaxed);
        BuildBoxTree(Level(), root, 1);
        // Frees are not counted, so replacing the previous iteration's tree adds nothing by being
        // released. The reported figure is that of the last iteration.
        allocations = g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(root.get());
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_BuildFaceTree)->Unit(benchmark::kMillisecond);

// 10,000 short probes: a character's step down (2 m) and line-of-sight rays of up to 40 m.
void BM_SegmentQueries(benchmark::State& state) {
    BoxTreeHolder root;
    BuildBoxTree(Level(), root, 1);
    std::vector<CVector3> starts, ends;
    uint32_t seed = 7;
    for (int i = 0; i < 10000; ++i) {
        // Braces evaluate their values from left to right, so x is drawn before z. As function
        // arguments in parentheses the two draws could swap, and the probes would differ between
        // compilers.
        const CVector3 s{Coordinate(seed, 1000.0f), 15.0f, Coordinate(seed, 1000.0f)};
        starts.push_back(s);
        // Even probes go straight down from 15 to -5 and so pass the floor's whole height range of
        // 0 to 10. Odd ones slant, with x and z each shifted by -40 to just under 40.
        if (i % 2 == 0)
            ends.push_back(CVector3{s.x, -5.0f, s.z});
        else
            ends.push_back(
                CVector3{s.x + Coordinate(seed, 80.0f) - 40.0f, 2.0f, s.z + Coordinate(seed, 80.0f) - 40.0f});
    }
    CBoxTreeQuery query;
    std::size_t found = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            query.QuerySegment(root, starts[i], ends[i]);
            found += query.results.size();
        }
    }
    benchmark::DoNotOptimize(found);
    // found runs over all iterations, hence the division by both counts: 60,000 faces in 3
    // iterations are 2 per query.
    state.counters["faces per query"] = static_cast<double>(found) / (10000.0 * state.iterations());
}
BENCHMARK(BM_SegmentQueries)->Unit(benchmark::kMillisecond);

void BM_ThickSegmentQueries(benchmark::State& state) {
    BoxTreeHolder root;
    BuildBoxTree(Level(), root, 1);
    std::vector<CVector3> starts, ends;
    uint32_t seed = 9;
    for (int i = 0; i < 10000; ++i) {
        // These segments are short and flat: they start 2 above the highest vertex, drop by 4 and
        // shift by at most 10 along x and z.
        const CVector3 s{Coordinate(seed, 1000.0f), 12.0f, Coordinate(seed, 1000.0f)};
        starts.push_back(s);
        ends.push_back(
            CVector3{s.x + Coordinate(seed, 20.0f) - 10.0f, 8.0f, s.z + Coordinate(seed, 20.0f) - 10.0f});
    }
    CBoxTreeQuery query;
    std::size_t found = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            query.QueryThickSegment(root, starts[i], ends[i], 1.5f);
            found += query.results.size();
        }
    }
    benchmark::DoNotOptimize(found);
    state.counters["faces per query"] = static_cast<double>(found) / (10000.0 * state.iterations());
}
BENCHMARK(BM_ThickSegmentQueries)->Unit(benchmark::kMillisecond);

// 1,000 boxes of a character's swept body (2 x 4 x 2 m).
void BM_BoxQueries(benchmark::State& state) {
    BoxTreeHolder root;
    BuildBoxTree(Level(), root, 1);
    std::vector<AxisBox> boxes;
    uint32_t seed = 3;
    for (int i = 0; i < 1000; ++i) {
        // A box from x = 12 to 32 reaches into three cells of 10, and likewise along z, so it
        // stands over nine quads. Boxes near the far edges extend past the floor.
        const CVector3 lo{Coordinate(seed, 1000.0f), 0.0f, Coordinate(seed, 1000.0f)};
        boxes.push_back(AxisBox{lo, CVector3{lo.x + 20.0f, 40.0f, lo.z + 20.0f}});
    }
    CBoxTreeQuery query;
    std::size_t found = 0;
    for (auto _ : state) {
        for (const AxisBox& box : boxes) {
            query.QueryBox(root, box);
            found += query.results.size();
        }
    }
    benchmark::DoNotOptimize(found);
    state.counters["faces per query"] = static_cast<double>(found) / (1000.0 * state.iterations());
}
BENCHMARK(BM_BoxQueries)->Unit(benchmark::kMillisecond);

// The frame's refit: 200 object boxes of which a quarter move each frame.
void BM_Refit200Boxes(benchmark::State& state) {
    std::vector<AxisBox> boxes;
    uint32_t seed = 5;
    for (int i = 0; i < 200; ++i) {
        const CVector3 lo{Coordinate(seed, 1000.0f), 0.0f, Coordinate(seed, 1000.0f)};
        boxes.push_back(AxisBox{lo, CVector3{lo.x + 15.0f, 30.0f, lo.z + 15.0f}});
    }
    BoxTreeHolder root;
    BuildBoxTreeFromBoxes(boxes, root, 1);
    int frame = 0;
    for (auto _ : state) {
        // The step alternates between -0.5 and 0.5, so the boxes swing about their places instead
        // of drifting away from the layout the tree was built for. Minimum and maximum move
        // together, which keeps the box sizes.
        const float step = (frame++ & 1) ? 0.5f : -0.5f;
        for (std::size_t i = 0; i < boxes.size(); i += 4) {
            boxes[i].min.x += step;
            boxes[i].max.x += step;
        }
        benchmark::DoNotOptimize(RefitBoxTree(boxes, root));
    }
}
BENCHMARK(BM_Refit200Boxes)->Unit(benchmark::kMicrosecond);

} // namespace
