// The callbacks the menu tree binds to its entries and dialog buttons, and
// the exit actions they choose.
#pragma once

#include <string>

#include "frontend/menu/menu_entry.h"

namespace Brask {

constexpr const char* TEST_VOICE_SOUND = "menus/Speaker_0102";
constexpr const char* TEST_SFX_SOUND = "weapons/FPOMPE_TIRDB_2_ARMDAV_1";
constexpr int KEY_CAPTION_FIRST = 1813002;
constexpr int PARENTAL_PAGE_TEXT = 1811001;

// While not 0 moving one gamma slider moves all three; 1 at start.
extern int GammaLock;
// The first typing of a new parental password until it is confirmed.
extern std::string NewPasswordBuffer;
// The display page's gamma sliders, remembered by the tree builder.
extern MenuEntry* RedGammaSlider;
extern MenuEntry* BlueGammaSlider;
extern MenuEntry* GreenGammaSlider;

// Option entries (value: toggle state or choice index).
void OnMirrors(MenuEntry* entry, double value);
void OnShadows(MenuEntry* entry, double value);
void OnLighting(MenuEntry* entry, double value);
void OnSlowMotion(MenuEntry* entry, double value);
void OnTextureDetails(MenuEntry* entry, double value);
void OnFloatingCameras(MenuEntry* entry, double value);
void OnInverseMouse(MenuEntry* entry, double value);
void OnBloodLevel(MenuEntry* entry, double value);
void SetCloseCaption(MenuEntry* entry, double value);
void SetMouseRightButton(MenuEntry* entry, double value);
void SetMouseCenterButton(MenuEntry* entry, double value);
void SetMouseLeftButton(MenuEntry* entry, double value);
void SetMouseSensitivity(MenuEntry* entry, double value);
// Other key fields of the current page holding the binding become NoKey.
void SetKeyBinding(MenuEntry* entry, double binding);
// The setting a key field's caption names, or none.
int* KeyBindingSetting(const std::string& caption);

void SetGammaLock(MenuEntry* entry, double value);
void SetRedGamma(MenuEntry* entry, double value);
void SetBlueGamma(MenuEntry* entry, double value);
void SetGreenGamma(MenuEntry* entry, double value);
void ResetGamma(MenuEntry* entry, double value);

// The distinct 16-bit display modes in list order.
int CountDisplayModes();
// Width and height of the index'th distinct mode; false past the end.
bool DisplayModeAt(int index, int& width, int& height);
void SetResolution(MenuEntry* entry, double value);

void SetMusicVolume(MenuEntry* entry, double value);
void SetVoiceVolume(MenuEntry* entry, double value);
void SetSfxVolume(MenuEntry* entry, double value);
void SetGeneralVolume(MenuEntry* entry, double value);
void TestMusicVolume(MenuEntry* entry, int gained);
void TestVoiceVolume(MenuEntry* entry, int gained);
void TestSfxVolume(MenuEntry* entry, int gained);
void TestGeneralVolume(MenuEntry* entry, int gained);

void RestartSoundOutput();
void SetSoundOutput(MenuEntry* entry, double value);
void SetEnvironmentalAudio(MenuEntry* entry, double value);
void SetSoundQuality(MenuEntry* entry, double value);
void SetSpeakerFlip(MenuEntry* entry, double value);
void SetSpeakerPlacement(MenuEntry* entry, double value);

// The parental-lock dialogs.
void CheckParentalPassword(const std::string& typed, int value);
void OnNewPassword(const std::string& typed, int value);
void OnConfirmPassword(const std::string& typed, int value);

void StartNewShow(MenuEntry* entry, double value);
void StartBonusShow(MenuEntry* entry, double value);
void ChooseEasy(MenuEntry* entry, double value);
void ChooseNormal(MenuEntry* entry, double value);
void ChooseHard(MenuEntry* entry, double value);
void ChooseHell(MenuEntry* entry, double value);
void ResumeShow(MenuEntry* entry, double value);
void ShowCredits(MenuEntry* entry, double value);
void ViewIntro(MenuEntry* entry, double value);
void ExitGame(MenuEntry* entry, double value);
// Frees the level and leaves the in-game page backwards; the menu stays.
void ExitShow(MenuEntry* entry, double value);

// OK of "saveSV" and "deleteSV": nothing without a current save/load screen.
void OnSaveConfirmed(MenuEntry* entry, double value);
void OnDeleteConfirmed(MenuEntry* entry, double value);

// Exit actions.
void BeginNewShowAction(int value);
void ResumeGameAction(int value);

// Back to the start values (tests, the play harness).
void ResetMenuCallbacks();

} // namespace Brask
