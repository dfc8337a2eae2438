// The menu task: its frame, the clamped time step, closing and the exit
// action, and the input rows with their repeat timers and latches.
#include "engine/core/app_main.h"
#include "engine/core/task.h"
#include "frontend/menu/menu_background.h"
#include "platform/input/input.h"
#include "platform/window/window.h"
#include "tests/frontend/menu/menu_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Drives an open menu with scripted keys, mouse and joystick and checks focus, callbacks, closing
// and the calls to a save/load screen. The fixture builds one page with three plain entries and a
// slider, shows it and opens the menu; a test then sets the input state and lets time pass with
// RunFrame or Input. The callbacks are plain functions that write to globals, so these have to be
// cleared before a test counts on them. Timing matters throughout: the number and length of the
// frames decide how often a held key acts.
int g_exitCalls = 0;
// Starts at -1 so that an exit action called with 0 can be told from one that was not called.
int g_exitValue = -1;
void CountExit(int value) {
    ++g_exitCalls;
    g_exitValue = value;
}
std::vector<double> g_values;
void RecordValue(MenuEntry*, double v) {
    g_values.push_back(v);
}
std::vector<int> g_keys;

class MenuTaskTest : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        g_exitCalls = 0;
        g_exitValue = -1;
        g_values.clear();
        page = NewPage("Options");
        // New entries go to the head of the page's list, so with the slider added last it reads
        // Volume, Two, Three, Four. That makes firstEntry the slider and firstEntry->next the
        // entry "Two", which several tests rely on.
        for (const char* caption : {"Four", "Three", "Two"})
            page->AddEntry(caption, ENTRY_PLAIN);
        slider = page->AddEntry("Volume", ENTRY_SLIDER);
        // The action goes to the entry added last, here the slider, so this call has to come right
        // after its AddEntry.
        page->SetEntryAction(&RecordValue);
        page->Layout(0);
        ShowMenuPage(page);
        OpenMenu();
        Silence();
    }
    // Frames of dt seconds for that long.
    static void Run(double seconds, double dt) {
        // Adding 0.5 rounds to the nearest count, so 0.6 / 0.05 gives 12 frames even if the
        // division lands just under 12.
        const int frames = static_cast<int>(seconds / dt + 0.5);
        for (int i = 0; i < frames; ++i)
            RunFrame(dt);
    }
    // Counts from the head of the list, so 0 is the slider; the result is -1 when the focused
    // entry is not on the page.
    int FocusIndex() const {
        int i = 0;
        for (MenuEntry* e = page->firstEntry; e; e = e->next, ++i)
            if (e == page->focusedEntry) return i;
        return -1;
    }
    MenuPage* page = nullptr;
    MenuEntry* slider = nullptr;
};

// ---- the frame ------------------------------------------------------------

TEST_F(MenuTaskTest, OpeningInstallsTheTaskAndItsSoundsAndAFrameDraws) {
    EXPECT_TRUE(MenuTaskObject.IsScheduled());
    EXPECT_EQ(Menu.task, &MenuTaskObject);
    EXPECT_FALSE(Zarngen::KeyDownHandler.IsEmpty());
    Zarngen::MouseButtons = 0;
    RunFrame(0.02);
    EXPECT_NEAR(FrameTime, 0.02, 1e-9);
    bool drew = false;
    for (const platform::DeviceCall& c : Device().Calls())
        drew = drew || c.kind == platform::DeviceCallKind::DrawPrimitive;
    EXPECT_TRUE(drew);
}

TEST_F(MenuTaskTest, AFrameAfterALongStallAdvancesTheAnimationsByHalfASecond) {
    RunFrame(2.0);
    EXPECT_DOUBLE_EQ(FrameTime, 0.5);
    // The page and its entries keep separate timers that count down from PAGE_OPEN_TIME; both must
    // lose the clamped 0.5 s, not the 2 s that passed.
    EXPECT_NEAR(page->animationTime, PAGE_OPEN_TIME - 0.5f, 1e-6f);
    EXPECT_NEAR(page->firstEntry->animationTime, PAGE_OPEN_TIME - 0.5f, 1e-6f);
}

