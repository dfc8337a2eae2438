// The pipeline's occlusion query: the pyramid's own, in the form the processor word picks.
#include "engine/render/depth_pyramid.h"
#include "engine/render/mesh_pipeline.h"

namespace Zarngen {

int QueryDepthPyramid(const CDepthPyramid* pyramid, float x0, float y0, float x1, float y1,
                      float largestRhw) {
    if (!pyramid) return 1;
    return pyramid->QueryDepthPyramid(x0, y0, x1, y1, largestRhw) ? 1 : 0;
}

} // namespace Zarngen
