/*
 * Plays a movie as a task that takes over the main loop until the movie ends, then moves on to
 * whatever was asked to follow it. A start call stores path and follow-up and arms the task, whose
 * callback opens the player and pumps window messages, skip keys and frames itself. Decoded frames
 * pass from the player's frame callback to that loop through a mailbox under a mutex, while the
 * end of the movie passes through an atomic flag. Once the player is closed, the follow-up
 * installs the game tasks, opens the menu or starts another movie on the same task.
 */
#include "media/video_task.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/direct_draw_window.h"
#include "engine/core/direct_input.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/dx_errors.h"
#include "engine/core/dx_registry.h"
#include "engine/core/functor.h"
#include "frontend/menu/menu_tree.h"
#include "game/data/game_settings.h"
#include "game/session/game_session.h"
#include "media/movie/player_log.h"
#include "media/sound_system.h"
#include "platform/display/draw_object.h"
#include "platform/display/surface.h"
#include "platform/input/input.h"
#include "platform/system/file_system.h"
#include "platform/window/window.h"

namespace Brask {

std::string VideoPath;
int VideoFollowUpKind = 0;
// Set by the player's end callback, by a failed open or by a skip, and polled by the loop in
// PlayVideo. It is atomic because the callback may come from another thread.
std::atomic<int> VideoEnded{0};
Zarngen::CTask VideoTask;
Zarngen::CVideoSettings VideoPlayerSettings;
Zarngen::VideoOpenParams VideoParams;
std::atomic<int> VideoFramesFlipped{0};

namespace {

constexpr int FRAME_WIDTH = 640;
constexpr int FRAME_HEIGHT = 480;
// Keyboard scan codes of the skip keys.
constexpr std::uint32_t SCAN_ESCAPE = 0x01;
constexpr std::uint32_t SCAN_ENTER = 0x1C;
constexpr std::uint32_t SCAN_SPACE = 0x39;
constexpr const char* DEFAULT_LANGUAGE = "Us";
constexpr const char* LOGO_FILES[3] = {"Logo1.hnm", "Logo2.hnm", "Logo3.hnm"};

// The last decoded 640 x 480 frame, handed from the video thread to the loop.
struct FrameMailbox {
    // Guards the fields below, which the frame callback writes and the loop reads.
    std::mutex mutex;
    std::vector<std::uint8_t> pixels;
    std::int32_t pitch = 0;
    platform::PixelFormatDesc format;
    // A pending frame without a picture still causes a flip, only with nothing copied to the
    // target first.
    bool hasPicture = false;
    bool pending = false;
};
FrameMailbox g_mailbox;

// VideoPlayerSettings is defined earlier in this same file, so it is already constructed when this
// object's constructor runs at start-up.
struct DefaultSettingsInit {
    DefaultSettingsInit() { VideoPlayerSettings.SetDefaults(); }
} g_defaultSettingsInit;

// Only two or three letters are accepted, since the result becomes part of a file name. "Fr" leads
// to FrIntro.hnm, while an empty or longer setting, or one with a digit or slash, gives
// UsIntro.hnm.
std::string LanguageOfPath() {
    const std::string& l = GameSettings.Language;
    const bool letters = (l.size() == 2 || l.size() == 3) && std::all_of(l.begin(), l.end(), [](char c) {
                             return std::isalpha(static_cast<unsigned char>(c)) != 0;
                         });
    return letters ? l : DEFAULT_LANGUAGE;
}

// Reads the keyboard's buffered events, acquiring it again while it answers
// lost or not acquired. True when a skip key was released.
bool ReadSkipKeys() {
    platform::InputDevice* kb = Zarngen::KeyboardDevice.Get();
    if (!kb) return false;
    platform::InputObjectData events[256];
    std::uint32_t count = 256;
    std::uint32_t r = kb->GetDeviceData(sizeof(platform::InputObjectData), events, &count, 0);
    // At most eight acquires are tried. If the device is still lost after that, the call reports
    // no skip and the loop asks again on its next pass.
    for (int tries = 0; r == platform::ErrInputLost || r == platform::ErrInputNotAcquired; ++tries) {
        if (tries == 8) return false;
        const std::uint32_t a = kb->Acquire();
        if (a != platform::InputOk && a != platform::InputFalse)
            Zarngen::ThrowDirectInputError("DXDispatch, cannot acquire keyboard",
                                           static_cast<std::int32_t>(a));
        // The count goes in as the capacity and comes back as the number of events read, so it
        // must be set again before each retry.
        count = 256;
        r = kb->GetDeviceData(sizeof(platform::InputObjectData), events, &count, 0);
    }
    // The top bit marks a failure code. Success codes other than plain OK still go on to the
    // events.
    if (r & 0x80000000u) return false;
    bool skip = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t key = events[i].offset & 0xFF;
        // Bit 0x80 of the data is set on a press and clear on a release.
        const bool released = (events[i].data & 0x80) == 0;
        if (released && (key == SCAN_ESCAPE || key == SCAN_ENTER || key == SCAN_SPACE)) skip = true;
    }
    return skip;
}

// Empties the keyboard's buffer, so that no key pressed during the movie
// reaches the game.
void FlushKeyboard() {
    while (Zarngen::KeyboardDevice.Get()) {
        platform::InputObjectData events[256];
        std::uint32_t count = 256;
        platform::InputDevice* kb = Zarngen::KeyboardDevice.Get();
        std::uint32_t r = kb->GetDeviceData(sizeof(platform::InputObjectData), events, &count, 0);
        int tries = 0;
        while (r == platform::ErrInputLost || r == platform::ErrInputNotAcquired) {
            if (++tries > 8) return;
            const std::uint32_t a = kb->Acquire();
            if (a != platform::InputOk && a != platform::InputFalse)
                Zarngen::ThrowDirectInputError("DXDispatch, cannot acquire keyboard",
                                               static_cast<std::int32_t>(a));
            count = 256;
            r = kb->GetDeviceData(sizeof(platform::InputObjectData), events, &count, 0);
        }
        // A full batch of 256 may have left more behind, so reading goes on until a batch comes
        // back short. With 300 events waiting, the first read takes 256 and the second 44, which
        // ends the loop.
        if ((r & 0x80000000u) || count < 256) return;
    }
}

// Puts the mailbox's picture on the game window and flips once.
void ShowPendingFrame() {
    bool flip = false;
    {
        // The lock is held until the picture is on the target, so the frame callback cannot
        // replace the pixels during the copy. The mailbox has a single place: a frame that arrives
        // before the last one was shown replaces it.
        std::lock_guard lock(g_mailbox.mutex);
        if (!g_mailbox.pending) return;
        g_mailbox.pending = false;
        flip = true;
        platform::Surface* target = Zarngen::DirectXRegistry.backBuffer
                                        ? Zarngen::DirectXRegistry.backBuffer
                                        : Zarngen::DirectXRegistry.primarySurface;
        platform::DrawObject* draw = Zarngen::DirectXRegistry.directDraw;
        if (g_mailbox.hasPicture && target && draw) {
            platform::SurfaceDesc d;
            d.flags =
                platform::sd::Caps | platform::sd::Width | platform::sd::Height | platform::sd::PixelFormat;
            d.width = FRAME_WIDTH;
            d.height = FRAME_HEIGHT;
            d.pixelFormat = g_mailbox.format;
            d.caps.caps = platform::caps::OffscreenPlain | platform::caps::SystemMemory;
            platform::Surface* picture = nullptr;
            if (draw->CreateSurface(&d, &picture, nullptr) == platform::ResultOk) {
                // Rows are copied one at a time because the two pitches may differ. Each takes 640
                // x 2 = 1280 bytes, which assumes 16-bit pixels; with a source pitch of 1344, row
                // 2 is read from byte 2688.
                for (int y = 0; y < FRAME_HEIGHT; ++y)
                    std::memcpy(picture->Bits() + std::size_t(y) * std::size_t(picture->Pitch()),
                                g_mailbox.pixels.data() + std::size_t(y) * std::size_t(g_mailbox.pitch),
                                std::size_t(FRAME_WIDTH) * 2);
                picture->MarkWritten();
                target->Blt(nullptr, picture, nullptr, platform::blt::Wait, nullptr);
                picture->Release();
            }
        }
    }
    // The flip comes after the lock is released, so a frame callback need not wait for it.
    if (flip) {
        FlipGameWindow();
        ++VideoFramesFlipped;
    }
}

void Nap() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

// Kinds from 3 up index the logo table, so kind 4 gives Logo2.hnm, and VIDEO_KIND_LAST must not
// pass 5 while the table has three names. An unknown kind gives an empty path. A file that cannot
// be resolved still gives its expected path, which then shows up in the log when the player fails
// to open it.
std::string VideoPathOfKind(int kind) {
    std::string relative;
    if (kind == VIDEO_KIND_INTRO)
        relative = "Datas/Videos/" + LanguageOfPath() + "Intro.hnm";
    else if (kind == 1 || kind == 2)
        relative = "Datas/Videos/Generic.hnm";
    else if (kind >= 3 && kind <= VIDEO_KIND_LAST)
        relative = std::string("Datas/Videos/") + LOGO_FILES[kind - 3];
    else
        return {};
    if (auto found = platform::ResolveDataPath(relative, platform::PathRoot::Cd)) return found->string();
    return (platform::RootFolder(platform::PathRoot::Cd) / relative).string();
}

void PlayVideoByKind(int kind, int followUp) {
    const std::string path = VideoPathOfKind(kind);
    // With an unknown kind no movie starts, and the follow-up does not run either.
    if (path.empty()) return;
    StartVideo(path, followUp);
}

// Only arms the task; the movie itself runs when the task's callback is called. The period of zero
// and endless duration leave it to EndVideo or the quit path to stop the task.
void StartVideo(const std::string& path, int followUp) {
    Zarngen::KeyDownHandler.Clear();
    Zarngen::KeyUpHandler.Clear();
    VideoTask.duration = Zarngen::TASK_FOREVER;
    VideoTask.period = 0.0;
    VideoTask.updateCallback = Zarngen::TaskFunctor(&PlayVideo);
    VideoTask.StartNow();
    VideoPath = path;
    VideoFollowUpKind = followUp;
}

// Only raises the flag. Closing the player and running the follow-up stay with the loop in
// PlayVideo.
int OnVideoEnded(platform::WindowHandle, std::uint32_t, int, const Zarngen::VideoNotifyRecord*) {
    VideoEnded = 1;
    return 0;
}

int OnVideoDisplayReady(platform::WindowHandle, std::uint32_t, int, const Zarngen::VideoNotifyRecord*) {
    FlipGameWindow();
    return 0;
}

namespace {
int OnVideoDisplaySetUp(platform::WindowHandle, std::uint32_t, int, const Zarngen::VideoNotifyRecord*) {
    return 0;
}
} // namespace

int OnVideoFrame(platform::WindowHandle, std::uint32_t, int, const Zarngen::VideoNotifyRecord* record) {
    std::lock_guard lock(g_mailbox.mutex);
    g_mailbox.pending = true;
    platform::Surface* s = record ? record->frame : nullptr;
    // Other sizes are refused because ShowPendingFrame copies a fixed 640 x 480 block.
    g_mailbox.hasPicture = s && s->Width() == FRAME_WIDTH && s->Height() == FRAME_HEIGHT;
    if (g_mailbox.hasPicture) {
        g_mailbox.pitch = s->Pitch();
        g_mailbox.format = s->Format();
        // Takes whole rows with their padding, pitch x 480 bytes, so the stored pitch remains
        // valid for the copy.
        g_mailbox.pixels.assign(s->Bits(), s->Bits() + std::size_t(s->Pitch()) * FRAME_HEIGHT);
    }
    return 0;
}

// Does not return until the movie is over, so it must pump window messages itself. The game clock
// is frozen for that time.
void PlayVideo(Zarngen::CTask*) {
    FreezeGameClock();
    auto player = std::make_unique<Zarngen::CVideoPlayer>();
    std::shared_ptr<platform::AudioSession> sound = CSoundSystem::GetDirectSound();

    VideoParams = Zarngen::VideoOpenParams{};
    VideoParams.windowLongIndex = Zarngen::MOVIE_USER_DATA_INDEX;
    VideoParams.hostWindow = GameWindow ? GameWindow->window : nullptr;
    VideoParams.notifyMessage = std::int32_t(VIDEO_NOTIFY_MESSAGE);
    VideoParams.draw = Zarngen::DirectXRegistry.directDraw;
    VideoParams.primary = VideoParams.draw ? Zarngen::DirectXRegistry.primarySurface : nullptr;
    VideoParams.sound = sound;

    VideoPlayerSettings.SetDefaults();
    VideoPlayerSettings.skipLateFrames = 0;
    VideoPlayerSettings.hasSound = 1;
    VideoPlayerSettings.fullScreen = 1;
    // The session is null while there is no sound output; the movie then plays silently.
    VideoPlayerSettings.playSound = sound ? 1 : 0;

    // The flag and the mailbox are cleared before PlayFile, because callbacks may arrive as soon
    // as it starts. Clearing later could lose an early end and leave the loop waiting.
    VideoEnded = 0;
    {
        std::lock_guard lock(g_mailbox.mutex);
        g_mailbox.pending = false;
    }
    player->SetSettings(&VideoPlayerSettings);
    player->SetNotifyCallbacks(OnVideoEnded, OnVideoDisplayReady, OnVideoFrame, OnVideoDisplaySetUp);
    const int rc = player->PlayFile(VideoPath.c_str(), &VideoParams);
    if (rc != 0) {
        Zarngen::WriteLog("movie %s not played (%d)", VideoPath.c_str(), rc);
        // A movie that fails to open counts as ended: the loop is passed over and the follow-up
        // still runs.
        VideoEnded = 1;
    }

    bool quit = false;
    while (!VideoEnded) {
        platform::PumpEvents();
        platform::Message m;
        bool idle = true;
        while (platform::PeekMessage(&m, true)) {
            idle = false;
            if (m.message == platform::WM_QUIT) {
                quit = true;
                break;
            }
            platform::TranslateMessage(m);
            platform::DispatchMessage(m);
        }
        if (quit || ReadSkipKeys()) {
            player->Stop();
            VideoEnded = 1;
            FlushKeyboard();
            break;
        }
        ShowPendingFrame();
        // Sleeps a millisecond only when no message was waiting, which spares the processor
        // without slowing input.
        if (idle) Nap();
    }
    // Shows a frame that arrived after the loop's last look at the mailbox.
    ShowPendingFrame();
    player->Close();
    player.reset();
    ResumeGameClock();
    sound.reset();
    // VideoParams is global and would keep its reference to the sound session after the movie, so
    // it is dropped along with the local one.
    VideoParams.sound.reset();
    if (quit) {
        // The loop above took WM_QUIT off the queue, so it is posted again for the outer message
        // loop. The follow-up is left out.
        platform::PostQuitMessage(0);
        VideoTask.Stop();
        return;
    }
    EndVideo();
}

void EndVideo() {
    // Must come before the switch, since a follow-up movie starts this same task again and a later
    // stop would end it.
    VideoTask.Stop();
    switch (VideoFollowUpKind) {
    case VIDEO_FOLLOW_UP_START_GAME:
        InstallGameTasks();
        break;
    case VIDEO_FOLLOW_UP_MENU:
        BuildMenuTree(1);
        OpenMenu();
        break;
    case VIDEO_FOLLOW_UP_GAME:
        PlayVideoByKind(VIDEO_KIND_INTRO, VIDEO_FOLLOW_UP_START_GAME);
        break;
    // Leads through two movies: the new-game one, then the intro by way of VIDEO_FOLLOW_UP_GAME,
    // and then the game tasks.
    case VIDEO_FOLLOW_UP_GENERIC:
        PlayVideoByKind(VIDEO_KIND_NEW_GAME, VIDEO_FOLLOW_UP_GAME);
        break;
    default:
        break;
    }
}

void ResetVideoTask() {
    VideoTask.Stop();
    VideoTask.updateCallback.Clear();
    VideoPath.clear();
    VideoFollowUpKind = 0;
    VideoEnded = 0;
    VideoFramesFlipped = 0;
    VideoPlayerSettings.SetDefaults();
    std::lock_guard lock(g_mailbox.mutex);
    g_mailbox.pending = false;
    g_mailbox.hasPicture = false;
}

} // namespace Brask
