// Menu pages and entries: layout in columns, entry geometry, focus by keys
// and pointer, clicks, actions, animations and dimming.
#include <cmath>

#include "tests/frontend/menu/menu_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Drives menu pages through layout, input handlers and drawn frames, and checks what becomes of
// the entries, the sounds played and the global menu state. A test adds entries, gives the newest
// one its action, calls Layout and, where the opening matters, ShowMenuPage; drawn frames then
// move the animations on by FrameTime. Callbacks land in Record, which leaves the value and the
// calling entry in the two globals here, emptied before each test. Order matters: geometry is read
// after Layout, and a click on a shown page counts once the opening has run for 0.6 s.
std::vector<double> g_calls;
MenuEntry* g_caller = nullptr;
// Serves as the target of an entry's action. It keeps the values in the order of the calls but
// just the last caller, so a test counts calls with g_calls.size() and reads who made the latest
// one.
void Record(MenuEntry* e, double v) {
    g_caller = e;
    g_calls.push_back(v);
}

class MenuPageTest : public MenuFixture {
  protected:
    // The globals outlive a test, so calls left by an earlier one would otherwise be counted in
    // the next.
    void SetUp() override {
        MenuFixture::SetUp();
        g_calls.clear();
        g_caller = nullptr;
    }
    // A page whose entries start at y = start, each of the given size.
    static MenuPage* FixedPage(int count, float start, float entryHeight, bool backButton = false) {
        MenuPage* page = NewPage("Fixed");
        if (backButton) page->AddBackButton();
        // Added in falling order because a page lists its newest entry first: Entry 1 goes in last
        // and so stands at the top. Widths grow by 0.05 with the number, Entry 6 being 0.30 wide,
        // so a column's width tells which entry was measured for it.
        for (int i = count; i >= 1; --i) {
            MenuEntry* e = page->AddEntry("Entry " + std::to_string(i), ENTRY_PLAIN);
            e->width = 0.05f * static_cast<float>(i);
            e->height = entryHeight;
        }
        float tw, th;
        page->titleObject->GetSize(tw, th);
        // The first entry comes below the title and one spacing, so top is worked back from the
        // wanted start: top + title height + spacing = start.
        page->top = start - th - page->spacing;
        return page;
    }
    static void Centre(MenuEntry* e, float& x, float& y) { e->GetCentre(x, y); }
    // Frames of the page alone.
    static void DrawPage(MenuPage* page, double seconds, double dt = 0.05) {
        // Taking 1e-9 off the end keeps rounding in the summed t from adding a frame: 0.7 s at
        // 0.05 makes 14 frames. FrameTime is set before each Draw because the animations step by
        // it.
        for (double t = 0.0; t < seconds - 1e-9; t += dt) {
            FrameTime = dt;
            page->Draw();
        }
    }
};

// ---- layout ---------------------------------------------------------------

TEST_F(MenuPageTest, SevenTallEntriesOverflowIntoASecondColumnOfACentredBlock) {
    MenuPage* page = FixedPage(7, 0.3f, 0.1f);
    page->Layout(0);
    const std::vector<MenuEntry*> e = Entries(*page);
    ASSERT_EQ(e.size(), 7u);
    const float step = 0.1f + page->spacing;
    // The sixth entry would pass the bottom: it starts the second column, yet
    // counts in the width of the first.
    const float w0 = 0.30f, w1 = 0.35f, gap = page->columnGap;
    // The sixth entry, 0.30 wide, sets the width of the first column though it stands in the
    // second, which is 0.35 wide from the seventh. Each column brings its gap, the last one too,
    // so the block is 0.65 plus two gaps wide.
    EXPECT_NEAR(page->blockWidth, w0 + gap + w1 + gap, 1e-5f);
    EXPECT_NEAR(page->blockHeight, 5 * step, 1e-5f);
    const float left = 0.5f - page->blockWidth / 2.0f;
    // The block moves down by a fifth of the height left under it. Without spacing it would be 0.5
    // high and leave 0.2, so it would start at 0.3 + 0.04 = 0.34.
    const float y0 = 0.3f + (1.0f - 0.3f - page->blockHeight) * 0.2f;
    for (int i = 0; i < 7; ++i) {
        float x, y;
        Centre(e[static_cast<std::size_t>(i)], x, y);
        const int row = i < 5 ? i : i - 5;
        const float column = i < 5 ? left + w0 / 2.0f : left + w0 + gap + w1 / 2.0f;
        EXPECT_NEAR(x, column, 1e-5f) << i;
        EXPECT_NEAR(y, y0 + row * step + 0.05f, 1e-5f) << i;
        EXPECT_LE(y + 0.05f, 1.0f) << i;
    }
    // Layout itself gives the focus to the top entry, and does so without the focus sound.
    EXPECT_EQ(page->focusedEntry, e[0]);
    EXPECT_EQ(e[0]->focused, 1);
    EXPECT_EQ(Played(FOCUS_SOUND), 0);
}

