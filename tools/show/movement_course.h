// Level 11's movement course in room AA, near where a new game starts: a
// stair, a ramp, a wall with a sloped face, a one-sided ledge, two drops and
// a corridor too narrow for two characters side by side.
#pragma once

#include <vector>

#include "tools/show/mesh_builder.h"

namespace BraskShow {

// The corridor runs along -z from its mouth to the wall that closes it.
inline constexpr float COURSE_CORRIDOR_MOUTH[3] = {-1545.0f, 0.0f, -2450.0f};
inline constexpr float COURSE_CORRIDOR_END_Z = -2800.0f; // the closing wall's face
inline constexpr float COURSE_CORRIDOR_WIDTH = 90.0f;
inline constexpr float COURSE_STEP_HEIGHT = 12.0f;
inline constexpr float COURSE_DROPS[2] = {100.0f, 250.0f};

// The course's meshes, each one collidable and displayed, on the floor at y = 0.
std::vector<MeshBuilder> BuildMovementCourse();

} // namespace BraskShow
