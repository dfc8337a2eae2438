// CPU use of the player while a 640 x 480 movie with sound plays at 15
// frames a second, headless: the process's CPU seconds per second of movie.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "media/movie/hnm_writer.h"
#include "media/movie/video_player.h"
#include "platform/audio/audio_session.h"
#include "platform/display/draw_object.h"
#include "platform/system/backend.h"
#include "platform/window/window.h"

using namespace Zarngen;

namespace {

// At 15 frames a second, 30 frames make a movie of two seconds.
constexpr int FRAMES = 30;
// Atomic because the end callback may run on another thread than the loop that waits for it.
std::atomic<bool> g_ended{false};

int Ended(platform::WindowHandle, std::uint32_t, int, const VideoNotifyRecord*) {
    g_ended = true;
    return 0;
}
int Nothing(platform::WindowHandle, std::uint32_t, int, const VideoNotifyRecord*) {
    return 0;
}

// Adds user and system time for the whole process, so work done on the player's own threads is
// counted as well as that of the calling thread.
double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

std::string MoviePath() {
    const auto path = std::filesystem::temp_directory_path() / "bench_movie_playback.hnm";
    HnmMovieSource s;
    for (int f = 0; f < FRAMES; ++f) {
        std::vector<std::uint16_t> p(640 * 480);
        // The pattern shifts by three pixels a frame, so no two successive frames are equal. The
        // largest value, (639 + 87) x 37 + 479 x 11 = 32,131, fits in 16 bits.
        for (std::size_t i = 0; i < p.size(); ++i)
            p[i] = std::uint16_t((i % 640 + f * 3) * 37 + (i / 640) * 11);
        s.frames.push_back(std::move(p));
    }
    // Stereo sound at 1,470 sample pairs a frame, for 31 frames more than there are pictures: 61 x
    // 1,470 x 2 = 179,340 samples.
    s.pcm.resize(std::size_t(FRAMES + 31) * 1470 * 2);
    // A sawtooth from -8000 to 7999, so the sound track is not silence.
    for (std::size_t i = 0; i < s.pcm.size(); ++i)
        s.pcm[i] = std::int16_t((i * 131) % 16000 - 8000);
    const auto bytes = WriteHnmMovie(s);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path.string();
}

void BM_PlayMovieAt15Fps(benchmark::State& state) {
    // The variable is set before the backend choice is reset, so that the next choice finds it;
    // the last argument replaces a value already in the environment.
    setenv("BRASK_PLATFORM", "null", 1);
    platform::ResetBackendChoice();
    const std::string path = MoviePath();
    platform::WindowClass wc;
    wc.proc = platform::DefWindowProc;
    wc.className = "BenchMovieWindow";
    platform::RegisterClass(wc);
    platform::WindowHandle window = platform::CreateWindow(0, "BenchMovieWindow", "b", 0, 0, 0, 640, 480);
    platform::DrawObject* draw = nullptr;
    platform::CreateDrawObject(nullptr, &draw, nullptr);
    auto session = platform::AudioSession::Open(platform::AudioOpenParams{});
    double cpu = 0.0, wall = 0.0;
    for (auto _ : state) {
        CVideoSettings settings;
        settings.SetDefaults();
        settings.fullScreen = 1;
        settings.skipLateFrames = 0;
        VideoOpenParams params;
        params.windowLongIndex = MOVIE_USER_DATA_INDEX;
        params.hostWindow = window;
        params.notifyMessage = 0x8000;
        params.draw = draw;
        params.sound = session;
        // Cleared before the player starts, since a flag left set by the pass before would end the
        // wait at once.
        g_ended = false;
        // Both readings are taken before the player is made and again after Close, so the figure
        // includes opening and closing the movie.
        const double cpu0 = ProcessCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        CVideoPlayer player;
        player.SetSettings(&settings);
        // The callbacks are set before PlayFile, so the end of the movie cannot arrive without a
        // receiver.
        player.SetNotifyCallbacks(Ended, Nothing, Nothing, Nothing);
        if (player.PlayFile(path.c_str(), &params) != 0) {
            state.SkipWithError("the movie did not start");
            break;
        }
        // Sleeping between looks at the flag keeps the wait from adding noticeable CPU time of its
        // own, which would end up in the measured figure.
        while (!g_ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        player.Close();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += ProcessCpuSeconds() - cpu0;
    }
    // Playback runs in real time, so elapsed seconds stand for movie seconds: 0.1 CPU seconds over
    // 2 seconds gives 0.05. If the first play fails, wall is still zero and the counter reports 0
    // without dividing.
    state.counters["cpu_per_movie_second"] = wall > 0 ? cpu / wall : 0.0;
    session.reset();
    draw->Release();
    platform::DestroyWindow(window);
    std::filesystem::remove(path);
}
// Real time is used because the calling thread mostly sleeps. The count is fixed at two because
// each pass lasts as long as the movie.
BENCHMARK(BM_PlayMovieAt15Fps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
