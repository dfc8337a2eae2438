/*
 * Plays small movies, written by the tests themselves, through the whole player on the null
 * platform and compares what reaches the host with what went in. The player's threads report
 * through callbacks that store codes, picture checksums and times in a shared record, which the
 * test thread polls before it closes the player. Sound goes to a session in manual time, so a test
 * has to advance it for the movie to go on, and the captured output is compared with a separate
 * decode of the same track.
 */
#include "media/movie/video_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "media/movie/apc_codec.h"
#include "media/movie/hnm_writer.h"
#include "media/movie/movie_errors.h"
#include "media/movie/player_clock.h"
#include "platform/audio/audio_session.h"
#include "platform/display/display_config.h"
#include "platform/display/draw_object.h"
#include "platform/display/surface.h"
#include "platform/system/backend.h"
#include "platform/system/clock.h"
#include "platform/video/movie_codec.h"
#include "platform/window/window.h"
#include "tests/support/temp_folder.h"

using namespace Zarngen;

namespace {

// What the callbacks saw, shared with the player's threads.
struct Seen {
    // Guards the three vectors. The ended flag is atomic, so the waiting loops can poll it without
    // the lock.
    std::mutex mutex;
    std::vector<int> codes;
    std::vector<std::uint32_t> checksums;
    std::vector<double> times;
    std::atomic<bool> ended{false};
};
// The callbacks are plain functions and find the running test's record through this pointer. They
// use it without a check and TearDown clears it, so a player must be closed before its test is
// over.
Seen* g_seen = nullptr;

// A multiplication follows each xor, so the sum depends on the order of the pixels and not just on
// their values. Unsigned arithmetic wraps, so the overflow is well defined.
std::uint32_t Checksum(const std::uint16_t* pixels, std::size_t count) {
    std::uint32_t sum = 2166136261u;
    for (std::size_t i = 0; i < count; ++i)
        sum = (sum ^ pixels[i]) * 16777619u;
    return sum;
}

int OnEnded(platform::WindowHandle, std::uint32_t, int code, const VideoNotifyRecord*) {
    std::lock_guard lock(g_seen->mutex);
    g_seen->codes.push_back(code);
    // Set after the code is stored, so a test that sees the flag also finds the end among the
    // codes.
    g_seen->ended = true;
    return 0;
}

// Serves two of the four slots, set-up and ready; the code tells them apart.
int OnReady(platform::WindowHandle, std::uint32_t, int code, const VideoNotifyRecord*) {
    std::lock_guard lock(g_seen->mutex);
    g_seen->codes.push_back(code);
    return 0;
}

int OnFrame(platform::WindowHandle, std::uint32_t, int code, const VideoNotifyRecord* record) {
    platform::Surface* s = record->frame;
    std::vector<std::uint16_t> rows(std::size_t(s->Width()) * s->Height());
    // Copied row by row because the pitch can be larger than the width in bytes, and padding must
    // not enter the checksum. A pixel takes 2 bytes.
    for (std::uint32_t y = 0; y < s->Height(); ++y)
        std::memcpy(&rows[y * s->Width()], s->Bits() + std::size_t(y) * std::size_t(s->Pitch()),
                    s->Width() * 2);
    std::lock_guard lock(g_seen->mutex);
    g_seen->codes.push_back(code);
    g_seen->checksums.push_back(Checksum(rows.data(), rows.size()));
    // Read from the player's own clock, so the times can be held against its pacing. Under a
    // stepping test clock this read moves the time on as well.
    g_seen->times.push_back(PlayerClockNow());
    return 0;
}

// Frames of a movie: each a distinct pattern.
std::vector<std::vector<std::uint16_t>> Pictures(int width, int height, int count) {
    std::vector<std::vector<std::uint16_t>> frames;
    for (int f = 0; f < count; ++f) {
        std::vector<std::uint16_t> p(std::size_t(width) * height);
        // Pixel i of frame f is i * 7 + f * 131 cut to 15 bits, so pixel 0 is 0, 131 and 262 in
        // the first three frames. Neighbouring frames differ in every pixel, and a swapped or
        // repeated frame changes the checksums.
        for (std::size_t i = 0; i < p.size(); ++i)
            p[i] = std::uint16_t((i * 7 + f * 131) & 0x7FFF);
        frames.push_back(std::move(p));
    }
    return frames;
}

// A square wave at 22050 Hz stereo, the sound of `frames` pictures and the
// 31 frames the first chunk holds ahead.
std::vector<std::int16_t> SquareWave(int frames) {
    // At 15 pictures a second one picture lasts 22050 / 15 = 1470 stereo frames of two samples.
    // For 12 pictures with 31 ahead that is 43 * 1470 * 2 = 126420 samples.
    std::vector<std::int16_t> pcm(std::size_t(frames + 31) * 1470 * 2);
    // The sign changes every 200 samples, which is every 100 stereo frames, and left and right
    // stay equal.
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = std::int16_t((i / 200) % 2 ? 8000 : -8000);
    return pcm;
}

// The movie's sound as the writer encoded it, decoded whole in one go.
std::vector<std::int16_t> ReferenceDecode(const HnmMovieSource& source) {
    // Rounded to whole sample frames: 22050 Hz at 15 pictures a second gives 1470, the same split
    // SquareWave is built on.
    const int perFrame = int(std::lround(source.rate / source.framesPerSecond));
    const auto chunks =
        MakeHnmSoundChunks(source.pcm, source.channels, source.rate, perFrame, int(source.frames.size()));
    // The chunks are joined into one image, so a single decode runs over the whole track and the
    // reference does not depend on how the player cuts it into pieces.
    std::vector<std::uint8_t> image;
    for (const auto& c : chunks)
        image.insert(image.end(), c.begin(), c.end());
    Adpcm_Init(ADPCM_LIBRARY_VERSION);
    std::uint32_t bytes = 0, rate = 0;
    int stereo = 0;
    if (Adpcm_ReadHeader(image.data(), std::uint32_t(image.size()), &bytes, &rate, &stereo) != ADPCM_OK)
        return {};
    // The header gives the decoded size in bytes, and a sample has two.
    std::vector<std::int16_t> pcm(bytes / 2);
    if (Adpcm_Decode(image.data(), std::uint32_t(image.size()), pcm.data()) != ADPCM_OK) return {};
    return pcm;
}

// The stereo frames of the capture (first two of `outputs` floats a frame) as
// 16-bit samples, from the first sound on.
std::vector<std::int16_t> HeardFrom(const std::vector<float>& capture, std::uint32_t outputs) {
    std::vector<std::int16_t> heard;
    bool started = false;
    // Goes through whole output frames; outputs must be at least 2, as two floats are read from
    // each. Once a sample other than zero is met the flag stays set, so later silence is kept and
    // only the lead-in is dropped.
    for (std::size_t f = 0; f + outputs <= capture.size(); f += outputs) {
        started |= capture[f] != 0.0f || capture[f + 1] != 0.0f;
        if (!started) continue;
        // A 16-bit sample divided by 32768 is exact in a float, so multiplying brings back the
        // same integer and the comparison can ask for equality.
        heard.push_back(std::int16_t(std::lround(capture[f] * 32768.0f)));
        heard.push_back(std::int16_t(std::lround(capture[f + 1] * 32768.0f)));
    }
    return heard;
}

// The reference from its first sound on.
std::vector<std::int16_t> FromFirstSound(const std::vector<std::int16_t>& pcm) {
    // Drops the lead-in by the same rule as HeardFrom, so both start at the same sound. The step
    // of 2 keeps left and right in place, and a track of pure silence comes out empty.
    std::size_t f = 0;
    while (f + 1 < pcm.size() && pcm[f] == 0 && pcm[f + 1] == 0)
        f += 2;
    return std::vector<std::int16_t>(pcm.begin() + std::ptrdiff_t(f), pcm.end());
}

// The index of the first sample where the two differ, or -1 when the heard
// sound starts with the whole reference.
long FirstDifference(const std::vector<std::int16_t>& heard, const std::vector<std::int16_t>& reference) {
    // Sound that stops early differs at its own length, while anything heard beyond the reference
    // is ignored. An empty reference gives -1.
    for (std::size_t i = 0; i < reference.size(); ++i)
        if (i >= heard.size() || heard[i] != reference[i]) return long(i);
    return -1;
}

// Gives each test a window, a draw object and open parameters on the null platform. Players are
// locals of the test bodies, so they are gone before TearDown releases the draw object and the
// window they use.
class VideoPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("BRASK_PLATFORM", "null", 1);
        platform::ResetBackendChoice();
        // A test may change the display configuration, so each one starts from the defaults.
        platform::ResetDisplayConfiguration();
        g_seen = &seen;
        platform::WindowClass wc;
        wc.proc = platform::DefWindowProc;
        wc.className = "MovieTestWindow";
        platform::RegisterClass(wc);
        window = platform::CreateWindow(0, "MovieTestWindow", "t", 0, 0, 0, 640, 480);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(platform::CreateDrawObject(nullptr, &draw, nullptr), platform::ResultOk);
        settings.SetDefaults();
        settings.fullScreen = 1;
        // Sound stays off unless a test turns it on and lends a session in params.sound.
        settings.playSound = 0;
        params.instance = this;
        params.windowLongIndex = MOVIE_USER_DATA_INDEX;
        params.hostWindow = window;
        // With a message set, PlayFile returns while the movie still plays and the callbacks tell
        // the end. The test that sets -1 gets control back only when the movie is over.
        params.notifyMessage = 0x8000;
        params.draw = draw;
    }
    void TearDown() override {
        draw->Release();
        platform::DestroyWindow(window);
        // Some tests install a stepping clock, which would otherwise carry over into the next
        // test.
        platform::UseMonotonicClock();
        g_seen = nullptr;
    }
    std::string Write(const HnmMovieSource& source, const char* name = "m.hnm") {
        std::string error;
        const auto bytes = WriteHnmMovie(source, &error);
        // EXPECT is used because ASSERT does not compile in a function that returns a value.
        EXPECT_FALSE(bytes.empty()) << error;
        return folder.Write(name, std::string(bytes.begin(), bytes.end())).string();
    }
    // Leaves pcm empty, which makes a movie without sound. Eight rows by default keep the pictures
    // small.
    HnmMovieSource Silent(int frames, int width = 640, int height = 8) {
        HnmMovieSource s;
        s.width = width;
        s.height = height;
        s.frames = Pictures(width, height, frames);
        return s;
    }
    // Plays to the end with the callbacks on; false when it does not end in 10 s.
    bool PlayToEnd(CVideoPlayer& player, const std::string& path, int* rc = nullptr) {
        player.SetSettings(&settings);
        EXPECT_TRUE(player.SetNotifyCallbacks(OnEnded, OnReady, OnFrame, OnReady));
        const int r = player.PlayFile(path.c_str(), &params);
        if (rc) *rc = r;
        // A refused open is not a time-out: the answer is true, the code is left in rc and there
        // is no end to wait for.
        if (r != 0) return true;
        // The limit runs on the real clock, as the player's clock may be a test clock that jumps.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!seen.ended && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Taken before Close, so that an end reported only while closing does not count.
        const bool ended = seen.ended;
        player.Close();
        return ended;
    }
    // A manual-time session on the null device.
    std::shared_ptr<platform::AudioSession> OpenSession() {
        platform::SetAudioTestConfig({});
        auto session = platform::AudioSession::Open(platform::AudioOpenParams{});
        if (session) session->SetManualTime(true);
        return session;
    }
    // Plays 10 ms of sound a step until the movie ends (or `steps` ran out).
    void Drive(platform::AudioSession& session, int steps = 5000) {
        for (int step = 0; step < steps && !seen.ended; ++step) {
            session.AdvanceAudio(441);
            // Gives the player's threads time to refill what this step has played; without it the
            // device could run ahead of them.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    std::size_t FramesSeen() {
        // A callback may be adding a frame at the same moment, so the size is read under the lock.
        std::lock_guard lock(seen.mutex);
        return seen.checksums.size();
    }
    std::vector<int> Codes() {
        std::lock_guard lock(seen.mutex);
        return seen.codes;
    }

    brask_test::TempFolder folder;
    Seen seen;
    platform::WindowHandle window = nullptr;
    platform::DrawObject* draw = nullptr;
    CVideoSettings settings;
    VideoOpenParams params;
};

