// Characters turn their heads toward what they look at.
#pragma once

namespace Brask {

constexpr float HEAD_LOOK_RATE = 8.0f;
constexpr float HEAD_LOOK_LIMIT = 1.0471976f; // pi / 3

// The signed shortest turn from one 4096-unit angle to another, -2048..2047.
int ShortestAngleDifference(int from, int to);

} // namespace Brask
