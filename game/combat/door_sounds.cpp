/*
 * Turns door events into sounds: a door number gives a sound model, the model and the event pick a
 * sample name from a fixed table, and the sample plays at the door's position. Playback goes
 * through the function pointers in DoorSoundPlayer, which start out on the sound system, so
 * replacing them redirects or mutes what is played here. A missing sample, an unknown door or an
 * unset play pointer gives silence, not an error. A separate path plays a named sample without a
 * position, provided it is idle.
 */
#include "game/combat/door_sounds.h"

#include "game/combat/doors.h"
#include "game/data/game_tables.h"
#include "media/sound/sound_system.h"

namespace Brask {

namespace {

// The row is the sound model and the column is the event, so the column order has to agree with
// the DOOR_SOUND_ event values and a row keeps its number when others are added. A null entry
// means the event is silent for that model. Rows may share samples: 2 and 7 open and close alike
// but differ in their lock sounds.
const char* const DoorSamples[DOOR_SOUND_MODELS][DOOR_SOUND_EVENTS] = {
    {"doors/OPENABLE_OUVDEBU_01_PORTE_01", "doors/OPENABLE_OUVFIN_01_PORTE_01",
     "doors/OPENABLE_FERMDEBU_01_PORTE_01", "doors/OPENABLE_FERMFIN_01_PORTE_01",
     "doors/PARTIELLOCK_BOIS_02_PORTE_1", "doors/FIRELOCK_BOIS_01_PORTE_1"}, // 0
    {"doors/OPENABLE_OUVDEBU_24_PORTE_24", "doors/OPENABLE_OUVFIN_24_PORTE_24",
     "doors/OPENABLE_FERMDEBU_24_PORTE_24", "doors/OPENABLE_FERMFIN_24_PORTE_24",
     "doors/PARTIELLOCK_BOIS_07_PORTE_1", "doors/FIRELOCK_BOIS_04_PORTE_1"}, // 1
    {"doors/OPENABLE_OUVDEBU_07_PORTE_07", "doors/OPENABLE_OUVFIN_07_PORTE_07",
     "doors/OPENABLE_FERMDEBU_07_PORTE_07", "doors/OPENABLE_FERMFIN_07_PORTE_07",
     "doors/PARTIELLOCK_BOIS_01_PORTE_1", "doors/FIRELOCK_BOIS_06_PORTE_1"}, // 2
    {"doors/OPENABLE_TOURN_01_PORTROCK_01", nullptr, "doors/OPENABLE_TOURN_01_PORTROCK_01", nullptr,
     "doors/PARTIELLOCK_ROCK_01_ROCK_01", "doors/FIRELOCK_ROCK_08_ROCK_08"}, // 3
    {"doors/OPENABLE_TOURN_02_PORTROCK_02", nullptr, "doors/OPENABLE_TOURN_02_PORTROCK_02", nullptr,
     "doors/PARTIELLOCK_ROCK_02_ROCK_02", "doors/FIRELOCK_ROCK_05_ROCK_05"}, // 4
    {"doors/OPENABLE_TOURN_09_PORTROCK_09", nullptr, "doors/OPENABLE_TOURN_09_PORTROCK_09", nullptr,
     "doors/PARTIELLOCK_ROCK_07_ROCK_07", "doors/FIRELOCK_ROCK_06_ROCK_06"}, // 5
    {"doors/OPENABLE_OUVDEBU_19_PORTE_19", "doors/OPENABLE_OUVFIN_19_PORTE_19",
     "doors/OPENABLE_FERMDEBU_19_PORTE_19", "doors/OPENABLE_FERMFIN_19_PORTE_19",
     "doors/PARTIELLOCK_FER_04_PORTE_1", "doors/FIRELOCK_FER_05_PORTE_1"}, // 6
    {"doors/OPENABLE_OUVDEBU_07_PORTE_07", "doors/OPENABLE_OUVFIN_07_PORTE_07",
     "doors/OPENABLE_FERMDEBU_07_PORTE_07", "doors/OPENABLE_FERMFIN_07_PORTE_07",
     "doors/PARTIELLOCK_FER_02_PORTE_1", "doors/FIRELOCK_FER_04_PORTE_1"}, // 7
    {"doors/OPENABLE_OUVDEBU_09_PORTE_09", "doors/OPENABLE_OUVFIN_09_PORTE_09",
     "doors/OPENABLE_FERMDEBU_09_PORTE_09", "doors/OPENABLE_FERMFIN_09_PORTE_09",
     "doors/PARTIELLOCK_FER_05_PORTE_1", "doors/FIRELOCK_FER_03_PORTE_1"}, // 8
    {"doors/OPENABLE_OUVDEBU_14_PORTSILD_14", "doors/OPENABLE_OUVFIN_14_PORTSILD_14",
     "doors/OPENABLE_FERMDEBU_14_PORTSILD_14", "doors/OPENABLE_FERMFIN_14_PORTSILD_14",
     "doors/PARTIELLOCK_BOIS_02_PORTE_1", "doors/FIRELOCK_BOIS_01_PORTE_1"}, // 9
    {"doors/OPENABLE_OUVDEBU_11_PORTSILD_11", "doors/OPENABLE_OUVFIN_11_PORTSILD_11",
     "doors/OPENABLE_FERMDEBU_11_PORTSILD_11", "doors/OPENABLE_FERMFIN_11_PORTSILD_11",
     "doors/PARTIELLOCK_BOIS_07_PORTE_1", "doors/FIRELOCK_BOIS_04_PORTE_1"}, // 10
    {"doors/OPENABLE_OUVDEBU_03_PORTSILD_03", "doors/OPENABLE_OUVFIN_03_PORTSILD_03",
     "doors/OPENABLE_FERMDEBU_03_PORTSILD_03", "doors/OPENABLE_FERMFIN_03_PORTSILD_03",
     "doors/PARTIELLOCK_BOIS_01_PORTE_1", "doors/FIRELOCK_BOIS_06_PORTE_1"}, // 11
    {"doors/OPENABLE_OUVDEBU_04_ROCKSILD_04", "doors/OPENABLE_OUVFIN_04_ROCKSILD_04",
     "doors/OPENABLE_FERMDEBU_04_ROCKSILD_04", "doors/OPENABLE_FERMFIN_04_ROCKSILD_04",
     "doors/PARTIELLOCK_ROCK_06_ROCK_06", "doors/FIRELOCK_ROCK_01_ROCK_01"}, // 12
    {"doors/OPENABLE_OUVDEBU_06_ROCKSILD_06", "doors/OPENABLE_OUVFIN_06_ROCKSILD_06",
     "doors/OPENABLE_FERMDEBU_06_ROCKSILD_06", "doors/OPENABLE_FERMFIN_06_ROCKSILD_06",
     "doors/PARTIELLOCK_ROCK_05_ROCK_05", "doors/FIRELOCK_ROCK_07_ROCK_07"}, // 13
    {"doors/OPENABLE_OUVDEBU_02_ROCKSILD_02", "doors/OPENABLE_OUVFIN_02_ROCKSILD_02",
     "doors/OPENABLE_FERMDEBU_02_ROCKSILD_02", "doors/OPENABLE_FERMFIN_02_ROCKSILD_02",
     "doors/PARTIELLOCK_ROCK_04_ROCK_04", "doors/FIRELOCK_ROCK_04_ROCK_04"}, // 14
    {"doors/OPENABLE_OUVDEBU_02_PORTSILD_02", "doors/OPENABLE_OUVFIN_02_PORTSILD_02",
     "doors/OPENABLE_FERMDEBU_02_PORTSILD_02", "doors/OPENABLE_FERMFIN_02_PORTSILD_02",
     "doors/PARTIELLOCK_FER_04_PORTE_1", "doors/FIRELOCK_FER_05_PORTE_1"}, // 15
    {"doors/OPENABLE_OUVDEBU_18_PORTSILD_18", "doors/OPENABLE_OUVFIN_18_PORTSILD_18",
     "doors/OPENABLE_FERMDEBU_18_PORTSILD_18", "doors/OPENABLE_FERMFIN_18_PORTSILD_18",
     "doors/PARTIELLOCK_FER_02_PORTE_1", "doors/FIRELOCK_FER_04_PORTE_1"}, // 16
    {"doors/OPENABLE_OUVDEBU_07_PORTSILD_07", "doors/OPENABLE_OUVFIN_07_PORTSILD_07",
     "doors/OPENABLE_FERMDEBU_07_PORTSILD_07", "doors/OPENABLE_FERMFIN_07_PORTSILD_07",
     "doors/PARTIELLOCK_FER_05_PORTE_1", "doors/FIRELOCK_FER_03_PORTE_1"}, // 17
};

void Play3D(const char* sample, const Zarngen::CVector3& position) {
    CSoundSystem::PlaySound3D(100, sample, position, 1);
}
void Play2D(const char* sample) {
    CSoundSystem::PlaySound2D(100, sample, 1);
}

// Common path of the six door event functions. With model 3 and event 1 the table holds null, so
// the function returns before the door's position is read.
void PlayDoorSound(int door, int event) {
    const char* sample = DoorSampleOf(door, event);
    // The range test protects the index into TabObjAction.doors on the next line, so it must stay
    // ahead of it.
    if (!sample || door < 0 || door >= TabObjAction.count || !DoorSoundPlayer.play3D) return;
    DoorSoundPlayer.play3D(sample, TabObjAction.doors[door].position);
}

} // namespace

// The initialisers are positional and must follow the member order of DoorSoundOutput.
DoorSoundOutput DoorSoundPlayer{Play3D, Play2D, CSoundSystem::IsSampleIdle};

// The sample name is handed on without a null test, unlike in PlayDoorSound.
void PlayDoorSampleIfIdle(const char* sample) {
    // With no isIdle function set, the sample counts as idle and is played on each call.
    if (DoorSoundPlayer.isIdle && !DoorSoundPlayer.isIdle(sample)) return;
    if (DoorSoundPlayer.play2D) DoorSoundPlayer.play2D(sample);
}

// Null has two meanings for the caller: an index outside the table, such as model -1, or an event
// with no sound, such as model 4 with event 3.
const char* DoorSoundSample(int model, int event) {
    if (model < 0 || model >= DOOR_SOUND_MODELS || event < 0 || event >= DOOR_SOUND_EVENTS) return nullptr;
    return DoorSamples[model][event];
}

// The model number needs no check here, because DoorSoundSample answers null for one outside the
// table.
const char* DoorSampleOf(int door, int event) {
    return DoorSoundSample(DoorSampleType.SoundModelOf(door), event);
}

void PlayDoorOpenStartSound(int door) {
    PlayDoorSound(door, DOOR_SOUND_OPEN_START);
}
// Silent for models 3 to 5, whose rows have only a start sample for the movement.
void PlayDoorOpenEndSound(int door) {
    PlayDoorSound(door, DOOR_SOUND_OPEN_END);
}
// Models 3 to 5 use the same sample here as for the start of opening.
void PlayDoorCloseStartSound(int door) {
    PlayDoorSound(door, DOOR_SOUND_CLOSE_START);
}
void PlayDoorCloseEndSound(int door) {
    PlayDoorSound(door, DOOR_SOUND_CLOSE_END);
}
// The lock samples are chosen by model too, and are shared more widely than the movement ones:
// models 0 and 9 have the same pair.
void PlayDoorPartialLockSound(int door) {
    PlayDoorSound(door, DOOR_SOUND_PARTIAL_LOCK);
}
void PlayDoorFireLockSound(int door) {
    PlayDoorSound(door, DOOR_SOUND_FIRE_LOCK);
}

} // namespace Brask
