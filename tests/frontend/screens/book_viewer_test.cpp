// The book viewer on synthetic books: names, the collected-pages book, page
// turns and their refusals, scrolling, the plan, the zoom, closing a
// document and a book, the play modes, the clamped counts, failed loads and
// the page sounds.
#include <set>

#include "tests/frontend/screens/book_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

constexpr int KEY_ESCAPE = 1;
constexpr int KEY_HOME = 108;
constexpr int KEY_UP = 109;
constexpr int KEY_PAGE_UP = 110;
constexpr int KEY_LEFT = 111;
constexpr int KEY_RIGHT = 112;
constexpr int KEY_END = 113;
constexpr int KEY_PAGE_DOWN = 115;
constexpr int PAGE_ITEM = 50;

TEST(BookNames, AreComparedWithoutCaseAndUnknownNamesOpenNothing) {
    const struct {
        const char* name;
        int book;
    } cases[] = {{"journal_fairfax", 0},   {"WHOSWHO", 7}, {"Plan_Grenier", 9}, {"poeme", 5},
                 {"ye_book_of_future", 8}, {"", -1},       {"whoswho ", -1},    {"letter", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(BookIndexOfName(c.name), c.book) << c.name;
}

TEST(BookPageSound, NeverPicksTheEighthPage) {
    std::set<int> picked;
    for (int r = 0; r <= 32767; ++r)
        picked.insert(PageSoundForRandom(r));
    EXPECT_EQ(picked, (std::set<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(PageSoundForRandom(0), 1);
    EXPECT_EQ(PageSoundForRandom(32767), 1); // 7 x 1 gives 7: page 01
    EXPECT_EQ(PageSoundForRandom(32766), 7);
}

TEST_F(BookTest, TheCollectedPagesBookOpensByACapitalNameOnItsFirstPage) {
    WriteBooks({{7, 1, 5}});
    Open("WHOSWHO");
    ASSERT_TRUE(Book.task.IsScheduled());
    EXPECT_EQ(Book.book, 7);
    EXPECT_EQ(Book.type, 1);
    EXPECT_EQ(Book.currentPage, 2);
    EXPECT_EQ(TabBookObject[0].current, 1);
    EXPECT_EQ(TabBookObject[2].current, 0);
    EXPECT_EQ(TabBookObject[2].modes[0], BOOK_HOLD);
    EXPECT_FLOAT_EQ(TabBookObject[2].durations[0], PAGE_FRAMES);
    EXPECT_GT(Book.loadingFrames, 0);
    // No page item carried: the right arrow is dim and nothing turns.
    EXPECT_EQ(Book.canTurnForward, 0);
    RunWhile(0.1, [] { return Book.firstFade != 0; });
    EXPECT_EQ(Book.busy, 0);
    Press(KEY_RIGHT);
    Frame(0.1);
    ReleaseAll();
    EXPECT_EQ(Book.currentPage, 2);
    EXPECT_EQ(TabBookObject[2].current, 0);
    EXPECT_EQ(Book.lastPageSound, 0);
}

TEST_F(BookTest, ACarriedPageItemMakesItsObjectAvailableAndLetsThePagesTurn) {
    WriteBooks({{7, 1, 5}});
    TabItemDef[PAGE_ITEM].type = I_TYPE_PAGE;
    TabItemDef[PAGE_ITEM].name = "PAGE07"; // 3 + 2 x 2: object 4
    AddInventoryItem(PAGE_ITEM, 1);
    OpenAndSettle("whoswho");
    EXPECT_EQ(TabBookObject[4].available, 1);
    EXPECT_EQ(TabBookObject[5].available, 0);
    for (int n : {1, 2, 3})
        EXPECT_EQ(TabBookObject[n].available, 1) << n;
    EXPECT_EQ(Book.canTurnForward, 1);
    Tap(KEY_RIGHT);
    EXPECT_EQ(Book.currentPage, 3);
    const int turn = TabBookObject[2].current;
    EXPECT_TRUE(turn == 1 || turn == 4) << turn;
    EXPECT_NE(Book.lastPageSound, 8);
}

TEST_F(BookTest, TwoRightPressesWithinTheRepeatTurnOnePageAndABusyTurnRefusesAnother) {
    WriteBooks({{0, 1, 6}});
    OpenAndSettle("journal_fairfax");
    ASSERT_EQ(Book.busy, 0);
    EXPECT_EQ(Book.overlayFade, 0.0f);
    Tap(KEY_RIGHT);
    EXPECT_EQ(Book.currentPage, 3);
    EXPECT_EQ(Book.busy, 1);
    EXPECT_EQ(TabBookObject[2].current, 1);
    EXPECT_FLOAT_EQ(TabBookObject[2].time, 10.0f + 0.05f * 24.0f);
    EXPECT_EQ(TabBookObject[3].current, 0);
    EXPECT_EQ(Book.canTurnBack, 1);
    Tap(KEY_RIGHT); // 0.05 s later: within the repeat, and busy
    EXPECT_EQ(Book.currentPage, 3);
    Frame(0.2);
    Tap(KEY_RIGHT); // past the repeat, still busy
    EXPECT_EQ(Book.currentPage, 3);
    // The turn ends after the rest of its animation: page 2 then lies left.
    RunWhile(0.05, [] { return Book.busy != 0; });
    EXPECT_EQ(TabBookObject[2].current, 2);
    EXPECT_EQ(TabBookObject[2].modes[2], BOOK_LOOP);
    Tap(KEY_RIGHT);
    EXPECT_EQ(Book.currentPage, 4);
}

TEST_F(BookTest, TheLastPageStopsTheTurnsAndTurningBackReturns) {
    WriteBooks({{0, 1, 4}});
    OpenAndSettle("journal_fairfax");
    Tap(KEY_RIGHT);
    RunWhile(0.05, [] { return Book.busy != 0; });
    EXPECT_EQ(Book.currentPage, 3);
    EXPECT_EQ(Book.canTurnForward, 0); // object 3 is the last
    Frame(0.3);
    Tap(KEY_LEFT);
    EXPECT_EQ(Book.currentPage, 2);
    EXPECT_EQ(Book.canTurnForward, 1);
    EXPECT_EQ(Book.canTurnBack, 0);
    EXPECT_EQ(TabBookObject[2].current, 3);
    EXPECT_EQ(TabBookObject[3].modes[0], BOOK_BACK_NEXT);
    RunWhile(0.05, [] { return Book.busy != 0; });
    EXPECT_EQ(TabBookObject[3].current, -1); // turned back under page 2
}

TEST_F(BookTest, LeftOnTheFirstPageDoesNothingAndDimsTheLeftArrow) {
    WriteBooks({{0, 1, 6}});
    OpenAndSettle("journal_fairfax");
    Book.canTurnBack = 1; // even when offered, page 2 cannot go back
    Draws();
    Tap(KEY_LEFT);
    EXPECT_EQ(Book.currentPage, 2);
    EXPECT_EQ(Book.canTurnBack, 0);
    EXPECT_EQ(TabBookObject[2].current, 0);
    EXPECT_EQ(Book.lastPageSound, 0);
    // The next frame draws each arrow twice: left dim, right bright, and up
    // and down dim over a text that has no lines to scroll.
    Draws();
    Frame(0.05);
    std::vector<std::uint32_t> alphas;
    for (const auto& draw : Draws())
        if (draw.size() == 6) alphas.push_back(draw[0].diffuse.argb >> 24);
    ASSERT_GE(alphas.size(), 8u);
    const auto dim = static_cast<std::uint32_t>(SpriteAlpha(0.33f));
    const std::vector<std::uint32_t> arrows(alphas.end() - 8, alphas.end());
    EXPECT_EQ(arrows, (std::vector<std::uint32_t>{dim, dim, 255, 255, dim, dim, dim, dim}));
}

TEST_F(BookTest, ScrollingATwelveLineTextKeepsWithinItsLines) {
    WriteBooks({{0, 1, 4}});
    OpenAndSettle("journal_fairfax");
    Book.lineCount = 12;
    const struct {
        int from;
        int key;
        int to;
    } cases[] = {{0, KEY_END, 7},       {7, KEY_PAGE_DOWN, 7}, {6, KEY_PAGE_UP, 1}, {5, KEY_PAGE_UP, 0},
                 {3, KEY_PAGE_DOWN, 7}, {4, KEY_HOME, 0},      {0, KEY_UP, 0},      {7, KEY_UP, 6}};
    for (const auto& c : cases) {
        Book.firstLine = c.from;
        Frame(0.3); // past every repeat
        Tap(c.key);
        EXPECT_EQ(Book.firstLine, c.to) << c.from << " key " << c.key;
        EXPECT_EQ(Book.canScrollDown, c.to < 7 ? 1 : 0) << c.from << " key " << c.key;
        EXPECT_EQ(Book.canScrollUp, c.to > 0 ? 1 : 0) << c.from << " key " << c.key;
    }
    // The wheel: 240 up is two lines, a small movement nothing.
    Book.firstLine = 5;
    Zarngen::MouseDeltaZ = 240;
    Frame(0.05);
    EXPECT_EQ(Book.firstLine, 3);
    Zarngen::MouseDeltaZ = 90;
    Frame(0.05);
    EXPECT_EQ(Book.firstLine, 3);
    Zarngen::MouseDeltaZ = -1200;
    Frame(0.05);
    EXPECT_EQ(Book.firstLine, 7);
    // A text shorter than a page never scrolls below its first line.
    Zarngen::MouseDeltaZ = 0;
    Book.lineCount = 3;
    Tap(KEY_END);
    EXPECT_EQ(Book.firstLine, 0);
}

TEST_F(BookTest, ThePlanShowsNoArrowsNorTextAndTakesOnlyEscape) {
    WriteBooks({{9, 0}, {5, 0}});
    for (const char* name : {"plan_grenier", "poeme"}) {
        OpenAndSettle(name);
        Book.lineCount = 12;
        Draws();
        Tap(KEY_END);
        const std::size_t draws = Draws().size();
        if (Book.book == BOOK_PLAN) {
            EXPECT_EQ(Book.firstLine, 0);
            EXPECT_LE(draws, 2u) << "only the sheet"; // no arrows, no text band
        } else {
            EXPECT_EQ(Book.firstLine, 7);
            EXPECT_GE(draws, 8u) << "the sheet and eight arrow halves";
        }
        Tap(KEY_ESCAPE);
        EXPECT_EQ(Book.closing, 1);
        RunWhile(0.1, [] { return true; });
        EXPECT_TRUE(BackInInventory()) << name;
        ResetInventoryScreen();
    }
}

TEST_F(BookTest, TheZoomStaysWithinItsRangeHoweverLongAButtonIsHeld) {
    WriteBooks({{5, 0}});
    OpenAndSettle("poeme");
    Zarngen::MouseButtons = 1;
    Zarngen::MouseDeltaY = 500;
    for (int i = 0; i < 200; ++i)
        Frame(0.1);
    EXPECT_FLOAT_EQ(Book.zoom, 1.4f);
    Zarngen::MouseDeltaY = -500;
    for (int i = 0; i < 200; ++i)
        Frame(0.1);
    EXPECT_FLOAT_EQ(Book.zoom, 0.7f);
    // Without a button the mouse turns the view, within 20 either way.
    Zarngen::MouseButtons = 0;
    Zarngen::MouseDeltaX = 1000;
    Frame(0.1);
    EXPECT_FLOAT_EQ(Book.angleX, -20.0f);
    EXPECT_FLOAT_EQ(Book.zoom, 0.7f);
}

TEST_F(BookTest, AClosedDocumentPlaysItsStillAnimationThenFoldsAndHandsBack) {
    WriteBooks({{5, 0}});
    OpenAndSettle("poeme");
    BookObject& sheet = TabBookObject[0];
    EXPECT_EQ(sheet.current, 0); // unfolded, then still
    EXPECT_EQ(sheet.modes[0], BOOK_LOOP);
    Frame(0.5);
    const float still = sheet.time;
    Tap(KEY_ESCAPE);
    EXPECT_EQ(sheet.modes[0], BOOK_PAGE);
    EXPECT_EQ(sheet.next, 1);
    EXPECT_EQ(sheet.modes[1], BOOK_REWIND);
    // The still animation runs to its end, then the unfolding plays backwards.
    const int stillFrames = RunWhile(0.05, [&] { return sheet.current == 0; });
    EXPECT_NEAR(stillFrames * 0.05 * 24.0, PAGE_FRAMES - still, 2.0);
    EXPECT_EQ(sheet.current, 1);
    EXPECT_GT(sheet.time, PAGE_FRAMES - 2.0f); // from its end
    Frame(0.05);
    EXPECT_LE(Book.overlayFade, 0.2f); // the fade follows the folding
    const int foldFrames = RunWhile(0.05, [] { return Book.task.IsScheduled(); });
    EXPECT_NEAR(foldFrames * 0.05, 1.0, 0.15);
    EXPECT_TRUE(BackInInventory());
    EXPECT_EQ(Book.ended, 1);
    EXPECT_EQ(TabBookObject[0].book, -1); // freed
}

TEST_F(BookTest, ABookClosesWithATwoSecondFade) {
    WriteBooks({{0, 1, 4}});
    OpenAndSettle("journal_fairfax");
    Tap(KEY_ESCAPE);
    EXPECT_EQ(Book.overlayFade, BOOK_FADE_NOT_STARTED);
    EXPECT_TRUE(Book.text.IsEmpty());
    const int frames = RunWhile(0.1, [] { return true; });
    EXPECT_GE(frames, 20);
    EXPECT_LE(frames, 21);
    EXPECT_TRUE(BackInInventory());
    for (const BookObject& o : TabBookObject)
        EXPECT_EQ(o.book, -1);
}

TEST_F(BookTest, TheOpeningFadesTheOverlayAsTheCoverOpens) {
    WriteBooks({{0, 1, 4}});
    Open("journal_fairfax");
    EXPECT_EQ(Book.busy, 1);
    EXPECT_EQ(Book.firstFade, 1);
    Frame(0.5); // 12 of the cover's 24 frames
    EXPECT_NEAR(Book.overlayFade, 0.5f, 1e-4f);
    Tap(KEY_RIGHT);
    EXPECT_EQ(Book.currentPage, 2); // no turn while the opening runs
    RunWhile(0.05, [] { return Book.firstFade != 0; });
    EXPECT_EQ(Book.busy, 0);
    EXPECT_EQ(TabBookObject[0].current, 0); // the open cover loops
    EXPECT_EQ(TabBookObject[0].modes[0], BOOK_LOOP);
}

// Each play mode over four frames of 4 animation frames (1/6 s) on an
// animation of 10 frames; the next animation lasts 6.
TEST_F(BookTest, ThePlayModesRunFrameByFrame) {
    const struct {
        int mode;
        float start;
        float times[4];
        int current[4];
    } cases[] = {
        {BOOK_PLAY_ONCE, 0, {4, 8, 10, 10}, {0, 0, -1, -1}},
        {BOOK_LOOP, 0, {4, 8, 2, 6}, {0, 0, 0, 0}},
        {BOOK_PAGE, 0, {4, 8, 2, 6}, {0, 0, 1, 1}},
        {BOOK_PAGE, -1, {4, 6, 6, 6}, {1, 1, 1, 1}}, // a negative time starts at the end
        {BOOK_REWIND, 10, {6, 2, 0, 0}, {0, 0, -1, -1}},
        {BOOK_LOOP_BACK, 6, {2, 8, 4, 0}, {0, 0, 0, 0}},
        {BOOK_BACK_NEXT, 5, {1, 7, 3, 0}, {0, 1, 1, -1}},
        {BOOK_HOLD, 0, {4, 8, 10, 10}, {0, 0, 0, 0}},
    };
    Book.frameStep = 1.0f / 6.0f;
    for (const auto& c : cases) {
        BookObject& o = TabBookObject[5];
        o.current = 0;
        o.next = 1;
        o.modes[0] = c.mode;
        o.modes[1] = c.mode == BOOK_PAGE ? BOOK_HOLD : BOOK_BACK_NEXT;
        o.durations[0] = 10.0f;
        o.durations[1] = 6.0f;
        o.time = c.start;
        o.fromEnd = 0.0f;
        for (int f = 0; f < 4; ++f) {
            if (o.current < 0) {
                EXPECT_EQ(c.current[f], -1) << c.mode << " frame " << f;
                continue;
            }
            if (o.current == 1 && c.mode == BOOK_BACK_NEXT) o.next = -1;
            AnimateBookObject(o);
            EXPECT_EQ(o.current, c.current[f]) << c.mode << " frame " << f;
            if (o.current >= 0) {
                EXPECT_NEAR(o.time, c.times[f], 1e-4f) << c.mode << " frame " << f;
            }
        }
    }
    // From its end: the next animation starts at its end less the overshoot.
    BookObject& o = TabBookObject[5];
    o.current = 0;
    o.next = 1;
    o.modes[0] = BOOK_PAGE;
    o.modes[1] = BOOK_REWIND;
    o.time = 8.0f;
    o.fromEnd = 6.0f;
    AnimateBookObject(o);
    EXPECT_EQ(o.current, 1);
    EXPECT_NEAR(o.time, 4.0f, 1e-4f);
}

TEST_F(BookTest, ObjectAndAnimationCountsAreClampedToTheTables) {
    WriteBooks({{6, 1, 40, 12}});
    Open("rites_kalmus");
    ASSERT_TRUE(Book.task.IsScheduled());
    EXPECT_EQ(Book.objectCount, MAX_BOOK_OBJECTS);
    for (const BookObject& o : TabBookObject) {
        EXPECT_EQ(o.book, 6);
        EXPECT_EQ(o.animCount, MAX_BOOK_ANIMS);
    }
}

TEST_F(BookTest, AMissingAnimationFileShortensTheList) {
    // The third animation names a file that is not there.
    Brask::GenWriter gen;
    gen.Key("DIRECTORY", BOOK_DIRECTORY);
    gen.Section("Book", 5).Key("Type", 0).Key("FilePath", "B/").Key("FileName", "PAGE").Key("NbAnim", 3);
    gen.Key("Anim_0", "TURN").Key("Anim_1", "TURN").Key("Anim_2", "GONE");
    folder.Write("DATAS/GENs/Books.GEN", gen.Text());
    Open("poeme");
    EXPECT_EQ(TabBookObject[0].animCount, 2);
}

TEST_F(BookTest, FailedLoadsAndUnknownNamesGoBackToTheInventoryOnce) {
    const struct {
        const char* what;
        bool books;
        std::string filePath;
        const char* name;
    } cases[] = {
        {"no Books.GEN", false, "B/", "poeme"},
        {"an unknown name", true, "B/", "recipe"},
        {"an empty name", true, "B/", ""},
        {"a missing scene", true, "NOWHERE/", "poeme"},
        {"a path going up", true, "../BOOKS/B/", "poeme"},
    };
    for (const auto& c : cases) {
        folder.Write("DATAS/GENs/Books.GEN", "");
        if (c.books) WriteBooks({{5, 0, 1, 2, c.filePath}});
        Book.book = 0; // the book opened last must not come back
        Open(c.name);
        EXPECT_TRUE(BackInInventory()) << c.what;
        EXPECT_EQ(TabBookObject[0].book, -1) << c.what;
        EXPECT_EQ(Book.loadPending, 0) << c.what;
        Frame(0.1); // nothing retried
        EXPECT_FALSE(Book.task.IsScheduled()) << c.what;
        ResetInventoryScreen();
    }
}

} // namespace
} // namespace brask_test
