// Level 11's two hostile opponents on the play harness: 20 s at 60 frames a
// second with a fixed seed. What they perceive, whom they attack and how
// far they are from the hero, against a golden log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/math_helpers.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_requests.h"
#include "game/session/perception.h"
#include "platform/system/file_system.h"
#include "tools/play/play_harness.h"
#include "tools/show/level11_opponents.h"

namespace {

using namespace Brask;
using Zarngen::CVector3;

const std::filesystem::path kGolden =
    std::filesystem::path(BRASK_SOURCE_DIR) / "tests/tools/play/golden/level11_opponents.log";
// Where the hero steps out from behind the wall, in the Scorcher's sight.
constexpr float kOutFromCover[3] = {-1980.0f, 0.0f, -2600.0f};
// A model at rest faces -z.
constexpr float kRestHeading = 3.14159265f;
constexpr int kFrames = 20 * 60;
constexpr int kStepOut = 10 * 60;

std::string Fixed(double v, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

float DistanceToHero(int slot) {
    const CVector3& a = TabPerso[slot].Pos;
    const CVector3& b = TabPerso[CurrentHeroForm].Pos;
    return Zarngen::Distance2D(a.x, a.z, b.x, b.z);
}

// Status, attack target, the perception list (slot/kind), the distance to
// the hero and the position of each opponent.
std::string OpponentLine(int frame) {
    std::string line =
        "frame " + std::to_string(frame) + ": hero life=" + std::to_string(TabPerso[CurrentHeroForm].Life);
    for (const BraskShow::ShowOpponent& o : BraskShow::LEVEL11_OPPONENTS) {
        const Perso& p = TabPerso[o.slot];
        line += " | " + std::to_string(o.slot) + ":" + o.genName + " status=" + std::to_string(p.Status) +
                " target=" + std::to_string(p.AttackTarget) + " seen=";
        for (int i = 0; i < p.PerceptionCount && i < MAX_PERCEPTIONS; ++i)
            line += (i ? "," : "") + std::to_string(p.Perceptions[i].slot) + "/" +
                    std::to_string(p.Perceptions[i].kind);
        line += " hero=" + Fixed(DistanceToHero(o.slot), 1) + " pos=" + Fixed(p.Pos.x, 1) + "," +
                Fixed(p.Pos.z, 1) + " head=" + Fixed(p.Heading, 2);
    }
    return line + "\n";
}

bool Perceives(int slot, int other) {
    const Perso& p = TabPerso[slot];
    for (int i = 0; i < p.PerceptionCount && i < MAX_PERCEPTIONS; ++i)
        if (p.Perceptions[i].slot == other) return true;
    return false;
}

TEST(ShowOpponents, OneSeesAndChasesTheHeroTheOtherOnlyOnceTheHeroLeavesTheWall) {
    brask_play::HarnessOptions options;
    options.seed = 1;
    brask_play::PlayHarness harness(options);
    ASSERT_TRUE(harness.Start()) << harness.Result();
    ASSERT_TRUE(harness.StartNewGame()) << harness.Result();
    ASSERT_TRUE(harness.RunFrames(30)) << harness.Result();
    for (const BraskShow::ShowOpponent& o : BraskShow::LEVEL11_OPPONENTS) {
        ASSERT_TRUE(LoadCharacter(o.slot, o.genName, o.genName)) << o.genName;
        PlacePersoAt(o.slot, CVector3{o.at[0], o.at[1], o.at[2]});
        TurnCharacter(o.slot, o.heading - kRestHeading);
    }
    const int gazer = BraskShow::LEVEL11_OPPONENTS[0].slot, scorcher = BraskShow::LEVEL11_OPPONENTS[1].slot;
    const int hero = CurrentHeroForm;

    std::string log = "# level 11 opponents, seed 1, 60 fps\n";
    int gazerAttacks = -1, scorcherSees = -1, scorcherAttacks = -1;
    float nearest = DistanceToHero(gazer);
    for (int frame = 1; frame <= kFrames; ++frame) {
        if (frame == kStepOut)
            SetPersoPosition(hero, CVector3{kOutFromCover[0], kOutFromCover[1], kOutFromCover[2]});
        ASSERT_TRUE(harness.RunFrame()) << harness.Result();
        if (gazerAttacks < 0 && TabPerso[gazer].Status == S_ATTACK && TabPerso[gazer].AttackTarget == hero)
            gazerAttacks = frame;
        if (scorcherSees < 0 && Perceives(scorcher, hero)) scorcherSees = frame;
        if (scorcherAttacks < 0 && TabPerso[scorcher].Status == S_ATTACK &&
            TabPerso[scorcher].AttackTarget == hero)
            scorcherAttacks = frame;
        if (frame < kStepOut) nearest = std::min(nearest, DistanceToHero(gazer));
        if (frame % 30 == 0) log += OpponentLine(frame);
    }

    // The Gazer sees the hero at its first look and walks up to it.
    EXPECT_GE(gazerAttacks, 1);
    EXPECT_LE(gazerAttacks, 30);
    const float start = Zarngen::Distance2D(BraskShow::LEVEL11_OPPONENTS[0].at[0],
                                            BraskShow::LEVEL11_OPPONENTS[0].at[2], -1542.0f, -2303.0f);
    EXPECT_LT(nearest, start - 100.0f);
    // The wall hides the hero from the Scorcher until the hero steps out.
    EXPECT_GT(scorcherSees, kStepOut);
    EXPECT_GE(scorcherAttacks, scorcherSees);

    const char* write = std::getenv("BRASK_WRITE_REFERENCES");
    if (write && std::string(write) == "1") {
        std::ofstream(kGolden, std::ios::binary) << log;
        return;
    }
    const auto expected = platform::ReadWholeFile(kGolden);
    ASSERT_TRUE(expected) << "no golden log " << kGolden << "; run with BRASK_WRITE_REFERENCES=1";
    EXPECT_EQ(log, *expected);
}

} // namespace
