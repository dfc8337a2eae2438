// Dialog boxes: layout in a row or a column, focus and pointer, clicks,
// typed passwords, opening and closing.
#include "tests/frontend/menu/menu_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Drives a dialog box through the menu's own entry points and checks its geometry, focus, presses
// and closing. Setup shows a page behind the dialog, so the tests can see that page dim, return or
// stay untouched. A test builds a dialog, lays it out before showing it, then sends clicks, keys
// or joystick buttons and moves time on with DrawDialog or Input. The two callbacks record into
// shared globals, which setup empties before each test.
std::vector<std::string> g_texts;
std::vector<MenuEntry*> g_pressed;
void TextTyped(const std::string& text, int) {
    g_texts.push_back(text);
}
void Pressed(MenuEntry* e, double) {
    g_pressed.push_back(e);
}

class DialogBoxTest : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        g_texts.clear();
        g_pressed.clear();
        page = NewPage("Behind");
        // Entries go in bottom first, so the later "First" heads the list and is what firstEntry
        // gives.
        page->AddEntry("Second", ENTRY_PLAIN);
        page->AddEntry("First", ENTRY_PLAIN);
        page->Layout(0);
        ShowMenuPage(page);
        // Showing the page may leave sounds on the channels; stopping them lets Played count only
        // what the dialog starts.
        Silence();
    }
    // A dialog with buttons added in this order (so shown last first).
    DialogBox* Buttons(std::vector<const char*> captions, int vertical) {
        DialogBox* d = NewDialog("ask", "Are you sure?", 0, vertical);
        for (const char* c : captions) {
            d->AddButton(c);
            // No button is named in this call, so it has to follow each AddButton directly to give
            // every button the action.
            d->SetButtonAction(&Pressed);
        }
        d->Layout();
        return d;
    }
    static void DrawDialog(DialogBox* d, double seconds, double dt = 0.05) {
        // The small tolerance stops rounding in the summed t from adding a frame: 0.45 s at 0.05 s
        // is nine draws, not ten.
        for (double t = 0.0; t < seconds - 1e-9; t += dt) {
            FrameTime = dt;
            d->Draw();
        }
    }
    MenuPage* page = nullptr;
};

TEST_F(DialogBoxTest, TwoButtonsInARowWrapAndPutThePointerUnderTheirCentre) {
    DialogBox* d = Buttons({"Yes", "No"}, 0);
    MenuEntry* no = d->firstButton;
    MenuEntry* yes = d->LastButton();
    ASSERT_EQ(no->caption, "No");
    ASSERT_EQ(yes->caption, "Yes");
    EXPECT_GT(yes->x, no->x) << "the first added is the right one";
    EXPECT_EQ(d->focusedButton, no);
    EXPECT_NEAR(no->y, yes->y, 1e-6f);

    // The box is 0.025 larger than the content on every side.
    float tw, th, bw, bh, nw, nh;
    d->textLine->GetSize(tw, th);
    yes->GetSize(bw, bh);
    no->GetSize(nw, nh);
    // The wider of the text and the button row sets the width, while the height is the text, one
    // gap and the tallest button.
    const float W = std::max(tw, bw + nw + 2 * DIALOG_GAP), H = th + std::max(bh, nh) + DIALOG_GAP;
    EXPECT_NEAR(d->box.width * d->boxScaleX, W + 0.05f, 1e-5f);
    EXPECT_NEAR(d->box.height * d->boxScaleY, H + 0.05f, 1e-5f);
    // The content is centred on 0.5, so its top is 0.5 - H / 2 and the text's centre lies half a
    // text height below that.
    EXPECT_NEAR(d->textLine->y, 0.5f - H / 2.0f + th / 2.0f, 1e-5f);

    ShowDialog(d);
    // Focus starts on the first button, so one step back has to wrap to the last.
    d->FocusPrevious();
    EXPECT_EQ(d->focusedButton, yes);
    EXPECT_EQ(no->focused, 0);
    EXPECT_EQ(Zarngen::CursorX, static_cast<int>(yes->x * WIDTH));
    // Cursor positions are whole pixels, so the fraction is scaled and then truncated in the same
    // way as here.
    EXPECT_EQ(Zarngen::CursorY, static_cast<int>((yes->y + bh / 2.0f) * HEIGHT));
    d->FocusNext();
    EXPECT_EQ(d->focusedButton, no);
}

