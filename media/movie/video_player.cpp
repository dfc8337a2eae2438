/*
 * Plays a movie with three threads: the player thread parses the file as a state machine, the
 * sound thread moves decoded PCM into the segments of the sound buffer, and the video thread
 * decodes, paces and shows frames. Two block queues carry the data between them, while stop
 * events, done flags and the suspend flag carry control. Start sets up window, decoder, sound,
 * queues and events before it launches the player thread. The sound thread normally starts the
 * video thread after its first segment; a silent movie starts it directly. Close waits for the
 * movie's end, joins the threads and only then releases what they used.
 */
#include "media/movie/video_player.h"

#include <chrono>
#include <cstring>
#include <mutex>

#include "media/movie/movie_errors.h"
#include "media/movie/player_clock.h"
#include "media/movie/player_log.h"
#include "platform/audio/audio_session.h"
#include "platform/display/surface.h"
#include "platform/video/frame_decoder.h"

namespace Zarngen {

namespace {

// Starting capacities only; the blocks are grown when a chunk needs more.
constexpr std::uint32_t INITIAL_STAGING_BYTES = 1740;
constexpr std::uint32_t INITIAL_PCM_BYTES = 6960;
constexpr std::uint32_t INITIAL_VIDEO_BYTES = 12288;

// The step of the polling loops below; sleeping keeps them from taking a whole core.
void Nap() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The process's frame decoder and the key it was initialised for.
struct LoadedDecoder {
    // Held while loading, unloading and during each decode call, so that cleanup cannot run in the
    // middle of a frame.
    std::mutex mutex;
    const platform::FrameDecoder* decoder = nullptr;
    // Four header bytes from offset 32; with the size and bits they decide whether the loaded
    // decoder still fits.
    char tag[4] = {};
    int width = 0, height = 0, bits = 0;
    // Counts attempts: it is raised before init is called, so failed ones are included.
    int initCount = 0;
};

// A local static is built once, on the first call, even when two threads make that call together.
LoadedDecoder& Loaded() {
    static LoadedDecoder loaded;
    return loaded;
}

// The pause request is a plain word in a settings structure that is copied whole, so atomic access
// is laid over it with atomic_ref. That needs a non-const reference, hence the cast; the word is
// only read here.
std::int32_t LoadWord(const std::int32_t& word) {
    return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(word)).load();
}

void StoreWord(std::int32_t& word, std::int32_t value) {
    std::atomic_ref<std::int32_t>(word).store(value);
}

} // namespace

// Keeps one decoder for the whole process. A loaded one that fits tag, size and bits stays and is
// answered with -20; any other is cleaned up before the new header is checked, so a later failure
// leaves none loaded.
int LoadFrameDecoder(const HnmHeader& header, int bits, bool initialise) {
    LoadedDecoder& l = Loaded();
    std::lock_guard lock(l.mutex);
    if (l.decoder) {
        if (std::memcmp(l.tag, header.bytes + 32, 4) == 0 && l.width == header.width &&
            l.height == header.height && l.bits == bits)
            return -20;
        l.decoder->cleanup();
        l.decoder = nullptr;
    }
    const int w = header.width;
    // Tested before the codec is looked up: a wrong width stops Start, while an unknown codec
    // (-19) does not.
    if (w != 512 && w != 640 && w != 800 && w != 1024) return MOVIE_BAD_WIDTH;
    const platform::FrameDecoder* d = platform::FindFrameDecoder(header.bytes);
    if (!d) return -19;
    // Decoding and unloading call these entries without a check of their own, so an incomplete
    // decoder is refused here.
    if (!d->init || !d->decode || !d->cleanup) {
        if (d->cleanup) d->cleanup();
        return -21;
    }
    if (!initialise) return -46;
    ++l.initCount;
    if (!d->init(bits, header.height, w, header.bytes)) {
        d->cleanup();
        return -46;
    }
    // Recorded only after init succeeded, so DecodeFrame cannot meet a decoder that failed to
    // start.
    l.decoder = d;
    std::memcpy(l.tag, header.bytes + 32, 4);
    l.width = w;
    l.height = header.height;
    l.bits = bits;
    return MOVIE_OK;
}

int UnloadFrameDecoder() {
    LoadedDecoder& l = Loaded();
    std::lock_guard lock(l.mutex);
    if (!l.decoder) return -22;
    l.decoder->cleanup();
    l.decoder = nullptr;
    return MOVIE_OK;
}

int FrameDecoderInitCount() {
    LoadedDecoder& l = Loaded();
    std::lock_guard lock(l.mutex);
    return l.initCount;
}

CVideoPlayer::CVideoPlayer() {
    std::memset(static_cast<void*>(&m_settings), 0, sizeof m_settings);
}

CVideoPlayer::~CVideoPlayer() {
    Close();
}

// The clamping works on the player's copy, so the caller's structure is unchanged. Null keeps the
// present settings and is no error.
int CVideoPlayer::SetSettings(const CVideoSettings* settings) {
    if (settings) {
        m_settings = *settings;
        ClampVideoSettings(m_settings);
    }
    return MOVIE_OK;
}

void CVideoPlayer::GetSettings(CVideoSettings* out) const {
    if (out) *out = m_settings;
}

// Works on a file object of its own and leaves the player's movie and settings alone. Width and
// height may be null.
int CVideoPlayer::GetMovieInfo(const char* path, CVideoSettings* settings, int* width, int* height) {
    if (!path || !settings) return MOVIE_CANNOT_OPEN;
    CHnmFile file;
    const int rc = file.Open(path, *settings);
    if (rc != MOVIE_OK) return rc;
    settings->playSound = settings->hasSound = file.HasSound() ? 1 : 0;
    // A default only: when a movie plays with sound, the rate is worked out from its first sound
    // chunk.
    settings->frameRate = 15.0f;
    if (width) *width = file.Header().width;
    if (height) *height = file.Header().height;
    file.Close();
    return MOVIE_OK;
}

