// CRenderStateManager: the one place that sets the device's render states, texture-stage states,
// stage textures and transforms; chooses the states of every face group from its material and
// texture material, and says whether the group is drawn at once or deferred. No state is cached:
// every call sets all of its states again.
#pragma once

#include <cstdint>

#include "platform/display/display_types.h"

namespace platform {
class Device3D;
}

namespace Zarngen {

class CCamera;
class CVertexBatch;
struct Material;

// Answers of the state choice.
constexpr int DRAW_NOW = 1;
constexpr int DRAW_DEFERRED = 2;

// Bits of CRenderStateManager::stateBits.
enum RenderStateBits : uint32_t {
    STATE_BLEND_ON = 0x1,
    STATE_Z_EQUAL = 0x2,
    STATE_ALPHA_TEST_ON = 0x8,
};

// Added to the running false colour at each use.
constexpr uint32_t FALSE_COLOUR_STEP = 0x102030;
// The adapter vendor for which the camera's transforms are loaded on the device.
constexpr uint32_t VENDOR_LOADS_PROJECTION = 0x10DE;

// Light states, fog mode and transform slots of the device.
namespace LightStateId {
constexpr uint32_t FogMode = 4;
constexpr uint32_t FogStart = 5;
constexpr uint32_t FogEnd = 6;
} // namespace LightStateId
constexpr uint32_t FOG_LINEAR = 3;
namespace TransformId {
constexpr uint32_t World = 1;
constexpr uint32_t View = 2;
constexpr uint32_t Projection = 3;
} // namespace TransformId

class CRenderStateManager {
  public:
    // Initial device states; run after every creation of the device.
    void Setup();
    // With loadProjection: the device viewport and transforms from the camera; else nothing.
    void LoadCameraProjection(const CCamera& camera);
    // Blending and alpha test off, reference 127, depth writes on; the false colour restarts.
    void ResetStates();
    // Called at the end of each drawing pass; does nothing.
    void BeginFrame() {}
    void SetMode(bool lit) { lighting = lit ? 1 : 0; }
    // Linear fog from start to end (the fog amount itself travels in each vertex's specular alpha).
    void SetFog(bool on, uint32_t colour, float start, float end);

    // States for one face group: DRAW_NOW or DRAW_DEFERRED.
    int SetFaceRenderState(CVertexBatch& batch, const Material* material, const Material* textureMaterial,
                           uint32_t drawWord);
    // Undoes what the group (and any EnableBlend since) switched on; no argument is consulted.
    void EndFaceGroup(CVertexBatch& batch, const Material* material, const Material* textureMaterial);
    // States for one run of deferred faces; a nonzero top byte of the draw word replaces alphaRef.
    void SetDeferredFaceState(CVertexBatch& batch, const Material* material, const Material* textureMaterial,
                              uint32_t drawWord);
    void EndDeferredGroup(CVertexBatch& batch, const Material* material, const Material* textureMaterial);

    void EnableBlend(bool on, uint32_t source, uint32_t destination);
    void SetColourStage(uint32_t stage, uint32_t first, uint32_t op, uint32_t second);
    void SetAlphaStage(uint32_t stage, uint32_t first, uint32_t op, uint32_t second);
    // The material's texture (or none) on the stage, with clamp or wrap addressing by its flag 0x10.
    void BindTexture(uint32_t stage, const Material* material);
    void ResetStage(uint32_t stage);
    void SetSpecular(bool on);

    int SetMaterialTextureState(uint32_t stage, CVertexBatch& batch, const Material* material, uint32_t op,
                                uint32_t second, uint32_t drawWord);
    void SetAdditiveLayerState(uint32_t stage, CVertexBatch& batch, const Material* material,
                               const Material& textureMaterial, uint32_t colourSecond, uint32_t alphaSecond);
    void SetAdditiveColourState(uint32_t stage, CVertexBatch& batch, const Material& material);

    const platform::DeviceDesc* caps = nullptr;
    platform::DeviceDesc deviceCaps;
    uint32_t stateBits = 0;
    uint32_t falseColour = 0;
    uint8_t lighting = 0;
    uint8_t specular = 0;
    int32_t simultaneousTextures = 0;
    uint8_t alphaTestUsable = 0;
    uint8_t alphaModulateValid = 0;
    uint8_t loadProjection = 0;

  private:
    void RenderState(uint32_t state, uint32_t value);
    void StageState(uint32_t stage, uint32_t state, uint32_t value);
    void SwitchAlphaTestOn(int32_t reference);
    void NextFalseColour(CVertexBatch& batch);
    void SetConstantColour(CVertexBatch& batch, uint32_t colour);
};

// The one manager.
extern CRenderStateManager RenderStateManager;

// Sixteen zeros with 1.0 on the diagonal.
void MakeIdentityMatrix(platform::Matrix4& matrix);
// World and view identity, then the off-centre perspective matrix; 1 without a call unless f > n.
// Answers the first failing transform call, else the last one's result.
platform::Result LoadOffCentreProjection(platform::Device3D* device, float r, float l, float t, float b,
                                         float n, float f);

} // namespace Zarngen
