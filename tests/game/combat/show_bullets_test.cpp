// The bullets over the built sample show: the nineteen kinds load, the
// studio's pane is breakable, and the hero shoots an opponent of level 11
// dead while the game runs its frames.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/app_main.h"
#include "engine/core/task.h"
#include "game/combat/bullets.h"
#include "game/combat/damage.h"
#include "game/combat/doors.h"
#include "game/combat/effect_support.h"
#include "game/data/archive_set.h"
#include "game/data/level_scene.h"
#include "game/data/weapon_defs.h"
#include "game/session/characters.h"
#include "game/session/game_input.h"
#include "game/session/game_reset.h"
#include "game/session/ray_queries.h"
#include "game/session/speech_variants.h"
#include "media/video_task.h"
#include "platform/input/input.h"
#include "platform/system/file_system.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/show/show_builder.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::CQuaternion;
using Zarngen::CVector3;

class ShowBulletsTest : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        BraskShow::ShowOptions options;
        options.output = play.Path();
        BraskShow::BuildShow(options);
        platform::SetRootFolder(platform::PathRoot::Data, play.Path());
        CloseAllArchives();
        platform::ResetInputLayer();
    }
    void TearDown() override {
        CloseGameInput();
        FreeSpeechVariants();
        // After the show's start-up the text manager keeps its table: a later test's message would draw.
        ResetGame();
        platform::SetRootFolder(platform::PathRoot::Data, {});
        SessionTest::TearDown();
    }
    static void Frames(int n) {
        for (int pass = 0; pass < n; ++pass) {
            platform::AdvanceTestClockSeconds(0.005);
            Zarngen::TaskTick();
        }
    }

    TempFolder play;
};

TEST_F(ShowBulletsTest, TheHeroShootsAnOpponentOfTheStudioDead) {
    Zarngen::Application app;
    OnGameStartup(app);
    RunMenuPass();
    for (int movie = 0; movie < 3 && VideoTask.IsScheduled(); ++movie)
        PlayVideo(&VideoTask);
    ASSERT_TRUE(GameTask.IsScheduled());
    Frames(40);

    EXPECT_EQ(FindBulletDef("B_COLT"), B_COLT);
    EXPECT_EQ(FindBulletDef("B_ROCKET"), B_ROCKET);
    EXPECT_FLOAT_EQ(TabBulletDef[B_FLECHE].lifeTime, 7.0f);
    EXPECT_EQ(TabBulletDef[B_GRENADE].physics, 1);
    EXPECT_EQ(TabBulletDef[B_GRENADE].rebounds, 4);
    EXPECT_FLOAT_EQ(TabBulletDef[B_COLT].distance, 700.0f);
    bool pane = false;
    for (const Zarngen::MeshPart& part : LevelRenderRoot.parts)
        if (part.name == "CC_PMI1") pane = (part.flags & OBJ_BREAKABLE) != 0;
    EXPECT_TRUE(pane);

    // An opponent of the show beside the hero.
    const int victim = 20;
    ASSERT_TRUE(LoadCharacter(victim, "Scorcher", "Scorcher"));
    const CVector3 hero = TabPerso[CurrentHeroForm].Pos;
    SetPersoPosition(victim, CVector3{hero.x + 250.0f, hero.y, hero.z});
    Frames(2);
    ASSERT_NE(TabPerso[victim].Torso, nullptr);
    TabPerso[victim].Flags &= ~F_GOD;
    Zarngen::CTransform muzzle;
    int shots = 0;
    for (int round = 0; round < 200 && !(TabPerso[victim].Flags & F_NEAR_DEATCH); ++round) {
        // The ray queries take a show character's body at its cap, 21 above the head node.
        const CVector3 head = WorldPosition(*TabPerso[victim].Head);
        const CVector3 body{head.x, head.y - 21.0f, head.z};
        for (const CVector3& offset :
             {CVector3{0, 0, -120}, CVector3{0, 0, 120}, CVector3{-120, 0, 0}, CVector3{120, 0, 0}}) {
            const CVector3 from{body.x + offset.x, body.y, body.z + offset.z};
            if (SegmentHitsScene(from, body)) continue;
            CQuaternion aim;
            aim.LookAt(Zarngen::geometry::Minus(body, from), CVector3{0.0f, -1.0f, 0.0f});
            SetWorldPose(muzzle, from, aim);
            const int b = FireBullet(0, B_COLT, muzzle);
            if (b >= 0) ++shots;
            break;
        }
        Frames(10);
    }
    EXPECT_GT(shots, 0);
    EXPECT_TRUE(TabPerso[victim].Flags & F_NEAR_DEATCH);
    EXPECT_EQ(TabPerso[victim].Life, 1);
    // The body goes once its death time has run.
    Frames(2400);
    EXPECT_EQ(TabPerso[victim].Life, 0);
    OnGameShutdown(app);
}

} // namespace
} // namespace brask_test
