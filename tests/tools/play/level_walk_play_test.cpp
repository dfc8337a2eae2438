// Level 12 and back on foot: the corridor behind room AA's north wall changes
// level in both directions, the hero stands turned round in front of it in
// the level he walks into, the signal path still works beside it, and the
// level-walk scenario plays from the menu against its golden log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "game/data/game_tables.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/perso.h"
#include "platform/system/file_system.h"
#include "tests/tools/play/golden_log.h"
#include "tools/play/play_harness.h"
#include "tools/play/play_run.h"
#include "tools/play/play_script.h"
#include "tools/show/level11_scene.h"

namespace {

using brask_play::PlayHarness;

const std::filesystem::path kSource = BRASK_SOURCE_DIR;
constexpr int kWalkedInto = 23; // the game table's entry the way's scripts use
constexpr float kPi = std::numbers::pi_v<float>;

float WayX() {
    return (BraskShow::LEVEL11_WAY_OUT[0] + BraskShow::LEVEL11_WAY_OUT[1]) / 2.0f;
}

Brask::Perso& Hero() {
    return Brask::TabPerso[Brask::CurrentHeroForm];
}

// The hero just inside the corridor, looking into it (north).
void StepIntoTheWay() {
    Brask::SetPersoPosition(Brask::CurrentHeroForm, Zarngen::CVector3{WayX(), 0.0f, -1650.0f});
}

float AngleBetween(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 2.0f * kPi);
    return d > kPi ? 2.0f * kPi - d : d;
}

class LevelWalk : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game.StartNewGame()) << game.Result();
        ASSERT_TRUE(game.RunUntil([] { return Brask::HeroControlEnabled == 1; }, 600)) << game.Result();
        ASSERT_TRUE(game.RunFrames(30)) << game.Result(); // Main has started the level's scripts
        ASSERT_EQ(Brask::CurrentLevel, 11);
    }
    bool UntilLevel(int level) {
        return game.RunUntil([level] { return Brask::CurrentLevel == level; }, 30);
    }
    // In front of the way out, in room AA, and out of the corridor.
    static void ExpectAtTheArrival(const char* where) {
        SCOPED_TRACE(where);
        const Brask::Perso& p = Hero();
        EXPECT_STREQ(p.Room, "AA");
        EXPECT_NEAR(p.Pos.x, BraskShow::LEVEL11_WAY_ARRIVAL[0], 50.0f);
        EXPECT_NEAR(p.Pos.z, BraskShow::LEVEL11_WAY_ARRIVAL[2], 50.0f);
        EXPECT_EQ(Brask::GameTable[kWalkedInto], 0) << "the arrival is taken once";
    }
    PlayHarness game;
};

TEST_F(LevelWalk, TheCorridorLeadsToLevel12AndBackWithTheHeroTurnedRoundInFrontOfIt) {
    StepIntoTheWay();
    const float heading = Hero().Heading;
    ASSERT_TRUE(UntilLevel(12)) << game.Result();
    ASSERT_TRUE(game.RunFrames(10)); // the heading is read again from the body
    ExpectAtTheArrival("level 12");
    EXPECT_NEAR(AngleBetween(Hero().Heading, heading), kPi, 0.05f);

    // Standing there changes nothing: no way back until the hero walks in.
    ASSERT_TRUE(game.RunFrames(60));
    EXPECT_EQ(Brask::CurrentLevel, 12);

    StepIntoTheWay();
    ASSERT_TRUE(UntilLevel(11)) << game.Result();
    ASSERT_TRUE(game.RunFrames(3));
    ExpectAtTheArrival("back on level 11");
    ASSERT_TRUE(game.RunFrames(60));
    EXPECT_EQ(Brask::CurrentLevel, 11) << "no bounce back to level 12";
}

TEST_F(LevelWalk, TheSignalPathStillChangesLevelAndLeavesTheHeroWhereHeStands) {
    // To level 12 by the signal, back on foot, and again on foot: each arrival
    // on foot is in front of the corridor, however the level was left before.
    ASSERT_TRUE(game.Signal("LevelLink", 63));
    ASSERT_TRUE(UntilLevel(12)) << game.Result();
    const Zarngen::CVector3 start{BraskShow::LEVEL11_START[0], 0.0f, BraskShow::LEVEL11_START[2]};
    EXPECT_NEAR(Hero().Pos.x, start.x, 1.0f);
    EXPECT_NEAR(Hero().Pos.z, start.z, 1.0f);

    StepIntoTheWay();
    ASSERT_TRUE(UntilLevel(11)) << game.Result();
    ASSERT_TRUE(game.RunFrames(3));
    ExpectAtTheArrival("on foot after the signal");

    StepIntoTheWay();
    ASSERT_TRUE(UntilLevel(12)) << game.Result();
    ASSERT_TRUE(game.RunFrames(60));
    EXPECT_EQ(Brask::CurrentLevel, 12) << "level 12 was left by the signal; it must not send the hero back";
    ExpectAtTheArrival("level 12 again");

    const Zarngen::CVector3 before = Hero().Pos;
    ASSERT_TRUE(game.Signal("Main", 63));
    ASSERT_TRUE(UntilLevel(11)) << game.Result();
    ASSERT_TRUE(game.RunFrames(3));
    EXPECT_NEAR(Hero().Pos.x, before.x, 20.0f) << "the signal path moves no one";
    EXPECT_NEAR(Hero().Pos.z, before.z, 20.0f);
}

