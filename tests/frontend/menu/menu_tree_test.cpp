// The menu tree: pages, entries and their initial values, the bonus entry,
// the resolution items and the page each mode shows.
#include <gtest/gtest.h>

#include "engine/core/dx_registry.h"
#include "frontend/menu/choice_field.h"
#include "frontend/menu/menu_callbacks.h"
#include "frontend/menu/menu_title.h"
#include "frontend/menu/menu_tree.h"
#include "frontend/menu/save_load_screen.h"
#include "game/session/game_session.h"
#include "menu_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Each test calls BuildMenuTree and then walks the linked pages, entries and dialogs it leaves in
// the global Menu. Pages and entries are found by their displayed text, looked up from text ids,
// so no caption is spelled out here. MenuTreeFirstCall is shared state that the build clears:
// while it is 1 the mode is ignored. A test of a particular mode therefore builds once, resets the
// menu task and builds again without raising the flag.
class MenuTreeTest : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        ResetMenuTask();
        ResetMenuCallbacks();
        // The build clears this flag, so a value left over from another test would change which
        // page comes up.
        MenuTreeFirstCall = 1;
        auto& list = Zarngen::DirectXRegistry.DisplayModeList;
        list.clear();
        // The order matters: 800 by 600 is at index 1, which EntriesStartAtTheSettings expects as
        // its resolution choice, along with a count of 2.
        for (auto [w, h] : {std::pair{640u, 480u}, std::pair{800u, 600u}}) {
            Zarngen::DisplayMode mode;
            mode.width = w;
            mode.height = h;
            mode.format.bitsPerPixel = 16;
            list.push_back(mode);
        }
    }
    void TearDown() override {
        BandScroll = 0.0f;
        ResetMenuTask();
        ResetMenuCallbacks();
        MenuTreeFirstCall = 1;
        // The registry is global, so the two modes would otherwise stay listed after the test.
        Zarngen::DirectXRegistry.DisplayModeList.clear();
        MenuFixture::TearDown();
    }
    // The result follows the next links, so comparing it checks the order as well as the texts. A
    // page without entries gives an empty list.
    static std::vector<std::string> Captions(const MenuPage& page) {
        std::vector<std::string> v;
        for (MenuEntry* e = page.firstEntry; e; e = e->next)
            v.push_back(e->caption);
        return v;
    }
    // The first entry with the text wins, and null means the page has none. Several tests use that
    // to recognise the start page, by asking for entry 1800001.
    static MenuEntry* Entry(const MenuPage& page, int textId) {
        for (MenuEntry* e = page.firstEntry; e; e = e->next)
            if (e->caption == TextManager::GetText(textId)) return e;
        return nullptr;
    }
    static MenuPage* Page(int textId) { return FindMenuPage(TextManager::GetText(textId)); }
    // The start and in-game pages share their title; the registry finds the newer one.
    static MenuPage* InGamePage() { return Page(1800007); }
};

TEST_F(MenuTreeTest, TheStartPageOffersTheBonusShowOnlyWhileUnlocked) {
    // Each round starts from a reset menu, so the second list cannot contain entries of the first.
    for (int unlocked : {0, 1}) {
        ResetMenuTask();
        // The build of the previous round has cleared the flag, so it is raised again here.
        MenuTreeFirstCall = 1;
        GameSettings.VideosUnlocked = unlocked;
        BuildMenuTree(MENU_MODE_START);
        ASSERT_NE(Menu.currentPage, nullptr);
        std::vector<std::string> expected;
        // Locked, 1800015 is left out and six captions remain. Unlocked, all seven are expected
        // with the bonus entry second.
        for (int id : {1800001, 1800015, 1800002, 1800004, 1800005, 1800006, 1800008})
            if (id != 1800015 || unlocked) expected.push_back(TextManager::GetText(id));
        EXPECT_EQ(Captions(*Menu.currentPage), expected) << unlocked;
        EXPECT_EQ(Menu.currentPage->escapeDialog, FindDialog("leave"));
        EXPECT_EQ(Entry(*Menu.currentPage, 1800008)->target.dialog, FindDialog("leave"));
        // The first call sets no exit action. A later call sets ResumeGameAction, even for the
        // start mode.
        EXPECT_EQ(Menu.exitAction, nullptr);
    }
}

