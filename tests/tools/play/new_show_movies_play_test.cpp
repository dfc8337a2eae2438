// The movies of a new show on the sample show, as the harness's StartNewGame
// goes through them: the generic movie, then the intro, then the game;
// skipped movies keep the same chain.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/session/game_session.h"
#include "media/video_task.h"
#include "tools/play/play_harness.h"

namespace {

using brask_play::PlayHarness;

std::string Playing() {
    return Brask::VideoTask.IsScheduled() ? std::filesystem::path(Brask::VideoPath).filename().string() : "";
}

// Frames of a new show until the game runs: the movies started on the way
// and the movie frames each pass showed.
struct Chain {
    std::vector<std::string> movies;
    std::vector<int> frames;
};
Chain RunToTheGame(PlayHarness& harness) {
    Chain chain;
    if (!harness.StartNewGame()) return chain;
    for (int frame = 0; frame < 8 && !Brask::GameTask.IsScheduled(); ++frame) {
        chain.movies.push_back(Playing());
        const int before = Brask::VideoFramesFlipped;
        if (!harness.RunFrame()) break;
        chain.frames.push_back(Brask::VideoFramesFlipped - before);
    }
    return chain;
}

TEST(NewShowMovies, TheGenericMovieThenTheIntroPlayInFullBeforeTheGame) {
    brask_play::HarnessOptions options;
    options.playMovies = true;
    PlayHarness harness(options);
    const Chain chain = RunToTheGame(harness);
    ASSERT_FALSE(harness.Stopped()) << harness.Result();
    EXPECT_EQ(chain.movies, (std::vector<std::string>{"Generic.hnm", "UsIntro.hnm"}));
    ASSERT_EQ(chain.frames.size(), 2u);
    // 30 and 40 frames, played on the real clock: a busy machine shows
    // fewer, as the window takes only the newest decoded frame.
    EXPECT_GT(chain.frames[0], 0) << "the generic movie showed its frames";
    EXPECT_GT(chain.frames[1], 0) << "the intro showed its frames";
    EXPECT_TRUE(Brask::GameTask.IsScheduled());
}

TEST(NewShowMovies, SkippedMoviesStillRunTheGenericThenTheIntroFromTheShowsCd) {
    PlayHarness harness;
    ASSERT_TRUE(harness.StartNewGame()) << harness.Result();
    ASSERT_EQ(Playing(), "Generic.hnm");
    const std::filesystem::path generic = Brask::VideoPath;
    EXPECT_TRUE(std::filesystem::is_regular_file(generic)) << generic;
    EXPECT_TRUE(std::filesystem::is_regular_file(generic.parent_path() / "UsIntro.hnm"));
    ASSERT_TRUE(harness.RunFrame()) << harness.Result();
    EXPECT_EQ(std::filesystem::path(Brask::VideoPath).filename(), "UsIntro.hnm") << "the chain went on";
    EXPECT_FALSE(Brask::VideoTask.IsScheduled());
    EXPECT_TRUE(Brask::GameTask.IsScheduled());
    EXPECT_EQ(Brask::VideoFramesFlipped, 0) << "no movie was opened";
}

} // namespace
