/*
 * Drives CD music through the sound system and through the CD device itself, with generated WAV
 * files standing for the disc tracks. A test writes its tracks, starts the sound system, then
 * issues play, pause or stop calls and moves time on by advancing the mixer. Results are read from
 * the device mode and position, from the captured audio and from the list of MCI commands that a
 * hook collects. Tracks have to be written before the start for the device to find them.
 */
#include <string>
#include <vector>

#include "media/sound/cd_audio_device.h"
#include "media/sound/sound_system.h"
#include "platform/system/message_box.h"
#include "sound_test_fixture.h"

namespace {

using namespace Brask;
using CSS = CSoundSystem;

// The hook and the message box sink are plain function pointers that cannot carry test state, so
// their results go into globals. SetUp empties this list and zeroes the box count for each test.
std::vector<std::uint32_t> g_sent;
void Record(std::uint32_t message, std::uint32_t) {
    g_sent.push_back(message);
}
int Count(std::uint32_t message) {
    int n = 0;
    for (std::uint32_t m : g_sent)
        n += m == message;
    return n;
}

int g_boxes = 0;
std::string g_caption;
void Box(const char*, const char* caption, platform::MessageBoxIcon) {
    ++g_boxes;
    g_caption = caption;
}

// Tracks of 2 s and 5 CD frames at 22050 Hz (155 CD frames).
constexpr std::uint32_t kTrackFrames = 45570;

class CdMusicTest : public brask_test::SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        platform::SetRootFolder(platform::PathRoot::Cd, folder.Path() / "cd");
        g_sent.clear();
        g_boxes = 0;
    }
    void TearDown() override {
        // The hook and the sink are detached before the base TearDown, so commands and boxes from
        // the shutdown no longer reach them.
        SetMciCommandHook(nullptr);
        platform::SetMessageBoxSink(nullptr);
        SoundTest::TearDown();
        platform::SetRootFolder(platform::PathRoot::Cd, {});
    }
    void Tracks(std::initializer_list<int> numbers) {
        for (int n : numbers) {
            char name[32];
            std::snprintf(name, sizeof name, "cd/Music/Track%02d.wav", n);
            folder.Write(name, brask_test::WavBytes(kTrackFrames, 22050));
        }
    }
    // The volume must be in the settings before Start reads them. The hook follows Start, so on a
    // first start the opening commands stay out of g_sent and the counts cover only what the test
    // does.
    void StartWithCd(int volume) {
        GameSettings.CDVolume = volume;
        Start();
        SetMciCommandHook(&Record);
    }
    // Tells whether the next frames contain a nonzero sample. Clearing the capture first keeps
    // earlier sound out of the answer. The call also moves playback on, by 2000 / 294, or nearly 7
    // CD frames, for an argument of 2000.
    static bool Sounding(std::uint32_t frames) {
        CSS::Mixer->ClearCapture();
        CSS::Mixer->AdvanceAudio(frames);
        for (float v : CSS::Mixer->Capture())
            if (v != 0.0f) return true;
        return false;
    }
};

TEST_F(CdMusicTest, TheCurrentTrackIsPlayedOnce) {
    Tracks({1, 2, 3});
    StartWithCd(100);
    CSS::PlayCdTrack(1);
    CSS::PlayCdTrack(1);
    EXPECT_EQ(Count(MCI_PLAY), 1);
    // The argument counts from 0 and the current track from 1, so PlayCdTrack(1) gives track 2.
    EXPECT_EQ(CSS::CdCurrentTrack, 2u);
    EXPECT_EQ(CSS::CdDevice.GetMode(), MCI_MODE_PLAY);
    EXPECT_EQ(CSS::CdEndPosition, 0x05020002u); // (0:02:05 << 8) | 2
    EXPECT_TRUE(Sounding(2000));
}

TEST_F(CdMusicTest, AtCdVolumeZeroTheTrackBecomesCurrentSilently) {
    Tracks({1, 2, 3, 4});
    StartWithCd(0);
    CSS::PlayCdTrack(3);
    EXPECT_EQ(CSS::CdCurrentTrack, 4u);
    CSS::PauseCdMusic();
    CSS::ResumeCdMusic();
    CSS::PlayCdTrackOnce(1);
    EXPECT_TRUE(g_sent.empty()); // at volume 0 nothing is sent
    EXPECT_EQ(CSS::CdDevice.GetMode(), MCI_MODE_STOP);
    EXPECT_FALSE(Sounding(2000));
    // The options raise the volume and play track 2 once.
    GameSettings.CDVolume = 60;
    CSS::ApplyCdVolume();
    CSS::PlayCdTrackOnce(1);
    EXPECT_EQ(Count(MCI_PLAY), 1);
    EXPECT_EQ(CSS::CdDevice.GetCurrentTrack(), 2u);
    // PlayCdTrackOnce plays track 2 but leaves the current track at 4, the one chosen while the
    // volume was 0.
    EXPECT_EQ(CSS::CdCurrentTrack, 4u);
    EXPECT_TRUE(Sounding(2000));
}

