// Stand-in until the game session's clock lands: the engine clock, a window that draws nothing.
#include "engine/core/clock.h"
#include "game/session/game_clock.h"

namespace Brask {

double FrameStartStamp = 0.0;
double FrameTime = 0.0;

double GameClockNow() {
    return Zarngen::ClockNow();
}
void ClearGameWindowBlack() {}
void FlipGameWindow() {}

} // namespace Brask
