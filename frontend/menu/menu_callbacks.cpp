// The menu's entry callbacks and exit actions.
#include "frontend/menu/menu_callbacks.h"

#include <cmath>
#include <cstdint>

#include "engine/core/dx_registry.h"
#include "frontend/menu/dialog_box.h"
#include "frontend/menu/key_display.h"
#include "frontend/menu/menu_page.h"
#include "frontend/menu/menu_task.h"
#include "frontend/menu/option_flags.h"
#include "frontend/menu/save_load_screen.h"
#include "frontend/screens/credits_screen.h"
#include "frontend/text/text_manager.h"
#include "game/data/game_settings.h"
#include "game/data/level_objects.h"
#include "game/data/script_commands.h"
#include "game/session/game_session.h"
#include "game/view/display_device.h"
#include "media/sound/sound_system.h"

namespace Brask {

// Applies menu choices: entries and dialogs call these functions with the chosen value, which is
// written to GameSettings and, for sound and gamma, put into effect at once. Choices that start or
// resume a show, or lead to the credits or the intro, close the menu and register an exit action
// that carries on from there. The gamma lock, the three slider pointers and the pending password
// are shared between calls until ResetMenuCallbacks puts them back to their start values.
int GammaLock = 1;
std::string NewPasswordBuffer;
MenuEntry* RedGammaSlider = nullptr;
MenuEntry* BlueGammaSlider = nullptr;
MenuEntry* GreenGammaSlider = nullptr;

namespace {

int AsInt(double value) {
    return static_cast<int>(value);
}

// Slider value x 100, truncated.
int Percent(double value) {
    return static_cast<int>(static_cast<float>(value) * 100.0f);
}

// 0, 1 or 2 for choice 0, 1 or any other.
int MouseAction(double value) {
    const int choice = AsInt(value);
    return choice == 0 ? 0 : (choice == 1 ? 1 : 2);
}

} // namespace

void OnMirrors(MenuEntry* entry, double value) {
    SetMirrors(entry, AsInt(value));
}
void OnShadows(MenuEntry* entry, double value) {
    SetShadows(entry, AsInt(value));
}
void OnLighting(MenuEntry* entry, double value) {
    SetLighting(entry, AsInt(value));
}
void OnSlowMotion(MenuEntry* entry, double value) {
    SetSlowMotion(entry, AsInt(value));
}
void OnTextureDetails(MenuEntry* entry, double value) {
    SetTextureDetails(entry, AsInt(value));
}
void OnFloatingCameras(MenuEntry* entry, double value) {
    SetFloatingCameras(entry, AsInt(value));
}
void OnInverseMouse(MenuEntry* entry, double value) {
    SetInverseMouse(entry, AsInt(value));
}
void OnBloodLevel(MenuEntry* entry, double value) {
    SetBloodLevel(entry, AsInt(value));
}

void SetCloseCaption(MenuEntry*, double value) {
    GameSettings.GameTextes = AsInt(value) != 0 ? 1 : 0;
}
void SetMouseRightButton(MenuEntry*, double value) {
    GameSettings.MouseRight = MouseAction(value);
}
void SetMouseCenterButton(MenuEntry*, double value) {
    GameSettings.MouseCenter = MouseAction(value);
}
void SetMouseLeftButton(MenuEntry*, double value) {
    GameSettings.MouseLeft = MouseAction(value);
}
void SetMouseSensitivity(MenuEntry*, double value) {
    GameSettings.MouseSensibility = Percent(value);
}

int* KeyBindingSetting(const std::string& caption) {
    SettingsRecord& s = GameSettings;
    // The order must match the caption texts, whose ids count up from KEY_CAPTION_FIRST: the
    // setting at index 7, Run, belongs to KEY_CAPTION_FIRST + 7.
    int* const settings[] = {&s.ForwardMove, &s.BackwardMove, &s.LeftTurn, &s.RightTurn, &s.Starfe,
                             &s.LeftStarfe,  &s.RightStarfe,  &s.Run,      &s.Action,    &s.Deguen,
                             &s.Lever,       &s.CameraEx,     &s.HeadUp,   &s.HeadDown};
    for (int i = 0; i < 14; ++i)
        if (caption == TextManager::GetText(KEY_CAPTION_FIRST + i)) return settings[i];
    // A caption outside these fourteen has no setting, so callers test for null.
    return nullptr;
}

void SetKeyBinding(MenuEntry* entry, double value) {
    // The binding word travels in a double, which holds a 32-bit value exactly.
    const auto binding = static_cast<KeyBinding>(value);
    if (Menu.currentPage) {
        for (MenuEntry* other = Menu.currentPage->firstEntry; other; other = other->next) {
            // One input may serve only one action on the page: another key field with the same
            // binding is set to NoKey, on the screen and in its setting. The entry itself is
            // skipped, as it would lose its new key.
            if (other == entry || !other->keyField || other->binding != binding) continue;
            KeyDisplayName(other, NoKey);
            if (int* setting = KeyBindingSetting(other->caption)) *setting = static_cast<int>(NoKey);
        }
    }
    if (!entry) return;
    if (int* setting = KeyBindingSetting(entry->caption)) *setting = static_cast<int>(binding);
}

// --- gamma ------------------------------------------------------------------

namespace {

void RebuildGammaRamp() {
    const auto& g = GameSettings.Gamma;
    SetGammaRamp(g[0], g[1], g[2]);
}

void MoveSlider(MenuEntry* entry, float value) {
    if (entry && entry->slider) entry->slider->SetValue(value);
}

// channel: 0 red, 1 blue, 2 green.
void SetGammaChannel(int channel, float value) {
    auto& g = GameSettings.Gamma;
    g[static_cast<std::size_t>(channel)] = value;
    // With the lock on, the value is copied to the other two channels and their sliders are moved
    // to match. The gamma array and the slider list must keep the same index order.
    if (GammaLock) {
        MenuEntry* const sliders[] = {RedGammaSlider, BlueGammaSlider, GreenGammaSlider};
        for (int other = 0; other < 3; ++other) {
            if (other == channel) continue;
            g[static_cast<std::size_t>(other)] = value;
            MoveSlider(sliders[other], value);
        }
    }
    RebuildGammaRamp();
}

} // namespace

void SetGammaLock(MenuEntry*, double value) {
    GammaLock = AsInt(value);
}
void SetRedGamma(MenuEntry*, double value) {
    SetGammaChannel(0, static_cast<float>(value));
}
void SetBlueGamma(MenuEntry*, double value) {
    SetGammaChannel(1, static_cast<float>(value));
}
void SetGreenGamma(MenuEntry*, double value) {
    SetGammaChannel(2, static_cast<float>(value));
}
void ResetGamma(MenuEntry*, double) {
    // All three channels are set whatever GammaLock says, and the ramp is rebuilt once at the end.
    GameSettings.Gamma = {1.0f, 1.0f, 1.0f};
    MoveSlider(RedGammaSlider, 1.0f);
    MoveSlider(BlueGammaSlider, 1.0f);
    MoveSlider(GreenGammaSlider, 1.0f);
    RebuildGammaRamp();
}

// --- resolution -------------------------------------------------------------

namespace {

// Calls visit (width, height) for each distinct 16-bit mode until it answers
// false.
template <typename Visit> void ForEachDistinctMode(Visit visit) {
    bool any = false;
    std::uint32_t lastWidth = 0, lastHeight = 0;
    for (const Zarngen::DisplayMode& mode : Zarngen::DirectXRegistry.DisplayModeList) {
        if (mode.format.bitsPerPixel != 16) continue;
        // A mode is compared only with the last one visited, so repeats are dropped when they are
        // adjacent: 640x480, 640x480, 800x600 gives two visits. The flag lets the first mode
        // through whatever its size.
        if (any && mode.width == lastWidth && mode.height == lastHeight) continue;
        any = true;
        lastWidth = mode.width;
        lastHeight = mode.height;
        if (!visit(static_cast<int>(mode.width), static_cast<int>(mode.height))) return;
    }
}

} // namespace

int CountDisplayModes() {
    int count = 0;
    // Counting through the same filter as DisplayModeAt makes 0 to count - 1 the valid indexes
    // there.
    ForEachDistinctMode([&](int, int) {
        ++count;
        return true;
    });
    return count;
}

bool DisplayModeAt(int index, int& width, int& height) {
    int n = 0;
    bool found = false;
    ForEachDistinctMode([&](int w, int h) {
        // n counts the visited modes, and returning false at the match ends the walk. An index
        // that is negative or too large never matches, and width and height stay untouched.
        if (n++ != index) return true;
        width = w;
        height = h;
        found = true;
        return false;
    });
    return found;
}

void SetResolution(MenuEntry*, double value) {
    int width = 0, height = 0;
    // An unknown index leaves the stored resolution alone; a valid one is only recorded here,
    // without a change of display mode.
    if (!DisplayModeAt(AsInt(value), width, height)) return;
    GameSettings.ResolutionWidth = width;
    GameSettings.ResolutionHeight = height;
}

// --- volumes and sound ------------------------------------------------------

void SetMusicVolume(MenuEntry*, double value) {
    // Read before the new volume is stored, because the track is started only on the step from
    // silence to sound.
    const bool wasSilent = GameSettings.CDVolume == 0;
    GameSettings.CDVolume = Percent(value);
    CSoundSystem::ApplyCdVolume();
    if (wasSilent && value > 0.0) CSoundSystem::PlayCdTrackOnce(1);
    // A value such as 0.005 is above 0 but truncates to 0 percent, so a track started just above
    // is stopped again.
    if (GameSettings.CDVolume == 0) CSoundSystem::StopCd();
}

void SetVoiceVolume(MenuEntry*, double value) {
    GameSettings.VoiceVolume = Percent(value);
    CSoundSystem::ApplyVoiceVolume();
    CSoundSystem::ApplyVolumes(1);
}

void SetSfxVolume(MenuEntry*, double value) {
    GameSettings.SFXVolume = Percent(value);
    CSoundSystem::ApplySfxVolume();
    CSoundSystem::ApplyVolumes(0);
}

void SetGeneralVolume(MenuEntry*, double value) {
    // Rounded up, unlike the other volumes: 0.375 gives 38 here and 37 through Percent, and a
    // slider just above 0 still gives 1.
    GameSettings.GeneralVolume = static_cast<int>(std::ceil(static_cast<float>(value) * 100.0f));
    CSoundSystem::ApplyGeneralVolume();
}

void TestMusicVolume(MenuEntry*, int gained) {
    if (gained)
        CSoundSystem::PlayCdTrackOnce(1);
    else
        CSoundSystem::StopCd();
}

void TestVoiceVolume(MenuEntry*, int gained) {
    if (gained)
        CSoundSystem::PlayVoice(TEST_VOICE_SOUND, -1);
    else
        CSoundSystem::StopSample(TEST_VOICE_SOUND);
}

void TestSfxVolume(MenuEntry*, int gained) {
    if (gained)
        CSoundSystem::PlaySound2D(100, TEST_SFX_SOUND, 0);
    else
        CSoundSystem::StopSample(TEST_SFX_SOUND);
}

void TestGeneralVolume(MenuEntry*, int) {}

void RestartSoundOutput() {
    CSoundSystem::CloseMixer();
    CSoundSystem::OpenMixer();
    // The menu's loop sound is started anew on the reopened mixer.
    CSoundSystem::PlaySound2D(100, MENU_LOOP_SOUND, 0);
}

void SetSoundOutput(MenuEntry*, double value) {
    // Stored before the restart so that the new output is already in the settings when the mixer
    // reopens.
    GameSettings.SoundOutput = AsInt(value);
    RestartSoundOutput();
}

void SetEnvironmentalAudio(MenuEntry*, double value) {
    GameSettings.EAX = AsInt(value);
    CSoundSystem::ApplyEaxSetting();
    CSoundSystem::ApplySettings();
}

void SetSoundQuality(MenuEntry*, double value) {
    const int choice = AsInt(value);
    GameSettings.SoundQuality = choice == 0 ? 1 : (choice == 1 ? 2 : 3);
    CSoundSystem::ApplySoundQuality();
    CSoundSystem::ApplySettings();
}

void SetSpeakerFlip(MenuEntry*, double value) {
    GameSettings.SpeakerFlip = AsInt(value);
    CSoundSystem::ApplySpeakerFlip();
    CSoundSystem::ApplySettings();
}

void SetSpeakerPlacement(MenuEntry*, double value) {
    // The stored numbers skip 2, so choice 2 stores 3 and choice 3 stores 4; a choice outside the
    // table stores 0.
    static constexpr int placements[] = {0, 1, 3, 4};
    const int choice = AsInt(value);
    GameSettings.SpeakerPlacement = choice >= 0 && choice < 4 ? placements[choice] : 0;
    CSoundSystem::ApplySpeakerPlacement();
    CSoundSystem::ApplySettings();
}

// --- parental lock ----------------------------------------------------------

void CheckParentalPassword(const std::string& typed, int) {
    // A stored password equal to NO_PASSWORD_WORD means none is set, so whatever is typed, even
    // nothing, opens the page.
    const std::string& password = GameSettings.LockPassword;
    if (typed == password || password == NO_PASSWORD_WORD)
        GoToMenuPage(FindMenuPage(TextManager::GetText(PARENTAL_PAGE_TEXT)));
    else
        ShowDialog(FindDialog("errorPL"));
}

void OnNewPassword(const std::string& typed, int) {
    NewPasswordBuffer.clear();
    // Kept until OnConfirmPassword compares the second entry with it; the setting does not change
    // before that.
    NewPasswordBuffer = typed;
    ShowDialog(FindDialog("Confirmpass"));
}

void OnConfirmPassword(const std::string& typed, int) {
    // The no-password word cannot become a password: it would unlock the page.
    if (typed == NewPasswordBuffer && typed != NO_PASSWORD_WORD)
        GameSettings.LockPassword = typed;
    else
        ShowDialog(FindDialog("Warningpass"));
}

// --- shows and exit actions -------------------------------------------------

void BeginNewShowAction(int) {
    CSoundSystem::StopSample(MENU_LOOP_SOUND);
    BeginNewGame();
}

void ResumeGameAction(int) {
    ResumeGameFromMenu();
}

namespace {

void PlayIntroAction(int value) {
    DestroyMenuTree();
    PlayIntroFromMenu(value);
}

void StartShow(int difficulty, int bonus) {
    // A negative difficulty, as from StartNewShow, keeps the current one, while BonusShow is
    // always written so that a normal show clears an earlier bonus.
    if (difficulty >= 0) Difficulty = difficulty;
    BonusShow = bonus;
    CloseMenu();
    // The new game is begun by the exit action, which first stops the menu's loop sound.
    SetMenuExitAction(&BeginNewShowAction);
}

} // namespace

void StartNewShow(MenuEntry*, double) {
    StartShow(-1, 0);
}
void StartBonusShow(MenuEntry*, double) {
    StartShow(3, 1);
}
void ChooseEasy(MenuEntry*, double) {
    StartShow(0, 0);
}
void ChooseNormal(MenuEntry*, double) {
    StartShow(1, 0);
}
void ChooseHard(MenuEntry*, double) {
    StartShow(2, 0);
}
void ChooseHell(MenuEntry*, double) {
    StartShow(3, 0);
}

void ResumeShow(MenuEntry*, double) {
    CloseMenu();
    SetMenuExitAction(&ResumeGameAction);
}

void ShowCredits(MenuEntry*, double) {
    CloseMenu();
    SetMenuExitAction(&OpenCreditsScreen);
}

void ViewIntro(MenuEntry*, double) {
    SetMenuExitAction(&PlayIntroAction);
    CloseMenu();
}

void ExitGame(MenuEntry*, double) {
    CloseMenu();
    SetMenuExitAction(nullptr);
}

void ExitShow(MenuEntry*, double) {
    // Unlike ExitGame, this frees the level data and closes just the current page, if there is
    // one.
    FreeLevelData();
    if (Menu.currentPage) Menu.currentPage->Close();
    SetMenuExitAction(nullptr);
}

void OnSaveConfirmed(MenuEntry*, double) {
    if (Menu.currentScreen) Menu.currentScreen->SaveSelected();
}

void OnDeleteConfirmed(MenuEntry*, double) {
    if (Menu.currentScreen) Menu.currentScreen->DeleteSelected();
}

void ResetMenuCallbacks() {
    // The slider pointers refer to menu entries and are cleared so that none is used after its
    // menu is gone; the lock starts on, and no typed password is carried over.
    GammaLock = 1;
    NewPasswordBuffer.clear();
    RedGammaSlider = BlueGammaSlider = GreenGammaSlider = nullptr;
}

} // namespace Brask