TEST_F(VideoPlayerTest, EveryFrameReachesTheHostInOrderThenTheEnd) {
    const HnmMovieSource source = Silent(6);
    const std::string path = Write(source);
    CVideoPlayer player;
    ASSERT_TRUE(PlayToEnd(player, path));
    // Set-up and ready come once each before the first picture, and the end once after the last,
    // so six pictures make nine codes.
    std::vector<int> expected = {VIDEO_NOTIFY_SET_UP, VIDEO_NOTIFY_READY};
    for (std::size_t i = 0; i < source.frames.size(); ++i)
        expected.push_back(VIDEO_NOTIFY_FRAME);
    expected.push_back(VIDEO_NOTIFY_ENDED);
    EXPECT_EQ(Codes(), expected);
    ASSERT_EQ(seen.checksums.size(), source.frames.size());
    for (std::size_t i = 0; i < source.frames.size(); ++i)
        EXPECT_EQ(seen.checksums[i], Checksum(source.frames[i].data(), source.frames[i].size()))
            << "frame " << i;
    EXPECT_FALSE(player.SoundThreadStarted());
}

TEST_F(VideoPlayerTest, ASilentMovieIsPacedAtFifteenFramesOnTheClock) {
    // Every clock read moves the test clock by 1 ms.
    platform::UseTestClock(1000000, 0);
    platform::SetTestClockStep(1000);
    // With skipping on, a late picture would be dropped and fewer than five times recorded.
    settings.skipLateFrames = 0;
    const std::string path = Write(Silent(5));
    CVideoPlayer player;
    ASSERT_TRUE(PlayToEnd(player, path));
    ASSERT_EQ(seen.times.size(), 5u);
    for (std::size_t i = 1; i < seen.times.size(); ++i) {
        // Measured from the first frame and not from the one before, so small errors cannot add
        // up: frame 4 is due after 266.7 ms and must come before 269.7. The 3 ms leave room for
        // the clock reads themselves, each worth 1 ms.
        const double gap = seen.times[i] - seen.times[0];
        EXPECT_GE(gap, double(i) * 1000.0 / 15.0) << i;
        EXPECT_LT(gap, double(i) * 1000.0 / 15.0 + 3.0) << i;
    }
    EXPECT_EQ(player.Settings().hasSound, 0);
}

