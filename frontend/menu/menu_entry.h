// One line of a menu page or dialog: a caption and, by its kind, a slider,
// toggle, picture, choice or key field beside it; its action, callbacks and
// animations.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "frontend/menu/choice_field.h"
#include "frontend/menu/menu_text.h"
#include "frontend/menu/picture_field.h"
#include "frontend/menu/slider_field.h"
#include "frontend/menu/text_field.h"
#include "frontend/menu/toggle_field.h"
#include "frontend/sprites/sprite.h"

namespace Brask {

class MenuPage;
class DialogBox;
class SaveLoadScreen;
class MenuEntry;

enum MenuEntryKind : int {
    ENTRY_PLAIN = 0,
    ENTRY_SLIDER = 1,
    ENTRY_TOGGLE = 2,
    ENTRY_PICTURE = 3,
    ENTRY_CHOICE = 4,
    ENTRY_KEY = 5,
};

enum MenuAction : int {
    ACTION_NONE = 0,
    ACTION_OPEN_PAGE = 1,
    ACTION_CALLBACK = 2,
    ACTION_SAVE_SCREEN = 3,
    ACTION_LOAD_SCREEN = 4,
    ACTION_DIALOG = 5,
};

// The value a callback receives by the entry's kind: none (0) for plain lines
// and buttons, the slider value, the toggle state 0/1, the choice index or the
// new KeyBinding (exact in a double).
using MenuCallback = void (*)(MenuEntry* entry, double value);
// Told 1 when the entry gains the focus, 0 when it loses it.
using MenuFocusCallback = void (*)(MenuEntry* entry, int gained);
constexpr int FOCUS_CALLBACK_USED = 2;

// What an action opens or calls; the field the action names is used.
struct MenuTarget {
    MenuPage* page = nullptr;
    DialogBox* dialog = nullptr;
    SaveLoadScreen* screen = nullptr;
    MenuCallback callback = nullptr;
};

constexpr int ENTRY_GLOWS = 10;
constexpr float ENTRY_SHADOW_X = 0.00625f;
constexpr float ENTRY_SHADOW_Y = 0.0083333f;
constexpr float ENTRY_PART_GAP = 0.0125f;
constexpr float KEY_FIELD_COUNTED = 0.8f;
constexpr float ENTRY_DIM_LEVEL = 0.3f;
constexpr float FOCUS_PULSE_INTERVAL = 0.07f;
constexpr float FOCUS_PULSE_TIME = 0.7f;

constexpr const char* TOGGLE_ON_SOUND = "menus/MENU_EFF_STEREO_07";
constexpr const char* TOGGLE_OFF_SOUND = "menus/MENU_EFF_MONO_08";
constexpr const char* FOCUS_SOUND = "menus/Woosh";

// The pulse timer all drawn entries advance; a focused entry at rest starts
// a pulse each time it passes FOCUS_PULSE_INTERVAL.
extern float EntryPulseTimer;

class MenuEntry {
  public:
    // smallFont: the dialog buttons' font.
    MenuEntry(const std::string& text, int entryKind, int smallFont = 0);
    ~MenuEntry();
    MenuEntry(const MenuEntry&) = delete;
    MenuEntry& operator=(const MenuEntry&) = delete;

    void GetSize(float& w, float& h) const;
    // Centre of the whole entry.
    void GetCentre(float& cx, float& cy) const;
    void SetPosition(float cx, float cy);
    void SetScale(float sx, float sy);
    void SetBrightness(float b) { brightness = b; }
    void Reset();
    void Focus(int withSound);
    void Unfocus();
    // page: the page the entry is activated from, or none.
    void Activate(MenuPage* page);
    bool HitTest(float px, float py);
    // Each answers whether it consumed the input.
    int OnLeft();
    int OnRight();
    int OnUp();
    int OnDown();
    void OnClick(float px, float py);
    void OnRightClick(float px, float py);
    int OnJoystickLeft();
    int OnJoystickRight();
    int OnJoystickUp();
    int OnJoystickDown();
    int OnJoystickButton(int n);
    int OnKey(int keyCode);
    // side 1: from the right, 0: from the left.
    void StartOpenAnimation(int side, float t);
    // Once.
    void StartCloseAnimation(float t);
    void Dim(float t);
    void Undim(float t);
    void Draw();

    // A key field waiting for a key.
    bool Waiting() const { return keyField && keyField->active; }
    // The key field's binding as a key code with the modifier held now, then
    // shown and passed to the callback; the wait ends.
    void CaptureKey(int keyCode);
    void CaptureBinding(std::uint32_t binding);
    // The callback with the kind's value (plain lines: 0).
    void Call(double value);

    std::string caption;
    int kind;
    float x = 0.5f, y = 0.5f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float width = 0.0f, height = 0.0f;
    float gap = 0.0f;
    float uMin = 0.0f, vMin = 0.0f, uMax = 1.0f, vMax = 1.0f;
    float brightness = 1.0f;
    float dimLevel = 1.0f;
    float dimRate = 0.0f;
    float dimTime = 0.0f;
    MenuText text;
    std::array<Sprite, ENTRY_GLOWS> glows;
    int focused = 0;
    int closing = 0;
    float animationLength = 0.0f;
    float animationTime = 0.0f;
    std::unique_ptr<SliderField> slider;
    std::unique_ptr<ToggleField> toggle;
    std::unique_ptr<PictureField> picture;
    std::unique_ptr<ChoiceField> choice;
    std::unique_ptr<TextField> keyField;
    std::uint32_t binding = 0;
    MenuTarget target;
    int action = ACTION_NONE;
    MenuFocusCallback focusCallback = nullptr;
    int focusCallbackKind = 0;
    MenuEntry* next = nullptr;
    MenuEntry* previous = nullptr;

  private:
    void PartSize(float& w, float& h) const;
    void PlacePart();
    void ToggleSound() const;
    void ChoiceCallback();
};

} // namespace Brask
