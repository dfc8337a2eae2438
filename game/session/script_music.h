// The level scripts' CD-music commands.
#pragma once

namespace Brask {

// Registers PLAY_CD_TRACK (120) into the script command table.
void RegisterMusicCommands();

} // namespace Brask