TEST_F(MenuTreeTest, TheFirstCallShowsTheStartPageInAnyMode) {
    // The modes differ but the flag is raised each time, so the argument must make no difference
    // to what is shown.
    for (int mode : {MENU_MODE_GAME, MENU_MODE_START, MENU_MODE_SAVE}) {
        ResetMenuTask();
        MenuTreeFirstCall = 1;
        BuildMenuTree(mode);
        ASSERT_NE(Menu.currentPage, nullptr) << mode;
        EXPECT_NE(Entry(*Menu.currentPage, 1800001), nullptr) << mode;
        // MENU_MODE_SAVE would bring up the save screen on a later call, so a null screen shows
        // that the mode was ignored.
        EXPECT_EQ(Menu.currentScreen, nullptr) << mode;
        EXPECT_EQ(Menu.exitAction, nullptr) << mode;
        EXPECT_EQ(MenuTreeFirstCall, 0) << mode;
    }
}

TEST_F(MenuTreeTest, LaterCallsShowThePageOfTheMode) {
    // This build uses up the first call. ResetMenuTask leaves MenuTreeFirstCall at 0, so the next
    // build obeys its mode.
    BuildMenuTree(MENU_MODE_START);
    ResetMenuTask();
    BuildMenuTree(MENU_MODE_GAME);
    MenuPage* inGame = Menu.currentPage;
    ASSERT_NE(inGame, nullptr);
    EXPECT_EQ(Captions(*inGame),
              (std::vector<std::string>{TextManager::GetText(1814002), TextManager::GetText(1814003),
                                        TextManager::GetText(1814005), TextManager::GetText(1814006)}));
    EXPECT_EQ(inGame->escapeDialog, FindDialog("leaveIG"));
    ASSERT_NE(inGame->parent, nullptr);
    // The parent is recognised by its entry because its title is the same as that of the in-game
    // page.
    EXPECT_NE(Entry(*inGame->parent, 1800001), nullptr);
    EXPECT_EQ(inGame, InGamePage());
    EXPECT_EQ(Menu.exitAction, &ResumeGameAction);

    ResetMenuTask();
    BuildMenuTree(MENU_MODE_START);
    ASSERT_NE(Menu.currentPage, nullptr);
    EXPECT_NE(Entry(*Menu.currentPage, 1800001), nullptr);
    // The page is the one the first call shows, but this time there is an exit action.
    EXPECT_EQ(Menu.exitAction, &ResumeGameAction);
}

TEST_F(MenuTreeTest, SaveModeShowsTheScreenInSaveModeOverEmptyPages) {
    BuildMenuTree(MENU_MODE_START);
    ResetMenuTask();
    BuildMenuTree(MENU_MODE_SAVE);
    // A page and a screen are not current together: the screen takes the page's place.
    EXPECT_EQ(Menu.currentPage, nullptr);
    SaveLoadScreen* screen = Menu.currentScreen;
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen, Menu.screens);
    // Mode 1 saves and mode 0 loads.
    EXPECT_EQ(screen->mode, 1);
    // Without a return page, leaving the screen closes the menu instead of showing a page.
    EXPECT_EQ(screen->returnPage, nullptr);
    EXPECT_EQ(screen->deleteDialog, FindDialog("deleteSV"));
    EXPECT_EQ(screen->saveDialog, FindDialog("saveSV"));
    int pages = 0;
    for (MenuPage* page = Menu.pages; page; page = page->next, ++pages)
        EXPECT_EQ(page->firstEntry, nullptr) << page->title;
    // The pages exist although they are empty: the eleven of
    // PagesListTheirEntriesTopFirstUnderABackButton, the start page and the in-game page. Adding a
    // page to the tree changes this number.
    EXPECT_EQ(pages, 13);
    EXPECT_EQ(Menu.exitAction, &ResumeGameAction);
}

TEST_F(MenuTreeTest, LoadShowOpensTheScreenInLoadModeFromEitherPage) {
    BuildMenuTree(MENU_MODE_START);
    SaveLoadScreen* screen = Menu.screens;
    ASSERT_NE(screen, nullptr);
    // There is one screen for both pages, so its mode and return page have to be set each time an
    // entry opens it.
    EXPECT_EQ(screen->next, nullptr);
    MenuPage* start = Menu.currentPage;
    MenuPage* inGame = InGamePage();
    for (auto [page, textId] : {std::pair{start, 1800002}, std::pair{inGame, 1814003}}) {
        MenuEntry* load = Entry(*page, textId);
        ASSERT_NE(load, nullptr) << textId;
        EXPECT_EQ(load->action, ACTION_LOAD_SCREEN);
        EXPECT_EQ(load->target.screen, screen);
        // The page is made current first, so that the null current page below is the work of
        // Activate.
        ShowMenuPage(page);
        // The wrong mode is set on purpose: the 0 found afterwards can then only come from
        // activating the entry.
        screen->mode = 1;
        load->Activate(page);
        EXPECT_EQ(Menu.currentScreen, screen) << textId;
        EXPECT_EQ(Menu.currentPage, nullptr) << textId;
        EXPECT_EQ(screen->mode, 0) << textId;
        EXPECT_EQ(screen->returnPage, page) << textId;
    }
}

