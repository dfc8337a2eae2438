/*
 * Plays samples and voices on a fixed set of mixer channels and keeps their decoded waves in a
 * table of slots reused by age. BeginPlay picks a channel, finds or loads the wave and fills the
 * channel record; the caller sets pitch, volume and placement; FinishPlay links slot and channel
 * and starts the play. The end callback undoes this through EndPlay. Callbacks are delivered when
 * Update pumps them or the session closes, so plays, stops and queries such as IsSampleIdle call
 * Update before reading the tables.
 */
#include "media/sound/sound_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/core/clock.h"
#include "engine/core/debug_trace.h"
#include "game/data/archive_set.h"
#include "game/data/fatal_error.h"
#include "game/data/game_settings.h"
#include "game/session/game_session.h"
#include "media/sound/mixer_device.h"
#include "platform/audio/audio_error.h"
#include "platform/system/file_system.h"
#include "platform/system/game_random.h"

namespace Brask {

DistanceMapping DefaultDistanceMapping{1.0f, 3000.0f, 1.0f};

namespace {

using CSS = CSoundSystem;

// Indexed by time scale level. Only entries 1 to 4 are read, because both readers check
// ScaledLevel first.
constexpr std::array<float, 6> PITCH_FACTORS = {1.0f, 0.9102395f, 0.5581108f, 0.41703242f, 0.25433484f, 1.0f};
constexpr double DEGREES_PER_RADIAN = 57.29577791868205;

platform::AudioVec3 Vec(const Zarngen::CVector3& v) {
    return {v.x, v.y, v.z};
}

// trunc(percent x 327.67): 100 gives 32767.
std::uint32_t MixerVolume(std::uint32_t percent) {
    // The fraction is cut, not rounded: 50 percent is 16383.5 and gives 16383. There is no clamp
    // here, so a percent above 100 goes past 32767.
    return static_cast<std::uint32_t>(percent * 327.67);
}

bool ScaledLevel(int level) {
    return level >= 1 && level <= 4;
}

// Names from data files reach paths: refuse what could leave the folder.
bool AcceptableName(const char* name) {
    if (!name) return false;
    const std::string_view text(name);
    // Subfolders are allowed: ui/click passes, while ../click, /click and c:click are refused, as
    // are empty or overlong names and names with control characters.
    bool ok = !text.empty() && text.size() <= SAMPLE_NAME_MAX && text.find("..") == std::string_view::npos &&
              text[0] != '/' && text[0] != '\\' && !(text.size() >= 2 && text[1] == ':');
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) ok = false;
    if (!ok) Zarngen::TraceMessage("Sound: sample name refused: %.64s\n", name);
    return ok;
}

// Keeps the game clock frozen while a sample loads.
struct ClockFreeze {
    // The destructor resumes the clock, so the early return after a failed decode cannot leave the
    // game frozen.
    ClockFreeze() { FreezeGameClock(); }
    ~ClockFreeze() { ResumeGameClock(); }
    ClockFreeze(const ClockFreeze&) = delete;
    ClockFreeze& operator=(const ClockFreeze&) = delete;
};

void ClearSlot(SampleSlot& slot) {
    slot.name.fill(0);
    slot.wave.reset();
    slot.mode = SAMPLE_FREE;
}

// Returns a slot index with useCount raised by one, or -1. For a play, EndPlay gives that use
// back; until then the slot cannot be evicted. A name already in the table is shared, keeps its
// stored mode and only gets a new lastUse.
int Load(const char* name, int mode, bool voice) {
    if (!AcceptableName(name)) return -1;
    const double now = CSS::SoundClock();
    const int found = CSS::FindSample(name);
    if (found >= 0) {
        SampleSlot& hit = CSS::TabSamples[found];
        ++hit.useCount;
        hit.lastUse = now;
        return found;
    }
    int index = -1;
    for (int i = 0; i < SAMPLE_SLOT_COUNT && index < 0; ++i)
        if (!CSS::TabSamples[i].wave) index = i;
    if (index >= 0) {
        CSS::TabSamples[index].lastUse = now;
    } else {
        // No slot is empty, so the idle one with the oldest lastUse is evicted. At clock 50, idle
        // slots stamped 12 and 30 lose the one stamped 12. Slots in use are passed over, and when
        // no slot qualifies the load fails with -1.
        double best = now;
        for (int i = 0; i < SAMPLE_SLOT_COUNT; ++i) {
            const SampleSlot& slot = CSS::TabSamples[i];
            if (slot.useCount == 0 && slot.lastUse < best) {
                best = slot.lastUse;
                index = i;
            }
        }
        if (index < 0) return -1;
        SampleSlot& evicted = CSS::TabSamples[index];
        ClearSlot(evicted);
        evicted.lastUse = now;
    }

    SampleSlot& slot = CSS::TabSamples[index];
    ClockFreeze freeze;
    const std::string path = std::string(voice ? "datas/voices/" : "datas/sound/") + name + ".wav";
    SelectArchive(voice ? ARCHIVE_LANGUAGE : ARCHIVE_SOUND);
    Zarngen::CGtzArchive* archive = ArchiveSet[ARCHIVE_CURRENT];
    // The archive comes first, a loose file second. Archive bytes that do not decode are traced
    // and give -1, whereas a sample that neither source can supply is a fatal error. An evicted
    // slot is already empty by then and can be filled by a later load.
    const Zarngen::GtzBytes* bytes = archive ? archive->GetFile(path, true) : nullptr;
    std::shared_ptr<platform::AudioWave> wave;
    if (bytes) {
        // Decoded at once: the archive's copy is not kept.
        wave = platform::AudioWave::FromBytes(*bytes);
        archive->ReleaseFile(path);
        if (!wave) {
            Zarngen::TraceMessage("Sound: %s: %s\n", path.c_str(), platform::AudioLastErrorText().c_str());
            return -1;
        }
    } else {
        const std::optional<std::filesystem::path> file = platform::ResolveDataPath(path);
        if (file)
            wave = platform::AudioWave::FromFile(*file);
        else
            platform::SetAudioError(platform::AudioError::FileNotFound, "no such file");
        if (!wave) FatalError(0, std::string(platform::AudioErrorText(platform::AudioLastError())) + path);
    }
    // Any mode other than SAMPLE_STREAMED is stored as SAMPLE_WHOLE; the wave itself is loaded the
    // same way for both.
    slot.mode = mode == SAMPLE_STREAMED ? SAMPLE_STREAMED : SAMPLE_WHOLE;
    slot.wave = std::move(wave);
    // Zeroing first and copying one byte less than the field keeps the name terminated, which the
    // comparison in FindSample and the clearing of slots build on.
    slot.name.fill(0);
    std::strncpy(slot.name.data(), name, SAMPLE_NAME_SIZE - 1);
    ++CSS::LoadCount;
    ++slot.useCount;
    return index;
}

// The first free channel (random pitch: also done in the mixer), else -1.
int ChooseChannel(bool askDone) {
    // inUse is this layer's own flag, cleared by StopOne and EndPlay. With askDone the mixer must
    // also report the channel as done.
    for (int ch = 0; ch < SOUND_CHANNELS; ++ch)
        if (!CSS::Channels[ch].inUse && (!askDone || CSS::Mixer->IsDone(ch))) return ch;
    return -1;
}

struct Play {
    int channel = -1;
    int slot = -1;
    std::uint32_t rate = 0;
};

// Steps 1 to 4: the channel, the sample, the use limit and the channel record.
bool BeginPlay(Play* play, const char* name, bool voice, bool askDone, std::uint32_t kind,
               std::uint32_t volumePercent, platform::AudioEndCallback callback) {
    // Pumping first lets plays that have ended free their channels before one is chosen.
    CSS::Update();
    if (!CSS::MixerOpen || !CSS::Mixer) return false;
    // Chosen before the sample is loaded, so a play that finds no free channel loads nothing and
    // raises no use count.
    play->channel = ChooseChannel(askDone);
    if (play->channel < 0) return false;
    play->slot = voice ? CSS::LoadVoice(name, SAMPLE_WHOLE) : CSS::LoadSample(name, SAMPLE_WHOLE);
    if (play->slot < 0) return false;
    SampleSlot& slot = CSS::TabSamples[play->slot];
    // The load has already counted this play, so exactly SAMPLE_USE_LIMIT uses are allowed at
    // once; the next one is refused and its count taken back.
    if (slot.useCount > SAMPLE_USE_LIMIT) {
        --slot.useCount;
        return false;
    }
    SoundChannel& ch = CSS::Channels[play->channel];
    ch.callback = callback;
    // The slot index travels through the mixer as user data and comes back to the end callback,
    // where EndPlay uses it to find the slot.
    ch.user = static_cast<std::uintptr_t>(play->slot);
    // The channel holds its own reference, so the wave outlives a slot that Shutdown clears before
    // the end callback has run.
    ch.wave = slot.wave;
    ch.inUse = 1;
    ch.state = CHANNEL_PLAYING;
    ch.kind = kind;
    // Kept without the effects setting mixed in, so ApplyVolumes can work out the channel's volume
    // again when that setting changes.
    ch.volumePercent = volumePercent;
    play->rate = slot.wave->Rate();
    return true;
}

// Outside levels 1 to 4 no frequency is set at all. NextPlay is used because the channel is only
// started later, by FinishPlay.
void SetEffectFrequency(const Play& play, std::uint32_t rate) {
    if (ScaledLevel(TimeScaleLevel))
        CSS::Mixer->SetFrequency(play.channel, PitchedRate(rate, TimeScaleLevel),
                                 platform::FrequencyWhen::NextPlay);
}

void SetCone(int channel, const Zarngen::CVector3& orientation, float inner, float outer) {
    CSS::Mixer->SetCone(channel, {Vec(orientation), inner, outer, 1.0f});
}

void SetReverbMix(int channel, float mix) {
    if (CSS::ReverbAvailable) CSS::Mixer->SetReverbMix(channel, mix);
}

void FinishPlay(const Play& play, std::int32_t loopValue, int ownerKind, int ownerIndex) {
    // Linked before the play starts, so StopSample, SetSampleVolume and the owner queries can find
    // the channel from the sample. EndPlay clears the link.
    SampleChannelLink& link = CSS::TabSamples[play.slot].links[play.channel];
    link.linked = 1;
    link.ownerKind = ownerKind;
    link.ownerIndex = ownerIndex;
    const SoundChannel& ch = CSS::Channels[play.channel];
    CSS::Mixer->Play(play.channel, ch.wave, loopValue, ch.callback, ch.user);
}

void EffectVolume(const Play& play, std::uint32_t percent) {
    // Whole-number percent arithmetic: an effects setting of 75 and a play at 50 give 37, which
    // MixerVolume turns into 12123.
    CSS::Mixer->SetVolume(play.channel, MixerVolume(CSS::Settings.effectsVolume * percent / 100));
}

// Length in seconds at the rate actually played, cut to whole seconds for PCM: 100000 bytes in
// blocks of 2 at 22050 are 50000 samples and give 2. Other formats are counted as two samples per
// byte, so 44100 bytes at 22050 give 4. A zero rate or block size gives 0 instead of a division by
// zero.
float VoiceLength(const platform::AudioWave& wave, std::uint32_t rate) {
    const platform::WaveFormatInfo& format = wave.Format();
    if (rate == 0 || format.blockAlign == 0) return 0.0f;
    if (format.formatTag == platform::WAVE_TAG_PCM)
        return static_cast<float>(format.dataBytes / format.blockAlign / rate);
    return static_cast<float>(format.dataBytes * 2u / rate);
}

// The end-callback part every callback shares.
SampleSlot* EndPlay(int channel, std::uintptr_t slotIndex) {
    // Indices out of range are ignored, and the null result tells the callback to skip its own
    // part. Otherwise the channel is freed, its wave reference and link dropped and the use
    // counted by Load given back. lastUse is not touched, so a slot's age runs from the last load
    // request, not from the end of the play.
    if (channel < 0 || channel >= SOUND_CHANNELS || slotIndex >= SAMPLE_SLOT_COUNT) return nullptr;
    SoundChannel& ch = CSS::Channels[channel];
    ch.state = CHANNEL_STOPPED;
    ch.inUse = 0;
    ch.wave.reset();
    SampleSlot& slot = CSS::TabSamples[slotIndex];
    slot.links[channel] = SampleChannelLink{};
    --slot.useCount;
    return &slot;
}

// Frees the channel record at once but leaves useCount and positionedUsers to the end callback,
// which lowers them once per play. Lowering them here as well would count the same play twice.
void StopOne(int channel) {
    SoundChannel& ch = CSS::Channels[channel];
    if (!ch.inUse) return;
    if (CSS::Mixer) {
        // A paused channel is set running again before it is stopped; its volume goes to 0 first
        // so the restart is not heard.
        if (ch.state == CHANNEL_PAUSED) {
            CSS::Mixer->SetVolume(channel, 0);
            CSS::Mixer->Restart(channel);
        }
        CSS::Mixer->Stop(channel);
    }
    ch.state = CHANNEL_STOPPED;
    ch.owner = -1;
    ch.inUse = 0;
}

bool KindSelected(int selector, std::uint32_t kind) {
    switch (selector) {
    case 1:
        return kind == SOUND_3D;
    case 2:
        return kind == SOUND_2D;
    case 3:
        return kind == SOUND_VOICE_3D;
    case 4:
        return kind == SOUND_VOICE_2D;
    // Selector 0, which StopAllChannels passes, ends up here and matches every kind.
    default:
        return true;
    }
}

} // namespace

