// The null display with camera 1 looking along +z from the origin, and characters whose body is a
// grid of quads carried by one bone.
#pragma once

#include <cstring>
#include <list>

#include "engine/core/direct3d.h"
#include "engine/core/matrix3.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "frontend/menu/option_flags.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/view/cameras.h"
#include "game/view/entity_passes.h"
#include "game/view/scene_drawing.h"
#include "game/view/view_rows.h"
#include "game/view/views.h"
#include "tests/engine/render/instance_mesh.h"
#include "tests/engine/render/pipeline_fixture.h"
#include "tests/game/view/display_fixture.h"

namespace Brask::test {

class EntityPassTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        Select();
        InitSceneRenderGlobals();
        ResetCameraTable();
        ResetViewTable();
        ResetCharacterTable();
        OptionFlags = 0;
        Zarngen::test::SetUpViewCamera(TabCamera[1].camera, 5000.0f);
        Zarngen::ClipRect whole;
        TabCamera[1].clip = whole.Set(0, 0, 639, 479);
        std::memcpy(TabCamera[1].room, "AA", 3);
        RenderCameraRecord = &TabCamera[1];
        RenderCamera = &TabCamera[1].camera;
        Zarngen::CDirect3DViewport::Viewport(whole);
        EntityCounts = {};
    }
    void TearDown() override {
        // Faces still deferred point at this test's materials.
        Zarngen::MeshRenderer.ClearFaceLists();
        ResetCharacterTable();
        ResetCameraTable();
        ResetViewTable();
        OptionFlags = 0;
        EntityCounts = {};
        DisplayTest::TearDown();
    }

    // A living, visible character of room AA whose body (quadsX x quadsY quads, 100 units ahead of
    // its bone) sits at the position.
    Perso& Character(int slot, const Zarngen::CVector3& position, int quadsX = 2, int quadsY = 1) {
        Zarngen::CRenderMesh& mesh =
            meshes.emplace_back(Zarngen::test::QuadGridMesh(quadsX, quadsY, 100.0f, {nullptr}));
        mesh.boneVertexCounts = {static_cast<std::uint16_t>(mesh.vertexCount)};
        Perso& p = TabPerso[slot];
        p.Life = 10;
        p.Flags |= F_VISIBLE;
        std::memcpy(p.Room, "AA", 3);
        p.Pos = position;
        p.Effect = -1;
        p.DefaultWeapon = -1;
        p.Root.SetPosition(*Zarngen::RootTransform, position);
        Zarngen::CMatrix3 identity;
        identity.SetIdentity();
        p.Root.Clear();
        p.Second.Clear();
        p.Root.parts.emplace_back(nullptr, p.Root, "bone", identity, Zarngen::CVector3{}, 1.0f, 0u);
        p.Second.parts.emplace_back(&mesh, p.Second, "Body", identity, Zarngen::CVector3{}, 1.0f, 0u);
        return p;
    }

    std::list<Zarngen::CRenderMesh> meshes;
};

} // namespace Brask::test
