/*
 * Plays a stretch of numbered WAV tracks as CD audio. Play turns a from/to pair into a list of
 * pieces, PushToSession hands that list to the session's mixer, and the mixer advances it on its
 * own. ReadBack is the way back: it copies the mixer's place and end flag into the player, so
 * Mode, Position, Pause and Stop call it before they answer. The decoded waves stay owned here,
 * while the session holds plain pointers into them.
 */
#include "platform/audio/cd_track_player.h"

#include <cstdio>

#include "platform/audio/audio_session.h"
#include "platform/system/file_system.h"

namespace platform {

// PushToSession indexes m_pieceTracks by piece number, and the header sizes that array with a
// plain 8, so both must change together.
static_assert(MAX_MUSIC_PIECES == 8);

namespace {

// The product needs 64 bits: at 44100 Hz it outgrows 32 bits after about 21 minutes. 150 CD frames
// at that rate are 150 * 44100 / 75 = 88200 source frames; fractions are dropped.
std::uint32_t ToSourceFrames(std::uint32_t cdFrames, std::uint32_t rate) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(cdFrames) * rate / CD_FRAMES_PER_SECOND);
}

std::uint32_t ToCdFrames(std::uint64_t sourceFrames, std::uint32_t rate) {
    return rate ? static_cast<std::uint32_t>(sourceFrames * CD_FRAMES_PER_SECOND / rate) : 0;
}

} // namespace

CdTrackPlayer::CdTrackPlayer() = default;

CdTrackPlayer::~CdTrackPlayer() {
    // The session is shared and may outlive the player, so its music is cleared before the waves
    // it points into go away.
    SetSession(nullptr);
}

void CdTrackPlayer::SetSession(std::shared_ptr<AudioSession> session) {
    if (session == m_session) return;
    // Must come first: the old session's music state, which holds the place reached, is wiped
    // next.
    ReadBack();
    if (m_session && m_session->IsOpen()) {
        m_session->Lock();
        m_session->m_state.music = MixMusic{};
        m_session->Unlock();
    }
    m_session = std::move(session);
    m_pieces = 0;
    // A paused play is not pushed; its position stands until the next Play.
    if (m_state == CdMode::Playing) PushToSession();
}

void CdTrackPlayer::Rescan() {
    ReadBack();
    m_scanned = false;
    for (Track& t : m_tracks)
        t = Track{};
    ClearPathCache();
}

std::uint32_t CdTrackPlayer::TrackCount() {
    if (!m_scanned) {
        m_count = 0;
        char name[32];
        // Runs on past gaps: with tracks 1 and 3 present the count is 3.
        for (std::uint32_t n = 1; n <= MAX_CD_TRACKS; ++n) {
            std::snprintf(name, sizeof name, "Music/Track%02u.wav", n);
            if (ResolveDataPath(name, PathRoot::Cd)) m_count = n;
        }
        m_scanned = true;
    }
    return m_count;
}

const std::shared_ptr<AudioWave>& CdTrackPlayer::LoadTrack(std::uint32_t track) {
    static const std::shared_ptr<AudioWave> none;
    if (track < 1 || track > MAX_CD_TRACKS) return none;
    Track& t = m_tracks[track];
    if (!t.scanned) {
        // Set before the attempt, so a missing or unreadable file is not tried again until Rescan.
        t.scanned = true;
        char name[32];
        std::snprintf(name, sizeof name, "Music/Track%02u.wav", track);
        if (const auto path = ResolveDataPath(name, PathRoot::Cd)) t.wave = AudioWave::FromFile(*path);
    }
    return t.wave;
}

std::uint32_t CdTrackPlayer::TrackLength(std::uint32_t track) {
    const auto& wave = LoadTrack(track);
    return wave ? ToCdFrames(wave->Frames(), wave->Rate()) : 0;
}

