// The menu callbacks: settings stored, sound and CD driven, gamma sliders
// moved together, key bindings kept unique, the parental-lock flow and the
// shows they start.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/dx_registry.h"
#include "frontend/menu/menu_callbacks.h"
#include "game/session/game_session.h"
#include "media/sound/cd_audio_device.h"
#include "menu_fixture.h"
#include "platform/system/file_system.h"
#include "tests/media/sound/sound_test_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Calls the menu callbacks directly, as a slider, choice or dialog would, and checks what they
// leave in the settings, the sound system and the menu state. Many callbacks work on globals, so
// the fixture resets these around each test and sets known values for difficulty and bonus. CD
// commands are captured through a hook into a shared list; display modes are written straight into
// the registry. Pages and dialogs must be registered first where a callback is expected to open
// them.
std::vector<std::uint32_t> g_mci;
void RecordMci(std::uint32_t message, std::uint32_t) {
    g_mci.push_back(message);
}
int MciCount(std::uint32_t message) {
    int n = 0;
    for (std::uint32_t m : g_mci)
        n += m == message;
    return n;
}

class MenuCallbacksTest : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        ResetMenuCallbacks();
        Difficulty = 2;
        BonusShow = 0;
        g_mci.clear();
    }
    void TearDown() override {
        // The hook points at a function of this test, so it is removed first, before the rest of
        // the teardown touches the CD or the sound.
        SetMciCommandHook(nullptr);
        platform::SetRootFolder(platform::PathRoot::Cd, {});
        ResetMenuCallbacks();
        // The mode list is global and not part of the menu state, so it has to be emptied
        // separately.
        Zarngen::DirectXRegistry.DisplayModeList.clear();
        MenuFixture::TearDown();
    }
    // A CD with track 2 whose commands are recorded.
    void WithCd() {
        platform::SetRootFolder(platform::PathRoot::Cd, folder.Path() / "cd");
        folder.Write("cd/Music/Track02.wav", WavBytes(45570, 22050));
        CSoundSystem::OpenCdMusic();
        // The hook is set after the CD is opened, so the list holds none of the commands that
        // opening sends.
        SetMciCommandHook(&RecordMci);
    }
    // Each triple is width, height and bits per pixel; the list replaces the modes set before.
    static void Modes(std::initializer_list<std::array<std::uint32_t, 3>> modes) {
        auto& list = Zarngen::DirectXRegistry.DisplayModeList;
        list.clear();
        for (const auto& m : modes) {
            Zarngen::DisplayMode mode;
            mode.width = m[0];
            mode.height = m[1];
            mode.format.bitsPerPixel = m[2];
            list.push_back(mode);
        }
    }
};

TEST_F(MenuCallbacksTest, VolumesAreTruncatedAndTheGeneralVolumeRoundedUp) {
    SetGeneralVolume(nullptr, 0.503);
    // The general volume is rounded up, so 50.3 becomes 51 while an exact 50 stays. The other
    // values lose their fraction: 50.9 gives 50, 99.9 gives 99 and 25.7 gives 25.
    EXPECT_EQ(GameSettings.GeneralVolume, 51);
    SetGeneralVolume(nullptr, 0.5);
    EXPECT_EQ(GameSettings.GeneralVolume, 50);
    SetSfxVolume(nullptr, 0.509);
    EXPECT_EQ(GameSettings.SFXVolume, 50);
    SetVoiceVolume(nullptr, 0.999);
    EXPECT_EQ(GameSettings.VoiceVolume, 99);
    SetMouseSensitivity(nullptr, 0.257);
    EXPECT_EQ(GameSettings.MouseSensibility, 25);
}

