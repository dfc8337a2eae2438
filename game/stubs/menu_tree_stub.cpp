// Stand-in until the game's menu lands: a new game starts at once.
#include "frontend/menu/menu_tree.h"
#include "game/session/game_session.h"

namespace Brask {

void BuildMenuTree(int) {}
void OpenMenu() {
    BeginNewGame();
}
void DestroyMenuTree() {}

} // namespace Brask