int CVideoPlayer::GetStreamInfo(std::FILE* stream, CVideoSettings* settings, int* width, int* height) {
    if (!stream || !settings) return MOVIE_CANNOT_OPEN;
    // The stream is left where the movie starts, ready to be played.
    const long start = std::ftell(stream);
    CHnmFile file;
    const int rc = file.OpenStream(stream, *settings);
    if (rc == MOVIE_OK) {
        settings->playSound = settings->hasSound = file.HasSound() ? 1 : 0;
        settings->frameRate = 15.0f;
        if (width) *width = file.Header().width;
        if (height) *height = file.Header().height;
    }
    file.Close();
    // Done after a failed open as well. A negative start means that ftell could not tell the
    // position, so there is none to go back to.
    if (start >= 0) std::fseek(stream, start, SEEK_SET);
    return rc;
}

int CVideoPlayer::PlayFile(const char* path, const VideoOpenParams* params) {
    if (!params) return -35;
    if (!path || !*path) return MOVIE_CANNOT_OPEN;
    EnableLog();
    const int rc = m_movie.Open(path, m_settings);
    if (rc != MOVIE_OK) {
        DisableLog();
        return rc;
    }
    // Set before Start, so that Close also closes the file when Start fails part way.
    m_movieOpen = true;
    return Start(params);
}

int CVideoPlayer::PlayStream(std::FILE* stream, const VideoOpenParams* params) {
    if (!params) return -35;
    EnableLog();
    const int rc = m_movie.OpenStream(stream, m_settings);
    if (rc != MOVIE_OK) {
        DisableLog();
        return rc;
    }
    m_movieOpen = true;
    return Start(params);
}

// Takes all four callbacks or none, because Notify calls the chosen one without a null check. A
// partial set clears them and answers false; four nulls clear them and answer true.
bool CVideoPlayer::SetNotifyCallbacks(VideoNotifyCallback ended, VideoNotifyCallback ready2,
                                      VideoNotifyCallback frame, VideoNotifyCallback ready1) {
    const int given = (ended != nullptr) + (ready2 != nullptr) + (frame != nullptr) + (ready1 != nullptr);
    if (given == 4) {
        m_onEnded = ended;
        m_onReady2 = ready2;
        m_onFrame = frame;
        m_onReady1 = ready1;
        m_callbacksOn = true;
        return true;
    }
    m_callbacksOn = false;
    m_onEnded = m_onReady2 = m_onFrame = m_onReady1 = nullptr;
    return given == 0;
}

// Callbacks take precedence over the window procedure. The receiver runs on the notifying thread,
// and the record is a local of the sender, so anything needed later must be copied before
// returning.
void CVideoPlayer::Notify(int code, const VideoNotifyRecord& record) {
    if (m_notifyMessage == -1) return;
    const std::uint32_t message = std::uint32_t(m_notifyMessage);
    if (m_callbacksOn) {
        VideoNotifyCallback cb = code == VIDEO_NOTIFY_READY    ? m_onReady2
                                 : code == VIDEO_NOTIFY_SET_UP ? m_onReady1
                                 : code == VIDEO_NOTIFY_FRAME  ? m_onFrame
                                                               : m_onEnded;
        cb(m_notifyWindow, message, code, &record);
    } else if (m_notifyProc) {
        m_notifyProc(m_notifyWindow, message, std::uintptr_t(code), reinterpret_cast<std::intptr_t>(&record));
    }
}