TEST_F(MenuPageTest, RightAlignedColumnsShareTheirRightEdge) {
    MenuPage* page = FixedPage(4, 0.3f, 0.05f);
    page->Layout(1);
    // The four entries fit one column as wide as the widest of them, 4 x 0.05 = 0.2, so the shared
    // right edge is left + 0.2. The first entry, 0.05 wide, then has its centre at left + 0.175.
    const float left = 0.5f - page->blockWidth / 2.0f;
    for (MenuEntry* e : Entries(*page)) {
        float x, y;
        Centre(e, x, y);
        EXPECT_NEAR(x + e->width / 2.0f, left + 0.2f, 1e-5f) << e->caption;
    }
}

TEST_F(MenuPageTest, ManyEntriesKeepOpeningColumnsMeasuredLikeTheFirst) {
    MenuPage* page = FixedPage(16, 0.3f, 0.2f);
    page->Layout(0);
    // Three entries a column: six columns, each entry inside the screen's height.
    std::vector<float> xs;
    for (MenuEntry* e : Entries(*page)) {
        float x, y;
        Centre(e, x, y);
        EXPECT_LE(y + 0.1f, 1.0f + 1e-5f) << e->caption;
        // Entries come in layout order and share a centre within a column, so a jump in x marks a
        // new column. From 0.3 a fourth entry of 0.2 would end beyond 1.0, so 16 entries fill five
        // columns of three and leave one for the sixth.
        if (xs.empty() || std::fabs(xs.back() - x) > 1e-4f) xs.push_back(x);
    }
    EXPECT_EQ(xs.size(), 6u);
    for (std::size_t i = 1; i < xs.size(); ++i)
        EXPECT_GT(xs[i], xs[i - 1]);
}

TEST_F(MenuPageTest, BackButtonSitsInTheBottomLeftCornerAndAnEmptyPageStaysInert) {
    MenuPage* page = FixedPage(0, 0.3f, 0.1f, true);
    page->Layout(0);
    float bw, bh;
    page->backButton->GetSize(bw, bh);
    // The button's x and y are its centre, so half its size from the left and bottom edges puts it
    // flush into the corner.
    EXPECT_NEAR(page->backButton->x, bw / 2.0f, 1e-6f);
    EXPECT_NEAR(page->backButton->y, 1.0f - bh / 2.0f, 1e-6f);
    EXPECT_EQ(page->focusedEntry, nullptr);
    // With no entries focusedEntry is null, and each of these handlers has to cope with that. The
    // second of frames afterwards also draws whatever one of the calls might have started.
    page->Reset();
    page->StartOpenAnimation();
    page->FocusNext();
    page->FocusPrevious();
    page->OnLeft();
    page->OnRight();
    page->OnEnter();
    page->OnKey(KEY_PAGE_DOWN);
    page->OnLetterKey(30);
    page->OnPointerMove(0.5f, 0.5f);
    page->OnJoystickUp();
    page->OnJoystickRight();
    DrawPage(page, 1.0);
    EXPECT_EQ(page->focusedEntry, nullptr);
    EXPECT_EQ(page->LastEntry(), nullptr);
}

