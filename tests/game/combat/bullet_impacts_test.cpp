// Bullet impacts: the damage falloff, the second form's friendly bullets,
// breaking objects, the sound tables by draw, and emitters and lights
// carried by bullets.
#include <cstring>

#include "game/combat/doors.h"
#include "game/combat/effect_support.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "tests/game/combat/bullet_fixture.h"

namespace brask_test {
namespace {

using Brask::TabBullet;

// The loss runs from 6 at the muzzle through 4 halfway to 2 at exactly the table's distance of
// 700, then is a flat 1 however far the bullet goes.
TEST_F(BulletTest, DamageFallsOffWithTheFlownDistance) {
    Brask::TabBulletDef[Brask::B_COLT].distance = 700.0f;
    struct Case {
        float flown;
        int lost;
    };
    const Case cases[] = {{0.0f, 6}, {350.0f, 4}, {700.0f, 2}, {701.0f, 1}, {5000.0f, 1}};
    // Each case gets a character in a fresh slot, so the life always starts at 100 and losses do
    // not add up across cases.
    int slot = 5;
    for (const Case& c : cases) {
        Brask::Perso& p = MakeZonedCharacter(slot, {0, 0, 500});
        const int b = Brask::SpawnBullet(-1, Brask::B_COLT, 5, Muzzle({0, 0, 0}));
        // The bullet is placed rather than flown: spawned at z 0, it is moved straight to c.flown,
        // which allows an exact 701, one unit past the limit.
        TabBullet[b].position = {0, 0, c.flown};
        // BulletHitsCharacter is given only the bullet, so the body and node must be aimed at
        // beforehand. Zone 12 cannot be cut, so a cut never mixes into the life lost.
        AimAt(slot, 12);
        Brask::BulletHitsCharacter(b);
        EXPECT_EQ(p.Life, 100 - c.lost) << c.flown;
        EXPECT_EQ(TabBullet[b].state, Brask::BULLET_FREE);
        ++slot;
    }
    EXPECT_EQ(Combat.sounds.size(), 5u); // a body-hit sound each
}

// A hit on the hero's side costs no life and does not stop the bullet, yet the victim still
// records who shot it.
TEST_F(BulletTest, TheSecondFormsBulletsPassThroughTheHeroSide) {
    MakeZonedCharacter(1, {0, 0, -500}, Brask::CLASS_ANGE);
    Brask::Perso& ally = MakeZonedCharacter(5, {0, 0, 500}, Brask::CLASS_HERO);
    const int b = Brask::SpawnBullet(1, Brask::B_COLT, 5, Muzzle({0, 0, 0}));
    AimAt(5, 12);
    Brask::BulletHitsCharacter(b);
    EXPECT_EQ(ally.Life, 100);
    EXPECT_EQ(ally.LastAttacker, 1);
    EXPECT_EQ(TabBullet[b].state, Brask::BULLET_FLYING);
    // The bullet goes on from the point of contact, not from where its step began.
    EXPECT_NEAR(TabBullet[b].position.z, Brask::RayHit.point.z, 1e-3f);
}

TEST_F(BulletTest, OnlyTheHeroBreaksObjects) {
    const int glass = AddWall("AA_GLASS", 100.0f, Brask::OBJ_BREAKABLE);
    // The collision part has its own tag beside the render part's flags, and the break must clear
    // both. The bit is set before BuildIndex runs.
    Brask::LevelCollisionRoot.parts[static_cast<std::size_t>(glass)].tag |= Brask::OBJ_BREAKABLE;
    BuildIndex();
    MakeZonedCharacter(5, {0, 0, -3000});
    // An opponent's shot leaves a hole.
    Brask::SpawnBullet(5, Brask::B_COLT, 0, Muzzle({0, 0, 5}));
    // Ten units a frame from z 5 gives 95 after nine frames and crosses the glass at 100 in the
    // tenth, so eleven leaves one to spare.
    Frames(11);
    EXPECT_EQ(UsedEmitters(1), 1);
    // Both low bits still set mean that the object is still there; the hero's shot below clears
    // them.
    EXPECT_EQ(Brask::LevelRenderRoot.parts[static_cast<std::size_t>(glass)].flags & 0x3u, 0x3u);
    // A stuck arrow, an effect and a light on the object go with it.
    Brask::TabBulletDef[Brask::B_FLECHE].lifeTime = 7.0f;
    // The three shots use x 0, 20 and -20, so that hole, arrow and breaking shot do not lie on one
    // spot.
    const int arrow = Brask::SpawnBullet(5, Brask::B_FLECHE, 0, Muzzle({20, 0, 5}));
    Frames(11);
    ASSERT_EQ(TabBullet[arrow].state, Brask::BULLET_STUCK);
    // Attach mode 3 takes the owner as a scene object index, here the glass. The loop at the end
    // looks for the same pair.
    const int light = Brask::SpawnRealTimeLight(1, 3, glass, nullptr, 5.0f, 1.0f, nullptr);
    // The hero's shot breaks it: no hole, nothing left on it.
    const int shot = Brask::SpawnBullet(0, Brask::B_COLT, 0, Muzzle({-20, 0, 5}));
    Frames(11);
    EXPECT_EQ(TabBullet[shot].state, Brask::BULLET_FREE);
    EXPECT_EQ(Brask::LevelRenderRoot.parts[static_cast<std::size_t>(glass)].flags & 0x3u, 0u);
    EXPECT_EQ(Brask::LevelCollisionRoot.parts[static_cast<std::size_t>(glass)].tag & 0x3, 0);
    EXPECT_EQ(TabBullet[arrow].state, Brask::BULLET_FREE);
    EXPECT_EQ(UsedEmitters(1), 0); // the old hole went with the object
    // A light may outlive the object as long as it no longer hangs on it, so the test looks for
    // the attachment and not for an empty table.
    for (const Brask::RealTimeLight& l : Brask::TabRealTimeLight)
        EXPECT_FALSE(l.state != Brask::LIGHT_FREE && l.attachMode == 3 && l.owner == glass);
    // A failed spawn would make the loop above pass without proving anything.
    EXPECT_GE(light, 0);
    // The next shot flies through.
    const int after = Brask::SpawnBullet(0, Brask::B_COLT, 0, Muzzle({0, 0, 5}));
    // Twenty frames carry the shot from z 5 to about 205, well beyond the broken glass at 100.
    Frames(20);
    EXPECT_EQ(TabBullet[after].state, Brask::BULLET_FLYING);
    EXPECT_GT(TabBullet[after].position.z, 150.0f);
}

// The first rows run through draws 0 to 5, the next through 0 to 3 and the arrow rows through 0 to
// 7. The top draw of each must still name a sample rather than run off the table.
TEST_F(BulletTest, SoundTablesByDrawIncludeTheMaximumDraw) {
    struct Case {
        int kind;
        int draw;
        const char* sample;
    };
    const Case cases[] = {
        {0, 0, "ImpactsBody/ARME_IMPVIA_01_BALLE_1"},     {0, 1, "ImpactsBody/ARME_IMPVIA_2_TRANCHOIR_1"},
        {2, 2, "ImpactsBody/ARME_IMPVIA_1_TRANCHOIR_1"},  {5, 3, "ImpactsBody/ARME_IMPVIA_02_BALLE_1"},
        {17, 4, "ImpactsBody/ARME_IMPVIA_1_TRANCHOIR_1"}, {17, 5, "ImpactsBody/ARME_IMPVIA_01_BALLE_1"},
        {1, 0, "ImpactsBody/ARME_IMPVIA_01_BALLE_1"},     {6, 1, "ImpactsBody/ARME_IMPVIA_02_BALLE_1"},
        {1, 2, "ImpactsBody/ARME_IMPVIA_01_BALLE_1"},     {6, 3, "ImpactsBody/ARME_IMPVIA_02_BALLE_1"},
        {50, 0, "ImpactsBody/ARME_EFGOR_01_FLECH_1"},     {50, 1, "ImpactsBody/ARME_IMPVIA_03_FLECH_1"},
        {50, 2, "ImpactsBody/ARME_IMPVIA_02_FLECH_1"},    {50, 3, "ImpactsBody/ARME_IMPVIA_01_FLECH_1"},
        {50, 4, "ImpactsBody/ARME_IMPVIA_02_FLECH_1"},    {50, 5, "ImpactsBody/ARME_EFGOR_01_FLECH_1"},
        {50, 6, "ImpactsBody/ARME_IMPVIA_03_FLECH_1"},    {50, 7, "ImpactsBody/ARME_IMPVIA_01_FLECH_1"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Brask::BodyImpactSample(c.kind, c.draw), c.sample) << c.kind << " draw " << c.draw;
    // A kind without a body sample gives null, so a caller has to check before using the name.
    EXPECT_EQ(Brask::BodyImpactSample(8, 0), nullptr);
    EXPECT_STREQ(Brask::WhistleSample(0), "weapons/ARME_SIFFLET_01_BALLE_1");
    EXPECT_STREQ(Brask::WhistleSample(4), "weapons/ARME_SIFFLET_05_BALLE_1");
    // Draw 5 repeats the whistle of draw 4 instead of asking for a sixth one.
    EXPECT_STREQ(Brask::WhistleSample(5), "weapons/ARME_SIFFLET_05_BALLE_1");

    // Kind 3 plays two sounds in one call, the whoosh first.
    Brask::PlayBodyImpactSound(3, {0, 0, 0});
    ASSERT_EQ(Combat.sounds.size(), 2u);
    EXPECT_EQ(Combat.sounds[0], "3D:Fx/EXPLO_WHOSH_1_GLOB_1");
    Brask::PlayBodyImpactSound(18, {0, 0, 0});
    EXPECT_EQ(Combat.sounds.back(), "3D:Fx/BIG_BADABOOM");
    Brask::PlayBodyImpactSound(4, {0, 0, 0});
    // Still three: kind 18 added one sound and kind 4 added none.
    EXPECT_EQ(Combat.sounds.size(), 3u);
}

// Both are spawned with the bullet's index as owner. Freeing the bullet must detach them, because
// its slot can be taken by another bullet that they would then follow.
TEST_F(BulletTest, EmittersAndLightsRideOnTheBulletAndStopWithIt) {
    const int b = Brask::SpawnBullet(-1, Brask::B_COLT, 0, Muzzle({0, 0, 0}));
    const int e = Brask::SpawnSfx(35, Brask::ATTACH_BULLET, b, "XX", nullptr, 3.0f, nullptr);
    const int l = Brask::SpawnRealTimeLight(1, Brask::ATTACH_BULLET, b, nullptr, 5.0f, 1.0f, nullptr);
    EXPECT_EQ(TabBullet[b].linkKind, Brask::BULLET_LINK_NONE); // the caller names the kind
    EXPECT_EQ(TabBullet[b].linkIndex, e);
    // Ten frames of ten units bring the bullet, and the emitter's node with it, to z 100.
    Frames(10);
    EXPECT_NEAR(WorldOf(Brask::TabSfx[e].node).z, 100.0f, 1e-2f);
    Brask::UpdateRealTimeLights();
    Brask::FreeBullet(b);
    EXPECT_EQ(TabBullet[b].linkIndex, -1);
    EXPECT_EQ(Brask::TabSfx[e].attachMode, 0); // stopped: no longer on the bullet
    EXPECT_EQ(Brask::TabSfx[e].owner, -1);
    // The light is not cut off with the bullet but left to fade, so its slot stays in use for a
    // while.
    EXPECT_EQ(Brask::TabRealTimeLight[l].state, Brask::LIGHT_FADING);
    EXPECT_EQ(Brask::BulletDisplayNode(b), nullptr);
}

} // namespace
} // namespace brask_test
