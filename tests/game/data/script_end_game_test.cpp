// END_GAME on the null audio device: the game task and every sound stop, the
// closing voice plays, and the settings written at exit keep the videos.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/screens/credits_screen.h"
#include "game/data/game_settings.h"
#include "game/data/script_commands.h"
#include "game/data/script_interpreter.h"
#include "game/data/script_opcode_table.h"
#include "game/session/game_session.h"
#include "media/sound/mixer_device.h"
#include "media/sound/sound_system.h"
#include "platform/audio/audio_session.h"
#include "platform/system/clock.h"
#include "platform/system/file_system.h"
#include "tests/engine/core/game_window_fixture.h"
#include "tests/game/data/script_fixture.h"
#include "tests/media/sound/sound_test_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using CSS = CSoundSystem;

// Runs one raw END_GAME instruction through the script interpreter and checks what it leaves
// behind in the game task, the credits, the sound channels and the settings. Those are all
// globals, so the fixture puts them back to a known state before and after the test. Scripts go
// into slot 0 as plain words, and the settings are checked through the text WriteConfig produces,
// once before the instruction and once after it.
class EndGameTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        platform::UseTestClock(1000, 100000);
        platform::SetAudioTestConfig({});
        ResetMixerDeviceCount();
        CSS::Reset();
        GameSettings = SettingsRecord{};
        RegisterMediaCommands();
    }
    // Also cleans up when a failed ASSERT leaves the test body early, with the game task still
    // scheduled or sounds still playing.
    void TearDown() override {
        ResetCreditsScreen();
        GameTask.Stop();
        CSS::Reset();
        platform::SetAudioTestConfig({});
        ResetMixerDeviceCount();
        platform::UseMonotonicClock();
        GameSettings = SettingsRecord{};
        ScriptTest::TearDown();
    }
    void Wave(const std::string& path) { folder.Write(path + ".wav", WavBytes(22050, 22050)); }
    // Runs the words as slot 0 for one frame.
    void Run(const std::vector<std::int32_t>& code) {
        // Clearing drops any program counter, wait or event bits left in the slot, so the words
        // start at index 0.
        ClearScriptSlot(0);
        ScriptSlot& s = Slot(0);
        s.Code = code;
        s.State = SCRIPT_RUNNING;
        // Two zeroed variables give a SET to variable 0 a valid target, so a 0 afterwards means
        // that the SET did not run.
        ScriptVars.assign(2, 0);
        RunFrames(1);
    }
    // The Config.ini the exit writes, read back.
    std::string ConfigAtExit() {
        const std::filesystem::path path = platform::RootFolder(platform::PathRoot::Data) / "Config.ini";
        platform::CAtomicFile file;
        EXPECT_TRUE(file.Open(path));
        EXPECT_TRUE(WriteConfig(file));
        EXPECT_TRUE(file.Commit());
        // Binary mode keeps the \r\n line ends that the test searches for.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(EndGameTest, StopsTheGameAndEverySoundThenPlaysTheVoiceAndKeepsTheVideos) {
    Wave("datas/sound/fx/Hum");
    Wave("datas/voices/v/Host");
    Wave("datas/voices/JackT_331");
    // The credits draw on a game window.
    Zarngen::DirectXRegistryUse use;
    Zarngen::CDirectDrawWindow window;
    ASSERT_TRUE(Zarngen::test::SelectDevices("display", "Direct3D HAL"));
    window.Open(640, 480, Zarngen::PixelFormatFromId(136), Zarngen::DDW_3D, Zarngen::test::BestDepthFormat(),
                "Brask");
    CSS::Start();
    ASSERT_TRUE(CSS::Mixer);
    CSS::Mixer->SetManualTime(true);
    GameTask.StartNow();
    // Makes the later check meaningful: the task was scheduled before END_GAME ran.
    ASSERT_TRUE(GameTask.IsScheduled());
    CSS::PlaySound2D(100, "fx/Hum", 0);
    CSS::PlaySound3D(100, "fx/Hum", Zarngen::CVector3{0.0f, 0.0f, 0.0f}, 0);
    CSS::PlayVoice("v/Host", 7);
    CSS::PlayVoice3D("v/Host", 8, 4, 0);
    // With default settings the section is absent, so finding it later is due to END_GAME.
    EXPECT_EQ(ConfigAtExit().find("[VIDEOS]"), std::string::npos);

    // END_GAME, then a SET the yield keeps from running this frame.
    Run({213, 14, SCRIPT_KIND_VAR, 0, 0, SCRIPT_KIND_INT, 1, 66});
    // 213 takes no arguments, so 14 (SET variable 0 := 1) would be next; a 1 here would mean the
    // turn went on.
    EXPECT_EQ(ScriptVars[0], 0);
    EXPECT_FALSE(GameTask.IsScheduled());
    EXPECT_TRUE(Credits.task.IsScheduled());
    EXPECT_EQ(Credits.openedAtEnd, 1); // without their CD track
    std::vector<std::string> playing;
    for (const SoundChannel& ch : CSS::Channels)
        if (ch.inUse) {
            playing.push_back(CSS::TabSamples[ch.user].name.data());
            EXPECT_EQ(ch.kind, SOUND_VOICE_2D);
            // The earlier voices used tags 7 and 8, so this tag can't come from them.
            EXPECT_EQ(ch.voiceTag, 300331);
        }
    // Comparing the whole list also proves that no Hum or Host channel is still in use.
    EXPECT_EQ(playing, std::vector<std::string>{"JackT_331"});
    EXPECT_EQ(GameSettings.VideosUnlocked, 1);
    EXPECT_NE(ConfigAtExit().find("[VIDEOS]\r\n"), std::string::npos);
    // The credits must go while the window still exists: it is a local, destroyed before TearDown
    // runs.
    ResetCreditsScreen();
}

} // namespace
} // namespace brask_test