TEST_F(MenuPageTest, EntryPartsSitBesideTheCaptionAndSlidersStartOnATenthGrid) {
    MenuPage* page = NewPage("Parts");
    MenuEntry* picture = page->AddEntry("Picture", ENTRY_PICTURE);
    MenuEntry* key = page->AddEntry("Jump", ENTRY_KEY);
    MenuEntry* toggle = page->AddEntry("Subtitles", ENTRY_TOGGLE);
    MenuEntry* wide = page->AddEntry("Music volume", ENTRY_SLIDER);
    MenuEntry* slider = page->AddEntry("Gamma", ENTRY_SLIDER);
    page->Layout(0);

    for (MenuEntry* s : {slider, wide}) {
        // An entry's x is the centre of its caption, not of the whole entry. The bar starts at the
        // next multiple of 0.1 from the caption's right edge: a caption ending at 0.43 gives a bar
        // at 0.5 and a gap of 0.07.
        const float captionRight = s->x + s->width / 2.0f;
        const float left = s->slider->x - s->slider->width / 2.0f;
        EXPECT_NEAR(left * 10.0f, std::round(left * 10.0f), 1e-4f) << s->caption;
        EXPECT_GE(left, captionRight - 1e-6f) << s->caption;
        EXPECT_LT(left - captionRight, 0.1f) << s->caption;
        EXPECT_NEAR(s->gap, left - captionRight, 1e-6f) << s->caption;
        EXPECT_NEAR(s->slider->y, s->y, 1e-6f);
    }
    // Toggle: caption at the entry's left edge, the box 0.0125 to its right.
    float cx, cy, w, h;
    // GetCentre and GetSize cover the caption together with the part beside it, while x and width
    // belong to the caption alone. Comparing the two shows on which side the part hangs.
    toggle->GetCentre(cx, cy);
    toggle->GetSize(w, h);
    EXPECT_NEAR(toggle->x - toggle->width / 2.0f, cx - w / 2.0f, 1e-6f);
    EXPECT_NEAR(toggle->toggle->x - toggle->toggle->width / 2.0f, toggle->x + toggle->width / 2.0f + 0.0125f,
                1e-6f);
    EXPECT_NEAR(w, toggle->width + 0.0125f + ToggleField::SIZE, 1e-6f);
    // Key field: 0.8 of the field counted, no gap.
    float fw, fh;
    key->keyField->GetSize(fw, fh);
    key->GetSize(w, h);
    // The field touches the caption and has its full width there, yet the measured width is 0.2 of
    // a field short of what caption and field take up together.
    EXPECT_NEAR(w, key->width + 0.8f * fw, 1e-6f);
    EXPECT_NEAR(key->keyField->x - fw / 2.0f, key->x + key->width / 2.0f, 1e-6f);
    // Picture: caption at the right edge, the picture touching its left.
    picture->GetCentre(cx, cy);
    picture->GetSize(w, h);
    EXPECT_NEAR(picture->x + picture->width / 2.0f, cx + w / 2.0f, 1e-6f);
    EXPECT_NEAR(picture->picture->x + picture->picture->width / 2.0f, picture->x - picture->width / 2.0f,
                1e-6f);

    // A new scale places the part again beside the caption.
    toggle->SetScale(2.0f, 2.0f);
    // The entry's width stays unscaled. At scale 2 half the caption measures a whole width and
    // half the box a whole SIZE, while the 0.0125 between them does not grow.
    EXPECT_NEAR(toggle->toggle->x - ToggleField::SIZE, toggle->x + toggle->width + 0.0125f, 1e-6f);
}

// ---- focus and pointer ----------------------------------------------------

