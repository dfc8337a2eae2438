// Stand-in until the sound system lands: no sample slot is in use.
#include "media/sound_system.h"

namespace Brask {

void CSoundSystem::Start() {}
void CSoundSystem::Shutdown() {}
void CSoundSystem::Play2D(const char*, int, int) {}
void CSoundSystem::PauseAllChannels() {}
void CSoundSystem::ResumeAllChannels() {}
void CSoundSystem::UpdateListener(const ListenerPose&) {}
bool CSoundSystem::SlotInUse(int) {
    return false;
}
void CSoundSystem::ChannelOwner(int, int, int* kind, int* id) {
    *kind = -1;
    *id = 0;
}
void CSoundSystem::SetChannelPlacement(int, int, const Zarngen::CVector3&, const ListenerPose&) {}
void CSoundSystem::StopChannel(int, int) {}
void CSoundSystem::Update() {}

} // namespace Brask