TEST_F(MenuCallbacksTest, MusicVolumeStartsTrackTwoOnlyFromSilenceAndStopsAtZero) {
    WithCd();
    // A stored volume of zero counts as silence, so raising it has to start the track with exactly
    // one play command.
    GameSettings.CDVolume = 0;
    SetMusicVolume(nullptr, 0.5);
    EXPECT_EQ(GameSettings.CDVolume, 50);
    EXPECT_EQ(MciCount(MCI_PLAY), 1);
    EXPECT_EQ(CSoundSystem::CdDevice.GetMode(), MCI_MODE_PLAY);

    g_mci.clear();
    SetMusicVolume(nullptr, 0.0);
    EXPECT_EQ(GameSettings.CDVolume, 0);
    EXPECT_NE(CSoundSystem::CdDevice.GetMode(), MCI_MODE_PLAY);

    SetMusicVolume(nullptr, 0.3);
    // The CD is stopped while the stored volume stays at 30. Going from 30 to 50 must not start it
    // again, which shows that the stored volume decides and not whether the CD is playing.
    CSoundSystem::StopCd();
    g_mci.clear();
    SetMusicVolume(nullptr, 0.5);
    EXPECT_EQ(GameSettings.CDVolume, 50);
    EXPECT_EQ(MciCount(MCI_PLAY), 0);
}

TEST_F(MenuCallbacksTest, TestSoundsLoopWhileTheSliderHasTheFocus) {
    // The fixture does not write this sample, so the test adds it before the callback asks for it.
    folder.Write(std::string("datas/sound/") + TEST_SFX_SOUND + ".wav", WavBytes(2205, 22050));
    // The second argument tells whether the slider has the focus: 1 starts the sound and 0 stops
    // it.
    TestSfxVolume(nullptr, 1);
    EXPECT_EQ(Played(TEST_SFX_SOUND), 1);
    TestSfxVolume(nullptr, 0);
    EXPECT_EQ(Played(TEST_SFX_SOUND), 0);
}