TEST_F(MenuPageTest, UpOnTheTopEntryWrapsToTheBottomAndMovesThePointerToItsRightEdge) {
    MenuPage* page = FixedPage(3, 0.3f, 0.1f);
    page->Layout(0);
    const std::vector<MenuEntry*> e = Entries(*page);
    page->FocusPrevious();
    ASSERT_EQ(page->focusedEntry, e[2]);
    EXPECT_EQ(e[0]->focused, 0);
    EXPECT_EQ(e[2]->focused, 1);
    float x, y, w, h;
    e[2]->GetCentre(x, y);
    e[2]->GetSize(w, h);
    // The pointer goes to the middle of the entry's right edge, in pixels. The expected value is
    // truncated like the cursor's, or it could be off by one.
    EXPECT_EQ(Zarngen::CursorX, static_cast<int>((x + w / 2.0f) * WIDTH));
    EXPECT_EQ(Zarngen::CursorY, static_cast<int>(y * HEIGHT));
    // The focus wraps in both directions: Down from the third entry returns to the first.
    page->FocusNext();
    EXPECT_EQ(page->focusedEntry, e[0]);
    // Page Down, handed over as a key, moves like Down.
    page->OnKey(KEY_PAGE_DOWN);
    EXPECT_EQ(page->focusedEntry, e[1]);
    page->OnKey(KEY_PAGE_UP);
    EXPECT_EQ(page->focusedEntry, e[0]);
}

TEST_F(MenuPageTest, HoveringFocusesAndClicksWaitForTheOpeningToEnd) {
    MenuPage* page = FixedPage(3, 0.3f, 0.1f);
    // Each entry gets the callback, so a click that reached the wrong one would be recorded too,
    // and g_caller would show it.
    for (MenuEntry* e : Entries(*page)) {
        e->action = ACTION_CALLBACK;
        e->target.callback = &Record;
    }
    page->Layout(0);
    ShowMenuPage(page);
    const std::vector<MenuEntry*> e = Entries(*page);
    float x, y;
    e[1]->GetCentre(x, y);
    page->OnPointerMove(x, y);
    EXPECT_EQ(page->focusedEntry, e[1]);
    page->OnClick(x, y);
    // Eleven frames of 0.05 s reach 0.55 s, just short of the limit, and the two below reach 0.65
    // s. The early clicks are dropped, not kept for later, or the count at the end would be 3.
    DrawPage(page, 0.55);
    page->OnClick(x, y);
    EXPECT_TRUE(g_calls.empty()) << "within 0.6 s of the opening";
    DrawPage(page, 0.1);
    page->OnClick(x, y);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_caller, e[1]);
    // A click beside the focused entry does nothing.
    page->OnClick(0.01f, 0.01f);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(MenuPageTest, ARightClickBesideTheEntriesGoesBackOrShowsTheEscapeDialog) {
    MenuPage* page = FixedPage(2, 0.3f, 0.1f);
    page->Layout(0);
    ShowMenuPage(page);
    DrawPage(page, 0.7);
    page->OnRightClick(0.01f, 0.01f);
    EXPECT_EQ(page->closing, 1);
    EXPECT_EQ(Played(MENU_BACK_SOUND), 1);
    page->OnRightClick(0.01f, 0.01f);
    EXPECT_EQ(Played(MENU_BACK_SOUND), 1) << "inert while closing";

    MenuPage* other = FixedPage(2, 0.3f, 0.1f);
    other->Layout(0);
    DialogBox* leave = NewDialog("leave", "Leave?", 0, 0);
    leave->AddButton("No");
    leave->Layout();
    // An escape dialog takes the place of going back: the page stays open under it, so closing
    // remains 0.
    other->escapeDialog = leave;
    ShowMenuPage(other);
    DrawPage(other, 0.7);
    other->OnRightClick(0.99f, 0.99f);
    EXPECT_EQ(Menu.currentDialog, leave);
    EXPECT_EQ(other->closing, 0);
}