void CdTrackPlayer::ReadBack() {
    if (!m_session || !m_session->IsOpen() || m_pieces == 0) return;
    m_session->Lock();
    const MixMusic& m = m_session->m_state.music;
    const std::uint32_t track = m_pieceTracks[std::min(m.current, m_pieces - 1)];
    const std::uint32_t rate = m.pieces[m.current].source.rate;
    const std::uint64_t frame = m.position >> 32;
    const bool finished = m.finished;
    m_session->Unlock();
    m_position = {track, ToCdFrames(frame, rate)};
    // The mixer just raises a flag at the end; the mode turns to Stopped here, at the next read
    // back.
    if (finished && m_state == CdMode::Playing) {
        m_state = CdMode::Stopped;
        m_position = m_end;
    }
}

void CdTrackPlayer::PushToSession() {
    m_pieces = 0;
    // Without an open session the mode stays Playing, so Play still succeeds and SetSession starts
    // the music later.
    if (!m_session || !m_session->IsOpen()) return;
    MixMusic music;
    for (std::uint32_t t = m_position.track; t <= m_end.track && music.count < MAX_MUSIC_PIECES; ++t) {
        const auto& wave = LoadTrack(t);
        if (!wave || wave->Frames() == 0) continue;
        MixMusicPiece& p = music.pieces[music.count];
        p.source = wave->Source();
        // Playing (2, 150) to (4, 75) at 44100 Hz takes track 2 from frame 88200 to its end, track
        // 3 whole and track 4 up to frame 44100.
        p.startFrame = t == m_position.track ? ToSourceFrames(m_position.frame, wave->Rate()) : 0;
        p.endFrame = t == m_end.track ? std::min(ToSourceFrames(m_end.frame, wave->Rate()), wave->Frames())
                                      : wave->Frames();
        // The count has not moved, so the next track reuses this slot.
        if (p.startFrame >= p.endFrame) continue;
        m_pieceTracks[music.count++] = t;
    }
    if (music.count == 0) {
        m_state = CdMode::Stopped;
        return;
    }
    music.position = static_cast<std::uint64_t>(music.pieces[0].startFrame) << 32;
    music.playing = true;
    m_pieces = music.count;
    m_session->Lock();
    m_session->m_state.music = music;
    m_session->Unlock();
}

CdMode CdTrackPlayer::Mode() {
    if (TrackCount() == 0) return CdMode::NotReady;
    ReadBack();
    return m_state;
}

CdPosition CdTrackPlayer::Position() {
    ReadBack();
    return m_position;
}

bool CdTrackPlayer::Play(const CdPosition& from, const CdPosition& to) {
    const std::uint32_t count = TrackCount();
    if (count == 0 || from.track < 1 || from.track > count || to.track < from.track) return false;
    if (to.track == from.track && to.frame <= from.frame) return false;
    // The first track must decode, while later ones may be skipped. A refusal up to here leaves
    // the current play as it was.
    if (!LoadTrack(from.track)) return false;
    m_position = from;
    m_end = {std::min(to.track, count), to.frame};
    m_state = CdMode::Playing;
    PushToSession();
    return m_state == CdMode::Playing;
}

bool CdTrackPlayer::Pause() {
    if (TrackCount() == 0) return false;
    // May discover that the music has ended, and then the answer is false.
    ReadBack();
    if (m_state != CdMode::Playing) return m_state == CdMode::Paused;
    if (m_session && m_session->IsOpen()) {
        m_session->Lock();
        m_session->m_state.music.playing = false;
        m_session->Unlock();
    }
    m_state = CdMode::Paused;
    return true;
}

bool CdTrackPlayer::Stop() {
    if (TrackCount() == 0) return false;
    ReadBack();
    if (m_session && m_session->IsOpen()) {
        m_session->Lock();
        m_session->m_state.music = MixMusic{};
        m_session->Unlock();
    }
    // With no pieces, later read backs leave the position saved above alone.
    m_pieces = 0;
    m_state = CdMode::Stopped;
    return true;
}

} // namespace platform
