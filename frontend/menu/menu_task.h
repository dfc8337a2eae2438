// The menu as the running mode: its task and frame, opening and closing with
// the exit action, the current page, save/load screen and dialog, and the
// registries of pages and dialogs.
#pragma once

#include <string_view>

#include "frontend/menu/menu_state.h"

namespace Zarngen {
class CTask;
struct InputEvent;
} // namespace Zarngen

namespace Brask {

class MenuPage;
class DialogBox;
class SaveLoadScreen;

constexpr float MENU_CLOSE_TIME = 1.0f;
constexpr double MENU_MAX_STEP = 0.5;
constexpr const char* MENU_LOOP_SOUND = "menus/WaitADPCM";
constexpr const char* MENU_OPEN_SOUND = "menus/MENU_EFF_DtoG_05";
constexpr const char* MENU_CLOSE_SOUND = "menus/MENU_EFF_DtoG_11";
constexpr const char* MENU_SELECT_SOUND = "menus/Select";
constexpr const char* MENU_BACK_SOUND = "menus/Disp";

// What the save/load screen gives the menu: the screen's owner fills these;
// an empty slot does nothing.
enum class ScreenInput : int {
    Escape,
    PointerMove,
    Click,
    RightClick,
    JoystickButton,
    Up,
    JoystickUp,
    Down,
    JoystickDown,
    Enter,
    Key,
    Left,
    JoystickLeft,
    Right,
    JoystickRight,
    Backspace,
    Insert,
    Letter,
};
struct SaveLoadScreenHooks {
    void (*open)(SaveLoadScreen*) = nullptr; // reset and opening
    void (*close)(SaveLoadScreen*, float seconds) = nullptr;
    void (*draw)(SaveLoadScreen*) = nullptr;
    void (*dim)(SaveLoadScreen*, int dimmed) = nullptr;
    void (*input)(SaveLoadScreen*, ScreenInput input, int code, float x, float y) = nullptr;
    // Entry actions 3 (mode 1, save) and 4 (mode 0, load): mode, layout
    // and return page.
    void (*prepare)(SaveLoadScreen*, int mode, MenuPage* returnPage) = nullptr;
    void (*destroy)(SaveLoadScreen*) = nullptr;
    // The screen's registry link.
    SaveLoadScreen** (*next)(SaveLoadScreen*) = nullptr;
};
extern SaveLoadScreenHooks SaveLoadHooks;

// The menu task; its update callback is MenuTask while the menu runs.
extern Zarngen::CTask MenuTaskObject;

void OpenMenu();
void CloseMenu();
void SetMenuExitAction(void (*action)(int));
void MenuTask(Zarngen::CTask* task);
// The key handler while the menu runs: the menu reads the key-state table.
void IgnoreKeyEvent(Zarngen::InputEvent* event);

void ShowMenuPage(MenuPage* page);
void GoToMenuPage(MenuPage* page);
void ShowSaveLoadScreen(SaveLoadScreen* screen);
void GoToSaveLoadScreen(SaveLoadScreen* screen);
void ShowDialog(DialogBox* dialog);

MenuPage* FindMenuPage(std::string_view title);
DialogBox* FindDialog(std::string_view name);
void RegisterMenuPage(MenuPage* page);
void RegisterDialog(DialogBox* dialog);
void RegisterSaveLoadScreen(SaveLoadScreen* screen);

// Frees the fonts, the skin, the pointer, the background and every
// registered picture, page, save/load screen, choice set and dialog.
void DestroyMenuTree();

// Back to the start values (tests, the play harness): the task stopped,
// the registered pages, dialogs and screens and the background freed.
void ResetMenuTask();

} // namespace Brask