TEST_F(MenuPageTest, DraggingASliderCallsBackEveryFrame) {
    MenuPage* page = NewPage("Sound");
    MenuEntry* s = page->AddEntry("Volume", ENTRY_SLIDER);
    page->SetEntryAction(&Record);
    page->Layout(0);
    const float left = s->slider->x - s->slider->width / 2.0f;
    // A value of 1 is the left button held down. Each move then sets the position from the
    // pointer's place on the bar and calls the action with the new value: 0.7 of the bar's width
    // gives 0.7.
    Zarngen::MouseButtons = 1;
    for (float f : {0.1f, 0.4f, 0.7f}) {
        page->OnPointerMove(left + f * s->slider->width, s->y);
        EXPECT_NEAR(s->slider->position, f, 1e-4f);
    }
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_NEAR(g_calls.back(), 0.7, 1e-4);
    Zarngen::MouseButtons = 0;
    page->OnPointerMove(left + 0.2f * s->slider->width, s->y);
    EXPECT_EQ(g_calls.size(), 3u) << "moving without the button only hovers";
}

// ---- actions --------------------------------------------------------------

TEST_F(MenuPageTest, ActionsOpenPagesShowDialogsAndCallWithTheKindsValue) {
    MenuPage* sub = NewPage("Sub");
    sub->AddEntry("Inside", ENTRY_PLAIN);
    sub->Layout(0);
    DialogBox* ask = NewDialog("ask", "Sure?", 0, 0);
    ask->AddButton("Yes");
    ask->Layout();
    ChoiceSet* set = CreateChoiceSet("levels", 3);
    for (const char* item : {"Easy", "Normal", "Hard"})
        set->AddItem(item);

    MenuPage* page = NewPage("Main");
    MenuEntry* choice = page->AddEntry("Level", ENTRY_CHOICE);
    // SetEntryAction names no entry; it goes to the one added last. It therefore has to follow its
    // own AddEntry before the next entry is added.
    page->SetEntryAction(&Record);
    choice->choice->Bind(set);
    MenuEntry* toggle = page->AddEntry("Subtitles", ENTRY_TOGGLE);
    page->SetEntryAction(&Record);
    MenuEntry* dialog = page->AddEntry("Quit", ENTRY_PLAIN);
    page->SetEntryAction(ask);
    MenuEntry* open = page->AddEntry("Options", ENTRY_PLAIN);
    page->SetEntryAction(sub);
    // A page given as an action gets its parent at once. The pointer is cleared further down so
    // that the check after Activate cannot pass on this earlier assignment.
    EXPECT_EQ(sub->parent, page);
    page->Layout(0);
    ShowMenuPage(page);

    DrawPage(page, 0.7);
    sub->parent = nullptr;
    open->Activate(page);
    EXPECT_EQ(Menu.currentPage, sub);
    EXPECT_EQ(sub->parent, page) << "activation sets the parent again";
    EXPECT_EQ(Played(MENU_SELECT_SOUND), 1);

    dialog->Activate(page);
    EXPECT_EQ(Menu.currentDialog, ask);
    // Takes the dialog away again before the toggle and the choice are tried.
    ShowDialog(nullptr);

    toggle->Activate(page);
    EXPECT_EQ(toggle->toggle->state, 1);
    EXPECT_EQ(Played(TOGGLE_ON_SOUND), 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], 1.0);

    // A choice ignores a change within 0.3 s of the last one. Setting the time by hand lifts that
    // wait without drawing frames.
    choice->choice->timeSinceChange = 1.0f;
    choice->OnLeft(); // from 0 to the last item
    ASSERT_EQ(g_calls.size(), 2u);
    // The value handed over depends on the kind of entry: a toggle gives its new state, 1.0 above,
    // and a choice the index of the item now selected, here 2, the last of three.
    EXPECT_EQ(g_calls[1], 2.0);

    toggle->closing = 1;
    toggle->Activate(page);
    EXPECT_EQ(g_calls.size(), 2u) << "a closing entry does nothing";
}

// ---- key capture ----------------------------------------------------------

struct CaptureCase {
    const char* what;
    // Key codes held down together for one step of input.
    std::vector<int> held;
    // The expected value is 0x1000000 for a key, plus 0x10000 for Shift, 0x20000 for Ctrl or
    // 0x40000 for Alt, plus the key code. Shift with A, whose code is 30 or 0x1E, gives 0x101001E.
    KeyBinding binding;
    const char* text;
};

