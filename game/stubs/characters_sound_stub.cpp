// Stand-in until the sound system's 3D plays land: silent.
#include "media/sound_system.h"

namespace Brask {

// Accepts the sound system's 3D play and stop calls and plays nothing.
void CSoundSystem::PlaySound3D(unsigned, const char*, const Zarngen::CVector3&, int) {}
void CSoundSystem::PlaySound3DCone(unsigned, const char*, const Zarngen::CVector3&, const Zarngen::CVector3&,
                                   float) {}
void CSoundSystem::PlaySound3DMapped(unsigned, const char*, const Zarngen::CVector3&, int, int, int, float,
                                     float, const DistanceMapping&) {}
// The answer is 0 for any sample, so code that waits for a sound to end sees it as already over.
int CSoundSystem::IsSamplePlayingFor(const char*, int, int) {
    return 0;
}
void CSoundSystem::StopSample(const char*) {}

} // namespace Brask
