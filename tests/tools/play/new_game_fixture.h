// A fixture for tests that start from a running show: a new game chosen in
// the menu, twenty frames into level 11.
#pragma once

#include <gtest/gtest.h>

#include "game/session/game_session.h"
#include "tools/play/play_harness.h"

namespace brask_play_test {

class NewGameOnLevel11 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game.Start()) << game.Result();
        ASSERT_TRUE(game.StartNewGame()) << game.Result();
        ASSERT_TRUE(game.RunFrames(20));
        ASSERT_EQ(Brask::CurrentLevel, 11);
    }
    brask_play::PlayHarness game;
};

} // namespace brask_play_test