TEST_F(DialogBoxTest, AColumnStacksTheButtonsAndThePointerGoesToTheRightEdge) {
    DialogBox* d = Buttons({"Hell", "Hard", "Normal", "Easy"}, 1);
    std::vector<MenuEntry*> buttons;
    for (MenuEntry* b = d->firstButton; b; b = b->next)
        buttons.push_back(b);
    ASSERT_EQ(buttons.size(), 4u);
    EXPECT_EQ(buttons[0]->caption, "Easy");
    for (std::size_t i = 1; i < buttons.size(); ++i) {
        float w, h;
        buttons[i - 1]->GetSize(w, h);
        // Buttons are placed by their centres, so the step between neighbours is one button height
        // plus the gap, with y growing downwards.
        EXPECT_NEAR(buttons[i]->y - buttons[i - 1]->y, h + DIALOG_GAP, 1e-3f) << i;
        EXPECT_NEAR(buttons[i]->x, 0.5f, 1e-6f);
    }
    ShowDialog(d);
    d->FocusPrevious();
    ASSERT_EQ(d->focusedButton, buttons[3]);
    float w, h;
    buttons[3]->GetSize(w, h);
    EXPECT_EQ(Zarngen::CursorX, static_cast<int>((0.5f + w / 2.0f) * WIDTH));
}

TEST_F(DialogBoxTest, ShowingDimsThePageAndAClickWaitsForTheOpening) {
    DialogBox* d = Buttons({"Yes", "No"}, 0);
    ShowDialog(d);
    EXPECT_EQ(Played(MENU_SELECT_SOUND), 1);
    EXPECT_EQ(Played(DIALOG_OPEN_SOUND), 1);
    // Dimming runs from 1.0 to 0.3 in half a second, a rate of -1.4 per second.
    EXPECT_NEAR(page->firstEntry->dimRate, (0.3f - 1.0f) / 0.5f, 1e-5f);
    MenuEntry* no = d->focusedButton;
    d->OnClick(no->x, no->y);
    DrawDialog(d, 0.45);
    d->OnClick(no->x, no->y);
    EXPECT_TRUE(g_pressed.empty()) << "within 0.5 s of the opening";
    EXPECT_EQ(d->closing, 0);
    // Two more frames bring the total to 0.55 s, past the half second in which clicks are ignored.
    DrawDialog(d, 0.1);
    d->OnClick(0.01f, 0.01f);
    EXPECT_EQ(d->closing, 0) << "a click beside the button does nothing";
    d->OnClick(no->x, no->y);
    ASSERT_EQ(g_pressed.size(), 1u);
    EXPECT_EQ(g_pressed[0], no);
    EXPECT_EQ(d->closing, 1);
    EXPECT_EQ(Played(MENU_BACK_SOUND), 1);

    // The dialog removes itself after its closing and the page comes back.
    DrawDialog(d, 0.45);
    // After 0.45 s of closing the dialog is still current; the next 0.15 s takes it past its end.
    EXPECT_EQ(Menu.currentDialog, d);
    DrawDialog(d, 0.15);
    EXPECT_EQ(Menu.currentDialog, nullptr);
    // The way back starts from the level the entry has now and reaches 1.0 in half a second,
    // whatever that level is.
    EXPECT_NEAR(page->firstEntry->dimRate, (1.0f - page->firstEntry->dimLevel) / 0.5f, 1e-5f);
}

