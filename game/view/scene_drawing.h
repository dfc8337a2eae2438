// Scene drawing for one camera view.
#pragma once

namespace Brask {

constexpr int GLOBAL_TAG_STRING_SIZE = 152;
// The room codes drawn this frame: "XX-" then two letters and "-" per room.
extern char GlobalTagString[GLOBAL_TAG_STRING_SIZE];

// Passes of the "XX" drawing this frame.
extern int XXPassCounter;

// Points scene drawing at its global batch and render states.
void InitSceneRenderGlobals();
// Draws the message line under the views.
void DrawMessageLine();

} // namespace Brask
