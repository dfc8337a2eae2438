// The null audio backend: no device; a thread renders into scratch memory in
// real time so that play cursors move, unless the session runs in manual time.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/audio_device.h"

namespace platform {

namespace {

// Stands in for a sound device by calling the render function at the pace of the steady clock and
// throwing the samples away. Open starts the thread in Run, paused, and Close stops and joins it.
// One mutex is held during each render call and by the pause and manual switches; a second one
// guards the stop flag.
class NullAudioBackend final : public AudioDeviceBackend {
  public:
    ~NullAudioBackend() override { Close(); }

    bool Open(std::uint32_t rate, std::uint32_t outputs, const std::string&, RenderFn render, void* user,
              std::string*) override {
        m_rate = rate;
        m_outputs = outputs;
        m_render = render;
        m_user = user;
        m_paused = true;
        m_stop = false;
        m_thread = std::thread([this] { Run(); });
        return true;
    }

    // Does nothing when no thread runs, so the destructor may call it again after an explicit
    // Close.
    void Close() override {
        if (!m_thread.joinable()) return;
        {
            // Setting the flag under the wake mutex keeps Run from missing the notification
            // between its test and its sleep.
            std::lock_guard lock(m_wakeMutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void Pause(bool paused) override {
        Lock();
        m_paused = paused;
        // Restarting the clock keeps time from before the switch from being rendered after it.
        m_last = std::chrono::steady_clock::now();
        Unlock();
    }
    void Lock() override { m_mutex.lock(); }
    void Unlock() override { m_mutex.unlock(); }
    bool SetManualTime(bool manual) override {
        Lock();
        m_manual = manual;
        m_last = std::chrono::steady_clock::now();
        Unlock();
        return true;
    }
    std::uint64_t Underruns() const override { return m_underruns.load(); }

  private:
    void Run() {
        using namespace std::chrono;
        constexpr std::uint32_t MAX_FRAMES = 4096;
        std::vector<float> scratch(static_cast<std::size_t>(MAX_FRAMES) * m_outputs);
        m_last = steady_clock::now();
        double carry = 0;
        for (;;) {
            {
                std::unique_lock lock(m_wakeMutex);
                if (m_wake.wait_for(lock, milliseconds(5), [this] { return m_stop; })) return;
            }
            std::lock_guard lock(m_mutex);
            const auto now = steady_clock::now();
            const double seconds = duration<double>(now - m_last).count();
            m_last = now;
            if (m_paused || m_manual) {
                carry = 0;
                continue;
            }
            double wanted = seconds * m_rate + carry;
            // The limit is 16384 frames, about 0.74 seconds at 22050 Hz; beyond it only 4096 are
            // rendered.
            if (wanted > 4.0 * MAX_FRAMES) {
                // Fell far behind (a stalled machine): drop the lost time.
                ++m_underruns;
                wanted = MAX_FRAMES;
            }
            auto frames = static_cast<std::uint32_t>(wanted);
            // The fraction goes into the next pass: 5 ms at 22050 Hz wants 110.25 frames, so 110
            // are rendered and 0.25 waits.
            carry = wanted - frames;
            while (frames > 0) {
                // The scratch buffer holds 4096 frames, so 10000 go out as 4096, 4096 and 1808.
                const std::uint32_t n = std::min(frames, MAX_FRAMES);
                m_render(m_user, scratch.data(), n);
                frames -= n;
            }
        }
    }

    std::uint32_t m_rate = 22050;
    std::uint32_t m_outputs = 2;
    RenderFn m_render = nullptr;
    void* m_user = nullptr;
    bool m_paused = true;
    bool m_manual = false;
    bool m_stop = false;
    std::chrono::steady_clock::time_point m_last;
    std::mutex m_mutex;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    std::atomic<std::uint64_t> m_underruns{0};
};

} // namespace

std::unique_ptr<AudioDeviceBackend> CreateNullAudioBackend() {
    return std::make_unique<NullAudioBackend>();
}

} // namespace platform
