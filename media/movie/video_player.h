// Plays one movie: a reader thread fills the stream reader, the player
// thread parses frames and chunks, queues the video and decodes the sound,
// the sound thread feeds the stream buffer and the video thread decodes and
// paces the frames and shows them or hands them to the host.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "media/movie/apc_codec.h"
#include "media/movie/display_manager.h"
#include "media/movie/frame_surface_ring.h"
#include "media/movie/hnm_file.h"
#include "media/movie/sound_stream.h"
#include "media/movie/video_block.h"
#include "media/movie/video_settings.h"

namespace platform {
// Forward declarations are enough here because this header names these types only behind pointers
// and a shared_ptr.
class AudioSession;
class DrawObject;
class Surface;
} // namespace platform

namespace Zarngen {

// What a caller hands over to start a movie. The raw pointers carry no ownership by their type,
// while sound is a shared_ptr, so a copy of the params keeps the audio session alive too.
struct VideoOpenParams {
    void* instance = nullptr;
    std::int32_t windowLongIndex = 0; // -21 when no host window is given
    platform::WindowHandle hostWindow = nullptr;
    std::int32_t notifyMessage = 0; // -1: no notifications
    platform::DrawObject* draw = nullptr;
    platform::DrawObject* draw2 = nullptr;
    platform::Surface* primary = nullptr;
    platform::Surface* backBuffer = nullptr;
    const platform::PixelFormatDesc* pixelFormat = nullptr;
    std::shared_ptr<platform::AudioSession> sound;
};

// Declared ahead of its definition because VideoNotifyRecord, which the class's own callbacks
// take, points back to the player.
class CVideoPlayer;

enum VideoNotifyCode : int {
    VIDEO_NOTIFY_READY = 0,
    VIDEO_NOTIFY_SET_UP = 1,
    VIDEO_NOTIFY_FRAME = 2,
    VIDEO_NOTIFY_ENDED = 3,
};

// Details passed to a callback beside the code. The callback receives it as a const pointer and
// each field starts null or zero, so a receiver should test the pointers it uses.
struct VideoNotifyRecord {
    CVideoPlayer* player = nullptr;
    platform::Surface* primary = nullptr;
    platform::Surface* backBuffer = nullptr;
    platform::Surface* frame = nullptr;
    std::uint32_t videoBytes = 0;
};

using VideoNotifyCallback = int (*)(platform::WindowHandle window, std::uint32_t message, int code,
                                    const VideoNotifyRecord* record);

// The values have gaps, so compare them by name. PLAYER_RUNNING is 0, the same value m_stateCode
// is initialised with, so the code alone doesn't tell a running movie from a player that hasn't
// started.
enum PlayerStateCode : std::int32_t { PLAYER_RUNNING = 0, PLAYER_ENDING = 2, PLAYER_FAILED = 5 };

constexpr const char* PLAYER_WINDOW_CLASS = "_KDWC_";

// The process's frame decoder, found in the decoder table by the movie's
// codec and kept for its codec, width, height and bits: -14 width, -19 no
// decoder for the codec, -20 already loaded for the same key, -21 an entry
// without its functions, -46 its initialisation failed.
int LoadFrameDecoder(const HnmHeader& header, int bitsPerPixel, bool initialise);
// -22 when none is loaded.
int UnloadFrameDecoder();
// Times the decoder was initialised since the start (tests).
int FrameDecoderInitCount();

// Parsing is a state machine: the Parse methods share one signature, m_routine holds the current
// one and SetState switches it together with the code other threads can read. Values polled across
// threads, such as the frame counter and the done flags, are atomics, and waiting goes through the
// events.
class CVideoPlayer : public CDisplayManager {
  public:
    CVideoPlayer();
    ~CVideoPlayer();

