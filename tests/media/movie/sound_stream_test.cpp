/*
 * Runs the sound stream and its segment ring on the null platform, with an audio session whose
 * time moves by the frames a test passes to AdvanceAudio. The calls have a fixed order: the stream
 * gets a device and a window, Prepare takes the sound format from the movie, and creating the ring
 * provides the buffer that Play starts. A feeder then repeats WaitFree, LockAt and Finish, and
 * playback sets a segment's event once its last byte has played. The waits also watch a stop event
 * from the stream's own group.
 */
#include "media/movie/sound_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "media/movie/hnm_file.h"
#include "media/movie/hnm_writer.h"
#include "media/movie/movie_errors.h"
#include "media/movie/video_block.h"
#include "media/movie/video_settings.h"
#include "platform/audio/audio_session.h"
#include "platform/system/backend.h"
#include "tests/support/temp_folder.h"

using namespace Zarngen;
using platform::Event;

namespace {

// Members are destroyed in reverse order of declaration, so the stream goes before the movie and
// the session it was given. A ring declared in a test body goes before all of them.
class SoundStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The variable is set before the reset, so that the next choice of backend finds it. A
        // failed ASSERT in SetUp keeps the test body from running, so the tests use the session
        // without a check.
        setenv("BRASK_PLATFORM", "null", 1);
        platform::ResetBackendChoice();
        platform::SetAudioTestConfig({});
        session = platform::AudioSession::Open(platform::AudioOpenParams{});
        ASSERT_TRUE(session);
        ASSERT_TRUE(session->SetManualTime(true));
    }
    // An ASSERT that fails here leaves only this helper, not the test that called it. The one
    // small chunk carries no sound, so the format Prepare finds can come only from the flags.
    void OpenMovie(std::uint8_t soundFlags) {
        HnmWriter w(640, 4, 16, soundFlags, nullptr);
        w.BeginFrame();
        w.AddChunk(HNM_TAG_VIDEO_V, std::vector<std::uint8_t>(4));
        w.EndFrame();
        const auto bytes = w.Finish();
        const auto path = folder.Write("m.hnm", std::string(bytes.begin(), bytes.end()));
        ASSERT_EQ(movie.Open(path, CVideoSettings{}), 0);
    }
    // A stream on the session, prepared for a movie of the given flags.
    void Prepare(std::uint8_t soundFlags = 0xA0) {
        OpenMovie(soundFlags);
        ASSERT_EQ(stream.SetDirectSound(session), 0);
        int window = 0;
        stream.SetWindow(&window);
        ASSERT_EQ(stream.Prepare(movie), 0);
    }

    brask_test::TempFolder folder;
    std::shared_ptr<platform::AudioSession> session;
    CHnmFile movie;
    CSoundStream stream;
};

} // namespace

TEST_F(SoundStreamTest, PrepareNeedsADeviceAWindowAndARate) {
    OpenMovie(0xA0);
    EXPECT_EQ(stream.Prepare(movie), MOVIE_NO_SOUND_DEVICE);
    ASSERT_EQ(stream.SetDirectSound(session), 0);
    EXPECT_EQ(stream.Prepare(movie), MOVIE_NO_WINDOW);
    int window = 0;
    stream.SetWindow(&window);
    ASSERT_EQ(stream.Prepare(movie), 0);
    EXPECT_EQ(stream.Format().formatTag, 1);
    EXPECT_EQ(stream.Format().channels, 2);
    // 22050 Hz stereo at 16 bits: 2 channels of 2 bytes make a block of 4, and 22050 times 4 is
    // 88200 bytes a second.
    EXPECT_EQ(stream.Format().samplesPerSecond, 22050u);
    EXPECT_EQ(stream.Format().blockAlign, 4);
    EXPECT_EQ(stream.Format().bytesPerSecond, 88200u);
    // Prepare settles the format only; without a ring there is no buffer to start.
    EXPECT_EQ(stream.Play(), MOVIE_NO_BUFFER);
    // The device and the window stay set on the stream, so the second refusal comes from the rate
    // alone.
    movie.Close();
    OpenMovie(0x80); // stereo at 0 Hz: no buffer can play it
    EXPECT_EQ(stream.Prepare(movie), MOVIE_SOUND_FAILED);
}

TEST_F(SoundStreamTest, SegmentsAndNotificationPositions) {
    Prepare();
    CSoundSegmentRing ring(stream);
    ASSERT_EQ(ring.Create(8, 4410), 0);
    EXPECT_EQ(ring.TotalBytes(), 8u * 4410);
    ASSERT_EQ(stream.NotificationPositions().size(), 8u);
    // A position is the last byte of its segment: segment 1 starts at 4410 and is 4410 long, so it
    // reports at 8819.
    EXPECT_EQ(stream.NotificationPositions()[0], 4409u);
    EXPECT_EQ(stream.NotificationPositions()[1], 8819u);
    EXPECT_EQ(stream.NotificationPositions()[7], 7u * 4410 + 4409);
    EXPECT_EQ(stream.SegmentStarts()[3], 3u * 4410);
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_TRUE(stream.SegmentEvent(i)->IsSet()); // created set: every segment free at first
        EXPECT_EQ(ring.Segment(i)->offset, i * 4410);
    }
    EXPECT_EQ(ring.CurrentSize(), 4410u);
}

