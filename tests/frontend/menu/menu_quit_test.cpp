// Leaving the game from the start page by keys: Escape asks "leave", its OK
// closes the menu, and the menu's end quits with 0 through the game's quit
// function, also on a start page rebuilt after the credits, whose preset
// exit action would resume a show.
#include <gtest/gtest.h>

#include "engine/core/dx_registry.h"
#include "frontend/menu/menu_callbacks.h"
#include "frontend/menu/menu_tree.h"
#include "game/session/game_session.h"
#include "menu_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

std::vector<int> g_quits;
void RecordQuit(int code) {
    g_quits.push_back(code);
}

class MenuQuitTest : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        ResetMenuTask();
        MenuTreeFirstCall = 1;
        Zarngen::DisplayMode mode;
        mode.width = 640;
        mode.height = 480;
        mode.format.bitsPerPixel = 16;
        Zarngen::DirectXRegistry.DisplayModeList = {mode};
        g_quits.clear();
        SetQuitFunction(&RecordQuit);
    }
    void TearDown() override {
        SetQuitFunction(nullptr);
        ResetMenuTask();
        MenuTreeFirstCall = 1;
        Zarngen::DirectXRegistry.DisplayModeList.clear();
        MenuFixture::TearDown();
    }
    // The start page on screen and the menu running, as the start-up (first
    // build) or the end of the credits (mode 1 later) leave it.
    void OpenStartPage(bool afterCredits) {
        if (afterCredits) {
            BuildMenuTree(MENU_MODE_START);
            DestroyMenuTree();
        }
        BuildMenuTree(MENU_MODE_START);
        OpenMenu();
        Run(1.0); // the page's opening
        ASSERT_NE(Menu.currentPage, nullptr);
    }
    static void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.1 + 0.5); ++i)
            RunFrame(0.1);
    }
    static void Tap(int keyCode) {
        Hold(keyCode);
        RunFrame(0.1);
        Release(keyCode);
        RunFrame(0.1);
    }
    // The pointer at the centre of a button of the current dialog.
    static void PointAt(MenuEntry* button) {
        float cx = 0.0f, cy = 0.0f;
        button->GetCentre(cx, cy);
        SetMenuPointerPosition(cx, cy);
    }
    static MenuEntry* Button(const DialogBox& d, int index) {
        MenuEntry* b = d.firstButton;
        for (int i = 0; b && i < index; ++i)
            b = b->next;
        return b;
    }
};

TEST_F(MenuQuitTest, EscapeThenEnterOnTheStartPageQuitsWithZero) {
    for (bool afterCredits : {false, true}) {
        SCOPED_TRACE(afterCredits ? "after the credits" : "at start-up");
        g_quits.clear();
        OpenStartPage(afterCredits);
        EXPECT_EQ(Menu.exitAction, afterCredits ? &ResumeGameAction : nullptr) << "the preset";
        Tap(KEY_ESCAPE);
        DialogBox* leave = FindDialog("leave");
        ASSERT_EQ(Menu.currentDialog, leave);
        ASSERT_EQ(leave->focusedButton, leave->firstButton) << "OK starts focused";
        Run(0.6);
        Tap(KEY_ENTER);
        EXPECT_EQ(Menu.closing, 1);
        EXPECT_EQ(Menu.exitAction, nullptr) << "OK drops the preset";
        Run(0.8);
        EXPECT_TRUE(g_quits.empty()) << "the menu closes for one second first";
        Run(0.4);
        EXPECT_EQ(g_quits, std::vector<int>{0});
        EXPECT_FALSE(MenuTaskObject.IsScheduled());
        DestroyMenuTree();
        ResetMenuTask();
    }
}

// The pointer row runs every frame: a pointer resting over a button gives it
// the focus, so Enter takes the button under the pointer. Left or Right move
// the focus and the pointer together.
TEST_F(MenuQuitTest, ThePointerRestingOnAButtonChoosesWhatEnterTakes) {
    struct Case {
        const char* name;
        int pointAt; // button under the pointer: 0 OK, 1 Cancel
        int key;     // pressed before Enter, or 0
        bool quits;
    };
    const Case cases[] = {
        {"pointer on OK", 0, 0, true},
        {"pointer on Cancel", 1, 0, false},
        {"pointer on Cancel, then Left", 1, KEY_LEFT, true},
        {"pointer on Cancel, then Right", 1, KEY_RIGHT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_quits.clear();
        OpenStartPage(true);
        Tap(KEY_ESCAPE);
        DialogBox* leave = FindDialog("leave");
        ASSERT_EQ(Menu.currentDialog, leave);
        Run(0.6);
        PointAt(Button(*leave, c.pointAt));
        RunFrame(0.1);
        EXPECT_EQ(leave->focusedButton, Button(*leave, c.pointAt));
        if (c.key) Tap(c.key);
        Tap(KEY_ENTER);
        Run(1.5);
        EXPECT_EQ(g_quits, c.quits ? std::vector<int>{0} : std::vector<int>{});
        EXPECT_EQ(MenuTaskObject.IsScheduled(), !c.quits);
        if (!c.quits) {
            EXPECT_EQ(Menu.currentDialog, nullptr) << "Cancel only closes the dialog";
            EXPECT_EQ(Menu.closing, 0);
        }
        DestroyMenuTree();
        ResetMenuTask();
    }
}

} // namespace
} // namespace brask_test
