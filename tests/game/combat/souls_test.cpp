// Souls: merging, targets that die, Vyra's pull, the gate object and the saved image.
#include "game/combat/souls.h"

#include "engine/core/matrix3.h"
#include "game/data/level_scene.h"
#include "tests/game/combat/effects_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// The soul table is global and no clock runs here, so a test moves time on only by calling
// UpdateSouls, each call standing for 0.02 s.
class SoulsTest : public EffectsTest {
  protected:
    void SetUp() override {
        EffectsTest::SetUp();
        PlaceCharacter(0, {0.0f, 0.0f, 0.0f});
        FrameTime = 0.02;
    }
    void TearDown() override {
        // The gate test adds a part to this global scene. Left there, it would give a later test a
        // gate that it does not expect.
        LevelRenderRoot.parts.clear();
        EffectsTest::TearDown();
    }
    static int SoulsInUse() {
        int n = 0;
        for (const Soul& s : TabSoul)
            n += s.state == 1;
        return n;
    }
    // Sums what the souls in use carry. Merging lowers the number of souls but must keep this sum,
    // so the two counts are checked together.
    static int SoulsCarried() {
        int n = 0;
        for (const Soul& s : TabSoul)
            n += s.state == 1 ? s.carried : 0;
        return n;
    }
    // A hostile soul carrier (class relation 2 to the hero) at the position.
    static Perso& PlaceCarrier(int slot, const Zarngen::CVector3& at) {
        Perso& p = PlaceCharacter(slot, at);
        p.Flags |= F_SOUL;
        p.Class = CLASS_SCOR;
        return p;
    }
};

TEST_F(SoulsTest, SixFreeFlyingSoulsLeaveFour) {
    // SpawnSoul returns the slot it filled. On an empty table the slots run from 0 upward, and the
    // later checks by index rest on that.
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(SpawnSoul(0, {100.0f * static_cast<float>(i), 0.0f, 0.0f}, "AA"), i);
    // One update is enough to mark the surplus: six souls less the four that may stay leaves two
    // merging.
    UpdateSouls();
    int merging = 0;
    for (const Soul& s : TabSoul)
        merging += s.state == 1 && s.mode == SOUL_MERGING;
    EXPECT_EQ(merging, 2);
    // The limit of 2000 updates, 40 s of game time, ends the loop with a failed check if the souls
    // never merge.
    for (int f = 0; f < 2000 && SoulsInUse() > 4; ++f)
        UpdateSouls();
    EXPECT_EQ(SoulsInUse(), 4);
    EXPECT_EQ(SoulsCarried(), 6);
    // The merged souls' lights fade and their traces stop.
    EXPECT_EQ(TabSoul[5].light, -1);
    EXPECT_EQ(TabSoul[5].emitter, -1);
}

TEST_F(SoulsTest, ASoulWhoseTargetDiesWaitsThenChoosesAgain) {
    const int s = SpawnSoul(0, {0.0f, 0.0f, 0.0f}, "AA");
    Perso& enemy = PlaceCarrier(7, {2000.0f, 0.0f, 0.0f});
    SetSoulTarget(s, enemy.Pos, SOUL_TO_CARRIER, 7, 0.5f);
    UpdateSouls();
    EXPECT_EQ(TabSoul[s].mode, SOUL_TO_CARRIER);
    // The flag alone makes the soul give up its target, since Life is set to zero only after this
    // check.
    enemy.Flags |= F_NEAR_DEATCH;
    UpdateSouls();
    EXPECT_EQ(TabSoul[s].mode, SOUL_WAITING);
    // The carrier has to be dead before the wait ends, or the new choice could fall on slot 7
    // again.
    enemy.Life = 0;
    int frames = 0;
    while (TabSoul[s].mode == SOUL_WAITING && frames < 1000) {
        UpdateSouls();
        ++frames;
    }
    EXPECT_NE(TabSoul[s].mode, SOUL_WAITING);
    EXPECT_NE(TabSoul[s].mode, SOUL_TO_CARRIER); // the dead one is no longer chosen
    // 0.5 s at 0.02 s an update is 25 updates, and one more is allowed for rounding.
    EXPECT_LE(frames, 26);                       // the 0.5 s timer
}

