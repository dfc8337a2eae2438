// Glitches, damage, destruction and hit reactions of the TV cameras.
#include "game/view/camera_damage.h"

#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/session/game_hotkeys.h"
#include "game/session/game_session.h"
#include "game/session/ray_queries.h"
#include "game/view/camera_noise.h"
#include "game/view/cameras.h"
#include "game/view/view_rows.h"
#include "media/sound/sound_system.h"

namespace Brask {

namespace {

// Runs the picture faults of the cameras and their end. Glitches rise and fall on their own
// through three phases, while hits add noise, sound and shaking at once. Damage that uses up a
// camera's life starts interferenceTime, and UpdateCameraDestruction counts that down to the
// explosion and RemoveCamera. A camera without a noise state skips glitches and hit reactions but
// can still be destroyed.
constexpr const char* NOISE_LOOP = "FX/Camera/WNCam";
constexpr const char* SNOW_SOUND = "Fx/Camera/TV_NEIGE_1_REGIETV_1";
constexpr const char* STATIC_SOUND = "Fx/Camera/TV_PARA_1_REGIETV_1";
constexpr int EXPLOSION_EFFECT = 30;

bool ShownInSomeRow(int camera) {
    for (const ViewRow& row : TabMonitor)
        if (row.state == 1 && row.camera == camera) return true;
    return false;
}

Zarngen::CVector3 FramePosition(int camera) {
    Zarngen::CVector3 p;
    return TabCamera[camera].Frame().GetPosition(p, *Zarngen::RootTransform);
}

} // namespace

void ResetCameraNoise(int camera) {
    CameraRecord& c = TabCamera[camera];
    // An existing state is kept and only its glitch value is cleared here, so other noise fields
    // survive a reset.
    if (!c.noise) c.noise = std::make_unique<CameraNoiseState>();
    c.noise->glitchValue = 0.0f;
    c.glitchPhase = 0;
    c.glitchLevel = 0.0f;
    // A random value of 0.5 gives a wait of 35 s.
    c.glitchWait = 10.0f + 50.0f * NoiseRandom();
    c.glitchPeak = NoiseRandom();
}

void ReleaseCameraNoise(int camera) {
    CameraRecord& c = TabCamera[camera];
    if (!c.noise) return;
    StopCameraNoiseSound();
    c.noise.reset();
}

void UpdateCameraGlitch(int camera) {
    CameraRecord& c = TabCamera[camera];
    if (!c.noise) return;
    const float dt = static_cast<float>(FrameTime);
    // Phase 0 waits, phase 1 raises the level by 0.5 per second to the peak, phase 2 lowers it at
    // the same rate. A peak of 0.6 therefore takes 1.2 s up and 1.2 s down.
    switch (c.glitchPhase) {
    case 0:
        c.glitchWait -= dt;
        if (c.glitchWait > 0.0f) return;
        c.glitchPhase = 1;
        c.glitchLevel = 0.0f;
        // Drawn now for the next glitch, but counted down only in phase 0, so the pause runs from
        // the end of this one.
        c.glitchWait = 10.0f + 50.0f * NoiseRandom();
        c.glitchPeak = NoiseRandom();
        return;
    case 1:
        c.glitchLevel += 0.5f * dt;
        if (c.glitchLevel >= c.glitchPeak) {
            c.glitchPhase = 2;
            c.glitchLevel = c.glitchPeak;
        }
        break;
    case 2:
        c.glitchLevel -= 0.5f * dt;
        if (c.glitchLevel <= 0.0f) {
            c.glitchPhase = 0;
            c.glitchLevel = 0.0f;
        }
        break;
    default:
        return;
    }
    c.noise->glitchValue = c.glitchLevel;
}

void DamageCamera(int camera, int damage) {
    CameraRecord& c = TabCamera[camera];
    if (c.indestructible) return;
    c.life -= damage;
    if (c.life <= 0) {
        // Life never stays negative: 2 less a damage of 5 is stored as 0.
        c.life = 0;
        OnCameraHit(camera, 5);
        c.interferenceTime = 3.0f;
    }
}

void UpdateCameraDestruction(int camera) {
    CameraRecord& c = TabCamera[camera];
    // Exactly 0 means no countdown is running. A positive value comes from DamageCamera or, for
    // the remote-controlled drone, from its limited flight time.
    if (c.interferenceTime == 0.0f) return;
    if (DroneViewOn && c.noise) c.noise->interferenceShown = c.interferenceTime;
    c.interferenceTime -= static_cast<float>(FrameTime);
    if (c.interferenceTime > 0.0f) return;
    c.active = 0;
    SpawnSfx(EXPLOSION_EFFECT, 0, -1, c.room, &c.Frame(), 0.25f, nullptr);
    // The effect and the position need the record, so both come before RemoveCamera clears it. The
    // sound then plays at the saved point.
    const Zarngen::CVector3 at = FramePosition(camera);
    RemoveCamera(camera);
    CSoundSystem::PlaySound3D(100, "FX/Camera/CamExpl", at, 1);
}

void RemoveCamera(int camera) {
    // The rows are dealt with first because ClearCamera wipes the record they display.
    if (TabMonitor[0].camera == camera) CycleMainCameraMode();
    for (int row = 2; row < MAX_VIEW_ROWS; ++row)
        if (TabMonitor[row].camera == camera) SetViewRowState(row, 0);
    ClearCamera(camera);
}

void OnCameraHit(int camera, int kind) {
    CameraRecord& c = TabCamera[camera];
    const Zarngen::CVector3 p = FramePosition(camera);
    if (!c.noise || !ShownInSomeRow(camera) || kind < 1 || kind > 6) return;
    CameraNoiseState& noise = *c.noise;
    // Kind 6 is an impact: it adds two sounds, one at the last ray hit and one at the camera, then
    // goes on as kind 3.
    if (kind == 6) {
        CSoundSystem::PlaySound3D(100, "Fx/EXPLO_WHOSH_1_GLOB_1", RayHit.point, 1);
        CSoundSystem::PlaySound3D(100, "ImpactsWall/ARME_IMPMET_02_BALLE_1", p, 1);
        kind = 3;
    }
    const char* sound = kind <= 2 ? SNOW_SOUND : STATIC_SOUND;
    switch (kind) {
    case 1:
        NoiseHitScratch(noise);
        break;
    case 2:
        NoiseHitScratches(noise);
        break;
    case 3:
        NoiseHitSnow(noise);
        break;
    // Only kinds 4 and 5 arrive here, since the guard limits kind to 1 to 6 and 6 has become 3.
    default:
        NoiseHitHeavySnow(noise);
        if (kind == 5) noise.flags |= NOISE_PICTURE_LOST;
        break;
    }
    if (camera == OnAirCameraNumber) {
        CSoundSystem::PlaySound3D(100, sound, p, 1);
        // Kind 1 does not shake; kinds 2 to 5 shake for as many seconds.
        if (kind >= 2) StartEarthquake(0.0f, 0.0f, static_cast<float>(kind), 0.1f);
    } else {
        CSoundSystem::PlaySoundAtScreen(100, sound, 1, 400, 300);
    }
}

void StopCameraNoiseSound() {
    CSoundSystem::StopSample(NOISE_LOOP);
}

} // namespace Brask
