// The save and load screen: the fifteen save slots in a scrolling list, the
// thumbnail of the middle slot inside a TV set, and the load, save and
// delete of a slot.
#pragma once

#include <string>

#include "frontend/menu/menu_entry.h"
#include "frontend/menu/menu_title.h"
#include "frontend/menu/picture_field.h"
#include "frontend/menu/text_field.h"
#include "frontend/sprites/sprite.h"

namespace Brask {

class MenuPage;
class DialogBox;
class SaveSlotLine;

constexpr const char* EMPTY_SLOT_NAME = " ------ ";
constexpr const char* EMPTY_SLOT_TIME = "00:00";
constexpr const char* DELETED_SLOT_TIME = "0:0";
constexpr const char* DAMAGED_SLOT_TIME = "--:--";
constexpr std::int32_t SAVE_HEADER_VERSION = 4096;

// Screen fractions of the screen's layout.
constexpr float SLOT_CENTRE_Y = 0.43667f;
constexpr float SLOT_LEFT = 0.10875f;
constexpr float SLOT_GAP = 0.05f;
constexpr float TV_WINDOW_X = 0.23f;
constexpr float TV_WINDOW_Y = 0.43667f;
constexpr float TV_WINDOW_WIDTH = 0.2425f;
constexpr float TV_WINDOW_HEIGHT = 0.22f;
constexpr float RAIL_X = 0.95f;
constexpr float RAIL_Y = 0.46667f;
constexpr float RAIL_WIDTH = 0.08f;
constexpr float RAIL_HEIGHT = 0.57f;
constexpr float SCREEN_OPEN_TIME = 0.8f;
constexpr float SCREEN_MOVE_TIME = 0.5f;
constexpr float SCREEN_CLOSE_TIME = 1.0f;

enum SlotAction : int { SLOT_LOAD = 1, SLOT_SAVE = 2, SLOT_DELETE = 3 };

// Answers 1 when the action was done.
using SlotCallback = int (*)(SaveSlotLine* line, int slotNumber, int action, int value);

// The index the screen opens on, kept for the whole run.
extern int RememberedSlotIndex;

// "%02d:%02d" of the hours and minutes of a play time in seconds.
std::string PlayTimeText(double seconds);

class SaveSlotLine {
  public:
    SaveSlotLine(int number, const std::string& name, const std::string& info, const std::string& time);

    bool HasSave() const;
    // Slot callback with 1 or 2.
    void Load();
    void Save();
    // Slot callback with 3; when it was done the line becomes an empty slot.
    void Delete();
    void AppendNameChar(char ch);
    void DeleteLastNameChar();
    void SetTimeText(const std::string& text);
    void SetInfoText(const std::string& text);
    void SetName(const std::string& text);
    // Shows the noise of an empty slot.
    void MakeEmpty(const std::string& time);

    void GetSize(float& w, float& h) const;
    // Places the parts around (centreX, centreY); the thumbnail stays in the TV window.
    void Place();
    void SetCentre(float cx, float cy);
    // The line's width + 0.05 wide, its height high, from its left edge.
    bool HitTest(float px, float py) const;
    void MoveBy(float dy, float t);
    void StartOpenAnimation(int side, float t);
    void StartCloseAnimation(float t);
    void Dim(float t);
    void Undim(float t);
    // An empty slot first takes one of the four noise pictures at random.
    void DrawThumbnail();
    // Labels and name drawn, the vertical move advanced.
    void Update();

    PictureField thumbnail;
    MenuEntry infoLabel;
    MenuEntry timeLabel;
    MenuEntry numberLabel;
    int slotNumber;
    TextField nameField;
    float brightness = 1.0f;
    float centreX = 0.5f, centreY = SLOT_CENTRE_Y;
    float targetY = SLOT_CENTRE_Y, speedY = 0.0f;
    int moving = 0;
    float moveTime = 0.0f;
    SlotCallback slotCallback = nullptr;
    SaveSlotLine* next = nullptr;
    SaveSlotLine* previous = nullptr;
};

class SaveLoadScreen {
  public:
    SaveLoadScreen(const std::string& saveTitleText, const std::string& loadTitleText, int screenMode);
    ~SaveLoadScreen();
    SaveLoadScreen(const SaveLoadScreen&) = delete;
    SaveLoadScreen& operator=(const SaveLoadScreen&) = delete;

    // Puts the line in front of the list.
    void AddLine(SaveSlotLine* line);
    SaveSlotLine* LineAt(int index) const;
    // Mode 1 save, 0 load; the page shown when the screen is left.
    void SetMode(int screenMode, MenuPage* page);
    void Layout();
    void Reset();
    void StartOpenAnimation();
    void StartCloseAnimation(float t);
    void DimLines();
    void UndimLines();
    void Draw();

    void SelectLine(int n, int atOnce);
    void SelectPrevious(int guarded);
    void SelectNext(int guarded);
    void StepSelection(int step, int guarded);
    void FocusNextButton();
    void FocusPreviousButton();
    void FocusBackButton();
    void SetEditing(int on);
    void ToggleEditing();
    void OnLetterKey(int keyCode);
    void OnBackspace();
    void OnKey(int keyCode);
    bool OnPointerMove(float px, float py);
    void OnClick(float px, float py);
    void OnRightClick(float px, float py);
    void OnJoystickButton(int n);
    void Activate();
    void Leave();
    // After the "saveSV" and "deleteSV" confirmations.
    void SaveSelected();
    void DeleteSelected();

    std::string title;
    int mode;
    int lineCount = 0;
    int selectedIndex = 0;
    int litArrow = 0;
    int focusedButton = 0;
    MenuPage* returnPage = nullptr;
    MenuTitle saveTitle;
    MenuTitle loadTitle;
    SaveSlotLine* lines = nullptr;
    SaveSlotLine* selectedLine = nullptr;
    Sprite tvFrame;
    Sprite tvWindow;
    Sprite rail;
    Sprite railKnob;
    Sprite upArrow, downArrow;
    Sprite upArrowLit, downArrowLit;
    Sprite deleteButton, saveButton, loadButton;
    Sprite backButton;
    Sprite highlight;
    Sprite glass;
    int editing = 0;
    int closing = 0;
    float closeTime = 0.0f;
    DialogBox* deleteDialog = nullptr;
    DialogBox* saveDialog = nullptr;
    SaveLoadScreen* next = nullptr;

  private:
    Sprite& ActionButton() { return mode ? saveButton : loadButton; }
    Sprite& FocusedSprite();
    void PlaceHighlight();
    void PlaceKnob(float t);
    void MoveLinesToSelected(float t);
    void SaveOrConfirm();
    void DeleteOrConfirm();
    MenuTitle& ModeTitle() { return mode ? saveTitle : loadTitle; }

    std::string saveText_, loadText_;
};

// Fills the screen with the fifteen slots of the working folder (slot 1
// first), keeps the two dialogs and lays it out.
void ReadSaveSlotList(SaveLoadScreen* screen, DialogBox* deleteDialog, DialogBox* saveDialog);
// The slot callback of every line: load, save or delete of "Slot<n>.kvx".
int OnSaveSlotAction(SaveSlotLine* line, int slotNumber, int action, int value);

// Fills the menu task's hooks with the screen's operations.
void InstallSaveLoadScreenHooks();
// Back to the start values: the remembered index 0, the hooks installed.
void ResetSaveLoadScreen();

} // namespace Brask
