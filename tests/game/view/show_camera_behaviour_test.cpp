// The cameras at work on the built show's first level, headless at 1/60 s a frame.
#include <cmath>
#include <cstdio>

#include "game/combat/real_time_lights.h"
#include "game/data/archive_set.h"
#include "game/data/game_settings.h"
#include "game/session/characters.h"
#include "game/session/game_reset.h"
#include "game/session/hero_requests.h"
#include "game/session/ray_queries.h"
#include "game/view/camera_behaviour.h"
#include "game/view/views.h"
#include "platform/system/game_random.h"
#include "tests/game/session/session_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::CVector3;

constexpr double DT = 1.0 / 60.0;

class ShowCameraBehaviourTest : public SessionTest {
  protected:
    void SetUp() override {
        // The level is played from a clean game: close-ups, cameras and view rows of an earlier test
        // would change what the cameras do, and so would the random numbers they drew (the
        // cameraman picks his shots with them).
        ResetGame();
        platform::GameSeed(1);
        SessionTest::SetUp();
        platform::SetRootFolder(platform::PathRoot::Data, BRASK_SHOW_DIR);
        ReadSettingsAndOpenArchives();
        for (ArchiveId id : {ArchiveId::Persos, ArchiveId::Objects, ArchiveId::Trajects, ArchiveId::Gens}) {
            const ArchiveRow& row = ArchiveRowOf(id);
            OpenArchive(id, row.dataPath, row.indexPath ? row.indexPath : "");
        }
        ResetCharacterTable();
        ResetCameraman();
        LoadCharacter(0, "Ruze", "Ruze");
        LoadCharacter(1, "Vyra", "Vyra");
        CurrentLevel = 11;
        LoadNewGameLevel();
    }
    void TearDown() override {
        ResetGame();
        ResetCameraman();
        ResetCameraTable();
        ResetViewTable();
        ResetCharacterTable();
        CloseAllArchives();
        SessionTest::TearDown();
    }
    static CVector3 World(const Zarngen::CTransform& node) {
        CVector3 p;
        return node.GetPosition(p, *Zarngen::RootTransform);
    }
    // Inside one of the three rooms, clear of walls, floor and ceiling, or in a doorway.
    static bool InOpenSpace(const CVector3& p) {
        struct Box {
            float x0, x1, y0, y1, z0, z1;
        };
        const Box open[] = {
            {-2190, -1010, -480, 0, -2890, -1710}, // AA
            {-990, 390, -480, 0, -2890, -1710},    // BB
            {-990, 390, -480, 0, -1690, -310},     // CC
            {-1010, -990, -300, 0, -2400, -2200},  // the door AA-BB
            {-400, -200, -300, 0, -1710, -1690},   // the door BB-CC
        };
        for (const Box& b : open)
            if (p.x > b.x0 && p.x < b.x1 && p.y > b.y0 && p.y < b.y1 && p.z > b.z0 && p.z < b.z1) return true;
        return false;
    }
};

TEST_F(ShowCameraBehaviourTest, TheKeepSightCameraStaysInTheOpenAsTheHeroWalksTheThreeRooms) {
    ASSERT_EQ(TabCamera[CAMERA_KEEPSIGHT].type, CT_KEEPSIGHT);
    // Through the door to BB, the door to CC, round CC clear of its column, and back to AA.
    const CVector3 path[] = {{-1542, 0, -2303}, {-1150, 0, -2300}, {-850, 0, -2300}, {-300, 0, -2300},
                             {-300, 0, -1850},  {-300, 0, -1550},  {-550, 0, -1100}, {-100, 0, -500},
                             {-100, 0, -1500},  {-300, 0, -1600},  {-300, 0, -1850}, {-850, 0, -2300},
                             {-1150, 0, -2300}, {-1900, 0, -2700}};
    const float speed = 250.0f; // units a second
    // The level starts the camera at the origin: let it settle behind the hero first.
    SetPersoPosition(0, path[0]);
    for (int i = 0; i < 300; ++i)
        Frame(DT);
    int frames = 0, outside = 0;
    for (std::size_t leg = 0; leg + 1 < std::size(path); ++leg) {
        const CVector3 a = path[leg], b = path[leg + 1];
        const float length = std::hypot(b.x - a.x, b.z - a.z);
        // Face the way of the walk (heading 0 along +z, growing toward +x).
        const int units =
            static_cast<int>(std::lround(std::atan2(b.x - a.x, b.z - a.z) / (2.0 * 3.14159265) * 4096.0));
        TurnCharacterUnits(0, (units + 4096) % 4096);
        const int steps = static_cast<int>(length / (speed * DT));
        for (int i = 0; i <= steps; ++i) {
            const float t = steps ? static_cast<float>(i) / static_cast<float>(steps) : 1.0f;
            SetPersoPosition(0, {a.x + (b.x - a.x) * t, 0.0f, a.z + (b.z - a.z) * t});
            Frame(DT);
            ++frames;
            // Where the camera is placed each frame; its eased position follows.
            const CVector3 p = TabCamera[CAMERA_KEEPSIGHT].targetPoint;
            if (!InOpenSpace(p)) {
                ++outside;
                ADD_FAILURE() << "frame " << frames << ": camera at " << p.x << " " << p.y << " " << p.z;
                if (outside > 5) return;
            }
        }
    }
    EXPECT_GT(frames, 1000);
    // At rest the camera ends where it was placed, near the hero.
    for (int i = 0; i < 300; ++i)
        Frame(DT);
    EXPECT_TRUE(InOpenSpace(World(TabCamera[CAMERA_KEEPSIGHT].Frame())));
    const CVector3 hero = TabPerso[0].Pos;
    const CVector3 cam = World(TabCamera[CAMERA_KEEPSIGHT].Frame());
    EXPECT_LT(std::hypot(cam.x - hero.x, cam.z - hero.z), 400.0f);
}

