// Stand-in until the scene passes read the animated-object table: no animated object is drawn.
#include "game/session/perception.h"

namespace Brask {

std::vector<AnimatedObject> TabAnimatedObjects;
std::vector<Zarngen::Float2> RippleCoords;

} // namespace Brask
