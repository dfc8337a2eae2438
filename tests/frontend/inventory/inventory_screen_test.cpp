// The screen's state table on the test clock, its input in one frame, the
// way to a book and back, and what it gives back to the game.
#include "game/session/game_hotkeys.h"
#include "game/session/game_session.h"
#include "platform/input/input.h"
#include "tests/frontend/inventory/inventory_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

constexpr int KEY_ESCAPE = 1;
constexpr int KEY_ENTER = 28;
constexpr int KEY_UP = 109;
constexpr int KEY_LEFT = 111;
constexpr int KEY_RIGHT = 112;
constexpr int KEY_DOWN = 114;

// Seconds a state lasted at frames of 0.1 s: its time, within one frame.
void ExpectLasts(double seconds, double expected) {
    EXPECT_GE(seconds, expected - 1e-6);
    EXPECT_LE(seconds, expected + 0.1 + 1e-6);
}

TEST_F(InventoryScreenTest, AVisitRunsCoverOpeningBrowsingClosingAndUncoverOnTheClock) {
    Carry({I_TYPE_MEDIKIT});
    Inventory.Entries[0].Count = 2;
    Open();
    EXPECT_EQ(Inv.state, CoverGame);
    ASSERT_NE(FindInventoryPicture("selectA"), nullptr);
    EXPECT_EQ(FindInventoryPicture("select"), nullptr);
    Frame(0.0); // the first frame freezes the game clock and counts nothing
    EXPECT_NE(GameClock.FrozenAt, 0.0);
    ExpectLasts(RunState(0.1), 0.6);
    EXPECT_EQ(Inv.state, Opening);
    ExpectLasts(RunState(0.1), 3.0);
    EXPECT_EQ(Inv.state, Browsing);
    for (int i = 0; i < 10; ++i)
        Frame(0.1);
    EXPECT_EQ(Inv.state, Browsing); // left by the input only

    Press(KEY_ENTER);
    Frame(0.1);
    ReleaseAll();
    EXPECT_EQ(Inv.state, Closing);
    EXPECT_EQ(InventoryChosen, 1);
    ExpectLasts(RunState(0.1), 0.6);
    EXPECT_EQ(Inv.state, UncoverGame);

    SetStepTrace(true);
    int frames = 0;
    while (Inv.state == UncoverGame && frames < 100) {
        ClearStepTrace();
        Frame(0.1);
        ++frames;
        const std::vector<std::string>& steps = StepTrace();
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "MeasureFrameTime"), 1) << frames;
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "FlipGameWindow"), 0) << frames;
        if (Inv.task.IsScheduled()) {
            EXPECT_EQ(InventoryFrame, 1);
        }
    }
    SetStepTrace(false);
    EXPECT_GE(frames, 6);
    EXPECT_LE(frames, 7);
    EXPECT_EQ(InventoryFrame, 0);
    EXPECT_EQ(GameClock.FrozenAt, 0.0); // resumed
    EXPECT_TRUE(GameTask.IsScheduled());
    EXPECT_FALSE(Inv.task.IsScheduled());
    EXPECT_EQ(FindInventoryPicture("Lave"), nullptr); // freed
    // The game frames under the wipe applied the used medikit.
    EXPECT_EQ(InventoryChosen, 0);
    EXPECT_EQ(Inventory.Entries[0].Count, 1);
    RemoveGameTasks();
}

TEST_F(InventoryScreenTest, ACancelAndAUseInOneFrameEndAsAUse) {
    Carry({I_TYPE_MEDIKIT});
    Open();
    Frame(0.0);
    RunState(0.1);
    ASSERT_EQ(Inv.state, Opening); // input is taken while the camera flies in
    Press(KEY_ESCAPE);
    Press(KEY_ENTER);
    Frame(0.1);
    EXPECT_EQ(Inv.state, Closing);
    EXPECT_EQ(InventoryChosen, 1);

    ResetInventoryScreen();
    Open();
    Frame(0.0);
    RunState(0.1);
    ReleaseAll();
    Zarngen::MouseButtons = 2; // the right button cancels
    Frame(0.1);
    EXPECT_EQ(Inv.state, Closing);
    EXPECT_EQ(InventoryChosen, 0);
}