TEST_F(MenuTreeTest, EntriesStartAtTheSettings) {
    // The settings are put in place before the build, because that is when the entries take their
    // initial values.
    DisplayWidth = 800;
    DisplayHeight = 600;
    GameSettings.SpeakerPlacement = 2;
    GameSettings.SoundQuality = 3;
    GammaLock = 0;
    BuildMenuTree(MENU_MODE_START);
    EXPECT_EQ(FindChoiceSet("itemReso")->count, 2);
    EXPECT_EQ(Entry(*Page(1820001), 1820002)->choice->index, 1);
    // An index need not equal the stored number: the settings 2 and 3 above show up as indices 0
    // and 2 in these two entries.
    EXPECT_EQ(Entry(*Page(1860001), 1860002)->choice->index, 0);
    EXPECT_EQ(Entry(*Page(1860001), 1860004)->choice->index, 2);
    EXPECT_EQ(Entry(*Page(1820001), 1820006)->toggle->state, 1);
    // The global points to the entry on the page itself, not to a copy.
    EXPECT_EQ(RedGammaSlider, Entry(*Page(1820001), 1820003));
    EXPECT_EQ(Entry(*Page(1813001), 1813004)->binding, static_cast<KeyBinding>(GameSettings.LeftTurn));
    EXPECT_EQ(Page(1811001)->parent, Page(1810001));
}

TEST_F(MenuTreeTest, PagesListTheirEntriesTopFirstUnderABackButton) {
    BuildMenuTree(MENU_MODE_START);
    // The ids stand in display order, which is not numeric order: 1820005 comes before 1820004,
    // and 1813015 and 1813014 before 1813006. Sorting a row would break the test.
    const std::vector<std::pair<int, std::vector<int>>> pages = {
        {1810001, {1810002, 1810003, 1810004, 1810005, 1810006, 1810007}},
        {1820001, {1820002, 1820003, 1820005, 1820004, 1820006, 1820007}},
        {1830001, {1830002, 1830003, 1830004, 1830005}},
        {1840001, {1840002, 1840003}},
        {1850001, {1850002, 1850003, 1850004, 1850005}},
        {1860001, {1860002, 1860003, 1860004, 1860005, 1860006}},
        {1870001, {1870002, 1870003, 1870005}},
        {1890001, {1890002, 1890003}},
        {1811001, {1811002, 1811003}},
        {1812001, {1812003, 1812002, 1812004, 1812005, 1812006}},
        {1813001,
         {1813002, 1813003, 1813004, 1813005, 1813015, 1813014, 1813006, 1813007, 1813008, 1813009, 1813010,
          1813011, 1813012, 1813013}},
    };
    for (const auto& [title, ids] : pages) {
        MenuPage* page = Page(title);
        ASSERT_NE(page, nullptr) << title;
        std::vector<std::string> expected;
        for (int id : ids)
            expected.push_back(TextManager::GetText(id));
        EXPECT_EQ(Captions(*page), expected) << title;
        // The back button is kept apart from the entry list, otherwise its caption would appear in
        // the comparison above.
        EXPECT_NE(page->backButton, nullptr) << title;
        EXPECT_EQ(page->escapeDialog, nullptr) << title;
    }
    // This title finds the in-game page, which has an escape dialog in place of a back button.
    EXPECT_EQ(Page(1800007)->backButton, nullptr);

    // Links open their pages, the options page's last entry the password dialog.
    MenuPage* options = Page(1810001);
    EXPECT_EQ(Entry(*options, 1810002)->target.page, Page(1820001));
    EXPECT_EQ(Entry(*options, 1810006)->target.page, Page(1890001));
    EXPECT_EQ(Entry(*options, 1810007)->target.dialog, FindDialog("plock"));
    EXPECT_EQ(Entry(*Page(1890001), 1890003)->target.page, Page(1812001));
    EXPECT_EQ(Entry(*Page(1811001), 1811003)->target.dialog, FindDialog("Newpass"));
    EXPECT_EQ(Entry(*Page(1820001), 1820002)->target.callback, &SetResolution);
    EXPECT_EQ(Entry(*Page(1812001), 1812006)->target.callback, &SetMouseRightButton);
    MenuPage* volumes = Page(1850001);
    // A volume entry can have two callbacks: one in its target, which takes the value, and a
    // separate focus callback, which plays the test sound.
    EXPECT_EQ(Entry(*volumes, 1850003)->focusCallback, &TestSfxVolume);
    EXPECT_EQ(Entry(*volumes, 1850005)->focusCallback, &TestMusicVolume);
    EXPECT_EQ(Entry(*volumes, 1850005)->focusCallbackKind, FOCUS_CALLBACK_USED);
    EXPECT_EQ(Entry(*volumes, 1850002)->target.callback, &SetGeneralVolume);
}

