// "New Show" chosen on the menu's start page through the menu's own objects,
// for the play harness and the tests that start a show as a player does.
#pragma once

#include "frontend/menu/dialog_box.h"
#include "frontend/menu/menu_page.h"
#include "frontend/menu/menu_task.h"

namespace brask_play {

// Enter on the start page's "New Show" (its top entry, which opens the
// difficulty dialog), then in the difficulty dialog Down
// `difficulty` times (0 "Easy" to 3 "Hell") and Enter: the menu closes and
// its exit action starts the show. False when the current page offers no
// "New Show" at the focus or the dialog did not open.
inline bool ChooseNewShow(int difficulty) {
    Brask::MenuPage* page = Brask::Menu.currentPage;
    if (!page || Brask::Menu.currentDialog || Brask::Menu.closing) return false;
    const Brask::MenuEntry* entry = page->focusedEntry;
    if (!entry || entry->action != Brask::ACTION_DIALOG || !entry->target.dialog ||
        entry->target.dialog->name != "difficult")
        return false;
    page->OnEnter();
    Brask::DialogBox* dialog = Brask::Menu.currentDialog;
    if (!dialog || dialog->name != "difficult") return false;
    for (int i = 0; i < difficulty; ++i)
        dialog->FocusNext();
    dialog->OnEnter();
    return Brask::Menu.closing != 0;
}

} // namespace brask_play
