/*
 * These tests write constant-valued WAV files into a temporary folder set as the CD root, then
 * drive CdTrackPlayer through a session whose clock moves only with AdvanceAudio. Each checks the
 * player's mode, its position and the captured samples. Positions count 75 units to the second, so
 * 22050 sample frames at 22050 Hz equal 75 units. Track files are written before the player is
 * constructed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "audio_fixture.h"
#include "platform/audio/cd_track_player.h"
#include "platform/system/file_system.h"

namespace audio_test {

namespace {

class CdTest : public AudioTest {
  protected:
    void SetUp() override {
        AudioTest::SetUp();
        // The process id in the name keeps test runs going on at the same time out of each other's
        // folders.
        m_root = std::filesystem::temp_directory_path() / ("brask_cd_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "music");
        SetRootFolder(PathRoot::Cd, m_root);
    }
    void TearDown() override {
        SetRootFolder(PathRoot::Cd, {});
        std::filesystem::remove_all(m_root);
    }
    void WriteTrack(const char* name, std::uint32_t frames, std::int16_t value) {
        // One value for the whole track lets the sign of a captured sample tell which track
        // sounds.
        const std::vector<std::int16_t> samples(frames, value);
        ASSERT_TRUE(WriteWav(m_root / "music" / name, samples, 1, 22050, WavEncoding::Pcm16));
    }
    std::filesystem::path m_root;
};

TEST_F(CdTest, NoTrackFilesIsNotReady) {
    CdTrackPlayer cd;
    EXPECT_EQ(cd.TrackCount(), 0u);
    EXPECT_EQ(cd.Mode(), CdMode::NotReady);
    EXPECT_FALSE(cd.Play({1, 0}, {1, 75}));
    EXPECT_FALSE(cd.Pause());
}

TEST_F(CdTest, LengthsPositionsPauseAndResume) {
    WriteTrack("TRACK01.WAV", 44100, 10000);  // 2 s; the lookup ignores case
    WriteTrack("Track03.wav", 22050, -10000); // 1 s; no track 2
    auto session = OpenManual(22050);
    SetAudioLineGain(AudioLine::Cd, 0.5f);
    SetAudioLineGain(AudioLine::Wave, 0.0f); // not the music's line
    CdTrackPlayer cd;
    cd.SetSession(session);
    EXPECT_EQ(cd.TrackCount(), 3u);
    EXPECT_EQ(cd.TrackLength(1), 150u);
    EXPECT_EQ(cd.TrackLength(2), 0u);
    EXPECT_EQ(cd.TrackLength(3), 75u);
    EXPECT_EQ(cd.Mode(), CdMode::Stopped);

    ASSERT_TRUE(cd.Play({1, 0}, {1, 150}));
    EXPECT_EQ(cd.Mode(), CdMode::Playing);
    session->AdvanceAudio(22050);
    EXPECT_EQ(cd.Position(), (CdPosition{1, 75}));
    // Samples are interleaved, so index 200 is frame 100, first channel: 10000 times the CD line's
    // 0.5 gives 5000.
    EXPECT_NEAR(session->Capture()[100 * 2] * 32768, 5000.0, 1.0);

    ASSERT_TRUE(cd.Pause());
    EXPECT_EQ(cd.Mode(), CdMode::Paused);
    session->ClearCapture();
    session->AdvanceAudio(22050);
    EXPECT_EQ(SoundingFrames(session->Capture(), 2), 0u);
    EXPECT_EQ(cd.Position(), (CdPosition{1, 75}));

    // Resume from the kept position to the end of the track.
    ASSERT_TRUE(cd.Play(cd.Position(), {1, cd.TrackLength(1)}));
    session->ClearCapture();
    // The extra 100 frames run past the track's end, so exactly 22050 sounding frames proves
    // playback stopped there.
    session->AdvanceAudio(22050 + 100);
    EXPECT_EQ(SoundingFrames(session->Capture(), 2), 22050u);
    EXPECT_EQ(cd.Mode(), CdMode::Stopped);
    EXPECT_EQ(cd.Position(), (CdPosition{1, 150}));
}

TEST_F(CdTest, PlayFromOneTrackToAnotherSkipsMissingOnes) {
    WriteTrack("Track01.wav", 44100, 10000);
    WriteTrack("Track03.wav", 22050, -10000);
    auto session = OpenManual(22050);
    CdTrackPlayer cd;
    cd.SetSession(session);
    ASSERT_TRUE(cd.Play({1, 75}, {3, 30}));
    session->AdvanceAudio(22050 + 2205); // the rest of track 1, then 0.1 s of track 3
    // 2205 frames are 0.1 s, or 7.5 units, and the position rounds down to 7.
    EXPECT_EQ(cd.Position(), (CdPosition{3, 7}));
    const auto& c = session->Capture();
    // Frame 22049 is the last of track 1 and positive; by 22051 the negative track 3 plays, with
    // no gap for track 2.
    EXPECT_GT(c[22049 * 2], 0.0f);
    EXPECT_LT(c[22051 * 2], 0.0f);
    session->AdvanceAudio(22050);
    EXPECT_EQ(cd.Mode(), CdMode::Stopped);
    EXPECT_EQ(SoundingFrames(session->Capture(), 2), 22050u + 8820u); // 30/75 s of track 3

    EXPECT_FALSE(cd.Play({2, 0}, {1, 0}));  // backwards
    EXPECT_FALSE(cd.Play({4, 0}, {4, 10})); // past the last track
    ASSERT_TRUE(cd.Play({1, 0}, {1, 150}));
    ASSERT_TRUE(cd.Stop());
    EXPECT_EQ(cd.Mode(), CdMode::Stopped);
    session->ClearCapture();
    session->AdvanceAudio(100);
    EXPECT_EQ(SoundingFrames(session->Capture(), 2), 0u);
}

} // namespace

} // namespace audio_test
