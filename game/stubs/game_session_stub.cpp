// Stand-in until the game session spine lands: the display size words.
#include "game/session/game_session.h"

namespace Brask {

int DisplayWidth = 640;
int DisplayHeight = 480;

} // namespace Brask