TEST_F(CdMusicTest, PauseAndResumeGoOnFromThePausedPosition) {
    Tracks({1, 2});
    StartWithCd(100);
    CSS::PlayCdTrack(1);
    CSS::Mixer->AdvanceAudio(11025); // half a second
    CSS::PauseAllChannels();
    EXPECT_EQ(CSS::CdDevice.GetMode(), MCI_MODE_PAUSE);
    const std::uint32_t paused = CSS::CdPausedPosition;
    EXPECT_EQ(paused & 0xFF, 2u);
    // Adds seconds * 75 and frames from the two upper bytes of the position. Half a second is 37.5
    // CD frames, hence 37 with a tolerance of 1.
    EXPECT_NEAR(static_cast<double>(paused >> 16 & 0xFF) * 75 + (paused >> 24), 37.0, 1.0);
    EXPECT_EQ(CSS::CdResumeEnd, CSS::CdEndPosition);
    EXPECT_FALSE(Sounding(4000));
    CSS::ResumeAllChannels();
    EXPECT_EQ(CSS::CdDevice.GetMode(), MCI_MODE_PLAY);
    EXPECT_EQ(CSS::CdPausedPosition, 0u);
    // The silent 4000 frames mixed during the pause must not have moved the position.
    EXPECT_EQ(CSS::CdDevice.GetPosition(), paused);
    // Stops 500 samples short of the end. A resume at whole frame 37 repeats 11025 - 37 * 294 =
    // 147 samples, leaving 647, so the next 1000 are still enough to pass the end.
    CSS::Mixer->AdvanceAudio(kTrackFrames - 11025 - 500);
    EXPECT_EQ(CSS::CdDevice.GetMode(), MCI_MODE_PLAY);
    CSS::Mixer->AdvanceAudio(1000);
    EXPECT_EQ(CSS::CdDevice.GetMode(), MCI_MODE_STOP);
    EXPECT_EQ(CSS::CdDevice.GetPosition(), CSS::CdEndPosition);
}

TEST_F(CdMusicTest, ResumeWithoutPauseAndStopsSendNoPlay) {
    Tracks({1, 2});
    StartWithCd(100);
    CSS::ResumeCdMusic();
    EXPECT_EQ(Count(MCI_PLAY), 0);
    CSS::PlayCdTrack(1);
    CSS::StopCdMusic();
    EXPECT_EQ(CSS::CdCurrentTrack, CD_NO_TRACK);
    g_sent.clear();
    CSS::StopCd();
    CSS::ResumeCdMusic();
    // Comparing the whole list fixes the order too: after a stop, the resume asks for the status
    // and sends no MCI_PLAY.
    EXPECT_EQ(g_sent, (std::vector<std::uint32_t>{MCI_STOP, MCI_STATUS}));
    EXPECT_EQ(CSS::CdDevice.GetMode(), MCI_MODE_STOP);
}

TEST_F(CdMusicTest, NoCdFolderAndMissingTracks) {
    StartWithCd(100);
    EXPECT_EQ(CSS::CdDevice.DriveRoot(), "");
    EXPECT_EQ(CSS::CdDevice.GetMode(), MCI_MODE_NOT_READY);
    EXPECT_FALSE(CSS::CdDevice.IsReady());
    CSS::PlayCdTrack(1);
    EXPECT_EQ(CSS::CdCurrentTrack, 0u);
    EXPECT_EQ(CSS::CdDevice.LastError(), MCIERR_DEVICE_NOT_READY);

    // The same test starts again with a disc. The folder has to be filled between Reset and Start.
    CSS::Reset();
    Tracks({1, 2});
    StartWithCd(100);
    EXPECT_EQ(CSS::CdDevice.DriveRoot(), (folder.Path() / "cd").string() + "/");
    CSS::PlayCdTrack(5); // track 6 does not exist
    EXPECT_EQ(CSS::CdCurrentTrack, 0u);
}