TEST_F(VideoPlayerTest, SoundIsFedToTheDeviceAndPacesTheFrames) {
    auto session = OpenSession();
    ASSERT_TRUE(session);
    HnmMovieSource source = Silent(12);
    source.pcm = SquareWave(12);
    const std::string path = Write(source);
    settings.playSound = 1;
    params.sound = session;
    CVideoPlayer player;
    player.SetSettings(&settings);
    ASSERT_TRUE(player.SetNotifyCallbacks(OnEnded, OnReady, OnFrame, OnReady));
    ASSERT_EQ(player.PlayFile(path.c_str(), &params), 0);
    // The session is in manual time, so without these steps the sound would stand still and the
    // movie would not reach its end.
    Drive(*session);
    EXPECT_TRUE(seen.ended);
    EXPECT_TRUE(player.SoundThreadStarted());
    EXPECT_FLOAT_EQ(player.Settings().soundFrameRate, 15.0f);
    player.Close();
    EXPECT_EQ(seen.checksums.size(), 12u);
    // Sample for sample what a decode of the whole track gives.
    const std::vector<std::int16_t> reference = FromFirstSound(ReferenceDecode(source));
    // An empty or short reference would pass the comparison below without testing much. The track
    // is 43 pictures long, so more than 40 must be there.
    ASSERT_GT(reference.size(), std::size_t(40) * 1470 * 2);
    EXPECT_EQ(FirstDifference(HeardFrom(session->Capture(), session->Outputs()), reference), -1);
}

