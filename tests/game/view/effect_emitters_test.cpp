// The effect emitters in the picture: the drawer of each kind, the rooms and owners that show an
// emitter, the particle quads and the alphas of degenerate emitters.
#include <gtest/gtest.h>

#include <cstring>

#include "game/combat/sfx_emitters.h"
#include "game/data/sfx_defs.h"
#include "tests/game/view/entity_fixture.h"

namespace Brask {
namespace {

using Zarngen::CVector3;

class EffectEmittersTest : public test::EntityPassTest {
  protected:
    void SetUp() override {
        EntityPassTest::SetUp();
        ResetAllSfxEmitters();
        Zarngen::MeshRenderer.ClearFaceLists();
    }
    void TearDown() override {
        ResetAllSfxEmitters();
        Zarngen::MeshRenderer.ClearFaceLists();
        EntityPassTest::TearDown();
    }

    // An emitter of the kind in room AA, 100 units ahead, its life half gone.
    static SfxEmitter& Emitter(int n, int kind) {
        SfxEmitter& e = TabSfx[n];
        e.kind = kind;
        e.effect = 0;
        std::memcpy(e.room, "AA", 3);
        std::memcpy(e.room2, "..", 3);
        e.startTime = 0.0f;
        e.endTime = 2.0f;
        e.clock = 1.0f;
        e.opacityStart = 0.0f;
        e.opacityEnd = 1.0f;
        e.sizeStart = 10.0f;
        e.sizeEnd = 20.0f;
        e.tint = 0x80FF8040;
        e.node.SetPosition(*Zarngen::RootTransform, CVector3{0.0f, 0.0f, 100.0f});
        return e;
    }
    static Particle LiveParticle(const CVector3& at, float age = 0.0f) {
        Particle p;
        p.state = PARTICLE_ALIVE;
        p.position = at;
        p.age = age;
        return p;
    }
    static std::uint32_t LastVertexColour() {
        const auto& v = Zarngen::MeshRenderer.deferredVertices;
        return v.Empty() ? 0u : v[v.Count() - 1].diffuse;
    }
};

TEST_F(EffectEmittersTest, EachKindUsesItsDrawer) {
    struct Case {
        int kind;
        int draws;
    };
    const Case cases[] = {{1, 1}, {2, 0},  {3, 1},  {4, 0},  {5, 10}, {7, 2}, {8, 1},
                          {9, 0}, {10, 0}, {11, 1}, {12, 1}, {13, 1}, {14, 0}};
    for (const Case& c : cases) {
        ResetAllSfxEmitters();
        EntityCounts = {};
        Emitter(0, c.kind);
        DrawEffectEmitters("AA");
        EXPECT_EQ(EntityCounts.emitterDraws, c.draws) << "kind " << c.kind;
    }
}

TEST_F(EffectEmittersTest, SpritesCarryTheKindsAlpha) {
    // Kind 7 takes the interpolated transparency itself: 0.5 at mid-life gives 127.
    Emitter(0, 7);
    DrawEffectEmitters("AA");
    ASSERT_FALSE(Zarngen::MeshRenderer.deferredVertices.Empty());
    EXPECT_EQ(LastVertexColour(), 0x7FFF8040u);
    EXPECT_EQ(Zarngen::MeshRenderer.deferredPolygons.Count(), 2u);

    // An emitter without a time span (f = 1) and particles of no lifetime stay finite.
    ResetAllSfxEmitters();
    Zarngen::MeshRenderer.ClearFaceLists();
    SfxEmitter& e = Emitter(0, 7);
    e.endTime = e.startTime;
    DrawEffectEmitters("AA");
    EXPECT_EQ(LastVertexColour(), 0xFFFF8040u);

    ResetAllSfxEmitters();
    Zarngen::MeshRenderer.ClearFaceLists();
    SfxEmitter& cloud = Emitter(0, 6);
    cloud.life = cloud.lifeVariation = 0.0f;
    cloud.particles = {LiveParticle({0.0f, 0.0f, 100.0f}, 3.0f)};
    DrawEffectEmitters("AA");
    EXPECT_EQ(LastVertexColour(), 0xFFFF8040u); // rates 0: the start values

    EXPECT_EQ(SetColourAlpha(0x12345678, 0), 0x00345678u);
    EXPECT_EQ(SetColourAlpha(0x00345678, 255), 0xFF345678u);
}

TEST_F(EffectEmittersTest, RoomsAndOwnersDecideWhatShows) {
    struct Case {
        const char* name;
        const char* room;
        const char* room2;
        int attach;
        int owner;
        bool ownerActive;
        int draws;
    };
    const Case cases[] = {
        {"first room", "AA", "..", 0, -1, false, 1}, {"second room", "BB", "AA", 0, -1, false, 1},
        {"neither", "BB", "CC", 0, -1, false, 0},    {"owner active", "AA", "..", 2, 5, true, 1},
        {"owner gone", "AA", "..", 2, 5, false, 0},
    };
    for (const Case& c : cases) {
        ResetAllSfxEmitters();
        ResetCharacterTable();
        EntityCounts = {};
        SfxEmitter& e = Emitter(0, 1);
        std::memcpy(e.room, c.room, 3);
        std::memcpy(e.room2, c.room2, 3);
        e.attachMode = c.attach;
        e.owner = c.owner;
        if (c.ownerActive) Character(c.owner, {0.0f, 0.0f, 0.0f});
        DrawEffectEmitters("AA");
        EXPECT_EQ(EntityCounts.emitterDraws, c.draws) << c.name;
    }
}

TEST_F(EffectEmittersTest, ParticlesPickTheirQuadByCountAndDeadCloudsSkipTheTest) {
    SfxEmitter& e = Emitter(0, 6);
    e.life = 1.0f;
    e.rotationFlag = 1;
    // Seven particles, the second dead: counts 0, 2..6 draw (routines 0, 2, 3, 0, 1, 2).
    for (int n = 0; n < 7; ++n)
        e.particles.push_back(LiveParticle({static_cast<float>(n), 0.0f, 100.0f}));
    e.particles[1].state = PARTICLE_FREE;
    DrawEffectEmitters("AA");
    EXPECT_EQ(EntityCounts.particleQuads[0], 2);
    EXPECT_EQ(EntityCounts.particleQuads[1], 1);
    EXPECT_EQ(EntityCounts.particleQuads[2], 2);
    EXPECT_EQ(EntityCounts.particleQuads[3], 1);

    // Without the rotation flag every particle takes the plain quad.
    EntityCounts = {};
    e.rotationFlag = 0;
    DrawEffectEmitters("AA");
    EXPECT_EQ(EntityCounts.particleQuads[0], 6);

    // All dead: nothing drawn and no visibility test.
    EntityCounts = {};
    for (Particle& p : e.particles)
        p.state = PARTICLE_FREE;
    DrawEffectEmitters("AA");
    EXPECT_EQ(EntityCounts.particleVisibilityTests, 0);
    EXPECT_EQ(EntityCounts.particleQuads[0], 0);

    // A cloud behind the camera is tested and left out.
    e.particles = {LiveParticle({0.0f, 0.0f, -500.0f})};
    DrawEffectEmitters("AA");
    EXPECT_EQ(EntityCounts.particleVisibilityTests, 1);
    EXPECT_EQ(EntityCounts.particleQuads[0], 0);
}

} // namespace
} // namespace Brask
