// The hero's aim laser: when it shows, its hit spot on a character and its transparent far end.
#include <gtest/gtest.h>

#include "game/session/hero_record.h"
#include "game/session/ray_queries.h"
#include "tests/game/view/entity_fixture.h"

namespace Brask {
namespace {

using Zarngen::CVector3;

// Draws the hero's aim beam from a prepared aim result and checks whether a segment appears and
// how its polygons are coloured. The fixture puts the hero in slot 0 and a target in slot 5, then
// writes an aim record that names slot 5 and its face 0, so no ray has to be cast. DrawHeroAimBeam
// reads that record together with the hero's form, weapon and animation. Its results are read from
// EntityCounts and from the mesh renderer's deferred polygons and vertices, which is why the face
// lists are cleared before and after each test.
class HeroAimBeamTest : public test::EntityPassTest {
  protected:
    void SetUp() override {
        EntityPassTest::SetUp();
        Zarngen::MeshRenderer.ClearFaceLists();
        CurrentHeroForm = 0;
        Perso& hero = Character(0, {0.0f, 0.0f, -500.0f});
        hero.DrawnWeapon = 1;
        hero.Anim = 0;
        // The ray queries hit the second mesh part of a body.
        Perso& target = Character(5, {0.0f, 0.0f, 0.0f});
        Zarngen::CMatrix3 identity;
        identity.SetIdentity();
        // Reuses the first part's mesh, so the hit face 0 set below refers to real geometry in the
        // second part.
        target.Second.parts.emplace_back(target.Second.parts.front().mesh, target.Second, "Hit", identity,
                                         CVector3{}, 1.0f, 0u);
        HeroRecord& aim = HeroRecords[0];
        aim.HitKind = RAY_CHARACTER;
        aim.HitSlot = 5;
        aim.HitFace = 0;
        aim.AimStart = CVector3{-20.0f, 0.0f, 60.0f};
        aim.AimEnd = CVector3{0.0f, 0.0f, 100.0f};
    }
    void TearDown() override {
        // The hero records are global; a default record removes the aim at slot 5, which later
        // tests may not have filled.
        HeroRecords[0] = HeroRecord{};
        Zarngen::MeshRenderer.ClearFaceLists();
        EntityPassTest::TearDown();
    }
};

TEST_F(HeroAimBeamTest, ShowsOnlyForRuzeHoldingALaserWeaponWhileNotShooting) {
    struct Case {
        const char* name;
        int form;
        int weapon;
        int anim;
        int hitKind;
        int segments;
    };
    // The first row is the one that shows the beam. Each later row changes a single field of it,
    // so a failing row points to one condition.
    const Case cases[] = {
        {"aiming at a character", 0, 1, 0, RAY_CHARACTER, 1},
        {"the other form", 1, 1, 0, RAY_CHARACTER, 0},
        {"weapon 11", 0, 11, 0, RAY_CHARACTER, 0},
        {"no weapon", 0, -1, 0, RAY_CHARACTER, 0},
        {"shooting", 0, 1, 6, RAY_CHARACTER, 0},
        {"nothing hit", 0, 1, 0, RAY_NONE, 0},
    };
    for (const Case& c : cases) {
        // The segment count adds up over draws; without this reset the 1 from the first row would
        // carry into the rows that expect 0.
        EntityCounts = {};
        CurrentHeroForm = c.form;
        TabPerso[0].DrawnWeapon = c.weapon;
        TabPerso[0].Anim = c.anim;
        HeroRecords[0].HitKind = c.hitKind;
        DrawHeroAimBeam();
        EXPECT_EQ(EntityCounts.laserSegments, c.segments) << c.name;
    }
}

TEST_F(HeroAimBeamTest, CharacterHitEndsWithASmallSpotAndATransparentFarEnd) {
    DrawHeroAimBeam();
    EXPECT_EQ(EntityCounts.laserSegments, 1);
    EXPECT_EQ(EntityCounts.lastLaserSpot, 0.5f);
    const auto& polygons = Zarngen::MeshRenderer.deferredPolygons;
    const auto& vertices = Zarngen::MeshRenderer.deferredVertices;
    // The loop below indexes three vertices per polygon, so the counts are asserted rather than
    // just expected.
    ASSERT_EQ(polygons.Count(), 2u);
    for (std::size_t n = 0; n < polygons.Count(); ++n) {
        const Zarngen::DeferredPolygon& p = polygons[n];
        ASSERT_EQ(p.vertexCount, 3);
        // Diffuse is alpha, red, green, blue from the top byte down: the first vertex is pure red
        // with an alpha from 50 to 250, and the third is 0, fully transparent.
        const std::uint32_t bright = vertices[p.firstVertex].diffuse;
        EXPECT_EQ(bright & 0x00FFFFFFu, 0x00FF0000u);
        EXPECT_GE(bright >> 24, 50u);
        EXPECT_LE(bright >> 24, 250u);
        EXPECT_EQ(vertices[p.firstVertex + 2].diffuse, 0u);
    }
    // The aim result itself is left as it was.
    EXPECT_EQ(HeroRecords[0].HitKind, RAY_CHARACTER);
    EXPECT_EQ(HeroRecords[0].AimEnd.z, 100.0f);
}

} // namespace
} // namespace Brask
