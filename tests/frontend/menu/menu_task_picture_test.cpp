// The menu opened over the show's skin on the null backend, driven by
// scripted keys through its task: a page with every kind of entry, then
// Escape brings its dialog up over the dimmed entries.
#include "frontend/menu/menu_background.h"
#include "tests/frontend/menu/menu_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

class MenuTaskPictureTest : public MenuFixture {
  protected:
    void TearDown() override {
        BandScroll = 0.0f;
        MenuFixture::TearDown();
    }
    // Frames of 0.05 s for that long, the keys held as given.
    static void Frames(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.05 + 0.5); ++i)
            RunFrame(0.05);
    }
    static void Press(int keyCode) {
        Hold(keyCode);
        Frames(0.05);
        Release(keyCode);
        Frames(0.2);
    }
};

TEST_F(MenuTaskPictureTest, APageWithEveryKindOfEntryUnderItsDialog) {
    ChoiceSet* levels = CreateChoiceSet("levels", 3);
    for (const char* item : {"Easy", "Normal", "Hard"})
        levels->AddItem(item);

    MenuPage* page = NewPage("Options");
    page->AddBackButton();
    page->AddEntry("Credits", ENTRY_PLAIN);
    MenuEntry* picture = page->AddEntry("Show logo", ENTRY_PICTURE);
    picture->picture->SetPicture(SkinPicture(SKIN_TOGGLE_CROSS));
    MenuEntry* key = page->AddEntry("Jump", ENTRY_KEY);
    KeyDisplayName(key, KEY_BINDING + BINDING_SHIFT + 30);
    MenuEntry* choice = page->AddEntry("Difficulty", ENTRY_CHOICE);
    choice->choice->Bind(levels);
    choice->choice->SetIndex(1);
    MenuEntry* toggle = page->AddEntry("Subtitles", ENTRY_TOGGLE);
    toggle->toggle->state = 1;
    MenuEntry* slider = page->AddEntry("Music volume", ENTRY_SLIDER);
    slider->slider->SetValue(0.75f);
    page->AddEntry("New show", ENTRY_PLAIN);
    DialogBox* leave = NewDialog("leave", "Leave the show?", 0, 0);
    leave->AddButton("No");
    leave->AddButton("Yes");
    leave->Layout();
    page->escapeDialog = leave;
    page->top = 0.05f;
    page->Layout(0);

    Menu.background = new MenuBackground();
    Menu.background->Open(1.0f);
    Menu.pointer->lastSparkCheck = 1e9;
    ShowMenuPage(page);
    OpenMenu();
    Mouse(0.02f, 0.02f);
    Frames(1.0);
    Press(KEY_DOWN);
    Press(KEY_DOWN);
    Press(KEY_UP);
    ASSERT_EQ(page->focusedEntry, slider);
    Press(KEY_ESCAPE);
    ASSERT_EQ(Menu.currentDialog, leave);
    Frames(1.0);
    EXPECT_NEAR(page->firstEntry->dimLevel, 0.3f, 1e-5f);
    Zarngen::test::ReferenceImage::Check(Frame(), "menu_dialog.tga",
                                         {WIDTH, HEIGHT, "tests/frontend/menu/data"});
}

} // namespace
} // namespace brask_test
