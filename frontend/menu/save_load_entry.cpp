// Stand-in until the save and load screen lands: the screen keeps its mode,
// return page and dialogs, is registered and freed, and shows nothing.
#include "frontend/menu/menu_task.h"
#include "frontend/menu/save_load_screen.h"

namespace Brask {

namespace {

SaveLoadScreen** NextOf(SaveLoadScreen* screen) {
    return &screen->next;
}

void Destroy(SaveLoadScreen* screen) {
    delete screen;
}

void Prepare(SaveLoadScreen* screen, int mode, MenuPage* returnPage) {
    screen->mode = mode;
    screen->returnPage = returnPage;
}

} // namespace

SaveLoadScreen::SaveLoadScreen(const std::string&, const std::string&, int screenMode) : mode(screenMode) {
    if (!SaveLoadHooks.next) SaveLoadHooks.next = &NextOf;
    if (!SaveLoadHooks.destroy) SaveLoadHooks.destroy = &Destroy;
    if (!SaveLoadHooks.prepare) SaveLoadHooks.prepare = &Prepare;
}

void ReadSaveSlotList(SaveLoadScreen* screen, DialogBox* deleteDialog, DialogBox* saveDialog) {
    screen->deleteDialog = deleteDialog;
    screen->saveDialog = saveDialog;
}

void OnSaveConfirmed(MenuEntry*, double) {}
void OnDeleteConfirmed(MenuEntry*, double) {}

} // namespace Brask