float TimeScalePitchFactor(int level) {
    return ScaledLevel(level) ? PITCH_FACTORS[level] : 1.0f;
}

// Rounds to the nearest hertz: 22050 at level 2 is 12306.34 and gives 12306. Levels outside 1 to 4
// return the rate unchanged.
std::uint32_t PitchedRate(std::uint32_t rate, int level) {
    if (!ScaledLevel(level)) return rate;
    return static_cast<std::uint32_t>(std::lround(static_cast<float>(rate) * PITCH_FACTORS[level]));
}

ScreenPolar PolarOfScreenPoint(std::uint32_t x, std::uint32_t y) {
    // The arguments are x first, so the angle is measured from the y axis: x 300 and y 400 give
    // about 36.9 degrees and range 500. Unsigned coordinates keep it between 0 and 90.
    const double fx = x, fy = y;
    return {static_cast<float>(std::atan2(fx, fy) * DEGREES_PER_RADIAN),
            static_cast<float>(std::hypot(fx, fy))};
}

void CSoundSystem::Reset() {
    // Closed before the tables are cleared, so end callbacks that run during the close still find
    // the records and use counts they belong to.
    if (Mixer) Mixer->Close();
    Mixer.reset();
    MixerOpen = 0;
    MixerDevice.reset();
    DeviceList.Clear();
    Channels = {};
    TabSamples = {};
    Settings = {};
    MappedMapping = {1.0f, 2000.0f, 1.0f};
    ConeOrientation = {0, 1, 0};
    ListenerPosition = {0, 0, 0};
    LoadCount = 0;
    LastTimeScaleLevel = 0;
    OpenTime = 0;
    SummedOpenTime = 0;
    ListenerUp = {0, 1, 0};
    RandomPitchMapping = {1.0f, 3000.0f, 1.0f};
    ConeMapping = {1.0f, 2500.0f, 1.0f};
    VoiceMapping = {400.0f, 1000.0f, 1.0f};
    LastVoiceRate = 0;
    ReverbEnvironment = 0;
    ReverbAvailable = 0;
    DefaultDistanceMapping = {1.0f, 3000.0f, 1.0f};
    CdDevice.SetReportErrors(false);
    if (CdDevice.DeviceId()) CdDevice.Close();
    ResetCdEmulation();
    CdTrackByte = 0;
    CdEndPosition = 0;
    CdCurrentTrack = CD_NO_TRACK;
    CdPausedPosition = 0;
    CdResumeEnd = 0;
}