// A failure before the threads start returns at once and leaves what was set up so far to Close.
int CVideoPlayer::Start(const VideoOpenParams* params) {
    if (!params) return -35;
    const VideoOpenParams& p = *params;
    // 1. Handles, flags and the display manager.
    m_notifyMessage = p.notifyMessage;
    m_soundStarted = m_videoStarted = false;
    m_stopping = false;
    m_skipped = 0;
    m_frameCounter = 0;
    CDisplayManager::Reset();
    SetInstance(p.instance);
    const HnmHeader& header = m_movie.Header();
    SetMovieSize(header.width, header.height, header.bitsPerPixel);
    // 2. The own window's class.
    if (!p.hostWindow) {
        platform::WindowClass wc;
        // A class registered earlier is reused as it is found.
        if (!platform::GetClassInfo(PLAYER_WINDOW_CLASS, &wc)) {
            wc.style = platform::CS_HREDRAW | platform::CS_VREDRAW;
            wc.proc = PlayerWindowProc;
            wc.className = PLAYER_WINDOW_CLASS;
            if (!platform::RegisterClass(wc)) return -32;
        }
        m_classRegistered = true;
        // For the player's own window, this class's procedure becomes the receiver of
        // notifications when no callbacks are set.
        m_class = wc;
        m_state |= HAS_CLASS | HAS_PROC;
    }
    // 3. Display set-up.
    if (int rc = CreateOrAttachWindow(p.hostWindow); rc != 0) return rc;
    // The window carries a pointer to the player. A host names the slot for it; the own window
    // uses a fixed one.
    const int index = p.hostWindow ? p.windowLongIndex : MOVIE_USER_DATA_INDEX;
    if (int rc = SetWindowLongAt(index, reinterpret_cast<std::intptr_t>(this)); rc != 0) return rc;
    if (int rc = SetDirectDraw(p.draw); rc != 0) return rc;
    if (int rc = SetDirectDraw2(p.draw2); rc != 0) return rc;
    if (int rc = SetSurfaces(p.primary, p.backBuffer); rc != 0) return rc;
    if (p.primary) SetCooperativeLevelOwned(true);
    if (p.pixelFormat || p.primary)
        if (int rc = SetPixelFormat(p.pixelFormat); rc != 0) return rc;
    // 4. Full screen or windowed.
    VideoNotifyRecord record;
    record.player = this;
    if (m_settings.fullScreen) {
        SetupFullScreen();
        m_notifyWindow = m_window;
        m_notifyProc = m_class.proc;
        m_primaryCopy = m_primary;
        m_backCopy = m_back;
        record.primary = m_primary;
        record.backBuffer = m_back;
        if (m_notifyMessage == -1) {
            if (m_back) {
                // The flip exchanges the buffers, so clearing before and after it leaves both
                // black.
                FillSurface(m_back, 0, 0, 0);
                Flip();
                FillSurface(m_back, 0, 0, 0);
            }
        } else {
            // Only full screen sends these two. They hand over the surfaces before the first frame
            // is due.
            Notify(VIDEO_NOTIFY_SET_UP, record);
            Notify(VIDEO_NOTIFY_READY, record);
        }
    } else {
        SetupWindowed();
        m_notifyWindow = m_window;
        m_notifyProc = m_class.proc;
        m_primaryCopy = m_primary;
        m_backCopy = m_back;
    }
    // 5. Blits and bits.
    m_bltFlags = m_settings.bltWait ? 16 : 0;
    const int bits = GetFrameBits();
    if (bits == 0) return MOVIE_BAD_BITS;
    // 6. The frame decoder; an unknown codec plays black frames.
    if (int rc = LoadFrameDecoder(header, bits, true); rc != 0 && rc != -20 && rc != -19) {
        CDisplayManager::Release();
        return rc;
    }
    // 7. Sound: a movie whose sound has no rate plays silent.
    if (!m_movie.HasSound() || m_movie.Rate() == 0) m_settings.playSound = 0;
    if (SoundPlaying()) {
        if (int rc = m_sound.SetDirectSound(p.sound); rc != 0) return rc;
        m_sound.SetWindow(m_window);
        if (int rc = m_sound.Prepare(m_movie); rc != 0) return rc;
    }
    // 8. and 9. Queues and their first capacities.
    if (int rc = AllocateQueues(); rc != 0) return rc;
    // 10. Parser state and events.
    platform::EventGroup& group = m_sound.EventGroup();
    SetState(&CVideoPlayer::ParseBegin, PLAYER_RUNNING);
    m_doneEvent = std::make_unique<platform::Event>(group, false);
    m_firstSoundDone = false;
    m_suspended = false;
    m_paused = false;
    if (SoundPlaying()) m_soundStop = std::make_unique<platform::Event>(group, false);
    m_videoStop = std::make_unique<platform::Event>(group, false);
    m_playerStop = std::make_unique<platform::Event>(group, false);
    m_resumeEvent = std::make_unique<platform::Event>(group, false);
    // 11. Threads.
    m_playerDone = false;
    // Running from here on: the parser must not take the video thread for
    // finished before it has started.
    if (!SoundPlaying()) m_videoDone = false;
    try {
        m_playerThread = std::thread(&CVideoPlayer::PlayerThread, this);
    } catch (...) {
        m_playerDone = true;
        m_videoDone = true;
        ReleaseResources();
        return MOVIE_NO_THREAD;
    }
    // With sound, the video thread has to wait until a segment is filled, because its first frame
    // starts the sound.
    if (!SoundPlaying() && !StartVideoThread()) {
        SetState(&CVideoPlayer::ParseEnding, PLAYER_FAILED);
        return MOVIE_NO_THREAD;
    }
    // 12. Without notifications the movie plays here.
    if (m_notifyMessage != -1) return MOVIE_OK;
    // Messages are dispatched meanwhile, so that closing the window or pressing Escape still
    // reaches PlayerWindowProc.
    while (!m_doneEvent->IsSet()) {
        platform::Message m;
        if (platform::PeekMessage(&m, true))
            platform::DispatchMessage(m);
        else
            Nap();
    }
    DisableLog();
    return MOVIE_OK;
}

// Each step runs only while the earlier ones succeeded, so the single release at the end covers a
// failure at any point.
int CVideoPlayer::AllocateQueues() {
    platform::EventGroup& group = m_sound.EventGroup();
    const bool sound = m_movie.HasSound();
    int rc = MOVIE_OK;
    // Staging is needed even when the sound is not played, since sound chunks must still be read
    // to get past them. The PCM queue exists only for sound that is heard.
    if (sound) {
        m_staging.SetEventGroup(&group);
        rc = m_staging.Reserve(0);
    }
    if (rc == MOVIE_OK) rc = m_videoQueue.Create(m_settings.videoQueueBlocks, &group);
    if (rc == MOVIE_OK && SoundPlaying()) rc = m_pcmQueue.Create(m_settings.pcmQueueBlocks, &group);
    if (rc == MOVIE_OK) rc = m_frames.Create(*this, m_settings.frameSurfaces, m_movieWidth, m_movieHeight);
    if (rc == MOVIE_OK && sound) rc = m_staging.Grow(INITIAL_STAGING_BYTES);
    if (rc == MOVIE_OK && SoundPlaying()) rc = m_pcmQueue.GrowAll(INITIAL_PCM_BYTES);
    if (rc == MOVIE_OK) rc = m_videoQueue.GrowAll(INITIAL_VIDEO_BYTES);
    if (rc != MOVIE_OK) ReleaseResources();
    return rc;
}

// The threads wait on these events and blocks, so they must have ended, or never started, before
// this runs.
void CVideoPlayer::ReleaseResources() {
    m_segments.Destroy();
    m_frames.Release();
    m_videoQueue.Destroy();
    m_staging.Free();
    m_pcmQueue.Destroy();
    m_soundStop.reset();
    m_videoStop.reset();
    m_playerStop.reset();
    m_resumeEvent.reset();
}

bool CVideoPlayer::StartVideoThread() {
    // Cleared before the thread exists: done afterwards, it could overwrite the true that a
    // short-lived thread has already set.
    m_videoDone = false;
    try {
        m_videoThread = std::thread(&CVideoPlayer::VideoThread, this);
    } catch (...) {
        m_videoDone = true;
        return false;
    }
    m_videoStarted = true;
    return true;
}

// --- parser ------------------------------------------------------------------

