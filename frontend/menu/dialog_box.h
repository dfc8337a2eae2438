// A modal question over the current page or save/load screen: a text line,
// an optional masked text field and buttons in a row or a column on a
// darkening box.
#pragma once

#include <memory>
#include <string>

#include "frontend/menu/menu_entry.h"
#include "frontend/menu/text_field.h"
#include "frontend/sprites/sprite.h"

namespace Brask {

constexpr float DIALOG_GAP = 0.0125f;
constexpr float DIALOG_MARGIN = 0.05f;
constexpr float DIALOG_OPEN_TIME = 0.5f;
constexpr const char* DIALOG_OPEN_SOUND = "menus/MENU_EFF_HORR_04";

// Called with the typed text and 0 on Enter.
using DialogTextCallback = void (*)(const std::string& text, int value);

class DialogBox {
  public:
    DialogBox(const std::string& dialogName, const std::string& question, int textInput, int vertical);
    ~DialogBox();
    DialogBox(const DialogBox&) = delete;
    DialogBox& operator=(const DialogBox&) = delete;

    // A button in the small caption font, put in front.
    MenuEntry* AddButton(const std::string& caption);
    void LinkButton(MenuEntry* button);
    // On the most recently added button.
    void SetButtonAction(MenuCallback callback);
    void SetButtonAction(MenuPage* page);
    void SetButtonAction(DialogBox* dialog);
    void Layout();
    MenuEntry* LastButton() const;
    void Reset();
    void Open();
    void Close();
    void StartCloseAnimation(float t);
    void Draw();

    void FocusPrevious();
    void FocusNext();
    void OnEnter();
    void OnPointerMove(float px, float py);
    void OnClick(float px, float py);
    void OnRightClick();
    void OnBackspace();
    void OnLetterKey(int keyCode);
    void OnJoystickButton(int n);

    std::string name;
    std::unique_ptr<MenuEntry> textLine;
    MenuEntry* firstButton = nullptr;
    MenuEntry* focusedButton = nullptr;
    Sprite box;
    float boxScaleX = 1.0f, boxScaleY = 1.0f;
    float animationTime = 0.0f;
    float shade = 1.0f;
    float shadeRate = 0.0f;
    int closing = 0;
    float closeCountdown = 1.0f;
    std::unique_ptr<TextField> field;
    int textInput;
    int vertical;
    DialogTextCallback textCallback = nullptr;
    DialogBox* next = nullptr;

  private:
    void MoveFocus(MenuEntry* to);
};

} // namespace Brask
