/*
 * Answers MCI-style commands from a track player instead of a real drive. The methods of
 * CMciDevice and CCdAudioDevice go through SendCommand to Execute, with parameters and results in
 * an MciParams block; Execute checks the device id and the disc, then acts on one drive state
 * shared by the whole process. Positions travel as packed words whose layout follows the drive's
 * time format, and Encode and Decode turn them from and into a track and frame. A device must be
 * opened before other commands work, and a time format or seek set through one object also affects
 * the others.
 */
#include "media/sound/cd_audio_device.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>

#include "engine/core/path_utils.h"
#include "platform/system/file_system.h"
#include "platform/system/message_box.h"

namespace Brask {

namespace {

using platform::CD_FRAMES_PER_SECOND;
using platform::CdMode;
using platform::CdPosition;

// The one id handed out on open. Execute refuses other ids, apart from an open or a close sent to
// ALL_DEVICES.
constexpr std::uint32_t CD_DEVICE_ID = 1;
constexpr std::uint32_t ALL_DEVICES = 0xFFFFFFFF;
constexpr std::uint32_t MCIERR_INVALID_DEVICE_NAME = 263;
constexpr std::uint32_t MCIERR_BAD_TIME_FORMAT = 293;
constexpr std::uint32_t FORMAT_MILLISECONDS = 0;
constexpr std::uint32_t FRAMES_PER_MINUTE = 60 * CD_FRAMES_PER_SECOND;

// The emulated drive.
struct CdEmulation {
    platform::CdTrackPlayer player;
    bool open = false;
    // Applies to positions only: Status reports lengths as MSF whatever is set here. Each open
    // puts it back to MSF.
    std::uint32_t timeFormat = MCI_FORMAT_MSF;
    std::optional<CdPosition> seek; // where a stopped device stands after a seek
};

// Built on first use and shared by every device object, so opening or closing through one of them
// changes what the others see.
CdEmulation& Drive() {
    static CdEmulation drive;
    return drive;
}

MciCommandHook g_hook = nullptr;

std::uint32_t TotalFrames() {
    std::uint32_t total = 0;
    for (std::uint32_t t = 1; t <= Drive().player.TrackCount(); ++t)
        total += Drive().player.TrackLength(t);
    return total;
}

// Splits a frame count into minutes, seconds and frames. With 75 frames a second, 10000 frames are
// 2 minutes, 13 seconds and 25 frames, packed as 0x190D02.
std::uint32_t Msf(std::uint32_t frames) {
    return MakeMsf(frames / FRAMES_PER_MINUTE, frames / CD_FRAMES_PER_SECOND % 60,
                   frames % CD_FRAMES_PER_SECOND);
}

// The reverse of Msf: 0x190D02 gives (2 * 60 + 13) * 75 + 25 = 10000 at 75 frames a second. Bits
// above the low 24 are ignored.
std::uint32_t FramesOfMsf(std::uint32_t word) {
    return ((word & 0xFF) * 60 + (word >> 8 & 0xFF)) * CD_FRAMES_PER_SECOND + (word >> 16 & 0xFF);
}

// A position in the current time format.
std::uint32_t Encode(const CdPosition& p) {
    CdEmulation& d = Drive();
    // TMSF counts from the start of the track, so the lengths of earlier tracks are added only for
    // the other two formats.
    if (d.timeFormat == MCI_FORMAT_TMSF)
        return MakeTmsf(p.track, p.frame / FRAMES_PER_MINUTE, p.frame / CD_FRAMES_PER_SECOND % 60,
                        p.frame % CD_FRAMES_PER_SECOND);
    std::uint32_t absolute = p.frame;
    for (std::uint32_t t = 1; t < p.track; ++t)
        absolute += d.player.TrackLength(t);
    if (d.timeFormat == MCI_FORMAT_MSF) return Msf(absolute);
    return absolute * 1000 / CD_FRAMES_PER_SECOND;
}

// Turns a word in the current time format into a track and frame. TMSF names the track itself and
// is not range-checked here; MSF and milliseconds count from the start of the disc and have to be
// walked through the tracks.
CdPosition Decode(std::uint32_t word) {
    CdEmulation& d = Drive();
    if (d.timeFormat == MCI_FORMAT_TMSF) return {word & 0xFF, FramesOfMsf(word >> 8)};
    std::uint32_t absolute =
        d.timeFormat == MCI_FORMAT_MSF ? FramesOfMsf(word) : word * CD_FRAMES_PER_SECOND / 1000;
    const std::uint32_t count = d.player.TrackCount();
    for (std::uint32_t t = 1; t <= count; ++t) {
        const std::uint32_t length = d.player.TrackLength(t);
        // A position equal to a track's length belongs to the next track. With tracks of 1000 and
        // 2000 frames, 1500 becomes track 2, frame 500, while 5000 runs past the end and is held
        // at track 2, frame 2000.
        if (absolute < length || t == count) return {t, std::min(absolute, length)};
        absolute -= length;
    }
    // Reached only with no tracks; Execute turns an empty disc away before it decodes anything.
    return {1, 0};
}

CdPosition DiscEnd() {
    const std::uint32_t count = Drive().player.TrackCount();
    return {count, Drive().player.TrackLength(count)};
}

CdPosition CurrentPosition() {
    CdEmulation& d = Drive();
    // The player does not know about seeks, so the remembered target stands in for its position,
    // but only while it is stopped.
    if (d.seek && d.player.Mode() == CdMode::Stopped) return *d.seek;
    return d.player.Position();
}

std::uint32_t ModeWord() {
    switch (Drive().player.Mode()) {
    case CdMode::NotReady:
        return MCI_MODE_NOT_READY;
    case CdMode::Playing:
        return MCI_MODE_PLAY;
    case CdMode::Paused:
        return MCI_MODE_PAUSE;
    case CdMode::Stopped:
        break;
    }
    return MCI_MODE_STOP;
}

// Answers MCI_STATUS. The comma expressions store the value in the block and then return 0 for
// success.
std::uint32_t Status(std::uint32_t flags, MciParams& p) {
    CdEmulation& d = Drive();
    if (!(flags & MCI_STATUS_ITEM)) return MCIERR_UNSUPPORTED_FUNCTION;
    // Mode, readiness and time format are answered before the track count is checked, so they can
    // be queried with an empty disc.
    if (p.item == MCI_STATUS_MODE) return p.returnValue = ModeWord(), 0;
    if (p.item == MCI_STATUS_READY) return p.returnValue = d.player.TrackCount() > 0, 0;
    if (p.item == MCI_STATUS_TIME_FORMAT) return p.returnValue = d.timeFormat, 0;
    if (d.player.TrackCount() == 0) return MCIERR_DEVICE_NOT_READY;
    if (flags & MCI_TRACK) {
        if (p.track < 1 || p.track > d.player.TrackCount()) return MCIERR_OUTOFRANGE;
        switch (p.item) {
        case MCI_STATUS_LENGTH:
            // Always MSF, even when the time format is TMSF or milliseconds. PlayTrack and the CD
            // music code shift this word left by 8 to build a TMSF end position, so changing the
            // layout would break them.
            return p.returnValue = Msf(d.player.TrackLength(p.track)), 0;
        case MCI_STATUS_POSITION:
            // Under TMSF this is just the track number, as minutes, seconds and frames are 0.
            return p.returnValue = Encode({p.track, 0}), 0;
        case MCI_CDA_STATUS_TYPE_TRACK:
            return p.returnValue = MCI_CDA_TRACK_AUDIO, 0;
        default:
            return MCIERR_UNSUPPORTED_FUNCTION;
        }
    }
    switch (p.item) {
    case MCI_STATUS_LENGTH:
        return p.returnValue = Msf(TotalFrames()), 0;
    case MCI_STATUS_POSITION:
        return p.returnValue = Encode(CurrentPosition()), 0;
    case MCI_STATUS_NUMBER_OF_TRACKS:
        return p.returnValue = d.player.TrackCount(), 0;
    case MCI_STATUS_CURRENT_TRACK:
        return p.returnValue = CurrentPosition().track, 0;
    default:
        return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

// Unknown items succeed with the value 0 rather than failing.
std::uint32_t DevCaps(MciParams& p) {
    switch (p.item) {
    case 2: // has audio
    case 8: // can play
        p.returnValue = 1;
        break;
    case 4: // device type
        p.returnValue = MCI_DEVTYPE_CD_AUDIO;
        break;
    default:
        p.returnValue = 0;
    }
    return 0;
}

// Runs one command and returns 0 or an error. The order of the checks matters: open and close-all
// come before the id check, commands that need no disc come next, and the ones that move the disc
// come last.
std::uint32_t Execute(std::uint32_t deviceId, std::uint32_t message, std::uint32_t flags, MciParams& p) {
    CdEmulation& d = Drive();
    if (message == MCI_OPEN) {
        // A type id flag selects the comparison by number; otherwise the name must be given and
        // match without regard to case.
        const bool cd = (flags & MCI_OPEN_TYPE_ID)
                            ? p.deviceType == MCI_DEVTYPE_CD_AUDIO
                            : p.typeName && Zarngen::EqualsNoCase(p.typeName, "cdaudio");
        if (!(flags & MCI_OPEN_TYPE) || !cd) return MCIERR_INVALID_DEVICE_NAME;
        // Opening looks for the tracks again and drops the previous format and seek, so callers
        // must set their time format after each open.
        d.player.Rescan();
        d.open = true;
        d.timeFormat = MCI_FORMAT_MSF;
        d.seek.reset();
        p.deviceId = CD_DEVICE_ID;
        return 0;
    }
    // Tested before the id check, so closing everything succeeds even when nothing is open.
    if (message == MCI_CLOSE && deviceId == ALL_DEVICES) {
        if (d.open) d.player.Stop();
        d.open = false;
        return 0;
    }
    if (deviceId != CD_DEVICE_ID || !d.open) return MCIERR_INVALID_DEVICE_ID;
    switch (message) {
    case MCI_CLOSE:
        d.player.Stop();
        d.open = false;
        return 0;
    case MCI_STATUS:
        return Status(flags, p);
    case MCI_GETDEVCAPS:
        return DevCaps(p);
    case MCI_INFO:
        if (p.text && p.textSize) {
            // Copies at most textSize - 1 characters and always terminates: a size of 3 yields
            // "CD". A null buffer or zero size is left alone and still succeeds.
            std::strncpy(p.text, "CD Audio", p.textSize - 1);
            p.text[p.textSize - 1] = 0;
        }
        return 0;
    case MCI_SET:
        if (flags & MCI_SET_TIME_FORMAT) {
            if (p.timeFormat != MCI_FORMAT_TMSF && p.timeFormat != MCI_FORMAT_MSF &&
                p.timeFormat != FORMAT_MILLISECONDS)
                return MCIERR_BAD_TIME_FORMAT;
            // Stored only after the check, so a refused format leaves the current one in force.
            d.timeFormat = p.timeFormat;
        }
        return 0; // the door: nothing moves
    default:
        break;
    }
    // From here on a disc is needed. An unknown command on an empty disc therefore reports not
    // ready, not unrecognized.
    if (d.player.TrackCount() == 0) return MCIERR_DEVICE_NOT_READY;
    switch (message) {
    case MCI_PLAY: {
        // Without MCI_FROM, play starts from the last seek target or the player's position;
        // without MCI_TO it runs to the end of the last track.
        const CdPosition from = (flags & MCI_FROM) ? Decode(p.from) : CurrentPosition();
        const CdPosition to = (flags & MCI_TO) ? Decode(p.to) : DiscEnd();
        // Cleared only after CurrentPosition has used it, otherwise a play following a seek would
        // lose its starting point.
        d.seek.reset();
        return d.player.Play(from, to) ? 0 : MCIERR_OUTOFRANGE;
    }
    case MCI_STOP:
        d.player.Stop();
        return 0;
    case MCI_PAUSE:
        d.player.Pause();
        return 0;
    case MCI_SEEK:
        // Stopped first, because CurrentPosition honours the seek target only in a stopped drive.
        d.player.Stop();
        // Start wins over end, and with neither flag the target is p.to in the current time
        // format, whether or not MCI_TO is set.
        d.seek = (flags & MCI_SEEK_TO_START) ? CdPosition{1, 0}
                 : (flags & MCI_SEEK_TO_END) ? DiscEnd()
                                             : Decode(p.to);
        return 0;
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

// Returns nullptr for an error without a text, which ShowError replaces with a general one.
const char* ErrorText(std::uint32_t error) {
    switch (error) {
    case MCIERR_INVALID_DEVICE_ID:
        return "Invalid device id. Use the id given to the device when the device was opened.";
    case MCIERR_UNRECOGNIZED_COMMAND:
        return "The driver cannot recognize the specified command.";
    case MCIERR_INVALID_DEVICE_NAME:
        return "The specified device is not open or is not recognized.";
    case MCIERR_UNSUPPORTED_FUNCTION:
        return "The device cannot carry out the specified command.";
    case MCIERR_DEVICE_NOT_READY:
        return "The device is not ready.";
    case MCIERR_OUTOFRANGE:
        return "The specified parameter is out of range for the specified command.";
    case MCIERR_BAD_TIME_FORMAT:
        return "The specified value for the time format is invalid.";
    default:
        return nullptr;
    }
}

} // namespace

void SetMciCommandHook(MciCommandHook hook) {
    g_hook = hook;
}

platform::CdTrackPlayer& CdPlayer() {
    return Drive().player;
}

// Also detaches the player from its session, so one must be set again before sound can be
// expected. The command hook stays installed.
void ResetCdEmulation() {
    CdEmulation& d = Drive();
    d.player.Stop();
    d.player.SetSession(nullptr);
    d.player.Rescan();
    d.open = false;
    d.timeFormat = MCI_FORMAT_MSF;
    d.seek.reset();
}

// --- CMciDevice ---------------------------------------------------------------------------------

std::uint32_t CMciDevice::SendCommand(std::uint32_t message, std::uint32_t flags, MciParams* params) {
    // Called before the command runs, so the hook also sees commands that fail.
    if (g_hook) g_hook(message, flags);
    MciParams none;
    // Without a parameter block the command works on a blank one, and its results are dropped.
    const std::uint32_t error = Execute(m_deviceId, message, flags, params ? *params : none);
    if (error) {
        // Success does not clear the last error, so it may stem from an earlier command.
        m_lastError = error;
        if (m_reportErrors) ShowError(error);
    }
    return error;
}

void CMciDevice::ShowError(std::uint32_t error) const {
    const char* text = ErrorText(error);
    platform::Beep();
    platform::ShowMessageBox(text ? text : "Unknown Error", "MCI Error", platform::MessageBoxIcon::Warning);
}

std::uint32_t CMciDevice::OpenByTypeName(const char* typeName, bool shareable) {
    MciParams p;
    p.callback = m_callbackWindow;
    p.typeName = typeName;
    const std::uint32_t error =
        SendCommand(MCI_OPEN, MCI_OPEN_TYPE | MCI_WAIT | (shareable ? MCI_OPEN_SHAREABLE : 0), &p);
    // The id is taken over only on success; a failed open keeps the old one.
    if (!error) m_deviceId = p.deviceId;
    return error;
}

std::uint32_t CMciDevice::OpenByTypeId(std::uint32_t typeId, bool shareable) {
    MciParams p;
    p.callback = m_callbackWindow;
    p.deviceType = typeId;
    const std::uint32_t error = SendCommand(
        MCI_OPEN, MCI_OPEN_TYPE_ID | MCI_OPEN_TYPE | MCI_WAIT | (shareable ? MCI_OPEN_SHAREABLE : 0), &p);
    if (!error) m_deviceId = p.deviceId;
    return error;
}

std::uint32_t CMciDevice::Close() {
    MciParams p;
    p.callback = m_callbackWindow;
    const std::uint32_t error = SendCommand(MCI_CLOSE, 0, &p);
    if (!error) m_deviceId = 0;
    return error;
}

std::uint32_t CMciDevice::GetStatus(std::uint32_t item) {
    MciParams p;
    p.item = item;
    return SendCommand(MCI_STATUS, MCI_STATUS_ITEM, &p) ? 0 : p.returnValue;
}

// A failed query gives 0, which matches none of the mode constants, so comparisons with a mode
// simply come out false.
std::uint32_t CMciDevice::GetMode() {
    return GetStatus(MCI_STATUS_MODE);
}

std::uint32_t CMciDevice::GetInfo(std::uint32_t flags, char* buffer, std::uint32_t size) {
    MciParams p;
    p.text = buffer;
    p.textSize = size;
    return SendCommand(MCI_INFO, flags, &p);
}

std::uint32_t CMciDevice::GetDevCaps(std::uint32_t item, bool itemFlag) {
    MciParams p;
    p.item = item;
    SendCommand(MCI_GETDEVCAPS, itemFlag ? MCI_GETDEVCAPS_ITEM : 0, &p);
    // The error is not returned here; a failed command leaves the block's initial 0 as the answer.
    return p.returnValue;
}

std::uint32_t CMciDevice::CloseAll() {
    const std::uint32_t saved = m_deviceId;
    const bool report = m_reportErrors;
    // SendCommand uses the member id, so it is swapped for the duration of the call, as is the
    // report flag. Afterwards the id becomes 0, or the old one again if the close failed.
    m_deviceId = ALL_DEVICES;
    m_reportErrors = true;
    const std::uint32_t error = SendCommand(MCI_CLOSE, MCI_WAIT, nullptr);
    m_reportErrors = report;
    m_deviceId = error ? saved : 0;
    return error;
}

// --- CCdAudioDevice -----------------------------------------------------------------------------

std::uint32_t CCdAudioDevice::Open(bool shareable) {
    const std::uint32_t error = OpenByTypeId(MCI_DEVTYPE_CD_AUDIO, shareable);
    m_defaultDrive = 0;
    // With an error code the folder test reports false instead of throwing when the path cannot be
    // examined.
    std::error_code ec;
    const std::filesystem::path root = platform::RootFolder(platform::PathRoot::Cd);
    m_driveRoot = std::filesystem::is_directory(root, ec) ? root.string() : std::string();
    if (!m_driveRoot.empty() && m_driveRoot.back() != '/') m_driveRoot += '/';
    return error;
}

std::uint32_t CCdAudioDevice::SetTimeFormat(std::uint32_t format) {
    MciParams p;
    p.timeFormat = format;
    return SendCommand(MCI_SET, MCI_SET_TIME_FORMAT, &p);
}

std::uint32_t CCdAudioDevice::Play(std::uint32_t from, std::uint32_t to, bool notify) {
    MciParams p;
    p.callback = m_callbackWindow;
    p.from = from;
    p.to = to;
    return SendCommand(MCI_PLAY, MCI_FROM | MCI_TO | (notify ? MCI_NOTIFY : 0), &p);
}

// Plays one track from its start to its end, whatever time format the caller has set.
std::uint32_t CCdAudioDevice::PlayTrack(std::uint32_t track, bool notify) {
    const std::uint32_t old = GetTimeFormat();
    SetTimeFormat(MCI_FORMAT_TMSF);
    const std::uint32_t length = GetTrackLength(track);
    // The MSF length moved up one byte with the track below it is a TMSF end position: track 3
    // lasting 2:13:25 gives 0x190D0203. The start is the bare track number, meaning 0:00:00 in
    // that track.
    const std::uint32_t error = Play(track, length << 8 | track, notify);
    // Restored only after Play, which decodes both positions in the format then in force.
    SetTimeFormat(old);
    return error;
}

std::uint32_t CCdAudioDevice::Stop() {
    MciParams p;
    p.callback = m_callbackWindow;
    return SendCommand(MCI_STOP, 0, &p);
}

std::uint32_t CCdAudioDevice::Pause() {
    MciParams p;
    p.callback = m_callbackWindow;
    return SendCommand(MCI_PAUSE, 0, &p);
}

// For a plain target, the position must be in the current time format; the start and end flags
// ignore it.
std::uint32_t CCdAudioDevice::Seek(std::uint32_t to, std::uint32_t flags, bool notify) {
    MciParams p;
    p.callback = m_callbackWindow;
    p.to = to;
    return SendCommand(MCI_SEEK, flags | (notify ? MCI_NOTIFY : 0), &p);
}

std::uint32_t CCdAudioDevice::SetDoor(bool open) {
    return SendCommand(MCI_SET, open ? MCI_SET_DOOR_OPEN : MCI_SET_DOOR_CLOSED, nullptr);
}

// An error and a true value of 0 look the same to the caller; LastError keeps the code of the
// latest failure.
std::uint32_t CCdAudioDevice::GetTrackStatus(std::uint32_t track, std::uint32_t item) {
    MciParams p;
    p.item = item;
    p.track = track;
    return SendCommand(MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK, &p) ? 0 : p.returnValue;
}

} // namespace Brask
