/*
 * Runs sound playback: control calls change a shared mix state, and Render turns that state into
 * samples on the device's thread or, in manual time, on the caller's. The backend's lock keeps the
 * two apart. Play fills a channel's slot with the wave and callback; the play is later taken out
 * by Stop, Close or PumpEndCallbacks, which run the callback without holding the lock. Plays that
 * end by themselves are reported only through PumpEndCallbacks, so the owner has to call it
 * regularly.
 */
#include "platform/audio/audio_session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "platform/audio/audio_device.h"
#include "platform/audio/audio_stream_buffer.h"
#include "platform/system/backend.h"

namespace platform {

namespace {

std::mutex g_configMutex;
AudioTestConfig g_testConfig;

// Shared by all sessions and atomic, so a gain can be set without any session or lock; Render
// picks up the change at its next block.
std::atomic<float> g_lineGains[4] = {1.0f, 1.0f, 1.0f, 1.0f};

bool ValidRate(std::uint32_t rate) {
    return rate >= 8000 && rate <= 192000;
}

AudioDeviceId IdForName(const std::string& name, std::uint32_t index) {
    // FNV-1a of the name, then the list position: stable while the list is.
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    AudioDeviceId id{};
    for (int i = 0; i < 8; ++i)
        id[i] = static_cast<std::uint8_t>(hash >> (8 * i));
    // Adding 1 keeps these four bytes from all being zero, so a listed device cannot get the id
    // that means the default. The position also tells two devices of the same name apart.
    for (int i = 0; i < 4; ++i)
        id[8 + i] = static_cast<std::uint8_t>((index + 1) >> (8 * i));
    return id;
}

std::vector<std::string> OutputNames() {
    if (CurrentBackend() == Backend::Null) {
        std::lock_guard lock(g_configMutex);
        return g_testConfig.outputs;
    }
    return SdlOutputDeviceNames();
}

} // namespace

AudioLayerInfo GetAudioLayerInfo() {
    return {};
}

std::vector<AudioDeviceEntry> ListAudioDevices() {
    std::vector<AudioDeviceEntry> list;
    // The default device comes first, with the zero id that Open takes as no particular choice.
    list.push_back({AudioDeviceId{}, "Default audio device", ""});
    const std::vector<std::string> names = OutputNames();
    for (std::uint32_t i = 0; i < names.size(); ++i)
        list.push_back({IdForName(names[i], i), names[i], ""});
    return list;
}

void SetAudioTestConfig(const AudioTestConfig& config) {
    std::lock_guard lock(g_configMutex);
    g_testConfig = config;
}

void SetAudioLineGain(AudioLine line, float gain) {
    // NaN and infinity become 0, and finite values are limited, so 1.5 becomes 1.0.
    g_lineGains[static_cast<int>(line)].store(std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 0.0f);
}

float AudioLineGain(AudioLine line) {
    return g_lineGains[static_cast<int>(line)].load();
}

AudioSession::AudioSession() = default;

AudioSession::~AudioSession() {
    Close();
}

std::shared_ptr<AudioSession> AudioSession::Open(const AudioOpenParams& params) {
    if (!ValidRate(params.rate) || params.channels == 0 || params.channels > MAX_AUDIO_CHANNELS) {
        SetAudioError(AudioError::BadParameter, "audio session: rate or channel count out of range");
        return nullptr;
    }
    std::string deviceName;
    const AudioDeviceId zero{};
    // A zero id leaves the name empty, which the backend reads as its default device. Any other id
    // must still be in the current list; a device that has gone is an error, not a reason to use
    // the default.
    if (params.device != zero) {
        bool found = false;
        for (const AudioDeviceEntry& e : ListAudioDevices())
            if (e.id == params.device) {
                deviceName = e.description;
                found = true;
            }
        if (!found) {
            SetAudioError(AudioError::NoDevice, "audio session: the chosen output device is not present");
            return nullptr;
        }
    }
    std::shared_ptr<AudioSession> session(new AudioSession);
    session->m_state.rate = params.rate;
    session->m_channelCount = params.channels;
    session->m_reverb = std::make_unique<ReverbState>(params.rate);
    session->m_reverb->SetPreset(ReverbPresetFor(0));
    // The mix state only borrows this pointer; m_reverb owns the object and must outlive its use
    // in mixing.
    session->m_state.reverb = session->m_reverb.get();
    // Starting from the current gains means the first Render sees no change unless one is made in
    // between.
    session->m_state.masterGain = AudioLineGain(AudioLine::Master);
    session->m_state.waveGain = AudioLineGain(AudioLine::Wave);
    session->m_state.cdGain = AudioLineGain(AudioLine::Cd);

    bool noDevice = false;
    if (CurrentBackend() == Backend::Null) {
        // The lock covers reading the test setting, which another thread may replace.
        std::lock_guard lock(g_configMutex);
        noDevice = g_testConfig.noDevice;
        session->m_device = CreateNullAudioBackend();
    } else {
        session->m_device = CreateSdlAudioBackend();
    }
    std::string error;
    // The device gets a plain pointer to the session, so it must be closed before the session
    // goes; the destructor does that through Close.
    if (noDevice || !session->m_device->Open(params.rate, session->m_state.outputs, deviceName,
                                             &AudioSession::RenderThunk, session.get(), &error)) {
        // m_open is still false here, so the destructor's Close returns at once and never touches
        // the missing device.
        session->m_device.reset();
        SetAudioError(AudioError::NoDevice, error.empty() ? std::string("audio session: no audio device")
                                                          : "audio session: " + error);
        return nullptr;
    }
    session->m_deviceName = deviceName;
    session->m_open = true;
    session->m_active = true;
    // The backend opens paused. Letting it run comes last, once the session is fully set up.
    session->m_device->Pause(false);
    ClearAudioError();
    return session;
}

void AudioSession::Lock() const {
    if (m_device) m_device->Lock();
}

void AudioSession::Unlock() const {
    if (m_device) m_device->Unlock();
}

// Ends every play and detaches every stream. A second call returns at once, so calling it before
// the destructor is fine.
void AudioSession::Close() {
    if (!m_open) return;
    // The device must stop first, because the loops below change the mix state without a lock.
    m_device->Close();
    // Cleared before any callback runs, so a callback that tries to play again is refused by
    // CheckChannel and a nested Close returns.
    m_open = false;
    m_active = false;
    // The device thread is gone: the state is ours alone now.
    for (int ch = 0; ch < MAX_AUDIO_CHANNELS; ++ch) {
        // Each play still live gets its callback here, including one that has ended but was not
        // yet pumped. The local ending holds the wave until the callback is over.
        Ending ending;
        m_state.channels[ch].active = false;
        m_state.channels[ch].source = {};
        if (TakeEnding(ch, &ending)) Deliver(ending);
    }
    // The buffers belong to others and may outlive the session; a slot of -1 marks them as
    // detached.
    for (AudioStreamBuffer* stream : m_streams)
        if (stream) stream->m_slot = -1;
    m_streams.fill(nullptr);
    for (MixStream& st : m_state.streams)
        st = MixStream{};
    m_state.music = MixMusic{};
    // From here on Lock and Unlock do nothing, as there is no device.
    m_device.reset();
}

bool AudioSession::Activate(bool active) {
    if (!m_open) {
        SetAudioError(AudioError::NotOpen, "audio session closed");
        return false;
    }
    // Remembered so that SetSpeakerPlacement can restore the pause state on a reopened device and
    // AdvanceAudio knows to capture silence.
    m_active = active;
    m_device->Pause(!active);
    return true;
}

void AudioSession::RenderThunk(void* user, float* out, std::uint32_t frames) {
    static_cast<AudioSession*>(user)->Render(out, frames);
}

// Expects the device's lock to be held by whoever calls it, the backend or AdvanceAudio, and takes
// none itself.
void AudioSession::Render(float* out, std::uint32_t frames) {
    const auto start = std::chrono::steady_clock::now();
    const float master = AudioLineGain(AudioLine::Master), wave = AudioLineGain(AudioLine::Wave),
                cd = AudioLineGain(AudioLine::Cd);
    // Targets depend on the line gains, so they are worked out again only when a gain has changed
    // since the last block.
    if (master != m_state.masterGain || wave != m_state.waveGain || cd != m_state.cdGain) {
        m_state.masterGain = master;
        m_state.waveGain = wave;
        m_state.cdGain = cd;
        UpdateAllTargets(m_state, false);
    }
    MixFrames(m_state, out, frames);
    for (int i = 0; i < MAX_AUDIO_STREAMS; ++i) {
        MixStream& st = m_state.streams[i];
        if (!st.signalled || !m_streams[i]) continue;
        // Bit s stands for segment s: a mask of binary 101 sets events 0 and 2. The 64-bit one
        // keeps shifts above 31 valid.
        for (std::uint32_t s = 0; s < st.segments; ++s)
            if (st.signalled & (std::uint64_t{1} << s)) m_streams[i]->m_events[s]->Set();
        // Cleared so that the same bits do not set the events again at the next block.
        st.signalled = 0;
    }
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m_lastMixMs = spent * 1000.0;
    m_totalMixSeconds += spent;
}

// Accepts 0 up to one less than the count the session was opened with, which can be below
// MAX_AUDIO_CHANNELS. On refusal it sets the error, so callers just return.
bool AudioSession::CheckChannel(int channel) const {
    if (!m_open) {
        SetAudioError(AudioError::NotOpen, "audio session closed");
        return false;
    }
    if (channel < 0 || channel >= static_cast<int>(m_channelCount)) {
        SetAudioError(AudioError::BadParameter, "audio channel " + std::to_string(channel) + " out of range");
        return false;
    }
    return true;
}

// Takes the play out of its slot under the lock, or after the device is closed. Clearing live
// makes sure a play is handed out once, whether Stop or the pump gets there first.
bool AudioSession::TakeEnding(int channel, Ending* ending) {
    Slot& slot = m_slots[channel];
    if (!slot.live) return false;
    slot.live = false;
    *ending = {slot.callback, channel, std::move(slot.wave), slot.user};
    slot.wave.reset();
    slot.callback = nullptr;
    return true;
}

// Call it without the lock: the callback may call Play or Stop, which lock again, and the null
// backend's mutex cannot be locked twice by one thread. The wave pointer is held by the ending
// while the callback runs.
void AudioSession::Deliver(const Ending& ending) {
    if (ending.callback) ending.callback(ending.channel, ending.wave.get(), ending.user);
}

bool AudioSession::Play(int channel, std::shared_ptr<const AudioWave> wave, std::int32_t loops,
                        AudioEndCallback callback, std::uintptr_t user) {
    if (!CheckChannel(channel)) return false;
    if (!wave) {
        SetAudioError(AudioError::BadParameter, "no wave to play");
        return false;
    }
    // A play still in use on the channel ends first.
    Stop(channel);
    // Locked only now, after Stop has run the old play's callback.
    Lock();
    Slot& slot = m_slots[channel];
    StartChannel(m_state, channel, wave->Source(), slot.nextFrequency, loops);
    // A frequency set for the next play is used once; later plays start from 0 again.
    slot.nextFrequency = 0;
    slot.wave = std::move(wave);
    slot.callback = callback;
    slot.user = user;
    // Read after StartChannel so that it belongs to this play; PumpEndCallbacks compares it to
    // ignore the end of an older one.
    slot.generation = m_state.channels[channel].generation;
    slot.live = true;
    Unlock();
    return true;
}

bool AudioSession::Stop(int channel) {
    if (!CheckChannel(channel)) return false;
    Ending ending;
    Lock();
    MixChannel& c = m_state.channels[channel];
    c.active = false;
    // A natural end not yet pumped is dropped here, since this call reports the play itself.
    c.ended = false;
    c.paused = false;
    c.source = {};
    const bool had = TakeEnding(channel, &ending);
    Unlock();
    // Stopping an idle channel delivers nothing but still counts as success.
    if (had) Deliver(ending);
    return true;
}

void AudioSession::StopAll() {
    // m_open is tested on every turn because a callback run by Stop may close the session.
    for (int ch = 0; ch < static_cast<int>(m_channelCount) && m_open; ++ch)
        Stop(ch);
}

bool AudioSession::Pause(int channel) {
    if (!CheckChannel(channel)) return false;
    Lock();
    // An idle channel is not marked, so pausing it has no effect on a later play.
    if (m_state.channels[channel].active) m_state.channels[channel].paused = true;
    Unlock();
    return true;
}

bool AudioSession::Restart(int channel) {
    if (!CheckChannel(channel)) return false;
    Lock();
    m_state.channels[channel].paused = false;
    Unlock();
    return true;
}

void AudioSession::RestartAll() {
    if (!m_open) return;
    Lock();
    for (MixChannel& c : m_state.channels)
        c.paused = false;
    Unlock();
}

bool AudioSession::IsDone(int channel) const {
    // A bad channel or closed session counts as done, so code waiting for the end does not wait
    // forever.
    if (!CheckChannel(channel)) return true;
    Lock();
    // A paused play is still active and therefore not done.
    const bool done = !m_state.channels[channel].active;
    Unlock();
    return done;
}

bool AudioSession::SetVolume(int channel, std::uint32_t volume) {
    if (!CheckChannel(channel)) return false;
    Lock();
    // 32767 is full volume: 16384 gives about 0.5, and 40000 is limited to 1.0.
    m_state.channels[channel].volume = static_cast<float>(std::min<std::uint32_t>(volume, 32767)) / 32767.0f;
    UpdateChannelTargets(m_state, channel, false);
    Unlock();
    return true;
}

void AudioSession::SetVolumeAll(std::uint32_t volume) {
    for (int ch = 0; ch < static_cast<int>(m_channelCount) && m_open; ++ch)
        SetVolume(ch, volume);
}

// With NextPlay the value waits in the slot for the next Play. Otherwise it changes the running
// play, and on an idle channel it is ignored though the call returns true.
bool AudioSession::SetFrequency(int channel, std::uint32_t frequency, FrequencyWhen when) {
    if (!CheckChannel(channel)) return false;
    Lock();
    if (when == FrequencyWhen::NextPlay)
        m_slots[channel].nextFrequency = frequency;
    else if (m_state.channels[channel].active)
        SetChannelFrequency(m_state, channel, frequency);
    Unlock();
    return true;
}

std::uint32_t AudioSession::Frequency(int channel) const {
    // 0 doubles as the answer for a bad channel or a closed session.
    if (!CheckChannel(channel)) return 0;
    Lock();
    const std::uint32_t f = m_state.channels[channel].frequency;
    Unlock();
    return f;
}

bool AudioSession::SetPolar(int channel, float azimuth, float range, float elevation) {
    if (!CheckChannel(channel)) return false;
    Lock();
    MixChannel& c = m_state.channels[channel];
    // SetPolar and SetSource both write the placement, so the later call decides which position is
    // used.
    c.placement = MixPlacement::Polar;
    c.azimuth = azimuth;
    c.range = range;
    c.elevation = elevation;
    UpdateChannelTargets(m_state, channel, false);
    Unlock();
    return true;
}

bool AudioSession::SetSource(int channel, const AudioVec3& position) {
    if (!CheckChannel(channel)) return false;
    Lock();
    MixChannel& c = m_state.channels[channel];
    c.placement = MixPlacement::Source;
    c.sourcePosition = position;
    UpdateChannelTargets(m_state, channel, false);
    Unlock();
    return true;
}

bool AudioSession::SetCone(int channel, const AudioCone& cone) {
    if (!CheckChannel(channel)) return false;
    Lock();
    m_state.channels[channel].cone = cone;
    UpdateChannelTargets(m_state, channel, false);
    Unlock();
    return true;
}

void AudioSession::SetConeAll(const AudioCone& cone) {
    for (int ch = 0; ch < static_cast<int>(m_channelCount) && m_open; ++ch)
        SetCone(ch, cone);
}

AudioCone AudioSession::Cone(int channel) const {
    // A failed check returns a default cone and leaves the reason in the audio error.
    if (!CheckChannel(channel)) return {};
    Lock();
    const AudioCone cone = m_state.channels[channel].cone;
    Unlock();
    return cone;
}

bool AudioSession::SetDistanceMapping(int channel, const DistanceMapping& mapping) {
    if (!CheckChannel(channel)) return false;
    Lock();
    m_state.channels[channel].mapping = mapping;
    UpdateChannelTargets(m_state, channel, false);
    Unlock();
    return true;
}

void AudioSession::SetDistanceMappingAll(const DistanceMapping& mapping) {
    for (int ch = 0; ch < static_cast<int>(m_channelCount) && m_open; ++ch)
        SetDistanceMapping(ch, mapping);
}

bool AudioSession::SetPanRate(int channel, std::uint32_t milliseconds) {
    if (!CheckChannel(channel)) return false;
    Lock();
    // Limited to ten seconds, so 25000 is stored as 10000. The targets are not recomputed here.
    m_state.channels[channel].panRateMs = std::min<std::uint32_t>(milliseconds, 10000);
    Unlock();
    return true;
}

void AudioSession::SetPanRateAll(std::uint32_t milliseconds) {
    for (int ch = 0; ch < static_cast<int>(m_channelCount) && m_open; ++ch)
        SetPanRate(ch, milliseconds);
}

// Call with the lock held. The reverb is shared, so it stays on while at least one channel has the
// feature, and it is cleared only on the change from on to off.
void AudioSession::RefreshReverbOn() {
    bool on = false;
    for (const MixChannel& c : m_state.channels)
        on = on || (c.features & AUDIO_FEATURE_REVERB);
    if (!on && m_state.reverbOn) m_reverb->Clear();
    m_state.reverbOn = on;
}

bool AudioSession::EnableChannel(int channel, std::uint32_t features) {
    if (!CheckChannel(channel)) return false;
    Lock();
    m_state.channels[channel].features = features;
    UpdateChannelTargets(m_state, channel, false);
    // Must follow the store above, as it scans the features of all channels.
    RefreshReverbOn();
    Unlock();
    return true;
}

void AudioSession::EnableAllChannels(std::uint32_t features) {
    for (int ch = 0; ch < static_cast<int>(m_channelCount) && m_open; ++ch)
        EnableChannel(ch, features);
}

bool AudioSession::SetReverbMix(int channel, float mix) {
    if (!CheckChannel(channel)) return false;
    Lock();
    // Only the upper end is limited: 1.5 becomes 1.0 and -1 stays -1, while NaN and infinity
    // become 0.
    m_state.channels[channel].reverbMix = std::isfinite(mix) ? std::min(mix, 1.0f) : 0.0f;
    UpdateChannelTargets(m_state, channel, false);
    Unlock();
    return true;
}

void AudioSession::SetListenerPosition(const AudioVec3& position) {
    if (!m_open) return;
    Lock();
    m_state.listenerPosition = position;
    // Moving the listener can change how every channel is heard, so all targets are updated.
    UpdateAllTargets(m_state, false);
    Unlock();
}

void AudioSession::SetListenerOrientation(const AudioVec3& front, const AudioVec3& up) {
    if (!m_open) return;
    Lock();
    m_state.listenerFront = front;
    m_state.listenerUp = up;
    UpdateAllTargets(m_state, false);
    Unlock();
}

void AudioSession::SetRolloff(float rolloff) {
    if (!m_open) return;
    Lock();
    // A negative factor becomes 0, while NaN and infinity fall back to 1.0.
    m_state.rolloff = std::isfinite(rolloff) ? std::max(rolloff, 0.0f) : 1.0f;
    UpdateAllTargets(m_state, false);
    Unlock();
}

bool AudioSession::SetSpeakerPlacement(std::uint32_t placement) {
    if (!m_open) {
        SetAudioError(AudioError::NotOpen, "audio session closed");
        return false;
    }
    const std::uint32_t outputs = OutputsForPlacement(placement);
    if (outputs == m_state.outputs) {
        m_state.speakerPlacement = placement;
        return true;
    }
    // Another output count needs the device opened again; the mix state stays.
    m_device->Close();
    // With the device closed no thread is mixing, so the state is changed without the lock.
    m_state.outputs = outputs;
    m_state.speakerPlacement = placement;
    UpdateAllTargets(m_state, true);
    std::string error;
    if (!m_device->Open(m_state.rate, outputs, m_deviceName, &AudioSession::RenderThunk, this, &error)) {
        // Fall back to two outputs, which every device offers.
        m_state.outputs = 2;
        UpdateAllTargets(m_state, true);
        if (!m_device->Open(m_state.rate, 2, m_deviceName, &AudioSession::RenderThunk, this, &error)) {
            SetAudioError(AudioError::NoDevice, "audio session: " + error);
            // With no device left the session cannot go on; Close also delivers the callbacks of
            // the plays in progress.
            Close();
            return false;
        }
    }
    // Opening leaves the backend paused, so manual time and the active state are applied again,
    // manual time first so that its thread does not render in between.
    if (m_manual) m_device->SetManualTime(true);
    m_device->Pause(!m_active);
    return true;
}

void AudioSession::SetOptions(std::uint32_t options) {
    if (!m_open) return;
    Lock();
    m_state.options = options;
    Unlock();
}

void AudioSession::SetReverbEnvironment(std::int32_t environment) {
    if (!m_open) return;
    Lock();
    m_environment = environment;
    m_reverb->SetPreset(ReverbPresetFor(environment));
    Unlock();
}

// Runs callbacks for plays that ended by themselves, on the calling thread and not the device's.
void AudioSession::PumpEndCallbacks() {
    if (!m_open) return;
    std::vector<Ending> endings;
    Lock();
    for (int ch = 0; ch < MAX_AUDIO_CHANNELS; ++ch) {
        MixChannel& c = m_state.channels[ch];
        if (!c.ended) continue;
        c.ended = false;
        // The end flag counts only for the play now in the slot: if the slot holds generation 5
        // and the channel 6, the flag is cleared and nothing is reported.
        if (m_slots[ch].live && m_slots[ch].generation == c.generation) {
            // Dropped while locked, before the wave it came from can be released.
            c.source = {};
            Ending ending;
            TakeEnding(ch, &ending);
            endings.push_back(std::move(ending));
        }
    }
    Unlock();
    // The endings sit in a local list, so the rest are still delivered if one callback closes the
    // session.
    for (const Ending& e : endings)
        Deliver(e);
}

AudioCounters AudioSession::Counters() const {
    AudioCounters counters;
    if (!m_open) return counters;
    Lock();
    // Counts the plays being heard: three active channels with one paused give 2.
    for (const MixChannel& c : m_state.channels)
        counters.activeChannels += c.active && !c.paused;
    counters.lastMixMs = m_lastMixMs;
    counters.totalMixSeconds = m_totalMixSeconds;
    counters.framesMixed = m_state.framesMixed;
    counters.underruns = m_device->Underruns();
    Unlock();
    return counters;
}

bool AudioSession::SetManualTime(bool manual) {
    // Fails with the SDL backend, leaving m_manual false, so AdvanceAudio does nothing there.
    if (!m_open || !m_device->SetManualTime(manual)) return false;
    m_manual = manual;
    return true;
}

void AudioSession::AdvanceAudio(std::uint32_t frames) {
    if (!m_open || !m_manual) return;
    const std::size_t start = m_capture.size();
    // Each call appends: 100 frames at two outputs add 200 floats. They start as zero, so an
    // inactive session captures silence of the right length.
    m_capture.resize(start + static_cast<std::size_t>(frames) * m_state.outputs, 0.0f);
    if (!m_active) return;
    // Render needs the lock, since the null backend's thread still runs in manual time.
    Lock();
    Render(m_capture.data() + start, frames);
    Unlock();
}

} // namespace platform
