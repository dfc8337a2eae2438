// CMeshRenderer: the mesh pipeline with its drawing side: the per-draw material list, the twelve draw
// variants, near/far clipping into the vertex batch, and the deferred translucent faces drawn
// farthest first after everything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "engine/core/matrix3.h"
#include "engine/core/vector3.h"
#include "engine/render/material.h"
#include "engine/render/mesh_pipeline.h"
#include "engine/render/render_mesh.h"

namespace Zarngen {

class CCamera;
class CRenderStateManager;
class CVertexBatch;

// One prepared vertex of a deferred record; texture pairs come before the colours.
struct DeferredVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f, rhw = 0.0f;
    float u1 = 0.0f, v1 = 0.0f;
    float u2 = 0.0f, v2 = 0.0f;
    uint32_t diffuse = 0xFFFFFFFF;
    uint32_t specular = 0;
};

static_assert(sizeof(DeferredVertex) == 40);

// One deferred face or polygon: vertexCount consecutive vertices of deferredVertices from firstVertex.
struct DeferredPolygon {
    uint32_t faceFlags = 0;  // the face's code byte when it was deferred
    uint32_t attributes = 0; // DA_ bits handed to the batch
    int32_t vertexCount = 0; // 3 or more; fewer is never drawn (a writer may mark a rejected polygon -1)
    float depthKey = 0.0f;   // mean rhw of the vertices
    const Material* material = nullptr;
    const Material* textureMaterial = nullptr;
    uint32_t firstVertex = 0;
    uint32_t drawWord = 0;
};

// A growable list that keeps its storage when emptied.
template <typename T> class GrowList {
  public:
    std::size_t Count() const { return items_.size(); }
    void Clear() { items_.clear(); }
    void Reserve(std::size_t n) { items_.reserve(n); }
    T& Append(const T& item) {
        items_.push_back(item);
        return items_.back();
    }
    T& operator[](std::size_t i) { return items_[i]; }
    const T& operator[](std::size_t i) const { return items_[i]; }
    T* Data() { return items_.data(); }
    bool Empty() const { return items_.empty(); }
    void RemoveLast() { items_.pop_back(); }
    std::size_t Capacity() const { return items_.capacity(); }

  private:
    std::vector<T> items_;
};

using DeferredVertexList = GrowList<DeferredVertex>;
using DeferredPolygonList = GrowList<DeferredPolygon>;
using DeferredPolygonOrder = GrowList<DeferredPolygon*>;

// Object-to-camera frame of the scene drawing's immediate polygons.
struct ImmediateFrame {
    CVector3 translation{};
    CMatrix3 rotation{};
    float scale = 1.0f;
};

// A skinned mesh instance: the skeleton its vertex runs follow, the node the lights are prepared at
// and the node the colours and the fog are computed at (null nodes mean the root).
struct SkinnedInstance {
    const CTransform* root = nullptr;
    const CTransform* lightNode = nullptr;
    const CTransform* shadeNode = nullptr;
};

// Render-flag bits a deforming mesh (mesh flag 0x10) adds to a draw.
constexpr uint32_t DEFORMING_DRAW_FLAGS = RF_DEFORMING | RF_TWO_NODE;
// The light bits, cleared from a draw's flags when the light list is empty.
constexpr uint32_t LIGHT_DRAW_FLAGS = RF_LIGHT | RF_LIGHT_SPECULAR;

class CMeshRenderer : public CMeshPipeline {
  public:
    CMeshRenderer(uint32_t vertexCapacity, uint32_t faceCapacity, uint32_t lightCapacity);

    // drawMaterials for the mesh: the override material for every group, or the override array, or the
    // mesh's materials, with a copy per draw of each material that asks for one; then a null entry.
    void BuildMaterialList(const RenderMeshView& mesh);
    // The variant for flags & 0x60EFF (plain for any key not in the table), then drawWord = 0.
    void Draw(const CCamera& camera, const RenderMeshView& mesh, uint32_t flags);

    // The same for a built render mesh.
    void BuildMaterialList(const CRenderMesh& mesh) { BuildMaterialList(ViewOf(mesh)); }
    void Draw(const CCamera& camera, const CRenderMesh& mesh, uint32_t flags) {
        Draw(camera, ViewOf(mesh), flags);
    }

    // The twelve variants (a caller that calls one directly clears drawWord itself).
    void DrawPlain(const CCamera& camera, const RenderMeshView& mesh) { DrawVariant<0>(camera, mesh); }
    void DrawDiffuse(const CCamera& camera, const RenderMeshView& mesh) { DrawVariant<1>(camera, mesh); }
    void DrawSpecular(const CCamera& camera, const RenderMeshView& mesh) { DrawVariant<2>(camera, mesh); }
    void DrawDiffuseSpecular(const CCamera& camera, const RenderMeshView& mesh) {
        DrawVariant<3>(camera, mesh);
    }
    void DrawTex1(const CCamera& camera, const RenderMeshView& mesh) { DrawVariant<4>(camera, mesh); }
    void DrawTex1Diffuse(const CCamera& camera, const RenderMeshView& mesh) { DrawVariant<5>(camera, mesh); }
    void DrawTex1Specular(const CCamera& camera, const RenderMeshView& mesh) { DrawVariant<6>(camera, mesh); }
    void DrawTex1DiffuseSpecular(const CCamera& camera, const RenderMeshView& mesh) {
        DrawVariant<7>(camera, mesh);
    }
    void DrawTex2(const CCamera& camera, const RenderMeshView& mesh) { DrawVariant<12>(camera, mesh); }
    void DrawTex2Diffuse(const CCamera& camera, const RenderMeshView& mesh) { DrawVariant<13>(camera, mesh); }
    void DrawTex2Specular(const CCamera& camera, const RenderMeshView& mesh) {
        DrawVariant<14>(camera, mesh);
    }
    void DrawTex2DiffuseSpecular(const CCamera& camera, const RenderMeshView& mesh) {
        DrawVariant<15>(camera, mesh);
    }

