// CD music from files: track N is "Music/Track%02d.wav" under the CD root,
// played through an audio session's music source (the CD line gain).
// Positions and lengths count CD frames of 1/75 s.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/audio/audio_wave.h"

namespace platform {

class AudioSession;

constexpr std::uint32_t CD_FRAMES_PER_SECOND = 75;
constexpr std::uint32_t MAX_CD_TRACKS = 99;

enum class CdMode { NotReady, Stopped, Playing, Paused };

// A place on the disc: a track (1-based) and a frame within it.
struct CdPosition {
    std::uint32_t track = 1;
    std::uint32_t frame = 0;
    bool operator==(const CdPosition&) const = default;
};

class CdTrackPlayer {
  public:
    CdTrackPlayer();
    ~CdTrackPlayer();
    CdTrackPlayer(const CdTrackPlayer&) = delete;
    CdTrackPlayer& operator=(const CdTrackPlayer&) = delete;

    // The session that plays the music (null: none; positions then stand).
    // A play in progress moves to the new session.
    void SetSession(std::shared_ptr<AudioSession> session);

    // Looks at the track files again (tracks added or removed).
    void Rescan();
    // The highest track number with a file; 0 when there is none.
    std::uint32_t TrackCount();
    // Length of a track in 1/75 s; 0 when it has no readable file.
    std::uint32_t TrackLength(std::uint32_t track);

    CdMode Mode();
    CdPosition Position();

    // Plays from one position up to another (the end of a track is
    // (track, TrackLength(track))). False when no track plays.
    bool Play(const CdPosition& from, const CdPosition& to);
    // Halts keeping the position; a later Play from Position() resumes.
    bool Pause();
    bool Stop();

  private:
    struct Track {
        bool scanned = false;
        std::shared_ptr<AudioWave> wave;
    };
    const std::shared_ptr<AudioWave>& LoadTrack(std::uint32_t track);
    void PushToSession();
    void ReadBack();

    std::shared_ptr<AudioSession> m_session;
    std::array<Track, MAX_CD_TRACKS + 1> m_tracks{};
    bool m_scanned = false;
    std::uint32_t m_count = 0;
    CdMode m_state = CdMode::Stopped;
    CdPosition m_position;
    CdPosition m_end;
    // What the session's music source plays: piece i is track m_pieceTracks[i].
    std::array<std::uint32_t, 8> m_pieceTracks{};
    std::uint32_t m_pieces = 0;
};

} // namespace platform
