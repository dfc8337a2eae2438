// Every game module back to its program-start state, so that one process
// can run the game more than once.
#pragma once

namespace Brask {

// Closes the archives and frees the level; then each module's reset. A
// module added to the game adds its reset here.
void ResetGame();

} // namespace Brask
