// The application hooks: start-up and exit orders, the error hook, and
// Config.ini kept when start-up failed before the settings were read.
#include <fstream>
#include <sstream>

#include "engine/core/app_main.h"
#include "game/data/archive_set.h"
#include "game/session/game_input.h"
#include "game/session/speech_variants.h"
#include "game/view/display_device.h"
#include "media/video_task.h"
#include "platform/audio/audio_wave.h"
#include "platform/input/input.h"
#include "platform/system/message_box.h"
#include "session_fixture.h"
#include "tests/game/data/data_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using Trace = std::vector<std::string>;

// The archives start-up opens, as the game data names them.
const char* const kArchives[][2] = {
    {"Datas/Us.gtz", "Datas/Us.str"},
    {"Datas/UsTxt.gtz", nullptr},
    {"Datas/Menus.gtz", nullptr},
    {"Datas/sound.gtz", "Datas/sound.str"},
    {"Datas/Books.gtz", "Datas/Books.str"},
    {"Datas/persos.gtz", "Datas/persos.str"},
    {"Datas/objects.gtz", nullptr},
    {"Datas/Trajects.gtz", nullptr},
    {"Datas/Gens.gtz", nullptr},
};

// Message boxes caught by the sink, each as "caption: text". Like the quit code below it is
// global, so the capture-free lambdas in SetUp can reach it.
std::vector<std::string> g_boxes;
// -1 means that no quit was asked for.
int g_quitCode = -1;

