// The game's menu tree and the menu task.
#pragma once

#include "frontend/menu/menu_task.h"

namespace Brask {

// Menu pages the tree is built for.
constexpr int MENU_PAGE_MAIN = 0;
constexpr int MENU_PAGE_SAVE_LOAD = 2;
// BuildMenuTree modes: opened from the game, back to the start page, a save
// request from the game.
constexpr int MENU_MODE_GAME = 0;
constexpr int MENU_MODE_START = 1;
constexpr int MENU_MODE_SAVE = 2;

// Set at start-up: the first build shows the start page in any mode.
extern int MenuTreeFirstCall;

// Builds the whole menu and makes the page of the mode current.
void BuildMenuTree(int mode);

} // namespace Brask
