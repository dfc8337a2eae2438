// Mirrors at the limits: the aim laser caught between two facing mirrors stops after five segments,
// and a mirror running off the view's edge is reflected inside the view only.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/box_tree.h"
#include "game/data/level_scene.h"
#include "game/data/level_scene_build.h"
#include "game/data/obj_anims.h"
#include "game/session/hero_record.h"
#include "game/session/ray_queries.h"
#include "game/view/room_portals.h"
#include "game/view/scene_passes.h"
#include "tests/game/view/entity_fixture.h"
#include "tools/show/mesh_builder.h"

namespace Brask {
namespace {

using Zarngen::CVector3;

// Drives two effects to their limits: the aim beam bouncing between glasses, and a mirror cut by
// the side of the view. The laser tests build a small collision level, index it, write the hero's
// aim record by hand and count the segments drawn. The mirror test puts a large glass partly out
// of view, runs the mirror pass and reads the rectangle whose depth was cleared. Level data, hero
// record, mirror list and counters are globals, so they are reset around each test and between
// cases.
class LaserMirrorsTest : public test::EntityPassTest {
  protected:
    void SetUp() override {
        EntityPassTest::SetUp();
        ReleaseLevel();
        Zarngen::MeshRenderer.ClearFaceLists();
        CurrentHeroForm = 0;
        Perso& hero = Character(0, {0.0f, 0.0f, -500.0f});
        hero.DrawnWeapon = 1;
        hero.Anim = 0;
    }
    void TearDown() override {
        // The aim and ray records are globals; reset, they leave no hit on a glass that is about
        // to be released.
        HeroRecords[0] = HeroRecord{};
        RayHit = RayHitRecord{};
        ReleaseLevel();
        Zarngen::MeshRenderer.ClearFaceLists();
        EntityPassTest::TearDown();
    }
    // A 200 x 200 collision quad in the plane z = at facing along the normal's z, tagged as given.
    static void AddGlass(const char* name, float at, float facing, std::int32_t tag) {
        BraskShow::MeshBuilder builder(name);
        const CVector3 quad[4] = {{-100, -100, at}, {100, -100, at}, {100, 100, at}, {-100, 100, at}};
        builder.PlanarQuad(quad, CVector3{0, 0, facing}, builder.Material("glass"), 100.0f);
        const Zarngen::DbMesh source = builder.Finish();
        // The collision part below keeps a pointer to this record, so the record has to stay in
        // the level's table while the part is in use. The name is the key, which is why the two
        // glasses have different names.
        CollisionMesh& record = LevelCollisionMeshes.Insert(source.name).first->second;
        Zarngen::CRenderMesh::BuildFromDb(source, record.mesh, 1);
        record.bounds = source.bounds;
        Zarngen::BuildBoxTree(source, record.tree, LEVEL_TREE_LEAF);
        CollisionPart& part = LevelCollisionRoot.Append(CollisionPart(
            &record, LevelCollisionRoot, source.name, Zarngen::CQuaternion{}, CVector3{}, 1.0f));
        part.tag = tag;
    }
    // Call it after the last AddGlass. The boxes come from the parts present at that moment and
    // the tree comes from the boxes, so the order of the two steps matters too.
    static void BuildIndex() {
        BuildInstanceBoxes(LevelCollisionRoot, LevelInstanceBoxes, LevelInstancePairs);
        Zarngen::BuildBoxTreeFromBoxes(LevelInstanceBoxes, LevelInstanceTree, LEVEL_TREE_LEAF);
    }
    // The hero's aim: from the start onto the first glass (instance 0) at z = 500.
    static void AimAtFirstGlass(const CVector3& start) {
        HeroRecord& aim = HeroRecords[0];
        // This record stands in for a real ray query: slot 0 is the first glass added, and the end
        // point lies in its plane.
        aim.HitKind = RAY_LEVEL;
        aim.HitSlot = 0;
        aim.HitFace = 0;
        aim.AimStart = start;
        aim.AimEnd = CVector3{0.0f, 0.0f, 500.0f};
    }
};

TEST_F(LaserMirrorsTest, BeamBetweenTwoFacingMirrorsStopsAtFiveSegments) {
    constexpr std::int32_t kShown = static_cast<std::int32_t>(TAG_COL | TAG_DISP);
    constexpr std::int32_t kMirror = static_cast<std::int32_t>(TAG_COL | TAG_DISP | TAG_MIR);
    struct Case {
        const char* name;
        std::int32_t first, second;
        int segments;
    };
    // A beam ends at the first surface that is not a mirror. Two mirrors would go on for ever, so
    // the cap of 5 applies; a mirror and then a wall give 2 segments, and a wall at once gives 1.
    const Case cases[] = {
        {"two mirrors", kMirror, kMirror, 5},
        {"a mirror and a wall", kMirror, kShown, 2},
        {"a wall", kShown, kMirror, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the glasses of the previous case, whose names are used again here.
        ReleaseLevel();
        AddGlass("AA_GLS1", 500.0f, 1.0f, c.first);
        AddGlass("AA_GLS2", 700.0f, -1.0f, c.second);
        BuildIndex();
        // Slightly slanted: each bounce drifts 10 units along x, still on the glass after five.
        AimAtFirstGlass(CVector3{5.0f, 0.0f, 600.0f});
        EntityCounts = {};
        Zarngen::MeshRenderer.ClearFaceLists();
        DrawHeroAimBeam();
        EXPECT_EQ(EntityCounts.laserSegments, c.segments);
        // Each segment leaves two deferred faces, so the cases expect 10, 4 and 2. The list was
        // cleared just before the draw, so nothing older is counted.
        EXPECT_EQ(Zarngen::MeshRenderer.deferredPolygons.Count(), static_cast<std::size_t>(2 * c.segments));
    }
}

// Sets up one mirror object for the edge test: a glass of 40 x 40 quads, a node without a mesh
// whose name shares the glass's first letters, and a single bone.
class MirrorEdgeTest : public test::EntityPassTest {
  protected:
    void SetUp() override {
        EntityPassTest::SetUp();
        ViewRect.Set(0, 0, 639, 479);
        Zarngen::CRenderMesh& mesh =
            meshes.emplace_back(Zarngen::test::QuadGridMesh(40, 40, 100.0f, {nullptr}));
        // One run holding all the vertices, to match the one bone added below.
        mesh.boneVertexCounts = {static_cast<std::uint16_t>(mesh.vertexCount)};
        Zarngen::CMatrix3 identity;
        identity.SetIdentity();
        mirror.meshes.parts.emplace_back(&mesh, mirror.meshes, "ABMI01", identity, CVector3{}, 1.0f, 0u);
        mirror.meshes.parts.emplace_back(nullptr, mirror.meshes, "ABMIroom", identity, CVector3{}, 1.0f, 0u);
        mirror.bones.parts.emplace_back(nullptr, mirror.bones, "bone", identity, CVector3{}, 1.0f, 0u);
        MirrorList.clear();
    }
    void TearDown() override {
        // The list holds the address of this fixture's mirror, so it must be empty before the
        // fixture goes.
        MirrorList.clear();
        MirrorVisibleObjects.clear();
        EntityPassTest::TearDown();
    }
    ObjAnim mirror;
};

TEST_F(MirrorEdgeTest, AMirrorRunningOffTheViewIsClippedToIt) {
    // The glass's node moved sideways: the reflected camera sees the glass across one edge of the view.
    for (float x : {-80.0f, -60.0f, 60.0f, 80.0f}) {
        SCOPED_TRACE(x);
        mirror.meshes.parts[0].SetPosition(*Zarngen::RootTransform, CVector3{x, 0.0f, 0.0f});
        EntityCounts = {};
        MirrorList.assign(1, {&mirror, TabCamera[1].clip});
        DrawMirrorPass();
        // Asserted, because without a drawn mirror the rectangle below would say nothing about
        // clipping.
        ASSERT_EQ(EntityCounts.mirrorsDrawn, 1);
        const Zarngen::ClipRect& clear = EntityCounts.lastMirrorDepthClear;
        EXPECT_GE(clear.left, 0);
        // The cleared rectangle excludes its right and bottom edges, so a view of 0 to 639 by 0 to
        // 479 allows up to 640 and 480.
        EXPECT_LE(clear.right, 640);
        EXPECT_GE(clear.top, 0);
        EXPECT_LE(clear.bottom, 480);
        EXPECT_LT(clear.left, clear.right);
        // Touching one side exactly shows that the glass really ran off the view and was cut
        // there, not merely that it fitted inside.
        EXPECT_TRUE(clear.left == 0 || clear.right == 640) << clear.left << " " << clear.right;
        // The camera's own rectangle is the view's again.
        EXPECT_EQ(RenderCamera->viewport.left, 0);
        // The viewport includes its last column, hence 639 here against 640 above.
        EXPECT_EQ(RenderCamera->viewport.right, 639);
    }
}

} // namespace
} // namespace Brask
