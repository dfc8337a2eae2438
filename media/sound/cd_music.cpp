// The game's music: CD tracks played, paused and resumed through the
// CD-audio device.
#include "media/sound/sound_system.h"

namespace Brask {

void CSoundSystem::OpenCdMusic() {
    CdDevice.Open(false);
    // Must follow the open, which resets the format to MSF; the play positions built below carry
    // the track in their low byte.
    CdDevice.SetTimeFormat(MCI_FORMAT_TMSF);
}

void CSoundSystem::PlayCdTrack(int n) {
    const std::uint32_t t = static_cast<std::uint32_t>(n + 1);
    // Asking for the track already playing does not restart it. Track numbers are n + 1, so 0
    // selects track 1.
    if (t == CdCurrentTrack && CdDevice.GetMode() == MCI_MODE_PLAY) return;
    CdCurrentTrack = t;
    if (Settings.cdVolume == 0) return;
    const std::uint32_t length = CdDevice.GetTrackLength(t);
    CdTrackByte = static_cast<std::uint8_t>(t);
    CdEndPosition = length << 8 | (t & 0xFF);
    // A failed play records 0, so the same track is tried again on the next request.
    CdCurrentTrack = CdDevice.Play(t & 0xFF, CdEndPosition, true) == 0 ? t : 0;
}

// Leaves CdCurrentTrack and CdEndPosition as they were, unlike PlayCdTrack.
void CSoundSystem::PlayCdTrackOnce(int n) {
    if (Settings.cdVolume == 0) return;
    const std::uint32_t t = static_cast<std::uint32_t>(n + 1);
    if (t == CdCurrentTrack && CdDevice.GetMode() == MCI_MODE_PLAY) return;
    const std::uint32_t length = CdDevice.GetTrackLength(t);
    CdDevice.Play(t & 0xFF, length << 8 | (t & 0xFF), true);
}

void CSoundSystem::StopCdMusic() {
    CdDevice.Stop();
    CdCurrentTrack = CD_NO_TRACK;
    CdPausedPosition = 0;
    CdResumeEnd = 0;
}

// Keeps the current track and any paused position, which StopCdMusic clears.
void CSoundSystem::StopCd() {
    CdDevice.Stop();
}

void CSoundSystem::PauseCdMusic() {
    if (Settings.cdVolume == 0 || CdDevice.GetMode() != MCI_MODE_PLAY) return;
    CdDevice.Pause();
    CdPausedPosition = CdDevice.GetPosition();
    CdResumeEnd = CdEndPosition;
}

void CSoundSystem::ResumeCdMusic() {
    if (Settings.cdVolume == 0 || CdDevice.GetMode() == MCI_MODE_PLAY) return;
    // Both are 0 when no pause is waiting to be resumed.
    if (CdPausedPosition == 0 && CdResumeEnd == 0) return;
    CdDevice.Play(CdPausedPosition, CdResumeEnd, true);
    CdPausedPosition = 0;
    CdResumeEnd = 0;
}

} // namespace Brask