TEST_F(VideoPlayerTest, LateFramesAreSkippedWhenAsked) {
    // Each clock read jumps 100 ms: every frame after the first is late.
    platform::UseTestClock(1000000, 0);
    platform::SetTestClockStep(100000);
    settings.skipLateFrames = 1;
    const std::string path = Write(Silent(5));
    CVideoPlayer player;
    ASSERT_TRUE(PlayToEnd(player, path));
    // A picture lasts 66.7 ms and a single clock read takes 100, so only the first is shown. That
    // one and the four skipped make up the five.
    EXPECT_EQ(seen.checksums.size(), 1u);
    EXPECT_EQ(player.SkippedFrames(), 4);
}

TEST_F(VideoPlayerTest, LateFramesAreSkippedWithoutHoldingTheSoundBack) {
    platform::UseTestClock(1000000, 0);
    platform::SetTestClockStep(100000); // every frame after the first is late
    auto session = OpenSession();
    ASSERT_TRUE(session);
    HnmMovieSource source = Silent(12);
    source.pcm = SquareWave(12);
    const std::string path = Write(source);
    settings.playSound = 1;
    settings.skipLateFrames = 1;
    params.sound = session;
    CVideoPlayer player;
    player.SetSettings(&settings);
    ASSERT_TRUE(player.SetNotifyCallbacks(OnEnded, OnReady, OnFrame, OnReady));
    ASSERT_EQ(player.PlayFile(path.c_str(), &params), 0);
    Drive(*session);
    EXPECT_TRUE(seen.ended);
    player.Close();
    // 11 skipped and 1 shown make the 12 pictures. The sound has to be whole all the same, so
    // skipping a picture must not lose the sound stored alongside it.
    EXPECT_EQ(player.SkippedFrames(), 11);
    EXPECT_EQ(FramesSeen(), 1u);
    const std::vector<std::int16_t> reference = FromFirstSound(ReferenceDecode(source));
    EXPECT_EQ(FirstDifference(HeardFrom(session->Capture(), session->Outputs()), reference), -1)
        << "the whole track played";
}

