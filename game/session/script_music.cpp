// The level scripts' CD-music commands: they hand the track to the sound system.
#include "game/session/script_music.h"

#include "game/data/script_interpreter.h"
#include "media/sound_system.h"

namespace Brask {

namespace {

// PLAY_CD_TRACK (I track): track n plays CD track n + 1.
int CmdPlayCdTrack() {
    CSoundSystem::PlayCdTrack(ScriptReadInt());
    return 0;
}

} // namespace

void RegisterMusicCommands() {
    RegisterScriptCommand(120, &CmdPlayCdTrack);
}

} // namespace Brask