TEST_F(CdMusicTest, StatusItemsOnAStoppedAPlayingAndAPausedTrack) {
    Tracks({1, 2, 3});
    StartWithCd(100);
    CCdAudioDevice& cd = CSS::CdDevice;
    EXPECT_EQ(cd.GetTimeFormat(), MCI_FORMAT_TMSF);
    EXPECT_EQ(cd.GetTrackCount(), 3u);
    EXPECT_EQ(cd.GetTrackLength(2), MakeMsf(0, 2, 5));
    EXPECT_EQ(cd.GetTrackType(2), MCI_CDA_TRACK_AUDIO);
    EXPECT_EQ(cd.GetTrackPosition(3), MakeTmsf(3, 0, 0, 0));
    // Three tracks of 155 frames make 465, which is 6 s and 15 frames.
    EXPECT_EQ(cd.GetLength(), MakeMsf(0, 6, 15));
    // The track sits in the lowest byte, followed by minute, second and frame upwards.
    EXPECT_EQ(MakeTmsf(3, 1, 2, 5), 0x05020103u);
    EXPECT_EQ(cd.GetMode(), MCI_MODE_STOP);
    EXPECT_EQ(cd.Play(MakeTmsf(3, 0, 1, 0), MakeTmsf(3, 0, 2, 0), false), 0u);
    EXPECT_EQ(cd.GetMode(), MCI_MODE_PLAY);
    EXPECT_EQ(cd.GetCurrentTrack(), 3u);
    CSS::Mixer->AdvanceAudio(11025);
    EXPECT_EQ(cd.Pause(), 0u);
    EXPECT_EQ(cd.GetMode(), MCI_MODE_PAUSE);
    EXPECT_EQ(cd.GetPosition(), MakeTmsf(3, 0, 1, 37));
    EXPECT_EQ(cd.Play(cd.GetPosition(), MakeTmsf(3, 0, 2, 0), true), 0u); // notify accepted
    CSS::Mixer->AdvanceAudio(22050);
    EXPECT_EQ(cd.GetMode(), MCI_MODE_STOP); // stopped at its end position
    EXPECT_EQ(cd.GetPosition(), MakeTmsf(3, 0, 2, 0));
    // MSF positions count from the start of the disc.
    EXPECT_EQ(cd.SetTimeFormat(MCI_FORMAT_MSF), 0u);
    // Two tracks before it take 310 frames, and 2 s into track 3 add 150: 460 frames, or 6 s and
    // 10 frames.
    EXPECT_EQ(cd.GetPosition(), MakeMsf(0, 6, 10));
    EXPECT_EQ(cd.SeekToStart(false), 0u);
    EXPECT_EQ(cd.GetPosition(), 0u);
    EXPECT_EQ(cd.SeekTo(MakeMsf(0, 2, 10), false), 0u);
    EXPECT_EQ(cd.SetTimeFormat(MCI_FORMAT_TMSF), 0u);
    // 2 s and 10 frames are 160 frames from the disc start, 5 past the 155 of track 1.
    EXPECT_EQ(cd.GetPosition(), MakeTmsf(2, 0, 0, 5));
    EXPECT_EQ(cd.SetDoor(true), 0u);
    EXPECT_EQ(cd.GetMode(), MCI_MODE_STOP);
    EXPECT_EQ(cd.GetDevCaps(4, true), MCI_DEVTYPE_CD_AUDIO);
    char info[8];
    EXPECT_EQ(cd.GetInfo(0, info, sizeof info), 0u);
    // The text is cut to seven characters plus the terminating zero, and the call still succeeds.
    EXPECT_STREQ(info, "CD Audi");
}

TEST_F(CdMusicTest, ErrorsAreKeptAndShownOnlyWhenAsked) {
    Tracks({1});
    StartWithCd(100);
    platform::SetMessageBoxSink(&Box);
    platform::ResetBeepCount();
    CCdAudioDevice& cd = CSS::CdDevice;
    EXPECT_EQ(cd.SendCommand(0x0999, 0, nullptr), MCIERR_UNRECOGNIZED_COMMAND);
    EXPECT_EQ(cd.LastError(), MCIERR_UNRECOGNIZED_COMMAND);
    EXPECT_EQ(g_boxes, 0);
    EXPECT_EQ(platform::BeepCount(), 0);
    cd.SetReportErrors(true);
    // A failing getter answers 0, so only LastError tells an error from a real zero.
    EXPECT_EQ(cd.GetTrackLength(9), 0u);
    EXPECT_EQ(cd.LastError(), MCIERR_OUTOFRANGE);
    EXPECT_EQ(g_boxes, 1);
    EXPECT_EQ(g_caption, "MCI Error");
    EXPECT_EQ(platform::BeepCount(), 1) << "a beep with the box";
    EXPECT_EQ(cd.SetTimeFormat(77), 293u);
    EXPECT_EQ(g_boxes, 2);
    cd.SetReportErrors(false);
    CMciDevice other; // never opened
    EXPECT_EQ(other.GetMode(), 0u);
    EXPECT_EQ(other.LastError(), MCIERR_INVALID_DEVICE_ID);
    EXPECT_EQ(other.OpenByTypeName("waveaudio", false), 263u);
    // A failed open leaves the object usable for another try.
    EXPECT_EQ(other.OpenByTypeName("CDAudio", true), 0u);
    EXPECT_EQ(other.GetMode(), MCI_MODE_STOP);
}

TEST_F(CdMusicTest, TheSoundSystemPausesResumesAndShutsTheMusic) {
    Tracks({1, 2});
    StartWithCd(100);
    CSS::PlayCdTrack(1);
    CSS::Mixer->AdvanceAudio(5000);
    CSS::Deactivate();
    EXPECT_EQ(CSS::CdDevice.GetMode(), MCI_MODE_PAUSE);
    CSS::Activate();
    EXPECT_EQ(CSS::CdDevice.GetMode(), MCI_MODE_PLAY);
    // Drops the commands of the play, pause and resume, so the counts below belong to Shutdown
    // alone.
    g_sent.clear();
    CSS::Shutdown();
    EXPECT_EQ(Count(MCI_STOP), 1);
    EXPECT_EQ(Count(MCI_CLOSE), 1);
    EXPECT_EQ(CSS::CdDevice.DeviceId(), 0u);
}

} // namespace
