// The fight and the items of the whole show: the scenario's own input up to
// the medikit's use (the Scorcher that steps in by the door of room BB shot
// dead, every kind of item on the way picked up, the medikit healing the
// hero), and what the fight stands on in the built show: the drawn pistol
// aims where the hero faces, a show character's body is hit where it
// stands, the drone camera item can be used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "game/combat/character_combat.h"
#include "game/data/game_tables.h"
#include "game/data/script_interpreter.h"
#include "game/session/carried_items.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/hero_record.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"
#include "platform/system/file_system.h"
#include "tools/play/play_harness.h"
#include "tools/play/play_run.h"
#include "tools/play/play_script.h"

namespace {

using namespace Brask;
using Zarngen::CVector3;

const std::filesystem::path kScenario =
    std::filesystem::path(BRASK_SOURCE_DIR) / "tools/play/scenarios/whole_show.play";
// The arena's game-table entry: 1 while the Scorcher fights, 2 once it is gone.
constexpr int ARENA_TABLE = 22;
constexpr int ITEM_MEDIKIT = 63;
// The last frame played: the medikit used, the door of room BB still shut.
constexpr int LAST_FRAME = 1400;

TEST(WholeShowFight, TheHeroShootsTheScorcherDeadPicksUpAnItemOfEveryKindAndHealsWithTheMedikit) {
    const auto text = platform::ReadWholeFile(kScenario);
    ASSERT_TRUE(text);
    std::string error;
    auto script = brask_play::ParsePlayScript(*text, &error);
    ASSERT_TRUE(script) << error;
    ASSERT_GE(script->frames, LAST_FRAME);
    script->frames = LAST_FRAME;

    // One item of each kind a player picks up: weapon, spell, ammunition,
    // drone camera, special, page and the medikit the Scorcher drops.
    const std::map<int, int> kinds = {{1, 1},  {21, 1}, {40, 12},         {46, 1},
                                      {70, 1}, {92, 1}, {ITEM_MEDIKIT, 1}};
    std::map<int, int> most;
    int appeared = -1, nearDeath = -1, gone = -1, hostile = -1;
    int lowest = 100, before = -1, after = -1, previousLife = 100, previousKits = 0;
    // The state of the last frame (the run resets the game as it ends).
    std::map<int, int> last;
    int lastScorcher = -1, lastTable = 0;
    brask_play::RunOptions options;
    options.afterFrame = [&](int frame) {
        for (const auto& [item, count] : kinds)
            most[item] = std::max(most[item], GetInventoryCount(item));
        const int scorcher = FindCharacterByName("Scorcher");
        if (scorcher >= 2 && appeared < 0) {
            appeared = frame;
            hostile = (TabPerso[scorcher].Flags & F_NICE) ? 0 : 1;
        }
        if (scorcher >= 2 && TabPerso[scorcher].Life == 1 && nearDeath < 0) nearDeath = frame;
        if (appeared >= 0 && gone < 0 && GameTable[ARENA_TABLE] == 2) gone = frame;
        const int life = TabPerso[CurrentHeroForm].Life;
        const int kits = GetInventoryCount(ITEM_MEDIKIT);
        if (previousKits == 1 && kits == 0) {
            before = previousLife;
            after = life;
        }
        if (kits == 1) lowest = std::min(lowest, life);
        previousLife = life;
        previousKits = kits;
        if (frame == LAST_FRAME) {
            for (const auto& [item, count] : kinds)
                last[item] = GetInventoryCount(item);
            lastScorcher = scorcher;
            lastTable = GameTable[ARENA_TABLE];
        }
    };
    const brask_play::RunOutcome run = brask_play::RunPlayScript(*script, options);
    ASSERT_EQ(run.exitCode, 0) << run.error;

    // Walking from the start toward the door brings the Scorcher in, hostile.
    EXPECT_GT(appeared, 80);
    EXPECT_LT(appeared, 200);
    EXPECT_EQ(hostile, 1);
    // The hero's shots bring it down; the body goes and the arena says so.
    EXPECT_GT(nearDeath, appeared);
    EXPECT_GT(gone, nearDeath);
    EXPECT_LT(lastScorcher, 0);
    EXPECT_EQ(lastTable, 2);

    for (const auto& [item, count] : kinds)
        EXPECT_EQ(most[item], count) << "item " << item << " picked up";
    for (int item : {1, 21, 46, 70, 92})
        EXPECT_EQ(last[item], 1) << item;

    // Hurt in the fight, the hero uses the medikit from the inventory: one
    // used, the life raised by the medikit's amount.
    EXPECT_LT(lowest, 60);
    ASSERT_GE(before, 2) << "the medikit was not used";
    const int heal = static_cast<int>(HeroDamageFactor * 20.0f);
    EXPECT_GT(heal, 0);
    EXPECT_LE(after - before, heal);
    EXPECT_GE(after - before, heal - 3) << "before " << before << " after " << after;
    EXPECT_EQ(last[ITEM_MEDIKIT], 0);
}

class ShowFightTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness.StartNewGame()) << harness.Result();
        ASSERT_TRUE(harness.RunUntil([] { return HeroControlEnabled == 1; }, 600)) << harness.Result();
        ASSERT_TRUE(harness.RunFrames(10)) << harness.Result();
    }

    brask_play::PlayHarness harness;
};

