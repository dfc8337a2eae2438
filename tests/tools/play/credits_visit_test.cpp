// The credits seen as a player sees them on the show: Show Credits from the
// start page, the roll over its background, a key after 3 s, the fade and
// the menu again.
#include <gtest/gtest.h>

#include "frontend/menu/menu_callbacks.h"
#include "frontend/menu/menu_task.h"
#include "frontend/screens/credits_screen.h"
#include "media/sound/sound_system.h"
#include "tools/play/play_harness.h"

namespace {

using brask_play::PlayHarness;

TEST(CreditsVisit, ShowCreditsFromTheStartPageAKeyAfterThreeSecondsAndTheMenuAgain) {
    brask_play::HarnessOptions options;
    options.step = 1.0 / 20.0;
    PlayHarness harness(options);
    ASSERT_TRUE(harness.Start()) << harness.Result();
    ASSERT_TRUE(Brask::MenuTaskObject.IsScheduled());
    // The start page's credits entry.
    Brask::ShowCredits(nullptr, 0.0);
    ASSERT_TRUE(harness.RunUntil([] { return Brask::Credits.task.IsScheduled(); }, 60)) << harness.Result();
    EXPECT_FALSE(Brask::MenuTaskObject.IsScheduled());
    ASSERT_NE(Brask::Credits.roll, nullptr);
    int pictures = 0;
    for (Brask::Picture* p = Brask::Credits.roll->FirstPicture(); p; p = p->next, ++pictures)
        EXPECT_FALSE(p->Surface().width == 32 && p->Surface().height == 32)
            << p->fileName << " is in the show";
    EXPECT_EQ(pictures, 23);
    const std::uint64_t blackFrame = harness.PictureHash();

    ASSERT_TRUE(harness.RunFrames(60)); // 3 s: faded in, the roll rising
    EXPECT_NE(harness.PictureHash(), blackFrame);
    EXPECT_EQ(Brask::CSoundSystem::CdCurrentTrack, 2u) << "the credits' CD track plays";
    ASSERT_TRUE(Brask::Credits.task.IsScheduled());
    const float firstY = Brask::Credits.roll->firstItem->centerY;
    ASSERT_TRUE(harness.RunFrames(2));
    EXPECT_LT(Brask::Credits.roll->firstItem->centerY, firstY);

    harness.Tap("enter");
    ASSERT_TRUE(harness.RunFrames(2));
    EXPECT_EQ(Brask::Credits.exitRequested, 1);
    ASSERT_TRUE(harness.RunFrames(36)); // 1.8 s of the fade
    EXPECT_TRUE(Brask::Credits.task.IsScheduled());
    ASSERT_TRUE(harness.RunUntil([] { return Brask::MenuTaskObject.IsScheduled(); }, 10)) << harness.Result();
    EXPECT_FALSE(Brask::Credits.task.IsScheduled());
    EXPECT_EQ(Brask::Credits.roll, nullptr);
    EXPECT_NE(Brask::CSoundSystem::CdCurrentTrack, 2u) << "the CD stopped";
}

} // namespace