TEST_F(ShowCameraBehaviourTest, AGlideSetUpArrivesAndStays) {
    SetupGlideCamera(CAMERA_GLIDE, 0, -1600.0f, -250.0f, -2000.0f);
    SetCameraTarget(CAMERA_GLIDE, -1);
    SetViewRowCamera(2, CAMERA_GLIDE);
    SetViewRowState(2, 1);
    for (int i = 0; i < 30; ++i)
        Frame(DT);
    EXPECT_EQ(HasCameraArrived(CAMERA_GLIDE), 1);
    // A destination of a script: on its way, not yet there.
    SetCameraDestination(CAMERA_GLIDE, -1300.0f, -250.0f, -2000.0f);
    for (int i = 0; i < 30; ++i)
        Frame(DT);
    EXPECT_EQ(HasCameraArrived(CAMERA_GLIDE), 0);
    EXPECT_GT(TabCamera[CAMERA_GLIDE].currentPoint.x, -1600.0f);
}

TEST_F(ShowCameraBehaviourTest, TheCameramanFilmsTheHero) {
    ASSERT_TRUE(LoadCharacter(5, "Cameraman", "CAM1A"));
    ASSERT_EQ(CameramanSlot, 5);
    int lamps = 0;
    for (const RealTimeLight& light : TabRealTimeLight)
        lamps += light.state != 0 && light.owner == 5;
    EXPECT_EQ(lamps, 1); // the lamp at "torche"
    SetPersoPosition(5, {-1542.0f, 0.0f, -2700.0f});
    Perso& man = TabPerso[5];
    man.Status = S_WAIT;
    // Perception is not run here: the cameraman sees the hero.
    man.PerceptionCount = 1;
    man.Perceptions[0].slot = 0;
    man.Perceptions[0].kind = 2;
    SetViewRowCamera(2, CAMERA_CAMERAMAN);
    SetViewRowState(2, 1);
    int filmed = 0;
    for (int i = 0; i < 240; ++i) {
        Frame(DT);
        filmed += Cameraman.lookTarget == 0;
    }
    EXPECT_EQ(filmed, 240);
    EXPECT_GE(Cameraman.bodyOffset, -0.65f);
    EXPECT_LE(Cameraman.bodyOffset, 0.65f);
    // Camera 3 sits at his eye and has zoomed in on the hero 400 away.
    EXPECT_LT(std::hypot(World(TabCamera[CAMERA_CAMERAMAN].Frame()).x - World(*man.Eye).x,
                         World(TabCamera[CAMERA_CAMERAMAN].Frame()).z - World(*man.Eye).z),
              1.0f);
    EXPECT_LT(TabCamera[CAMERA_CAMERAMAN].fieldOfView, 95.0f);
}

TEST_F(ShowCameraBehaviourTest, ACloseupOpensWhileJackHasALineShown) {
    ASSERT_TRUE(LoadCharacter(6, "Jack", "jack"));
    SetPersoPosition(6, {-1400.0f, 0.0f, -2500.0f});
    Perso& jack = TabPerso[6];
    jack.FlagSpeaking = 1;
    jack.FlagWindowSpeaking = 1;
    jack.SpeakTime = 1.0f;
    Frame(DT);
    const int row = FIRST_CLOSEUP_ROW;
    EXPECT_EQ(TabMonitor[row].state, 1);
    EXPECT_EQ(TabMonitor[row].camera, CAMERA_FIRST_CLOSEUP);
    EXPECT_EQ(TabCamera[CAMERA_FIRST_CLOSEUP].followed, 6);
    EXPECT_EQ(jack.Anim, 50);
    const CVector3 eye = World(*jack.Eye);
    for (int i = 0; i < 30; ++i)
        Frame(DT);
    const CVector3 cam = World(TabCamera[CAMERA_FIRST_CLOSEUP].Frame());
    const float d = std::sqrt((cam.x - eye.x) * (cam.x - eye.x) + (cam.y - eye.y) * (cam.y - eye.y) +
                              (cam.z - eye.z) * (cam.z - eye.z));
    EXPECT_GT(d, 60.0f);
    EXPECT_LT(d, 130.0f);
    for (int i = 0; i < 60 && TabMonitor[row].state == 1; ++i)
        Frame(DT);
    EXPECT_EQ(TabMonitor[row].state, 0);
    EXPECT_EQ(jack.FlagSpeaking, 0);
}

} // namespace
} // namespace brask_test
