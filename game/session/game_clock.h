// The game clock and window calls the loading loop uses.
#pragma once

namespace Brask {

extern double FrameStartStamp; // game time at the start of the previous frame
extern double FrameTime;       // game time the current frame advances

double GameClockNow();
void ClearGameWindowBlack();
void FlipGameWindow();

} // namespace Brask