// --- the scenario ------------------------------------------------------------------

std::vector<std::string> Lines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("frame ", 0) == 0) lines.push_back(line);
    return lines;
}

std::string Field(const std::string& line, const std::string& name, std::size_t from = 0) {
    const std::size_t at = line.find(" " + name + "=", from);
    if (at == std::string::npos) return {};
    const std::size_t start = at + name.size() + 2;
    return line.substr(start, line.find(' ', start) - start);
}

// "pos=x,y,z" of the line's character entry "N:Name".
std::vector<float> Position(const std::string& line, const std::string& entry) {
    const std::size_t at = line.find("| " + entry + " ");
    std::vector<float> xyz;
    if (at == std::string::npos) return xyz;
    std::istringstream in(Field(line, "pos", at));
    for (std::string part; std::getline(in, part, ',');)
        xyz.push_back(std::stof(part));
    return xyz;
}

// The cast of room BB as the line shows it: name, life, position and room.
std::string Cast(const std::string& line) {
    std::string out;
    for (std::size_t at = line.find("| 2:"); at != std::string::npos; at = line.find("| ", at + 2)) {
        const std::size_t end = line.find(" | ", at + 2);
        const std::string entry = line.substr(at + 2, end == std::string::npos ? end : end - at - 2);
        if (entry.rfind("magic=", 0) == 0) break;
        out += entry.substr(0, entry.find(' ')) + " life=" + Field(entry, "life") +
               " pos=" + Field(entry, "pos") + " room=" + Field(entry, "room") + "; ";
    }
    return out;
}

TEST(LevelWalkScenario, TheHeroWalksToLevel12AndBackAndFindsLevel11AsHeLeftIt) {
    const auto text = platform::ReadWholeFile(kSource / "tools/play/scenarios/level_walk.play");
    ASSERT_TRUE(text);
    std::string error;
    const auto script = brask_play::ParsePlayScript(*text, &error);
    ASSERT_TRUE(script) << error;
    for (const brask_play::ScriptEvent& e : script->events)
        ASSERT_NE(e.kind, brask_play::ScriptEvent::Signal) << "frame " << e.frame << ": walking only";
    const brask_play::RunOutcome run = brask_play::RunPlayScript(*script, {});
    ASSERT_EQ(run.exitCode, 0) << run.error;

    // Where the level changes: 11 to 12, then 12 to 11, nothing else.
    const std::vector<std::string> lines = Lines(run.log);
    std::vector<std::size_t> changes;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (Field(lines[i], "level") != Field(lines[i - 1], "level")) changes.push_back(i);
    ASSERT_EQ(changes.size(), 2u) << run.log;
    const std::string& leaving = lines[changes[0] - 1];
    const std::string& onLevel12 = lines[changes[0]];
    const std::string& leaving12 = lines[changes[1] - 1];
    const std::string& back = lines[changes[1]];
    EXPECT_EQ(Field(leaving, "level"), "11");
    EXPECT_EQ(Field(onLevel12, "level"), "12");
    EXPECT_EQ(Field(back, "level"), "11");
    EXPECT_EQ(Field(lines.back(), "level"), "11");

    // Each time the hero was heading into the corridor, within reach of it,
    // and came out of it turned round, in room AA.
    const float* way = BraskShow::LEVEL11_WAY_OUT;
    for (const auto& [before, after] : {std::pair{&leaving, &onLevel12}, std::pair{&leaving12, &back}}) {
        SCOPED_TRACE(*after);
        const std::vector<float> from = Position(*before, "0:Ruze"), to = Position(*after, "0:Ruze");
        ASSERT_EQ(from.size(), 3u);
        ASSERT_EQ(to.size(), 3u);
        EXPECT_GT(from[0], way[0]);
        EXPECT_LT(from[0], way[1]);
        EXPECT_GT(from[2], -1800.0f) << "ten frames from the corridor";
        EXPECT_LT(to[2], -1710.0f) << "out of the corridor";
        EXPECT_NE(after->find("0:Ruze"), std::string::npos);
        EXPECT_EQ(Field(*after, "room"), "AA");
        EXPECT_NEAR(AngleBetween(std::stof(Field(*after, "head")), std::stof(Field(*before, "head"))), kPi,
                    0.1f);
    }

    // The cast the hero met in room BB: gone on level 12, back on level 11 as
    // it was left (a level built afresh would have none: it walks in when
    // the hero first steps into BB).
    const std::string cast = Cast(leaving);
    EXPECT_NE(cast.find("Gazer life=60"), std::string::npos) << leaving;
    EXPECT_EQ(Cast(back), cast);
    EXPECT_EQ(Cast(onLevel12).find("life=60"), std::string::npos) << onLevel12;

    brask_play_test::ExpectGoldenLog(run.log, "level_walk.log");
}

} // namespace