// At the start the hero faces -z: the aim of the drawn pistol runs that way
// and level, in the stance and while a shot is fired.
TEST_F(ShowFightTest, TheDrawnPistolAimsWhereTheHeroFaces) {
    Perso& ruze = TabPerso[0];
    ASSERT_FLOAT_EQ(ruze.Heading, 3.14159265f);
    AddInventoryItem(40, 3);
    ASSERT_TRUE(harness.Tap("space"));
    ASSERT_TRUE(harness.RunUntil([&] { return ruze.DrawnWeapon == 0 && ruze.Anim == A_STAT; }, 300));
    ASSERT_TRUE(harness.RunFrames(5));
    auto aimsAhead = [&](const char* when) {
        const HeroRecord& r = HeroRecords[0];
        const float ahead = r.AimStart.z - r.AimEnd.z;
        EXPECT_GT(ahead, 200.0f) << when;
        EXPECT_LT(std::abs(r.AimEnd.x - r.AimStart.x), 0.2f * ahead) << when;
        EXPECT_LT(std::abs(r.AimEnd.y - r.AimStart.y), 0.2f * ahead) << when;
    };
    aimsAhead("in the stance");
    harness.MouseButton(0, true);
    ASSERT_TRUE(harness.RunFrame());
    harness.MouseButton(0, false);
    ASSERT_TRUE(harness.RunUntil([&] { return ruze.Anim == A_SHOOT; }, 60));
    ASSERT_TRUE(harness.RunFrames(3));
    aimsAhead("while shooting");
}

// The body the ray queries take is the whole figure: a ray across it at the
// waist or the chest hits, one above the head does not.
TEST_F(ShowFightTest, AShowCharactersBodyIsHitAcrossItsWholeHeight) {
    constexpr int slot = 20;
    ASSERT_TRUE(LoadCharacter(slot, "Scorcher", "Scorcher"));
    const CVector3 at{-1542.0f, 0.0f, -2600.0f};
    PlacePersoAt(slot, at);
    ASSERT_TRUE(harness.RunFrames(2)) << harness.Result();
    const struct {
        float y;
        int hit;
    } cases[] = {{-95.0f, 1}, {-130.0f, 1}, {-170.0f, 1}, {-181.0f, 1}, {-230.0f, 0}};
    for (const auto& c : cases) {
        const CVector3 from{at.x, c.y, at.z + 150.0f};
        const CVector3 to{at.x, c.y, at.z - 150.0f};
        EXPECT_EQ(RayHitsCharacter(slot, from, to), c.hit) << "height " << c.y;
    }
    ReleaseCharacter(slot);
}

// The drone camera taken from the inventory flies with its motor sound.
TEST_F(ShowFightTest, TheDroneCameraUsedFromTheInventoryKeepsTheGameRunning) {
    constexpr int ITEM_DRONE_CAMERA_ITEM = 46;
    ASSERT_TRUE(AddInventoryItem(ITEM_DRONE_CAMERA_ITEM, 1));
    InventoryChosenIndex = FindInventoryEntry(ITEM_DRONE_CAMERA_ITEM);
    InventoryChosen = 1;
    ASSERT_TRUE(harness.RunFrames(30)) << harness.Result();
    EXPECT_FALSE(harness.Stopped()) << harness.Result();
    EXPECT_EQ(GetInventoryCount(ITEM_DRONE_CAMERA_ITEM), 0);
}

} // namespace
