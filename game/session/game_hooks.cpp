// The three application hooks: start-up, shutdown and the error hook.
#include <cstdio>

#include "engine/core/app_main.h"
#include "engine/core/clock.h"
#include "engine/core/debug_trace.h"
#include "frontend/menu/menu_tree.h"
#include "frontend/text/text_manager.h"
#include "game/data/archive_set.h"
#include "game/data/game_settings.h"
#include "game/data/level_change.h"
#include "game/data/level_loading.h"
#include "game/data/level_objects.h"
#include "game/data/object_tables.h"
#include "game/data/script_commands.h"
#include "game/session/characters.h"
#include "game/session/game_hotkeys.h"
#include "game/session/game_input.h"
#include "game/session/game_session.h"
#include "game/session/script_music.h"
#include "game/session/speech_variants.h"
#include "game/view/display_device.h"
#include "game/view/hud.h"
#include "game/view/scene_drawing.h"
#include "media/sound_system.h"
#include "platform/system/file_system.h"
#include "platform/system/message_box.h"
#include "platform/system/string_resources.h"
#include "platform/window/window.h"

namespace Brask {

// Brings the game up, takes it down and reports fatal errors through three functions that
// RegisterAppHooks hands to the application framework. Start-up reads the settings first, then
// opens archives and loads shared data behind a progress display, and finishes by starting sound
// and opening the main menu. Shutdown frees that data before closing the archives and writes the
// configuration near the end. SettingsLoaded links the two: it turns true once the settings have
// been read, and shutdown writes the file only then. The error hook shows the message and leaves
// through QuitGame.
bool SettingsLoaded = false;

namespace {

// Replaces the framework's quit call when set; while null, QuitGame falls back to
// Zarngen::QuitApplication.
QuitFunction g_quit = nullptr;

// Moves the loading display to a fixed milestone. The trace text is built only while step tracing
// is on, so an untraced start skips the string work.
void Progress(int percent) {
    if (StepTraceOn()) TraceStep(("SetLoadingProgress " + std::to_string(percent)).c_str());
    SetLoadingProgress(percent);
}

// The index path of a row may be null, and an empty string is then passed in its place.
void Open(ArchiveId id) {
    const ArchiveRow& row = ArchiveRowOf(id);
    OpenArchive(id, row.dataPath, row.indexPath ? row.indexPath : "");
}

} // namespace

void SetQuitFunction(QuitFunction quit) {
    g_quit = quit;
}

void QuitGame(int exitCode) {
    if (g_quit)
        g_quit(exitCode);
    else
        Zarngen::QuitApplication(exitCode);
}

void OnGameStartup(Zarngen::Application&) {
    TraceStep("SetWindowTitle");
    // Zero-filled, so the title is still a terminated string if the resource load writes nothing.
    char product[256] = {};
    platform::LoadStringResource(platform::STRING_PRODUCT_NAME, product, sizeof product);
    std::snprintf(GameWindowTitle, sizeof GameWindowTitle, "%s", product);
    FullScreenFlag = 1;

    TraceStep("ReadSettingsAndOpenArchives");
    ReadSettingsAndOpenArchives();
    // Set only after the read has returned: if it throws, the flag stays false and shutdown leaves
    // the configuration file unwritten.
    SettingsLoaded = true;
    TextureDetailsInUse = GameSettings.TextureDetails;

    TraceStep("HideCursor");
    platform::ShowPointer(false);
    TraceStep("InitGameInput");
    InitGameInput();
    TraceStep("SetGammaRamp");
    // Needs the settings read above, since the three gamma values come from them.
    SetGammaRamp(GameSettings.Gamma[0], GameSettings.Gamma[1], GameSettings.Gamma[2]);
    InitSceneRenderGlobals();

    TraceStep("BeginLoading");
    // Paired with EndLoading below; the Progress calls in between are hand-set milestones rising
    // from 0 to 100, so a new step should keep them in ascending order.
    BeginLoading(true);
    Progress(0);
    TraceStep("OpenArchive persos");
    Open(ArchiveId::Persos);
    Progress(10);
    TraceStep("OpenArchive objects");
    Open(ArchiveId::Objects);
    Progress(20);
    TraceStep("OpenArchive trajects");
    Open(ArchiveId::Trajects);
    Progress(25);
    TraceStep("OpenArchive gens");
    Open(ArchiveId::Gens);
    Progress(30);

    TraceStep("ResetCharacterSlots");
    // Every slot is reset before slots 0 and 1 are filled; doing it after the two LoadCharacter
    // calls would reset the characters just loaded.
    for (int slot = 0; slot < CHARACTER_SLOTS; ++slot)
        ResetCharacterSlot(slot);
    Progress(35);
    TraceStep("LoadCharacter Ruze");
    LoadCharacter(0, "Ruze", "Ruze");
    Progress(40);
    TraceStep("LoadCharacter Vyra");
    LoadCharacter(1, "Vyra", "Vyra");
    Progress(50);

    TraceStep("InitAllBullets");
    InitAllBullets();
    Progress(55);
    TraceStep("InitAllSfx");
    InitAllSfx();
    Progress(60);
    TraceStep("InitAllItems");
    InitAllItems();
    Progress(75);
    TraceStep("InitAllWeapons");
    InitAllWeapons();
    Progress(90);
    TraceStep("LoadRealTimeLights");
    LoadRealTimeLights("DATAS/OBJECTS/LIGHTS/LIGHTS.DB");
    Progress(100);

    TraceStep("BuildSpeechVariants");
    BuildSpeechVariants();
    TraceStep("FindFirstFreeScreenshotNumber");
    FindFirstFreeScreenshotNumber();
    TraceStep("LoadHudPictures");
    LoadHudPictures();
    TraceStep("EndLoading");
    EndLoading();

    TraceStep("CSoundSystem::Start");
    CSoundSystem::Start();
    RegisterMusicCommands();
    RegisterScriptCommands();
    RegisterWorldCommands();
    RegisterMediaCommands();
    CSoundSystem::Play2D("menus/Speaker_0102", 100, 1);

    // Taken after all the loading, so time measured from here leaves out the start-up work.
    StartTime = Zarngen::ClockNow();
    StartRunClock();
    TraceStep("BuildMenuTree");
    BuildMenuTree(MENU_PAGE_MAIN);
    TraceStep("OpenMenu");
    OpenMenu();
}

// Undoes start-up in dependency order: the menu tree and sound go first, then level and shared
// data, then the archives, and the pointer comes back last.
void OnGameShutdown(Zarngen::Application&) {
    TraceStep("DestroyMenuTree");
    DestroyMenuTree();
    TraceStep("FreezeClock");
    // Folds the running stretch into the total. With Span 100, Base 50 and a clock reading of 80,
    // Span becomes 130. Base is not moved, so running this twice would count the stretch again.
    GameClock.Span += Zarngen::ClockNow() - GameClock.Base;
    TraceStep("CSoundSystem::Shutdown");
    CSoundSystem::Shutdown();
    TraceStep("FreeGameData");
    FreeLevelData();
    ReleaseLevel();
    FreeAllTraject();
    FreeAllObjAnims();
    FreeAllCharacters();
    FreeAllBullets();
    FreeAllSfx();
    FreeAllItems();
    FreeAllWeapons();
    FreeRealTimeLights();
    FreeAllAnimations();
    FreeAllObject3D();
    TraceStep("FreeHudPictures");
    FreeHudPictures(1);
    TraceStep("DeleteLevelTempFiles");
    DeleteLevelTempFiles();
    TraceStep("RestoreGammaRamp");
    RestoreGammaRamp();
    TraceStep("CloseArchives");
    // The list is written out by hand: an archive id added elsewhere is not closed here until it
    // is added too.
    for (ArchiveId id :
         {ArchiveId::Level, ArchiveId::Trajects, ArchiveId::Gens, ArchiveId::Sound, ArchiveId::Persos,
          ArchiveId::Objects, ArchiveId::Language, ArchiveId::Text, ArchiveId::Menus, ArchiveId::Books})
        CloseArchive(id);
    TraceStep("CloseGameInput");
    CloseGameInput();
    TraceStep("TextManager::Shutdown");
    TextManager::Shutdown();
    TraceStep("FreeSpeechVariants");
    FreeSpeechVariants();
    if (SettingsLoaded) {
        TraceStep("WriteConfig");
        WriteConfigFile();
    }
    TraceStep("ShowCursor");
    platform::ShowPointer(true);
}

// The text belongs to the exception, so it is used only while the hook runs. The message box comes
// before QuitGame, so the user sees the reason before the exit with the fatal code begins.
void OnGameError(const std::exception& error) {
    TraceStep("OnGameError");
    const char* text = error.what();
    Zarngen::DebugStream << text << '\n';
    platform::ShowMessageBox(text, "Error", platform::MessageBoxIcon::Error);
    platform::ShowPointer(true);
    QuitGame(Zarngen::EXIT_CODE_FATAL);
}

void RegisterAppHooks() {
    Zarngen::SetInitHook(Zarngen::AppHookHolder(Zarngen::AppHookFunctor(&OnGameStartup)));
    Zarngen::SetExitHook(Zarngen::AppHookHolder(Zarngen::AppHookFunctor(&OnGameShutdown)));
    Zarngen::SetErrorHook(Zarngen::ErrorHookHolder(Zarngen::ErrorHookFunctor(&OnGameError)));
}

} // namespace Brask
