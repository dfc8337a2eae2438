// The inventory visited on the show's first level as a player does it: f4,
// down to the found items, right onto a medikit, enter; the browsing frame
// kept as a reference picture.
#include <gtest/gtest.h>

#include "frontend/inventory/inventory_rings.h"
#include "frontend/inventory/inventory_screen.h"
#include "game/session/carried_items.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "media/sound/sound_system.h"
#include "tests/support/reference_image.h"
#include "tools/play/play_harness.h"

namespace {

using brask_play::PlayHarness;

constexpr int ITEM_MEDIKIT = 63;
constexpr int ITEM_DOLL = 70;

int ChannelsIn(int state) {
    int n = 0;
    for (const auto& channel : Brask::CSoundSystem::Channels)
        n += channel.inUse && channel.state == state;
    return n;
}

bool InState(Brask::InventoryState state) {
    return Brask::Inv.task.IsScheduled() && Brask::Inv.state == state;
}

// The window's picture as r5g5b5, for the reference comparison.
std::vector<std::uint16_t> Picture16(const PlayHarness& harness) {
    int w = 0, h = 0;
    const std::vector<std::uint32_t> rgb = harness.Picture(&w, &h);
    std::vector<std::uint16_t> out(rgb.size());
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        const std::uint32_t p = rgb[i];
        out[i] = static_cast<std::uint16_t>(((p >> 19) & 31) << 10 | ((p >> 11) & 31) << 5 | ((p >> 3) & 31));
    }
    return out;
}

TEST(InventoryVisit, EnterOnAMedikitUsesOneOnceThePlayResumes) {
    brask_play::HarnessOptions options;
    options.width = 800;
    options.height = 600;
    PlayHarness harness(options);
    ASSERT_TRUE(harness.StartNewGame()) << harness.Result();
    ASSERT_TRUE(harness.RunUntil([] { return Brask::HeroControlEnabled == 1; }, 600)) << harness.Result();
    // The found items the level's script will hand out once its item commands land.
    Brask::AddInventoryItem(ITEM_DOLL, 1);
    Brask::AddInventoryItem(ITEM_MEDIKIT, 2);
    Brask::CSoundSystem::Play2D("menus/Speaker_0102", 100, 50); // a sound of the game, looping
    ASSERT_TRUE(harness.RunFrames(2));
    const int gameChannels = ChannelsIn(Brask::CHANNEL_PLAYING);
    ASSERT_GT(gameChannels, 0);

    harness.Tap("f4");
    ASSERT_TRUE(harness.RunUntil([] { return InState(Brask::Browsing); }, 600)) << harness.Result();
    EXPECT_EQ(ChannelsIn(Brask::CHANNEL_PAUSED), gameChannels); // the game's sounds wait
    EXPECT_NE(Brask::GameClock.FrozenAt, 0.0); // loading the screen's sounds does not let it run
    EXPECT_EQ(Brask::InventoryCurrentRing, Brask::WeaponRing); // the pistol, first in the list
    ASSERT_TRUE(harness.RunFrames(90));                        // the camera settles on it
    Zarngen::test::ReferenceImage::Check(Picture16(harness), "inventory_browsing.tga",
                                         {800, 600, "tests/frontend/inventory/data"});

    harness.Tap("down");
    ASSERT_TRUE(harness.RunFrames(20));
    EXPECT_EQ(Brask::InventoryCurrentRing, Brask::FoundRing);
    harness.Tap("right");
    ASSERT_TRUE(harness.RunFrames(20));
    const Brask::CarriedItem* selected = Brask::SelectedInventoryEntry();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->Item, ITEM_MEDIKIT);
    harness.Tap("enter");
    ASSERT_TRUE(harness.RunUntil([] { return !Brask::Inv.task.IsScheduled(); }, 600)) << harness.Result();
    EXPECT_TRUE(Brask::GameTask.IsScheduled());
    ASSERT_TRUE(harness.RunFrames(2));
    EXPECT_EQ(Brask::GetInventoryCount(ITEM_MEDIKIT), 1);
    EXPECT_EQ(Brask::InventoryChosen, 0);
    EXPECT_EQ(Brask::InventoryFrame, 0);
    EXPECT_EQ(ChannelsIn(Brask::CHANNEL_PAUSED), 0);
    EXPECT_EQ(Brask::GameClock.FrozenAt, 0.0);
    EXPECT_FALSE(harness.Stopped()) << harness.Result();
}

} // namespace