TEST_F(DialogBoxTest, APasswordIsTypedWithShiftAndHandedOverOnEnter) {
    DialogBox* d = NewDialog("plock", "Enter password:", 1, 0);
    d->textCallback = &TextTyped;
    d->Layout();
    ShowDialog(d);
    Menu.currentPage = page;
    Hold(30); // a
    Input(0.2);
    Release(30);
    Hold(KEY_LEFT_SHIFT);
    Hold(48); // b
    // Shift is still down during this frame, which is what makes the letter a capital.
    Input(0.2);
    Release(48);
    Release(KEY_LEFT_SHIFT);
    Hold(4); // a digit types a blank
    Input(0.2);
    Release(4);
    EXPECT_EQ(d->field->typedText, "aB ");
    EXPECT_EQ(d->field->shownText, "***");
    EXPECT_EQ(page->focusedEntry, page->firstEntry) << "the page behind does not react";

    Hold(KEY_BACKSPACE);
    // Backspace stays down for four frames against three characters, so the held key must repeat
    // and the last frame meets an empty field.
    for (int i = 0; i < 4; ++i)
        Input(0.2);
    Release(KEY_BACKSPACE);
    EXPECT_TRUE(d->field->typedText.empty());
    EXPECT_TRUE(d->field->rendered.Empty()) << "an empty field shows nothing";
    Hold(31);
    Input(0.2);
    Release(31);
    EXPECT_EQ(d->field->shownText, "*");

    Hold(KEY_ENTER);
    Input(0.2);
    Release(KEY_ENTER);
    // Only the letter typed after the deletion arrives, so the callback gets the real text and not
    // the stars.
    ASSERT_EQ(g_texts, std::vector<std::string>{"s"});
    EXPECT_EQ(d->closing, 1);
}

TEST_F(DialogBoxTest, EnterWithoutButtonsOrFieldDoesNothingAndEscapeCloses) {
    DialogBox* d = NewDialog("note", "Nothing to choose", 0, 0);
    d->Layout();
    ShowDialog(d);
    // There is neither a focused button nor a field here, so these calls must cope with both being
    // absent.
    d->OnEnter();
    EXPECT_EQ(d->closing, 0);
    d->OnPointerMove(0.5f, 0.5f);
    d->FocusNext();
    Hold(KEY_ESCAPE);
    Input(0.05);
    EXPECT_EQ(d->closing, 1);
    EXPECT_EQ(page->closing, 0) << "Escape closes only the dialog";
}

TEST_F(DialogBoxTest, ButtonsRunTheirActionAndJoystickButtonsActAsEnterOrEscape) {
    DialogBox* d = Buttons({"Yes", "No"}, 0);
    ShowDialog(d);
    d->FocusPrevious();
    // This press counts straight after showing, unlike a click, which has to wait for the opening.
    d->OnJoystickButton(0);
    ASSERT_EQ(g_pressed.size(), 1u);
    EXPECT_EQ(g_pressed[0]->caption, "Yes");
    EXPECT_EQ(d->closing, 1);
    // Showing the same dialog again makes it usable once more; the second button then closes it
    // without adding a press.
    ShowDialog(d);
    d->OnJoystickButton(2);
    EXPECT_EQ(d->closing, 1);
    EXPECT_EQ(g_pressed.size(), 1u);
    // Hovering moves the focus between the buttons.
    ShowDialog(d);
    MenuEntry* yes = d->LastButton();
    d->OnPointerMove(yes->x, yes->y);
    EXPECT_EQ(d->focusedButton, yes);
}

TEST_F(DialogBoxTest, ClosingTheMenuClosesLinesAndBoxInOneSecondAndTheFieldInHalf) {
    DialogBox* d = NewDialog("plock", "Enter password:", 1, 0);
    d->AddButton("Cancel");
    d->Layout();
    ShowDialog(d);
    DrawDialog(d, 0.6);
    CloseMenu();
    EXPECT_EQ(d->closing, 0) << "the dialog stays until the menu ends";
    EXPECT_NEAR(d->box.scaleTime, 1.0f, 1e-6f);
    // The rate equals the full scale, so the box covers its whole width in the one second set
    // above.
    EXPECT_NEAR(d->box.scaleRateX, d->boxScaleX, 1e-5f);
    // Each later glow takes longer: the tenth needs 0.3 + 9 * 0.07 = 0.93 s here, but 0.3 + 9 *
    // 0.02 = 0.48 s in the field.
    EXPECT_NEAR(d->textLine->glows[9].scaleTime, 0.3f + 9 * 0.7f * 0.1f, 1e-5f);
    EXPECT_NEAR(d->firstButton->glows[9].scaleTime, 0.93f, 1e-5f);
    EXPECT_NEAR(d->field->glows[9].scaleTime, 0.3f + 9 * 0.2f * 0.1f, 1e-5f);
    EXPECT_EQ(d->field->closing, 1);
    EXPECT_EQ(page->firstEntry->closing, 1);
}

} // namespace
} // namespace brask_test