TEST_F(MenuPageTest, AWaitingKeyFieldBindsTheKeysItIsGiven) {
    MenuPage* page = NewPage("Keys");
    MenuEntry* other = page->AddEntry("Jump", ENTRY_PLAIN);
    MenuEntry* key = page->AddEntry("Fire", ENTRY_KEY);
    page->SetEntryAction(&Record);
    page->Layout(0);
    ShowMenuPage(page);
    ASSERT_EQ(page->focusedEntry, key);
    // What a field without a key shows. It has to be a named string, because the table keeps just
    // its c_str() pointer, which must stay valid through the loop.
    const std::string unbound(5, '\xA4');
    // A modifier is folded in when another key is held with it; alone it binds as a key of its
    // own, left Shift as 0x2A. With Shift and Ctrl both held, Shift alone is kept. F1 and a digit
    // are not accepted, but they still end the wait, leave NoKey and run the callback.
    const CaptureCase cases[] = {
        {"Shift and A", {KEY_LEFT_SHIFT, 30}, 0x101001E, "Shift+a"},
        {"right Shift and A", {KEY_RIGHT_SHIFT, 30}, 0x101001E, "Shift+a"},
        {"Alt and A", {KEY_LEFT_ALT, 30}, 0x104001E, "Alt+a"},
        {"Shift before Ctrl", {KEY_LEFT_CTRL, KEY_RIGHT_SHIFT, 30}, 0x101001E, "Shift+a"},
        {"left Shift alone", {KEY_LEFT_SHIFT}, 0x100002A, "Left Shift"},
        {"left Ctrl alone", {KEY_LEFT_CTRL}, 0x100001D, "Left Ctrl"},
        {"left Alt alone", {KEY_LEFT_ALT}, 0x1000038, "Left Alt"},
        {"F1", {59}, NoKey, unbound.c_str()},
        {"a digit", {3}, NoKey, unbound.c_str()},
        {"Enter", {KEY_ENTER}, 0x100001C, "Enter"},
        {"Right with Ctrl", {KEY_LEFT_CTRL, KEY_RIGHT}, 0x1020070, "Ctrl+Right"},
        {"Up", {KEY_UP}, 0x100006D, "Up"},
        {"Down with Alt", {KEY_LEFT_ALT, KEY_DOWN}, 0x1040072, "Alt+Down"},
        {"Space", {KEY_SPACE}, 0x1000039, "Space"},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.what);
        g_calls.clear();
        key->Activate(page);
        ASSERT_TRUE(key->Waiting());
        for (int code : c.held)
            Hold(code);
        // Goes through the whole input step and not straight to the entry. Up, Down and Enter
        // would otherwise move the focus or press the entry, so this shows that they stop at the
        // waiting field.
        Input(0.05);
        EXPECT_EQ(key->binding, c.binding);
        EXPECT_EQ(key->keyField->shownText, c.text);
        EXPECT_FALSE(key->Waiting());
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0], static_cast<double>(c.binding));
        EXPECT_EQ(page->focusedEntry, key) << "the key is consumed";
        EXPECT_EQ(page->closing, 0);
        EXPECT_EQ(Menu.currentDialog, nullptr);
        for (int code : c.held)
            Release(code);
        Input(1.0); // every timer and latch runs out
    }
    EXPECT_EQ(other->focused, 0);
}