// Runs the application hooks against a temporary data folder, with message boxes and quitting
// diverted so that a failing start-up neither blocks nor ends the test program.
class GameHooksTest : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The hooks read and write below the data root, so it has to point at the temporary folder
        // before any of them runs. Archives left open by earlier work are closed next.
        platform::SetRootFolder(platform::PathRoot::Data, folder.Path());
        CloseAllArchives();
        platform::ResetInputLayer();
        g_boxes.clear();
        g_quitCode = -1;
        platform::SetMessageBoxSink([](const char* text, const char* caption, platform::MessageBoxIcon) {
            g_boxes.push_back(std::string(caption) + ": " + text);
        });
        SetQuitFunction([](int code) { g_quitCode = code; });
    }
    void TearDown() override {
        SetQuitFunction(nullptr);
        platform::SetMessageBoxSink(nullptr);
        // Frees what a start-up may have left behind even when the test never reached the exit
        // hook. The archives are closed while the folder still exists, as the fixture's members
        // are destroyed only after TearDown.
        CloseGameInput();
        FreeSpeechVariants();
        CloseAllArchives();
        platform::SetRootFolder(platform::PathRoot::Data, {});
        SessionTest::TearDown();
    }
    // Writes each start-up archive except the one named by skip, which lets a test take away
    // exactly one.
    void WriteArchives(const std::string& skip = {}) {
        for (const auto& a : kArchives) {
            if (skip == a[0]) continue;
            // One small entry is enough for an archive that start-up only opens. Gens also needs
            // the level list, because levels are looked up in it.
            std::vector<ArchiveFile> files{{"Datas\\x.txt", "x"}};
            if (std::string(a[0]) == "Datas/Gens.gtz")
                files.push_back({"DATAS\\GENs\\LEVELS.GEN", kSessionLevels});
            // An empty name stands for an archive without a companion .str file.
            WriteArchive(folder, a[0], files, a[1] ? a[1] : "");
        }
        WriteSessionLevels(folder);
        // The sound the start-up plays.
        const std::vector<std::int16_t> tone(2205, 1000);
        std::filesystem::create_directories(folder.Path() / "datas/sound/menus");
        platform::WriteWav(folder.Path() / "datas/sound/menus/Speaker_0102.wav", tone, 1, 22050,
                           platform::WavEncoding::Pcm16);
        // The menu's sounds from its opening to "New Show" chosen and the menu closed.
        for (const char* name : {"WaitADPCM", "MENU_EFF_DtoG_05", "Select", "MENU_EFF_HORR_04", "Woosh",
                                 "Disp", "MENU_EFF_DtoG_11"})
            platform::WriteWav(folder.Path() / "datas/sound/menus" / (std::string(name) + ".wav"), tone, 1,
                               22050, platform::WavEncoding::Pcm16);
    }
    std::string ConfigText() const {
        // Binary mode keeps the \r\n line ends, so the text can be compared byte for byte. A file
        // that cannot be opened gives an empty string.
        std::ifstream in(folder.Path() / "Config.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs the start-up hook and then one pass of the menu under a single trace, so the result
    // holds the start-up steps followed by whatever the menu set off.
    Trace Startup() {
        Zarngen::Application app;
        ClearStepTrace();
        SetStepTrace(true);
        OnGameStartup(app);
        RunMenuPass();
        SetStepTrace(false);
        return StepTrace();
    }
    // Runs the exit hook alone and returns its steps; the trace is cleared first, so nothing from
    // start-up is in it.
    Trace Shutdown() {
        Zarngen::Application app;
        ClearStepTrace();
        SetStepTrace(true);
        OnGameShutdown(app);
        SetStepTrace(false);
        return StepTrace();
    }

    TempFolder folder;
};

// The entries of the trace that start with the prefix, in order.
Trace Only(const Trace& t, const std::string& prefix) {
    Trace out;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    for (const std::string& s : t)
        if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
}

TEST_F(GameHooksTest, StartupRunsItsStepsInOrderWithTheirProgress) {
    WriteArchives();
    const Trace t = Startup();
    // The order is part of the check: progress 0 comes only after loading has begun, and each
    // later value follows the step it accounts for. The menu opens after loading has ended and
    // sound has started.
    const Trace steps = {"SetWindowTitle",
                         "ReadSettingsAndOpenArchives",
                         "HideCursor",
                         "InitGameInput",
                         "SetGammaRamp",
                         "BeginLoading",
                         "SetLoadingProgress 0",
                         "OpenArchive persos",
                         "SetLoadingProgress 10",
                         "OpenArchive objects",
                         "SetLoadingProgress 20",
                         "OpenArchive trajects",
                         "SetLoadingProgress 25",
                         "OpenArchive gens",
                         "SetLoadingProgress 30",
                         "ResetCharacterSlots",
                         "SetLoadingProgress 35",
                         "LoadCharacter Ruze",
                         "SetLoadingProgress 40",
                         "LoadCharacter Vyra",
                         "SetLoadingProgress 50",
                         "InitAllBullets",
                         "SetLoadingProgress 55",
                         "InitAllSfx",
                         "SetLoadingProgress 60",
                         "InitAllItems",
                         "SetLoadingProgress 75",
                         "InitAllWeapons",
                         "SetLoadingProgress 90",
                         "LoadRealTimeLights",
                         "SetLoadingProgress 100",
                         "BuildSpeechVariants",
                         "FindFirstFreeScreenshotNumber",
                         "LoadHudPictures",
                         "EndLoading",
                         "CSoundSystem::Start",
                         "BuildMenuTree",
                         "OpenMenu"};
    // The trace is longer than this list because the menu pass adds to it. The size check comes
    // first, as the slice below would otherwise run past the end.
    ASSERT_GE(t.size(), steps.size());
    EXPECT_EQ(Trace(t.begin(), t.begin() + steps.size()), steps);
    EXPECT_STREQ(GameWindowTitle, "Vorlane");
    EXPECT_EQ(FullScreenFlag, 1);
    EXPECT_TRUE(SettingsLoaded);
    EXPECT_NE(ArchiveSet[ARCHIVE_GENS], nullptr);
    EXPECT_EQ(SpeechVariants[0].textId, 300112);
    // Until the menu lands, its stand-in starts a new game: level 11, the
    // game task running after the new-game video's follow-up.
    EXPECT_EQ(CurrentLevel, 11);
    // What follows the start-up steps is the level load with a progress run of its own, so the
    // values begin again at 0.
    EXPECT_EQ(Only(Trace(t.begin() + steps.size(), t.end()), "SetLoadingProgress"),
              (Trace{"SetLoadingProgress 0", "SetLoadingProgress 50", "SetLoadingProgress 60",
                     "SetLoadingProgress 70", "SetLoadingProgress 80", "SetLoadingProgress 85",
                     "SetLoadingProgress 100"}));
    // The new-game movies chain through the video task, then the game runs.
    for (int movie = 0; movie < 3 && VideoTask.IsScheduled(); ++movie)
        PlayVideo(&VideoTask);
    EXPECT_TRUE(GameTask.IsScheduled());
    // Still raised because no game frame has run yet; the first one is what deals with it.
    EXPECT_EQ(LevelJustLoaded, 1);
}

TEST_F(GameHooksTest, ShutdownRunsInOrderAndWritesTheSettings) {
    WriteArchives();
    Startup();
    // Changed after start-up, so finding 33 in the file proves that the settings in memory were
    // written, not a copy of what was read.
    GameSettings.SFXVolume = 33;
    const Trace t = Shutdown();
    // The whole trace is compared, so an added step fails as well as a moved one. The menu tree
    // goes before the sound system, the game data before the archives, and the settings are
    // written close to the end.
    EXPECT_EQ(t, (Trace{"DestroyMenuTree", "FreezeClock", "CSoundSystem::Shutdown", "FreeGameData",
                        "FreeHudPictures", "DeleteLevelTempFiles", "RestoreGammaRamp", "CloseArchives",
                        "CloseGameInput", "TextManager::Shutdown", "FreeSpeechVariants", "WriteConfig",
                        "ShowCursor"}));
    EXPECT_NE(ConfigText().find("SFXVolume = 33"), std::string::npos);
    for (int i = 0; i < ARCHIVE_SET_SIZE; ++i)
        EXPECT_EQ(ArchiveSet[i], nullptr) << i;
    // The variants table itself remains; its entries must no longer point at the freed
    // alternatives.
    EXPECT_EQ(SpeechVariants[0].alternatives, nullptr);
}

TEST_F(GameHooksTest, EachMissingArchiveStopsStartupAndTheExitHookStillRunsCleanly) {
    // Taking away each archive in turn stops start-up at a different depth, so the exit hook meets
    // a different half-built state in each round.
    for (const auto& a : kArchives) {
        SCOPED_TRACE(a[0]);
        std::filesystem::remove_all(folder.Path() / "Datas");
        WriteArchives(a[0]);
        // The previous round broke off partway, so the session is reset before the next start-up.
        ResetGameSession();
        Zarngen::Application app;
        try {
            OnGameStartup(app);
            ADD_FAILURE() << "start-up went on";
        } catch (const std::exception& e) {
            // Adding 6 skips "Datas/", so the message only has to contain the bare file name, such
            // as "Menus.gtz".
            EXPECT_NE(std::string(e.what()).find(a[0] + 6), std::string::npos) << e.what();
            OnGameError(e);
        }
        // The exit hook runs after the error hook, on a start-up that never finished. Archives
        // that did open must be closed, leaving every slot null.
        OnGameShutdown(app);
        EXPECT_EQ(g_quitCode, 1);
        for (int i = 0; i < ARCHIVE_SET_SIZE; ++i)
            EXPECT_EQ(ArchiveSet[i], nullptr) << i;
    }
}

TEST_F(GameHooksTest, AnErrorBeforeTheSettingsAreReadLeavesConfigIniAsItWas) {
    // Written without spaces round the equals signs, unlike the "SFXVolume = 33" form the game
    // writes, so even a rewrite with equal values would show.
    const std::string mine = "SFXVolume=12\r\nDevice=display\r\n";
    folder.Write("Config.ini", mine);
    // No language archive: the settings step does not finish.
    Zarngen::Application app;
    EXPECT_THROW(OnGameStartup(app), std::exception);
    // The flag records that the settings were never read. Writing at exit would then replace the
    // user's file with values that did not come from it.
    EXPECT_FALSE(SettingsLoaded);
    OnGameShutdown(app);
    EXPECT_EQ(ConfigText(), mine);
}

TEST_F(GameHooksTest, TheErrorHookPassesTheTextAsDataAndQuitsWithOne) {
    // The text is full of printf conversions. It must reach the box character for character, which
    // it would not if it were used as a format string.
    const std::runtime_error error("Unable to open %s%n%d.gtz");
    OnGameError(error);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Error: Unable to open %s%n%d.gtz");
    EXPECT_EQ(g_quitCode, 1);
}

TEST_F(GameHooksTest, RegisterAppHooksFillsTheThreeHolders) {
    // The holders are shared by the whole program, so they are emptied first; otherwise an earlier
    // registration could make the checks pass.
    Zarngen::SetInitHook({});
    Zarngen::SetExitHook({});
    Zarngen::SetErrorHook({});
    RegisterAppHooks();
    // The cast gives null for an empty holder and for a functor of another type, so the assertion
    // below covers both before the pointers are used.
    auto* init = dynamic_cast<const Zarngen::AppHookFunctor*>(Zarngen::GetInitHook().Get());
    auto* exit = dynamic_cast<const Zarngen::AppHookFunctor*>(Zarngen::GetExitHook().Get());
    auto* error = dynamic_cast<const Zarngen::ErrorHookFunctor*>(Zarngen::GetErrorHook().Get());
    ASSERT_TRUE(init && exit && error);
    EXPECT_EQ(init->GetFunction(), &OnGameStartup);
    EXPECT_EQ(exit->GetFunction(), &OnGameShutdown);
    EXPECT_EQ(error->GetFunction(), &OnGameError);
    // Emptied again so that later tests do not find the game's hooks still registered.
    Zarngen::SetInitHook({});
    Zarngen::SetExitHook({});
    Zarngen::SetErrorHook({});
}

} // namespace
} // namespace brask_test