TEST_F(SoulsTest, ASoulReachingAnEnemyIsAbsorbed) {
    Perso& enemy = PlaceCarrier(7, {0.0f, 0.0f, 300.0f});
    // Starting from one soul shows that the absorbed one is added to the count: 1 + 1 = 2.
    enemy.Souls = 1;
    const int s = SpawnSoul(0, {0.0f, 0.0f, 0.0f}, "AA");
    ChooseSoulTarget(s);
    ASSERT_EQ(TabSoul[s].mode, SOUL_TO_CARRIER);
    EXPECT_EQ(TabSoul[s].targetIndex, 7);
    for (int f = 0; f < 2000 && TabSoul[s].state == 1; ++f)
        UpdateSouls();
    EXPECT_EQ(TabSoul[s].state, 0);
    EXPECT_EQ(enemy.Souls, 2);
}

TEST_F(SoulsTest, VyraAttractsSoulsOnlyWithoutAWeaponDrawn) {
    CurrentHeroForm = 1;
    Perso& vyra = PlaceCharacter(1, {0.0f, 0.0f, 100.0f});
    const int s = SpawnSoul(0, {0.0f, 0.0f, 0.0f}, "AA");
    vyra.DrawnWeapon = 3;
    ChooseSoulTarget(s);
    EXPECT_NE(TabSoul[s].mode, SOUL_TO_VYRA);
    vyra.DrawnWeapon = -1;
    // The same soul can choose again without being freed first; the only change since the first
    // choice is that -1 now stands for no drawn weapon.
    ChooseSoulTarget(s);
    EXPECT_EQ(TabSoul[s].mode, SOUL_TO_VYRA);
    EXPECT_EQ(TabSoul[s].targetIndex, 1);
    EXPECT_GE(TabSoul[s].timer, 3.0f);
    EXPECT_LE(TabSoul[s].timer, 6.0f);
}

TEST_F(SoulsTest, VyrasReleasedSoulsFlyToTheGateOrDriftWithoutOne) {
    // The height of 40 lets the check below show that the souls start at her own height.
    Perso& vyra = PlaceCharacter(1, {0.0f, 40.0f, 0.0f});
    vyra.Souls = 3;
    ReleaseSouls(1);
    EXPECT_EQ(vyra.Souls, 0);
    ASSERT_EQ(SoulsInUse(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TabSoul[i].mode, SOUL_DRIFTING);
        EXPECT_EQ(TabSoul[i].position.y, 40.0f);
    }

    // Empties the table so that the next release starts again at slot 0, which the checks read.
    FreeAllSouls();
    Zarngen::CMatrix3 identity;
    identity.SetIdentity();
    // ReleaseSouls finds the gate by its part in the level scene, so adding this part is what
    // turns drifting into flying to the gate.
    LevelRenderRoot.parts.emplace_back(nullptr, LevelRenderRoot, "AA_HELL_1_A0", identity,
                                       Zarngen::CVector3{500.0f, 0.0f, 0.0f}, 1.0f, 0u);
    vyra.Souls = 2;
    ReleaseSouls(1);
    ASSERT_EQ(SoulsInUse(), 2);
    const Soul& first = TabSoul[0];
    EXPECT_EQ(first.mode, SOUL_TO_GATE);
    EXPECT_EQ(first.target.x, 500.0f);
    // The part stands at y 0 and the target lies 150 above it; up is negative y, hence -150.
    EXPECT_EQ(first.target.y, -150.0f);
    EXPECT_EQ(first.timer, 1000.0f);
    // Into the gate, up 150, then gone.
    for (int f = 0; f < 3000 && SoulsInUse() > 0; ++f)
        UpdateSouls();
    EXPECT_EQ(SoulsInUse(), 0);
}

TEST_F(SoulsTest, AnotherCarrierReleasesOneSoulPerSoulAroundItsBody) {
    Perso& p = PlaceCarrier(9, {1000.0f, 0.0f, 0.0f});
    p.Souls = 2;
    ReleaseSouls(9);
    // Unlike Vyra, whose count drops to 0, this carrier keeps its count after the release.
    EXPECT_EQ(p.Souls, 2);
    ASSERT_EQ(SoulsInUse(), 2);
    EXPECT_NEAR(TabSoul[1].position.x, 1000.0f, 50.0f);
    EXPECT_EQ(TabSoul[1].position.y, 0.0f);
    // The soul's emitter field is an index into TabSfx, so the trace's effect and attachment are
    // read through it.
    EXPECT_EQ(TabSfx[TabSoul[1].emitter].effect, 32);
    EXPECT_EQ(TabSfx[TabSoul[1].emitter].attachMode, 8);
}

} // namespace
} // namespace brask_test