int CVideoPlayer::ParseBegin() {
    // Each parse routine does one step and names the next. PlayerThread calls them in a loop, so
    // pause and stop are looked at between steps.
    SetState(&CVideoPlayer::ParseFrameHeader, PLAYER_RUNNING);
    return MOVIE_OK;
}

int CVideoPlayer::ParseFrameHeader() {
    if (m_movie.AtFileSize()) {
        SetState(&CVideoPlayer::ParseEnding, PLAYER_ENDING);
        return MOVIE_OK;
    }
    // A frame header that cannot be read ends the movie like its regular end: what is already
    // queued still plays.
    if (int rc = m_movie.ReadFrameHeader(); rc != MOVIE_OK) {
        SetState(&CVideoPlayer::ParseEnding, PLAYER_ENDING);
        return rc;
    }
    SetState(&CVideoPlayer::ParseChunkHeader, PLAYER_RUNNING);
    return MOVIE_OK;
}

int CVideoPlayer::ParseChunkHeader() {
    if (int rc = m_movie.ReadChunkHeader(); rc != MOVIE_OK) {
        // Bad data ends the player thread at once; any other read result lets the queues run empty
        // first.
        SetState(&CVideoPlayer::ParseEnding, rc == MOVIE_BAD_DATA ? PLAYER_FAILED : PLAYER_ENDING);
        return rc;
    }
    if (m_movie.Chunk().IsSound()) return ParseSoundChunk();
    // The wait must come before growing, as the video thread may still be decoding from this
    // buffer and growing can move it.
    if (m_videoQueue.WaitWritable(m_playerStop.get()) != MOVIE_WAIT_DONE) return MOVIE_STOPPED;
    if (int rc = m_videoQueue.GrowWrite(std::uint32_t(m_movie.PaddedLength())); rc != MOVIE_OK) return rc;
    SetState(&CVideoPlayer::ParseVideoChunk, PLAYER_RUNNING);
    return MOVIE_OK;
}

int CVideoPlayer::ParseSoundChunk() {
    // Staging is filled and emptied on the player thread alone, so it needs no wait.
    if (int rc = m_staging.Grow(std::uint32_t(m_movie.PaddedLength())); rc != MOVIE_OK) return rc;
    const int rc = m_staging.ReadChunkInto(m_movie);
    if (rc == MOVIE_END) {
        SetState(&CVideoPlayer::ParseEnding, PLAYER_ENDING);
        return MOVIE_OK;
    }
    if (rc != MOVIE_OK) return rc;
    // With the sound off, the chunk was read only to move the file past it.
    if (m_settings.playSound) {
        int decoded = MOVIE_OK;
        if (!m_firstSoundDone) {
            decoded = SendFirstSoundBlock();
            m_firstSoundDone = true;
        } else {
            decoded = DecodeNextSoundBlock();
        }
        if (decoded != MOVIE_OK) return decoded;
    }
    m_staging.SetFree();
    SetState(m_movie.FrameDone() ? &CVideoPlayer::ParseFrameHeader : &CVideoPlayer::ParseChunkHeader,
             PLAYER_RUNNING);
    return MOVIE_OK;
}

int CVideoPlayer::ParseVideoChunk() {
    const int rc = m_videoQueue.ReadChunkInto(m_movie);
    // The last block is already marked full, so the video thread still gets it. The write index
    // can stay, as nothing is written after it.
    if (rc == MOVIE_END) {
        SetState(&CVideoPlayer::ParseEnding, PLAYER_ENDING);
        return MOVIE_OK;
    }
    if (rc != MOVIE_OK) return rc;
    m_videoQueue.AdvanceWrite();
    SetState(m_movie.FrameDone() ? &CVideoPlayer::ParseFrameHeader : &CVideoPlayer::ParseChunkHeader,
             PLAYER_RUNNING);
    return MOVIE_OK;
}

// The sound thread fills whole segments: silence completes the one the last
// sound went into, so that it counts as filled and plays out before the stop.
void CVideoPlayer::PadLastSegment() {
    // Set at once, so ParseEnding makes this attempt a single time, even if nothing is padded.
    m_tailPadded = true;
    // With segments of 4096 bytes and 10000 committed, two are full and the third holds 1808, so
    // 2288 bytes of silence follow.
    const std::uint32_t filled = m_segmentSize ? std::uint32_t(m_pcmCommitted % m_segmentSize) : 0;
    if (filled == 0) return;
    const std::uint32_t pad = m_segmentSize - filled;
    if (m_pcmQueue.WaitWritable(m_playerStop.get()) != MOVIE_WAIT_DONE) return;
    if (m_pcmQueue.GrowWrite(pad) != MOVIE_OK) return;
    std::memset(m_pcmQueue.WriteData(), 0, pad);
    m_pcmQueue.CommitWrite(pad);
    m_pcmCommitted += pad;
}

// Runs again and again, a nap apart, until the sound and video threads are done. It pads the
// sound, lets it play out, then stops each consumer once its queue is empty.
int CVideoPlayer::ParseEnding() {
    // In the failed state there is nothing to drain; PlayerThread leaves its loop after this call.
    if (m_stateCode != PLAYER_ENDING) return MOVIE_OK;
    if (SoundPlaying() && m_soundStarted && !m_soundDone && !m_tailPadded) PadLastSegment();
    if (SoundPlaying() && m_soundStarted && !m_soundDone && !m_pcmQueue.AnyFull()) {
        // The queue is empty, but the last segments may still be sounding; setting the stop event
        // first would cut them off.
        m_segments.WaitAllPlayed(m_soundStop.get());
        m_soundStop->Set();
        m_sound.Stop();
    }
    // The file is read: once the queue is empty the video thread may end.
    if (!m_videoDone && !m_videoQueue.AnyFull()) m_videoStop->Set();
    // The regular way out of PlayerThread's loop.
    if (m_videoDone && (!SoundPlaying() || m_soundDone)) return MOVIE_STOPPED;
    Nap();
    return MOVIE_OK;
}

