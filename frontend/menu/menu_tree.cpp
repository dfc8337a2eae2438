// The whole menu built each time it opens: skin, background, choice sets,
// dialogs and pages bound to the menu callbacks.
#include "frontend/menu/menu_tree.h"

#include <cstdio>
#include <initializer_list>

#include "frontend/menu/choice_field.h"
#include "frontend/menu/dialog_box.h"
#include "frontend/menu/key_display.h"
#include "frontend/menu/menu_background.h"
#include "frontend/menu/menu_callbacks.h"
#include "frontend/menu/menu_page.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/option_flags.h"
#include "frontend/menu/save_load_screen.h"
#include "frontend/text/text_manager.h"
#include "game/data/game_settings.h"
#include "game/session/game_session.h"

namespace Brask {

// Builds the complete menu in one pass: the skin and background first, then the named choice sets
// and dialogs, then the pages that look them up by name. The pages are all created before the
// first one is filled, so they can link to one another in any direction. BuildMenuTree runs these
// steps in order, takes the entries' starting values from GameSettings and ends by showing the
// page or screen its mode asks for. MenuTreeFirstCall stays 1 until the first build ends and sends
// that build to the start page whatever the mode.
int MenuTreeFirstCall = 1;

namespace {

std::string Text(int id) {
    return TextManager::GetText(id);
}

// The position of an id in the list is the index that AddChoice later selects, so reordering a
// list changes what a stored setting shows. In "itemQ", index 0 is text 1880003 and index 1 is
// text 1880001, which TextureDetails 0 and 1 pick.
ChoiceSet* MakeChoices(const char* name, std::initializer_list<int> ids) {
    ChoiceSet* set = CreateChoiceSet(name, static_cast<int>(ids.size()));
    for (int id : ids)
        set->AddItem(Text(id));
    return set;
}

// The resolution items; answers the index of the current screen size.
int MakeResolutionChoices() {
    ChoiceSet* set = CreateChoiceSet("itemReso", CountDisplayModes());
    // Index 0 stands when no mode has the current screen size. The loop does not stop at a match,
    // so of several modes with the same size the last one wins.
    int current = 0;
    int width = 0, height = 0;
    for (int i = 0; DisplayModeAt(i, width, height); ++i) {
        // Two ints of up to 11 characters each, the x and the terminator need at most 24 bytes.
        char item[32];
        std::snprintf(item, sizeof item, "%dx%d", width, height);
        set->AddItem(item);
        if (width == DisplayWidth && height == DisplayHeight) current = i;
    }
    return current;
}

// The name given here is the one FindDialog is asked for later. Buttons or a text callback are
// left to the caller.
DialogBox* MakeDialog(const char* name, int textId, int input, int vertical) {
    auto* dialog = new DialogBox(name, Text(textId), input, vertical);
    RegisterDialog(dialog);
    return dialog;
}

// "Cancel" (no action) then "OK" with its callback: shown as OK, Cancel.
void OkCancel(DialogBox* dialog, MenuCallback ok) {
    dialog->AddButton(Text(1880014));
    dialog->AddButton(Text(1880013));
    // SetButtonAction names no button: it acts on the one added last. Moving this line up would
    // give the callback to Cancel.
    dialog->SetButtonAction(ok);
    dialog->Layout();
}

void OkOnly(DialogBox* dialog) {
    dialog->AddButton(Text(1880013));
    dialog->Layout();
}

// Has to run before the pages are filled and the save slots are read, because both look dialogs up
// by these names. The dialogs made with input 1 get a text callback in place of buttons.
void BuildDialogs() {
    OkCancel(MakeDialog("leave", 1815001, 0, 0), &ExitGame);
    OkCancel(MakeDialog("leaveIG", 1815007, 0, 0), &ExitShow);
    MakeDialog("plock", 1815002, 1, 0)->textCallback = &CheckParentalPassword;
    OkOnly(MakeDialog("errorPL", 1815003, 0, 0));
    MakeDialog("Newpass", 1815004, 1, 0)->textCallback = &OnNewPassword;
    MakeDialog("Confirmpass", 1815005, 1, 0)->textCallback = &OnConfirmPassword;
    OkOnly(MakeDialog("Warningpass", 1815006, 0, 0));
    OkCancel(MakeDialog("deleteSV", 1815009, 0, 0), &OnDeleteConfirmed);
    OkCancel(MakeDialog("saveSV", 1815008, 0, 0), &OnSaveConfirmed);
    DialogBox* difficult = MakeDialog("difficult", 1815010, 0, 1);
    // Added from Hell to Easy, the same reversed order in which OkCancel adds Cancel before OK.
    const std::pair<int, MenuCallback> levels[] = {
        {1815014, &ChooseHell}, {1815013, &ChooseHard}, {1815012, &ChooseNormal}, {1815011, &ChooseEasy}};
    for (const auto& [id, choose] : levels) {
        difficult->AddButton(Text(id));
        difficult->SetButtonAction(choose);
    }
    difficult->Layout();
}

MenuEntry* Add(MenuPage* page, int textId, int kind) {
    return page->AddEntry(Text(textId), kind);
}

// The state is set before the callback is bound, so filling a page does not run the setter.
// SetEntryAction names no entry and acts on the one just added, so it has to follow its Add; the
// other helpers below rely on this too.
void AddToggle(MenuPage* page, int textId, MenuCallback callback, int state) {
    Add(page, textId, ENTRY_TOGGLE)->toggle->Set(state);
    page->SetEntryAction(callback);
}

// The choice set must already exist under this name, and it is bound first because the index
// refers to its items.
void AddChoice(MenuPage* page, int textId, const char* set, MenuCallback callback, int index) {
    MenuEntry* e = Add(page, textId, ENTRY_CHOICE);
    e->choice->Bind(FindChoiceSet(set));
    e->choice->SetIndex(index);
    page->SetEntryAction(callback);
}

// The limits go in before the value so that the value is placed within the final range. The entry
// is returned for callers that keep it, as the gamma sliders are.
MenuEntry* AddSlider(MenuPage* page, int textId, MenuCallback callback, float min, float max, float value) {
    MenuEntry* e = Add(page, textId, ENTRY_SLIDER);
    e->slider->min = min;
    e->slider->max = max;
    e->slider->SetValue(value);
    page->SetEntryAction(callback);
    return e;
}

void AddPageLink(MenuPage* page, int textId, MenuPage* target) {
    Add(page, textId, ENTRY_PLAIN);
    page->SetEntryAction(target);
}

void AddCall(MenuPage* page, int textId, MenuCallback callback) {
    Add(page, textId, ENTRY_PLAIN);
    page->SetEntryAction(callback);
}

void AddLoadLink(MenuPage* page, int textId, SaveLoadScreen* screen) {
    Add(page, textId, ENTRY_PLAIN);
    page->SetEntryAction(screen, ACTION_LOAD_SCREEN);
}

// The dialog is looked up now and not when the entry is used, so BuildDialogs must have run.
void AddDialogLink(MenuPage* page, int textId, const char* dialog) {
    Add(page, textId, ENTRY_PLAIN);
    page->SetEntryAction(FindDialog(dialog));
}

// Turns the stored placement into an index of "itemSP": 1 gives 1, 3 gives 2, 4 gives 3, and any
// other value, 2 included, gives 0.
int SpeakerIndex(int placement) {
    switch (placement) {
    case 1:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    default:
        return 0;
    }
}

// Plain pointers to the registered pages, passed around so that the fill functions can link them.
// Nothing is freed through this struct.
struct Pages {
    MenuPage *start, *inGame, *options, *display, *details, *sound, *volumes, *management, *game, *controls,
        *parental, *mouse, *keyboard;
    SaveLoadScreen* screen;
};

MenuPage* NewPage(int titleId, int logo) {
    auto* page = new MenuPage(Text(titleId), logo);
    RegisterMenuPage(page);
    return page;
}

// Entries are added bottom first, so the "difficult" link, added last, heads the start page and
// "leave" closes it.
void FillStartPages(const Pages& p) {
    AddDialogLink(p.start, 1800008, "leave");
    AddCall(p.start, 1800006, &ShowCredits);
    AddCall(p.start, 1800005, &ViewIntro);
    AddPageLink(p.start, 1800004, p.options);
    AddLoadLink(p.start, 1800002, p.screen);
    // The menu is rebuilt each time it opens, so a change of VideosUnlocked shows at the next
    // build that fills this page.
    if (GameSettings.VideosUnlocked) AddCall(p.start, 1800015, &StartBonusShow);
    AddDialogLink(p.start, 1800001, "difficult");
    p.start->escapeDialog = FindDialog("leave");
    p.start->Layout(0);

    AddDialogLink(p.inGame, 1814006, "leaveIG");
    AddPageLink(p.inGame, 1814005, p.options);
    AddLoadLink(p.inGame, 1814003, p.screen);
    AddCall(p.inGame, 1814002, &ResumeShow);
    p.inGame->parent = p.start;
    p.inGame->escapeDialog = FindDialog("leaveIG");
    p.inGame->Layout(0);
}

void FillOtherPages(const Pages& p, int resolutionIndex) {
    const SettingsRecord& s = GameSettings;
    // The start and in-game pages are left out: they have an escape dialog instead of a back
    // button.
    for (MenuPage* page : {p.options, p.display, p.details, p.sound, p.volumes, p.management, p.game,
                           p.controls, p.parental, p.mouse, p.keyboard})
        page->AddBackButton();

    // This entry opens the password dialog, whose text callback is CheckParentalPassword, and not
    // the parental page itself.
    AddDialogLink(p.options, 1810007, "plock");
    AddPageLink(p.options, 1810006, p.controls);
    AddPageLink(p.options, 1810005, p.sound);
    AddPageLink(p.options, 1810004, p.game);
    AddPageLink(p.options, 1810003, p.details);
    AddPageLink(p.options, 1810002, p.display);

    AddCall(p.display, 1820007, &ResetGamma);
    // The lock starts switched on at each build; it is not read from the settings.
    AddToggle(p.display, 1820006, &SetGammaLock, 1);
    // These globals are pointed at the new entries each time this page is filled.
    GreenGammaSlider = AddSlider(p.display, 1820004, &SetGreenGamma, 0.1f, 4.0f, s.Gamma[2]);
    BlueGammaSlider = AddSlider(p.display, 1820005, &SetBlueGamma, 0.1f, 4.0f, s.Gamma[1]);
    RedGammaSlider = AddSlider(p.display, 1820003, &SetRedGamma, 0.1f, 4.0f, s.Gamma[0]);
    AddChoice(p.display, 1820002, "itemReso", &SetResolution, resolutionIndex);

    AddToggle(p.details, 1830005, &OnMirrors, s.Mirrors);
    AddToggle(p.details, 1830004, &OnShadows, s.ShadowMap);
    AddChoice(p.details, 1830003, "itemL", &OnLighting, s.Lighting);
    AddChoice(p.details, 1830002, "itemQ", &OnTextureDetails, s.TextureDetails);

    AddToggle(p.game, 1870005, &OnFloatingCameras, s.FloatingCameras);
    AddToggle(p.game, 1870003, &SetCloseCaption, s.GameTextes);
    AddToggle(p.game, 1870002, &OnSlowMotion, s.SlowMotion);

    AddPageLink(p.sound, 1840003, p.management);
    AddPageLink(p.sound, 1840002, p.volumes);

    // The settings hold volumes as percentages and the sliders run from 0 to 1, so a stored 75
    // shows as 0.75. Mouse sensitivity below is scaled the same way.
    AddSlider(p.volumes, 1850005, &SetMusicVolume, 0.0f, 1.0f, static_cast<float>(s.CDVolume) * 0.01f);
    p.volumes->SetEntryFocusCallback(&TestMusicVolume, FOCUS_CALLBACK_USED);
    AddSlider(p.volumes, 1850004, &SetVoiceVolume, 0.0f, 1.0f, static_cast<float>(s.VoiceVolume) * 0.01f);
    p.volumes->SetEntryFocusCallback(&TestVoiceVolume, FOCUS_CALLBACK_USED);
    AddSlider(p.volumes, 1850003, &SetSfxVolume, 0.0f, 1.0f, static_cast<float>(s.SFXVolume) * 0.01f);
    p.volumes->SetEntryFocusCallback(&TestSfxVolume, FOCUS_CALLBACK_USED);
    AddSlider(p.volumes, 1850002, &SetGeneralVolume, 0.0f, 1.0f, static_cast<float>(s.GeneralVolume) * 0.01f);
    p.volumes->SetEntryFocusCallback(&TestGeneralVolume, FOCUS_CALLBACK_USED);

    AddChoice(p.management, 1860006, "itemSOUT", &SetSoundOutput, s.SoundOutput);
    AddToggle(p.management, 1860005, &SetEnvironmentalAudio, s.EAX);
    // The stored quality counts from 1 and the choices from 0: quality 3 selects index 2, the last
    // of the three items. The blood level uses the same set and the same shift.
    AddChoice(p.management, 1860004, "itemQ1", &SetSoundQuality, s.SoundQuality - 1);
    AddToggle(p.management, 1860003, &SetSpeakerFlip, s.SpeakerFlip);
    AddChoice(p.management, 1860002, "itemSP", &SetSpeakerPlacement, SpeakerIndex(s.SpeakerPlacement));

    AddPageLink(p.controls, 1890003, p.mouse);
    AddPageLink(p.controls, 1890002, p.keyboard);

    AddDialogLink(p.parental, 1811003, "Newpass");
    AddChoice(p.parental, 1811002, "itemQ1", &OnBloodLevel, s.BloodLevel - 1);
    // No page link leads to the parental page, so its parent is set by hand.
    p.parental->parent = p.options;

    AddChoice(p.mouse, 1812006, "itemMB", &SetMouseRightButton, s.MouseRight);
    AddChoice(p.mouse, 1812005, "itemMB", &SetMouseCenterButton, s.MouseCenter);
    AddChoice(p.mouse, 1812004, "itemMB", &SetMouseLeftButton, s.MouseLeft);
    AddToggle(p.mouse, 1812002, &OnInverseMouse, s.MouseInv);
    AddSlider(p.mouse, 1812003, &SetMouseSensitivity, 0.0f, 1.0f,
              static_cast<float>(s.MouseSensibility) * 0.01f);

    // Display order top first: added bottom first.
    const std::pair<int, int> keys[] = {
        {1813002, s.ForwardMove}, {1813003, s.BackwardMove}, {1813004, s.LeftTurn}, {1813005, s.RightTurn},
        {1813015, s.HeadDown},    {1813014, s.HeadUp},       {1813006, s.Starfe},   {1813007, s.LeftStarfe},
        {1813008, s.RightStarfe}, {1813009, s.Run},          {1813010, s.Action},   {1813011, s.Deguen},
        {1813012, s.Lever},       {1813013, s.CameraEx}};
    for (auto k = std::rbegin(keys); k != std::rend(keys); ++k) {
        MenuEntry* e = Add(p.keyboard, k->first, ENTRY_KEY);
        KeyDisplayName(e, static_cast<KeyBinding>(k->second));
        p.keyboard->SetEntryAction(&SetKeyBinding);
    }

    // Layout comes after the last entry of every page. The keyboard page is missing from this list
    // because it is laid out with 1 instead of 0.
    for (MenuPage* page : {p.options, p.display, p.details, p.sound, p.volumes, p.management, p.game,
                           p.controls, p.parental, p.mouse})
        page->Layout(0);
    p.keyboard->Layout(1);
}

} // namespace

// LoadMenuSkin comes first because the save and load screen takes its pictures from the skin while
// it is being constructed.
void BuildMenuTree(int mode) {
    LoadMenuSkin();
    Menu.background = new MenuBackground();
    Menu.background->Open(2.0f);

    MakeChoices("itemQ", {1880003, 1880001});
    MakeChoices("itemQ1", {1880003, 1880002, 1880001});
    MakeChoices("itemL", {1880005, 1880004});
    MakeChoices("itemSOUT", {1880010, 1880011, 1880012});
    MakeChoices("itemSP", {1880007, 1880006, 1880008, 1880009});
    MakeChoices("itemMB", {1880016, 1880015, 1880017});
    const int resolutionIndex = MakeResolutionChoices();

    BuildDialogs();
    // The first build leaves the menu without an exit action; later ones resume the game on exit.
    // Loading a slot replaces this action with the pending load.
    SetMenuExitAction(MenuTreeFirstCall ? nullptr : &ResumeGameAction);

    Pages p{};
    // Runs parallel to the titles below: place i here gets title i there, and the loop count must
    // match both. The second number of a title is the logo flag, set for the start and in-game
    // pages.
    MenuPage** const order[] = {&p.start,    &p.inGame,  &p.options,    &p.display, &p.details,
                                &p.sound,    &p.volumes, &p.management, &p.game,    &p.controls,
                                &p.parental, &p.mouse,   &p.keyboard};
    const std::pair<int, int> titles[] = {
        {1800007, 1}, {1800007, 1}, {1810001, 0}, {1820001, 0}, {1830001, 0}, {1840001, 0}, {1850001, 0},
        {1860001, 0}, {1870001, 0}, {1890001, 0}, {1811001, 0}, {1812001, 0}, {1813001, 0}};
    for (int i = 0; i < 13; ++i)
        *order[i] = NewPage(titles[i].first, titles[i].second);
    // Created in load mode; a save request switches it through the prepare hook below.
    p.screen = new SaveLoadScreen(Text(1814004), Text(1814003), 0);
    RegisterSaveLoadScreen(p.screen);

    // A save request leaves the pages empty, unless the start page shows
    // first: an empty one could only be left by quitting.
    const bool screenOnly = mode == MENU_MODE_SAVE && !MenuTreeFirstCall;
    if (!screenOnly) FillStartPages(p);
    // Runs even when the pages stay empty, since the slot list is what a save request shows.
    ReadSaveSlotList(p.screen, FindDialog("deleteSV"), FindDialog("saveSV"));
    if (!screenOnly) FillOtherPages(p, resolutionIndex);

    // The first build wins over the mode: a save request on the first call still gets the start
    // page, which was filled for that reason.
    if (MenuTreeFirstCall || mode == MENU_MODE_START) {
        ShowMenuPage(p.start);
    } else if (mode == MENU_MODE_SAVE) {
        // Save mode with no return page: leaving the screen closes the menu.
        if (SaveLoadHooks.prepare) SaveLoadHooks.prepare(p.screen, 1, nullptr);
        ShowSaveLoadScreen(p.screen);
    } else {
        ShowMenuPage(p.inGame);
    }
    // Cleared last, because the exit action, the filling of the pages and the choice of page above
    // all depend on it.
    MenuTreeFirstCall = 0;
}

} // namespace Brask
