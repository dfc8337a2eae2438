/*
 * Checks what single animation frames make the two hero forms do, and which lines they say about
 * hurt or dying opponents. The tests write animation, group and time straight into the TabPerso
 * records and call the handler under test, so no playback has to run. Weapon tests then look at
 * the drawn slot, the parent bone and the world scale. Spoken lines pass through the HeroLineSayer
 * hook into one shared list, which set-up empties. The opponent tests add a character in slot 2
 * and rely on the 50 ms interval flag and the game's random generator.
 */
#include <cstring>
#include <set>
#include <vector>

#include "game/combat/doors.h"
#include "game/combat/hero_frame_actions.h"
#include "tests/game/combat/weapons_fixture.h"

namespace {

using namespace Brask;
using brask_test::AddAnimSlot;
using brask_test::AddBone;
using brask_test::FireTest;
using brask_test::MoveTrack;
using brask_test::WeaponSamples;

// At namespace scope so that the lambda without captures in SetUp can reach it. It outlives a
// test, so it has to be emptied before each one.
std::vector<std::pair<int, int>> Said; // (speaker, text id)

// Starts both forms idle and silent, and gives form 0 the two bones between which its weapon
// moves.
class FrameActionTest : public FireTest {
  protected:
    void SetUp() override {
        FireTest::SetUp();
        Said.clear();
        // The hook gets the text id first and the speaker fourth; the pair is stored the other way
        // round, so first is the speaker.
        HeroLineSayer = [](int id, int, int, int slot, int, int) { Said.emplace_back(slot, id); };
        HeroMoving = 0;
        for (int form = 0; form < 2; ++form) {
            Perso& p = TabPerso[form];
            p.Anim = A_STAT;
            p.AnimAction = 0;
            p.AnimPriority = 0;
            // Must be 0 for the remark tests: a form that is already speaking stays silent.
            p.FlagSpeaking = 0;
        }
        Perso& ruze = TabPerso[0];
        // Kept as pointers so that a test can tell by identity which bone carries the weapon, not
        // by comparing positions.
        arme = &AddBone(ruze, "arme", &ruze.Root.parts.front(), {20.0f, 100.0f, 0.0f});
        holster = &AddBone(ruze, "attache colt", &ruze.Root.parts.front(), {-20.0f, 90.0f, 0.0f});
    }
    void TearDown() override {
        HeroMoving = 0;
        FireTest::TearDown();
    }
    // Gives the form's group the animations.
    static void Give(int form, int group, const std::vector<int>& ids) {
        for (int id : ids)
            TabPerso[form].AnimTable[group][id] = AddAnimSlot(id, 30.0f, {MoveTrack("Bip01", 30.0f, 0.0f)});
    }
    static float WorldScale(int weapon) {
        float s = 0.0f;
        return TabWeaponDef[weapon].model.GetScale(s, *Zarngen::RootTransform);
    }
    Zarngen::BonePart* arme = nullptr;
    Zarngen::BonePart* holster = nullptr;
};

TEST_F(FrameActionTest, LettingGoOfTheWalkAtFrameEighteenEndsItInEvenGroupsOnly) {
    Perso& p = TabPerso[0];
    Give(0, 0, {A_WALK, A_ENDWALK_L, A_STAT});
    Give(0, 1, {A_WALK, A_ENDWALK_L, A_STAT});
    Give(0, 2, {A_WALK, A_STAT});
    // The times pin the window down: 18.0 and 19.5 end the walk, 17.9 and 20.0 do not. Group 1
    // owns A_ENDWALK_L and still walks on, while group 2 has no such animation and is expected to
    // go to A_STAT.
    const struct {
        int group;
        float time;
        int moving;
        int expected;
    } cases[] = {
        {0, 18.0f, 0, A_ENDWALK_L}, {0, 19.5f, 0, A_ENDWALK_L}, {0, 17.9f, 0, A_WALK}, {0, 20.0f, 0, A_WALK},
        {0, 18.0f, 1, A_WALK},      {1, 18.0f, 0, A_WALK},      {2, 18.0f, 0, A_STAT},
    };
    for (const auto& c : cases) {
        p.AnimGroup = c.group;
        // Requested anew for each case, since the one before may have left an end-of-walk or idle
        // animation. The time is set afterwards so that the request cannot replace it.
        RequestCharacterAnim(0, A_WALK, 0.0f);
        ASSERT_EQ(p.Anim, A_WALK);
        p.AnimTime = c.time;
        HeroMoving = c.moving;
        HandleRuzeAnimFrame();
        EXPECT_EQ(p.Anim, c.expected) << "group " << c.group << " at " << c.time << " moving " << c.moving;
    }
}

TEST_F(FrameActionTest, TheDrawHangsTheWeaponInTheHandAndGrowsItFromPointFourToOne) {
    Perso& p = TabPerso[0];
    MakeWeapon(4, 17);
    p.DefaultWeapon = 4;
    AttachWeaponToNode(0, 4, "attache colt");
    EXPECT_EQ(TabWeaponDef[4].model.parent, holster);
    EXPECT_EQ(TabWeaponDef[4].attached, 1);
    p.Anim = A_DEGAINE;
    p.AnimGroup = 2; // draw frame 6
    p.AnimLength = 21.0f;
    // The scale is held at 0.4 up to frame 8 (8 / 20), is 0.5 at frame 10 and reaches 1 at frame
    // 20. The change of bone at frame 6 therefore falls while the weapon is still at its smallest.
    for (int frame = 0; frame <= 20; ++frame) {
        p.AnimTime = static_cast<float>(frame);
        HandleRuzeAnimFrame();
        EXPECT_EQ(p.DrawnWeapon, frame >= 6 ? 4 : -1) << frame;
        EXPECT_NEAR(WorldScale(4), std::clamp(frame / 20.0f, 0.4f, 1.0f), 1e-5f) << frame;
    }
    EXPECT_EQ(TabWeaponDef[4].model.parent, arme);
    // Holstering puts it back on the holster node at 0.4 and shrinks it as it runs.
    p.Anim = A_RENGAINE; // holster frame 13
    // One frame before the holster frame: the weapon must still be in the hand.
    p.AnimTime = 12.0f;
    HandleRuzeAnimFrame();
    EXPECT_EQ(p.DrawnWeapon, 4);
    p.AnimTime = 13.0f;
    HandleRuzeAnimFrame();
    EXPECT_EQ(p.DrawnWeapon, -1);
    EXPECT_EQ(TabWeaponDef[4].model.parent, holster);
    EXPECT_NEAR(WorldScale(4), 0.4f, 1e-5f); // 1 - 13 / 20 held at 0.4
    // Time is turned back by hand to reach a value the lower limit does not touch: 1 - 4 / 20 =
    // 0.8. The scale follows the time even though DrawnWeapon is already -1.
    p.AnimTime = 4.0f;
    HandleRuzeAnimFrame();
    EXPECT_NEAR(WorldScale(4), 0.8f, 1e-5f);
}

TEST_F(FrameActionTest, PistolsKeepTheirScaleAndTheFlameThrowersPilotFlameComesAndGoes) {
    Perso& p = TabPerso[0];
    MakeWeapon(0, 0);
    p.DefaultWeapon = 0;
    p.Anim = A_DEGAINE;
    p.AnimGroup = 0;
    p.AnimLength = 21.0f;
    // In group 0 the weapon is out by frame 1, against frame 6 for group 2 in the test above.
    p.AnimTime = 1.0f;
    HandleRuzeAnimFrame();
    EXPECT_EQ(p.DrawnWeapon, 0);
    PutAwayHeroWeapon();
    EXPECT_EQ(p.DrawnWeapon, -1);
    EXPECT_FLOAT_EQ(WorldScale(0), 1.0f);

    WeaponDef& flame = MakeWeapon(9, 4);
    AddNode(flame, "gaz", {0.0f, 100.0f, 1.0f});
    p.DefaultWeapon = 9;
    // Draws at once, without an animation frame to trigger it.
    DrawRuzeWeapon();
    EXPECT_EQ(p.DrawnWeapon, 9);
    EXPECT_EQ(Effects(33), 1);
    PutAwayHeroWeapon();
    EXPECT_EQ(Effects(33), 0);
    EXPECT_FLOAT_EQ(WorldScale(9), 0.4f);
    // Nothing to put away: nothing changes.
    p.DefaultWeapon = 4;
    PutAwayHeroWeapon();
    EXPECT_EQ(p.DrawnWeapon, -1);
}

TEST_F(FrameActionTest, VyrasSpellLightsBothHandsInHerColourAndClearingStopsThem) {
    Perso& v = TabPerso[1];
    AddBone(v, "Left Hand", &v.Root.parts.front());
    MakeWeapon(21, 12).sfxNumber = 40;
    v.DefaultWeapon = 21;
    v.Anim = A_DEGAINE;
    v.AnimGroup = 2;
    // UpdateAnimFrameActions is not told which form to handle, so the current form has to be hers.
    CurrentHeroForm = 1;
    UpdateAnimFrameActions();
    EXPECT_EQ(v.DrawnWeapon, 21);
    EXPECT_EQ(SpellColour, 0xFF7718u);
    EXPECT_EQ(Effects(40), 2);
    // Each hand holds its own emitter index, and -1 stands for none.
    for (int e : HeroRecords[1].HandEmitters)
        ASSERT_NE(e, -1);
    v.Anim = A_RENGAINE;
    // In group 2 her spell goes away at frame 14, one later than the 13 of form 0, so frame 13
    // must change nothing.
    v.AnimTime = 13.0f;
    HandleVyraAnimFrame();
    EXPECT_EQ(v.DrawnWeapon, 21);
    v.AnimTime = 14.0f;
    HandleVyraAnimFrame();
    EXPECT_EQ(v.DrawnWeapon, -1);
    EXPECT_EQ(HeroRecords[1].HandEmitters[0], -1);
    EXPECT_EQ(HeroRecords[1].HandEmitters[1], -1);
    // This is a global that FrameActionTest::SetUp does not set, so it is put back here for the
    // next test.
    CurrentHeroForm = 0;
}

TEST_F(FrameActionTest, ANewAnimationStartsTheAttackClearsTheUseAndKeepsAFallsStart) {
    Perso& p = TabPerso[0];
    MakeWeapon(4, 17);
    p.DrawnWeapon = 4;
    // Two items, so that a count of 1 afterwards shows the shot spent exactly one.
    AddInventoryItem(TabWeaponDef[4].reloadItem, 2);
    p.Anim = A_SHOOT;
    HandleCharacterAnimState(0);
    EXPECT_EQ(GetInventoryCount(TabWeaponDef[4].reloadItem), 1);
    // The sander spends nothing and swaps its engine sound.
    MakeWeapon(11, 1);
    p.DrawnWeapon = 11;
    p.Anim = 45;
    HandleCharacterAnimState(0);
    // The whole list is compared in order: the stop has to come before the new sound, and nothing
    // else may be recorded.
    EXPECT_EQ(WeaponSamples, (std::vector<std::string>{"stop:weapons/ponce/PONCE_RALENTI_1_ARMDAV_1",
                                                       "pitch:weapons/ponce/PONCE_DECOUP_2_ARMDAV_1"}));
    HeroUseBusy = 1;
    p.Anim = A_RENGAINE;
    HandleCharacterAnimState(0);
    EXPECT_EQ(HeroUseBusy, 0);
    // Getting up hands the torso's pitch over to the head and leaves the torso at 0.
    HeroAim.torsoPitch = 0.3f;
    p.Anim = A_GETUP;
    HandleCharacterAnimState(0);
    EXPECT_FLOAT_EQ(HeroAim.headPitch, 0.3f);
    EXPECT_EQ(HeroAim.torsoPitch, 0.0f);
    // A_FALL starts a fall, but one under way keeps where it began.
    p.Flags &= ~F_FALLING;
    p.Pos = {0.0f, 10.0f, 0.0f};
    p.Anim = A_FALL;
    HandleCharacterAnimState(0);
    EXPECT_TRUE(p.Flags & F_FALLING);
    EXPECT_FLOAT_EQ(p.FallStart.y, 10.0f);
    // Moved while F_FALLING is set: a second A_FALL that started the fall again would store 90 in
    // place of 10.
    p.Pos = {0.0f, 90.0f, 0.0f};
    HandleCharacterAnimState(0);
    EXPECT_FLOAT_EQ(p.FallStart.y, 10.0f);
}

// An opponent of a class hostile to the hero, hurt by him.
class HitReactionTest : public FrameActionTest {
  protected:
    void SetUp() override {
        FrameActionTest::SetUp();
        Perso& o = MakeCharacter(2, {});
        o.Class = CLASS_ELEC;
        o.LastAttacker = 0;
        o.AnimAction = 0;
        o.Anim = 25; // hit in the back
        // Past frames 1 to 6, where a low first draw takes the replay branch and no remark is
        // made.
        o.AnimTime = 10.0f;
        // The tests call the reaction directly, so the flag stays up and every call counts as a
        // tick.
        IntervalFlags[INTERVAL_50MS] = 1;
    }
};

TEST_F(HitReactionTest, AHurtCharacterReactsAtMostOncePerHurtAnimation) {
    Perso& o = TabPerso[2];
    // The remark comes by chance, hence the many calls. AnimAction turns to 1 with the first one
    // and blocks the rest, which is why exactly one line is expected.
    for (int i = 0; i < 400; ++i)
        UpdateCharacterHitReaction(2);
    ASSERT_EQ(Said.size(), 1u);
    EXPECT_EQ(Said[0].first, 0);
    EXPECT_EQ(o.AnimAction, 1);
    EXPECT_EQ(std::set<int>({200106, 200107, 200108, 200109, 202109, 203109, 200111}).count(Said[0].second),
              1u);
    // Without the tick, hit by someone else, or in another state: nothing.
    const struct { int tick, attacker, state; } quiet[] = {{0, 0, 25}, {1, 5, 25}, {1, 0, A_STAT}};
    // Each case breaks one condition only. AnimAction goes back to 0 first, or the silence could
    // come from the remark already made above.
    for (const auto& q : quiet) {
        Said.clear();
        o.AnimAction = 0;
        IntervalFlags[INTERVAL_50MS] = q.tick;
        o.LastAttacker = q.attacker;
        o.Anim = q.state;
        for (int i = 0; i < 400; ++i)
            UpdateCharacterHitReaction(2);
        EXPECT_TRUE(Said.empty()) << q.tick << " " << q.attacker << " " << q.state;
        EXPECT_EQ(o.AnimAction, 0);
    }
}

TEST_F(HitReactionTest, EarlyInTheHurtWithoutSlowMotionTheFirstDrawSaysNothing) {
    // Frames 1..6: a first draw of 50 or less is the replay branch, which the
    // option skips; only ticks drawing above 50 reach the remark.
    TabPerso[2].AnimTime = 3.0f;
    int remarks = 0, lowFirstDraws = 0;
    for (std::uint32_t n = 1; n <= 1000; ++n) {
        // An odd factor in wrapping 32-bit arithmetic gives a different seed for each n and
        // spreads the seeds widely.
        const std::uint32_t seed = n * 2654435761u;
        platform::GameSeed(seed);
        // Looks ahead at the percentage the reaction will draw first; seeding again below makes it
        // draw the same number.
        const int first = platform::GameRandom() * 100 / 32767;
        platform::GameSeed(seed);
        Said.clear();
        TabPerso[2].AnimAction = 0;
        // No last remark, so the rule against repeats cannot silence a tick and distort the count.
        LastHeroRemark[0] = -1;
        UpdateCharacterHitReaction(2);
        remarks += static_cast<int>(Said.size());
        if (first <= 50) {
            ++lowFirstDraws;
            EXPECT_TRUE(Said.empty()) << seed;
            EXPECT_EQ(TabPerso[2].AnimAction, 0);
        }
    }
    // Both counts must be above 0, or the loop would have passed without ever trying one of the
    // two branches.
    EXPECT_GT(lowFirstDraws, 0);
    EXPECT_GT(remarks, 0);
}

TEST_F(HitReactionTest, NoHeroSaysTheSameRemarkTwiceInARow) {
    Perso& o = TabPerso[2];
    o.Anim = A_STAT; // the three-line table of other victims
    for (int i = 0; i < 200; ++i)
        SayKillRemarkRuze(2);
    // A repeated draw may be dropped, so far fewer lines than calls are accepted.
    ASSERT_GT(Said.size(), 10u);
    for (std::size_t i = 1; i < Said.size(); ++i)
        EXPECT_NE(Said[i].second, Said[i - 1].second) << i;
    for (const auto& [speaker, id] : Said) {
        EXPECT_EQ(speaker, 0);
        EXPECT_TRUE(id == 200110 || id == 200101 || id == 200125) << id;
    }
    // The second form: the draw that repeats her last remark says nothing.
    platform::GameSeed(7);
    // The same seed gives the same draw, so table[r % 20] is the line she is about to pick: r = 45
    // would give index 5, 400023.
    const int r = platform::GameRandom() * 100 / 32767;
    const int table[] = {400013, 400014, 400015, 400017, 400020, 400023, 400027, 400028, 400029, 400030,
                         400031, 400033, 400037, 400038, 400039, 400044, 402044, 400049, 402049, 400050};
    Said.clear();
    LastHeroRemark[1] = table[r % 20];
    platform::GameSeed(7);
    SayKillRemarkVyra(2);
    EXPECT_TRUE(Said.empty());
    // Same seed, but no last remark: now the line is said, which shows that only the repeat kept
    // her silent.
    LastHeroRemark[1] = -1;
    platform::GameSeed(7);
    SayKillRemarkVyra(2);
    ASSERT_EQ(Said.size(), 1u);
    EXPECT_EQ(Said[0], std::make_pair(1, table[r % 20]));
    // A speaking hero says nothing.
    Said.clear();
    TabPerso[0].FlagSpeaking = 1;
    TabPerso[1].FlagSpeaking = 1;
    SayKillRemarkRuze(2);
    SayRandomHeroLine();
    SayMagicEmptyLine();
    EXPECT_TRUE(Said.empty());
    // Form 0 is still marked as speaking; the line belongs to speaker 1, so only her own flag
    // matters.
    TabPerso[1].FlagSpeaking = 0;
    SayMagicEmptyLine();
    EXPECT_EQ(Said, (std::vector<std::pair<int, int>>{{1, 400036}}));
}

TEST_F(HitReactionTest, NearDeathVictimsGetTheirClasssLines) {
    Perso& o = TabPerso[2];
    // With this flag the victim's class picks the table, and the state only decides for classes
    // without one.
    o.Flags |= F_NEAR_DEATCH;
    const struct {
        int cls;
        std::set<int> ids;
    } cases[] = {{1, {200112, 200113, 200114}},
                 {6, {200115, 200116}},
                 {3, {200110, 200101, 200125}}}; // no table of its own: by state
    o.Anim = A_STAT;
    for (const auto& c : cases) {
        o.Class = c.cls;
        Said.clear();
        // Repeated so that the random draw can reach several entries; every line said must belong
        // to the class, but not every entry has to turn up.
        for (int i = 0; i < 50; ++i)
            SayKillRemarkRuze(2);
        ASSERT_FALSE(Said.empty());
        for (const auto& s : Said)
            EXPECT_EQ(c.ids.count(s.second), 1u) << c.cls << " " << s.second;
    }
}

} // namespace
