// The bullet table: spawning and the full table, the saved image, flight,
// the fuse, ricochets, bouncing grenades, guidance and crossed cameras.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/combat/effect_support.h"
#include "tests/game/combat/bullet_fixture.h"

namespace brask_test {
namespace {

using Brask::TabBullet;

// FireBullet takes no damage argument: the hero's shot is scaled when fired, 5 times 3 at
// difficulty 0, while the enemy's keeps its plain 5. Scaled here, the enemy's would already read
// 2.
TEST_F(BulletTest, FiringScalesHeroSideDamageAndSpawnsFromTheNode) {
    Brask::SetDifficultyFactors(0);
    MakeZonedCharacter(5, {0, 0, 3000}, 1);
    const int hero = Brask::FireBullet(0, Brask::B_COLT, Muzzle({1, 2, 3}));
    const int enemy = Brask::FireBullet(5, Brask::B_COLT, Muzzle({1, 2, 3}));
    // Slots are handed out from the lowest free one. These are asserts because both results index
    // the table below.
    ASSERT_EQ(hero, 0);
    ASSERT_EQ(enemy, 1);
    EXPECT_EQ(TabBullet[hero].damage, 15);
    EXPECT_EQ(TabBullet[enemy].damage, 5); // 0 asks for B_HIT, unscaled
    const Brask::Bullet& b = TabBullet[hero];
    EXPECT_EQ(b.state, Brask::BULLET_FLYING);
    EXPECT_EQ(b.owner, 0);
    // Owner and shooter start out equal; a ricochet later clears the first and keeps the second.
    EXPECT_EQ(b.shooter, 0);
    EXPECT_EQ(b.linkIndex, -1);
    EXPECT_FLOAT_EQ(b.life, 10.0f);
    EXPECT_FLOAT_EQ(b.origin.z, 3.0f);
    EXPECT_NEAR(b.velocity.z, 1000.0f, 1e-3f);
}

// Spawning returns -1 when no slot is free, and Explosion has to cope with that for its debris.
// Taking the failure for slot 0 would tie an emitter to a bullet that has nothing to do with the
// blast.
TEST_F(BulletTest, AFullTableGivesMinusOneAndAnExplosionLinksNothingToBulletZero) {
    for (int i = 0; i < Brask::MAX_BULLETS; ++i)
        ASSERT_EQ(Brask::SpawnBullet(-1, Brask::B_COLT, 0, Muzzle({0, 0, 0})), i);
    EXPECT_EQ(Brask::SpawnBullet(-1, Brask::B_COLT, 0, Muzzle({0, 0, 0})), -1);
    EXPECT_EQ(Brask::FireBullet(0, Brask::B_COLT, Muzzle({0, 0, 0})), -1);
    Brask::Explosion(0, Muzzle({0, 0, 0}), 1);
    EXPECT_EQ(TabBullet[0].linkKind, Brask::BULLET_LINK_NONE);
    // Effect 35 belongs to the debris, so without debris there is none; effect 36 does not need a
    // bullet and still starts.
    EXPECT_EQ(UsedEmitters(35), 0);
    EXPECT_EQ(UsedEmitters(36), 1);
}

// The step runs on a local bullet outside the table, with simple numbers on each axis: drag on x,
// gravity on y and an outside force on z.
TEST_F(BulletTest, BallisticStepMovesWithTheOldVelocity) {
    Brask::Bullet b;
    b.ballistic = {0, 0, 0};
    b.velocity = {10, 0, 0};
    b.gravity = {0, 100, 0};
    b.drag = {1, 0, 0};
    b.force = {0, 0, 4};
    b.mass = 2.0f;
    Brask::StepBallisticBullet(b, 0.5f);
    // Half a second at the old 10 gives 5. Had the velocity been updated first, x would be 3.75
    // and y already 25.
    EXPECT_FLOAT_EQ(b.ballistic.x, 5.0f);
    EXPECT_FLOAT_EQ(b.ballistic.y, 0.0f);
    // force (-10, 200, 4) / 2 over 0.5 s
    EXPECT_FLOAT_EQ(b.velocity.x, 7.5f);
    // Gravity is multiplied by the mass and then divided by it, so the gain is 100 times 0.5
    // whatever the mass.
    EXPECT_FLOAT_EQ(b.velocity.y, 50.0f);
    EXPECT_FLOAT_EQ(b.velocity.z, 1.0f);
}

// Two separate limits end a flight, and each half of the test keeps the other limit out of reach.
TEST_F(BulletTest, StraightFlightEndsAtTheMaximumDistanceOrTheLife) {
    Brask::TabBulletDef[Brask::B_COLT].maxDistance = 95.0f;
    const int slot = Brask::SpawnBullet(-1, Brask::B_COLT, 0, Muzzle({0, 0, 0}));
    // Nine frames reach 90, inside the limit of 95; the tenth would reach 100 and frees the
    // bullet.
    Frames(9);
    EXPECT_NEAR(TabBullet[slot].position.z, 90.0f, 1e-3f);
    Frames(1);
    EXPECT_EQ(TabBullet[slot].state, Brask::BULLET_FREE);

    // At speed 0 the distance never grows, so only the life of 10 seconds can end this one. With
    // one-second frames that is the tenth.
    Brask::TabBulletDef[Brask::B_COLT].speed = 0.0f;
    const int still = Brask::SpawnBullet(-1, Brask::B_COLT, 0, Muzzle({0, 0, 0}));
    Brask::FrameTime = 1.0;
    Frames(9);
    EXPECT_EQ(TabBullet[still].state, Brask::BULLET_FLYING);
    Frames(1);
    EXPECT_EQ(TabBullet[still].state, Brask::BULLET_FREE);
}

// The arrow's lifeTime acts as a fuse here: the arrow stays in the wall until it runs out, then is
// freed with a whoosh and leaves a fire on the object.
TEST_F(BulletTest, AnArrowSticksSevenSecondsInAWallThenSetsItAlight) {
    const int wall = AddWall("AA_WALL", 100.0f);
    BuildIndex();
    Brask::TabBulletDef[Brask::B_FLECHE].lifeTime = 7.0f;
    const int slot = Brask::SpawnBullet(-1, Brask::B_FLECHE, 0, Muzzle({0, 0, 5}));
    Brask::FrameTime = 0.05;
    Frames(3);
    ASSERT_EQ(TabBullet[slot].state, Brask::BULLET_STUCK);
    EXPECT_EQ(TabBullet[slot].linkKind, Brask::BULLET_LINK_OBJECT);
    EXPECT_EQ(TabBullet[slot].linkIndex, wall);
    // The arrow is put on the wall's face at 100, not where its step would have ended.
    EXPECT_NEAR(TabBullet[slot].position.z, 100.0f, 1e-3f);
    Frames(135); // 6.75 s of fuse
    EXPECT_EQ(TabBullet[slot].state, Brask::BULLET_STUCK);
    EXPECT_FALSE(SoundPlayed("3D:Fx/EXPLO_WHOSH_1_GLOB_1"));
    // Together with the 135 frames before, this makes 141 frames or 7.05 seconds, just over the
    // fuse.
    Frames(6);
    EXPECT_EQ(TabBullet[slot].state, Brask::BULLET_FREE);
    EXPECT_TRUE(SoundPlayed("3D:Fx/EXPLO_WHOSH_1_GLOB_1"));
    int onWall = 0;
    // Counts the used emitters of effect 31 that hang on this very wall: mode 3 is a scene object
    // and the owner is its index.
    for (const Brask::SfxEmitter& e : Brask::TabSfx)
        onWall += e.kind != 0 && e.effect == 31 && e.attachMode == 3 && e.owner == wall;
    EXPECT_EQ(onWall, 1);
    EXPECT_EQ(UsedEmitters(1), 0); // no bullet hole for an arrow
}

// The arrow stores the body's slot and the name of the node it is in, so it can be placed again
// from the node's present position.
TEST_F(BulletTest, AnArrowInABodyFollowsTheNodeAndBurnsWhereTheBodyIsNow) {
    MakeZonedCharacter(5, {0, 0, 100});
    Brask::TabBulletDef[Brask::B_FLECHE].lifeTime = 1.0f;
    const int slot = Brask::SpawnBullet(-1, Brask::B_FLECHE, 0, Muzzle({0, -30, 0}));
    Frames(10);
    ASSERT_EQ(TabBullet[slot].state, Brask::BULLET_STUCK);
    EXPECT_EQ(TabBullet[slot].linkKind, Brask::BULLET_LINK_CHARACTER);
    EXPECT_EQ(TabBullet[slot].linkIndex, 5);
    EXPECT_STREQ(TabBullet[slot].stuckNode, "Z7");
    // Moving the body while the fuse runs separates the two possible places: a fire at the old
    // point of impact would be at x 0.
    Brask::SetPersoPosition(5, {300, 0, 100});
    Brask::FrameTime = 0.25;
    // Four quarter-second frames use up the fuse of one second.
    Frames(4);
    EXPECT_EQ(TabBullet[slot].state, Brask::BULLET_FREE);
    // A freed slot keeps its last position, which is why it can still be read here.
    EXPECT_NEAR(TabBullet[slot].position.x, 300.0f, 1e-2f);
    EXPECT_LT(Brask::TabPerso[5].Life, 100);
    EXPECT_TRUE(Brask::TabPerso[5].BurnState & Brask::BURN_BURNING);
}

// The bounce point becomes the new origin, so the distance limit counts again from there. Owner -1
// means that the bullet no longer belongs to a character, while the shooter still tells who fired
// it.
TEST_F(BulletTest, ARicochetRestartsTheDistanceClearsTheOwnerAndKeepsTheShooter) {
    AddWall("AA_WALL", 100.0f);
    BuildIndex();
    MakeZonedCharacter(5, {0, 0, 3000});
    const int slot = Brask::SpawnBullet(5, Brask::B_COLT_LIGHT, 0, Muzzle({0, 0, 5}));
    // The bounce is granted by hand after spawning; the wall uses up one of the two.
    TabBullet[slot].bounces = 2;
    Frames(11);
    const Brask::Bullet& b = TabBullet[slot];
    ASSERT_EQ(b.state, Brask::BULLET_FLYING);
    EXPECT_EQ(b.owner, -1);
    EXPECT_EQ(b.shooter, 5);
    EXPECT_EQ(b.bounces, 1);
    EXPECT_NEAR(b.origin.z, 100.0f, 1e-3f);
    EXPECT_LT(b.position.z, 100.0f); // flying back
    EXPECT_TRUE(SoundPlayed("mapped:weapons/Wiz"));
}

// Two facing surfaces at z 100 and -103 keep the grenade going back and forth. Each rebound leaves
// 40 percent of the speed, and the contact after the last permitted rebound explodes it.
TEST_F(BulletTest, AGrenadeBouncesFourTimesAtFortyPercentAndExplodesAtTheFifthContact) {
    AddWall("AA_FAR", 100.0f);
    AddBox("AA_NEAR", {-500, -500, -123}, {500, 500, -103});
    // back() names the box just added, so these two lines must come before another part is added,
    // and before the index is built.
    Brask::LevelRenderRoot.parts.back().flags |= Brask::TAG_DISP;
    Brask::LevelCollisionRoot.parts.back().tag |= Brask::TAG_DISP;
    BuildIndex();
    Brask::BulletDef& def = Brask::TabBulletDef[Brask::B_GRENADE];
    def.physics = 1;
    def.rebounds = 4;
    def.speed = 10000.0f;
    Brask::FrameTime = 0.001;
    const int slot = Brask::SpawnBullet(0, Brask::B_GRENADE, 0, Muzzle({0, 0, 5}));
    std::vector<float> speeds;
    // The explosion frees the slot and its debris may take it at once, so the loop also ends when
    // the kind changes. The slowest crossing, 203 units at speed 256, takes about 800 frames, well
    // inside the limit of 3000.
    for (int frame = 0; frame < 3000 && TabBullet[slot].kind == Brask::B_GRENADE &&
                        TabBullet[slot].state != Brask::BULLET_FREE;
         ++frame) {
        const int before = TabBullet[slot].bounces;
        Brask::UpdateBullets();
        // The counter changes in the frame of the rebound, so the speed is read before another
        // contact can alter it.
        if (TabBullet[slot].bounces != before)
            speeds.push_back(Zarngen::geometry::Length(TabBullet[slot].velocity));
    }
    ASSERT_EQ(speeds.size(), 4u);
    // The expected speeds are 4000, 1600, 640 and 256.
    for (std::size_t k = 0; k < speeds.size(); ++k)
        EXPECT_NEAR(speeds[k], 10000.0f * std::pow(0.4f, static_cast<float>(k + 1)), 1.0f) << k;
    int rebounds = 0;
    for (const std::string& s : Combat.sounds)
        rebounds += s == "mapped:weapons/GRENADE_REBON_0_ARMDAV_1";
    // The fifth contact plays the explosion and no rebound sound.
    EXPECT_EQ(rebounds, 4);
    EXPECT_TRUE(SoundPlayed("pitch:weapons/EXPLO_BOOM_06_GLOB_1"));
    int debris = 0;
    for (const Brask::Bullet& b : TabBullet)
        debris += b.state != Brask::BULLET_FREE && b.kind == Brask::B_FIREGUN_PHYS;
    // Each of the twenty pieces of debris carries one emitter of effect 35, so the two counts must
    // agree.
    EXPECT_EQ(debris, 20);
    EXPECT_EQ(UsedEmitters(35), 20);
    for (const Brask::Bullet& b : TabBullet)
        if (b.state != Brask::BULLET_FREE && b.kind == Brask::B_FIREGUN_PHYS) {
            // Spawning an emitter on a bullet leaves the link kind alone, so the explosion has to
            // set it itself.
            EXPECT_EQ(b.linkKind, Brask::BULLET_LINK_EMITTER);
        }
}

// A guided spell without a target flies straight until it is far enough out, then steers for its
// caster.
TEST_F(BulletTest, TheSecondSpellTurnsBackToVyraBeyondAThousandUnits) {
    Brask::Perso& vyra = MakeZonedCharacter(1, {0, 0, -500}, 9);
    vyra.Class = Brask::CLASS_ANGE;
    // The normal distance limit is moved out of the way, or it could end the flight before the
    // return is seen.
    Brask::TabBulletDef[Brask::B_SPELL_2].maxDistance = 100000.0f;
    const int slot = Brask::SpawnBullet(1, Brask::B_SPELL_2, 0, Muzzle({0, 0, 0}));
    TabBullet[slot].guided = 1;
    TabBullet[slot].guidedTarget = -1;
    Brask::FrameTime = 0.02;
    // At 900 units from the muzzle the spell is already 1400 from Vyra at z -500, so the thousand
    // is not measured from her.
    Frames(45); // 900 units out: still straight on
    EXPECT_NEAR(TabBullet[slot].position.x, 0.0f, 1e-3f);
    EXPECT_GT(TabBullet[slot].position.z, 800.0f);
    float farthest = 0.0f;
    // 200 frames at 20 units each leave 4000 units for the turn and the way back. The 1400 allows
    // for the curve of the turn past 1000.
    for (int i = 0; i < 200; ++i) {
        Brask::UpdateBullets();
        farthest = std::max(farthest, TabBullet[slot].position.z);
    }
    EXPECT_LT(farthest, 1400.0f);
    EXPECT_LT(TabBullet[slot].position.z, farthest - 200.0f); // on its way back
}

// At 100 units a frame the camera at z 250 lies in the middle of the step from 200 to 300, so a
// check of the end points alone would miss it.
TEST_F(BulletTest, ACrossedCameraIsDamagedAndTheBulletFliesOn) {
    Brask::CameraRecord& camera = Brask::TabCamera[20];
    camera.active = 1;
    camera.type = 0;
    camera.life = 12;
    camera.indestructible = 0;
    camera.Frame().SetPosition(*Zarngen::RootTransform, CVector3{10, 0, 250});
    Brask::TabBulletDef[Brask::B_COLT].speed = 10000.0f;
    const int slot = Brask::SpawnBullet(-1, Brask::B_COLT, 7, Muzzle({0, 0, 0}));
    Frames(5);
    // One hit takes 7 from 12. A second hit by the same bullet would leave less, and there would
    // be more than one effect 5 below.
    EXPECT_EQ(camera.life, 5);
    EXPECT_EQ(TabBullet[slot].state, Brask::BULLET_FLYING);
    EXPECT_GT(TabBullet[slot].position.z, 450.0f);
    EXPECT_EQ(UsedEmitters(5), 1);
}

// --- the saved image -------------------------------------------------------------------------

Brask::Bullet& SampleBullet() {
    // The sample lives in slot 3 of the table itself, so ResetBullets wipes it. An image must be
    // written before that call.
    Brask::Bullet& b = TabBullet[3];
    b.owner = 4;
    b.shooter = 5;
    b.state = Brask::BULLET_STUCK;
    b.linkKind = Brask::BULLET_LINK_CHARACTER;
    b.linkIndex = 6;
    b.position = {1.0f, 2.0f, 3.0f};
    // The identity turn: only w is set, which shows the order of the four parts in the image.
    b.orientation.Set(0.0f, 0.0f, 0.0f, 1.0f);
    b.damage = 77;
    b.kind = Brask::B_FLECHE;
    b.speed = 2.5f;
    b.bounces = 3;
    b.fuse = 6.5f;
    b.guidedTarget = -1;
    b.mass = 4.0f;
    b.hitKind = Brask::RAY_CHARACTER;
    b.hitIndex = 6;
    b.hitNode = 11;
    std::strcpy(b.hitName, "Victim");
    std::strcpy(b.stuckNode, "Bip01 Spine");
    b.life = 9.25f;
    return b;
}

std::uint32_t Word(const std::uint8_t* image, std::size_t offset) {
    // The bytes are joined lowest first, whatever the byte order or alignment of the machine. Each
    // is widened before the shift, so a high top byte cannot run into the sign of an int.
    return static_cast<std::uint32_t>(image[offset]) | static_cast<std::uint32_t>(image[offset + 1]) << 8 |
           static_cast<std::uint32_t>(image[offset + 2]) << 16 |
           static_cast<std::uint32_t>(image[offset + 3]) << 24;
}

// Floats are compared by their IEEE 754 bits, so a shifted or converted field cannot pass as
// nearly equal. Moving a field breaks images that were already saved.
TEST_F(BulletTest, TheImageHoldsEachFieldAtItsOffset) {
    std::uint8_t image[Brask::BULLET_IMAGE_SIZE];
    Brask::WriteBulletImage(SampleBullet(), image);
    EXPECT_EQ(Word(image, 0), 4u);
    EXPECT_EQ(Word(image, 4), 5u);
    EXPECT_EQ(Word(image, 8), 1u);
    EXPECT_EQ(Word(image, 12), 2u);
    EXPECT_EQ(Word(image, 16), 6u);
    EXPECT_EQ(Word(image, 32), 0x3F800000u); // current x 1.0
    EXPECT_EQ(Word(image, 40), 0x40400000u); // current z 3.0
    EXPECT_EQ(Word(image, 68), 0x3F800000u); // orientation w
    EXPECT_EQ(Word(image, 72), 77u);
    EXPECT_EQ(Word(image, 76), 3u);
    EXPECT_EQ(Word(image, 80), 0x40200000u); // speed 2.5
    EXPECT_EQ(Word(image, 92), 3u);
    EXPECT_EQ(Word(image, 96), 0x40D00000u); // fuse 6.5
    // An index of -1 is stored as all bits set.
    EXPECT_EQ(Word(image, 104), 0xFFFFFFFFu);
    EXPECT_EQ(Word(image, 188), 0x40800000u); // mass 4.0
    EXPECT_EQ(Word(image, 192), 2u);
    EXPECT_EQ(Word(image, 208), 6u);
    // The name has 32 bytes at most, since the hit node follows at 252.
    EXPECT_STREQ(reinterpret_cast<const char*>(image + 220), "Victim");
    EXPECT_EQ(Word(image, 252), 11u);
    // The stuck node's name likewise has 64 bytes before the life at 320.
    EXPECT_STREQ(reinterpret_cast<const char*>(image + 256), "Bip01 Spine");
    EXPECT_EQ(Word(image, 320), 0x41140000u); // life 9.25
}

// The image of slot 3 is read into slot 8, so it is not bound to the slot it came from.
TEST_F(BulletTest, TheImageComesBackAsItWasWritten) {
    std::uint8_t first[Brask::BULLET_IMAGE_SIZE];
    Brask::WriteBulletImage(SampleBullet(), first);
    // With the table emptied, the contents of slot 8 can only come from the image.
    Brask::ResetBullets();
    ASSERT_TRUE(Brask::ReadBulletImage(8, first));
    std::uint8_t second[Brask::BULLET_IMAGE_SIZE];
    Brask::WriteBulletImage(TabBullet[8], second);
    // Neither buffer is initialised, so the whole comparison holds only if the writer fills the
    // gaps between fields too.
    EXPECT_EQ(std::memcmp(first, second, sizeof first), 0);
    EXPECT_STREQ(TabBullet[8].stuckNode, "Bip01 Spine");
}

// Values from an image are later used as indexes, so each must be in range before it reaches the
// table. The check returns the name of the first bad field, or an empty text.
TEST_F(BulletTest, TheImageCheckRefusesIndexesOutOfRange) {
    struct Case {
        std::size_t offset;
        std::int32_t value;
        const char* field;
    };
    // The values sit just outside the limits: kinds end at 29, characters at 63 and nodes at 255.
    // A free bullet, state 0, is refused as well.
    const Case cases[] = {
        {8, 0, "state"},        {8, 3, "state"},        {76, 30, "kind"},       {76, -1, "kind"},
        {12, 4, "link kind"},   {16, 64, "link index"}, {16, -2, "link index"}, {192, 3, "hit kind"},
        {208, 64, "hit index"}, {252, 256, "hit node"},
    };
    std::uint8_t good[Brask::BULLET_IMAGE_SIZE];
    Brask::WriteBulletImage(SampleBullet(), good);
    // The unchanged image must pass first, or the refusals below could have another cause.
    ASSERT_EQ(Brask::CheckBulletImage(good), "");
    for (const Case& c : cases) {
        std::uint8_t bad[Brask::BULLET_IMAGE_SIZE];
        std::memcpy(bad, good, sizeof bad);
        Brask::PutImageInt(bad, c.offset, c.value);
        EXPECT_EQ(Brask::CheckBulletImage(bad), c.field) << c.offset << " = " << c.value;
        // The slot is made busy first, so finding it free afterwards shows that a refused image
        // clears it instead of leaving the old bullet.
        TabBullet[2].state = Brask::BULLET_FLYING;
        EXPECT_FALSE(Brask::ReadBulletImage(2, bad));
        EXPECT_EQ(TabBullet[2].state, Brask::BULLET_FREE);
    }
    std::uint8_t unended[Brask::BULLET_IMAGE_SIZE];
    std::memcpy(unended, good, sizeof unended);
    // The whole name field is filled with no ending zero; read as a string, it would run on into
    // the fields behind it.
    std::memset(unended + 256, 'x', Brask::BULLET_NODE_NAME_SIZE);
    EXPECT_EQ(Brask::CheckBulletImage(unended), "stuck node name");
    // A scene object link needs the object to exist.
    Brask::PutImageInt(good, 12, Brask::BULLET_LINK_OBJECT);
    // Index 0 is within range, but this test has added no object. The good image is changed only
    // now, after the copies were taken.
    Brask::PutImageInt(good, 16, 0);
    EXPECT_EQ(Brask::CheckBulletImage(good), "link index");
}

} // namespace
} // namespace brask_test