TEST_F(InventoryScreenTest, WithNothingSelectableUseActsAsCancel) {
    Carry({I_TYPE_SHADOW});
    Open();
    EXPECT_EQ(InventoryChosenIndex, -1);
    Frame(0.0);
    RunState(0.1);
    Press(KEY_ENTER);
    Frame(0.1);
    EXPECT_EQ(Inv.state, Closing);
    EXPECT_EQ(InventoryChosen, 0);
    EXPECT_EQ(Inv.selector->currentItem, nullptr);
}

TEST_F(InventoryScreenTest, KeysStepOncePerRepeatTimeAndChangeRings) {
    Carry({I_TYPE_WEAPON, I_TYPE_WEAPON, I_TYPE_WEAPON, I_TYPE_MEDIKIT, I_TYPE_BOOK});
    Open();
    Frame(0.0);
    RunState(0.1);
    ASSERT_EQ(InventoryChosenIndex, 0);
    Press(KEY_LEFT);
    Frame(0.05);
    EXPECT_EQ(InventoryChosenIndex, 1);
    EXPECT_FLOAT_EQ(Inv.selector->left.value, 0.5f + (1.0f - 0.5f) * 0.083333336f); // flashed, then eased
    Frame(0.05);                                                                    // the timer: 0.15 left
    Frame(0.3);                                                                     // 0.1 left at the test
    EXPECT_EQ(InventoryChosenIndex, 1);
    Frame(0.05); // run out
    EXPECT_EQ(InventoryChosenIndex, 2);
    ReleaseAll();
    Frame(0.3);
    Press(KEY_RIGHT);
    Frame(0.05);
    EXPECT_EQ(InventoryChosenIndex, 1);
    ReleaseAll();
    Press(KEY_DOWN);
    Frame(0.3);
    EXPECT_EQ(InventoryCurrentRing, FoundRing);
    EXPECT_EQ(InventoryChosenIndex, 3);
    EXPECT_EQ(Inv.selector->currentCaption, Inv.selector->GetRingCaption(FoundRing));
    Frame(0.3);
    EXPECT_EQ(InventoryCurrentRing, FoundRing); // not below the last ring
    ReleaseAll();
    Press(KEY_UP);
    Frame(0.3);
    EXPECT_EQ(InventoryCurrentRing, WeaponRing);
    Frame(0.3);
    EXPECT_EQ(InventoryCurrentRing, WeaponRing); // no spells: the weapons again
}

TEST_F(InventoryScreenTest, TheMouseStepsAndChangesRingsOnlyWhenItsTimerHasRunOut) {
    Carry({I_TYPE_WEAPON, I_TYPE_WEAPON, I_TYPE_WEAPON, I_TYPE_MEDIKIT});
    Open();
    Frame(0.0);
    RunState(0.1);
    Frame(0.3); // the opening frames read the mouse too: let its timer run out
    ASSERT_EQ(InventoryChosenIndex, 0);
    Zarngen::MouseDeltaX = 6; // right: a step back
    Frame(0.05);
    EXPECT_EQ(InventoryChosenIndex, 2);
    Zarngen::MouseDeltaX = 0;
    Zarngen::MouseDeltaY = 11; // down, while the horizontal timer runs: nothing
    Frame(0.05);
    Frame(0.3);
    EXPECT_EQ(InventoryCurrentRing, WeaponRing);
    Frame(0.05);
    EXPECT_EQ(InventoryCurrentRing, FoundRing); // looked at with the horizontal test
    EXPECT_EQ(InventoryChosenIndex, 3);
    Zarngen::MouseDeltaY = -11;
    Frame(0.3);
    Frame(0.05);
    EXPECT_EQ(InventoryCurrentRing, WeaponRing);
    const int index = InventoryChosenIndex;
    Zarngen::MouseDeltaY = 0;
    Zarngen::MouseDeltaX = -5; // not more than 5
    Frame(0.3);
    Frame(0.05);
    EXPECT_EQ(InventoryChosenIndex, index);
}

