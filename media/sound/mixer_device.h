// The system mixer: its destination and source lines and their volume
// controls. One emulated device whose lines are the audio layer's line
// gains: a speakers destination (master) with wave, synthesizer and CD
// sources. The system's own mixer is never touched.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Brask {

// Component types of the lines.
enum MixerComponent : std::uint32_t {
    MIXER_DST_SPEAKERS = 4,
    MIXER_SRC_SYNTHESIZER = 0x1004,
    MIXER_SRC_COMPACTDISC = 0x1005,
    MIXER_SRC_WAVEOUT = 0x1008,
};

constexpr int MIXER_MAX_DESTINATIONS = 20;
constexpr int MIXER_MAX_SOURCES = 30;

// Mixer devices of the machine: 1 when an audio output can be opened, else 0.
// Read once; ResetMixerDeviceCount makes the next read look again (tests).
int MixerDeviceCount();
void ResetMixerDeviceCount();

// The raw value of an emulated volume control (0..65535), process-wide.
std::uint32_t EmulatedControlValue(std::uint32_t lineId);

class CMixerLine {
  public:
    // A destination (source -1) or the source of a destination; a line the
    // device does not have stays without flags and without a volume.
    CMixerLine(int mixerId, int destination, int source, bool restore, bool speakersDestination);
    virtual ~CMixerLine();
    CMixerLine(const CMixerLine&) = delete;
    CMixerLine& operator=(const CMixerLine&) = delete;

    // Clamped to 0..100; nothing without a volume control.
    void SetVolumePercent(int percent);
    // 0 without a volume control.
    int GetVolumePercent() const;

    bool IsSource() const { return m_source; }
    bool IsCd() const { return m_cd; }
    bool HasVolume() const { return m_hasVolume; }
    bool IsSpeakers() const { return m_speakers; }
    bool IsSynthesizer() const { return m_synth; }
    bool IsWaveOut() const { return m_waveOut; }
    int Connections() const { return m_connections; }
    std::uint32_t ComponentType() const { return m_componentType; }
    const std::string& Name() const { return m_name; }
    std::uint32_t MinimumValue() const { return m_minimum; }
    std::uint32_t MaximumValue() const { return m_maximum; }

    // The conversions of a control range.
    static std::uint32_t PercentToRaw(int percent, std::uint32_t minimum, std::uint32_t maximum);
    static int RawToPercent(std::uint32_t raw, std::uint32_t minimum, std::uint32_t maximum);

  private:
    bool m_source = false;
    bool m_cd = false;
    bool m_hasVolume = false;
    bool m_speakers = false;
    bool m_synth = false;
    bool m_waveOut = false;
    bool m_restore = false;
    std::uint32_t m_componentType = 0;
    std::uint32_t m_lineId = 0;
    int m_connections = 0;
    std::string m_name;
    std::string m_shortName;
    std::uint32_t m_minimum = 0;
    std::uint32_t m_maximum = 0;
    std::uint32_t m_saved = 0;
};

class CMixerDevice {
  public:
    CMixerDevice(int mixerId, bool restore);
    virtual ~CMixerDevice();
    CMixerDevice(const CMixerDevice&) = delete;
    CMixerDevice& operator=(const CMixerDevice&) = delete;

    // 1 when set up; 0 when already set up, the id is out of range or the
    // device cannot be opened (it then has no lines).
    int Open(int mixerId, bool restore);

    int GetCdLineCount() const { return m_cdLines; }
    void SetMasterVolume(int percent);
    void SetWaveVolume(int percent);
    void SetSynthVolume(int percent);
    void SetCdVolume(int index, int percent);
    // Percent of the same lines; -1 when there is none.
    int GetMasterVolume() const;
    int GetWaveVolume() const;
    int GetSynthVolume() const;
    int GetCdVolume(int index) const;

    const std::string& GetName() const { return m_name; }
    int GetVersionMajor() const { return m_versionMajor; }
    int GetVersionMinor() const { return m_versionMinor; }
    int GetDestinationCount() const { return m_mixerId < 0 ? -1 : m_destinations; }

  private:
    CMixerLine* MasterLine() const;
    CMixerLine* SourceLine(bool (CMixerLine::*flag)() const, int index) const;

    int m_destinations = 0;
    int m_mixerId = -1;
    bool m_opened = false;
    bool m_restore = false;
    std::string m_name;
    int m_versionMajor = 0;
    int m_versionMinor = 0;
    std::array<std::unique_ptr<CMixerLine>, MIXER_MAX_DESTINATIONS> m_destinationLines;
    std::array<std::array<std::unique_ptr<CMixerLine>, MIXER_MAX_SOURCES>, MIXER_MAX_DESTINATIONS>
        m_sourceLines;
    int m_cdLines = 0;
};

} // namespace Brask
