// One screen of the menu: a title, an optional back button and entries laid
// out in columns, one of which has the focus.
#pragma once

#include <memory>
#include <string>

#include "frontend/menu/menu_entry.h"
#include "frontend/menu/menu_title.h"

namespace Brask {

class DialogBox;

constexpr float PAGE_ENTRY_SPACING = 0.033333335f;
constexpr float PAGE_COLUMN_GAP = 0.0125f;
constexpr float PAGE_OPEN_TIME = 0.6f;
constexpr float PAGE_CLOSE_TIME = 0.8f;
constexpr float PAGE_DIM_TIME = 0.5f;
constexpr float PAGE_FREE_SPACE_SHARE = 0.2f;

class MenuPage {
  public:
    MenuPage(const std::string& pageTitle, int logo);
    ~MenuPage();
    MenuPage(const MenuPage&) = delete;
    MenuPage& operator=(const MenuPage&) = delete;

    void AddBackButton();
    // Made with the caption font and linked in front.
    MenuEntry* AddEntry(const std::string& caption, int kind);
    void LinkEntry(MenuEntry* entry);
    // On the most recently added entry. Opening a page makes this page its parent.
    void SetEntryAction(MenuPage* page);
    void SetEntryAction(DialogBox* dialog);
    void SetEntryAction(SaveLoadScreen* screen, int saveOrLoadAction);
    void SetEntryAction(MenuCallback callback);
    void SetEntryFocusCallback(MenuFocusCallback callback, int callbackKind);
    // Places title, entries and back button; focuses the first entry.
    void Layout(int rightAlign);
    void Reset();
    void StartOpenAnimation();
    // Once: the page fades out and then opens its parent.
    void Close();
    void StartCloseAnimation(float t);
    void DimEntries();
    void UndimEntries();
    void Draw();
    // The bottom entry.
    MenuEntry* LastEntry() const;

    // Input; every handler does nothing while the page is closing.
    void FocusPrevious();
    void FocusNext();
    void OnLeft();
    void OnRight();
    void OnEnter();
    void OnEscape();
    void OnKey(int keyCode);
    void OnLetterKey(int keyCode);
    void OnPointerMove(float px, float py);
    void OnClick(float px, float py);
    void OnRightClick(float px, float py);
    void OnJoystickUp();
    void OnJoystickDown();
    void OnJoystickLeft();
    void OnJoystickRight();
    void OnJoystickButton(int n);

    std::string title;
    MenuPage* parent = nullptr;
    std::unique_ptr<MenuTitle> titleObject;
    MenuEntry* firstEntry = nullptr;
    MenuEntry* focusedEntry = nullptr;
    std::unique_ptr<BackButton> backButton;
    DialogBox* escapeDialog = nullptr;
    float centreX = 0.5f;
    float top = 0.0f;
    float blockWidth = 0.0f;
    float blockHeight = 0.0f;
    float spacing = PAGE_ENTRY_SPACING;
    float columnGap = PAGE_COLUMN_GAP;
    float animationTime = 0.0f;
    float fade = 1.0f;
    float fadeRate = 0.0f;
    int closing = 0;
    float closeTime = PAGE_CLOSE_TIME;
    MenuPage* next = nullptr;

  private:
    void MoveFocus(MenuEntry* to);
};

} // namespace Brask
