// The save and load screen the menu tree builds: the fifteen save slots
// with their thumbnails, load and save modes.
#pragma once

#include <string>

namespace Brask {

class MenuPage;
class MenuEntry;
class DialogBox;

class SaveLoadScreen {
  public:
    // Load mode 0, save mode 1.
    SaveLoadScreen(const std::string& saveTitle, const std::string& loadTitle, int screenMode);

    int mode = 0;
    MenuPage* returnPage = nullptr;
    DialogBox* deleteDialog = nullptr;
    DialogBox* saveDialog = nullptr;
    SaveLoadScreen* next = nullptr;
};

// Fills the screen with the lines of the fifteen slots.
void ReadSaveSlotList(SaveLoadScreen* screen, DialogBox* deleteDialog, DialogBox* saveDialog);

// OK of "saveSV" and "deleteSV".
void OnSaveConfirmed(MenuEntry* entry, double value);
void OnDeleteConfirmed(MenuEntry* entry, double value);

} // namespace Brask
