// The bullets pass: which kinds draw, the emitter trails along the path and the spinning models' alpha.
#include <gtest/gtest.h>

#include "game/combat/bullets.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/object_slots.h"
#include "game/data/weapon_defs.h"
#include "tests/game/view/entity_fixture.h"

namespace Brask {
namespace {

using Zarngen::CVector3;

class BulletPassTest : public test::EntityPassTest {
  protected:
    void SetUp() override {
        EntityPassTest::SetUp();
        ResetBullets();
        ResetAllSfxEmitters();
        Zarngen::MeshRenderer.ClearFaceLists();
    }
    void TearDown() override {
        ResetBullets();
        ResetAllSfxEmitters();
        Zarngen::MeshRenderer.ClearFaceLists();
        EntityPassTest::TearDown();
    }
    // A bullet of the kind in the state that moved from 100 ahead by the distance along z.
    static Bullet& Shot(int kind, int state, float moved) {
        Bullet& b = TabBullet[0];
        b.kind = kind;
        b.state = state;
        b.origin = CVector3{0.0f, 0.0f, 50.0f};
        b.last = CVector3{0.0f, 0.0f, 100.0f};
        b.position = CVector3{0.0f, 0.0f, 100.0f + moved};
        return b;
    }
};

TEST_F(BulletPassTest, KindsDrawOrNot) {
    struct Case {
        int kind;
        int state;
        int drawn;
    };
    const Case cases[] = {{1, 1, 1}, {2, 2, 1},  {3, 2, 1},  {4, 2, 0},  {9, 2, 0}, {16, 2, 0},
                          {7, 2, 1}, {13, 1, 1}, {13, 2, 0}, {17, 2, 1}, {0, 0, 0}};
    for (const Case& c : cases) {
        ResetBullets();
        EntityCounts = {};
        Shot(c.kind, c.state, 0.0f);
        DrawBullets();
        EXPECT_EQ(EntityCounts.bulletsDrawn, c.drawn) << "kind " << c.kind << " state " << c.state;
    }
}

TEST_F(BulletPassTest, TrailsSpawnOneEmitterPerStepAndAtMost64) {
    struct Case {
        int kind;
        float moved;
        int emitters;
    };
    const Case cases[] = {{1, 14.9f, 0},  {1, 15.0f, 1},     {1, 30.0f, 2},     {13, 19.9f, 0},
                          {13, 40.0f, 2}, {1, 10000.0f, 64}, {13, 10000.0f, 64}};
    for (const Case& c : cases) {
        ResetBullets();
        ResetAllSfxEmitters();
        EntityCounts = {};
        Shot(c.kind, BULLET_STUCK, c.moved);
        DrawBullets();
        EXPECT_EQ(EntityCounts.trailEmitters, c.emitters) << "kind " << c.kind << " moved " << c.moved;
    }
}

TEST_F(BulletPassTest, AFiredBulletFliesInStateTwo) {
    // State 2 is the combat module's flying state: a flying kind-1 bullet draws the model trail (no
    // emitters), a flying kind-13 bullet draws nothing; stuck (state 1) they spawn emitter trails.
    Zarngen::CTransform muzzle;
    muzzle.SetPosition(*Zarngen::RootTransform, CVector3{0.0f, 0.0f, 100.0f});
    struct Case {
        int kind;
        int drawn;
    };
    for (const Case& c : {Case{1, 1}, Case{13, 0}}) {
        ResetBullets();
        ResetAllSfxEmitters();
        EntityCounts = {};
        const int slot = SpawnBullet(-1, c.kind, 0, muzzle);
        ASSERT_GE(slot, 0);
        Bullet& b = TabBullet[slot];
        ASSERT_EQ(b.state, BULLET_FLYING);
        b.position = CVector3{0.0f, 0.0f, 160.0f}; // a frame of flight, four trail steps of kind 1
        DrawBullets();
        EXPECT_EQ(EntityCounts.bulletsDrawn, c.drawn) << "kind " << c.kind;
        EXPECT_EQ(EntityCounts.trailEmitters, 0) << "kind " << c.kind;
    }
}

TEST_F(BulletPassTest, SpinningModelOfAnOpaqueObjectIsDrawnAtFullAlpha) {
    TabBulletDef[7].modelSlot = 5;
    TabObject3D[5].transparency = 0.0f;
    Shot(7, BULLET_FLYING, 0.0f);
    DrawBullets();
    EXPECT_EQ(EntityCounts.lastBulletAlpha, 255);
    TabObject3D[5].transparency = 0.5f;
    DrawBullets();
    EXPECT_EQ(EntityCounts.lastBulletAlpha, 127);
    TabObject3D[5].transparency = 0.0f;
    TabBulletDef[7].modelSlot = -1;
}

} // namespace
} // namespace Brask