TEST_F(InventoryScreenTest, ABookGivesTwoBlackFramesAndOpensTheDocumentByName) {
    Carry({I_TYPE_BOOK});
    TabItemDef[FOUND_ITEM].name = "GUIDE";
    Open();
    Frame(0.0);
    RunState(0.1);
    Press(KEY_ENTER);
    Frame(0.1);
    ReleaseAll();
    EXPECT_EQ(Inv.documentFlag, 1);
    RunState(0.1);
    EXPECT_EQ(Inv.blackFrames, 2);
    EXPECT_EQ(Inv.lastDocument, "GUIDE");
    EXPECT_FALSE(GameTask.IsScheduled());
    EXPECT_NE(GameClock.FrozenAt, 0.0); // still in the screen's time

    // No document has that name: the viewer hands back at once, with no
    // cover wipe, a one-second veil, then browsing.
    EXPECT_TRUE(Inv.task.IsScheduled());
    EXPECT_EQ(Inv.state, BackFromDocument);
    EXPECT_EQ(Inv.openingCover, nullptr);
    EXPECT_NE(Inv.backdrop, nullptr);
    Frame(0.0);
    ExpectLasts(RunState(0.1), 1.0);
    EXPECT_EQ(Inv.state, Browsing);
}

TEST_F(InventoryScreenTest, ABookWithoutANameOpensTheEmptyDocument) {
    Carry({I_TYPE_BOOK});
    Open();
    Frame(0.0);
    RunState(0.1);
    Inv.lastDocument = "previous";
    Press(KEY_ENTER);
    Frame(0.1);
    ReleaseAll();
    RunState(0.1);
    EXPECT_EQ(Inv.lastDocument, "");
}

TEST_F(InventoryScreenTest, AStallCountsHalfASecond) {
    Carry({I_TYPE_WEAPON});
    Open();
    Frame(0.0);
    Frame(2.0);
    EXPECT_DOUBLE_EQ(Inv.frameStep, 0.5);
    EXPECT_DOUBLE_EQ(FrameTime, 0.5);
    EXPECT_NEAR(Inv.timer, 0.1f, 1e-6f);
}

TEST_F(InventoryScreenTest, TheSmokePassTurnsAgainstTheCamera) {
    Carry({I_TYPE_WEAPON, I_TYPE_SPELL});
    Open();
    Frame(0.0);
    RunState(0.1);
    Frame(0.7);
    const float* rotation = Inv.camera->GetRotation();
    float transposed[9];
    TransposeMatrix3(transposed, rotation);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Inv.backdrop->rotation[i], transposed[i]) << i;
    EXPECT_EQ(Inv.backdrop->mode, BACKDROP_SMOKE);
    EXPECT_FLOAT_EQ(Inv.backdrop->eye.y, -Inv.camera->position.y);
}

int g_keyDowns = 0;
void CountDown(Zarngen::InputEvent*) {
    ++g_keyDowns;
}

TEST_F(InventoryScreenTest, TheWayBackThrowsAwayBufferedKeysButLetsReleasesThrough) {
    Pass(); // active, devices acquired
    ASSERT_FALSE(Zarngen::KeyboardDevice.IsEmpty());
    platform::ScriptKey(0x1C, true);
    Pass();
    ASSERT_EQ(Zarngen::KeyState[0x1C], 1);
    g_keyDowns = 0;
    Zarngen::KeyDownHandler = Zarngen::KeyEventFunctor(&CountDown);
    platform::ScriptKey(0x1C, false); // released while the game view comes back
    platform::ScriptKey(0x39, true);  // pressed then: never reaches the game
    DrainKeyboard();
    Pass();
    EXPECT_EQ(g_keyDowns, 0);
    EXPECT_EQ(Zarngen::KeyState[0x1C], 0) << "no key stays held";
    EXPECT_EQ(Zarngen::KeyState[0x39], 0);

    platform::LoseInput(platform::InputDevTypeKeyboard);
    platform::ScriptKey(0x39, true);
    DrainKeyboard(); // acquired again, then read
    EXPECT_TRUE(Zarngen::KeyboardDevice->Acquired());
    Pass();
    EXPECT_EQ(g_keyDowns, 0);

    platform::InjectReadResult(platform::InputDevTypeKeyboard, platform::ErrInputLost, 1);
    platform::InjectAcquireResult(platform::InputDevTypeKeyboard, platform::ErrInputGeneric, 1);
    try {
        DrainKeyboard();
        ADD_FAILURE() << "a refused acquisition raises";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("DXDispatch, cannot acquire keyboard"), std::string::npos)
            << e.what();
    }
    platform::ResetInputLayer();
}

} // namespace
} // namespace brask_test
