// The processor-specific kernel families of the mesh pipeline: the x87 family (with the fused pass
// for instances wholly inside the frustum), the 3DNow! family and the SSE family. Each replaces the
// reference stages 1 to 3 and the vertex-normal rebuild for the perspective camera, filling the same
// arrays of the pipeline.
//
// Numeric models (no processor here runs the 3DNow! instructions, and the SSE kernels keep the
// program's round-to-nearest mode):
//  - x87: exact division, table InverseSqrt, results stored as floats;
//  - 3DNow!: PFRCP is the exact reciprocal rounded to 14 fraction bits, PFRSQRT the exact reciprocal
//    square root rounded to 15 fraction bits, neither refined;
//  - SSE: RCPSS/RCPPS/RSQRTSS as the processor answers them on x86-64 (about 12 correct bits, they
//    differ between makers), elsewhere the exact value rounded to 11 fraction bits; round to nearest.
#pragma once

#include <cstdint>

#include "engine/render/pipeline_kernels.h"

namespace Zarngen {

class CCamera;
class CMeshPipeline;
class CTransform;
struct RenderMeshView;

// KernelStateWord bits: the relative transform and the camera-space box of the current frame are cached.
constexpr uint32_t KERNEL_CACHED_TRANSFORM = 0x1;
constexpr uint32_t KERNEL_CACHED_BOX = 0x2;

// Shared by all families; every Transform call starts with it at 0.
extern uint32_t KernelStateWord;

// Entry m: byte i is bit i of m.
extern const uint8_t ByteToBitsTable[256][8];

extern const PipelineKernels X87Kernels;
extern const PipelineKernels ThreeDNowKernels;
extern const PipelineKernels SseKernels;

// Reads the family override of the environment ("BRASK_KERNELS" = reference, x87, 3dnow or sse) the
// first time it runs; the pipeline constructor calls it, so the choice is made before the first
// pipeline exists. Later calls change nothing.
void PrepareKernelFamilies();
// The family forced by the environment, if any (valid after PrepareKernelFamilies).
bool KernelFamilyOverride(KernelFamily& family);
// Forces the family that KernelFamilyFor answers (what the environment does), or clears it.
void SetKernelFamilyOverride(const KernelFamily* family);
// The table of a family.
const PipelineKernels& KernelsOf(KernelFamily family);

// Estimate models of the reciprocal instructions.
float ReciprocalEstimate3DNow(float x);
float ReciprocalSqrtEstimate3DNow(float x);
float ReciprocalEstimateSse(float x);
float ReciprocalSqrtEstimateSse(float x);

// Family members, operations on the pipeline's arrays. Stage-1 members take the flags by reference
// and add RF_NO_CULL | RF_NO_PROJECT when they take the fused inside path.
using KernelStageOne = void(CMeshPipeline&, const CCamera&, const CTransform&, const RenderMeshView&,
                            uint32_t& flags);
using KernelCull = void(CMeshPipeline&, const CCamera&, const CTransform&, const RenderMeshView&);
using KernelProject = void(CMeshPipeline&, const CCamera&, const RenderMeshView&);
using KernelRebuild = void(CMeshPipeline&, const RenderMeshView&);
using KernelOcclude = bool(CMeshPipeline&, const CCamera&, const RenderMeshView&);

void ResetKernelStateX87(CMeshPipeline&);
KernelStageOne VertexPipelineX87, ChildVertexPipelineX87;
KernelCull CullFacesX87, CullFacesInsideX87, CullDeformingFacesX87, CullDeformingFacesInsideX87;
KernelProject ProjectVerticesX87;
KernelRebuild RebuildVertexNormalsX87;
// True when the depth pyramid hides the instance's cached camera-space box.
KernelOcclude OccludeInstanceX87;
// Culls kept faces that the depth pyramid hides (no stage calls it).
KernelProject OcclusionCullFacesX87;
void UpdateWorldX87(const CTransform& frame);

void ResetKernelState3DNow(CMeshPipeline&);
KernelStageOne VertexPipeline3DNow, ChildVertexPipeline3DNow;
KernelCull CullFaces3DNow, CullFacesInside3DNow, CullDeformingFaces3DNow, CullDeformingFacesInside3DNow;
KernelProject ProjectVertices3DNow;
KernelRebuild RebuildVertexNormals3DNow;
KernelOcclude OccludeInstance3DNow;
void UpdateWorld3DNow(const CTransform& frame);

// The SSE rigid members work on blocks of four positions and four planes (the render mesh's blocks
// when the view has them, else blocks made from its positions and planes); the deforming members
// ("Alt") work vertex by vertex on the plain positions.
void ResetKernelStateSSE(CMeshPipeline&);
KernelStageOne VertexPipelineSSE, VertexPipelineSSEAlt, ChildVertexPipelineSSEAlt;
KernelCull CullFacesSSE, CullFacesInsideSSE, CullDeformingFacesSSEAlt, CullDeformingFacesInsideSSEAlt;
KernelProject ProjectVerticesSSE, ProjectVerticesSSEAlt;
KernelRebuild RebuildVertexNormalsSSE;
KernelOcclude OccludeInstanceSSE;
KernelProject OcclusionCullFacesSSEAlt;
void UpdateWorldSSE(const CTransform& frame);

} // namespace Zarngen
