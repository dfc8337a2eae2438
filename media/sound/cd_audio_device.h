// The CD-audio device: MCI-style commands answered by the audio layer's
// track player (track N is "Music/Track%02d.wav" under the CD root).
#pragma once

#include <cstdint>
#include <string>

#include "platform/audio/cd_track_player.h"

namespace Brask {

// Commands.
constexpr std::uint32_t MCI_OPEN = 0x0803;
constexpr std::uint32_t MCI_CLOSE = 0x0804;
constexpr std::uint32_t MCI_PLAY = 0x0806;
constexpr std::uint32_t MCI_SEEK = 0x0807;
constexpr std::uint32_t MCI_STOP = 0x0808;
constexpr std::uint32_t MCI_PAUSE = 0x0809;
constexpr std::uint32_t MCI_INFO = 0x080A;
constexpr std::uint32_t MCI_GETDEVCAPS = 0x080B;
constexpr std::uint32_t MCI_SET = 0x080D;
constexpr std::uint32_t MCI_STATUS = 0x0814;

// Flags.
constexpr std::uint32_t MCI_NOTIFY = 0x1;
constexpr std::uint32_t MCI_WAIT = 0x2;
constexpr std::uint32_t MCI_FROM = 0x4;
constexpr std::uint32_t MCI_TO = 0x8;
constexpr std::uint32_t MCI_TRACK = 0x10;
constexpr std::uint32_t MCI_OPEN_SHAREABLE = 0x100;
constexpr std::uint32_t MCI_OPEN_TYPE_ID = 0x1000;
constexpr std::uint32_t MCI_OPEN_TYPE = 0x2000;
constexpr std::uint32_t MCI_STATUS_ITEM = 0x100;
constexpr std::uint32_t MCI_GETDEVCAPS_ITEM = 0x100;
constexpr std::uint32_t MCI_SET_DOOR_OPEN = 0x100;
constexpr std::uint32_t MCI_SET_DOOR_CLOSED = 0x200;
constexpr std::uint32_t MCI_SET_TIME_FORMAT = 0x400;
constexpr std::uint32_t MCI_SEEK_TO_START = 0x100;
constexpr std::uint32_t MCI_SEEK_TO_END = 0x200;

// Status items, modes, formats and the CD-audio type.
constexpr std::uint32_t MCI_STATUS_LENGTH = 1;
constexpr std::uint32_t MCI_STATUS_POSITION = 2;
constexpr std::uint32_t MCI_STATUS_NUMBER_OF_TRACKS = 3;
constexpr std::uint32_t MCI_STATUS_MODE = 4;
constexpr std::uint32_t MCI_STATUS_TIME_FORMAT = 6;
constexpr std::uint32_t MCI_STATUS_READY = 7;
constexpr std::uint32_t MCI_STATUS_CURRENT_TRACK = 8;
constexpr std::uint32_t MCI_CDA_STATUS_TYPE_TRACK = 0x4001;
constexpr std::uint32_t MCI_CDA_TRACK_AUDIO = 1088;
constexpr std::uint32_t MCI_MODE_NOT_READY = 524;
constexpr std::uint32_t MCI_MODE_STOP = 525;
constexpr std::uint32_t MCI_MODE_PLAY = 526;
constexpr std::uint32_t MCI_MODE_PAUSE = 529;
constexpr std::uint32_t MCI_MODE_OPEN = 530;
constexpr std::uint32_t MCI_FORMAT_MSF = 2;
constexpr std::uint32_t MCI_FORMAT_TMSF = 10;
constexpr std::uint32_t MCI_DEVTYPE_CD_AUDIO = 516;

// Errors.
constexpr std::uint32_t MCIERR_INVALID_DEVICE_ID = 257;
constexpr std::uint32_t MCIERR_UNRECOGNIZED_COMMAND = 261;
constexpr std::uint32_t MCIERR_UNSUPPORTED_FUNCTION = 274;
constexpr std::uint32_t MCIERR_DEVICE_NOT_READY = 276;
constexpr std::uint32_t MCIERR_OUTOFRANGE = 282;

// The parameter block of every command (the fields each one reads).
struct MciParams {
    std::uintptr_t callback = 0;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::uint32_t item = 0;
    std::uint32_t track = 0;
    std::uint32_t returnValue = 0;
    std::uint32_t timeFormat = 0;
    std::uint32_t deviceType = 0;
    const char* typeName = nullptr;
    std::uint32_t deviceId = 0;
    char* text = nullptr; // MCI_INFO
    std::uint32_t textSize = 0;
};

// TMSF: track in the low byte, then minutes, seconds and frames.
constexpr std::uint32_t MakeTmsf(std::uint32_t t, std::uint32_t m, std::uint32_t s, std::uint32_t f) {
    return (t & 0xFF) | (m & 0xFF) << 8 | (s & 0xFF) << 16 | (f & 0xFF) << 24;
}
// MSF: minutes in the low byte.
constexpr std::uint32_t MakeMsf(std::uint32_t m, std::uint32_t s, std::uint32_t f) {
    return (m & 0xFF) | (s & 0xFF) << 8 | (f & 0xFF) << 16;
}

// Sees every command sent (tests); nullptr for none.
using MciCommandHook = void (*)(std::uint32_t message, std::uint32_t flags);
void SetMciCommandHook(MciCommandHook hook);
// The track player behind the CD-audio device (the sound system gives it its session).
platform::CdTrackPlayer& CdPlayer();
// Closes the emulated device and forgets its state (tests).
void ResetCdEmulation();

class CMciDevice {
  public:
    CMciDevice() = default;
    CMciDevice(const CMciDevice&) = delete;
    CMciDevice& operator=(const CMciDevice&) = delete;