// Runs as long as a session exists, also while it is deactivated, and stands still between
// sessions. Load stamps lastUse with it.
double CSoundSystem::SoundClock() {
    return SummedOpenTime + (Mixer ? Zarngen::ClockNow() - OpenTime : 0.0);
}

// --- samples ------------------------------------------------------------------------------------

int CSoundSystem::LoadSample(const char* name, int mode) {
    return Load(name, mode, false);
}

int CSoundSystem::LoadVoice(const char* name, int mode) {
    return Load(name, mode, true);
}

// Only slots holding a wave can match. The use count is not changed, so the index gives the caller
// no hold on the slot.
int CSoundSystem::FindSample(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < SAMPLE_SLOT_COUNT; ++i) {
        const SampleSlot& slot = TabSamples[i];
        if (slot.wave && std::strncmp(slot.name.data(), name, SAMPLE_NAME_SIZE) == 0) return i;
    }
    return -1;
}

// --- plays --------------------------------------------------------------------------------------

void CSoundSystem::PlaySound2D(std::uint32_t percent, const char* name, int loops) {
    Play play;
    if (!BeginPlay(&play, name, false, false, SOUND_2D, percent, &OnSoundDone)) return;
    SetEffectFrequency(play, play.rate);
    EffectVolume(play, percent);
    Mixer->SetPolar(play.channel, 0.0f, 0.0f, 0.0f);
    SetReverbMix(play.channel, -1.0f);
    // The mixer is given the repeats after the first pass: 3 loops give 2 and 1 gives 0. Zero
    // loops give -1, the value PlaySoundRandomPitch passes for a looping sound.
    FinishPlay(play, loops - 1, -1, -1);
}