TEST_F(MenuTaskTest, ClosingOverADialogTakesOneSecondWithoutInputThenRunsTheExitActionOnce) {
    Menu.background = new MenuBackground();
    DialogBox* d = NewDialog("leave", "Leave the show?", 0, 0);
    d->AddButton("No");
    d->AddButton("Yes");
    d->Layout();
    ShowDialog(d);
    Run(0.6, 0.05);
    SetMenuExitAction(&CountExit);
    // A key is planted here so that the check after CloseMenu can see it being cleared.
    Zarngen::LastKey = 28;
    CloseMenu();
    EXPECT_EQ(Zarngen::LastKey, 0);
    EXPECT_NEAR(Menu.background->timer, 1.0f, 1e-6f);
    EXPECT_NEAR(d->box.scaleTime, 1.0f, 1e-6f);
    EXPECT_TRUE(page->firstEntry->closing);
    EXPECT_EQ(Played(MENU_CLOSE_SOUND), 1);

    MenuEntry* focused = d->focusedButton;
    // Right would move the dialog's focus and Escape would close the dialog if input were still
    // read, so both checks below would notice.
    Hold(KEY_RIGHT);
    Hold(KEY_ESCAPE);
    // These 19 frames stop at 0.95 s, just inside the closing second. The next 0.2 s go past its
    // end with frames to spare, so a count of 1 also shows that the action is not repeated.
    Run(0.95, 0.05);
    EXPECT_EQ(d->focusedButton, focused) << "no input while closing";
    EXPECT_EQ(d->closing, 0);
    EXPECT_EQ(g_exitCalls, 0);
    EXPECT_TRUE(MenuTaskObject.IsScheduled());
    Run(0.2, 0.05);
    EXPECT_EQ(g_exitCalls, 1);
    EXPECT_EQ(g_exitValue, 0);
    EXPECT_FALSE(MenuTaskObject.IsScheduled());
    EXPECT_EQ(Menu.exitAction, &CountExit) << "the exit action is kept";
}

