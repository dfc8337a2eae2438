#include "media/movie/sample_movies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/movie/hnm_file.h"
#include "media/movie/movie_errors.h"
#include "media/movie/video_settings.h"
#include "platform/system/file_system.h"
#include "platform/video/frame_decoder.h"
#include "tests/support/temp_folder.h"

using namespace Zarngen;

TEST(SampleMoviesTest, NamesPerLanguage) {
    const std::vector<std::string> languages = {"Us", "Fr"};
    EXPECT_EQ(SampleMovieNames(languages),
              (std::vector<std::string>{"UsIntro.hnm", "FrIntro.hnm", "Generic.hnm", "Logo1.hnm", "Logo2.hnm",
                                        "Logo3.hnm"}));
    EXPECT_TRUE(RenderSampleMovie("Logo4.hnm").empty());
    EXPECT_TRUE(RenderSampleMovie("Other.hnm").empty());
}

TEST(SampleMoviesTest, WrittenMoviesPlayAtFifteenFramesWithStereoSound) {
    brask_test::TempFolder folder;
    const std::vector<std::string> languages = {"Us"};
    std::string error;
    ASSERT_TRUE(WriteSampleMovies(folder.Path(), languages, &error)) << error;
    for (const std::string& name : SampleMovieNames(languages)) {
        SCOPED_TRACE(name);
        CHnmFile movie;
        ASSERT_EQ(movie.Open(folder.Path() / "Datas" / "Videos" / name, CVideoSettings{}), 0);
        EXPECT_EQ(movie.Header().width, 640);
        EXPECT_EQ(movie.Header().height, 480);
        EXPECT_EQ(movie.Channels(), 2);
        EXPECT_EQ(movie.Rate(), 22050);
        EXPECT_NE(platform::FindFrameDecoder(movie.Header().bytes), nullptr);
        ASSERT_EQ(movie.ReadFrameHeader(), 0);
        ASSERT_EQ(movie.ReadChunkHeader(), 0);
        ASSERT_TRUE(movie.Chunk().IsSound());
        // The player's frame rate from the first sound chunk: rate x channels x 2 / ((L / 32) x 4).
        const std::int64_t l = movie.PayloadLength() - 32;
        EXPECT_DOUBLE_EQ(22050.0 * 2 * 2 / (double(l / 32) * 4.0), 15.0);
        movie.Close();
    }
    // The same sources give the same bytes.
    EXPECT_EQ(platform::ReadWholeFile(folder.Path() / "Datas/Videos/Logo2.hnm").value_or(""), [] {
        const auto b = RenderSampleMovie("Logo2.hnm");
        return std::string(b.begin(), b.end());
    }());
}
