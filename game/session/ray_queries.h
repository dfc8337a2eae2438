// Queries over the level's objects.
#pragma once

#include <string>

namespace Brask {

// The object id of the first level object with a mesh whose name equals the
// name exactly, or -1.
int FindNamedLevelObject(const std::string& name);

} // namespace Brask