void CSoundSystem::PlaySound3D(std::uint32_t percent, const char* name, const Zarngen::CVector3& position,
                               int loops) {
    Play play;
    if (!BeginPlay(&play, name, false, false, SOUND_3D, percent, &OnSoundDone)) return;
    SetEffectFrequency(play, play.rate);
    EffectVolume(play, percent);
    Mixer->SetSource(play.channel, Vec(position));
    SetCone(play.channel, ConeOrientation, 360.0f, 360.0f);
    Mixer->SetDistanceMapping(play.channel, DefaultDistanceMapping);
    SetReverbMix(play.channel, -1.0f);
    FinishPlay(play, loops - 1, -1, -1);
}

void CSoundSystem::PlaySound3DCone(std::uint32_t percent, const char* name, const Zarngen::CVector3& position,
                                   const Zarngen::CVector3& orientation, float scale) {
    Play play;
    if (!BeginPlay(&play, name, false, false, SOUND_3D, percent, &OnSoundDone)) return;
    SetEffectFrequency(play, play.rate);
    EffectVolume(play, percent);
    Mixer->SetSource(play.channel, Vec(position));
    SetCone(play.channel, orientation, 360.0f, 360.0f);
    // ConeMapping is shared by all cone plays, so the scale is written before each use and stays
    // there afterwards.
    ConeMapping.scale = scale;
    Mixer->SetDistanceMapping(play.channel, ConeMapping);
    SetReverbMix(play.channel, -1.0f);
    FinishPlay(play, 0, -1, -1);
}

