// Playback of the level's animated scene objects and the collision copy
// that follows their pose.
#pragma once

#include <cstdint>
#include <string>

namespace Brask {

struct ObjAnim;

constexpr float OBJECT_ANIM_FPS = 24.0f;

// The first record among the level's count whose name equals the text
// exactly (records not in use too), or -1.
int FindAnimatedObject(const std::string& name);
// Selects the animation and loop mode from time 0; the record, or null for
// an object or animation out of range.
ObjAnim* SetAnimatedObjectAnimation(int object, int anim, int loopMode);
// Sets the time (negative gives 0; at or past the last frame the last
// frame) and poses the object at once; it then stays still.
void SetAnimatedObjectFrame(int object, float frame);
// Poses the object for its time and moves its collision copy.
void UpdateAnimatedObject(ObjAnim& record);
void UpdateAnimatedObjects();
// The last frame of the record's current animation (-1 without one).
float AnimatedObjectLastFrame(const ObjAnim& record);
// Empty when the saved playback fields of a record can be used; else the
// name of the first bad field.
const char* CheckAnimatedObjectState(std::int32_t animIndex, float animTime, std::int32_t ended,
                                     std::int32_t levelInstance);

} // namespace Brask
