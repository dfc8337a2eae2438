/*
 * Presents the audio layer's gains as a mixer device with one speakers destination and three
 * source lines. CMixerDevice::Open builds a CMixerLine for each, and its volume methods pick a
 * line by kind and pass on a percentage, which the line converts to a raw value and writes as a
 * gain. Raw values are cached per line id and shared by all line objects. The device count is
 * probed once and kept until it is reset.
 */
#include "media/sound/mixer_device.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_session.h"

namespace Brask {

namespace {

struct EmulatedLine {
    const char* name;
    const char* shortName;
    std::uint32_t componentType;
    platform::AudioLine gain;
};

// Line ids: 0 the speakers destination, 1.. its sources.
constexpr EmulatedLine SPEAKERS = {"Speakers", "Master", MIXER_DST_SPEAKERS, platform::AudioLine::Master};
constexpr std::array<EmulatedLine, 3> SOURCES = {{
    {"Wave", "Wave", MIXER_SRC_WAVEOUT, platform::AudioLine::Wave},
    {"Synthesizer", "Synth", MIXER_SRC_SYNTHESIZER, platform::AudioLine::Synth},
    {"CD Audio", "CD", MIXER_SRC_COMPACTDISC, platform::AudioLine::Cd},
}};
constexpr std::uint32_t CONTROL_MAX = 65535;

const EmulatedLine& LineById(std::uint32_t id) {
    return id == 0 ? SPEAKERS : SOURCES[id - 1];
}

// -1 means not probed yet.
int g_deviceCount = -1;
std::array<std::uint32_t, 1 + SOURCES.size()> g_raw{};
std::array<bool, 1 + SOURCES.size()> g_rawRead{};

// Reads the gain on first use and then answers from the cache, so a gain changed elsewhere is not
// noticed until ResetMixerDeviceCount. The id must be 0 to 3, as nothing is checked here.
std::uint32_t& RawOf(std::uint32_t id) {
    if (!g_rawRead[id]) {
        g_raw[id] =
            static_cast<std::uint32_t>(std::lround(platform::AudioLineGain(LineById(id).gain) * CONTROL_MAX));
        g_rawRead[id] = true;
    }
    return g_raw[id];
}

void WriteRaw(std::uint32_t id, std::uint32_t raw) {
    // Going through RawOf also marks the entry as read, so a later read cannot replace the new
    // value with one rounded from the gain.
    RawOf(id) = raw;
    platform::SetAudioLineGain(LineById(id).gain, static_cast<float>(raw) / CONTROL_MAX);
}

} // namespace

int MixerDeviceCount() {
    if (g_deviceCount < 0) {
        // A device exists when an output session can be opened.
        std::shared_ptr<platform::AudioSession> probe = platform::AudioSession::Open({});
        g_deviceCount = probe ? 1 : 0;
        if (probe) probe->Close();
    }
    return g_deviceCount;
}

void ResetMixerDeviceCount() {
    g_deviceCount = -1;
    // The cached volumes go too, so the next access reads the gains afresh.
    g_rawRead.fill(false);
}

std::uint32_t EmulatedControlValue(std::uint32_t lineId) {
    return lineId < g_raw.size() ? RawOf(lineId) : 0;
}

// --- CMixerLine ---------------------------------------------------------------------------------

CMixerLine::CMixerLine(int mixerId, int destination, int source, bool restore, bool speakersDestination)
    : m_source(source >= 0), m_restore(restore) {
    // Only destination 0 of an existing device has lines; for others the constructor returns
    // before m_hasVolume is set.
    if (mixerId < 0 || mixerId >= MixerDeviceCount() || destination != 0) return;
    if (source >= static_cast<int>(SOURCES.size())) return;
    m_lineId = static_cast<std::uint32_t>(source + 1);
    const EmulatedLine& line = LineById(m_lineId);
    m_componentType = line.componentType;
    m_name = line.name;
    m_shortName = line.shortName;
    m_connections = m_source ? 0 : static_cast<int>(SOURCES.size());
    // CD is tested first, so a line with "CD" in either name counts as CD whatever its component
    // type.
    if (m_componentType == MIXER_SRC_COMPACTDISC || m_shortName.find("CD") != std::string::npos ||
        m_name.find("CD") != std::string::npos)
        m_cd = true;
    else if (m_componentType == MIXER_SRC_SYNTHESIZER)
        m_synth = true;
    else if (m_componentType == MIXER_SRC_WAVEOUT)
        m_waveOut = true;
    m_hasVolume = true;
    m_minimum = 0;
    m_maximum = CONTROL_MAX;
    // A source takes the answer from its destination, passed in by CMixerDevice::Open; a
    // destination decides by its own type.
    m_speakers = m_source ? speakersDestination : m_componentType == MIXER_DST_SPEAKERS;
    // Taken before this object changes anything, as the destructor writes it back.
    if (m_restore) m_saved = RawOf(m_lineId);
}

CMixerLine::~CMixerLine() {
    if (m_restore && m_hasVolume) WriteRaw(m_lineId, m_saved);
}

std::uint32_t CMixerLine::PercentToRaw(int percent, std::uint32_t minimum, std::uint32_t maximum) {
    percent = std::clamp(percent, 0, 100);
    // Rounds up: 50 percent of 0 to 65535 is 32767.5, stored as 32768.
    return minimum + static_cast<std::uint32_t>(std::ceil((maximum - minimum) * 0.01 * percent));
}

int CMixerLine::RawToPercent(std::uint32_t raw, std::uint32_t minimum, std::uint32_t maximum) {
    // The step is truncated, 655 for 0 to 65535, so 32768 reads back as 50 and 65535 as 100.
    const std::uint32_t step = static_cast<std::uint32_t>((maximum - minimum) * 0.01);
    // A range below 100 has no percent steps.
    if (step == 0) return 0;
    return static_cast<int>((raw - minimum) / step);
}

void CMixerLine::SetVolumePercent(int percent) {
    if (!m_hasVolume) return;
    WriteRaw(m_lineId, PercentToRaw(percent, m_minimum, m_maximum));
}

int CMixerLine::GetVolumePercent() const {
    if (!m_hasVolume) return 0;
    return RawToPercent(RawOf(m_lineId), m_minimum, m_maximum);
}

// --- CMixerDevice -------------------------------------------------------------------------------

CMixerDevice::CMixerDevice(int mixerId, bool restore) {
    MixerDeviceCount();
    Open(mixerId, restore);
}

// Dropping a line puts its saved volume back when restore was asked for, sources first and the
// master last.
CMixerDevice::~CMixerDevice() {
    for (auto& sources : m_sourceLines)
        for (auto& line : sources)
            line.reset();
    for (auto& line : m_destinationLines)
        line.reset();
}

int CMixerDevice::Open(int mixerId, bool restore) {
    if (m_mixerId != -1 || mixerId > MixerDeviceCount() + 1) return 0;
    // Stored before the device check, so an id other than -1 blocks a second Open even if this one
    // fails.
    m_mixerId = mixerId;
    m_restore = restore;
    // The capabilities and the open fail for a device the machine lacks.
    if (mixerId < 0 || mixerId >= MixerDeviceCount()) return 0;
    m_name = "Brask mixer";
    m_versionMajor = 1;
    m_versionMinor = 0;
    m_opened = true;
    m_destinations = 1;
    for (int i = 0; i < m_destinations; ++i) {
        m_destinationLines[i] = std::make_unique<CMixerLine>(mixerId, i, -1, restore, false);
        const CMixerLine& destination = *m_destinationLines[i];
        // Capped so that j stays within the fixed source array.
        const int connections = std::min(destination.Connections(), MIXER_MAX_SOURCES);
        for (int j = 0; j < connections; ++j) {
            m_sourceLines[i][j] =
                std::make_unique<CMixerLine>(mixerId, i, j, restore, destination.IsSpeakers());
            if (m_sourceLines[i][j]->IsCd() && m_sourceLines[i][j]->IsSpeakers()) ++m_cdLines;
        }
    }
    return 1;
}

CMixerLine* CMixerDevice::MasterLine() const {
    for (const auto& line : m_destinationLines)
        if (line && line->IsSpeakers() && line->HasVolume()) return line.get();
    return nullptr;
}

// Finds the index-th speakers line with a volume for which the given test holds, counting from 0.
CMixerLine* CMixerDevice::SourceLine(bool (CMixerLine::*flag)() const, int index) const {
    for (const auto& sources : m_sourceLines)
        for (const auto& line : sources)
            if (line && (line.get()->*flag)() && line->IsSpeakers() && line->HasVolume() && index-- == 0)
                return line.get();
    return nullptr;
}

// Like the other setters, does nothing when there is no such line.
void CMixerDevice::SetMasterVolume(int percent) {
    if (CMixerLine* line = MasterLine()) line->SetVolumePercent(percent);
}

void CMixerDevice::SetWaveVolume(int percent) {
    if (CMixerLine* line = SourceLine(&CMixerLine::IsWaveOut, 0)) line->SetVolumePercent(percent);
}

void CMixerDevice::SetSynthVolume(int percent) {
    if (CMixerLine* line = SourceLine(&CMixerLine::IsSynthesizer, 0)) line->SetVolumePercent(percent);
}

void CMixerDevice::SetCdVolume(int index, int percent) {
    if (CMixerLine* line = SourceLine(&CMixerLine::IsCd, index)) line->SetVolumePercent(percent);
}

// -1 means no such line, as opposed to 0 for a silent one; the other getters do the same.
int CMixerDevice::GetMasterVolume() const {
    const CMixerLine* line = MasterLine();
    return line ? line->GetVolumePercent() : -1;
}

int CMixerDevice::GetWaveVolume() const {
    const CMixerLine* line = SourceLine(&CMixerLine::IsWaveOut, 0);
    return line ? line->GetVolumePercent() : -1;
}

int CMixerDevice::GetSynthVolume() const {
    const CMixerLine* line = SourceLine(&CMixerLine::IsSynthesizer, 0);
    return line ? line->GetVolumePercent() : -1;
}

int CMixerDevice::GetCdVolume(int index) const {
    const CMixerLine* line = SourceLine(&CMixerLine::IsCd, index);
    return line ? line->GetVolumePercent() : -1;
}

} // namespace Brask