    // One draw variant over the attribute set A (DA_ bits). Instantiated for the twelve sets.
    template <uint32_t A> void DrawVariant(const CCamera& camera, const RenderMeshView& mesh);
    // The face under the cursors clipped against the near and far planes into one polygon of up to
    // five vertices in the batch.
    template <uint32_t A> void ClipEmit(const CCamera& camera);
    // The face under the cursors clipped against one plane (near when it crosses it, else far) into a
    // deferred record of 3 or 4 vertices.
    template <uint32_t A>
    void DeferFace(const CCamera& camera, const Material* material, const Material* textureMaterial);
    // The unclipped face under the cursors as a deferred record of three vertices.
    template <uint32_t A> void DeferTriangle(const Material* material, const Material* textureMaterial);

    // Draws every deferred record from the farthest to the nearest, choosing states once per run of
    // equal (material, texture material, draw word); the lists stay as they are.
    void DrawDeferred();
    // Stable sort by ascending depthKey.
    static void SortDeferred(DeferredPolygon** first, DeferredPolygon** last);
    // Empties the deferred vertices and records and destroys the per-draw material copies.
    void ClearFaceLists();

    // Immediate polygons: translucent polygons from world points, queued as deferred records.
    // The frame maps the reference's frame (callers pass the world root) into the camera's.
    void SetPolygonFrame(CCamera& camera, const CTransform& reference);
    // Appends an empty record with immediateMaterial and the per-draw word.
    DeferredPolygon& BeginPolygon(uint32_t perDrawWord);
    // Projects the point with immediateVertex's other fields into the last record; a point nearer than
    // the near plane rejects the whole record.
    void AddPolygonVertex(const CVector3& point);
    // Removes a rejected record (none is returned), else keys the record by its mean rhw.
    DeferredPolygon* EndPolygon();
    static CVector3& TransformPointByFrame(CVector3& result, const ImmediateFrame& frame,
                                           const CVector3& point);

    // The pass drivers: one rigid mesh at a transform, one skinned instance. The flags' low 20 bits are
    // replaced by the drivers' own; perDrawWord applies to this draw. Overrides are cleared afterwards.
    void DrawRigidInstance(const CCamera& camera, const CTransform& transform, const CRenderMesh& mesh,
                           uint32_t flags, uint32_t perDrawWord);
    void DrawSkinnedInstance(const CCamera& camera, const SkinnedInstance& instance, const CRenderMesh& mesh,
                             uint32_t flags, uint32_t perDrawWord);

    // Shared steps of the per-mesh protocols. Rigid colours: vertex colours, lights (with specular),
    // else the diffuse array already set or the default colours, then fog when a fog mode is set.
    uint32_t ShadeRigid(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh,
                        uint32_t flags);
    // Skinned colours: lights prepared at one node and computed at another, else the same default
    // rules, then fog at the second node.
    uint32_t ShadeSkinned(const CCamera& camera, const CTransform& lightNode, const CTransform& shadeNode,
                          const RenderMeshView& mesh, uint32_t flags);
    // Flags without the light bits when the light list is empty.
    uint32_t WithLightsPresent(uint32_t flags) const {
        return lights.empty() ? flags & ~LIGHT_DRAW_FLAGS : flags;
    }
    // The end of every protocol, drawn or culled: EndMesh, then no override stays.
    void FinishInstance();
    static uint32_t DeformingFlags(const CRenderMesh& mesh) {
        return (mesh.flags & MESH_DEFORMING) ? DEFORMING_DRAW_FLAGS : 0u;
    }

    CVertexBatch* batch = nullptr;
    CRenderStateManager* stateManager = nullptr;
    DeferredVertexList deferredVertices;
    DeferredPolygonList deferredPolygons;
    DeferredPolygonOrder deferredOrder;
    const uint16_t* drawFaceCursor = nullptr;
    const uint16_t* drawCornerCursor = nullptr;
    const uint8_t* drawCodeCursor = nullptr;
    Material* overrideMaterial = nullptr;
    Material* overrideTextureMaterial = nullptr;
    Material* const* overrideMaterials = nullptr;
    Material* const* faceTextureMaterials = nullptr;
    std::list<Material> ownedMaterials;
    ImmediateFrame immediateFrame;
    CCamera* immediateCamera = nullptr;
    Material* immediateMaterial = nullptr;
    // The point being added: callers write u1, v1 and diffuse; the builder x, y, z and rhw.
    DeferredVertex immediateVertex;
    uint32_t drawWord = 0;
    // The flags of the last Draw (debug views and tests read them).
    uint32_t lastDrawFlags = 0;

  private:
    template <uint32_t A>
    void HandleFace(const CCamera& camera, int state, const Material* material,
                    const Material* textureMaterial);
    template <uint32_t A> void EmitCorner(int k);
    template <uint32_t A> void AppendDeferredCorner(DeferredPolygon& record, int k);
};

// The game's renderer: 2048 vertices, 2048 faces and 16 lights at start-up. Its batch and state manager
// are set by the start-up code.
extern CMeshRenderer MeshRenderer;

} // namespace Zarngen
