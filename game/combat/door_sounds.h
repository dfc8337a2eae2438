// The door sounds: a sample per sound model and event.
#pragma once

#include "engine/core/vector3.h"

namespace Brask {

constexpr int DOOR_SOUND_MODELS = 18;
enum DoorSoundEvent {
    DOOR_SOUND_OPEN_START = 0,
    DOOR_SOUND_OPEN_END = 1,
    DOOR_SOUND_CLOSE_START = 2,
    DOOR_SOUND_CLOSE_END = 3,
    DOOR_SOUND_PARTIAL_LOCK = 4,
    DOOR_SOUND_FIRE_LOCK = 5,
    DOOR_SOUND_EVENTS = 6,
};

// The sample of the model and event; null for "-" or a model outside 0..17.
const char* DoorSoundSample(int model, int event);
// The sample the door plays for the event, by its first door-sound pair.
const char* DoorSampleOf(int door, int event);

// Where door samples go: the sound system's plays (3D at percent 100, once;
// 2D the same) and its idle query, unless a test puts its own in.
struct DoorSoundOutput {
    void (*play3D)(const char* sample, const Zarngen::CVector3& position);
    void (*play2D)(const char* sample);
    int (*isIdle)(const char* sample);
};
extern DoorSoundOutput DoorSoundPlayer;
// Plays the sample in 2D unless it is still playing.
void PlayDoorSampleIfIdle(const char* sample);

void PlayDoorOpenStartSound(int door);
void PlayDoorOpenEndSound(int door);
void PlayDoorCloseStartSound(int door);
void PlayDoorCloseEndSound(int door);
void PlayDoorPartialLockSound(int door);
void PlayDoorFireLockSound(int door);

} // namespace Brask
