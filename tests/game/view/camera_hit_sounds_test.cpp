// The sounds of hit reactions: on air at the camera, off air in the control room.
#include "game/session/characters.h"
#include "game/view/camera_damage.h"
#include "game/view/views.h"
#include "tests/media/sound/sound_test_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using CSS = CSoundSystem;

// Which sample a hit should give depends on its kind: snow for kinds 1 and 2, static for 3 to 5.
// Whoosh and impact belong to kind 6 alone and come on top of the static.
constexpr const char* kSnow = "Fx/Camera/TV_NEIGE_1_REGIETV_1";
constexpr const char* kStatic = "Fx/Camera/TV_PARA_1_REGIETV_1";
constexpr const char* kWhoosh = "Fx/EXPLO_WHOSH_1_GLOB_1";
constexpr const char* kImpact = "ImpactsWall/ARME_IMPMET_02_BALLE_1";

class CameraHitSoundTest : public SoundTest {
  protected:
    // The tables are emptied first so that cameras and rows left by another test cannot decide who
    // is on air. The view rows and cameras are then filled with the standard set, which the tests
    // below take as their starting point.
    void SetUp() override {
        SoundTest::SetUp();
        ResetCharacterTable();
        ResetCameraTable();
        ResetViewTable();
        for (const char* name : {kSnow, kStatic, kWhoosh, kImpact})
            Sample(name);
        Start();
        ResetViewRows();
        ResetCameras();
        SetDefaultViewRows();
    }
    void TearDown() override {
        ResetCameraTable();
        ResetViewTable();
        SoundTest::TearDown();
    }
    // Channels in use playing the sample, by kind.
    static int Playing(const char* name, SoundKind kind) {
        // A negative slot means the name is not registered. The check on it keeps the cast from
        // turning -1 into a huge unsigned value, and an unknown name simply counts 0.
        const int slot = CSS::FindSample(name);
        int n = 0;
        for (const SoundChannel& c : CSS::Channels)
            n += c.inUse && slot >= 0 && c.user == static_cast<std::uintptr_t>(slot) && c.kind == kind;
        return n;
    }
};

TEST_F(CameraHitSoundTest, OnAirSoundsPlayAtTheCameraAndOffAirOnesInTheControlRoom) {
    struct Case {
        int kind;
        const char* sound;
    };
    for (const Case& c :
         {Case{1, kSnow}, Case{2, kSnow}, Case{3, kStatic}, Case{4, kStatic}, Case{5, kStatic}}) {
        // Channels keep playing after a hit, so both halves of the case start from silence.
        // Otherwise the first half's 3D sound would break the zero expected in the second.
        CSS::StopAllChannels();
        SetViewRowCamera(2, 2);
        SetViewRowState(2, 1);
        OnCameraHit(1, c.kind); // camera 1 is on air
        EXPECT_EQ(Playing(c.sound, SOUND_3D), 1) << "kind " << c.kind;
        EXPECT_EQ(Playing(c.sound, SOUND_2D), 0) << "kind " << c.kind;
        CSS::StopAllChannels();
        OnCameraHit(2, c.kind); // camera 2 is on a monitor
        EXPECT_EQ(Playing(c.sound, SOUND_3D), 0) << "kind " << c.kind;
        EXPECT_EQ(Playing(c.sound, SOUND_2D), 1) << "kind " << c.kind;
    }
}

TEST_F(CameraHitSoundTest, KindSixAddsTheWhooshAndTheImpactThenReactsAsKindThree) {
    // No row is set here, so the test leans on the default rows having camera 1 on air.
    OnCameraHit(1, 6);
    EXPECT_EQ(Playing(kWhoosh, SOUND_3D), 1);
    EXPECT_EQ(Playing(kImpact, SOUND_3D), 1);
    EXPECT_EQ(Playing(kStatic, SOUND_3D), 1);
}

TEST_F(CameraHitSoundTest, AnUnshownCameraPlaysNothing) {
    // Kind 6 is tried as well because it has extra sounds of its own, which must also stay silent.
    OnCameraHit(6, 3);
    OnCameraHit(6, 6);
    EXPECT_EQ(InUse(), 0);
}

} // namespace
} // namespace brask_test
