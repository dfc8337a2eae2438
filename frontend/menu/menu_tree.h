// The game's menu tree and the menu task.
#pragma once

#include "frontend/menu/menu_task.h"

namespace Brask {

// Menu pages the tree is built for.
constexpr int MENU_PAGE_MAIN = 0;
constexpr int MENU_PAGE_SAVE_LOAD = 2;

void BuildMenuTree(int page);

} // namespace Brask