    virtual std::uint32_t OpenByTypeName(const char* typeName, bool shareable);
    virtual std::uint32_t OpenByTypeId(std::uint32_t typeId, bool shareable);
    virtual std::uint32_t Close();
    // The value, 0 on error.
    virtual std::uint32_t GetStatus(std::uint32_t item);
    virtual std::uint32_t GetMode();
    virtual std::uint32_t GetInfo(std::uint32_t flags, char* buffer, std::uint32_t size);

    // 0, or the error, kept and shown with report errors on.
    std::uint32_t SendCommand(std::uint32_t message, std::uint32_t flags, MciParams* params);
    std::uint32_t GetDevCaps(std::uint32_t item, bool itemFlag);
    // Closes every device; a failure is always shown.
    std::uint32_t CloseAll();

    std::uint32_t DeviceId() const { return m_deviceId; }
    std::uintptr_t CallbackWindow() const { return m_callbackWindow; }
    void SetCallbackWindow(std::uintptr_t window) { m_callbackWindow = window; }
    std::uint32_t LastError() const { return m_lastError; }
    void SetReportErrors(bool report) { m_reportErrors = report; }

  protected:
    void ShowError(std::uint32_t error) const;

    std::uint32_t m_deviceId = 0;
    std::uintptr_t m_callbackWindow = 0;
    std::uint32_t m_lastError = 0;
    bool m_reportErrors = false;
};

class CCdAudioDevice : public CMciDevice {
  public:
    // Opens the device and finds the drive root.
    std::uint32_t Open(bool shareable);
    // The CD root folder with a trailing '/'; empty when it does not exist.
    const std::string& DriveRoot() const { return m_driveRoot; }

    std::uint32_t SetTimeFormat(std::uint32_t format);
    std::uint32_t GetTimeFormat() { return GetStatus(MCI_STATUS_TIME_FORMAT); }
    std::uint32_t Play(std::uint32_t from, std::uint32_t to, bool notify);
    std::uint32_t PlayTrack(std::uint32_t track, bool notify);
    std::uint32_t Stop();
    std::uint32_t Pause();
    std::uint32_t Seek(std::uint32_t to, std::uint32_t flags, bool notify);
    std::uint32_t SeekTo(std::uint32_t to, bool notify) { return Seek(to, MCI_TO, notify); }
    std::uint32_t SeekToStart(bool notify) { return Seek(0, MCI_SEEK_TO_START, notify); }
    std::uint32_t SeekToEnd(bool notify) { return Seek(0, MCI_SEEK_TO_END, notify); }
    std::uint32_t SetDoor(bool open);
    std::uint32_t GetTrackStatus(std::uint32_t track, std::uint32_t item);
    std::uint32_t GetTrackLength(std::uint32_t track) { return GetTrackStatus(track, MCI_STATUS_LENGTH); }
    std::uint32_t GetTrackPosition(std::uint32_t track) { return GetTrackStatus(track, MCI_STATUS_POSITION); }
    std::uint32_t GetTrackType(std::uint32_t track) {
        return GetTrackStatus(track, MCI_CDA_STATUS_TYPE_TRACK);
    }
    std::uint32_t GetLength() { return GetStatus(MCI_STATUS_LENGTH); }
    std::uint32_t GetPosition() { return GetStatus(MCI_STATUS_POSITION); }
    std::uint32_t GetTrackCount() { return GetStatus(MCI_STATUS_NUMBER_OF_TRACKS); }
    std::uint32_t GetCurrentTrack() { return GetStatus(MCI_STATUS_CURRENT_TRACK); }
    bool IsReady() { return GetStatus(MCI_STATUS_READY) != 0; }
    bool IsDoorOpen() { return GetMode() == MCI_MODE_OPEN; }

  private:
    std::string m_driveRoot;
    std::uint8_t m_defaultDrive = 0;
};

} // namespace Brask
