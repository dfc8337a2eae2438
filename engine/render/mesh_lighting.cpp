// The light list of the mesh pipeline, the per-mesh light records, the diffuse and specular lighting
// passes over a mesh's output vertices, the normal rebuild of deforming meshes and the fog factors.
#include <algorithm>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_pipeline.h"
#include "engine/render/texture_generation.h"
#include "engine/render/vertex_lighting.h"
#include "engine/scene/light.h"

namespace Zarngen {

namespace {

// The diffuse pass tests for any one of these bits, not for all three. The specular pass tests
// CODE_USED alone, so a vertex marked only CLIP_NEAR gets a diffuse word but no specular one.
constexpr uint8_t CODE_LIT = CODE_USED | CLIP_FAR | CLIP_NEAR; // vertices the diffuse pass lights

// Takes material colours from 0..1 to the 0..255 scale in which light is summed, without rounding:
// 0.5 becomes 127.5.
Float4 Times255(const Float4& c) {
    return Float4{c.r * 255.0f, c.g * 255.0f, c.b * 255.0f, c.a * 255.0f};
}

// Multiplies channel by channel. One factor is a 0..1 material colour and the other a 0..255 light
// colour, so the result stays on the 0..255 scale.
Float4 Product(const Float4& a, const Float4& b) {
    return Float4{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// A packed word's bytes as a 0..255 colour sum.
Float4 Bytes(uint32_t argb) {
    // Alpha sits in the top byte: 0x80FF4000 gives r 255, g 64, b 0, a 128.
    return Float4{static_cast<float>((argb >> 16) & 0xFF), static_cast<float>((argb >> 8) & 0xFF),
                  static_cast<float>(argb & 0xFF), static_cast<float>(argb >> 24)};
}

CVector3 Xyz(float x, float y, float z) {
    CVector3 v;
    return v.Set(x, y, z);
}

// The rebuilt normal of an index, or a zero normal for an index beyond the rebuilt ones.
CVector3 RebuiltNormal(const NormalEntry* normals, uint32_t count, uint16_t index) {
    if (index >= count) return Xyz(0.0f, 0.0f, 0.0f);
    const NormalEntry& n = normals[index];
    return Xyz(n.x, n.y, n.z);
}

} // namespace

// Stores the bare pointer without a check for duplicates. PrepareLights reads through it later, so
// the light must outlive its entry in the list.
void CMeshPipeline::AddLight(CLight* light) {
    if (lights.size() >= lightCapacity) {
        Allocate(vertexCapacity, faceCapacity, attributeCapacity, lightCapacity + 8);
        // After a growth no record counts as prepared, so PrepareLights has to run again before a
        // lighting pass can use the lights.
        preparedLightCount = 0;
    }
    lights.push_back(light);
}

// Erases the first match only, so a light added twice stays in the list once. An unknown light is
// ignored. Records already prepared keep their values until the next PrepareLights.
void CMeshPipeline::RemoveLight(CLight* light) {
    const auto it = std::find(lights.begin(), lights.end(), light);
    if (it != lights.end()) lights.erase(it);
}

void CMeshPipeline::ClearLights() {
    lights.clear();
}

// Both lighting passes call this for a deforming mesh before they read vertexNormals. Without
// faces or corner normals it returns and leaves vertexNormals as it was.
void CMeshPipeline::RebuildVertexNormals(const RenderMeshView& mesh) {
    if (!mesh.faces || !mesh.cornerNormals) return;
    // The passes compute their normalLimit by the same call, so RebuiltNormal turns away exactly
    // the indices that were not rebuilt here.
    const uint32_t count = RebuiltNormalCount(mesh, attributeCapacity);
    RebuildNormals(vertexNormals.Data(), count, faceNormals.Data(), faceCodes.Data(),
                   std::min(mesh.faceCount, faceCapacity), mesh.faces, mesh.cornerNormals,
                   vertexCodes.Data());
}

// Fills the front of preparedLights for the two lighting passes. The space chosen here must match
// the one they read vertices in, object space for rigid meshes and camera space for deforming
// ones, so all three calls need the same RF_DEFORMING bit.
void CMeshPipeline::PrepareLights(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh,
                                  uint32_t flags) {
    preparedLightCount = 0;
    // Room is made before the first record is written, because the loops below index
    // preparedLights without a check.
    if (lights.size() > preparedLights.Count())
        Allocate(vertexCapacity, faceCapacity, attributeCapacity, static_cast<uint32_t>(lights.size()));

    if (!(flags & RF_DEFORMING)) {
        // Rigid: object space; switched-off lights are skipped.
        for (const CLight* light : lights) {
            // Skipped lights leave no gap: with the second of three switched off, records 0 and 1
            // hold the first and third, and the count is 2. If every light is skipped,
            // LightDiffuse takes its unlit path.
            if (!light || (light->flags & LIGHT_OFF)) continue;
            PrepareLightRigid(preparedLights[preparedLightCount++], *light, node, mesh.box.centre);
        }
        return;
    }
    // Deforming: camera space, every light of the list.
    CVector3 instanceInCamera;
    node.GetPosition(instanceInCamera, camera.frame);
    for (const CLight* light : lights) {
        if (!light) continue;
        PreparedLight& prepared = preparedLights[preparedLightCount++];
        PrepareLightValues(prepared, *light, false);
        PlaceLightInCamera(prepared, *light, camera.frame, instanceInCamera);
    }
}

// Needs PrepareLights, drawMaterials and the vertex codes in place, and for a deforming mesh the
// view vertices too. Returns either the caller's drawDiffuse or the pipeline's own diffuseColours,
// which the next lit draw overwrites.
const uint32_t* CMeshPipeline::LightDiffuse(const CCamera&, const CTransform&, const RenderMeshView& mesh,
                                            uint32_t flags) {
    uint32_t* out = diffuseColours.Data();
    const uint32_t vertexCount = std::min(mesh.outputVertexCount, attributeCapacity);
    const uint32_t groupCount =
        static_cast<uint32_t>(std::min<std::size_t>(mesh.groupCount, drawMaterials.size()));
    // Output vertices of group g: its entry of groupVertexCounts, or all of them for a single group.
    auto groupRun = [&](uint32_t g) -> uint32_t {
        if (mesh.groupVertexCounts) return mesh.groupVertexCounts[g];
        return g == 0 ? vertexCount : 0;
    };

    // With no prepared light, given colours go back untouched. Otherwise each group gets its
    // emissive colour as one flat word, whatever the vertex codes say.
    if (preparedLightCount == 0) {
        if (drawDiffuse) return drawDiffuse;
        uint32_t first = 0;
        // Groups lie back to back in the output vertices. Counts of 10, 20 and 5 give runs
        // starting at 0, 10 and 30; with vertexCount 25 the second run is cut to 10..24 and the
        // loop ends.
        for (uint32_t g = 0; g < groupCount && first < vertexCount; ++g) {
            const uint32_t end = std::min(first + groupRun(g), vertexCount);
            if (const Material* m = drawMaterials[g]) {
                const uint32_t word = PackLitColour(Times255(m->emissive));
                for (uint32_t j = first; j < end; ++j)
                    out[j] = word;
            }
            first = end;
        }
        return out;
    }

    const bool deforming = (flags & RF_DEFORMING) != 0;
    if (!mesh.outputPositions || (deforming ? !mesh.outputNormals : !mesh.normals)) return out;
    if (deforming) RebuildVertexNormals(mesh);
    const uint32_t normalLimit = RebuiltNormalCount(mesh, attributeCapacity);

    PreparedLight* const prepared = preparedLights.Data();
    const uint32_t lightCount = preparedLightCount;
    // Ambient light does not depend on position or normal, so it is summed once here and only
    // multiplied by each group's material below.
    Float4 ambient{};
    for (uint32_t i = 0; i < lightCount; ++i)
        if (prepared[i].flags & LIGHT_AMBIENT) AddInPlace(ambient, prepared[i].ambient255);

    const uint32_t* const given = drawDiffuse;
    uint32_t first = 0;
    for (uint32_t g = 0; g < groupCount && first < vertexCount; ++g) {
        const uint32_t end = std::min(first + groupRun(g), vertexCount);
        const Material* m = drawMaterials[g];
        if (!m) {
            // The run must be stepped over even without a material, or the next group would colour
            // this group's vertices.
            first = end;
            continue;
        }
        // Given vertex colours replace the emissive term and join per vertex below. An ambient sum
        // of 51 with a material ambient of 0.5 gives a base of 25.5; a given byte of 64 raises it
        // to 89.5 before the lights add theirs.
        Float4 base = given ? Float4{} : Times255(m->emissive);
        AddInPlace(base, Product(m->ambient, ambient));
        // The products live in the shared light records and hold for one group only, so they must
        // be rewritten before that group's vertices are lit.
        for (uint32_t i = 0; i < lightCount; ++i)
            prepared[i].diffuseProduct = Product(m->diffuse, prepared[i].diffuse255);

        for (uint32_t j = first; j < end; ++j) {
            const uint16_t position = mesh.outputPositions[j];
            if (!(vertexCodes[position] & CODE_LIT)) continue;
            Float4 colour = base;
            if (given) AddInPlace(colour, Bytes(given[j]));
            CVector3 P, N;
            if (deforming) {
                const ViewVertex& v = viewVertices[position];
                P = Xyz(v.x, v.y, v.z);
                N = RebuiltNormal(vertexNormals.Data(), normalLimit, mesh.outputNormals[j]);
            } else {
                // Rigid normals are stored per output vertex, four floats apart, while positions
                // go through the position index: output vertex 3 reads its normal from float 12.
                const float* n = mesh.normals + 4 * static_cast<std::size_t>(j);
                P = mesh.positions[position];
                N = Xyz(n[0], n[1], n[2]);
            }
            for (uint32_t i = 0; i < lightCount; ++i)
                LightVertexDiffuse(colour, prepared[i], P, N);
            // Packing waits until all lights are added, so the sum keeps its fractions until then.
            out[j] = PackLitColour(colour);
        }
        first = end;
    }
    return out;
}

// Writes into specularColours, which ComputeFog also fills, so the later of the two calls decides
// what a word holds. Without prepared lights the buffer comes back unwritten.
uint32_t* CMeshPipeline::LightSpecular(const CCamera&, const CTransform&, const RenderMeshView& mesh,
                                       uint32_t flags) {
    uint32_t* out = specularColours.Data();
    if (preparedLightCount == 0) return out;
    const bool deforming = (flags & RF_DEFORMING) != 0;
    if (!mesh.outputPositions || (deforming ? !mesh.outputNormals : !mesh.normals)) return out;
    // Rebuilt here as well, so this pass does not rely on LightDiffuse having run.
    if (deforming) RebuildVertexNormals(mesh);
    const uint32_t normalLimit = RebuiltNormalCount(mesh, attributeCapacity);

    const uint32_t vertexCount = std::min(mesh.outputVertexCount, attributeCapacity);
    const uint32_t groupCount =
        static_cast<uint32_t>(std::min<std::size_t>(mesh.groupCount, drawMaterials.size()));
    PreparedLight* const prepared = preparedLights.Data();
    const uint32_t lightCount = preparedLightCount;
    uint32_t first = 0;
    for (uint32_t g = 0; g < groupCount && first < vertexCount; ++g) {
        const uint32_t run = mesh.groupVertexCounts ? mesh.groupVertexCounts[g] : (g == 0 ? vertexCount : 0);
        const uint32_t end = std::min(first + run, vertexCount);
        const Material* m = drawMaterials[g];
        if (!m) {
            first = end;
            continue;
        }
        for (uint32_t i = 0; i < lightCount; ++i) {
            if (!(prepared[i].flags & LIGHT_SPECULAR)) continue;
            prepared[i].specularProduct = Product(m->specular, prepared[i].specular255);
            prepared[i].specularPower = m->specularPower;
        }
        // Without this flag the pass only updates the light records with the material's specular
        // values and changes no colour word.
        if (flags & RF_LIGHT_SPECULAR) {
            for (uint32_t j = first; j < end; ++j) {
                const uint16_t position = mesh.outputPositions[j];
                if (!(vertexCodes[position] & CODE_USED)) continue;
                CVector3 P, N;
                if (deforming) {
                    const ViewVertex& v = viewVertices[position];
                    P = Xyz(v.x, v.y, v.z);
                    N = RebuiltNormal(vertexNormals.Data(), normalLimit, mesh.outputNormals[j]);
                } else {
                    const float* n = mesh.normals + 4 * static_cast<std::size_t>(j);
                    P = mesh.positions[position];
                    N = Xyz(n[0], n[1], n[2]);
                }
                // Starts from zero at each vertex: emissive and ambient belong to the diffuse word
                // alone.
                Float4 colour{};
                for (uint32_t i = 0; i < lightCount; ++i)
                    if (prepared[i].flags & LIGHT_SPECULAR)
                        LightVertexSpecular(colour, prepared[i], eyeInObject, P, N);
                out[j] = PackLitColour(colour);
            }
        }
        first = end;
    }
    return out;
}

// Returns the render flag to add to the draw, RF_SPECULAR or 0. Only on success is drawSpecular
// pointed at the filled buffer; on 0 it keeps its earlier value.
uint32_t CMeshPipeline::ComputeFog(const CCamera&, const CTransform&, const RenderMeshView& mesh, uint32_t) {
    const uint32_t vertexCount = std::min(mesh.outputVertexCount, attributeCapacity);
    uint32_t* out = specularColours.Data();
    if (fogMode == FOG_CLEAR) {
        std::fill(out, out + vertexCount, 0xFFFFFFFFu);
    } else if (fogMode == FOG_BY_DEPTH) {
        if (!mesh.outputPositions) return 0;
        for (uint32_t j = 0; j < vertexCount; ++j) {
            const uint16_t position = mesh.outputPositions[j];
            // Depth comes from the projected vertex's rhw, so screenVertices and vertexCodes must
            // be filled before this call.
            out[j] =
                DepthFogWord(vertexCodes[position], screenVertices[position].rhw, fogNear, fogFar, fogScale);
        }
    } else {
        return 0;
    }
    drawSpecular = out;
    return RF_SPECULAR;
}

} // namespace Zarngen
