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
    // The output session lent to the movie player (a reference); null without sound.
    static std::shared_ptr<platform::AudioSession> GetDirectSound();
};

} // namespace Brask