TEST_F(VideoPlayerTest, PauseHoldsPicturesAndSoundAndResumeGoesOnWhereItStopped) {
    auto session = OpenSession();
    ASSERT_TRUE(session);
    HnmMovieSource source = Silent(20);
    source.pcm = SquareWave(20);
    const std::string path = Write(source);
    settings.playSound = 1;
    params.sound = session;
    CVideoPlayer player;
    player.SetSettings(&settings);
    ASSERT_TRUE(player.SetNotifyCallbacks(OnEnded, OnReady, OnFrame, OnReady));
    EXPECT_EQ(player.Resume(), 0) << "nothing to resume";
    ASSERT_EQ(player.PlayFile(path.c_str(), &params), 0);
    // Lets the movie get properly under way before the pause; the step count only bounds the wait
    // if it never does.
    for (int step = 0; step < 5000 && FramesSeen() < 4; ++step) {
        session->AdvanceAudio(441);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    ASSERT_GE(FramesSeen(), 4u);
    ASSERT_EQ(player.Pause(), 0);
    EXPECT_EQ(player.Pause(), 1) << "already paused";
    // The capture is handled in three parts: what played before the pause is kept here, what comes
    // during it is checked and thrown away, and what follows is joined on later. The joined track
    // matches only if no sample is lost or repeated at the pause.
    std::vector<float> heard = session->Capture();
    session->ClearCapture();
    // A frame already past its gate may still arrive; then nothing moves.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::size_t held = FramesSeen();
    // The device is still advanced, 40 times 441 frames, so a buffer that went on playing would
    // show up in the capture.
    for (int step = 0; step < 40; ++step) {
        session->AdvanceAudio(441);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(FramesSeen(), held) << "no picture while paused";
    EXPECT_TRUE(std::all_of(session->Capture().begin(), session->Capture().end(), [](float v) {
        return v == 0.0f;
    })) << "no sound while paused";
    EXPECT_FALSE(seen.ended);
    // Drops the silence of the pause, which would otherwise stand between the two halves and break
    // the comparison.
    session->ClearCapture();
    EXPECT_EQ(player.Resume(), 0);
    EXPECT_EQ(player.Resume(), 0) << "no longer paused";
    Drive(*session);
    EXPECT_TRUE(seen.ended);
    player.Close();
    EXPECT_EQ(FramesSeen(), 20u);
    heard.insert(heard.end(), session->Capture().begin(), session->Capture().end());
    const std::vector<std::int16_t> reference = FromFirstSound(ReferenceDecode(source));
    EXPECT_EQ(FirstDifference(HeardFrom(heard, session->Outputs()), reference), -1)
        << "the sound goes on from where it stopped";
}

TEST_F(VideoPlayerTest, PauseIsRefusedWhileTheSoftPauseIsAsked) {
    // 60 pictures last four seconds, so the movie does not run out while the test holds and
    // releases it.
    const std::string path = Write(Silent(60));
    CVideoPlayer player;
    player.SetSettings(&settings);
    ASSERT_TRUE(player.SetNotifyCallbacks(OnEnded, OnReady, OnFrame, OnReady));
    ASSERT_EQ(player.PlayFile(path.c_str(), &params), 0);
    player.SetPauseRequest(true);
    EXPECT_TRUE(player.IsPauseRequested());
    // Pause gives the same answer here as for a player that is already paused.
    EXPECT_EQ(player.Pause(), 1);
    // The request takes hold when the video thread comes to it and not at once, so the test waits
    // for VideoPaused before it counts the pictures.
    for (int i = 0; i < 2000 && !player.VideoPaused(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(player.VideoPaused());
    const std::size_t held = FramesSeen();
    // Longer than two pictures of 66.7 ms, so a player that ignored the request would be caught.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(FramesSeen(), held);
    player.SetPauseRequest(false);
    for (int i = 0; i < 2000 && FramesSeen() == held; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(FramesSeen(), held) << "the request lifted, the pictures go on";
    player.Stop();
    player.Close();
}

TEST_F(VideoPlayerTest, TheFlatEntryPointsActOnThePlayer) {
    const HnmMovieSource source = Silent(3, 512, 16);
    const std::string path = Write(source);
    CVideoPlayer* player = VideoPlayer_Create();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(VideoPlayer_SetSettings(player, &settings), 0);
    CVideoSettings copy;
    VideoPlayer_GetSettings(player, &copy);
    EXPECT_EQ(copy.fullScreen, 1);
    CVideoSettings info = settings;
    int w = 0, h = 0;
    EXPECT_EQ(VideoPlayer_GetMovieInfo(player, path.c_str(), &info, &w, &h), 0);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(info.hasSound, 0);
    EXPECT_EQ(VideoPlayer_GetMovieInfo(player, (folder.Path() / "none.hnm").string().c_str(), &info, &w, &h),
              MOVIE_CANNOT_OPEN);
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    // Cleared so that the stream query cannot pass on the answers of the file query.
    w = h = 0;
    EXPECT_EQ(VideoPlayer_GetStreamInfo(player, stream, &info, &w, &h), 0);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 16);
    EXPECT_TRUE(VideoPlayer_SetNotifyCallbacks(player, OnEnded, OnReady, OnFrame, OnReady));
    // The stream has already been read for its info and is not rewound here, so playing has to
    // find the start of the movie without the caller's help.
    ASSERT_EQ(VideoPlayer_PlayStream(player, stream, &params), 0);
    EXPECT_EQ(VideoPlayer_Pause(player), 0);
    EXPECT_EQ(VideoPlayer_Resume(player), 0);
    VideoPlayer_SetPauseRequest(player, true);
    EXPECT_TRUE(VideoPlayer_IsPauseRequested(player));
    VideoPlayer_SignalResume(player);
    VideoPlayer_SetPauseRequest(player, false);
    EXPECT_FALSE(VideoPlayer_IsPauseRequested(player));
    for (int i = 0; i < 10000 && !seen.ended; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(seen.ended);
    EXPECT_EQ(VideoPlayer_GetFrameCounter(player), 2) << "frames after the first";
    platform::WindowRect movie, client;
    // The movie's rectangle keeps the movie's own size, while the client rectangle follows the
    // screen mode and is at least as wide.
    ASSERT_TRUE(VideoPlayer_GetMovieRect(player, &movie));
    EXPECT_EQ(movie.right, 512);
    EXPECT_EQ(movie.bottom, 16);
    ASSERT_TRUE(VideoPlayer_GetClientRect(player, &client));
    EXPECT_GE(client.right - client.left, 512) << "the full-screen mode";
    VideoPlayer_UpdateClientRect(player, window);
    EXPECT_EQ(VideoPlayer_Stop(player), 0);
    EXPECT_EQ(VideoPlayer_Close(player), 0);
    // The stream stays the caller's: the player is closed first and the file after it.
    std::fclose(stream);
    VideoPlayer_Destroy(&player);
    EXPECT_EQ(player, nullptr);
    EXPECT_EQ(FramesSeen(), 3u);
    EXPECT_EQ(VideoPlayer_PlayStream(nullptr, nullptr, &params), -35);
    EXPECT_FALSE(VideoPlayer_GetMovieRect(nullptr, &movie));
}

TEST_F(VideoPlayerTest, AMoviePlaysIntoTheDisplaysOwnFormat) {
    struct Case {
        const char* name;
        platform::PixelFormatDesc desktop;
        std::uint32_t greenMask;
    };
    const Case cases[] = {
        {"565", platform::RgbFormat(16, 0xF800, 0x07E0, 0x001F), 0x07E0},
        {"555", platform::RgbFormat(16, 0x7C00, 0x03E0, 0x001F), 0x03E0},
    };
    const HnmMovieSource source = Silent(3, 640, 480);
    const std::string path = Write(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the player starts, since the format its frames get depends on the display.
        platform::DisplayConfiguration().desktopFormat = c.desktop;
        std::uint32_t greenMask = 0;
        std::vector<std::uint16_t> shown;
        // The handler holds references to locals of this round, so it has to be removed before the
        // round ends. Each present overwrites the one before, which leaves the last picture for
        // the comparison.
        platform::SetPresentHandler([&](const platform::PresentRequest& r) {
            greenMask = r.format.greenMask;
            shown.assign(std::size_t(r.width) * r.height, 0);
            for (std::uint32_t y = 0; y < r.height; ++y)
                std::memcpy(&shown[std::size_t(y) * r.width], r.bits + std::size_t(y) * std::size_t(r.pitch),
                            std::size_t(r.width) * 2);
        });
        // No notifications: the player shows the frames and returns at the end.
        params.notifyMessage = -1;
        settings.skipLateFrames = 0; // every frame is shown, the last one last
        CVideoPlayer player;
        player.SetSettings(&settings);
        ASSERT_EQ(player.PlayFile(path.c_str(), &params), 0);
        EXPECT_TRUE(player.Done());
        // Six bits of green make 16 bits a pixel, five make 15.
        EXPECT_EQ(player.GetFrameBits(), c.greenMask == 0x07E0 ? 16 : 15);
        player.Close();
        platform::SetPresentHandler(nullptr);
        EXPECT_EQ(greenMask, c.greenMask) << "presented in the display's format";
        // The pixel words are expected unchanged in both rounds; only the masks that say how to
        // read them differ.
        EXPECT_TRUE(shown == source.frames.back()) << "the last picture, pixel for pixel";
    }
}

TEST_F(VideoPlayerTest, CallbacksAreAllOrNothing) {
    CVideoPlayer player;
    // A single null among the four is refused, tried here in the last and the first slot, while
    // four nulls are accepted.
    EXPECT_FALSE(player.SetNotifyCallbacks(OnEnded, OnReady, OnFrame, nullptr));
    EXPECT_FALSE(player.SetNotifyCallbacks(nullptr, OnReady, OnFrame, OnReady));
    EXPECT_TRUE(player.SetNotifyCallbacks(nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(player.SetNotifyCallbacks(OnEnded, OnReady, OnFrame, OnReady));
    EXPECT_EQ(player.Close(), 0) << "a player that never started";
}

TEST_F(VideoPlayerTest, StopEndsEveryThreadWhetherPausedPlayingOrOver) {
    const std::string longPath = Write(Silent(60), "long.hnm");
    const std::string shortPath = Write(Silent(3), "short.hnm");
    for (const char* when : {"pause requested", "playing", "after the end"}) {
        SCOPED_TRACE(when);
        // The flag may be left over from an earlier round, and the last round waits for it to be
        // set anew.
        seen.ended = false;
        CVideoPlayer player;
        player.SetSettings(&settings);
        ASSERT_TRUE(player.SetNotifyCallbacks(OnEnded, OnReady, OnFrame, OnReady));
        const std::string& path = std::string(when) == "after the end" ? shortPath : longPath;
        ASSERT_EQ(player.PlayFile(path.c_str(), &params), 0);
        // Stop follows straight after the request, so it has to end a video thread that is paused
        // or just about to pause.
        if (std::string(when) == "pause requested") player.SetPauseRequest(true);
        if (std::string(when) == "after the end") {
            for (int i = 0; i < 10000 && !seen.ended; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(seen.ended);
        }
        EXPECT_EQ(player.Stop(), 0);
        EXPECT_TRUE(player.Done());
        EXPECT_EQ(player.Close(), 0);
    }
}

TEST_F(VideoPlayerTest, ABadChunkTagEndsWithTheEndNotification) {
    HnmWriter w(640, 8, 16, 0, platform::MOVIE_CODEC_TAG);
    w.BeginFrame();
    // The first frame is a valid raw picture, so the failure comes in a movie that has already
    // begun.
    w.AddChunk(HNM_TAG_VIDEO_V, platform::EncodeMovieFrame(platform::MOVIE_FRAME_RAW, 640, 8,
                                                           Pictures(640, 8, 1)[0].data(), nullptr));
    w.EndFrame();
    w.BeginFrame();
    w.AddChunk(0x5A5A, std::vector<std::uint8_t>(8));
    w.EndFrame();
    const auto bytes = w.Finish();
    const std::string path = folder.Write("bad.hnm", std::string(bytes.begin(), bytes.end())).string();
    CVideoPlayer player;
    ASSERT_TRUE(PlayToEnd(player, path));
    // The end may come before the frames still queued.
    const auto codes = Codes();
    // Although the player ends in the failed state, the host gets exactly one end notification, so
    // a host that waits for it is not left hanging.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), int(VIDEO_NOTIFY_ENDED)), 1);
    EXPECT_EQ(player.StateCode(), PLAYER_FAILED);
}

TEST_F(VideoPlayerTest, AFrameCountAboveTheFramesStillEnds) {
    const HnmMovieSource source = Silent(3);
    std::string error;
    auto bytes = WriteHnmMovie(source, &error);
    ASSERT_FALSE(bytes.empty());
    // Low byte first, the two bytes make 0x7FFF or 32767 for a movie of 3 pictures. The end has to
    // come from running out of data and not from the count.
    bytes[16] = 0xFF; // frame count far above the frames held
    bytes[17] = 0x7F;
    const std::string path = folder.Write("count.hnm", std::string(bytes.begin(), bytes.end())).string();
    CVideoPlayer player;
    ASSERT_TRUE(PlayToEnd(player, path));
    EXPECT_EQ(seen.checksums.size(), 3u);
}

TEST_F(VideoPlayerTest, AnUnknownCodecPlaysBlackFrames) {
    HnmWriter w(640, 8, 16, 0, "XXXX");
    for (int f = 0; f < 2; ++f) {
        w.BeginFrame();
        // The payload is not zero, so black pixels cannot come from the data being passed through.
        // Each chunk still counts as a picture.
        w.AddChunk(HNM_TAG_VIDEO_V, std::vector<std::uint8_t>(16, 0xAB));
        w.EndFrame();
    }
    const auto bytes = w.Finish();
    const std::string path = folder.Write("codec.hnm", std::string(bytes.begin(), bytes.end())).string();
    CVideoPlayer player;
    ASSERT_TRUE(PlayToEnd(player, path));
    const std::vector<std::uint16_t> black(640 * 8, 0);
    ASSERT_EQ(seen.checksums.size(), 2u);
    for (std::uint32_t c : seen.checksums)
        EXPECT_EQ(c, Checksum(black.data(), black.size()));
}

TEST_F(VideoPlayerTest, OpenRefusalsComeBackFromPlayFile) {
    std::vector<std::uint8_t> ubb(64, 0);
    std::memcpy(ubb.data(), "UBB2", 4);
    ubb[7] = 8;
    // Low byte first: 0x80 and 0x02 make 0x0280.
    ubb[8] = 0x80; // 640 wide
    ubb[9] = 0x02;
    ubb[10] = 8;
    ubb[28] = 1;
    const std::string ubbPath = folder.Write("u.hnm", std::string(ubb.begin(), ubb.end())).string();
    CVideoPlayer player;
    player.SetSettings(&settings);
    EXPECT_EQ(player.PlayFile((folder.Path() / "none.hnm").string().c_str(), &params), MOVIE_CANNOT_OPEN);
    // The same player is used again after each refusal, so a failed open must leave it ready for
    // the next one and for Close.
    EXPECT_EQ(player.PlayFile(ubbPath.c_str(), &params), MOVIE_BAD_MAGIC);
    // This file gave the magic error a moment ago, so -35 shows that missing parameters are
    // refused before the file's contents are judged.
    EXPECT_EQ(player.PlayFile(ubbPath.c_str(), nullptr), -35);
    EXPECT_EQ(player.Close(), 0);
}

TEST_F(VideoPlayerTest, TheDecoderIsKeptForItsKeyAndInitialisedAgainForAnother) {
    // Makes the header of a movie without frames, keeping the raw 64 bytes beside the parsed
    // fields.
    auto header = [](int width) {
        HnmWriter w(width, 8, 16, 0, platform::MOVIE_CODEC_TAG);
        const auto bytes = w.Finish();
        HnmHeader h;
        std::memcpy(h.bytes, bytes.data(), 64);
        h.Parse(bytes.data());
        return h;
    };
    // The decoder is shared by the whole process, so one left by an earlier test is unloaded
    // first. The count keeps running too, so it is compared with its value here and not with 0.
    UnloadFrameDecoder();
    const int before = FrameDecoderInitCount();
    EXPECT_EQ(LoadFrameDecoder(header(640), 16, true), 0);
    // The same header again answers -20 and initialises nothing, while a width of 512 makes
    // another key and initialises once more.
    EXPECT_EQ(LoadFrameDecoder(header(640), 16, true), -20);
    EXPECT_EQ(FrameDecoderInitCount(), before + 1);
    EXPECT_EQ(LoadFrameDecoder(header(512), 16, true), 0);
    EXPECT_EQ(FrameDecoderInitCount(), before + 2);
    EXPECT_EQ(LoadFrameDecoder(header(320), 16, true), MOVIE_BAD_WIDTH);
    EXPECT_EQ(UnloadFrameDecoder(), -22);
    HnmHeader other = header(640);
    // Changed in the raw bytes after Parse has run, so the refusal shows that the load takes the
    // codec tag from those bytes.
    std::memcpy(other.bytes + 32, "XXXX", 4);
    EXPECT_EQ(LoadFrameDecoder(other, 16, true), -19);
}

TEST_F(VideoPlayerTest, StartAndStopInALoop) {
    const std::string path = Write(Silent(20));
    for (int i = 0; i < 20; ++i) {
        CVideoPlayer player;
        player.SetSettings(&settings);
        ASSERT_TRUE(player.SetNotifyCallbacks(OnEnded, OnReady, OnFrame, OnReady));
        ASSERT_EQ(player.PlayFile(path.c_str(), &params), 0);
        // Waits of 0, 200, 400, 600 and 800 microseconds in turn let Stop arrive at different
        // points of the start, long before the 20 pictures are over.
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (i % 5)));
        player.Stop();
        player.Close();
    }
}

} // namespace
