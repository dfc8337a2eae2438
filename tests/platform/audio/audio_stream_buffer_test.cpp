/*
 * Checks streaming buffers: rings of equal segments that the session plays in a loop, setting a
 * segment's event when the play cursor passes its last byte. A writer locks a byte range, fills
 * it, unlocks it and calls Play; the mix then moves the cursor. Sizes and cursors are in bytes of
 * 16-bit samples, while AdvanceAudio counts frames, so mono moves 2 bytes per frame and stereo 4.
 * Manual time gives exact positions, and one test lets the device thread do the mixing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio_fixture.h"
#include "platform/audio/audio_stream_buffer.h"

namespace audio_test {

namespace {

// Steps through two laps of the ring and records which event comes up at which cursor.
TEST_F(AudioTest, StreamSegmentsSignalInOrderAsTheCursorPasses) {
    auto session = OpenManual(22050);
    EventGroup group;
    auto stream = session->CreateStreamBuffer(8, 4410, 22050, 1, group);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->TotalBytes(), 35280u);
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_TRUE(stream->SegmentEvent(i).IsSet()); // created set
        // Events start out set, so they are cleared here; otherwise all eight would be logged in
        // the first step.
        stream->SegmentEvent(i).Reset();
    }
    // Segment i is marked at its last byte, (i + 1) * 4410 - 1.
    EXPECT_EQ(stream->NotificationPosition(0), 4409u);
    EXPECT_EQ(stream->NotificationPosition(1), 8819u);
    EXPECT_EQ(stream->NotificationPosition(7), 35279u);

    ASSERT_TRUE(stream->Play());
    std::vector<std::uint32_t> order, cursorAtSignal;
    // Holds the cursor from before the step, since after the step it has already passed the mark.
    std::uint32_t before = stream->PlayCursor();
    // One lap is 35280 / 2 = 17640 frames. Single-frame steps keep signals apart and tie each one
    // to an exact cursor.
    for (int frame = 0; frame < 2 * 17640 + 10; ++frame) { // two laps of 2205-frame segments
        session->AdvanceAudio(1);
        for (std::uint32_t i = 0; i < 8; ++i)
            if (stream->SegmentEvent(i).IsSet()) {
                order.push_back(i);
                cursorAtSignal.push_back(before);
                // Rearms the event for the second lap and keeps the next step from logging it
                // again.
                stream->SegmentEvent(i).Reset();
            }
        before = stream->PlayCursor();
    }
    const std::vector<std::uint32_t> expected = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(order, expected);
    // The signal comes with the step that moves the cursor past the last byte.
    for (std::size_t k = 0; k < cursorAtSignal.size(); ++k)
        EXPECT_EQ(cursorAtSignal[k], stream->NotificationPosition(order[k]) - 1) << k;

    // Stopped: the cursor stays and no event is set.
    ASSERT_TRUE(stream->Stop());
    const std::uint32_t cursor = stream->PlayCursor();
    // Longer than four segments of 2205 frames, so a stream that still ran would set events.
    session->AdvanceAudio(10000);
    EXPECT_EQ(stream->PlayCursor(), cursor);
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_FALSE(stream->SegmentEvent(i).IsSet());
}

// Covers the split of a range at the end of the ring, the limits of Lock, and the path from
// written bytes to output.
TEST_F(AudioTest, StreamLockWrapsAndWhatIsWrittenPlays) {
    auto session = OpenManual(22050);
    EventGroup group;
    auto stream = session->CreateStreamBuffer(4, 400, 22050, 2, group); // 1600 bytes, 400 frames
    ASSERT_TRUE(stream);
    AudioLockRegion region;
    // 1500 + 300 runs past 1600, so the range splits into 100 bytes at the end and 200 from the
    // start of the same block. The second pointer therefore lies 1500 bytes below the first.
    ASSERT_TRUE(stream->Lock(1500, 300, &region));
    EXPECT_EQ(region.firstBytes, 100u);
    EXPECT_EQ(region.secondBytes, 200u);
    EXPECT_EQ(static_cast<std::uint8_t*>(region.first) - static_cast<std::uint8_t*>(region.second), 1500);
    EXPECT_FALSE(stream->Lock(0, 4, &region)); // already locked
    ASSERT_TRUE(stream->Unlock(region));
    // An offset equal to the size is out of range, and so is a length of more than one lap.
    EXPECT_FALSE(stream->Lock(1600, 4, &region));
    EXPECT_FALSE(stream->Lock(0, 1601, &region));

    // Left 1000, right -2000 in the first 10 frames.
    ASSERT_TRUE(stream->Lock(0, 40, &region));
    auto* pcm = static_cast<std::int16_t*>(region.first);
    for (int f = 0; f < 10; ++f) {
        pcm[f * 2] = 1000;
        pcm[f * 2 + 1] = -2000;
    }
    stream->Unlock(region);
    SetAudioLineGain(AudioLine::Wave, 0.5f);
    stream->Play();
    // Two frames more than were written: frame 11 must still be silent, and the cursor stands at
    // 12 * 4 = 48.
    session->AdvanceAudio(12);
    const auto& c = session->Capture();
    EXPECT_FLOAT_EQ(c[4 * 2] * 32768, 500.0f);
    EXPECT_FLOAT_EQ(c[4 * 2 + 1] * 32768, -1000.0f);
    EXPECT_EQ(c[11 * 2], 0.0f);
    EXPECT_EQ(stream->PlayCursor(), 48u);
}

TEST_F(AudioTest, StreamBufferRefusesBadSizesAndEndsWithTheSession) {
    auto session = OpenManual(22050);
    EventGroup group;
    EXPECT_FALSE(session->CreateStreamBuffer(0, 4410, 22050, 1, group));
    EXPECT_FALSE(session->CreateStreamBuffer(8, 0, 22050, 1, group));
    EXPECT_FALSE(session->CreateStreamBuffer(65, 4, 22050, 1, group));
    // 6 bytes are one and a half stereo frames of 4 bytes.
    EXPECT_FALSE(session->CreateStreamBuffer(1, 6, 22050, 2, group)); // not whole frames
    EXPECT_FALSE(session->CreateStreamBuffer(8, 4410, 0, 1, group));
    EXPECT_EQ(AudioLastError(), AudioError::BadParameter);

    // Holding the buffers keeps their slots taken; with all of them in use, one more is refused.
    std::vector<std::unique_ptr<AudioStreamBuffer>> streams;
    for (int i = 0; i < MAX_AUDIO_STREAMS; ++i)
        streams.push_back(session->CreateStreamBuffer(2, 100, 22050, 1, group));
    EXPECT_FALSE(session->CreateStreamBuffer(2, 100, 22050, 1, group));
    streams.pop_back(); // a released buffer frees its slot
    // The temporary is destroyed at the end of this statement, which frees the slot again for the
    // buffer below.
    EXPECT_TRUE(session->CreateStreamBuffer(2, 100, 22050, 1, group));

    // The buffer keeps the session object alive; after Close it fails.
    auto stream = session->CreateStreamBuffer(2, 100, 22050, 1, group);
    ASSERT_TRUE(stream);
    session->Close();
    session.reset();
    EXPECT_FALSE(stream->Play());
    EXPECT_EQ(AudioLastError(), AudioError::NotOpen);
}

} // namespace

} // namespace audio_test

namespace audio_test {

namespace {

TEST_F(AudioTest, StreamEventsComeInRealTimeOnTheNullDevice) {
    auto session = AudioSession::Open({}); // 22050 Hz, the device thread mixes
    ASSERT_TRUE(session);
    EventGroup group;
    Event stop(group);
    // 441 bytes are 220.5 mono frames, about 10 ms. A segment may end inside a frame, as the whole
    // ring of 1764 bytes holds 882 full frames.
    auto stream = session->CreateStreamBuffer(4, 441, 22050, 1, group); // 10 ms segments
    ASSERT_TRUE(stream);
    // Without this the wait below would return at once on an event that was set at creation.
    for (std::uint32_t i = 0; i < 4; ++i)
        stream->SegmentEvent(i).Reset();
    stream->Play();
    // The first segment has played after about 10 ms.
    EXPECT_EQ(WaitAny({&stop, &stream->SegmentEvent(0)}, 2000), 1);
    stream->Stop();
    const std::uint32_t cursor = stream->PlayCursor();
    // Three segment lengths, enough for a stream that still ran to move its cursor.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(stream->PlayCursor(), cursor);
}

} // namespace

} // namespace audio_test