void CSoundSystem::PlaySoundRandomPitch(const char* name, const Zarngen::CVector3& position,
                                        const Zarngen::CVector3& orientation, int looping) {
    Play play;
    if (!BeginPlay(&play, name, false, true, SOUND_3D, Settings.effectsVolume, &OnSoundDone)) return;
    // The shift is in hertz, not a ratio: a GameRandom value of 0 gives -100 and 16384 gives 0.
    const int shift = static_cast<int>(platform::GameRandom() * (1.0 / 32767) * 200) - 100;
    LastVoiceRate = static_cast<std::uint32_t>(static_cast<int>(play.rate) + shift);
    SetEffectFrequency(play, LastVoiceRate);
    Mixer->SetVolume(play.channel, MixerVolume(Settings.effectsVolume));
    Mixer->SetSource(play.channel, Vec(position));
    SetCone(play.channel, orientation, 360.0f, 360.0f);
    Mixer->SetDistanceMapping(play.channel, RandomPitchMapping);
    SetReverbMix(play.channel, -1.0f);
    FinishPlay(play, looping ? -1 : 0, -1, -1);
}

void CSoundSystem::PlaySound3DMapped(std::uint32_t percent, const char* name,
                                     const Zarngen::CVector3& position, int loops, int ownerKind,
                                     int ownerIndex, float innerAngle, float outerAngle,
                                     const DistanceMapping& mapping) {
    Play play;
    if (!BeginPlay(&play, name, false, false, SOUND_3D, percent, &OnMappedSoundDone)) return;
    // Raised only once BeginPlay has succeeded, and paired with OnMappedSoundDone, which lowers
    // it. A play using this count needs a callback that does the same.
    ++TabSamples[play.slot].positionedUsers;
    SetEffectFrequency(play, play.rate);
    EffectVolume(play, percent);
    Mixer->SetSource(play.channel, Vec(position));
    SetCone(play.channel, ConeOrientation, innerAngle, outerAngle);
    Mixer->SetDistanceMapping(play.channel, mapping);
    SetReverbMix(play.channel, -1.0f);
    FinishPlay(play, loops - 1, ownerKind, ownerIndex);
}