TEST_F(MenuPageTest, JoystickInputsOnAKeyFieldAndOnOtherEntries) {
    MenuPage* page = NewPage("Pad");
    MenuEntry* plain = page->AddEntry("Back", ENTRY_PLAIN);
    page->SetEntryAction(&Record);
    MenuEntry* key = page->AddEntry("Fire", ENTRY_KEY);
    page->Layout(0);
    ShowMenuPage(page);
    const struct {
        void (MenuPage::*handler)();
        KeyBinding binding;
        const char* text;
    } directions[] = {{&MenuPage::OnJoystickLeft, 0x2000100, "Joy Left"},
                      {&MenuPage::OnJoystickRight, 0x2000200, "Joy Right"},
                      {&MenuPage::OnJoystickUp, 0x2000300, "Joy Up"},
                      {&MenuPage::OnJoystickDown, 0x2000400, "Joy Down"}};
    // Left, right, up and down are 0x2000000 plus 0x100, 0x200, 0x300 and 0x400; a button adds its
    // bare number, so button 3 is 0x2000003. The action belongs to the plain entry, so these
    // captures leave g_calls empty.
    for (const auto& d : directions) {
        key->Activate(page);
        (page->*d.handler)();
        EXPECT_EQ(key->binding, d.binding) << d.text;
        EXPECT_EQ(key->keyField->shownText, d.text);
        EXPECT_EQ(page->focusedEntry, key);
    }
    key->Activate(page);
    page->OnJoystickButton(3);
    EXPECT_EQ(key->binding, 0x2000003u);
    EXPECT_EQ(key->keyField->shownText, "Joy bt3");
    EXPECT_EQ(page->closing, 0);

    // Not waiting: button 3 acts as Escape, button 0 as Enter.
    page->OnJoystickDown();
    // The key field was added last and so stands on top. The same Down that was bound a moment ago
    // now moves the focus to the entry below it.
    ASSERT_EQ(page->focusedEntry, plain);
    page->OnJoystickButton(0);
    EXPECT_EQ(g_calls.size(), 1u);
    page->OnJoystickButton(3);
    EXPECT_EQ(page->closing, 1);
}

TEST_F(MenuPageTest, ARightClickOrLosingTheFocusCancelsTheWait) {
    MenuPage* page = NewPage("Keys");
    page->AddEntry("Jump", ENTRY_PLAIN);
    MenuEntry* key = page->AddEntry("Fire", ENTRY_KEY);
    page->Layout(0);
    KeyDisplayName(key, KEY_BINDING + 30);
    EXPECT_EQ(key->keyField->shownText, "a");
    key->OnClick(key->x, key->y);
    ASSERT_TRUE(key->Waiting());
    key->OnRightClick(key->x, key->y);
    EXPECT_FALSE(key->Waiting());
    key->Activate(page);
    ASSERT_TRUE(key->Waiting());
    // The page hands a key to its focused entry. The focus is noted both in the page and in the
    // entry, so both are set here.
    page->focusedEntry = key;
    key->focused = 1;
    page->OnKey(KEY_PAGE_DOWN);
    EXPECT_EQ(key->binding, KEY_BINDING + KEY_PAGE_DOWN) << "a waiting field captures Page Down";
    key->Activate(page);
    // Losing the focus ends the wait but does not touch the binding: Page Down from the capture
    // before is still there.
    key->Unfocus();
    EXPECT_FALSE(key->Waiting());
    EXPECT_EQ(key->binding, KEY_BINDING + KEY_PAGE_DOWN);
    // An entry without a key field keeps no binding.
    MenuEntry* plain = page->firstEntry->next;
    KeyDisplayName(plain, KEY_BINDING + 30);
    EXPECT_EQ(plain->binding, 0u);
}

// ---- animations -----------------------------------------------------------

TEST_F(MenuPageTest, FocusPulsesComeAsOftenAsEntriesAreDrawn) {
    // Every drawn entry advances the one pulse timer: the frames until the
    // focused entry's first pulse shrink seven times with seven entries.
    const auto firstPulse = [](int count) {
        // Returns the frame in which a glow of the focused entry first runs, or -1 after 1000
        // frames, a value that fails both checks below.
        MenuPage* page = FixedPage(count, 0.3f, 0.05f);
        page->Layout(0);
        page->Reset();
        // The timer is shared by the pages and keeps its value from one run to the next, so both
        // runs must start it at zero to be comparable.
        EntryPulseTimer = 0.0f;
        MenuEntry* focused = page->focusedEntry;
        for (int frame = 0; frame < 1000; ++frame) {
            FrameTime = 0.0005;
            page->Draw();
            for (const Sprite& g : focused->glows)
                if (g.scaleTime > 0.0f) return frame;
        }
        return -1;
    };
    const int one = firstPulse(1);
    const int seven = firstPulse(7);
    EXPECT_NEAR(one, 141, 1);
    // Seven entries move the timer seven steps a frame, so about 141 / 7 = 20 frames pass. The
    // pulse can come up to a frame late, which is seven steps, hence the tolerance of 8.
    EXPECT_NEAR(one, 7 * seven, 8);
}