// Decodes the first sound chunk and takes from it the block, segment and frame sizes for the whole
// movie, then starts the sound thread. The PCM queue has no reader before that, so its blocks can
// be grown without waiting.
int CVideoPlayer::SendFirstSoundBlock() {
    auto fail = [this](const char* text) {
        WriteLog("%s", text);
        SetState(&CVideoPlayer::ParseEnding, PLAYER_FAILED);
        return MOVIE_ADPCM_FAILED;
    };
    if (Adpcm_Init(ADPCM_LIBRARY_VERSION) != ADPCM_OK)
        return fail("wrong adpcm version in SendFirstSoundBlock()");
    const std::uint32_t staged = m_staging.length;
    // A first chunk without 32 bytes of codes plays no sound.
    if (staged < APC_HEADER_SIZE + 32) {
        // The sound thread will not exist, so the video thread it would have started is started
        // here.
        m_settings.playSound = 0;
        return StartVideoThread() ? MOVIE_OK
                                  : (SetState(&CVideoPlayer::ParseEnding, PLAYER_FAILED), MOVIE_OK);
    }
    m_adpcm = AdpcmStream{};
    if (Adpcm_BeginDecodeStream(m_staging.data, staged, &m_adpcm) != ADPCM_OK)
        return fail("adpcm error in SendFirstSoundBlock()");
    const int channels = m_movie.Channels();
    const std::uint32_t l = staged - std::uint32_t(APC_HEADER_SIZE);
    // The first chunk counts as 32 frames of sound. In stereo, 47040 code bytes give 188160 bytes
    // of PCM, 5880 for each frame.
    m_firstPcmSize = std::uint32_t(channels) * l * 2;
    m_pcmPerFrame = m_firstPcmSize / 32;
    // Bytes per second over bytes per frame: 22050 Hz stereo with 47040 code bytes gives 88200 /
    // 5880 = 15. The length check above keeps l / 32 at 1 or more, so this never divides by zero.
    m_settings.soundFrameRate = float(double(m_movie.Rate()) * channels * 2 / (double(l / 32) * 4.0));
    // Only the first block must hold the large first chunk; the rest begin at one frame's worth.
    if (m_pcmQueue.GrowWrite(m_firstPcmSize) != MOVIE_OK || m_pcmQueue.GrowAll(m_pcmPerFrame) != MOVIE_OK) {
        SetState(&CVideoPlayer::ParseEnding, PLAYER_FAILED);
        return MOVIE_NO_MEMORY;
    }
    m_bufferSize = std::uint32_t(m_settings.soundBufferChunks) * m_firstPcmSize;
    m_segmentSize = m_bufferSize / std::uint32_t(m_settings.soundSegments);
    // Cut to whole samples of all channels: 17105 bytes in stereo become 17104. Otherwise a
    // segment would end in the middle of a sample.
    m_segmentSize -= m_segmentSize % std::uint32_t(2 * channels);
    if (int rc = m_segments.Create(std::uint32_t(m_settings.soundSegments), m_segmentSize); rc != MOVIE_OK) {
        SetState(&CVideoPlayer::ParseEnding, PLAYER_FAILED);
        return rc;
    }
    // Each code byte holds two samples, shared among the channels: 47040 bytes make 47040 samples
    // per channel in stereo and 94080 in mono.
    const std::uint32_t n = 2 * l / std::uint32_t(channels);
    const std::uint32_t bytes = std::uint32_t(channels) * n * 2;
    // Grown again because mono needs twice m_firstPcmSize: 47040 code bytes make 188160 bytes here
    // against 94080 above.
    if (m_pcmQueue.GrowWrite(bytes) != MOVIE_OK) {
        SetState(&CVideoPlayer::ParseEnding, PLAYER_FAILED);
        return MOVIE_NO_MEMORY;
    }
    auto* out = reinterpret_cast<std::int16_t*>(m_pcmQueue.WriteData());
    std::uint32_t shortfall = 0;
    if (Adpcm_DecodeStream(&out, &m_adpcm, n, &shortfall) != ADPCM_OK)
        return fail("adpcm error in SendFirstSoundBlock()");
    // Silence fills what the decoder could not deliver, so the committed size always matches the
    // computed one.
    if (shortfall) std::memset(out, 0, std::size_t(shortfall) * std::size_t(channels) * 2);
    m_pcmQueue.CommitWrite(bytes);
    // The running total from which PadLastSegment finds how far the last segment is filled.
    m_pcmCommitted = bytes;
    m_tailPadded = false;
    // Cleared before the thread starts, because StopThreads and ParseEnding take true to mean that
    // no sound thread is left to wait for.
    m_soundDone = false;
    try {
        m_soundThread = std::thread(&CVideoPlayer::SoundFeedThread, this);
        m_soundStarted = true;
    } catch (...) {
        // Nobody would ever set this flag otherwise, and StopThreads would wait for it without
        // end.
        m_soundDone = true;
        SetState(&CVideoPlayer::ParseEnding, PLAYER_FAILED);
    }
    return MOVIE_OK;
}