void CSoundSystem::PlaySoundAtScreen(std::uint32_t percent, const char* name, int loops, std::uint32_t x,
                                     std::uint32_t y) {
    Play play;
    if (!BeginPlay(&play, name, false, false, SOUND_2D, percent, &OnSoundDone)) return;
    SetEffectFrequency(play, play.rate);
    EffectVolume(play, percent);
    // The play counts as SOUND_2D although it gets a direction, so stopping by kind treats it like
    // PlaySound2D.
    const ScreenPolar polar = PolarOfScreenPoint(x, y);
    Mixer->SetPolar(play.channel, polar.azimuth, polar.range, 0.0f);
    SetReverbMix(play.channel, -1.0f);
    FinishPlay(play, loops - 1, -1, -1);
}

// Returns the voice's length in seconds, 2 when no session is open or active, and -1 when the
// voice cannot start. The session is checked here as well as in BeginPlay to tell the last two
// apart.
float CSoundSystem::PlayVoice(const char* name, int voiceTag) {
    Update();
    if (!MixerOpen || !Mixer) return 2.0f;
    Play play;
    if (!BeginPlay(&play, name, true, false, SOUND_VOICE_2D, Settings.voiceVolume, &OnVoiceDone))
        return -1.0f;
    Channels[play.channel].voiceTag = voiceTag;
    // Unlike effects, voices set the frequency at every level; level 0 gives the wave's own rate.
    // The length below uses the same pitched rate, so a slowed voice reports a longer time.
    LastVoiceRate = PitchedRate(play.rate, TimeScaleLevel);
    Mixer->SetFrequency(play.channel, LastVoiceRate, platform::FrequencyWhen::NextPlay);
    Mixer->SetVolume(play.channel, MixerVolume(Settings.voiceVolume));
    Mixer->SetPolar(play.channel, 0.0f, 0.0f, 0.0f);
    SetReverbMix(play.channel, 0.0f);
    const float length = VoiceLength(*TabSamples[play.slot].wave, LastVoiceRate);
    // A tag of -1 makes the voice loop; any other tag plays it once.
    FinishPlay(play, voiceTag == -1 ? -1 : 0, -1, -1);
    return length;
}

float CSoundSystem::PlayVoice3D(const char* name, int voiceTag, int characterSlot, int positioned) {
    Update();
    if (!MixerOpen || !Mixer) return 2.0f;
    Play play;
    if (!BeginPlay(&play, name, true, false, SOUND_VOICE_3D, Settings.voiceVolume, &OnVoice3DDone))
        return -1.0f;
    SoundChannel& ch = Channels[play.channel];
    ch.voiceTag = voiceTag;
    ch.owner = characterSlot;
    // Counted even if the voice ends up without a position, because OnVoice3DDone lowers the count
    // in either case.
    ++TabSamples[play.slot].positionedUsers;
    LastVoiceRate = PitchedRate(play.rate, TimeScaleLevel);
    Mixer->SetFrequency(play.channel, LastVoiceRate, platform::FrequencyWhen::NextPlay);
    Mixer->SetVolume(play.channel, MixerVolume(Settings.voiceVolume));
    Zarngen::CVector3 position{0, 0, 0}, facing{0, 0, 0};
    if (positioned && GetCharacterSpeechPose(characterSlot, &position, &facing)) {
        Mixer->SetSource(play.channel, Vec(position));
        SetCone(play.channel, facing, 360.0f, 360.0f);
        Mixer->SetDistanceMapping(play.channel, VoiceMapping);
        SetReverbMix(play.channel, -1.0f);
    } else {
        // Without a speech pose the voice is played like PlayVoice, and clearing the flag makes
        // the link's owner kind -1 instead of 2.
        positioned = 0;
        Mixer->SetPolar(play.channel, 0.0f, 0.0f, 0.0f);
        SetReverbMix(play.channel, 0.0f);
    }
    Mixer->EnableChannel(play.channel, FEATURE_VOICE_3D);
    const float length = VoiceLength(*TabSamples[play.slot].wave, LastVoiceRate);
    FinishPlay(play, 0, positioned ? 2 : -1, characterSlot);
    return length;
}

// --- end callbacks ------------------------------------------------------------------------------

