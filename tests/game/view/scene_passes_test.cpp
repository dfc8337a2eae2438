// The per-room passes on the recording device: which dropped items are drawn by state, room and
// type; mirrors left out of the main view's animated objects; the mirrors the walk lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "game/combat/dropped_items.h"
#include "game/data/definition_support.h"
#include "game/data/item_defs.h"
#include "game/data/obj_anims.h"
#include "game/view/scene_passes.h"
#include "tests/game/view/scene_fixture.h"

namespace Brask {
namespace {

using Zarngen::CMatrix3;
using Zarngen::CVector3;
using Zarngen::MeshPart;

class ScenePassesTest : public test::SceneTest {
  protected:
    // A loaded level left by an earlier test (a session one keeps its animated objects) would put
    // its parts ahead of the ones a test gives, so the tables start empty too.
    void SetUp() override {
        SceneTest::SetUp();
        ClearPassTables();
    }
    void TearDown() override {
        ClearPassTables();
        SceneTest::TearDown();
    }
    static void ClearPassTables() {
        ResetDroppedItems();
        for (ItemDef& def : TabItemDef)
            def.meshes.Clear();
        for (ObjAnim& object : TabObjAnim) {
            object.used = 0;
            object.state = 0;
            object.kind = OBJ_ANIM_PLAIN;
            ResetModelOwner(object.meshes, object.meshWord);
            ResetModelOwner(object.bones, object.boneWord);
            object.room[0] = 0;
        }
        ObjAnimCount = 0;
        MirrorList.clear();
        MirrorSeen = 0;
    }
    template <typename Owner> void GiveQuad(Owner& owner) {
        CMatrix3 identity;
        identity.SetIdentity();
        owner.Append(MeshPart(&mesh, owner, "quad", identity, CVector3{0.0f, 0.0f, 0.0f}, 1.0f, 0));
    }
    // The pass in a scene of its own; the quads drawn, told apart by their distance.
    template <typename Pass> std::vector<int> Drawn(const std::vector<float>& distances, Pass pass) {
        Zarngen::DirectXRegistry.device->ClearCalls();
        Zarngen::VertexBatch.BeginScene();
        Zarngen::RenderStateManager.ResetStates();
        pass();
        Zarngen::MeshRenderer.DrawDeferred();
        Zarngen::VertexBatch.Flush();
        EndDeviceScene();
        Zarngen::RenderStateManager.BeginFrame();
        return DrawnQuads(distances);
    }
    // An animated object of the kind in room AA whose quad stands at the distance.
    ObjAnim& Object(int n, ObjAnimKind kind, float distance) {
        ObjAnim& object = TabObjAnim[n];
        object.used = 1;
        object.kind = kind;
        std::strcpy(object.room, "AA");
        const CVector3 at{0.0f, 0.0f, distance - 10.0f};
        object.meshes.SetPosition(*Zarngen::RootTransform, at);
        object.bones.SetPosition(*Zarngen::RootTransform, at);
        GiveQuad(object.meshes);
        CMatrix3 identity;
        identity.SetIdentity();
        object.bones.Append(
            Zarngen::BonePart(nullptr, object.bones, "Root", identity, CVector3{0.0f, 0.0f, 0.0f}, 1.0f, 0));
        ObjAnimCount = std::max(ObjAnimCount, n + 1);
        return object;
    }
};

TEST_F(ScenePassesTest, DroppedItemsDrawnByStateRoomAndType) {
    GiveQuad(TabItemDef[5].meshes);
    struct Case {
        std::int32_t state;
        const char* room;
        std::int32_t item;
        bool drawn;
    };
    // Each item one quad further away: item n at 10 + 10 n.
    const Case cases[] = {
        {ITEM_FREE, "AA", 5, false}, {ITEM_FALLING, "AA", 5, true},
        {2, "AA", 5, true},          {ITEM_PICKED_UP, "AA", 5, false},
        {2, "AB", 5, false},         {2, "AA", -1, false},
        {2, "AAXX", 5, true},
    };
    std::vector<float> distances;
    std::vector<int> expected;
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        DroppedItem& item = TabItems[n];
        item.state = cases[n].state;
        std::memcpy(item.room, cases[n].room, 2);
        item.item = cases[n].item;
        const float distance = 10.0f + 10.0f * static_cast<float>(n);
        item.position = CVector3{0.0f, 0.0f, distance - 10.0f};
        item.floorY = 0.0f;
        distances.push_back(distance);
        if (cases[n].drawn) expected.push_back(static_cast<int>(n));
    }
    EXPECT_EQ(Drawn(distances, [] { DrawDroppedItems("AA"); }), expected);
}

TEST_F(ScenePassesTest, MirrorsOnlyInsideAMirrorViewAndOnlyOfTheRoom) {
    Object(0, OBJ_ANIM_PLAIN, 10.0f);
    Object(1, OBJ_ANIM_MIRROR, 20.0f);
    Object(2, OBJ_ANIM_WATER, 40.0f);
    std::strcpy(Object(3, OBJ_ANIM_PLAIN, 80.0f).room, "BB");
    const std::vector<float> distances = {10.0f, 20.0f, 40.0f, 80.0f};
    EXPECT_EQ(Drawn(distances, [] { DrawAnimatedObjects(0, "AA"); }), (std::vector<int>{0, 2}));
    EXPECT_EQ(Drawn(distances, [] { DrawAnimatedObjects(1, "AA"); }), (std::vector<int>{0, 1, 2}));

    // The walk lists the room's mirror with the rectangle it is seen through.
    RenderCamera->SetViewport(test::Rect(100, 120, 500, 400));
    CollectVisibleMirrors("BB");
    EXPECT_EQ(MirrorSeen, 0);
    CollectVisibleMirrors("AA");
    ASSERT_EQ(MirrorList.size(), 1u);
    EXPECT_EQ(MirrorList[0].object, &TabObjAnim[1]);
    EXPECT_TRUE(test::Same(MirrorList[0].rect, test::Rect(100, 120, 500, 400)));
    EXPECT_EQ(MirrorSeen, 1);
}

// An animated object on a chain of two bones, the second under the first: both runs of the mesh
// follow the chain when the first bone moves, so the quads keep their distance in the view.
TEST_F(ScenePassesTest, AnimatedObjectOnANestedChainKeepsItsShape) {
    CMatrix3 identity;
    identity.SetIdentity();
    Zarngen::CRenderMesh skin = Zarngen::test::QuadGridMesh(2, 1, 50.0f, {nullptr});
    ObjAnim& object = TabObjAnim[0];
    object.used = 1;
    object.kind = OBJ_ANIM_PLAIN;
    std::strcpy(object.room, "AA");
    object.meshes.Append(
        MeshPart(&skin, object.meshes, "skin", identity, CVector3{0.0f, 0.0f, 0.0f}, 1.0f, 0));
    object.bones.Append(Zarngen::BonePart(nullptr, object.bones, "A", identity, CVector3{-1, 0, 0}, 1.0f, 1));
    object.bones.Append(
        Zarngen::BonePart(nullptr, object.bones.parts[0], "B", identity, CVector3{2, 0, 0}, 1.0f, 1));
    ObjAnimCount = 1;
    skin.boneNames = {"A", "B"};
    skin.vertexBones.assign(skin.vertexCount, 0);
    for (std::uint32_t i = skin.vertexCount / 2; i < skin.vertexCount; ++i)
        skin.vertexBones[i] = 1;
    Zarngen::BindModelMeshes(object.meshes, object.bones);

    const auto span = [&] {
        const Zarngen::ViewVertex& a = Zarngen::MeshRenderer.viewVertices[0];
        const Zarngen::ViewVertex& b = Zarngen::MeshRenderer.viewVertices[skin.vertexCount - 1];
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    Drawn({}, [] { DrawAnimatedObjects(0, "AA"); });
    const float rest = span();
    object.bones.parts[0].SetPosition(object.bones, CVector3{-1, 4, 0});
    Drawn({}, [] { DrawAnimatedObjects(0, "AA"); });
    EXPECT_NEAR(span(), rest, 0.01f * rest);
    object.meshes.Clear();
}

} // namespace
} // namespace Brask
