/*
 * Drives the static sound system on the null device and checks what plays leave behind in the
 * sample slots, the channels and the mixed output. A play finds or loads its sample into a slot,
 * takes a channel and raises the slot's use count; a stop or a natural end gives both back. Audio
 * moves only through Mix and the test clock only through Later, so a test decides which of the two
 * passes. Samples must be on disk before the call that loads them, and Start must come before a
 * play that is meant to be heard.
 */
#include "media/sound/sound_system.h"

#include <algorithm>
#include <stdexcept>

#include "sound_test_fixture.h"

namespace {

using namespace Brask;
using brask_test::SoundTest;
using CSS = CSoundSystem;

const Zarngen::CVector3 kOrigin{0, 0, 0};

// Gives the slot index of a cached sample, or -1 when no slot holds the name.
int SlotOf(const char* name) {
    return CSS::FindSample(name);
}

std::string Name(int i) {
    return "fx/S" + std::to_string(i);
}

// One sample may sound three times at once. The fourth play takes neither a channel nor a use, and
// all of them share a single load.
TEST_F(SoundTest, AFourthPlayOfOneSampleIsDroppedAndTheCountStaysThree) {
    Sample("fx/Shot");
    Start();
    for (int i = 0; i < 4; ++i)
        CSS::PlaySound2D(100, "fx/Shot", 1);
    const int slot = SlotOf("fx/Shot");
    ASSERT_GE(slot, 0);
    EXPECT_EQ(CSS::TabSamples[slot].useCount, 3);
    EXPECT_EQ(InUse(), 3);
    EXPECT_EQ(CSS::LoadCount, 1u);
}

TEST_F(SoundTest, TwentyBusySlotsDropANewNameAndASlotBackAtZeroIsEvictedNext) {
    for (int i = 0; i < 21; ++i)
        Sample(Name(i));
    Start();
    // A last argument of 0 keeps the plays going, so all twenty slots stay busy until something
    // stops them.
    for (int i = 0; i < 20; ++i)
        CSS::PlaySound2D(100, Name(i).c_str(), 0);
    Later();
    CSS::PlaySound2D(100, Name(20).c_str(), 1);
    EXPECT_EQ(SlotOf(Name(20).c_str()), -1);
    // A direct load is refused like the play was, and neither attempt raises LoadCount above the
    // twenty loads that worked.
    EXPECT_EQ(CSS::LoadSample(Name(20).c_str(), 0), -1);
    EXPECT_EQ(CSS::LoadCount, 20u);

    const int slot = SlotOf(Name(7).c_str());
    // Stopping the sample brings its use count to 0 but keeps the wave in the slot. Only the next
    // new name throws it out, which is why the slot index is read before the stop.
    CSS::StopSample(Name(7).c_str());
    EXPECT_EQ(CSS::TabSamples[slot].useCount, 0);
    CSS::PlaySound2D(100, Name(20).c_str(), 1);
    EXPECT_EQ(SlotOf(Name(20).c_str()), slot);
    EXPECT_EQ(SlotOf(Name(7).c_str()), -1);
}

// All twenty plays start at the same clock time, so their slots tie on lastUse and the index
// decides between them.
TEST_F(SoundTest, EvictionTakesTheOldestIdleSlotAndTheLowerIndexOnTies) {
    for (int i = 0; i < 23; ++i)
        Sample(Name(i));
    Start();
    for (int i = 0; i < 20; ++i)
        CSS::PlaySound2D(100, Name(i).c_str(), 1);
    Mix(4000); // every play ends
    EXPECT_EQ(InUse(), 0);
    // Nothing is older than now while the clock stands.
    EXPECT_EQ(CSS::LoadSample(Name(20).c_str(), 0), -1);
    Later();
    CSS::LoadSample(Name(0).c_str(), 0); // slot 0 used again, and busy
    Later();
    // Slot 0 was touched one second later than the others, so the search passes it and takes slot
    // 1, the lowest of the tied ones. The next new name then gets slot 2.
    EXPECT_EQ(CSS::LoadSample(Name(20).c_str(), 0), 1);
    EXPECT_EQ(CSS::LoadSample(Name(21).c_str(), 0), 2);
    // Makes slot 3 half a second newer than slots 4 to 19, so the lowest index no longer wins by
    // itself and slot 4 is taken.
    CSS::TabSamples[3].lastUse = CSS::TabSamples[19].lastUse + 0.5;
    EXPECT_EQ(CSS::LoadSample(Name(22).c_str(), 0), 4);
}

TEST_F(SoundTest, NoFreeChannelLoadsNothing) {
    for (int i = 0; i < 12; ++i)
        Sample(Name(i));
    Start();
    // Eleven names with three plays each ask for 33 channels. There are 32, so the last play is
    // dropped although its sample has only two uses.
    for (int i = 0; i < 11; ++i)
        for (int k = 0; k < 3; ++k)
            CSS::PlaySound2D(100, Name(i).c_str(), 0);
    EXPECT_EQ(InUse(), 32);
    // The load count is taken before the refused play to show that the channel is looked for
    // first: without one, the new name is not read from disk and evicts nothing.
    const std::uint32_t loads = CSS::LoadCount;
    CSS::PlaySound2D(100, Name(11).c_str(), 1);
    EXPECT_EQ(CSS::LoadCount, loads);
    EXPECT_EQ(SlotOf(Name(11).c_str()), -1);
    EXPECT_EQ(CSS::PlayVoice(Name(11).c_str(), 1), -1.0f);
}

// Before Start a play returns without loading. Voices still report a length of 2 seconds, even for
// a name that has no file here, so a caller that waits for the line gets a usable time.
TEST_F(SoundTest, PlaysWhileClosedDoNothing) {
    Sample("fx/Shot");
    CSS::PlaySound2D(100, "fx/Shot", 1);
    EXPECT_EQ(SlotOf("fx/Shot"), -1);
    EXPECT_EQ(CSS::PlayVoice("v/Hello", 1), 2.0f);
    EXPECT_EQ(CSS::PlayVoice3D("v/Hello", 1, 0, 1), 2.0f);
}

TEST_F(SoundTest, AScreenPointPlaysAtItsAzimuthAndRange) {
    // The point is a 3-4-5 triangle scaled by 100: the range is sqrt(400² + 300²) = 500, and the
    // azimuth is atan(400 / 300) = 53.13 degrees, measured from the y axis towards x.
    const ScreenPolar polar = PolarOfScreenPoint(400, 300);
    EXPECT_NEAR(polar.azimuth, 53.13f, 0.01f);
    EXPECT_FLOAT_EQ(polar.range, 500.0f);
    Sample("fx/Hit", 22050);
    Start();
    CSS::PlaySoundAtScreen(100, "fx/Hit", 1, 400, 300);
    Mix(2000);
    const std::vector<float>& mix = CSS::Mixer->Capture();
    double left = 0, right = 0;
    // The capture is interleaved, so each step skips one whole frame. The first two outputs are
    // summed as left and right, and a point to the right must be at least 20 % louder there.
    for (std::size_t i = 0; i + 1 < mix.size(); i += CSS::Mixer->Outputs()) {
        left += std::abs(mix[i]);
        right += std::abs(mix[i + 1]);
    }
    EXPECT_GT(right, left * 1.2);
}

TEST_F(SoundTest, TheSlowMotionLevelTunesNewPlaysAndRetunesPlayingOnes) {
    Sample("fx/Loop", 2205, 22050);
    Start();
    TimeScaleLevel = 2;
    CSS::PlaySound2D(100, "fx/Loop", 0);
    EXPECT_EQ(CSS::Mixer->Frequency(0), 12306u);
    // An update at an unchanged level must work from the sample's own rate. Scaling the current
    // 12306 again would lower the pitch with every frame.
    CSS::UpdateListener(kOrigin, Zarngen::CVector3{0, 0, 1});
    EXPECT_EQ(CSS::Mixer->Frequency(0), 12306u);
    TimeScaleLevel = 0;
    CSS::UpdateListener(kOrigin, Zarngen::CVector3{0, 0, 1});
    EXPECT_EQ(CSS::Mixer->Frequency(0), 22050u);
    TimeScaleLevel = 2;
    CSS::UpdateListener(kOrigin, Zarngen::CVector3{0, 0, 1});
    // Level 5 is outside the levels that tune. The playing channel keeps the 12306 it got at level
    // 2, while a new play starts at the plain 22050.
    TimeScaleLevel = 5;
    CSS::UpdateListener(kOrigin, Zarngen::CVector3{0, 0, 1});
    CSS::PlaySound2D(100, "fx/Loop", 0);
    EXPECT_EQ(CSS::Mixer->Frequency(0), 12306u); // not retuned at level 5
    EXPECT_EQ(CSS::Mixer->Frequency(1), 22050u); // nor tuned
    EXPECT_EQ(PitchedRate(22050, 4), 5608u);
}

TEST_F(SoundTest, RandomPitchStaysWithinAHundredHertz) {
    Sample("fx/Step", 2205, 22050);
    Start();
    for (int i = 0; i < 6; ++i) {
        CSS::PlaySoundRandomPitch("fx/Step", kOrigin, kOrigin, 0);
        // The sample's rate is 22050, so the bounds are 22050 - 100 and 22050 + 100.
        EXPECT_GE(CSS::LastVoiceRate, 21950u);
        EXPECT_LE(CSS::LastVoiceRate, 22150u);
        // Frees the channel before the next turn. Without it the limit of three plays per sample
        // would drop the fourth, and LastVoiceRate would no longer describe a new play.
        CSS::StopAllChannels();
    }
}

TEST_F(SoundTest, StoppingAPausedChannelFreesItAndItsLinkThroughTheCallback) {
    Sample("fx/Hum");
    Start();
    // The 3 and 12 are the owner kind and owner number that the link stores; IsSamplePlayingFor
    // below finds the play by the same pair.
    CSS::PlaySound3DMapped(100, "fx/Hum", kOrigin, 0, 3, 12, 360, 360, CSS::MappedMapping);
    const int slot = SlotOf("fx/Hum");
    EXPECT_EQ(CSS::TabSamples[slot].positionedUsers, 1);
    EXPECT_EQ(CSS::IsSamplePlayingFor("fx/Hum", 3, 12), 1);
    CSS::PauseAllChannels();
    EXPECT_EQ(CSS::Channels[0].state, CHANNEL_PAUSED);
    // A paused channel must give up everything a playing one does: the channel, the slot's use,
    // the positioned use and the owner link. A link left behind would keep the owner looking busy.
    CSS::StopChannel(0);
    EXPECT_EQ(CSS::Channels[0].inUse, 0);
    EXPECT_EQ(CSS::Channels[0].state, CHANNEL_STOPPED);
    EXPECT_EQ(CSS::TabSamples[slot].useCount, 0);
    EXPECT_EQ(CSS::TabSamples[slot].positionedUsers, 0);
    EXPECT_EQ(CSS::TabSamples[slot].links[0].linked, 0);
    EXPECT_EQ(CSS::TabSamples[slot].links[0].ownerKind, -1);
    EXPECT_EQ(CSS::IsSampleIdle("fx/Hum"), 1);
    // The double negative asks for IsDone(0) to be true, so the mixer's side of the channel has
    // ended too.
    EXPECT_FALSE(CSS::Mixer->IsDone(0) == false);
}

TEST_F(SoundTest, PauseAndResumeKeepThePlayPosition) {
    Sample("fx/Long", 22050);
    Start();
    CSS::PlaySound2D(100, "fx/Long", 1);
    CSS::PauseAllChannels();
    // These 4096 frames pass while paused and must be silent. They are cleared from the capture
    // after the resume.
    Mix(4096);
    for (float v : CSS::Mixer->Capture())
        EXPECT_EQ(v, 0.0f);
    CSS::ResumeAllChannels();
    EXPECT_EQ(CSS::Channels[0].state, CHANNEL_PLAYING);
    CSS::Mixer->ClearCapture();
    // The sample is 22050 frames long. After 21000 it still plays, and 2000 more carry it past its
    // end; had the paused 4096 counted, it would have ended within the first 21000.
    Mix(21000);
    EXPECT_EQ(CSS::Channels[0].inUse, 1); // the paused time did not count
    Mix(2000);
    EXPECT_EQ(CSS::Channels[0].inUse, 0);
}

TEST_F(SoundTest, StopSelectorsPickTheirKinds) {
    Sample("fx/A");
    Sample("v/B", 2205, 22050, true);
    Start();
    struct Case {
        int selector;
        std::vector<std::uint32_t> left; // kinds still playing
    };
    // Selector 1 stops positioned effects, 2 flat effects, 3 both sorts of character voice and 4
    // flat voices. 0 stops everything, and so does the unlisted 9.
    const Case cases[] = {
        {0, {}},
        {1, {SOUND_2D, SOUND_VOICE_3D, SOUND_VOICE_3D, SOUND_VOICE_2D}},
        {2, {SOUND_3D, SOUND_VOICE_3D, SOUND_VOICE_3D, SOUND_VOICE_2D}},
        {3, {SOUND_2D, SOUND_3D, SOUND_VOICE_2D}},
        {4, {SOUND_2D, SOUND_3D, SOUND_VOICE_3D, SOUND_VOICE_3D}},
        {9, {}},
    };
    for (const Case& c : cases) {
        CSS::PlaySound2D(100, "fx/A", 0);
        CSS::PlaySound3D(100, "fx/A", kOrigin, 0);
        // The positioned and the unpositioned voice share the kind SOUND_VOICE_3D, so selector 3
        // removes both. The three voices together use up the limit of plays for "v/B".
        CSS::PlayVoice3D("v/B", -1, 4, 1); // positioned
        CSS::PlayVoice3D("v/B", -1, 5, 0); // unpositioned
        CSS::PlayVoice("v/B", -1);
        CSS::StopChannelsOfKind(c.selector);
        std::vector<std::uint32_t> left;
        // Kinds are collected in channel order, which matches the order of the plays because each
        // case starts with every channel free.
        for (const SoundChannel& ch : CSS::Channels)
            if (ch.inUse) left.push_back(ch.kind);
        EXPECT_EQ(left, c.left) << "selector " << c.selector;
        CSS::StopAllChannels();
        EXPECT_EQ(InUse(), 0);
    }
    // Use counts must balance after six rounds of mixed stops. A leaked use would block later
    // plays and keep the slot from being evicted.
    const int voice = SlotOf("v/B");
    EXPECT_EQ(CSS::TabSamples[voice].useCount, 0);
    EXPECT_EQ(CSS::TabSamples[voice].positionedUsers, 0);
}

TEST_F(SoundTest, PositionedVoicesLinkTheirCharacter) {
    Sample("v/B", 2205, 22050, true);
    Start();
    CSS::PlayVoice3D("v/B", 7, 4, 1);
    // The unpositioned voice is linked as well, but with owner kind -1 instead of 2, and it still
    // counts among the positioned users.
    CSS::PlayVoice3D("v/B", 8, 5, 0);
    const int slot = SlotOf("v/B");
    EXPECT_EQ(CSS::IsSamplePlayingFor("v/B", 2, 4), 1);
    EXPECT_EQ(CSS::IsSamplePlayingFor("v/B", -1, 5), 1);
    EXPECT_EQ(CSS::Channels[0].owner, 4);
    EXPECT_EQ(CSS::Channels[0].voiceTag, 7);
    EXPECT_EQ(CSS::TabSamples[slot].positionedUsers, 2);
    // The voices are 2205 frames long, so 3000 frames end both, and the channel's owner and tag go
    // back to -1.
    Mix(3000);
    EXPECT_EQ(CSS::Channels[0].owner, -1);
    EXPECT_EQ(CSS::Channels[0].voiceTag, -1);
    EXPECT_EQ(CSS::TabSamples[slot].useCount, 0);
}

TEST_F(SoundTest, VoicesReportTheirLength) {
    // 44100 bytes of 16-bit mono at 22050 Hz: one second.
    Sample("v/One", 22050, 22050, true);
    Sample("v/Ima", 44100, 22050, true, platform::WavEncoding::ImaAdpcm);
    Start();
    EXPECT_EQ(CSS::PlayVoice("v/One", 3), 1.0f);
    const int slot = SlotOf("v/Ima");
    EXPECT_EQ(slot, -1);
    const float ima = CSS::PlayVoice("v/Ima", 3);
    const platform::WaveFormatInfo& format = CSS::TabSamples[SlotOf("v/Ima")].wave->Format();
    // IMA ADPCM packs two samples into a byte, so the length is the data bytes times 2 over the
    // rate. The division is in integers and drops part seconds.
    EXPECT_EQ(ima, static_cast<float>(format.dataBytes * 2 / 22050));
    Sample("v/Three", 66150, 22050, true);
    TimeScaleLevel = 2;
    // 66150 samples at the slowed rate last 5.37 seconds, reported as 5. At the plain rate the
    // same voice would report 3, so the length follows the slow-motion level.
    EXPECT_EQ(CSS::PlayVoice("v/Three", 3), 5.0f); // 132300 / 2 / 12306
    EXPECT_EQ(CSS::LastVoiceRate, 12306u);
}

// Finds the loudest sample in the newest part of the capture, over all outputs. At least `frames`
// frames must have been mixed since the last clear, because the start index is an unsigned
// subtraction.
float PeakOfLastFrames(std::uint32_t frames) {
    const std::vector<float>& mix = CSS::Mixer->Capture();
    const std::size_t from = mix.size() - frames * CSS::Mixer->Outputs();
    float peak = 0;
    for (std::size_t i = from; i < mix.size(); ++i)
        peak = std::max(peak, std::abs(mix[i]));
    return peak;
}

TEST_F(SoundTest, VolumesFollowTheSettings) {
    Sample("fx/A", 2205);
    Sample("v/B", 2205, 22050, true);
    GameSettings.SFXVolume = 100;
    GameSettings.VoiceVolume = 40;
    Start();
    CSS::PlaySound2D(100, "fx/A", 0);
    Mix(2000);
    // The tone repeats about every 31 frames, so a window of 1000 holds some thirty periods and
    // its peak is steady enough to compare.
    const float full = PeakOfLastFrames(1000);
    ASSERT_GT(full, 0.0f);
    // The sample's own volume scales with the effects volume: 50 % of 100 gives half the peak.
    // Mixing 3000 frames puts the whole window after the change.
    CSS::SetSampleVolume("fx/A", 50);
    Mix(3000);
    EXPECT_NEAR(PeakOfLastFrames(1000), full * 0.5f, full * 0.02f);
    GameSettings.SFXVolume = 25;
    CSS::ApplySfxVolume();
    // The sample returns to its own 100 %, so only the setting of 25 remains and the peak is a
    // quarter. With the 50 % still in force it would be an eighth.
    CSS::ApplyVolumes(0); // back to its own 100 % of the effects volume
    Mix(3000);
    EXPECT_NEAR(PeakOfLastFrames(1000), full * 0.25f, full * 0.02f);
    CSS::StopAllChannels();
    CSS::PlayVoice("v/B", -1);
    EXPECT_EQ(CSS::Channels[0].volumePercent, 40u);
    Mix(2000);
    // The voice holds the same tone as the effect, so the 40 % voice volume can be measured
    // against the effect's full peak.
    EXPECT_NEAR(PeakOfLastFrames(1000), full * 0.4f, full * 0.02f);
    CSS::ApplyVolumes(0); // effects only: the voice stays
    Mix(2000);
    EXPECT_NEAR(PeakOfLastFrames(1000), full * 0.4f, full * 0.02f);
}

TEST_F(SoundTest, AThreeDPlayMixedToItsEndFreesChannelAndSlot) {
    Sample("fx/Boom", 4410);
    Start();
    CSS::PlaySound3D(100, "fx/Boom", Zarngen::CVector3{100, 0, 200}, 1);
    const int slot = SlotOf("fx/Boom");
    EXPECT_EQ(CSS::IsSampleIdle("fx/Boom"), 0);
    // The sample has 4410 frames: still playing after 2000, ended after 5000.
    Mix(2000);
    EXPECT_EQ(CSS::Channels[0].inUse, 1);
    bool sound = false;
    for (float v : CSS::Mixer->Capture())
        sound = sound || v != 0.0f;
    EXPECT_TRUE(sound);
    Mix(3000);
    EXPECT_EQ(CSS::Channels[0].inUse, 0);
    EXPECT_EQ(CSS::TabSamples[slot].useCount, 0);
    EXPECT_EQ(CSS::TabSamples[slot].links[0].linked, 0);
    EXPECT_EQ(CSS::IsSampleIdle("fx/Boom"), 1);
    EXPECT_EQ(SlotOf("fx/Boom"), slot); // the wave stays cached
}

TEST_F(SoundTest, SamplesComeFromTheSoundArchiveFirst) {
    std::vector<brask_test::ArchiveFile> files;
    // Only the archive holds these names, at 11025 Hz. The rate read back from slot 0 therefore
    // shows where the wave came from.
    for (int i = 0; i < 21; ++i)
        files.push_back(
            {"Datas\\sound\\fx\\S" + std::to_string(i) + ".wav", brask_test::WavBytes(2205, 11025)});
    files.push_back({"Datas\\sound\\fx\\Bad.wav", "RIFF-not-a-wave"});
    brask_test::WriteArchive(folder, "Datas/sound.gtz", files, "Datas/sound.str");
    OpenArchive(ArchiveId::Sound, "Datas/sound.gtz", "Datas/sound.str");
    Start();
    for (int i = 0; i < 20; ++i) {
        CSS::PlaySound2D(100, Name(i).c_str(), 1);
        // Gives each slot its own last-use time, so slot 0 is the oldest without relying on the
        // tie rule.
        Later(0.01);
        Mix(3000);
    }
    EXPECT_EQ(CSS::TabSamples[0].wave->Rate(), 11025u);
    EXPECT_EQ(CSS::TabSamples[0].mode, SAMPLE_WHOLE);
    Later();
    CSS::PlaySound2D(100, Name(20).c_str(), 1);
    EXPECT_EQ(SlotOf(Name(20).c_str()), 0); // the least recently used
    // Bytes that are no wave: a failed load, the slot left free.
    Mix(3000);
    Later();
    // The eviction happens before the bytes are decoded. S1 has left slot 1 by the time the load
    // fails, and the slot stays free rather than half filled.
    EXPECT_EQ(CSS::LoadSample("fx/Bad", 0), -1);
    EXPECT_EQ(SlotOf(Name(1).c_str()), -1);
    EXPECT_EQ(CSS::TabSamples[1].wave, nullptr);
    EXPECT_EQ(CSS::TabSamples[1].mode, SAMPLE_FREE);
    EXPECT_EQ(CSS::TabSamples[1].useCount, 0);
}

TEST_F(SoundTest, AMissingFileIsFatalWithTheLayerTextAndThePath) {
    Start();
    try {
        CSS::PlaySound2D(100, "fx/Missing", 1);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The layer's message and the path are joined with nothing between them.
        EXPECT_EQ(std::string(e.what()), "Cannot open the wave file.datas/sound/fx/Missing.wav");
    }
    EXPECT_EQ(CSS::TabSamples[0].wave, nullptr);
}

TEST_F(SoundTest, UnsafeNamesAreRefused) {
    Start();
    // Covers parent steps, rooted paths, a drive prefix, a control character and a name one
    // character over the limit of 200.
    const std::string names[] = {"../secret", "fx/../../x",          "/etc/x", "\\x", "C:x",
                                 "fx/\x01x",  std::string(201, 'a'), ""};
    for (const std::string& name : names) {
        EXPECT_EQ(CSS::LoadSample(name.c_str(), 0), -1) << name;
        EXPECT_EQ(CSS::LoadVoice(name.c_str(), 0), -1) << name;
    }
    EXPECT_EQ(CSS::LoadCount, 0u);
    const std::string longest(200, 'a');
    Sample(longest);
    // Exactly 200 characters are accepted, and the load lands in slot 0, so the refused names took
    // no slot.
    EXPECT_EQ(CSS::LoadSample(longest.c_str(), 0), 0);
    EXPECT_EQ(SlotOf(longest.c_str()), 0);
}

TEST_F(SoundTest, FindSampleIsCaseSensitive) {
    Sample("fx/Shot");
    Start();
    // A second argument of 1 makes the sample a streamed one; the lookup by name works the same
    // for it.
    const int slot = CSS::LoadSample("fx/Shot", 1);
    EXPECT_EQ(CSS::TabSamples[slot].mode, SAMPLE_STREAMED);
    EXPECT_EQ(CSS::FindSample("fx/Shot"), slot);
    EXPECT_EQ(CSS::FindSample("fx/shot"), -1);
}

TEST_F(SoundTest, ASampleLoadMidFrameLeavesTheFrameTimeWithOrWithoutADevice) {
    Sample("fx/Shot");
    // A load works without a device too, unlike a play. Reset empties the slots each round, so the
    // file is really read again and LoadCount is 1 both times.
    for (bool device : {false, true}) {
        SCOPED_TRACE(device);
        CSS::Reset();
        if (device) Start();
        ResetGameSession();
        ResumeGameClock();
        FrameStartStamp = GameClockNow(); // a frame starts
        Later(0.01);
        ASSERT_EQ(CSS::LoadSample("fx/Shot", 0), 0);
        ASSERT_EQ(CSS::LoadCount, 1u);
        Later(0.01);
        // The whole frame counts: the load froze the clock without moving the frame's start.
        EXPECT_NEAR(GameClockNow() - FrameStartStamp, 0.02, 1e-9);
    }
    // The loop leaves the game clock running with a frame stamp set, so the session is put back
    // here.
    ResetGameSession();
}

} // namespace