void CSoundSystem::OnSoundDone(int channel, const platform::AudioWave*, std::uintptr_t slot) {
    EndPlay(channel, slot);
}

void CSoundSystem::OnMappedSoundDone(int channel, const platform::AudioWave*, std::uintptr_t slot) {
    if (SampleSlot* s = EndPlay(channel, slot)) --s->positionedUsers;
}

void CSoundSystem::OnVoiceDone(int channel, const platform::AudioWave*, std::uintptr_t slot) {
    if (EndPlay(channel, slot)) Channels[channel].voiceTag = -1;
}

void CSoundSystem::OnVoice3DDone(int channel, const platform::AudioWave*, std::uintptr_t slot) {
    if (SampleSlot* s = EndPlay(channel, slot)) {
        Channels[channel].voiceTag = -1;
        Channels[channel].owner = -1;
        --s->positionedUsers;
    }
}

// --- stops, pause, placement --------------------------------------------------------------------

void CSoundSystem::StopChannel(int channel) {
    Update();
    if (channel < 0 || channel >= SOUND_CHANNELS) return;
    StopOne(channel);
}

void CSoundSystem::StopAllChannels() {
    StopChannelsOfKind(0);
}

// Does nothing while the session is deactivated, so paused channels stay as they are until
// Activate.
void CSoundSystem::StopChannelsOfKind(int selector) {
    Update();
    if (!MixerOpen) return;
    for (int ch = 0; ch < SOUND_CHANNELS; ++ch)
        if (Channels[ch].inUse && KindSelected(selector, Channels[ch].kind)) StopOne(ch);
}

void CSoundSystem::StopSample(const char* name) {
    Update();
    const int index = FindSample(name);
    if (index < 0) return;
    for (int ch = 0; ch < SOUND_CHANNELS; ++ch) {
        SampleChannelLink& link = TabSamples[index].links[ch];
        if (!link.linked) continue;
        // Cleared at once, so IsSampleIdle reports the sample idle right after this call, while
        // SlotInUse still counts the play until its end callback has run.
        link = SampleChannelLink{};
        StopOne(ch);
    }
}

void CSoundSystem::PauseAllChannels() {
    Update();
    if (Mixer)
        for (int ch = 0; ch < SOUND_CHANNELS; ++ch)
            if (Channels[ch].inUse) {
                Mixer->Pause(ch);
                // StopOne reads this state to know that the channel must be restarted before it
                // can be stopped.
                Channels[ch].state = CHANNEL_PAUSED;
            }
    PauseCdMusic();
}

void CSoundSystem::ResumeAllChannels() {
    Update();
    if (Mixer) {
        for (SoundChannel& ch : Channels)
            if (ch.inUse) ch.state = CHANNEL_PLAYING;
        Mixer->RestartAll();
    }
    ResumeCdMusic();
}

void CSoundSystem::SetChannelPlacement(int channel, const Zarngen::CVector3& position,
                                       const Zarngen::CVector3& orientation) {
    Update();
    if (!Mixer || channel < 0 || channel >= SOUND_CHANNELS || !Channels[channel].inUse) return;
    Mixer->SetSource(channel, Vec(position));
    // The current cone is read back first so its angles survive and only the orientation changes.
    platform::AudioCone cone = Mixer->Cone(channel);
    cone.orientation = Vec(orientation);
    Mixer->SetCone(channel, cone);
}

void CSoundSystem::UpdateListener(const Zarngen::CVector3& position, const Zarngen::CVector3& front) {
    Update();
    ListenerPosition = position;
    if (!Mixer) return;
    Mixer->SetListenerPosition(Vec(position));
    Mixer->SetListenerOrientation(Vec(front), Vec(ListenerUp));
    const int level = TimeScaleLevel;
    if (level == LastTimeScaleLevel) return;
    // Running channels are pitched from their wave's own rate, so factors do not pile up: a 22050
    // wave going from level 2 to level 1 gets 20071, and level 0 restores 22050. Other levels
    // leave the running rates alone.
    if (level == 0 || ScaledLevel(level))
        for (int ch = 0; ch < SOUND_CHANNELS; ++ch)
            if (Channels[ch].inUse && Channels[ch].wave)
                Mixer->SetFrequency(ch, PitchedRate(Channels[ch].wave->Rate(), level),
                                    platform::FrequencyWhen::Now);
    LastTimeScaleLevel = level;
}

