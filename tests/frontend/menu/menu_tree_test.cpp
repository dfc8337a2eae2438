// The menu tree: pages, entries and their initial values, the bonus entry,
// the resolution items and the page each mode shows.
#include <gtest/gtest.h>

#include "engine/core/dx_registry.h"
#include "frontend/menu/choice_field.h"
#include "frontend/menu/menu_callbacks.h"
#include "frontend/menu/menu_tree.h"
#include "game/session/game_session.h"
#include "menu_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

class MenuTreeTest : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        ResetMenuTask();
        ResetMenuCallbacks();
        MenuTreeFirstCall = 1;
        auto& list = Zarngen::DirectXRegistry.DisplayModeList;
        list.clear();
        for (auto [w, h] : {std::pair{640u, 480u}, std::pair{800u, 600u}}) {
            Zarngen::DisplayMode mode;
            mode.width = w;
            mode.height = h;
            mode.format.bitsPerPixel = 16;
            list.push_back(mode);
        }
    }
    void TearDown() override {
        ResetMenuTask();
        ResetMenuCallbacks();
        MenuTreeFirstCall = 1;
        Zarngen::DirectXRegistry.DisplayModeList.clear();
        MenuFixture::TearDown();
    }
    static std::vector<std::string> Captions(const MenuPage& page) {
        std::vector<std::string> v;
        for (MenuEntry* e = page.firstEntry; e; e = e->next)
            v.push_back(e->caption);
        return v;
    }
    static MenuEntry* Entry(const MenuPage& page, int textId) {
        for (MenuEntry* e = page.firstEntry; e; e = e->next)
            if (e->caption == TextManager::GetText(textId)) return e;
        return nullptr;
    }
    static MenuPage* Page(int textId) { return FindMenuPage(TextManager::GetText(textId)); }
};

TEST_F(MenuTreeTest, TheStartPageOffersTheBonusShowOnlyWhileUnlocked) {
    for (int unlocked : {0, 1}) {
        ResetMenuTask();
        MenuTreeFirstCall = 1;
        GameSettings.VideosUnlocked = unlocked;
        BuildMenuTree(MENU_MODE_START);
        ASSERT_NE(Menu.currentPage, nullptr);
        std::vector<std::string> expected;
        for (int id : {1800001, 1800015, 1800002, 1800004, 1800005, 1800006, 1800008})
            if (id != 1800015 || unlocked) expected.push_back(TextManager::GetText(id));
        EXPECT_EQ(Captions(*Menu.currentPage), expected) << unlocked;
        EXPECT_EQ(Menu.currentPage->escapeDialog, FindDialog("leave"));
        EXPECT_EQ(Entry(*Menu.currentPage, 1800008)->target.dialog, FindDialog("leave"));
        EXPECT_EQ(Menu.exitAction, nullptr);
    }
}

TEST_F(MenuTreeTest, TheFirstCallShowsTheStartPageThenModeZeroTheInGamePage) {
    BuildMenuTree(MENU_MODE_GAME);
    MenuPage* start = Menu.currentPage;
    ASSERT_NE(start, nullptr);
    EXPECT_NE(Entry(*start, 1800001), nullptr);
    ResetMenuTask();
    BuildMenuTree(MENU_MODE_GAME);
    ASSERT_NE(Menu.currentPage, nullptr);
    EXPECT_NE(Entry(*Menu.currentPage, 1814002), nullptr);
    EXPECT_EQ(Menu.currentPage->escapeDialog, FindDialog("leaveIG"));
    EXPECT_EQ(Menu.exitAction, &ResumeGameAction);
}

TEST_F(MenuTreeTest, SaveModeLeavesThePagesEmpty) {
    BuildMenuTree(MENU_MODE_START);
    ResetMenuTask();
    BuildMenuTree(MENU_MODE_SAVE);
    ASSERT_NE(Page(1810001), nullptr);
    EXPECT_EQ(Page(1810001)->firstEntry, nullptr);
    EXPECT_EQ(Menu.exitAction, &ResumeGameAction);
}

TEST_F(MenuTreeTest, EntriesStartAtTheSettings) {
    DisplayWidth = 800;
    DisplayHeight = 600;
    GameSettings.SpeakerPlacement = 2;
    GameSettings.SoundQuality = 3;
    GammaLock = 0;
    BuildMenuTree(MENU_MODE_START);
    EXPECT_EQ(FindChoiceSet("itemReso")->count, 2);
    EXPECT_EQ(Entry(*Page(1820001), 1820002)->choice->index, 1);
    EXPECT_EQ(Entry(*Page(1860001), 1860002)->choice->index, 0);
    EXPECT_EQ(Entry(*Page(1860001), 1860004)->choice->index, 2);
    EXPECT_EQ(Entry(*Page(1820001), 1820006)->toggle->state, 1);
    EXPECT_EQ(RedGammaSlider, Entry(*Page(1820001), 1820003));
    EXPECT_EQ(Entry(*Page(1813001), 1813004)->binding, static_cast<KeyBinding>(GameSettings.LeftTurn));
    EXPECT_EQ(Page(1811001)->parent, Page(1810001));
}

} // namespace
} // namespace brask_test