TEST_F(MenuTreeTest, DialogsListTheirButtonsInDisplayOrderWithTheirActions) {
    BuildMenuTree(MENU_MODE_START);
    // A null callback stands for a button whose action is not ACTION_CALLBACK. The input field is
    // the expected textInput flag, which is 1 for the three dialogs without buttons.
    struct Row {
        const char* name;
        std::vector<std::pair<int, MenuCallback>> buttons;
        int input;
    };
    const Row rows[] = {
        {"leave", {{1880013, &ExitGame}, {1880014, nullptr}}, 0},
        {"leaveIG", {{1880013, &ExitShow}, {1880014, nullptr}}, 0},
        {"plock", {}, 1},
        {"errorPL", {{1880013, nullptr}}, 0},
        {"Newpass", {}, 1},
        {"Confirmpass", {}, 1},
        {"Warningpass", {{1880013, nullptr}}, 0},
        {"deleteSV", {{1880013, &OnDeleteConfirmed}, {1880014, nullptr}}, 0},
        {"saveSV", {{1880013, &OnSaveConfirmed}, {1880014, nullptr}}, 0},
        {"difficult",
         {{1815011, &ChooseEasy}, {1815012, &ChooseNormal}, {1815013, &ChooseHard}, {1815014, &ChooseHell}},
         0},
    };
    for (const Row& row : rows) {
        DialogBox* dialog = FindDialog(row.name);
        ASSERT_NE(dialog, nullptr) << row.name;
        EXPECT_EQ(dialog->textInput, row.input) << row.name;
        std::vector<std::pair<std::string, MenuCallback>> buttons, expected;
        for (MenuEntry* b = dialog->firstButton; b; b = b->next)
            buttons.emplace_back(b->caption, b->action == ACTION_CALLBACK ? b->target.callback : nullptr);
        for (const auto& [id, callback] : row.buttons)
            expected.emplace_back(TextManager::GetText(id), callback);
        EXPECT_EQ(buttons, expected) << row.name;
    }
    // A dialog with text input has no button to act on, so its work hangs on textCallback.
    EXPECT_EQ(FindDialog("plock")->textCallback, &CheckParentalPassword);
    EXPECT_EQ(FindDialog("Confirmpass")->textCallback, &OnConfirmPassword);
    EXPECT_EQ(FindDialog("difficult")->vertical, 1);
}

TEST_F(MenuTreeTest, ExitAndEscapeOnTheStartPageBothAskToLeave) {
    BuildMenuTree(MENU_MODE_START);
    MenuPage* start = Menu.currentPage;
    start->OnEscape();
    EXPECT_EQ(Menu.currentDialog, FindDialog("leave"));
    // The dialog is taken away first, so that the second check cannot pass on what Escape left
    // behind.
    ShowDialog(nullptr);
    Entry(*start, 1800008)->Activate(start);
    EXPECT_EQ(Menu.currentDialog, FindDialog("leave"));
}

TEST_F(MenuTreeTest, TheStartPageOverTheBackgroundPicture) {
    BuildMenuTree(MENU_MODE_START);
    ASSERT_NE(Menu.background, nullptr);
    // A last check far ahead of the clock means no spark falls due during these frames, which
    // keeps the picture repeatable.
    Menu.pointer->lastSparkCheck = 1e9;
    OpenMenu();
    Mouse(0.02f, 0.02f);
    // Sixty frames of 0.05 make three seconds.
    for (int i = 0; i < 60; ++i) // the background's opening and the page's
        RunFrame(0.05);
    ASSERT_EQ(Menu.currentDialog, nullptr);
    Zarngen::test::ReferenceImage::Check(Frame(), "menu_start_page.tga",
                                         {WIDTH, HEIGHT, "tests/frontend/menu/data"});
}

} // namespace
} // namespace brask_test