TEST_F(MenuPageTest, TheFocusFlashWaitsForTheEntrance) {
    MenuPage* page = FixedPage(2, 0.3f, 0.05f);
    page->Layout(0);
    ShowMenuPage(page);
    const std::vector<MenuEntry*> e = Entries(*page);
    // Read after ShowMenuPage, this is the glow's height as the entrance set it; a focus flash
    // would overwrite it.
    const float entrance = e[1]->glows[0].scaleY;
    page->FocusNext();
    EXPECT_EQ(Played(FOCUS_SOUND), 0);
    EXPECT_EQ(e[1]->glows[0].scaleY, entrance) << "the entrance runs on";
    DrawPage(page, 0.65, 0.05);
    page->FocusPrevious();
    EXPECT_EQ(Played(FOCUS_SOUND), 1);
    EXPECT_NEAR(e[0]->glows[0].scaleY, e[0]->scaleY + 0.5f, 1e-6f);
    // Glow 0 starts 0.5 above the entry's own scale and glow 9 another 1.8 above that, which is
    // 0.2 for each of the nine steps between them.
    EXPECT_NEAR(e[0]->glows[9].scaleY, e[0]->scaleY + 0.5f + 1.8f, 1e-5f);
}

TEST_F(MenuPageTest, ADialogDimsTheEntriesToAThirdAndBack) {
    MenuPage* page = FixedPage(2, 0.3f, 0.05f);
    page->Layout(0);
    page->Reset();
    page->DimEntries();
    DrawPage(page, 0.5, 0.1);
    for (MenuEntry* e : Entries(*page))
        EXPECT_NEAR(e->dimLevel, 0.3f, 1e-5f);
    // Further frames hold the level at 0.3 and do not darken the entries any more.
    DrawPage(page, 0.5, 0.1);
    EXPECT_NEAR(page->firstEntry->dimLevel, 0.3f, 1e-5f);
    page->UndimEntries();
    DrawPage(page, 0.25, 0.05);
    // The way back covers the 0.7 from 0.3 to 1 in 0.5 s, so after 0.25 s the level is 0.3 + 0.35
    // = 0.65.
    EXPECT_NEAR(page->firstEntry->dimLevel, 0.65f, 1e-4f);
    DrawPage(page, 0.5, 0.05);
    EXPECT_NEAR(page->firstEntry->dimLevel, 1.0f, 1e-5f);
}

TEST_F(MenuPageTest, AClosingPageOpensItsParentWhenItsTimeIsOver) {
    MenuPage* parent = FixedPage(1, 0.3f, 0.05f);
    parent->Layout(0);
    MenuPage* page = FixedPage(1, 0.3f, 0.05f);
    page->Layout(0);
    page->parent = parent;
    ShowMenuPage(page);
    page->Close();
    page->Close();
    EXPECT_EQ(Played(MENU_BACK_SOUND), 1);
    EXPECT_TRUE(page->firstEntry->closing);
    DrawPage(page, 0.75, 0.05);
    EXPECT_EQ(Menu.currentPage, page);
    // At 0.75 s the page is still current; the parent has to take over within four more frames, by
    // 0.95 s. The loop ends with the change, so the old page is not drawn again once it has handed
    // over.
    for (int frame = 0; frame < 4 && Menu.currentPage == page; ++frame) {
        FrameTime = 0.05;
        page->Draw();
    }
    EXPECT_EQ(Menu.currentPage, parent);
    EXPECT_EQ(parent->closing, 0);
    EXPECT_EQ(Played(MENU_SELECT_SOUND), 1);
}

} // namespace
} // namespace brask_test
