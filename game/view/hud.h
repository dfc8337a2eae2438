// The TV-show HUD over the camera views, the 2D layer's overlays (weapon counter, channel logo,
// close-up plate, audience meter) and the hero's gauges, item inset and small drawing routines.
#pragma once

#include <cstdint>

#include "engine/core/vector3.h"
#include "engine/render/mesh_part.h"

namespace Zarngen {
class CTransform;
}

namespace Brask {

struct CameraNoiseState;

// The audience meter: shown flag, display time (ends at 3.0) and the value it shows (50 at start).
extern std::int32_t AudienceMeterShown;
extern float AudienceMeterTime;
extern std::int32_t AudienceMeterValue;
// Shows the meter and restarts its display time.
void ShowAudienceMeter();

void LoadHudPictures();
void FreeHudPictures(int all);

// Seconds the hero's gauges stay shown; -1 hidden.
extern float HeroGaugeTimer;
// Pixels the gauges are raised into the screen, 0 to 8.
extern std::int32_t HeroGaugeSlide;

// The HUD over the view of the noise state, for the reference size.
void TvHud(CameraNoiseState& noise, int refWidth, int refHeight);

// The noise layers, at the HUD view origin.
void DrawNoiseSnow(int w, int h, float level);
void DrawNoiseScratch(int picture, float x, float y, float length, float thickness, float u, float alpha);
void DrawRollBand(float x, float y, float length, float height);
void DrawScanLines(int w, int h, bool green);
// The drone's screen: life pips, banners, remaining time and distance.
void DrawDroneLife(const CameraNoiseState& noise, int w, int h);
// Two whole digits, the point and three decimals of the value (0 to 99.999) at pixel (x, y).
void DrawHudNumber(int x, float value, int y, float scaleX, float scaleY, bool warning);
void DrawMonitorFrame(int kind, int w, int h);
void DrawIntercomFrame(int w, int h);
void DrawAudienceMeter(int w);

// The plate of a close-up window of the size.
void DrawCloseupPlate(int width, int height);
// The channel logo.
void DrawChannelLogo();
// The ammunition count of the drawn weapon (0 to 999).
void DrawWeaponCounter(int count);

// One filled rectangle in screen pixels, and its outline of four bars of the thickness.
void FillScreenRect(float x1, float y1, float x2, float y2, std::uint32_t colour);
void DrawScreenRectFrame(float x1, float y1, float x2, float y2, float thickness, std::uint32_t colour);
// The hero's gauges.
void DrawHeroGauges();
// The inset of the item being picked up, through the inset camera, while one is pending.
bool ItemInsetPending();
void DrawItemInset();
// A camera-facing quad (centre, right and up extents) queued with the deferred faces in one colour;
// a corner nearer than the near plane drops it.
void AddDeferredQuad(const Zarngen::CVector3& centre, const Zarngen::CVector3& right,
                     const Zarngen::CVector3& up, std::uint32_t colour);
// The spark where the aim hits: moves the point by half the direction, draws the spark model there
// and, unless paused, lights it for a moment.
void DrawAimHitSpark(const Zarngen::CVector3& direction, Zarngen::CVector3& point, float scale);
// The level's spark model (none: no spark drawn) and its transform.
extern Zarngen::MeshOwner* HitSparkModel;
Zarngen::CTransform& HitSparkTransform();

// The HUD's per-game state back to its start values (meter, gauges, traces).
void ResetHud();

} // namespace Brask