    int SetSettings(const CVideoSettings* settings);
    void GetSettings(CVideoSettings* out) const;
    int GetMovieInfo(const char* path, CVideoSettings* settings, int* width, int* height);
    int GetStreamInfo(std::FILE* stream, CVideoSettings* settings, int* width, int* height);
    int PlayFile(const char* path, const VideoOpenParams* params);
    int PlayStream(std::FILE* stream, const VideoOpenParams* params);
    int Start(const VideoOpenParams* params);
    // All four parameters have the same type, so the compiler won't notice two swapped callbacks.
    // The order is ended, ready2, frame, ready1, which is not the numeric order of
    // VideoNotifyCode.
    bool SetNotifyCallbacks(VideoNotifyCallback ended, VideoNotifyCallback ready2, VideoNotifyCallback frame,
                            VideoNotifyCallback ready1);
    int Stop();
    int Pause();
    int Resume();
    void SetPauseRequest(bool on);
    // Any nonzero value counts as a request. pauseRequested is one of the saved settings words, so
    // it travels with settings that are copied from the defaults or loaded from a file.
    bool IsPauseRequested() const { return m_settings.pauseRequested != 0; }
    void SignalResume();
    int GetFramePeriod();
    int Close();

    // The event is tested for null first, because m_doneEvent stays empty until one is created.
    // Until then this answers false rather than dereferencing it.
    bool Done() const { return m_doneEvent && m_doneEvent->IsSet(); }
    // An atomic load, so a host may poll the counter from its own thread while the movie plays.
    std::int32_t FrameCounter() const { return m_frameCounter.load(); }
    std::int32_t StateCode() const { return m_stateCode.load(); }
    // Returns a reference into the player, so it is valid only while the player lives. GetSettings
    // fills an object of the caller's instead.
    const CVideoSettings& Settings() const { return m_settings; }
    const CHnmFile& Movie() const { return m_movie; }
    bool SoundThreadStarted() const { return m_soundStarted; }
    bool VideoPaused() const { return m_paused.load(); }
    // Frames decoded but not shown because they were late.
    std::int32_t SkippedFrames() const { return m_skipped.load(); }

    // Parser states.
    int ParseBegin();
    int ParseFrameHeader();
    int ParseChunkHeader();
    int ParseSoundChunk();
    int ParseVideoChunk();
    int ParseEnding();

  private:
    using StateRoutine = int (CVideoPlayer::*)();

    // Selects the next parser routine and publishes its code. These are two separate writes and
    // only the code is atomic, so other threads should look at StateCode() and leave m_routine
    // alone.
    void SetState(StateRoutine routine, std::int32_t code) {
        m_routine = routine;
        m_stateCode = code;
    }
    void Notify(int code, const VideoNotifyRecord& record);
    int AllocateQueues();
    void ReleaseResources();
    int SendFirstSoundBlock();
    void PadLastSegment();
    int DecodeNextSoundBlock();
    void StopThreads();
    bool StartVideoThread();
    void PlayerThread();
    void SoundFeedThread();
    void VideoThread();
    void DecodeFrame();
    void SoftPause();
    void Gate();
    // Both conditions must hold: a movie with a sound track is treated as silent when playSound is
    // 0, and playSound has no effect on a movie without sound.
    bool SoundPlaying() const { return m_movie.HasSound() && m_settings.playSound; }

