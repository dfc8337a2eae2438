// The menu's global record: the menu task, the current page, save/load
// screen and dialog, the five fonts, the 27 skin pictures, the text-field
// box, the registries of every menu object and the input timers.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "frontend/sprites/picture.h"

namespace platform {
class Font;
}
namespace Zarngen {
class CTask;
}

namespace Brask {

class MenuPointer;
class MenuPage;
class SaveLoadScreen;
class DialogBox;
class ChoiceSet;
class MenuBackground;

// The five menu fonts.
enum MenuFont : int {
    MENU_FONT_CAPTION = 0,
    MENU_FONT_TITLE,
    MENU_FONT_CHOICE,
    MENU_FONT_FIELD,
    MENU_FONT_SMALL_CAPTION,
    MENU_FONT_COUNT
};

// Indices of the skin pictures, in their load order.
enum MenuSkinPicture : int {
    SKIN_BAND = 0,
    SKIN_SLIDER_BAR,
    SKIN_SLIDER_FILL,
    SKIN_SLIDER_KNOB,
    SKIN_TOGGLE_BOX,
    SKIN_TOGGLE_CROSS,
    SKIN_POINTER,
    SKIN_BACK,
    SKIN_BACK_HIGHLIGHT,
    SKIN_LOAD_RAIL,
    SKIN_LOAD_UP,
    SKIN_LOAD_DOWN,
    SKIN_LOAD_UP_HIGHLIGHT,
    SKIN_LOAD_DOWN_HIGHLIGHT,
    SKIN_LOAD_KNOB,
    SKIN_LOAD_BUTTON,
    SKIN_SAVE_BUTTON,
    SKIN_DELETE_BUTTON,
    SKIN_SPARK,
    SKIN_DIALOG_BOX,
    SKIN_TV,
    SKIN_NOISE,
    SKIN_NOISE1,
    SKIN_NOISE2,
    SKIN_NOISE3,
    SKIN_LOGO,
    SKIN_GLASS,
    MENU_SKIN_COUNT
};

struct MenuSkinRow {
    const char* name;
    const char* file;
};
extern const MenuSkinRow MENU_SKIN_FILES[MENU_SKIN_COUNT];

// Face, height, weight and italic flag of each menu font.
struct MenuFontRow {
    const char* face;
    int height;
    int weight;
    int italic;
};
extern const MenuFontRow MENU_FONT_ROWS[MENU_FONT_COUNT];

// Line sizes and colours the menu renders its texts with (0x00BBGGRR).
constexpr int MENU_TITLE_SIZE = 42;
constexpr std::uint32_t MENU_TITLE_COLOUR = 0xAFFFFF;
constexpr int MENU_CHOICE_SIZE = 34;
constexpr int MENU_FIELD_SIZE = 24;
constexpr std::uint32_t MENU_WHITE = 0xFFFFFF;
constexpr const char* MENU_FIELD_BOX_TEXT = "WWWWWWWWWWWW";
constexpr const char* MENU_FOLDER = "datas/Menus/";
// Pixels of the virtual 800 x 600 screen to screen fractions.
constexpr float PIXEL_WIDTH = 0.00125f;
constexpr float PIXEL_HEIGHT = 0.0016666667f;

constexpr int MENU_INPUT_TIMERS = 13;
constexpr int MENU_INPUT_LATCHES = 4;

struct MenuState {
    Zarngen::CTask* task = nullptr;
    MenuPage* currentPage = nullptr;
    SaveLoadScreen* currentScreen = nullptr;
    DialogBox* currentDialog = nullptr;
    int closing = 0;
    float closeCountdown = 0.0f;
    void (*exitAction)(int) = nullptr;
    double lastFrameTime = 0.0;
    MenuBackground* background = nullptr;
    MenuPointer* pointer = nullptr;
    std::array<platform::Font*, MENU_FONT_COUNT> fonts{};
    std::array<Picture*, MENU_SKIN_COUNT> skin{};
    float fieldBoxWidth = 0.0f;
    float fieldBoxHeight = 0.0f;
    // Registries, newest first; the lists own their objects.
    PictureList pictures;
    MenuPage* pages = nullptr;
    SaveLoadScreen* screens = nullptr;
    ChoiceSet* choiceSets = nullptr;
    DialogBox* dialogs = nullptr;
    std::array<float, MENU_INPUT_TIMERS> inputTimers{};
    std::array<int, MENU_INPUT_LATCHES> inputLatches{};
};
extern MenuState Menu;

// Creates the fonts, measures the field box, loads the skin from the menus
// archive, empties the registries and clears the current objects; answers
// the new pointer.
MenuPointer* LoadMenuSkin();
// Frees the fonts, the skin, the pointer, the registered pictures and
// choice sets (the menu tree frees the pages, screens and dialogs).
void ReleaseMenuSkin();

// Back to the start values (tests, the play harness): the skin freed, the
// current objects, timers and latches cleared; the menu tree's pages,
// screens and dialogs are its own to free.
void ResetMenuState();

// The skin picture of that index (none before LoadMenuSkin).
Picture* SkinPicture(MenuSkinPicture index);
platform::Font* MenuFontOf(MenuFont font);

// The registries: each new object goes in front; ownership passes.
void RegisterMenuPicture(Picture* picture);
ChoiceSet* CreateChoiceSet(std::string_view name, int capacity);
// The first set (newest first) whose name equals name exactly; none when absent.
ChoiceSet* FindChoiceSet(std::string_view name);

void SetMenuPointerPosition(float x, float y);

} // namespace Brask
