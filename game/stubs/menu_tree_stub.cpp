// Stand-in until the game's menu lands: the menu ends on its first frame and a new game starts.
#include "frontend/menu/menu_tree.h"
#include "game/session/game_session.h"
#include "media/sound/sound_system.h"

namespace Brask {

namespace {

void StartNewGameAtOnce(int) {
    CSoundSystem::StopSample(MENU_LOOP_SOUND);
    BeginNewGame();
}

} // namespace

void BuildMenuTree(int) {
    Menu.closing = 1;
    Menu.closeCountdown = 0.0f;
    SetMenuExitAction(&StartNewGameAtOnce);
}

} // namespace Brask
