/*
 * Checks how speaking characters are given close-up windows and how those windows end. Speaker
 * marks a character as talking, UpdateCharacterCloseups then counts its line down and hands it a
 * view row with a matching camera, and the tests read the result from TabMonitor, TabCamera and
 * the character record. These tables are shared state, so a test that runs several cases resets
 * them between cases. Where the closing of a window matters, UpdateCameras has to run after
 * UpdateCharacterCloseups in each frame.
 */
#include <cstring>

#include "game/session/character_anim.h"
#include "tests/game/view/camera_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

class CloseupTest : public CameraTest {
  protected:
    // Puts a talking character in the slot. The time is in seconds, with 0 meaning no limit, and
    // the window flag says whether the line may open a close-up. Slots stand 100 units apart in x,
    // so no two speakers share a position.
    Perso& Speaker(int slot, float time, int window, const char* gen = "Gazer") {
        Perso& p = MakeViewer(slot, {100.0f * slot, 0.0f, -500.0f});
        std::snprintf(p.GenName, sizeof p.GenName, "%s", gen);
        p.FlagSpeaking = 1;
        p.FlagWindowSpeaking = window;
        p.SpeakTime = time;
        return p;
    }
    static int ShownRows() {
        int n = 0;
        for (int row = FIRST_CLOSEUP_ROW; row < FIRST_CLOSEUP_ROW + CLOSEUP_WINDOWS; ++row)
            n += TabMonitor[row].state == 1;
        return n;
    }
};

TEST_F(CloseupTest, FiveSpeakersGetTheFourWindowsInSlotOrder) {
    for (int slot = 2; slot < 7; ++slot)
        Speaker(slot, 3.0f, 1);
    UpdateCharacterCloseups();
    EXPECT_EQ(SomeoneSpeaking, 1);
    // Windows fill from the lowest slot: window 0 follows slot 2 and window 3 follows slot 5,
    // which leaves slot 6 without one.
    for (int i = 0; i < CLOSEUP_WINDOWS; ++i) {
        const ViewRow& row = TabMonitor[FIRST_CLOSEUP_ROW + i];
        EXPECT_EQ(row.state, 1) << i;
        EXPECT_EQ(row.camera, CAMERA_FIRST_CLOSEUP + i) << i;
        const CameraRecord& c = TabCamera[CAMERA_FIRST_CLOSEUP + i];
        EXPECT_EQ(c.followed, 2 + i);
        EXPECT_EQ(c.type, CT_CLOSEUP);
        EXPECT_FLOAT_EQ(c.fieldOfView, 30.0f);
        EXPECT_EQ(IsCharacterFilmed(2 + i), 1);
    }
    EXPECT_EQ(IsCharacterFilmed(6), 0);
    // Once per line: the fifth speaker gets no window on the next frames either.
    UpdateCharacterCloseups();
    EXPECT_EQ(IsCharacterFilmed(6), 0);
}

TEST_F(CloseupTest, TheCloseupHoversAboutAHundredUnitsInFrontOfTheEye) {
    Perso& p = Speaker(3, 3.0f, 1);
    UpdateCharacterCloseups();
    const CVector3& k = p.CloseupPoint;
    EXPECT_GE(k.x, -10.0f);
    EXPECT_LE(k.x, 10.0f);
    EXPECT_GE(k.y, -15.0f);
    EXPECT_LE(k.y, 15.0f);
    // With these bounds the camera stays between 70 and about 102 units from the eye, the far
    // corner being (10, 15, 100).
    EXPECT_GE(k.z, -100.0f);
    EXPECT_LE(k.z, -70.0f);
    EXPECT_LE(std::fabs(p.CloseupValue), 0.1f);
    const CameraRecord& c = TabCamera[CAMERA_FIRST_CLOSEUP];
    const CVector3 eye = World(*p.Eye);
    EXPECT_LT(Dist(World(c.Frame()), Zarngen::geometry::Plus(eye, k)), 1e-2f);
    EXPECT_EQ(std::string(c.room), "AA");
    // The camera looks at the eye.
    CVector3 ahead;
    // The point one unit ahead in the camera's frame, less the camera's position, is its viewing
    // direction. A dot product above 0.999 allows about 2.5 degrees of error.
    Zarngen::TransformPointBetween(ahead, *Zarngen::RootTransform, c.Frame(), CVector3{0.0f, 0.0f, 1.0f});
    const CVector3 dir = Zarngen::geometry::Minus(ahead, World(c.Frame()));
    const CVector3 want = Zarngen::geometry::Unit(Zarngen::geometry::Minus(eye, World(c.Frame())));
    EXPECT_GT(Zarngen::geometry::Dot(dir, want), 0.999f);
}