TEST_F(MenuTaskTest, WithoutAnExitActionTheProgramEndsWithZero) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The 12 frames of 0.1 s outlast the closing second, so the menu should end the process with 0
    // during Run. Reaching exit(3) means it did not, and the different code fails the test.
    EXPECT_EXIT(
        {
            SetMenuExitAction(nullptr);
            CloseMenu();
            Run(1.2, 0.1);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MenuTaskTest, AMissingPageClosesTheMenuAndAMissingScreenAlsoDropsTheExitAction) {
    SetMenuExitAction(&CountExit);
    GoToMenuPage(nullptr);
    EXPECT_EQ(Menu.closing, 1);
    EXPECT_EQ(Menu.exitAction, &CountExit);
    // The flag is put back by hand so that the second call must set it again; the exit action is
    // still CountExit at this point.
    Menu.closing = 0;
    GoToSaveLoadScreen(nullptr);
    EXPECT_EQ(Menu.closing, 1);
    EXPECT_EQ(Menu.exitAction, nullptr);
}

TEST_F(MenuTaskTest, RegistriesFindTheNewestExactMatch) {
    // SetUp already registered a page called "Options", so the next one makes a duplicate name.
    MenuPage* older = page;
    MenuPage* newer = NewPage("Options");
    EXPECT_EQ(FindMenuPage("Options"), newer);
    EXPECT_EQ(FindMenuPage("options"), nullptr);
    EXPECT_EQ(FindMenuPage("Option"), nullptr);
    EXPECT_NE(older, newer);
    DialogBox* d = NewDialog("leave", "?", 0, 0);
    EXPECT_EQ(FindDialog("leave"), d);
    EXPECT_EQ(FindDialog("leav"), nullptr);
}

// ---- input rows -----------------------------------------------------------

TEST_F(MenuTaskTest, HeldKeysRepeatAtTheirOwnPace) {
    Run(0.7, 0.05); // the opening is over
    ASSERT_EQ(FocusIndex(), 0);
    const int start = FocusIndex();
    // A frame of 1/64 s is exact in binary, so the timers gather no rounding error. The focus
    // moves on frames 0, 10 and 20; the next move would fall on frame 30, after the 24 run here.
    // Three moves from index 0 end on the last of the four entries, so no wrap is involved.
    Hold(KEY_DOWN);
    // 1/64 s frames: the focus moves at 0, 0.156 and 0.3125 s.
    for (int i = 0; i < 24; ++i)
        Input(1.0 / 64);
    Release(KEY_DOWN);
    EXPECT_EQ(FocusIndex(), start + 3);
    // A long pass with the key up lets the repeat timer run out before the next part.
    Input(1.0);

    // Right on the slider steps it every 0.3 s.
    Mouse(slider->x, slider->y); // hovering gives it the focus
    Input(0.05);
    ASSERT_EQ(page->focusedEntry, slider);
    const float before = slider->slider->position;
    Hold(KEY_RIGHT);
    for (int i = 0; i < 64; ++i) // 1 s: at 0, 0.3125, 0.625, 0.9375
        Input(1.0 / 64);
    Release(KEY_RIGHT);
    EXPECT_NEAR(slider->slider->position - before, 4 * SliderField::STEP, 1e-5f);
    // Each step also reports through the slider's action, so four steps leave four values.
    EXPECT_EQ(g_values.size(), 4u);
}

TEST_F(MenuTaskTest, EscapeHeldClosesOneLevelOnly) {
    DialogBox* d = NewDialog("leave", "Leave?", 0, 0);
    d->AddButton("No");
    d->Layout();
    ShowDialog(d);
    Hold(KEY_ESCAPE);
    // Two seconds would be ample for a timed repeat like that of the arrows; Escape must wait for
    // a release instead.
    Run(2.0, 0.05);
    EXPECT_EQ(Menu.currentDialog, nullptr) << "the dialog closed and removed itself";
    EXPECT_EQ(page->closing, 0) << "the page behind stays";
    Release(KEY_ESCAPE);
    // One frame has to see the key up, or the second Hold would look like the same press going on.
    RunFrame(0.05);
    Hold(KEY_ESCAPE);
    RunFrame(0.05);
    EXPECT_EQ(page->closing, 1) << "a new press closes the page";
}

TEST_F(MenuTaskTest, BothButtonsActAsOneLeftClickUntilBothAreUp) {
    Run(0.7, 0.05);
    MenuEntry* two = page->firstEntry->next;
    two->action = ACTION_CALLBACK;
    two->target.callback = &RecordValue;
    // Mask 3 puts both buttons down in the same pass.
    Mouse(two->x, two->y, 3);
    Input(0.05);
    ASSERT_EQ(g_values.size(), 1u) << "a left click on the entry";
    EXPECT_EQ(page->closing, 0) << "not a right click";
    // At least one button stays down through the whole sequence, and each pass lasts 0.5 s, so
    // only the latch, not a repeat timer, can hold back a second click.
    for (std::uint32_t buttons : {1u, 2u, 3u, 1u}) {
        Mouse(two->x, two->y, buttons);
        Input(0.5);
    }
    EXPECT_EQ(g_values.size(), 1u) << "the latch holds while a button is down";
    // The pass with no button down opens the latch again, so the following press counts as the
    // second click.
    Mouse(two->x, two->y, 0);
    Input(0.05);
    Mouse(two->x, two->y, 1);
    Input(0.5);
    EXPECT_EQ(g_values.size(), 2u);
}

TEST_F(MenuTaskTest, WithADialogOpenTheArrowsMoveItsButtonsAndInsertStaysBehind) {
    DialogBox* d = NewDialog("leave", "Leave?", 0, 0);
    d->AddButton("Yes");
    d->AddButton("No");
    d->Layout();
    ShowDialog(d);
    MenuEntry* focused = d->focusedButton;
    MenuEntry* key = page->AddEntry("Fire", ENTRY_KEY);
    // The key entry now waits for a key and is made the page's focused entry, so input that got
    // past the dialog would end the wait.
    key->Activate(page);
    page->focusedEntry = key;
    Hold(KEY_RIGHT);
    Input(0.05);
    Release(KEY_RIGHT);
    EXPECT_NE(d->focusedButton, focused);
    // With two buttons, one more move wraps round to the button that had the focus at first.
    Hold(KEY_DOWN);
    Input(0.5);
    Release(KEY_DOWN);
    EXPECT_EQ(d->focusedButton, focused);
    Hold(KEY_INSERT);
    Input(0.5);
    Input(0.5);
    Release(KEY_INSERT);
    EXPECT_TRUE(key->Waiting()) << "Insert never reaches the page behind the dialog";
    // Keys of no row of their own still reach the page behind.
    Hold(59);
    Input(0.5);
    Release(59);
    // Key 59 ends the wait but leaves the entry without a binding, unlike Left, which the next
    // test finds stored as KEY_BINDING + KEY_LEFT.
    EXPECT_FALSE(key->Waiting());
    EXPECT_EQ(key->binding, NoKey);
}

TEST_F(MenuTaskTest, RowFifteenRunsOnlyWhenTheDedicatedRowsWereIdle) {
    Run(0.7, 0.05);
    MenuEntry* key = page->AddEntry("Fire", ENTRY_KEY);
    // Assigning focusedEntry does not tell the old entry that it lost the focus, so it is
    // unfocused by hand first.
    page->focusedEntry->Unfocus();
    page->focusedEntry = key;
    key->Activate(page);
    // F1 together with a held Left: row 10 is active, so F1 waits.
    Hold(KEY_LEFT);
    Hold(59);
    Input(0.05);
    Input(0.5);
    EXPECT_EQ(key->binding, KEY_BINDING + KEY_LEFT) << "the arrow was captured";
    // The captured arrow ended the first wait, so the entry has to be activated again to test F1.
    key->Activate(page);
    Input(0.2); // Left's timer still blocks it; the any-key timer has run out
    EXPECT_TRUE(key->Waiting()) << "Left still held keeps row 15 idle";
    Release(KEY_LEFT);
    Input(0.1);
    EXPECT_FALSE(key->Waiting());
    EXPECT_EQ(key->binding, NoKey) << "F1 reached the field once Left was up";
    Release(59);
}

class MenuJoystickTest : public MenuTaskTest {
  protected:
    void SetUp() override {
        MenuTaskTest::SetUp();
        // The pad is added to the default devices and has to be in the list before InitGameInput
        // opens the joystick. The scripted button and axis calls address it by the same id, 7.
        auto devices = platform::DefaultInputDevices();
        devices.push_back(platform::MakeInputDevice(platform::InputDevTypeJoystick, 7, "Pad"));
        platform::SetInputDevices(devices);
        platform::ScriptWindowEvent(platform::WindowEvent::FocusGained);
        InitGameInput();
    }
    void TearDown() override {
        // Input is closed before the list is put back, so it does not hold a pad that is no longer
        // listed.
        CloseGameInput();
        platform::SetInputDevices(platform::DefaultInputDevices());
        MenuTaskTest::TearDown();
    }
};

TEST_F(MenuJoystickTest, AHeldButtonRepeatsEveryFifthOfASecond) {
    ASSERT_EQ(JoystickOpen, 1);
    Run(0.7, 0.05);
    MenuEntry* two = page->firstEntry->next;
    page->focusedEntry->Unfocus();
    page->focusedEntry = two;
    two->action = ACTION_CALLBACK;
    two->target.callback = &RecordValue;
    platform::ScriptJoystickButton(7, 0, true);
    // A fifth of a second is 12.8 frames, so the repeat falls on each 13th frame: 0, 13, 26, 39
    // and 52. The sixth would be frame 65, after the 64 run here.
    for (int i = 0; i < 64; ++i) // 1 s of 1/64 s frames: at 0, 0.203, 0.406, 0.609, 0.812
        Input(1.0 / 64);
    platform::ScriptJoystickButton(7, 0, false);
    EXPECT_EQ(g_values.size(), 5u);
    // The stick moves the focus through the joystick handlers.
    platform::ScriptJoystickAxis(7, 1, 32767);
    Input(0.5);
    platform::ScriptJoystickAxis(7, 1, 0);
    EXPECT_EQ(page->focusedEntry, two->next);
}

} // namespace
} // namespace brask_test

