// A book read on the show's first level as a player does it: f4, down to
// the found items, onto the journal, enter; the loading screen, page 2 with
// its text, right turns a page, escape back to the inventory, escape to the
// game. The page is kept as a reference picture.
#include <gtest/gtest.h>

#include "frontend/inventory/inventory_rings.h"
#include "frontend/inventory/inventory_screen.h"
#include "frontend/screens/book_viewer.h"
#include "game/session/carried_items.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "tests/support/reference_image.h"
#include "tools/play/play_harness.h"

namespace {

using brask_play::PlayHarness;

constexpr int ITEM_JOURNAL = 91;
constexpr int ITEM_POEM = 94;
constexpr int ITEM_PLAN = 95;

// The state alone is not enough: the task must be scheduled too, so a value left from an earlier
// visit does not count.
bool InState(Brask::InventoryState state) {
    return Brask::Inv.task.IsScheduled() && Brask::Inv.state == state;
}

// Turns the harness picture into the r5g5b5 pixels that ReferenceImage::Check takes.
std::vector<std::uint16_t> Picture16(const PlayHarness& harness) {
    int w = 0, h = 0;
    const std::vector<std::uint32_t> rgb = harness.Picture(&w, &h);
    std::vector<std::uint16_t> out(rgb.size());
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        const std::uint32_t p = rgb[i];
        // Keeps the top five bits of each channel: 0xFF8040 becomes 31, 16 and 8, packed as
        // 0x7E08.
        out[i] = static_cast<std::uint16_t>(((p >> 19) & 31) << 10 | ((p >> 11) & 31) << 5 | ((p >> 3) & 31));
    }
    return out;
}

TEST(BookVisit, TheJournalOpensTurnsAPageAndHandsBackToTheInventoryAndTheGame) {
    brask_play::HarnessOptions options;
    // Must agree with the frame size given to Check below, which demands exactly 800 * 600 pixels.
    options.width = 800;
    options.height = 600;
    PlayHarness harness(options);
    ASSERT_TRUE(harness.StartNewGame()) << harness.Result();
    ASSERT_TRUE(harness.RunUntil([] { return Brask::HeroControlEnabled == 1; }, 600)) << harness.Result();
    // The documents the first level's script will hand out once its item commands land.
    for (int item : {ITEM_JOURNAL, ITEM_POEM, ITEM_PLAN})
        Brask::AddInventoryItem(item, 1);

    harness.Tap("f4");
    ASSERT_TRUE(harness.RunUntil([] { return InState(Brask::Browsing); }, 600)) << harness.Result();
    harness.Tap("down");
    ASSERT_TRUE(harness.RunFrames(20));
    ASSERT_EQ(Brask::InventoryCurrentRing, Brask::FoundRing);
    // Starts wherever the ring stands and looks before each press, so a journal already selected
    // needs none. Six presses bound the search, and the asserts after it report a miss.
    for (int step = 0; step < 6; ++step) {
        const Brask::CarriedItem* selected = Brask::SelectedInventoryEntry();
        if (selected && selected->Item == ITEM_JOURNAL) break;
        harness.Tap("right");
        ASSERT_TRUE(harness.RunFrames(20));
    }
    ASSERT_NE(Brask::SelectedInventoryEntry(), nullptr);
    ASSERT_EQ(Brask::SelectedInventoryEntry()->Item, ITEM_JOURNAL);

    harness.Tap("enter");
    // The book's fields are read only after loadPending clears, since the task is already
    // scheduled while the load is pending.
    ASSERT_TRUE(
        harness.RunUntil([] { return Brask::Book.task.IsScheduled() && !Brask::Book.loadPending; }, 600))
        << harness.Result();
    EXPECT_EQ(Brask::Book.book, 0);
    EXPECT_EQ(Brask::Inv.lastDocument, "JOURNAL_FAIRFAX");
    EXPECT_GT(Brask::Book.loadingFrames, 0); // the loading screen was shown
    EXPECT_EQ(Brask::Book.objectCount, 5);
    // The opening fade must be over before the picture is taken, or the blocks would differ from
    // the reference.
    ASSERT_TRUE(harness.RunUntil([] { return Brask::Book.firstFade == 0; }, 600)) << harness.Result();
    EXPECT_EQ(Brask::Book.currentPage, 2);
    EXPECT_FALSE(Brask::Book.text.IsEmpty());
    EXPECT_GT(Brask::Book.lineCount, Brask::Book.linesPerPage); // page 2 scrolls
    ASSERT_TRUE(harness.RunFrames(10));
    // The 800 x 600 frame reduces to 200 x 150 = 30000 blocks, of which 150 may be off. When
    // references are being written, the skip inside Check leaves only Check, and the steps below
    // still run.
    Zarngen::test::ReferenceImage::Check(Picture16(harness), "book_page.tga",
                                         {800, 600, "tests/frontend/screens/data"});

    harness.Tap("right");
    // The page number is expected to change within two frames, while the turn itself may last
    // longer. Escape is therefore held back until busy is 0.
    ASSERT_TRUE(harness.RunFrames(2));
    EXPECT_EQ(Brask::Book.currentPage, 3);
    ASSERT_TRUE(harness.RunUntil([] { return Brask::Book.busy == 0; }, 600)) << harness.Result();

    harness.Tap("escape");
    ASSERT_TRUE(harness.RunUntil([] { return InState(Brask::Browsing); }, 600)) << harness.Result();
    EXPECT_FALSE(Brask::Book.task.IsScheduled());
    EXPECT_EQ(Brask::Book.ended, 1);
    EXPECT_EQ(Brask::TabBookObject[0].book, -1);

    harness.Tap("escape");
    // The inventory's task ending is what hands control back. The two frames further down show
    // that the game keeps running afterwards.
    ASSERT_TRUE(harness.RunUntil([] { return !Brask::Inv.task.IsScheduled(); }, 600)) << harness.Result();
    EXPECT_TRUE(Brask::GameTask.IsScheduled());
    ASSERT_TRUE(harness.RunFrames(2));
    EXPECT_FALSE(harness.Stopped()) << harness.Result();
}

} // namespace
