// The game's sound system: samples, channels, the listener and output.
#pragma once

#include <memory>

#include "engine/core/matrix3.h"
#include "engine/core/vector3.h"

namespace platform {
class AudioSession;
}

namespace Brask {

// A listener or camera pose in the world.
struct ListenerPose {
    Zarngen::CVector3 position;
    Zarngen::CMatrix3 orientation;
};

// Distance mapping handed to the mixer: full volume up to the minimum
// distance, silence beyond the maximum.
struct DistanceMapping {
    int size = 16;
    float minDistance = 1.0f;
    float maxDistance = 2000.0f;
    float scale = 1.0f;
};

class CSoundSystem {
  public:
    static constexpr int SAMPLE_SLOTS = 20;
    static constexpr int CHANNELS_PER_SLOT = 32;

    static void Start();
    static void Shutdown();
    // Plays a sample by name without placement; flags as the callers give.
    static void Play2D(const char* name, int volume, int flags);
    static void PauseAllChannels();
    static void ResumeAllChannels();
    static void UpdateListener(const ListenerPose& pose);
    static bool SlotInUse(int slot);
    // The owner of a channel entry; kind -1 when it has none.
    static void ChannelOwner(int slot, int channel, int* kind, int* id);
    static void SetChannelPlacement(int slot, int channel, const Zarngen::CVector3& position,
                                    const ListenerPose& listener);
    static void StopChannel(int slot, int channel);
    static void Update();

    // Plays counts plays (1 once, 0 until stopped); percent of the effects volume.
    static void PlaySound3D(unsigned percent, const char* name, const Zarngen::CVector3& position, int loops);
    static void PlaySound3DCone(unsigned percent, const char* name, const Zarngen::CVector3& position,
                                const Zarngen::CVector3& orientation, float coneScale);
    // Linked to an owner whose position the sound follows.
    static void PlaySound3DMapped(unsigned percent, const char* name, const Zarngen::CVector3& position,
                                  int loops, int ownerKind, int owner, float innerAngle, float outerAngle,
                                  const DistanceMapping& mapping);
    static int IsSamplePlayingFor(const char* name, int ownerKind, int owner);
    static void StopSample(const char* name);
    // The output session lent to the movie player (a reference); null without sound.
    static std::shared_ptr<platform::AudioSession> GetDirectSound();
};

} // namespace Brask