int CVideoPlayer::DecodeNextSoundBlock() {
    if (m_pcmQueue.WaitWritable(m_playerStop.get()) != MOVIE_WAIT_DONE) return MOVIE_STOPPED;
    const int channels = m_movie.Channels();
    // Later chunks are counted without a header, so the full length is codes: 1470 bytes in stereo
    // give 1470 samples per channel, or 5880 bytes.
    const std::uint32_t n = m_staging.length * 2 / std::uint32_t(channels);
    const std::uint32_t bytes = std::uint32_t(channels) * n * 2;
    if (m_pcmQueue.GrowWrite(bytes) != MOVIE_OK) return MOVIE_NO_MEMORY;
    std::uint8_t* block = m_pcmQueue.WriteData();
    // The stream state carries on from the previous chunk; only its input range moves to the
    // staging buffer, which Grow may have replaced.
    if (m_adpcm.remaining > 0) {
        m_adpcm.data = m_staging.data;
        m_adpcm.end = m_staging.data + m_staging.length;
        auto* out = reinterpret_cast<std::int16_t*>(block);
        std::uint32_t shortfall = 0;
        if (Adpcm_DecodeStream(&out, &m_adpcm, n, &shortfall) != ADPCM_OK) {
            SetState(&CVideoPlayer::ParseEnding, PLAYER_FAILED);
            return MOVIE_ADPCM_FAILED;
        }
        if (shortfall) std::memset(out, 0, std::size_t(shortfall) * std::size_t(channels) * 2);
    } else {
        // Once the stream has no samples left, silence of the same length keeps the sound in step
        // with the frames.
        std::memset(block, 0, bytes);
    }
    m_pcmQueue.CommitWrite(bytes);
    m_pcmCommitted += bytes;
    return MOVIE_OK;
}

// --- threads -------------------------------------------------------------------

void CVideoPlayer::Gate() {
    // Holds the calling thread between two steps of its work. Stopping opens the gate as well, so
    // a paused movie can still be ended.
    while (m_suspended && !m_stopping)
        Nap();
}

void CVideoPlayer::PlayerThread() {
    for (;;) {
        Gate();
        const int rc = (this->*m_routine)();
        // MOVIE_STOPPED comes from an interrupted wait or from ParseEnding when everything has
        // played.
        if (rc == MOVIE_STOPPED || m_stateCode == PLAYER_FAILED || m_playerStop->IsSet()) break;
    }
    // Set before the notification, so a waiting Start or Close can go on.
    m_doneEvent->Set();
    VideoNotifyRecord record;
    record.player = this;
    Notify(VIDEO_NOTIFY_ENDED, record);
    // Follows only when the receiver has returned. A receiver of the end notification must
    // therefore not call Stop or Close, which wait for this flag on the very thread that would set
    // it.
    m_playerDone = true;
}

// Repacks PCM blocks of one size into segments of another. With 5880-byte blocks and 4096-byte
// segments, the first segment leaves 1784 bytes in the block; the second takes those, releases the
// block and adds 2312 from the next.
void CVideoPlayer::SoundFeedThread() {
    bool first = true;
    bool stopped = false;
    while (!stopped) {
        Gate();
        if (m_segments.WaitFree(m_soundStop.get()) != MOVIE_WAIT_DONE) break;
        // From here a counts the bytes the segment still lacks and o the offset where the next
        // piece goes.
        std::uint32_t a = m_segments.CurrentSize();
        std::uint32_t o = 0;
        while (a > 0) {
            if (m_pcmQueue.WaitReadable(m_soundStop.get()) != MOVIE_WAIT_DONE) {
                stopped = true;
                break;
            }
            const std::uint32_t c = m_pcmQueue.ReadRemaining();
            if (a <= c) {
                if (std::uint8_t* p = m_segments.LockAt(o, a)) m_pcmQueue.Take(a, p);
                m_segments.Finish();
                // A block used up exactly is released now; otherwise its rest opens the next
                // segment.
                if (a == c) m_pcmQueue.ReleaseRead();
                break;
            }
            if (c > 0) {
                if (std::uint8_t* p = m_segments.LockAt(o, c)) {
                    m_pcmQueue.Take(c, p);
                    m_segments.Unlock();
                }
                a -= c;
                o += c;
            }
            m_pcmQueue.ReleaseRead();
        }
        // One segment has been fed by now, so the sound is ready for the video thread to start it
        // with the first picture.
        if (first) {
            first = false;
            if (!StartVideoThread()) SetState(&CVideoPlayer::ParseEnding, PLAYER_FAILED);
        }
    }
    m_soundDone = true;
}

void CVideoPlayer::DecodeFrame() {
    std::uint8_t* current = m_frames.LockCurrent();
    std::uint8_t* previous = m_frames.LockPrevious();
    if (current && previous) {
        LoadedDecoder& l = Loaded();
        // Kept for the whole decode call, so that no other caller can unload the decoder
        // meanwhile.
        std::lock_guard lock(l.mutex);
        // Without a decoder the surface is left as it is, and the frame is still paced and shown.
        if (l.decoder)
            l.decoder->decode(m_videoQueue.ReadData(), m_videoQueue.ReadLength(), previous, current,
                              m_frames.Pitch());
    }
    m_frames.UnlockCurrent();
    m_frames.UnlockPrevious();
}

void CVideoPlayer::SoftPause() {
    // The pause asked for through the settings. The video thread alone honours it, between two
    // frames, and holds the other threads and the file reader for as long as it waits.
    while (LoadWord(m_settings.pauseRequested) && !m_videoStop->IsSet()) {
        if (!m_paused) {
            m_paused = true;
            // The clock rests too, so the due times of later frames do not pass during the pause.
            PauseClock();
            if (SoundPlaying()) m_sound.Stop();
            m_suspended = true;
            m_movie.SuspendReader();
        }
        const int woke =
            platform::WaitAny({m_videoStop.get(), m_resumeEvent.get()}, platform::Event::WAIT_FOREVER);
        m_movie.ResumeReader();
        // Must be cleared before this thread reaches its own Gate call after returning.
        m_suspended = false;
        // Clock and sound go on only after a real resume; index 0 is the stop event, and then the
        // movie is ending.
        if (woke == 1) {
            m_resumeEvent->Reset();
            ResumeClock();
            if (SoundPlaying()) m_sound.Play();
        }
        m_paused = false;
    }
}