// --- volumes and queries ------------------------------------------------------------------------

void CSoundSystem::SetSampleVolume(const char* name, std::uint32_t percent) {
    Update();
    const int index = FindSample(name);
    if (index < 0 || !Mixer) return;
    // The percent is applied to the voice or effects setting but not stored in the channel, so a
    // later ApplyVolumes for that kind overrides it.
    for (int ch = 0; ch < SOUND_CHANNELS; ++ch) {
        if (!TabSamples[index].links[ch].linked) continue;
        const bool voice = Channels[ch].kind == SOUND_VOICE_3D || Channels[ch].kind == SOUND_VOICE_2D;
        const std::uint32_t base = voice ? Settings.voiceVolume : Settings.effectsVolume;
        Mixer->SetVolume(ch, MixerVolume(percent * base / 100));
    }
}

void CSoundSystem::ApplyVolumes(int which) {
    Update();
    if (!Mixer) return;
    for (int ch = 0; ch < SOUND_CHANNELS; ++ch) {
        const SoundChannel& c = Channels[ch];
        if (!c.inUse) continue;
        const bool voice = c.kind == SOUND_VOICE_3D || c.kind == SOUND_VOICE_2D;
        // Only 1 selects the voices; any other value selects the effects, each scaled by the
        // percent it was started with.
        if (which == 1 && voice)
            Mixer->SetVolume(ch, MixerVolume(Settings.voiceVolume));
        else if (which != 1 && !voice)
            Mixer->SetVolume(ch, MixerVolume(Settings.effectsVolume * c.volumePercent / 100));
    }
}

int CSoundSystem::IsSampleIdle(const char* name) {
    Update();
    const int index = FindSample(name);
    if (index < 0) return 1;
    for (const SampleChannelLink& link : TabSamples[index].links)
        if (link.linked) return 0;
    return 1;
}

int CSoundSystem::IsSamplePlayingFor(const char* name, int ownerKind, int ownerIndex) {
    Update();
    if (!name) return 0;
    for (const SampleSlot& slot : TabSamples) {
        // Unused slots are skipped before the name is compared, so a sample that is merely kept in
        // the table does not count as playing.
        if (slot.useCount == 0 || std::strncmp(slot.name.data(), name, SAMPLE_NAME_SIZE) != 0) continue;
        for (const SampleChannelLink& link : slot.links)
            if (link.ownerKind == ownerKind && link.ownerIndex == ownerIndex) return 1;
    }
    return 0;
}

// End callbacks run inside this call and change channels and slots, so state read before it may be
// out of date afterwards.
void CSoundSystem::Update() {
    if (Mixer) Mixer->PumpEndCallbacks();
}

// --- forms the game session calls ---------------------------------------------------------------

void CSoundSystem::UpdateListener(const ListenerPose& pose) {
    const Zarngen::CMatrix3& m = pose.orientation;
    // The third column of the pose matrix is taken as the front direction.
    UpdateListener(pose.position, Zarngen::CVector3{m.m[0][2], m.m[1][2], m.m[2][2]});
}

// Counts loads not yet given back, so a sample that was loaded without being played is in use too.
bool CSoundSystem::SlotInUse(int slot) {
    return slot >= 0 && slot < SAMPLE_SLOT_COUNT && TabSamples[slot].useCount != 0;
}

void CSoundSystem::ChannelOwner(int slot, int channel, int* kind, int* id) {
    *kind = -1;
    *id = -1;
    if (slot < 0 || slot >= SAMPLE_SLOT_COUNT || channel < 0 || channel >= SOUND_CHANNELS) return;
    *kind = TabSamples[slot].links[channel].ownerKind;
    *id = TabSamples[slot].links[channel].ownerIndex;
}

void CSoundSystem::SetChannelPlacement(int, int channel, const Zarngen::CVector3& position,
                                       const ListenerPose&) {
    Update();
    if (!Mixer || channel < 0 || channel >= SOUND_CHANNELS || !Channels[channel].inUse) return;
    // The channel's present cone orientation is passed on unchanged, so this form moves the sound
    // without turning it; the slot and the pose are not used.
    const platform::AudioVec3 o = Mixer->Cone(channel).orientation;
    SetChannelPlacement(channel, position, Zarngen::CVector3{o.x, o.y, o.z});
}

} // namespace Brask
