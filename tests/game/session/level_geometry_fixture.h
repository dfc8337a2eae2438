// A level collision index built in code (meshes from the show's mesh
// builder) and characters with a root bone, an arm bone and a box body.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "engine/core/transform.h"
#include "engine/render/mesh_part.h"
#include "engine/scene/box_tree.h"
#include "game/data/level_scene.h"
#include "game/data/level_scene_build.h"
#include "game/session/hero_feet.h"
#include "game/session/movement.h"
#include "game/session/ray_queries.h"
#include "tests/game/session/character_fixture.h"
#include "tools/show/mesh_builder.h"

namespace brask_test {

using Zarngen::CQuaternion;
using Zarngen::CVector3;

inline Zarngen::DbMesh BoxMesh(const std::string& name, const CVector3& lo, const CVector3& hi) {
    BraskShow::MeshBuilder builder(name);
    builder.Box(lo, hi, builder.Material("wall"), 100.0f);
    return builder.Finish();
}

// One quad facing along the normal.
inline Zarngen::DbMesh QuadMesh(const std::string& name, const CVector3 (&p)[4], const CVector3& normal) {
    BraskShow::MeshBuilder builder(name);
    builder.PlanarQuad(p, normal, builder.Material("wall"), 100.0f);
    return builder.Finish();
}

inline float Dist(const CVector3& a, const CVector3& b) {
    CVector3 d;
    a.Sub(d, b);
    return std::sqrt(d.LengthSquared());
}

inline CVector3 WorldOf(const Zarngen::CTransform& node) {
    CVector3 p;
    return Zarngen::GetWorldPosition(p, node);
}

class LevelGeometryTest : public CharacterTest {
  protected:
    void SetUp() override {
        CharacterTest::SetUp();
        Brask::ReleaseLevel();
        Brask::ContactFaceList.clear();
        Brask::LeftLegBend = Brask::RightLegBend = 0.0f;
        Brask::RayHit = Brask::RayHitRecord{};
    }
    void TearDown() override {
        Brask::ContactFaceList.clear();
        Brask::ReleaseLevel();
        CharacterTest::TearDown();
    }

    // A collision instance of the mesh; call BuildIndex when all are added.
    Brask::CollisionPart& AddMesh(const Zarngen::DbMesh& source, const CVector3& at = {0, 0, 0},
                                  std::int32_t tag = Brask::TAG_COL | Brask::TAG_DISP, float scale = 1.0f,
                                  const CQuaternion& rotation = CQuaternion{}) {
        Brask::CollisionMesh& record = Brask::LevelCollisionMeshes.Insert(source.name).first->second;
        Zarngen::CRenderMesh::BuildFromDb(source, record.mesh, 1);
        record.bounds = source.bounds;
        Zarngen::BuildBoxTree(source, record.tree, Brask::LEVEL_TREE_LEAF);
        Brask::CollisionPart& part = Brask::LevelCollisionRoot.Append(
            Brask::CollisionPart(&record, Brask::LevelCollisionRoot, source.name, rotation, at, scale));
        part.tag = tag;
        return part;
    }
    void BuildIndex() {
        Brask::BuildInstanceBoxes(Brask::LevelCollisionRoot, Brask::LevelInstanceBoxes,
                                  Brask::LevelInstancePairs);
        Zarngen::BuildBoxTreeFromBoxes(Brask::LevelInstanceBoxes, Brask::LevelInstanceTree,
                                       Brask::LEVEL_TREE_LEAF);
    }
    // Every face of every instance into ContactFaceList, as a sweep near
    // them all would leave it.
    static void ContactAllFaces() {
        Brask::ContactFaceList.clear();
        for (const Brask::CollisionPair& pair : Brask::LevelInstancePairs)
            for (std::uint32_t f = 0; f < pair.instance->mesh->mesh.faceCount; ++f)
                Brask::ContactFaceList.push_back(
                    {pair.instance, static_cast<std::uint16_t>(f), pair.position});
    }
    // A floor whose top lies at y = 0 (y points down) over +-2000.
    void AddFloor() { AddMesh(BoxMesh("AA_FLOOR", {-2000, 0, -2000}, {2000, 20, 2000})); }

    // A living character at the position: bones "Bip01" (at the feet) and
    // "Arm"; a head mesh, then the body: a torso box 20 wide, 100 high and
    // 20 deep above the feet, and an arm box from x 12 to 50 carried by "Arm".
    Brask::Perso& MakeBodyCharacter(int slot, const CVector3& at, const char* name = "Body") {
        Brask::Perso& p = Brask::TabPerso[slot];
        p.Life = 100;
        std::snprintf(p.Name, sizeof p.Name, "%s", name);
        AddBone(p, "Bip01");
        AddBone(p, "Arm", &p.Root.parts.front(), {10.0f, -80.0f, 0.0f});
        BraskShow::MeshBuilder head("HEAD");
        head.Box({-5, -110, -5}, {5, -100, 5}, head.Material("skin"), 10.0f);
        BraskShow::MeshBuilder body("BODY");
        body.Box({-10, -100, -10}, {10, 0, 10}, body.Material("skin"), 10.0f);
        body.Box({12, -90, -5}, {50, -70, 5}, body.Material("skin"), 10.0f);
        Zarngen::DbMesh headDb = head.Finish();
        Zarngen::DbMesh bodyDb = body.Finish();
        bodyDb.boneNames = {"Bip01", "Arm"};
        for (const CVector3& v : bodyDb.positions)
            bodyDb.vertexBones.push_back(v.x > 11.0f ? 1 : 0);
        Zarngen::CRenderMesh& h = meshes.emplace_back();
        Zarngen::CRenderMesh::BuildFromDb(headDb, h, 3);
        Zarngen::CRenderMesh& b = meshes.emplace_back();
        Zarngen::CRenderMesh::BuildFromDb(bodyDb, b, 3);
        Zarngen::CMatrix3 identity;
        identity.SetIdentity();
        p.Second.Append(Zarngen::MeshPart(&h, p.Second, "HEAD", identity, {0, 0, 0}, 1.0f, 0));
        p.Second.Append(Zarngen::MeshPart(&b, p.Second, "BODY", identity, {0, 0, 0}, 1.0f, 0));
        Zarngen::BindModelMeshes(p.Second, p.Root);
        p.MeshCount = static_cast<int>(b.faceCount);
        for (auto& m : p.MeshMask)
            m = 1;
        Brask::SetPersoPosition(slot, at);
        return p;
    }

    std::deque<Zarngen::CRenderMesh> meshes;
};

} // namespace brask_test