// Decodes every queued frame but shows only those in time. With sound, the rate was set by
// SendFirstSoundBlock before this thread could start.
void CVideoPlayer::VideoThread() {
    if (SoundPlaying())
        m_settings.frameRate = m_settings.soundFrameRate;
    else
        m_settings.hasSound = 0;
    const double rate = m_settings.frameRate > 0.0f ? double(m_settings.frameRate) : 15.0;
    double t0 = PlayerClockNow();
    m_frameCounter = 0;
    bool first = true;
    for (;;) {
        SoftPause();
        Gate();
        if (m_videoQueue.WaitReadable(m_videoStop.get()) != MOVIE_WAIT_DONE) break;
        // Read before ReleaseRead, which zeroes the length and gives the block back to the parser.
        const std::uint32_t videoBytes = m_videoQueue.ReadLength();
        DecodeFrame();
        // Released before the pacing, so the parser can refill the block while this frame waits to
        // be shown.
        m_videoQueue.ReleaseRead();
        m_movie.CountFrame(1);
        if (first) {
            // Sound and time base start together, after the first frame is decoded, so the
            // decoding time does not count as a delay.
            if (SoundPlaying()) m_sound.Play();
            t0 = PlayerClockNow();
            m_frameCounter = 0;
            first = false;
        } else {
            const std::int32_t count = ++m_frameCounter;
            // Measured from t0, not from the previous frame, so small errors do not add up: at 15
            // frames per second, frame 30 is due 2000 ms after t0.
            const double due = count * 1000.0 / rate + t0;
            // A late frame has been decoded all the same, because it serves as the previous
            // picture for the next one; only showing it is left out.
            if (m_settings.skipLateFrames && PlayerClockNow() > due) {
                ++m_skipped;
                m_frames.Advance();
                continue;
            }
            for (double now = PlayerClockNow(); now < due && !m_stopping; now = PlayerClockNow()) {
                // Sleeps in steps of at most 1 ms, so a stop is noticed quickly; with 0.4 ms left
                // it sleeps 400 microseconds.
                const double wait = due - now;
                std::this_thread::sleep_for(
                    std::chrono::microseconds(wait < 1.0 ? std::int64_t(wait * 1000) : 1000));
            }
        }
        // A hard pause that came while this frame was decoded or paced holds it here.
        Gate();
        if (m_notifyMessage == -1) {
            m_frames.ShowCurrent(*this, m_bltFlags);
            if (m_settings.waitVerticalBlank) WaitVerticalBlank();
            Flip();
        } else {
            VideoNotifyRecord record;
            record.player = this;
            record.primary = m_primaryCopy;
            record.backBuffer = m_backCopy;
            record.frame = m_frames.CurrentSurface();
            record.videoBytes = videoBytes;
            Notify(VIDEO_NOTIFY_FRAME, record);
            // Comes after the notification, because the receiver still uses the current surface
            // during the call.
            m_frames.Advance();
        }
    }
    m_videoDone = true;
}

// --- control ---------------------------------------------------------------------

void CVideoPlayer::StopThreads() {
    // Lifts both kinds of pause, then ends the threads one after another. Repeated calls do no
    // harm: the flags are already set and joined threads are passed over. None of the three
    // threads may call it, as it would wait for itself.
    StoreWord(m_settings.pauseRequested, 0);
    m_stopping = true;
    if (m_resumeEvent) m_resumeEvent->Set();
    if (SoundPlaying() && m_soundStarted) m_sound.Stop();
    if (m_soundStop) m_soundStop->Set();
    // The sound thread is waited for before the video thread, because it may still be starting
    // that one.
    while (!m_soundDone)
        Nap();
    if (m_videoStop) m_videoStop->Set();
    while (!m_videoDone)
        Nap();
    if (m_playerStop) m_playerStop->Set();
    while (!m_playerDone)
        Nap();
    if (m_soundThread.joinable()) m_soundThread.join();
    if (m_videoThread.joinable()) m_videoThread.join();
    if (m_playerThread.joinable()) m_playerThread.join();
}

// Ends the threads only; file, queues and surfaces stay until Close.
int CVideoPlayer::Stop() {
    StopThreads();
    return MOVIE_OK;
}

// The immediate pause: each thread halts at its next Gate call. Answers 1 when a pause of either
// kind is already on or asked for.
int CVideoPlayer::Pause() {
    if (m_suspended || LoadWord(m_settings.pauseRequested)) return 1;
    m_suspended = true;
    PauseClock();
    if (SoundPlaying()) m_sound.Stop();
    m_movie.SuspendReader();
    return MOVIE_OK;
}

int CVideoPlayer::Resume() {
    // With m_paused set, the suspension belongs to SoftPause, which lifts it itself when its
    // resume event is set.
    if (!m_suspended || m_paused) return 0;
    // A pending request keeps the movie suspended, and its nonzero value tells the caller so.
    if (LoadWord(m_settings.pauseRequested)) return LoadWord(m_settings.pauseRequested);
    ResumeClock();
    m_movie.ResumeReader();
    // Cleared after the clock and reader are running again, so the threads do not wake to a halted
    // clock.
    m_suspended = false;
    return SoundPlaying() ? m_sound.Play() : 0;
}

void CVideoPlayer::SetPauseRequest(bool on) {
    if (bool(LoadWord(m_settings.pauseRequested)) == on) return;
    StoreWord(m_settings.pauseRequested, on ? 1 : 0);
    // The request was cleared first, so the woken SoftPause finds it gone and leaves its loop.
    if (!on && m_paused && m_resumeEvent) m_resumeEvent->Set();
}

// Wakes the video thread but leaves the request word as it is. Without a request the event is not
// touched, since a leftover signal would end the next pause at once.
void CVideoPlayer::SignalResume() {
    if (LoadWord(m_settings.pauseRequested) && m_resumeEvent) m_resumeEvent->Set();
}

// Whole milliseconds, rounded down: 15 frames per second give 66. Answers 0 when no rate is known;
// with sound, the rate is known only after the first sound chunk has been decoded.
int CVideoPlayer::GetFramePeriod() {
    if (SoundPlaying())
        m_settings.frameRate = m_settings.soundFrameRate;
    else
        m_settings.hasSound = 0;
    return m_settings.frameRate > 0.0f ? int(1000.0f / m_settings.frameRate) : 0;
}

