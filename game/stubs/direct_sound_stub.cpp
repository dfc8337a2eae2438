// Stand-in until the sound system lends its output: movies play without sound.
#include "media/sound_system.h"

namespace Brask {

std::shared_ptr<platform::AudioSession> CSoundSystem::GetDirectSound() {
    return nullptr;
}

} // namespace Brask