namespace brask_test {
namespace {

// A stand-in save/load screen recording what the menu hands it.
std::vector<std::string> g_screenCalls;
void ScreenOpen(SaveLoadScreen*) {
    g_screenCalls.push_back("open");
}
void ScreenDraw(SaveLoadScreen*) {
    g_screenCalls.push_back("draw");
}
void ScreenClose(SaveLoadScreen*, float seconds) {
    // Three characters are enough for the closing time: 1.0 becomes "1.000000" and is kept as
    // "1.0".
    g_screenCalls.push_back("close " + std::to_string(seconds).substr(0, 3));
}
void ScreenDim(SaveLoadScreen*, int dimmed) {
    g_screenCalls.push_back(dimmed ? "dim" : "undim");
}
void ScreenInputCall(SaveLoadScreen*, ScreenInput input, int code, float, float) {
    // Pointer moves are left out so that the record holds only the key input the test sends.
    if (input != ScreenInput::PointerMove)
        g_screenCalls.push_back("input " + std::to_string(static_cast<int>(input)) + " " +
                                std::to_string(code));
}
void ScreenPrepare(SaveLoadScreen*, int mode, MenuPage* back) {
    g_screenCalls.push_back("mode " + std::to_string(mode) + (back ? " back" : ""));
}

TEST_F(MenuTaskTest, TheSaveLoadScreenGetsInputAndFramesWhileNoPageIsCurrent) {
    // The hooks are global, so they are saved here and put back on the last line. A fatal ASSERT
    // in between would return early and leave these recorders in place for later tests.
    const SaveLoadScreenHooks kept = SaveLoadHooks;
    SaveLoadHooks = {};
    SaveLoadHooks.open = &ScreenOpen;
    SaveLoadHooks.draw = &ScreenDraw;
    SaveLoadHooks.close = &ScreenClose;
    SaveLoadHooks.dim = &ScreenDim;
    SaveLoadHooks.input = &ScreenInputCall;
    SaveLoadHooks.prepare = &ScreenPrepare;
    g_screenCalls.clear();
    auto* screen = reinterpret_cast<SaveLoadScreen*>(&g_screenCalls); // never dereferenced by the menu
    MenuEntry* save = page->AddEntry("Save", ENTRY_PLAIN);
    page->SetEntryAction(screen, ACTION_SAVE_SCREEN);
    save->Activate(page);
    EXPECT_EQ(Menu.currentPage, nullptr);
    EXPECT_EQ(Menu.currentScreen, screen);
    Hold(KEY_DOWN);
    RunFrame(0.05);
    Release(KEY_DOWN);
    DialogBox* d = NewDialog("delete", "Delete?", 0, 0);
    d->Layout();
    ShowDialog(d);
    ShowDialog(nullptr);
    CloseMenu();
    // The order is the point of the check: prepare runs before open, and within the one frame the
    // Down key arrives before the draw. Showing a dialog dims the screen, showing null lifts the
    // dimming, and CloseMenu passes on its one second.
    const std::vector<std::string> expected = {"mode 1 back", "mode 1 back", "open",  "input 7 0",
                                               "draw",        "dim",         "undim", "close 1.0"};
    EXPECT_EQ(g_screenCalls, expected);
    SaveLoadHooks = kept;
}

std::vector<int> g_focus;
void FocusCall(MenuEntry*, int gained) {
    g_focus.push_back(gained);
}

TEST_F(MenuTaskTest, ASlidersFocusCallbackHearsThePlayersFocusChanges) {
    g_focus.clear();
    page->SetEntryFocusCallback(&FocusCall, FOCUS_CALLBACK_USED);
    // The first entry is the slider, so this records the first 0. Focus(0) records nothing,
    // Focus(1) records 1 and the last Unfocus records 0: three records from four calls.
    page->firstEntry->Unfocus();
    slider->Focus(0);
    slider->Focus(1);
    slider->Unfocus();
    EXPECT_EQ(g_focus, (std::vector<int>{0, 1, 0}));
    MenuEntry* plain = page->firstEntry->next;
    plain->focusCallback = &FocusCall;
    plain->focusCallbackKind = FOCUS_CALLBACK_USED;
    plain->Focus(1);
    plain->Unfocus();
    EXPECT_EQ(g_focus.size(), 3u) << "only sliders use it";
}

} // namespace
} // namespace brask_test
