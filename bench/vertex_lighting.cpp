// Per-vertex lighting of a 64 x 64 grid mesh (4096 output vertices) by 1, 4 and 8 point or spot lights,
// rigid (stored normals) and deforming (normals rebuilt from the camera-space faces every pass).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/sqrt_tables.h"
#include "engine/core/transform.h"
#include "engine/image/clip_rect.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_pipeline.h"
#include "engine/scene/light.h"

using namespace Zarngen;

namespace {

// 64 x 64 gives vertex indices up to 4095 and 63 * 63 * 2 = 7938 faces, both within the 16-bit
// arrays.
constexpr int GRID = 64;

// Owns the arrays of a flat grid and a view that points into them. The vectors must not grow after
// construction, and a copy would hold a view of the original's arrays.
struct GridMesh {
    std::vector<CVector3> positions;
    std::vector<uint16_t> faces, identity, groupVertexCounts, groupFaceCounts;
    std::vector<float> planes, normals;
    RenderMeshView view;

    GridMesh() {
        // Both axes run from -32 * 0.25 = -8 to 31 * 0.25 = 7.75, on the plane z = 20.
        for (int y = 0; y < GRID; ++y)
            for (int x = 0; x < GRID; ++x)
                positions.push_back(CVector3{(x - GRID / 2) * 0.25f, (y - GRID / 2) * 0.25f, 20.0f});
        for (int y = 0; y + 1 < GRID; ++y)
            for (int x = 0; x + 1 < GRID; ++x) {
                // The top left vertex of a cell, which is split along its other diagonal: cell 0
                // gives the triangles 0, 64, 1 and 1, 64, 65.
                const auto i = static_cast<uint16_t>(y * GRID + x);
                // Front faces look at the camera at the origin (normal towards -z).
                faces.insert(faces.end(), {i, static_cast<uint16_t>(i + GRID), static_cast<uint16_t>(i + 1)});
                faces.insert(faces.end(), {static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + GRID),
                                           static_cast<uint16_t>(i + GRID + 1)});
                // One plane for each of the cell's two triangles. The fourth value is the normal
                // dotted with a point of the face: -1 * 20 = -20.
                for (int k = 0; k < 2; ++k)
                    planes.insert(planes.end(), {0.0f, 0.0f, -1.0f, -20.0f});
            }
        for (std::size_t i = 0; i < positions.size(); ++i) {
            identity.push_back(static_cast<uint16_t>(i));
            // Stored normals take four floats each, the last one zero.
            normals.insert(normals.end(), {0.0f, 0.0f, -1.0f, 0.0f});
        }
        groupVertexCounts = {static_cast<uint16_t>(positions.size())};
        groupFaceCounts = {static_cast<uint16_t>(faces.size() / 3)};
        view.flags = RenderMeshView::FLAG_LIT;
        view.vertexCount = view.outputVertexCount = view.normalCount =
            static_cast<uint32_t>(positions.size());
        view.faceCount = static_cast<uint32_t>(faces.size() / 3);
        view.groupCount = 1;
        // Centre, three axes and half sizes: 8 either way covers the grid's -8 to 7.75, and the
        // flat z axis gets a thin 0.01.
        view.box.Set(CVector3{0, 0, 20}, CVector3{1, 0, 0}, CVector3{0, 1, 0}, CVector3{0, 0, 1}, 8, 8,
                     0.01f);
        // The pointers are taken once the vectors are complete, since a later insertion could move
        // their storage.
        view.positions = positions.data();
        view.facePlanes = planes.data();
        view.faces = faces.data();
        // Vertices and normals share one numbering here, so the face indices serve for both kinds
        // of corner.
        view.cornerVertices = view.cornerNormals = faces.data();
        view.groupFaceCounts = groupFaceCounts.data();
        view.groupVertexCounts = groupVertexCounts.data();
        // The identity map makes output vertex i use position i and normal i.
        view.outputPositions = view.outputNormals = identity.data();
        view.normals = normals.data();
    }
};

void BM_LightVertices(benchmark::State& state) {
    InitSqrtTables();
    const int lightCount = static_cast<int>(state.range(0));
    const bool spot = state.range(1) != 0;
    const bool deforming = state.range(2) != 0;

    GridMesh grid;
    CCamera camera;
    ClipRect whole;
    camera.SetViewport(whole.Set(0, 0, 639, 479));
    camera.SetCentre(320.0f, 240.0f);
    camera.SetFar(1000.0f);
    CTransform node;
    Material material;
    material.diffuse = Float4{1, 1, 1, 1};
    // Sized in full before the loop because the pipeline is handed the address of each element,
    // which a reallocation would invalidate.
    std::vector<CLight> lights(static_cast<std::size_t>(lightCount));
    CMeshPipeline pipeline(2048, 2048, 16);
    for (int i = 0; i < lightCount; ++i) {
        CLight& l = lights[static_cast<std::size_t>(i)];
        l.flags = spot ? LIGHT_SPOT : (LIGHT_POINT | LIGHT_ATTENUATION0 | LIGHT_ATTENUATION1);
        // Eight lights stand at x = -4 to 3 and z = 14, six units in front of the grid on the side
        // its normals face.
        l.frame.SetPosition(*RootTransform, CVector3{static_cast<float>(i) - 4.0f, -2.0f, 14.0f});
        l.diffuse = Float4{0.3f, 0.3f, 0.3f, 1.0f};
        l.attenuation1 = 0.1f;
        l.spotCosine = 0.5f;
        pipeline.AddLight(&l);
    }
    const uint32_t flags = RF_TRANSFORM | RF_BOX_TEST | RF_LIGHT | (deforming ? RF_DEFORMING : 0u);
    // Runs once, before the loop, so the timing covers light preparation and diffuse lighting but
    // not the transform.
    pipeline.Transform(camera, node, grid.view, flags);
    pipeline.drawMaterials.assign({&material, nullptr});
    for (auto _ : state) {
        pipeline.PrepareLights(camera, node, grid.view, flags);
        benchmark::DoNotOptimize(pipeline.LightDiffuse(camera, node, grid.view, flags));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.positions.size()));
}
// Three light counts, two light kinds and two mesh kinds make twelve runs.
BENCHMARK(BM_LightVertices)
    ->ArgNames({"lights", "spot", "deforming"})
    ->ArgsProduct({{1, 4, 8}, {0, 1}, {0, 1}});

} // namespace
