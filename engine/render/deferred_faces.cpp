// The deferred translucent faces: sorting, drawing and emptying the lists.
#include <algorithm>

#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/stable_sort.h"
#include "engine/render/vertex_batch.h"

namespace Zarngen {

// Reorders only the pointers, by ascending depthKey, so the face with the smallest key is drawn
// first and the records stay where they are. The scratch vector is shared by every call, so two
// sorts must not run at the same time.
void CMeshRenderer::SortDeferred(DeferredPolygon** first, DeferredPolygon** last) {
    if (first == last) return;
    static std::vector<DeferredPolygon*> scratch;
    StableSort(first, last, scratch,
               [](const DeferredPolygon* a, const DeferredPolygon* b) { return a->depthKey < b->depthKey; });
}

void CMeshRenderer::DrawDeferred() {
    if (deferredPolygons.Empty() || !batch || !stateManager) return;
    CVertexBatch& b = *batch;
    CRenderStateManager& states = *stateManager;

    // The order list holds addresses inside deferredPolygons, so it is rebuilt for each draw and
    // that list must not change until the loop below is done.
    deferredOrder.Clear();
    for (std::size_t i = 0; i < deferredPolygons.Count(); ++i)
        deferredOrder.Append(&deferredPolygons[i]);
    SortDeferred(deferredOrder.Data(), deferredOrder.Data() + deferredOrder.Count());

    // The first record always chooses its states, whatever its triple.
    bool started = false;
    const Material* material = nullptr;
    const Material* texture = nullptr;
    uint32_t word = 0;
    const std::size_t vertexCount = deferredVertices.Count();
    for (std::size_t i = 0; i < deferredOrder.Count(); ++i) {
        const DeferredPolygon& r = *deferredOrder[i];
        // Records of fewer than three vertices, or whose vertices are not all in the list, draw nothing.
        if (r.vertexCount < 3 || r.firstVertex > vertexCount ||
            static_cast<std::size_t>(r.vertexCount) > vertexCount - r.firstVertex)
            continue;
        // States change only where neighbours in depth order differ in material, texture material
        // or draw word. Triples A, A, B, A give three groups, because merging the two runs of A
        // would break the depth order.
        if (!started || r.material != material || r.textureMaterial != texture || r.drawWord != word) {
            // Vertices already queued belong to the old group and must go out before its states
            // are replaced.
            b.Flush();
            // For the first group both pointers are still null.
            states.EndDeferredGroup(b, material, texture);
            material = r.material;
            texture = r.textureMaterial;
            word = r.drawWord;
            started = true;
            states.SetDeferredFaceState(b, material, texture, word);
        }
        b.BeginPolygon();
        const DeferredVertex* v = &deferredVertices[r.firstVertex];
        for (int32_t k = 0; k < r.vertexCount; ++k, ++v) {
            BatchVertex& slot = b.Current();
            slot.diffuse = (r.attributes & DA_DIFFUSE) ? Color32{v->diffuse} : b.plainDiffuse;
            // Without its own specular the vertex gets black with full alpha.
            slot.specular.argb = (r.attributes & DA_SPECULAR) ? v->specular : 0xFF000000;
            if (r.attributes & DA_TEX1) {
                slot.u1 = v->u1;
                slot.v1 = v->v1;
            } else {
                slot.u1 = slot.v1 = 0.0f;
            }
            if (r.attributes & DA_TEX2) {
                slot.u2 = v->u2;
                slot.v2 = v->v2;
            } else {
                slot.u2 = slot.v2 = 0.0f;
            }
            b.EmitVertex(ProjectedPoint{v->x, v->y, v->z, v->rhw});
        }
    }
    // The loop flushes only when a new group starts, so the last group is sent and ended here.
    b.Flush();
    states.EndDeferredGroup(b, material, texture);
}

// Must come after DrawDeferred, which draws nothing once deferredPolygons is empty.
void CMeshRenderer::ClearFaceLists() {
    deferredVertices.Clear();
    deferredPolygons.Clear();
    ownedMaterials.clear();
}

} // namespace Zarngen
