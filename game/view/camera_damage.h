// Camera damage: the noise state's life, the glitch cycle, destruction and hit reactions.
#pragma once

namespace Brask {

// Creates the camera's noise state when it has none, and starts its glitch wait again.
void ResetCameraNoise(int camera);
// Stops the interference loop and deletes the camera's noise state, if any.
void ReleaseCameraNoise(int camera);
void UpdateCameraGlitch(int camera);
// Nothing for an indestructible camera; at life 0 or below the picture is lost and the camera goes
// dark 3.0 s later.
void DamageCamera(int camera, int damage);
void UpdateCameraDestruction(int camera);
// Puts another camera on air when this one is, hides the monitor rows 2 to 19 showing it, clears it.
void RemoveCamera(int camera);
// A hit reaction of kind 1 to 6; nothing for a camera without noise state or that no shown row shows.
void OnCameraHit(int camera, int kind);
void StopCameraNoiseSound();

} // namespace Brask
