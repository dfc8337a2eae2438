// The kernel families of the mesh pipeline: one table of stage routines per family, chosen from the
// CPU feature word at each Transform call.
#pragma once

#include <cstdint>

namespace Zarngen {

class CCamera;
class CMeshPipeline;
class CTransform;
struct RenderMeshView;

enum class KernelFamily : uint8_t { Reference, X87, ThreeDNow, Sse };

struct PipelineKernels {
    using StageOne = void (*)(CMeshPipeline&, const CCamera&, const CTransform&, const RenderMeshView&,
                              uint32_t& flags);
    using Cull = void (*)(CMeshPipeline&, const CCamera&, const CTransform&, const RenderMeshView&);
    using Project = void (*)(CMeshPipeline&, const CCamera&, const RenderMeshView&);

    // Index of the cull routines: CULL_INSIDE and CULL_DEFORMING combined.
    static constexpr int CULL_INSIDE = 1;
    static constexpr int CULL_DEFORMING = 2;

    KernelFamily family;
    const char* name;
    void (*reset)(CMeshPipeline&); // per-call reset, or none
    // Stage 1 of a rigid mesh; may add RF_NO_CULL | RF_NO_PROJECT to the flags.
    StageOne transform;
    // Stage 1 of a skeleton mesh.
    StageOne transformSkeleton;
    // Stage 2 of the perspective camera: rigid, inside, deforming, deforming inside.
    Cull cull[4];
    // Stage 3 of the perspective camera: rigid, deforming.
    Project project[2];
};

// The plain floating-point routines every other family is measured against.
extern const PipelineKernels ReferenceKernels;

// The family for a CPU feature word. Only the reference family is built, so every word selects it.
KernelFamily KernelFamilyFor(uint32_t featureWord);
// The table for a feature word, or the override when one is set.
const PipelineKernels& KernelsFor(uint32_t featureWord);
// Forces a table for every later call (tests and benchmarks); null returns to the feature word.
void SetKernelsOverride(const PipelineKernels* kernels);

} // namespace Zarngen
