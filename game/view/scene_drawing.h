// Scene drawing for one camera view.
#pragma once

#include <string>

#include "engine/image/clip_rect.h"

namespace Brask {

constexpr int GLOBAL_TAG_STRING_SIZE = 152;
// The room codes drawn this frame: "XX-" then two letters and "-" per room entered.
extern char GlobalTagString[GLOBAL_TAG_STRING_SIZE];

// Passes of the "XX" drawing this frame.
extern int XXPassCounter;

// The view rectangle of the view being drawn.
extern Zarngen::ClipRect ViewRect;

// Points scene drawing at its global batch and render states.
void InitSceneRenderGlobals();
// Draws the message line under the views.
void DrawMessageLine();

// "XX-" into GlobalTagString.
void ResetGlobalTagString();
// Appends the room's two-letter code and "-". When it would not fit, the string is first cut to one
// entry per room; a code that still does not fit is dropped with a trace line. A name shorter than
// two letters has no code and adds nothing.
void AppendRoomTag(const std::string& room);

// The level's lights for the next meshes (1), or none (any other value).
void EnableSceneLights(int on);
// The renderer's fog limits from the fog start and end.
void SetFogLimits(float fogStart, float fogEnd);

// Ends the device's scene (the batch's BeginScene begins it).
void EndDeviceScene();

// "XX-", the view lists emptied and the view rectangle cleared.
void ResetSceneDrawing();

// Draws TV camera 0 to 109 into the current Direct3D viewport.
void DrawScene(int camera);

} // namespace Brask