TEST_F(CloseupTest, ALineWithoutWindowOpensNoneButCountsDown) {
    Perso& p = Speaker(2, 0.05f, 0);
    UpdateCharacterCloseups();
    EXPECT_EQ(ShownRows(), 0);
    EXPECT_TRUE(p.Flags & F_SPEAKING);
    EXPECT_NEAR(p.SpeakTime, 0.05f - 1.0f / 60.0f, 1e-6f);
    // At 1/60 second a frame, 0.05 lasts three updates, so the line ends in the second of these
    // two calls. SomeoneSpeaking is read after one further update.
    UpdateCharacterCloseups();
    UpdateCharacterCloseups();
    EXPECT_EQ(p.FlagSpeaking, 0);
    EXPECT_FALSE(p.Flags & F_SPEAKING);
    EXPECT_FLOAT_EQ(p.SpeakTime, 0.0f);
    UpdateCharacterCloseups();
    EXPECT_EQ(SomeoneSpeaking, 0);
}

TEST_F(CloseupTest, AZeroSpeakTimeKeepsTheSpeakerUntilSomeoneElseEndsIt) {
    Perso& p = Speaker(2, 0.0f, 1);
    for (int i = 0; i < 100; ++i)
        UpdateCharacterCloseups();
    EXPECT_EQ(p.FlagSpeaking, 1);
    EXPECT_EQ(SomeoneSpeaking, 1);
    EXPECT_EQ(ShownRows(), 1);
}

TEST_F(CloseupTest, TheWindowClosesInTheFrameTheLineEnds) {
    // Two and a half frames: the updates leave 1.5, then 0.5, and the third ends the line. The
    // break skips the increment, so the counter stops at 2.
    Speaker(2, 2.5f / 60.0f, 1);
    SetViewRowCamera(0, CAMERA_KEEPSIGHT);
    SetViewRowState(0, 1);
    int frames = 0;
    for (; frames < 10; ++frames) {
        UpdateCharacterCloseups();
        UpdateCameras();
        if (TabMonitor[FIRST_CLOSEUP_ROW].state == 0) break;
    }
    EXPECT_EQ(frames, 2); // the line ends in the third update, and so does its window
    EXPECT_EQ(TabMonitor[FIRST_CLOSEUP_ROW].camera, CAMERA_FIRST_CLOSEUP);
}

TEST_F(CloseupTest, JackStartsItsUserAnimationUnlessPlaying) {
    struct Case {
        const char* gen;
        int anim;
        int window;
        bool requested;
    };
    const Case cases[] = {
        {"Jack", A_STAT, 1, true},  {"JACK", A_STAT, 1, true},   {"jack", 50, 1, false},
        {"jack", A_STAT, 0, false}, {"jacky", A_STAT, 1, false},
    };
    // The name must match in full but in any case, the line must have a window, and animation 50
    // must not be running already.
    for (const Case& k : cases) {
        ResetCharacterTable();
        ResetViewTable();
        Perso& p = Speaker(2, 3.0f, k.window, k.gen);
        p.Anim = k.anim;
        p.AnimTable[0][50] = AddAnimSlot(50, 30.0f, {MoveTrack("Bip01", 30.0f, 0.0f)});
        p.AnimTable[0][A_STAT] = AddAnimSlot(A_STAT, 30.0f, {MoveTrack("Bip01", 30.0f, 0.0f)});
        // The slot has to agree with the animation number set above, so that the character is
        // really playing the one the case names.
        p.AnimSlotId = p.AnimTable[0][k.anim];
        p.AnimPriority = 0;
        UpdateCharacterCloseups();
        // Animation 50 is also expected where it was already running, hence the second half of the
        // condition.
        EXPECT_EQ(p.Anim == 50, k.requested || k.anim == 50) << k.gen << " " << k.anim << " " << k.window;
    }
}

} // namespace
} // namespace brask_test
