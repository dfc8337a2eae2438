// Vertices per second of each kernel family against the reference stages: a 10,000-vertex rigid mesh
// wholly inside the view (the fused pass) and crossing its edge, and a 3,000-vertex skinned mesh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/quaternion.h"
#include "engine/core/sqrt_tables.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/kernel_families.h"
#include "engine/render/mesh_pipeline.h"
#include "engine/render/pipeline_kernels.h"
#include "engine/render/vertex_lighting.h"
#include "tests/engine/render/kernel_mesh.h"

using namespace Zarngen;

namespace {

// A sphere of rings x segments vertices, two faces per grid cell, with the SSE blocks.
struct SphereMesh : test::KernelMesh {
    // Rings sit at half steps, so no ring collapses onto a pole: with 100 rings the first polar
    // angle is 0.5 x pi / 100, about 0.0157, and the last is the same distance short of pi. Vertex
    // (r, s) is stored at index r * segments + s, and the face loops below depend on that order.
    SphereMesh(int rings, int segments, float radius) {
        for (int r = 0; r < rings; ++r)
            for (int s = 0; s < segments; ++s) {
                const float a = 3.14159265f * (float(r) + 0.5f) / float(rings);
                const float b = 6.2831853f * float(s) / float(segments);
                positions.push_back(CVector3{radius * std::sin(a) * std::cos(b), radius * std::cos(a),
                                             radius * std::sin(a) * std::sin(b)});
            }
        // Stops one ring short because each cell joins ring r to ring r + 1, which leaves both
        // poles open. The 100 x 100 mesh gets 99 x 100 x 2 = 19,800 faces and the 50 x 60 one gets
        // 5,880.
        for (int r = 0; r + 1 < rings; ++r)
            for (int s = 0; s < segments; ++s) {
                // The modulo joins the last segment to the first: with 100 segments, r = 2 and s =
                // 99 give i00 = 299 and i01 = 200. Indices are 16 bits wide, so rings x segments
                // must not exceed 65,536.
                const uint16_t i00 = uint16_t(r * segments + s),
                               i01 = uint16_t(r * segments + (s + 1) % segments);
                const uint16_t i10 = uint16_t(i00 + segments), i11 = uint16_t(i01 + segments);
                // The two faces share the edge between i10 and i01 and run along it in opposite
                // directions, which gives both the same winding.
                AddFace(i00, i10, i01);
                AddFace(i01, i10, i11);
            }
        box.Set(CVector3{0, 0, 0}, CVector3{1, 0, 0}, CVector3{0, 1, 0}, CVector3{0, 0, 1}, radius, radius,
                radius);
        MakeBlocks();
    }
};

// The order of this array is the family index used in the registrations at the end, so both must
// change together. The index must be 0 to 3, as nothing here checks it.
const PipelineKernels* TableOf(int index) {
    const PipelineKernels* tables[] = {&ReferenceKernels, &X87Kernels, &ThreeDNowKernels, &SseKernels};
    return tables[index];
}

// Corners 0 to 639 and 0 to 479, counted inclusively, span 640 x 480 pixels, and the centre is
// half of that size.
void SetUpCamera(CCamera& camera) {
    ClipRect whole;
    camera.SetViewport(whole.Set(0, 0, 639, 479));
    camera.SetCentre(320.0f, 240.0f);
    camera.SetFar(1000.0f);
    camera.SetNear(1.0f);
}

// Stages 1 to 3 of a rigid 10,000-vertex mesh (100 x 100), wholly inside or crossing the left edge.
void RigidMesh(benchmark::State& state) {
    InitSqrtTables();
    const PipelineKernels* table = TableOf(int(state.range(0)));
    const bool crossing = state.range(1) != 0;
    // Static, so the sphere is built once and shared by all eight argument pairs; const, so no
    // family can leave it changed for the next.
    static const SphereMesh mesh(100, 100, 10.0f);
    const RenderMeshView view = mesh.View();
    CCamera camera;
    SetUpCamera(camera);
    CTransform node;
    // At depth 40 a sphere of radius 10 spans depths 30 to 50, well between the near plane at 1
    // and the far plane at 1000. Only the sideways shift therefore decides whether the view edge
    // is crossed.
    node.SetPosition(*RootTransform, CVector3{crossing ? -30.0f : 0.0f, 0.0f, 40.0f});
    CQuaternion turn;
    node.SetRotation(*RootTransform, turn.SetAxisAngle(CVector3{0.3f, 1.0f, 0.1f}, 0.7f));
    // The first two sizes leave room for the mesh's 10,000 vertices and 19,800 faces; a larger
    // mesh needs larger numbers here.
    CMeshPipeline pipeline(10240, 20480, 0);
    // The override outlives this function, so it has to be cleared after the loop or the next
    // benchmark would start with this family still selected.
    SetKernelsOverride(table);
    for (auto _ : state) {
        pipeline.Transform(camera, node, view, RF_TRANSFORM | RF_BOX_TEST);
        benchmark::DoNotOptimize(pipeline.screenVertices.Data());
    }
    SetKernelsOverride(nullptr);
    // One item is one vertex, so the reported items per second are vertices per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * view.vertexCount);
    state.SetLabel(table->name);
}

// Stages 1 to 3 and the normal rebuild of a 3,000-vertex mesh skinned by three bones.
void SkinnedMesh(benchmark::State& state) {
    InitSqrtTables();
    const PipelineKernels* table = TableOf(int(state.range(0)));
    static SphereMesh mesh = [] {
        SphereMesh m(50, 60, 8.0f);
        // The three counts add up to the mesh's 50 x 60 = 3,000 vertices and have to be changed
        // along with its size.
        m.boneCounts = {1000, 1000, 1000};
        return m;
    }();
    const RenderMeshView view = mesh.View();
    CCamera camera;
    SetUpCamera(camera);
    CTransform node;
    node.SetPosition(*RootTransform, CVector3{0.0f, 0.0f, 40.0f});
    CTransform bones[3];
    // Bone b is turned by 0.05 x b about the y axis, so bones 0, 1 and 2 get 0, 0.05 and 0.1 and
    // do not share one rotation.
    for (int b = 2; b >= 0; --b) {
        bones[b].SetParent(node, false);
        CQuaternion q;
        bones[b].SetRotation(node, q.SetAxisAngle(CVector3{0, 1, 0}, 0.05f * float(b)));
    }
    CMeshPipeline pipeline(4096, 8192, 0);
    SetKernelsOverride(table);
    for (auto _ : state) {
        pipeline.TransformSkinned(camera, node, view, RF_TRANSFORM | RF_DEFORMING);
        // A family without its own normal rebuild falls back on the common function, so each
        // family's time includes that step. Either way it comes after TransformSkinned, because it
        // works from the pipeline's buffers for this frame.
        if (table->rebuildNormals)
            table->rebuildNormals(pipeline, view);
        else
            RebuildNormals(pipeline.vertexNormals.Data(), view.normalCount, pipeline.faceNormals.Data(),
                           pipeline.faceCodes.Data(), view.faceCount, view.faces, view.cornerNormals,
                           pipeline.vertexCodes.Data());
        benchmark::DoNotOptimize(pipeline.screenVertices.Data());
    }
    SetKernelsOverride(nullptr);
    state.SetItemsProcessed(int64_t(state.iterations()) * view.vertexCount);
    state.SetLabel(table->name);
}

} // namespace

// Family index: 0 reference, 1 x87, 2 3DNow!, 3 SSE; second argument: 0 inside, 1 crossing.
BENCHMARK(RigidMesh)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});
// DenseRange includes both ends, which gives one run for each of the four families.
BENCHMARK(SkinnedMesh)->DenseRange(0, 3);
