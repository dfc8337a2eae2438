// The null display with the recording device, one view camera 10 units behind a unit quad, and the
// room tables emptied around each test; nodes, portals and the draws they gave.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/direct3d.h"
#include "engine/core/matrix3.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_part.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/screen_rect.h"
#include "frontend/menu/option_flags.h"
#include "game/combat/real_time_lights.h"
#include "game/data/level_scene.h"
#include "game/session/game_session.h"
#include "game/view/camera_noise.h"
#include "game/view/cameras.h"
#include "game/view/room_portals.h"
#include "game/view/scene_drawing.h"
#include "game/view/views.h"
#include "platform/display/display_config.h"
#include "platform/display/draw3d.h"
#include "tests/engine/render/instance_mesh.h"
#include "tests/game/view/display_fixture.h"

namespace Brask::test {

inline Zarngen::ClipRect Rect(int left, int top, int right, int bottom) {
    Zarngen::ClipRect r;
    return r.Set(left, top, right, bottom);
}
inline bool Same(const Zarngen::ClipRect& a, const Zarngen::ClipRect& b) {
    return a.top == b.top && a.bottom == b.bottom && a.left == b.left && a.right == b.right;
}

using Zarngen::CDirect3DViewport;
using Zarngen::ClipRect;
using Zarngen::CVector3;
using Zarngen::MeshPart;
using K = platform::DeviceCallKind;

class SceneTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        platform::DisplayConfiguration().recordDeviceCalls = true;
        Select();
        InitSceneRenderGlobals();
        ResetCameraTable();
        ResetViewTable();
        OptionFlags = 0;
        FrameCounter = 0;
        ClearTables();
        // Lights left by an earlier test would add light passes to every draw, and faces it left
        // deferred would point at materials gone with it.
        ResetRealTimeLightTable();
        Zarngen::MeshRenderer.ClearFaceLists();
        Zarngen::test::SetUpViewCamera(TabCamera[1].camera, 5000.0f);
        TabCamera[1].clip = Rect(0, 0, 639, 479);
        std::memcpy(TabCamera[1].room, "AA", 3);
        RenderCameraRecord = &TabCamera[1];
        RenderCamera = &TabCamera[1].camera;
        CDirect3DViewport::Viewport(Rect(0, 0, 639, 479));
        mesh = Zarngen::test::QuadGridMesh(1, 1, 10.0f, {nullptr});
        ResetGlobalTagString();
    }
    void TearDown() override {
        ClearTables();
        ResetCameraTable();
        ResetViewTable();
        ResetEarthquake();
        OptionFlags = 0;
        DisplayTest::TearDown();
    }
    static void ClearTables() {
        RoomTable.clear();
        PortalTable.clear();
        RoomObjects.clear();
        RoomPortalObjects.clear();
        VisitedRooms.clear();
        VisibleObjects.clear();
    }

    // A node carrying the unit quad 10 units ahead, moved by the offset.
    MeshPart& Node(const std::string& name, const CVector3& offset, std::uint32_t tag = TAG_DISP) {
        Zarngen::CMatrix3 identity;
        identity.SetIdentity();
        return nodes.emplace_back(&mesh, owner, name, identity, offset, 1.0f, tag);
    }
    // A portal of room a into room b (both ways) carried by a node at the offset.
    void Portal(const std::string& name, const std::string& a, const std::string& b, const CVector3& offset,
                int open = 1) {
        RoomTable[a].links[name] = b;
        RoomTable[b].links[name] = a;
        PortalTable[name] = {&Node(name, offset), open};
    }
    ClipRect ScreenOf(const MeshPart& node) {
        Zarngen::ClipResult r;
        Zarngen::ComputeInstanceScreenRect(r, *RenderCamera, node, MeshBox(*node.mesh));
        return r;
    }
    std::vector<std::string> Visited() {
        std::vector<std::string> out;
        for (const auto& e : VisitedRooms)
            out.push_back(e.room);
        return out;
    }
    int CountCalls(K kind) {
        int n = 0;
        for (const platform::DeviceCall& c : Zarngen::DirectXRegistry.device->Calls())
            if (c.kind == kind) ++n;
        return n;
    }
    int CountState(std::uint32_t state, std::uint32_t value) {
        int n = 0;
        for (const platform::DeviceCall& c : Zarngen::DirectXRegistry.device->Calls())
            if (c.kind == K::SetRenderState && c.a == state && c.b == value) ++n;
        return n;
    }

    // The nodes drawn since the calls were last cleared, one entry per two triangles (one quad),
    // each told apart by its depth: the index into the distances of the quads along the view.
    std::vector<int> DrawnQuads(const std::vector<float>& distances) {
        std::vector<int> out;
        int triangles = 0;
        for (const platform::DeviceCall& c : Zarngen::DirectXRegistry.device->Calls()) {
            if (c.kind != K::DrawPrimitive) continue;
            for (std::size_t at = 0; at + 3 * platform::VertexSize <= c.data.size();
                 at += 3 * platform::VertexSize) {
                float rhw = 0.0f;
                std::memcpy(&rhw, c.data.data() + at + 12, sizeof rhw);
                int best = -1;
                float error = 0.0f;
                for (std::size_t n = 0; n < distances.size(); ++n) {
                    const float e = std::fabs(rhw * distances[n] - 1.0f);
                    if (best < 0 || e < error) best = static_cast<int>(n), error = e;
                }
                if (++triangles % 2 == 0) out.push_back(best);
            }
        }
        return out;
    }

    Zarngen::CRenderMesh mesh;
    Zarngen::MeshOwner owner;
    std::deque<MeshPart> nodes;
};

} // namespace Brask::test