TEST_F(SoundStreamTest, FilledSegmentsComeBackInOrderAsTheyPlay) {
    Prepare(0x20); // mono 22050
    CSoundSegmentRing ring(stream);
    ASSERT_EQ(ring.Create(4, 400), 0); // 200 frames a segment
    // The stop event is made in the stream's group so that one wait can cover it together with a
    // segment's event.
    Event stop(stream.EventGroup());
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(ring.WaitFree(&stop), MOVIE_WAIT_DONE);
        std::uint8_t* p = ring.LockAt(0, 400);
        ASSERT_NE(p, nullptr);
        for (int k = 0; k < 400; ++k)
            p[k] = std::uint8_t(i + 1);
        ring.Finish();
        EXPECT_FALSE(stream.SegmentEvent(std::uint32_t(i))->IsSet());
        EXPECT_TRUE(ring.Segment(std::uint32_t(i))->filled);
    }
    // After four finished segments the index has wrapped from 3 to 0, the segment that plays
    // first.
    EXPECT_EQ(ring.Index(), 0u);
    ASSERT_EQ(stream.Play(), 0);
    std::vector<std::uint32_t> order;
    // 800 steps of one frame are exactly the four segments of 200 frames, so each comes back once
    // and no second round starts. Steps this small keep two events from arriving in the same pass,
    // which would hide their order.
    for (int step = 0; step < 800; ++step) {
        session->AdvanceAudio(1);
        for (std::uint32_t i = 0; i < 4; ++i)
            if (stream.SegmentEvent(i)->IsSet() && ring.Segment(i)->filled) {
                order.push_back(i);
                ASSERT_EQ(ring.WaitFree(&stop), MOVIE_WAIT_DONE); // the played segment is the current one
                EXPECT_FALSE(ring.Segment(i)->filled);
                ring.Finish();
            }
    }
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_FALSE(session->Capture().empty());
}

TEST_F(SoundStreamTest, WaitAllPlayedAndStop) {
    Prepare();
    CSoundSegmentRing ring(stream);
    ASSERT_EQ(ring.Create(2, 400), 0);
    Event stop(stream.EventGroup());
    EXPECT_EQ(ring.WaitAllPlayed(&stop), MOVIE_WAIT_DONE); // nothing filled yet
    for (int i = 0; i < 2; ++i) {
        ring.WaitFree(&stop);
        ring.LockAt(0, 400);
        ring.Finish();
    }
    ASSERT_EQ(stream.Play(), 0);
    // -1 stands for a wait that has not returned yet.
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = ring.WaitAllPlayed(&stop); });
    session->AdvanceAudio(100); // the first segment (100 stereo frames) plays
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(result, -1);
    session->AdvanceAudio(100);
    waiter.join();
    EXPECT_EQ(result, MOVIE_WAIT_DONE);

    // Finish takes a segment into use even without a lock. No more sound is advanced, so these two
    // do not play and only the stop event can end the wait.
    for (int i = 0; i < 2; ++i) {
        ring.WaitFree(&stop);
        ring.Finish();
    }
    std::thread stopped([&] { result = ring.WaitAllPlayed(&stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop.Set();
    stopped.join();
    EXPECT_EQ(result, MOVIE_WAIT_STOPPED);
}

TEST_F(SoundStreamTest, StopWakesWaitFree) {
    Prepare();
    CSoundSegmentRing ring(stream);
    ASSERT_EQ(ring.Create(2, 400), 0);
    Event stop(stream.EventGroup());
    for (int i = 0; i < 2; ++i) {
        ring.WaitFree(&stop);
        ring.Finish();
    }
    std::atomic<int> result{-1};
    std::thread feeder([&] { result = ring.WaitFree(&stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(result, -1); // the buffer does not play: no segment comes free
    stop.Set();
    // The feeder must be out of its wait before Release gives up the buffer whose segments it
    // waits for.
    feeder.join();
    EXPECT_EQ(result, MOVIE_WAIT_STOPPED);
    EXPECT_EQ(stream.Release(), 0);
    EXPECT_EQ(stream.Play(), MOVIE_NO_BUFFER);
}

TEST_F(SoundStreamTest, OwnSessionWhenNoneIsLent) {
    CSoundStream own;
    ASSERT_EQ(own.SetDirectSound(nullptr), 0);
    EXPECT_TRUE(own.StateFlags() & CSoundStream::HAS_DEVICE);
    EXPECT_EQ(own.Release(), 0);
    // With no output device the stream cannot open a session of its own. The setting belongs to
    // the platform and not to the stream, so it is put back at the end.
    platform::SetAudioTestConfig({.noDevice = true, .outputs = {}});
    CSoundStream none;
    EXPECT_EQ(none.SetDirectSound(nullptr), MOVIE_SOUND_FAILED);
    platform::SetAudioTestConfig({});
}
