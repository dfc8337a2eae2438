// The occlusion query while no depth pyramid exists: every rectangle may be visible.
#include "engine/render/mesh_pipeline.h"

namespace Zarngen {

int QueryDepthPyramid(const CDepthPyramid*, float, float, float, float, float) {
    return 1;
}

} // namespace Zarngen
