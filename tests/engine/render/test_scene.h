// A small scene written as a .db file (a textured room, a translucent pane, an untextured block),
// loaded back, turned into render meshes and drawn through the mesh renderer by the per-view and
// per-mesh protocol. Used by the picture tests and the pipeline benchmark.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/direct3d.h"
#include "engine/core/direct_draw.h"
#include "engine/core/direct_draw_window.h"
#include "engine/core/dx_registry.h"
#include "engine/core/engine_startup.h"
#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/image/image.h"
#include "engine/image/pixel_format.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_mesh.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/texture_record.h"
#include "engine/render/vertex_batch.h"
#include "engine/scene/db_camera.h"
#include "engine/scene/scene_db.h"
#include "platform/display/display_config.h"
#include "platform/display/draw3d.h"
#include "platform/display/surface.h"
#include "platform/window/window.h"
#include "tests/engine/render/pipeline_fixture.h"
#include "tests/support/db_fixture.h"
#include "tests/support/display_devices.h"

namespace Zarngen::test {

// Adds a quad as two faces whose front side is the side the normal points to; texture coordinates
// run over (0, 0)..(tiles, tiles).
inline void AddQuad(DbMesh& mesh, const CVector3 (&p)[4], const CVector3& normal, float tiles) {
    const auto base = static_cast<uint16_t>(mesh.positions.size());
    for (const CVector3& q : p)
        mesh.positions.push_back(q);
    CVector3 e1, e2;
    p[1].Sub(e1, p[0]);
    p[2].Sub(e2, p[0]);
    const CVector3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    const bool flip = DotProduct(n, normal) < 0.0f;
    const uint16_t quad[2][3] = {{0, 1, 2}, {0, 2, 3}};
    const DbPair uv[4] = {{0, 0}, {tiles, 0}, {tiles, tiles}, {0, tiles}};
    for (const auto& tri : quad) {
        const uint16_t order[3] = {tri[0], flip ? tri[2] : tri[1], flip ? tri[1] : tri[2]};
        for (uint16_t k : order) {
            mesh.faceIndices.push_back(static_cast<uint16_t>(base + k));
            mesh.texCoords1.push_back(uv[k]);
        }
        mesh.faceMaterials.push_back(0);
    }
}

// An axis-aligned box; the faces look inward or outward.
inline DbMesh BoxMesh(const std::string& name, const std::string& material, const CVector3& lo,
                      const CVector3& hi, bool inward, float tiles) {
    DbMesh mesh;
    mesh.name = name;
    mesh.materialNames = {material};
    const float s = inward ? -1.0f : 1.0f;
    const CVector3 x0[4] = {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}};
    const CVector3 x1[4] = {{hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}};
    const CVector3 y0[4] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}};
    const CVector3 y1[4] = {{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const CVector3 z0[4] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}};
    const CVector3 z1[4] = {{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    AddQuad(mesh, x0, {-s, 0, 0}, tiles);
    AddQuad(mesh, x1, {s, 0, 0}, tiles);
    AddQuad(mesh, y0, {0, -s, 0}, tiles);
    AddQuad(mesh, y1, {0, s, 0}, tiles);
    AddQuad(mesh, z0, {0, 0, -s}, tiles);
    AddQuad(mesh, z1, {0, 0, s}, tiles);
    return mesh;
}

inline void FinishDbMesh(DbMesh& mesh) {
    mesh.vertexCount = static_cast<uint32_t>(mesh.positions.size());
    mesh.faceCount = static_cast<uint32_t>(mesh.faceIndices.size() / 3);
    mesh.indexCount = static_cast<uint32_t>(mesh.faceIndices.size());
    CVector3 lo = mesh.positions[0], hi = mesh.positions[0];
    for (const CVector3& p : mesh.positions) {
        lo.Set(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi.Set(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    mesh.bounds.Set(CVector3{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2}, CVector3{1, 0, 0},
                    CVector3{0, 1, 0}, CVector3{0, 0, 1}, (hi.x - lo.x) / 2, (hi.y - lo.y) / 2,
                    (hi.z - lo.z) / 2);
}

// The scene as a .db database: materials "wall" (textured), "glass" (translucent), "paint" (untextured),
// meshes and nodes "room", "pane", "block", camera "camera".
inline CSceneDb MakeTestScene() {
    CSceneDb db;
    DbMaterial wall;
    wall.names[0] = "wall";
    wall.names[2] = "checker.tga";
    wall.colours[1] = 0xFFFFFFFF;
    DbMaterial glass;
    glass.names[0] = "glass";
    glass.colours[1] = 0xFF3366FF;
    glass.transparency = 0.5f;
    DbMaterial paint;
    paint.names[0] = "paint";
    paint.colours[1] = 0xFFE01818;
    db.materials = {{"wall", wall}, {"glass", glass}, {"paint", paint}};

    DbMesh room = BoxMesh("room", "wall", {-10, -5, -10}, {10, 5, 10}, true, 4.0f);
    DbMesh block = BoxMesh("block", "paint", {-1.5f, -1.5f, -1.5f}, {1.5f, 1.5f, 1.5f}, false, 1.0f);
    DbMesh pane;
    pane.name = "pane";
    pane.materialNames = {"glass"};
    const CVector3 quad[4] = {{-3, -2, 0}, {3, -2, 0}, {3, 2, 0}, {-3, 2, 0}};
    AddQuad(pane, quad, {0, 0, -1}, 1.0f);
    for (DbMesh* m : {&room, &block, &pane}) {
        FinishDbMesh(*m);
        db.meshes[m->name] = *m;
    }

    auto node = [&](const std::string& name, const CVector3& at, const CQuaternion& rotation) {
        DbNode n;
        n.name = name;
        n.meshName = name;
        n.position = at;
        n.rotation = rotation;
        db.nodes[name] = n;
    };
    node("room", {0, 0, 0}, {0, 0, 0, 1});
    node("pane", {0, 0, 0}, {0, 0, 0, 1});
    const float half = 0.5f * 0.5235988f; // 30 degrees about y
    node("block", {4, 2, 4}, {0, std::sin(half), 0, std::cos(half)});

    DbCamera camera;
    camera.name = "camera";
    camera.position = {0, 0, -8};
    camera.fieldOfView = 1.3264502f; // 76 degrees
    camera.nearPlane = 1.0f;
    camera.farPlane = 100.0f;
    db.cameras["camera"] = camera;
    return db;
}

// The loaded scene and one drawing pass of it; the device and the window belong to the caller.
class TestSceneRenderer {
  public:
    TestSceneRenderer() {
        renderer.batch = &VertexBatch;
        renderer.stateManager = &RenderStateManager;
    }

    // Writes the database as a file, reads it back and builds what the renderer draws.
    void LoadScene(const CSceneDb& source) {
        const std::vector<uint8_t> bytes = SavedBytes(source);
        ByteInput input(bytes);
        db.Load(input);
        FillMaterialLibraries(db, textures, materials, [](TextureRecord& record) {
            CPixelFormat format;
            format.FromId(PF_R5G6B5);
            record.surface.Initialize(8, 8, format, SURFACE_TEXTURE | SURFACE_MANAGED);
            CDirectDrawSurface& s = record.surface;
            const bool locked = LockImageIfNeeded(s, IMAGE_LOCK_WRITE);
            for (uint32_t y = 0; y < s.height; ++y) {
                auto* row = reinterpret_cast<uint16_t*>(s.Row(y));
                for (uint32_t x = 0; x < s.width; ++x)
                    row[x] = ((x / 4 + y / 4) % 2) ? 0xCE59 : 0x2A8A; // light grey, dark teal
            }
            UnlockLockedImage(s, locked);
        });
        // As the loaders do: insert an empty mesh, build it only when it is new.
        for (const auto& [name, record] : db.meshes) {
            auto [position, inserted] = meshes.Insert(name);
            if (inserted) BuildRenderMeshFromDb(record, position->second, materials, 2);
        }
        for (const auto& [name, n] : db.nodes)
            nodes[name] = std::make_unique<CTransform>(*RootTransform, n.position, n.rotation, n.scale);
        CCamera::SetFromDb(db.cameras.at("camera"), camera);
        SetUpViewCamera(camera, camera.farPlane);
        // Each loaded mesh at its node, drawn in name order.
        for (const auto& [name, mesh] : meshes)
            instances.push_back({name, nodes.at(name).get()});
    }

    void Unload() {
        instances.clear();
        meshes.Clear();
        nodes.clear();
        materials.Clear();
        textures.Clear();
    }

    // The per-mesh protocol for one instance.
    void DrawInstance(const CTransform& node, const CRenderMesh& mesh) {
        const RenderMeshView view = ViewOf(mesh);
        uint32_t flags = ProjectionFlags(camera.projectionKind) | RF_TRANSFORM | RF_BOX_TEST;
        renderer.Transform(camera, node, view, flags);
        if (!(renderer.commonCode & CODE_PLANES)) {
            renderer.BuildMaterialList(view);
            flags |= renderer.GenerateTexCoords(camera, node, view, flags);
            if (!(renderer.commonCode & CODE_PLANES)) renderer.Draw(camera, view, flags);
        }
        renderer.EndMesh();
        renderer.overrideMaterial = renderer.overrideTextureMaterial = nullptr;
        renderer.overrideMaterials = renderer.faceTextureMaterials = nullptr;
    }

    // One drawing pass of the named instances (all when empty) into the cleared back buffer.
    void RenderFrame(CDirectDrawWindow& window, const std::vector<std::string>& only = {}) {
        window.Clear(0xFF000000, false);
        RenderStateManager.ResetStates();
        VertexBatch.BeginScene();
        renderer.ClearFaceLists();
        RenderStateManager.SetFog(false, 0, 0.0f, 0.0f);
        for (const auto& [name, node] : instances) {
            if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
            DrawInstance(*node, *meshes.Find(name));
        }
        renderer.DrawDeferred();
        VertexBatch.Flush();
        DirectXRegistry.device->EndScene();
    }

    CSceneDb db;
    TextureLibrary textures;
    MaterialLibrary materials;
    MeshLibrary meshes;
    std::map<std::string, std::unique_ptr<CTransform>> nodes;
    std::vector<std::pair<std::string, CTransform*>> instances;
    CCamera camera;
    CMeshRenderer renderer{2048, 2048, 16};
};

// Opens the 640 x 480 game window with its 3D device on the display driver's "Direct3D HAL" and sets
// up the render states; false when the devices are missing.
inline bool OpenSceneWindow(CDirectDrawWindow& window, int width, int height) {
    if (!SelectDevices("display", "Direct3D HAL")) return false;
    window.Open(static_cast<uint32_t>(width), static_cast<uint32_t>(height), PixelFormatFromId(136), DDW_3D,
                BestDepthFormat(), "Brask");
    if (!DirectXRegistry.device || !DirectXRegistry.backBuffer) return false;
    RenderStateManager.Setup();
    return true;
}

// Resets the layers the scene uses (start-up store, DirectX objects, window and display layers).
inline void ResetSceneLayers() {
    EngineStartup();
    {
        DirectXRegistryUse use;
        ReleaseAllDirectX();
    }
    platform::ResetWindowLayer();
    platform::ResetDisplayConfiguration();
    platform::SetNullDesktop(1024, 768, platform::WindowRect{0, 0, 1024, 768});
}

} // namespace Zarngen::test
