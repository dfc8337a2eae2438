// The game session's shared words.
#pragma once

namespace Brask {

// Width and height of the game window's display mode.
extern int DisplayWidth;
extern int DisplayHeight;

} // namespace Brask