    // Must stay declared before m_segments, which is constructed from it. Members are built in
    // declaration order and destroyed in reverse, so the ring also goes away first.
    CSoundStream m_sound;
    platform::WindowHandle m_notifyWindow = nullptr;
    platform::WindowProc m_notifyProc = nullptr;
    platform::Surface* m_primaryCopy = nullptr;
    platform::Surface* m_backCopy = nullptr;
    bool m_classRegistered = false;
    CVideoSettings m_settings;
    StateRoutine m_routine = nullptr;
    std::unique_ptr<platform::Event> m_doneEvent;
    // This thread, like m_soundThread and m_videoThread, has to be joined or detached before the
    // player is destroyed, since destroying a joinable std::thread terminates the process.
    std::thread m_playerThread;
    CHnmFile m_movie;
    bool m_movieOpen = false;
    // Starts at -1, the value that means no notifications, whereas a default VideoOpenParams
    // carries 0.
    std::int32_t m_notifyMessage = -1;
    std::atomic<std::int32_t> m_stateCode{0};
    std::uint32_t m_bltFlags = 0;
    std::atomic<std::int32_t> m_frameCounter{0};
    std::atomic<bool> m_suspended{false};
    std::atomic<bool> m_paused{false};
    std::unique_ptr<platform::Event> m_resumeEvent;
    VideoBlock m_staging;
    CBlockQueue m_pcmQueue;
    CSoundSegmentRing m_segments{m_sound};
    std::thread m_soundThread;
    bool m_soundStarted = false;
    bool m_firstSoundDone = false;
    AdpcmStream m_adpcm;
    std::uint32_t m_firstPcmSize = 0;
    std::uint32_t m_pcmPerFrame = 0;
    std::uint32_t m_bufferSize = 0;
    std::uint32_t m_segmentSize = 0;
    // 64 bits wide so that long movies don't wrap it. At 176400 bytes a second (44100 Hz, stereo,
    // 16 bits) a 32-bit count would overflow after about 6.8 hours.
    std::uint64_t m_pcmCommitted = 0; // PCM bytes queued for the sound thread
    bool m_tailPadded = false;
    std::thread m_videoThread;
    bool m_videoStarted = false;
    CBlockQueue m_videoQueue;
    CFrameSurfaceRing m_frames;
    std::unique_ptr<platform::Event> m_soundStop, m_videoStop, m_playerStop;
    // These begin as true, so a thread that was never started already reads as finished. A false
    // initial value would make an idle player look as if it still had threads at work.
    std::atomic<bool> m_soundDone{true}, m_videoDone{true}, m_playerDone{true};
    std::atomic<bool> m_stopping{false};
    std::atomic<std::int32_t> m_skipped{0};
    bool m_callbacksOn = false;
    VideoNotifyCallback m_onEnded = nullptr, m_onReady2 = nullptr, m_onFrame = nullptr, m_onReady1 = nullptr;
};

std::intptr_t PlayerWindowProc(platform::WindowHandle w, std::uint32_t msg, std::uintptr_t wp,
                               std::intptr_t lp);

// Flat entry points.
CVideoPlayer* VideoPlayer_Create();
// Takes the address of the caller's pointer, unlike the other entry points, which take the player
// pointer itself.
void VideoPlayer_Destroy(CVideoPlayer** player);
int VideoPlayer_SetSettings(CVideoPlayer* player, const CVideoSettings* settings);
int VideoPlayer_PlayFile(CVideoPlayer* player, const char* path, const VideoOpenParams* params);
int VideoPlayer_Stop(CVideoPlayer* player);
int VideoPlayer_Close(CVideoPlayer* player);
// Same callback order as the member function: ended, ready2, frame, ready1.
bool VideoPlayer_SetNotifyCallbacks(CVideoPlayer* player, VideoNotifyCallback ended,
                                    VideoNotifyCallback ready2, VideoNotifyCallback frame,
                                    VideoNotifyCallback ready1);
void VideoPlayer_SetPauseRequest(CVideoPlayer* player, bool on);
void VideoPlayer_GetSettings(const CVideoPlayer* player, CVideoSettings* out);
int VideoPlayer_GetMovieInfo(CVideoPlayer* player, const char* path, CVideoSettings* settings, int* width,
                             int* height);
int VideoPlayer_GetStreamInfo(CVideoPlayer* player, std::FILE* stream, CVideoSettings* settings, int* width,
                              int* height);
int VideoPlayer_PlayStream(CVideoPlayer* player, std::FILE* stream, const VideoOpenParams* params);
int VideoPlayer_Pause(CVideoPlayer* player);
int VideoPlayer_Resume(CVideoPlayer* player);
bool VideoPlayer_IsPauseRequested(const CVideoPlayer* player);
void VideoPlayer_SignalResume(CVideoPlayer* player);
// The display manager's client rectangle and the movie rectangle (0, 0,
// width, height); false without a player.
bool VideoPlayer_GetClientRect(const CVideoPlayer* player, platform::WindowRect* out);
bool VideoPlayer_GetMovieRect(const CVideoPlayer* player, platform::WindowRect* out);
std::int32_t VideoPlayer_GetFrameCounter(const CVideoPlayer* player);
void VideoPlayer_UpdateClientRect(CVideoPlayer* player, platform::WindowHandle window);

} // namespace Zarngen