TEST_F(MenuCallbacksTest, GammaMovesAllThreeWhileLockedAndResetRestoresThem) {
    MenuPage* page = NewPage("Display");
    MenuEntry* green = page->AddEntry("Green Gamma", ENTRY_SLIDER);
    MenuEntry* blue = page->AddEntry("Blue Gamma", ENTRY_SLIDER);
    MenuEntry* red = page->AddEntry("Red Gamma", ENTRY_SLIDER);
    for (MenuEntry* e : {red, blue, green}) {
        e->slider->min = 0.1f;
        e->slider->max = 4.0f;
        e->slider->SetValue(1.0f);
    }
    // The callbacks reach the other sliders through these globals, so they must be set before a
    // gamma callback is called.
    RedGammaSlider = red;
    BlueGammaSlider = blue;
    GreenGammaSlider = green;

    // The slider is moved by hand first, as a drag would do; the callback then stores the value
    // and brings the other two along.
    red->slider->SetValue(2.0f);
    SetRedGamma(red, 2.0);
    EXPECT_EQ(GameSettings.Gamma, (std::array<float, 3>{2.0f, 2.0f, 2.0f}));
    EXPECT_NEAR(green->slider->Value(), 2.0f, 1e-5f);
    EXPECT_NEAR(blue->slider->Value(), 2.0f, 1e-5f);

    // With the lock off, green changes alone and the other two keep their 2.0.
    SetGammaLock(nullptr, 0);
    green->slider->SetValue(3.0f);
    SetGreenGamma(green, 3.0);
    EXPECT_EQ(GameSettings.Gamma, (std::array<float, 3>{2.0f, 2.0f, 3.0f}));
    EXPECT_NEAR(red->slider->Value(), 2.0f, 1e-5f);

    // The lock is still off here, yet the reset puts all three values and sliders back to 1.0.
    ResetGamma(nullptr, 0);
    EXPECT_EQ(GameSettings.Gamma, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    for (MenuEntry* e : {red, blue, green})
        EXPECT_NEAR(e->slider->Value(), 1.0f, 1e-5f);
}

TEST_F(MenuCallbacksTest, ChoicesMapToTheirStoredValues) {
    // Each row names a callback, the settings field it writes, the choice passed in and the value
    // expected there. Some choices are beyond the list: speaker placement 9 falls back to 0, while
    // sound quality 5 ends at 3 and left button 7 at 2.
    struct Case {
        MenuCallback set;
        int SettingsRecord::*field;
        int choice, stored;
    } cases[] = {
        {SetSpeakerPlacement, &SettingsRecord::SpeakerPlacement, 2, 3},
        {SetSpeakerPlacement, &SettingsRecord::SpeakerPlacement, 3, 4},
        {SetSpeakerPlacement, &SettingsRecord::SpeakerPlacement, 1, 1},
        {SetSpeakerPlacement, &SettingsRecord::SpeakerPlacement, 9, 0},
        {SetSoundQuality, &SettingsRecord::SoundQuality, 0, 1},
        {SetSoundQuality, &SettingsRecord::SoundQuality, 5, 3},
        {SetMouseLeftButton, &SettingsRecord::MouseLeft, 7, 2},
        {SetMouseRightButton, &SettingsRecord::MouseRight, 0, 0},
        {SetMouseCenterButton, &SettingsRecord::MouseCenter, 1, 1},
        {SetCloseCaption, &SettingsRecord::GameTextes, 4, 1},
        {OnBloodLevel, &SettingsRecord::BloodLevel, 0, 1},
    };
    for (const Case& c : cases) {
        // None of the rows expects -5, so a callback that fails to write its field is noticed.
        GameSettings.*c.field = -5;
        c.set(nullptr, c.choice);
        EXPECT_EQ(GameSettings.*c.field, c.stored) << c.choice;
    }
}

TEST_F(MenuCallbacksTest, ResolutionWalksTheDistinctSixteenBitModes) {
    Modes({{640, 480, 16}, {640, 480, 32}, {640, 480, 16}, {800, 600, 16}});
    // The 32-bit mode is skipped, and the second 640 x 480 counts as a repeat of the 16-bit mode
    // before it.
    EXPECT_EQ(CountDisplayModes(), 2);
    Modes({{640, 480, 16}, {800, 600, 16}, {640, 480, 16}, {1024, 768, 32}});
    // Only neighbouring 16-bit modes are compared, so 640 x 480 counts again once 800 x 600 stands
    // between, and the 32-bit mode adds nothing.
    EXPECT_EQ(CountDisplayModes(), 3);
    // Choices count from 0 over these modes, so 1 is 800 x 600. Choice 3 lies past the last of
    // them and leaves the setting as it was.
    SetResolution(nullptr, 1);
    EXPECT_EQ(GameSettings.ResolutionWidth, 800);
    EXPECT_EQ(GameSettings.ResolutionHeight, 600);
    SetResolution(nullptr, 3);
    EXPECT_EQ(GameSettings.ResolutionWidth, 800);
}

TEST_F(MenuCallbacksTest, ABindingHeldByAnotherFieldLeavesItUnbound) {
    MenuPage* page = NewPage("Keyboard");
    // The caption is the only thing here that ties an entry to a setting, so these two use the
    // game's own texts.
    MenuEntry* left = page->AddEntry(TextManager::GetText(1813004), ENTRY_KEY);
    MenuEntry* forward = page->AddEntry(TextManager::GetText(1813002), ENTRY_KEY);
    MenuEntry* other = page->AddEntry("unrelated", ENTRY_KEY);
    // SetKeyBinding receives just one entry and the key, so the rivals have to be on the current
    // page to be cleared.
    Menu.currentPage = page;
    // The key is taken from the turn-left setting, which makes that setting the one that must give
    // it up.
    const KeyBinding key = static_cast<KeyBinding>(GameSettings.LeftTurn);
    KeyDisplayName(left, key);
    KeyDisplayName(other, key);
    KeyDisplayName(forward, key);

    SetKeyBinding(forward, key);
    EXPECT_EQ(GameSettings.ForwardMove, static_cast<int>(key));
    EXPECT_EQ(GameSettings.LeftTurn, static_cast<int>(NoKey));
    EXPECT_EQ(left->binding, NoKey);
    EXPECT_EQ(left->keyField->shownText, std::string(5, '\xA4')); // the unbound text
    // Clearing goes by the key an entry shows, so even an entry with an unknown caption loses it.
    EXPECT_EQ(other->binding, NoKey);
    EXPECT_EQ(forward->binding, key);
}

TEST_F(MenuCallbacksTest, ParentalLockFlow) {
    // The page is registered under the title text for the parental page, and the dialogs below
    // under fixed names; the callbacks get no pointer to any of them.
    auto* lockPage = NewPage(TextManager::GetText(PARENTAL_PAGE_TEXT));
    lockPage->AddEntry("Blood Level", ENTRY_PLAIN);
    DialogBox* error = NewDialog("errorPL", "Incorrect password!", 0, 0);
    DialogBox* confirm = NewDialog("Confirmpass", "Confirm new password:", 1, 0);
    DialogBox* warning = NewDialog("Warningpass", "Password unchanged!", 0, 0);

    // With the no-password word stored, even an empty entry opens the page.
    GameSettings.LockPassword = NO_PASSWORD_WORD;
    CheckParentalPassword("", 0);
    EXPECT_EQ(Menu.currentPage, lockPage);

    Menu.currentPage = nullptr;
    GameSettings.LockPassword = "Secret";
    // Passwords are compared with their case: "secret" brings up the error dialog and leaves the
    // page closed.
    CheckParentalPassword("secret", 0);
    EXPECT_EQ(Menu.currentDialog, error);
    EXPECT_EQ(Menu.currentPage, nullptr);
    CheckParentalPassword("Secret", 0);
    EXPECT_EQ(Menu.currentPage, lockPage);

    // The new password is only held until it is confirmed, so the stored one must survive a
    // mismatch.
    OnNewPassword("NewOne", 0);
    EXPECT_EQ(Menu.currentDialog, confirm);
    OnConfirmPassword("Newone", 0);
    EXPECT_EQ(Menu.currentDialog, warning);
    EXPECT_EQ(GameSettings.LockPassword, "Secret");
    // A failed confirmation does not discard the held password; typing it correctly now still
    // stores it.
    OnConfirmPassword("NewOne", 0);
    EXPECT_EQ(GameSettings.LockPassword, "NewOne");

    // The no-password word would unlock the page for anyone.
    Menu.currentDialog = nullptr;
    OnNewPassword(NO_PASSWORD_WORD, 0);
    // Both entries match, yet the word is refused: the old password stays and the warning is
    // shown.
    OnConfirmPassword(NO_PASSWORD_WORD, 0);
    EXPECT_EQ(GameSettings.LockPassword, "NewOne");
    EXPECT_EQ(Menu.currentDialog, warning);
}

TEST_F(MenuCallbacksTest, ShowsSetDifficultyBonusAndTheExitAction) {
    struct Case {
        MenuCallback choose;
        int difficulty, bonus;
    } cases[] = {
        {ChooseEasy, 0, 0}, {ChooseNormal, 1, 0},   {ChooseHard, 2, 0},
        {ChooseHell, 3, 0}, {StartBonusShow, 3, 1},
    };
    for (const Case& c : cases) {
        // Each callback closes the menu and sets the exit action, so both are cleared to keep one
        // case from passing on the result of another.
        Menu.closing = 0;
        Menu.exitAction = nullptr;
        // The flag starts at the opposite of the expected value, so the callback must really write
        // it: 1 before an ordinary show, 0 before the bonus show.
        BonusShow = 1 - c.bonus;
        c.choose(nullptr, 0);
        EXPECT_EQ(Difficulty, c.difficulty);
        EXPECT_EQ(BonusShow, c.bonus);
        EXPECT_EQ(Menu.closing, 1);
        EXPECT_EQ(Menu.exitAction, &BeginNewShowAction);
    }
    Menu.closing = 0;
    ResumeShow(nullptr, 0);
    EXPECT_EQ(Menu.closing, 1);
    EXPECT_EQ(Menu.exitAction, &ResumeGameAction);
    Menu.closing = 0;
    ExitGame(nullptr, 0);
    EXPECT_EQ(Menu.closing, 1);
    // The resume action was still set before this call, so leaving the game has to clear it
    // itself.
    EXPECT_EQ(Menu.exitAction, nullptr);
}

} // namespace
} // namespace brask_test