// Does not cut the movie short: it waits for the end, so a caller who wants to leave early calls
// Stop first.
int CVideoPlayer::Close() {
    if (m_doneEvent) {
        // Lift the pauses so that the movie can reach its end.
        if (m_suspended && !m_paused) Resume();
        SetPauseRequest(false);
        while (!m_doneEvent->IsSet())
            Nap();
        StopThreads();
        // With the event gone, a second Close, such as the destructor's, skips the waiting.
        m_doneEvent.reset();
        DisableLog();
    }
    if (m_movieOpen) {
        m_movie.Close();
        m_movieOpen = false;
    }
    m_sound.Release();
    ReleaseResources();
    CDisplayManager::Release();
    UnloadFrameDecoder();
    m_classRegistered = false;
    return MOVIE_OK;
}

// The player pointer is null until Start has stored it in the window and again after the release,
// so each use is checked.
std::intptr_t PlayerWindowProc(platform::WindowHandle w, std::uint32_t msg, std::uintptr_t wp,
                               std::intptr_t lp) {
    auto* player = reinterpret_cast<CVideoPlayer*>(MovieWindowUserData(w));
    switch (msg) {
    case platform::WM_CLOSE:
        // Ends playback only; the release is left to Close.
        if (player) player->Stop();
        platform::PostQuitMessage(0);
        return 0;
    case platform::WM_DESTROY:
        // The player's own release forgets the window first: closing a
        // movie does not end the host.
        if (player) platform::PostQuitMessage(0);
        return 0;
    case platform::WM_MOVE:
    case platform::WM_SIZE:
        platform::ShowPointer(false);
        if (player) player->UpdateClientRect(w);
        return 0;
    case platform::WM_SETCURSOR:
        // A nonzero answer says that the cursor has been dealt with, which keeps the default
        // handling from showing it again.
        return 1;
    case platform::WM_KEYDOWN:
        // 0x1B is the Escape key.
        if (wp == 0x1B && player) player->Stop();
        return 0;
    default:
        break;
    }
    return platform::DefWindowProc(w, msg, wp, lp);
}

// The flat functions accept a null player: playing answers -35, the info calls MOVIE_CANNOT_OPEN,
// and the others MOVIE_OK, false, 0 or nothing.
CVideoPlayer* VideoPlayer_Create() {
    return new CVideoPlayer();
}

// Takes the address of the pointer to clear it, so a second call deletes null, which does nothing.
// The destructor goes through Close and so waits for a running movie.
void VideoPlayer_Destroy(CVideoPlayer** player) {
    if (!player) return;
    delete *player;
    *player = nullptr;
}

int VideoPlayer_SetSettings(CVideoPlayer* player, const CVideoSettings* settings) {
    return player ? player->SetSettings(settings) : MOVIE_OK;
}

int VideoPlayer_PlayFile(CVideoPlayer* player, const char* path, const VideoOpenParams* params) {
    return player ? player->PlayFile(path, params) : -35;
}

int VideoPlayer_Stop(CVideoPlayer* player) {
    return player ? player->Stop() : MOVIE_OK;
}

int VideoPlayer_Close(CVideoPlayer* player) {
    return player ? player->Close() : MOVIE_OK;
}

bool VideoPlayer_SetNotifyCallbacks(CVideoPlayer* player, VideoNotifyCallback ended,
                                    VideoNotifyCallback ready2, VideoNotifyCallback frame,
                                    VideoNotifyCallback ready1) {
    return player && player->SetNotifyCallbacks(ended, ready2, frame, ready1);
}

void VideoPlayer_SetPauseRequest(CVideoPlayer* player, bool on) {
    if (player) player->SetPauseRequest(on);
}

void VideoPlayer_GetSettings(const CVideoPlayer* player, CVideoSettings* out) {
    if (player) player->GetSettings(out);
}

int VideoPlayer_GetMovieInfo(CVideoPlayer* player, const char* path, CVideoSettings* settings, int* width,
                             int* height) {
    return player ? player->GetMovieInfo(path, settings, width, height) : MOVIE_CANNOT_OPEN;
}

int VideoPlayer_GetStreamInfo(CVideoPlayer* player, std::FILE* stream, CVideoSettings* settings, int* width,
                              int* height) {
    return player ? player->GetStreamInfo(stream, settings, width, height) : MOVIE_CANNOT_OPEN;
}

int VideoPlayer_PlayStream(CVideoPlayer* player, std::FILE* stream, const VideoOpenParams* params) {
    return player ? player->PlayStream(stream, params) : -35;
}

// Answers 1 when the movie was already paused or a pause request is set.
int VideoPlayer_Pause(CVideoPlayer* player) {
    return player ? player->Pause() : MOVIE_OK;
}

int VideoPlayer_Resume(CVideoPlayer* player) {
    return player ? player->Resume() : MOVIE_OK;
}

bool VideoPlayer_IsPauseRequested(const CVideoPlayer* player) {
    return player && player->IsPauseRequested();
}

void VideoPlayer_SignalResume(CVideoPlayer* player) {
    if (player) player->SignalResume();
}

// The output is written only when the answer is true.
bool VideoPlayer_GetClientRect(const CVideoPlayer* player, platform::WindowRect* out) {
    if (!player || !out) return false;
    *out = player->ClientRect();
    return true;
}

bool VideoPlayer_GetMovieRect(const CVideoPlayer* player, platform::WindowRect* out) {
    if (!player || !out) return false;
    *out = player->MovieRect();
    return true;
}

// Counts from 0 at the first frame and includes the frames skipped for being late.
std::int32_t VideoPlayer_GetFrameCounter(const CVideoPlayer* player) {
    return player ? player->FrameCounter() : 0;
}

void VideoPlayer_UpdateClientRect(CVideoPlayer* player, platform::WindowHandle window) {
    if (player) player->UpdateClientRect(window);
}

} // namespace Zarngen
