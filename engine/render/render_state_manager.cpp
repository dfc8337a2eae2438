// The render-state manager: device set-up, per-group and per-deferred-run state choice.
#include "engine/render/render_state_manager.h"

#include <cstring>

#include "engine/core/direct3d.h"
#include "engine/core/direct_draw_surface.h"
#include "engine/core/dx_registry.h"
#include "engine/image/pixel_format.h"
#include "engine/render/camera.h"
#include "engine/render/colour_pack.h"
#include "engine/render/material.h"
#include "engine/render/texture_record.h"
#include "engine/render/vertex_batch.h"
#include "platform/display/draw3d.h"
#include "platform/display/draw_object.h"
#include "platform/display/rasterizer.h"

namespace Zarngen {

// Sets the Direct3D render and texture-stage states for groups of faces and decides whether a
// group is drawn at once or deferred. Setup questions the device and leaves a base state;
// SetFaceRenderState departs from it for one group, SetDeferredFaceState for one deferred run.
// Blending, alpha testing and equal-depth testing switched on along the way are noted in
// stateBits, which EndFaceGroup reads to switch them off, so a group must be ended before the next
// one clears the bits. Colours travel through the vertex batch as a constant colour and alpha,
// with flags saying whether they replace the vertices' own.
CRenderStateManager RenderStateManager;

namespace {

using namespace platform;

constexpr uint32_t TRUE_VALUE = 1;
constexpr uint32_t FALSE_VALUE = 0;
constexpr uint32_t TEXTURE = StageArg::Texture;
constexpr uint32_t DIFFUSE = StageArg::Diffuse;
constexpr uint32_t CURRENT = StageArg::Current;
constexpr uint32_t A1R5G5B5_ID = 142;

Device3D* Device() {
    return DirectXRegistry.device;
}

// The light states take a 32-bit word, so a float has to travel as its bit pattern; a plain
// conversion would turn 0.5 into 0.
uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool HasTextureAlpha(const Material& material) {
    return material.texture && material.texture->HasAlpha();
}

} // namespace

// Does nothing while no device is registered; callers still update stateBits and the batch in that
// case.
void CRenderStateManager::RenderState(uint32_t state, uint32_t value) {
    if (Device3D* device = Device()) device->SetRenderState(state, value);
}

void CRenderStateManager::StageState(uint32_t stage, uint32_t state, uint32_t value) {
    if (Device3D* device = Device()) device->SetTextureStageState(stage, state, value);
}

// Stores the values only; useConstantColour and useConstantAlpha decide whether they are used, and
// callers set those separately. The alpha stays in the top byte: 0x80FF0000 gives 0x80000000.
void CRenderStateManager::SetConstantColour(CVertexBatch& batch, uint32_t colour) {
    batch.constantColour.argb = colour;
    batch.constantAlpha = colour & 0xFF000000;
}

// Steps a running colour so that successive groups without a material can be told apart on screen.
void CRenderStateManager::NextFalseColour(CVertexBatch& batch) {
    falseColour += FALSE_COLOUR_STEP;
    SetConstantColour(batch, falseColour);
}

// The compare function was chosen once in Setup, so only the switch and the reference are written.
// The bit makes EndFaceGroup switch the test off; the reference stays until something writes it
// again.
void CRenderStateManager::SwitchAlphaTestOn(int32_t reference) {
    RenderState(RenderStateId::AlphaTestEnable, TRUE_VALUE);
    RenderState(RenderStateId::AlphaRef, static_cast<uint32_t>(reference));
    stateBits |= STATE_ALPHA_TEST_ON;
}

// Has to run before the other methods are of use: they read alphaTestUsable, alphaModulateValid,
// simultaneousTextures and loadProjection, which are settled here from the device's answers.
// Without a device it returns after clearing lighting, and those fields keep their former values.
void CRenderStateManager::Setup() {
    lighting = 0;
    Device3D* device = Device();
    if (!device) return;

    StageState(0, StageStateId::TexCoordIndex, 0);
    StageState(0, StageStateId::AlphaArg1, TEXTURE);
    StageState(0, StageStateId::AlphaOp, StageOp::SelectArg2);
    StageState(0, StageStateId::AlphaArg2, DIFFUSE);
    StageState(0, StageStateId::ColorArg1, TEXTURE);
    StageState(0, StageStateId::ColorOp, StageOp::SelectArg2);
    StageState(0, StageStateId::ColorArg2, DIFFUSE);
    // A disabled stage ends the texture cascade, so stage 0 alone colours the pixels until a
    // two-texture group switches stage 1 on.
    StageState(1, StageStateId::AlphaOp, StageOp::Disable);
    StageState(1, StageStateId::ColorOp, StageOp::Disable);

    deviceCaps = DeviceDesc{};
    // A hardware description without flags gives way to the emulation layer's; with no device info
    // the fields keep DeviceDesc's defaults.
    if (const Direct3DDeviceInfo* info = CDirect3D::GetDevice())
        deviceCaps = info->hwDesc.flags != 0 ? info->hwDesc : info->helDesc;
    caps = &deviceCaps;

    alphaTestUsable = 0;
    if (caps->triCaps.alphaCmpCaps & cmpcaps::Greater) {
        RenderState(RenderStateId::AlphaFunc, CompareFunc::Greater);
        alphaTestUsable = 1;
    }
    // Tested second so that GreaterEqual wins where both are offered: alpha 127 against reference
    // 127 then passes, while Greater would drop it. With neither, alphaTestUsable stays 0 and
    // SetMaterialTextureState leaves the test off.
    if (caps->triCaps.alphaCmpCaps & cmpcaps::GreaterEqual) {
        RenderState(RenderStateId::AlphaFunc, CompareFunc::GreaterEqual);
        alphaTestUsable = 1;
    }
    RenderState(RenderStateId::AlphaRef, 127);

    // Raised for one vendor id only; on other devices, or when the identifier cannot be read,
    // LoadCameraProjection returns at once.
    loadProjection = 0;
    if (DrawObject* draw = DirectXRegistry.directDraw) {
        DeviceIdentifier identifier{};
        if (draw->GetDeviceIdentifier(&identifier, 0) == ResultOk &&
            identifier.vendorId == VENDOR_LOADS_PROJECTION)
            loadProjection = 1;
    }

    {
        // Can the device modulate texture alpha by diffuse alpha? A creation failure leaves by the
        // surface's exception; the surface is released on the way out.
        CDirectDrawSurface probe;
        CPixelFormat format;
        format.FromId(A1R5G5B5_ID);
        probe.Initialize(32, 32, format, SURFACE_TEXTURE | SURFACE_MANAGED);
        // ValidateDevice judges the states and textures set at that moment, so the probe texture
        // and the modulate operation must be in place before the question is asked.
        device->SetTexture(0, probe.texture);
        SetAlphaStage(0, TEXTURE, StageOp::Modulate, DIFFUSE);
        uint32_t passes = 0;
        alphaModulateValid = device->ValidateDevice(&passes) == ResultOk ? 1 : 0;
        // Unbinds the probe so that the device no longer refers to it when the surface is
        // released.
        device->SetTexture(0, nullptr);
        probe.Release();
    }

    simultaneousTextures = deviceCaps.maxSimultaneousTextures;
    // The second stage reads the second set of texture coordinates, so both textures of a group
    // can be mapped independently.
    if (simultaneousTextures > 1) StageState(1, StageStateId::TexCoordIndex, 1);

    RenderState(RenderStateId::CullMode, CullModeValue::None);
    RenderState(RenderStateId::TexturePerspective, TRUE_VALUE);
    // LessEqual is the resting depth test that EndFaceGroup returns to. Layers drawn later with
    // Equal depend on an earlier draw having stored the same depth.
    RenderState(RenderStateId::ZFunc, CompareFunc::LessEqual);
    RenderState(RenderStateId::ZEnable,
                (caps->triCaps.rasterCaps & rastercaps::WBuffer) ? ZBufferMode::UseW : ZBufferMode::True);

    for (uint32_t stage = 0; stage < 2; ++stage) {
        StageState(stage, StageStateId::MagFilter, TextureFilter::Linear);
        StageState(stage, StageStateId::MinFilter, TextureFilter::Linear);
    }
    ResetStates();
}

void MakeIdentityMatrix(Matrix4& matrix) {
    matrix = Matrix4{};
    for (int i = 0; i < 4; ++i)
        matrix.m[i][i] = 1.0f;
}

// Returns 1 without a device or when f does not lie beyond n, otherwise the first failing
// SetTransform result or that of the last call. The caller must pass r different from l and t
// different from b, since both differences are divisors.
Result LoadOffCentreProjection(Device3D* device, float r, float l, float t, float b, float n, float f) {
    if (!(f > n) || !device) return 1;
    Matrix4 identity;
    MakeIdentityMatrix(identity);
    // World and view become identity so that the projection is the only transform left in effect.
    Result result = device->SetTransform(TransformId::World, &identity);
    if (result != ResultOk) return result;
    result = device->SetTransform(TransformId::View, &identity);
    if (result != ResultOk) return result;
    Matrix4 projection;
    projection.m[0][0] = 2.0f * n / (r - l);
    projection.m[1][1] = 2.0f * n / (t - b);
    projection.m[2][0] = (r + l) / (r - l);
    projection.m[2][1] = (t + b) / (t - b);
    // With n = 1 and f = 101 this term is 1.01 and m[3][2] is -1.01. View depth 1 gives 0 and
    // depth 101 gives 101; m[2][3] puts the depth into w, and dividing by it yields 0 and 1.
    projection.m[2][2] = f / (f - n);
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -(n * f) / (f - n);
    return device->SetTransform(TransformId::Projection, &projection);
}

void CRenderStateManager::LoadCameraProjection(const CCamera& camera) {
    if (!loadProjection) return;
    CDirect3DViewport::Viewport(camera.viewport);
    CVector3 topLeft, bottomRight, screen;
    camera.Unproject(topLeft, screen.Set(static_cast<float>(camera.viewport.left),
                                         static_cast<float>(camera.viewport.top), camera.nearPlane));
    camera.Unproject(bottomRight, screen.Set(static_cast<float>(camera.viewport.right),
                                             static_cast<float>(camera.viewport.bottom), camera.nearPlane));
    // One corner supplies right and bottom, the opposite one left and top, both taken at the near
    // plane. The parameters run right, left, top, bottom, so swapping two arguments would mirror
    // the window without any compile error.
    LoadOffCentreProjection(Device(), bottomRight.x, topLeft.x, topLeft.y, bottomRight.y, camera.nearPlane,
                            camera.farPlane);
}

// Leaves ZFunc and the texture stages alone. Restarting falseColour gives groups without a
// material the same run of colours after each reset.
void CRenderStateManager::ResetStates() {
    RenderState(RenderStateId::AlphaBlendEnable, FALSE_VALUE);
    RenderState(RenderStateId::AlphaTestEnable, FALSE_VALUE);
    RenderState(RenderStateId::AlphaRef, 127);
    RenderState(RenderStateId::ZWriteEnable, TRUE_VALUE);
    falseColour = 0;
}

// Colour, mode and range are written only when fog is switched on, so each such call has to bring
// valid values; switching off ignores the other arguments.
void CRenderStateManager::SetFog(bool on, uint32_t colour, float start, float end) {
    if (!on) {
        RenderState(RenderStateId::FogEnable, FALSE_VALUE);
        return;
    }
    RenderState(RenderStateId::FogEnable, TRUE_VALUE);
    RenderState(RenderStateId::FogColor, colour);
    if (Device3D* device = Device()) {
        device->SetLightState(LightStateId::FogMode, FOG_LINEAR);
        device->SetLightState(LightStateId::FogStart, FloatBits(start));
        device->SetLightState(LightStateId::FogEnd, FloatBits(end));
    }
}

// The frame receives drawn colour * source factor + frame * destination factor. One and One
// therefore add, while Zero and SrcColor multiply the frame by the drawn colour.
void CRenderStateManager::EnableBlend(bool on, uint32_t source, uint32_t destination) {
    if (!on) {
        RenderState(RenderStateId::AlphaBlendEnable, FALSE_VALUE);
        return;
    }
    RenderState(RenderStateId::AlphaBlendEnable, TRUE_VALUE);
    RenderState(RenderStateId::SrcBlend, source);
    RenderState(RenderStateId::DestBlend, destination);
    stateBits |= STATE_BLEND_ON;
}

// SelectArg1 passes first, SelectArg2 passes second and Modulate multiplies the two, so with a
// select operation the other argument has no effect.
void CRenderStateManager::SetColourStage(uint32_t stage, uint32_t first, uint32_t op, uint32_t second) {
    StageState(stage, StageStateId::ColorArg1, first);
    StageState(stage, StageStateId::ColorOp, op);
    StageState(stage, StageStateId::ColorArg2, second);
}

void CRenderStateManager::SetAlphaStage(uint32_t stage, uint32_t first, uint32_t op, uint32_t second) {
    StageState(stage, StageStateId::AlphaArg1, first);
    StageState(stage, StageStateId::AlphaOp, op);
    StageState(stage, StageStateId::AlphaArg2, second);
}

// A null material unbinds the stage and leaves its addressing as it was; a material without a
// texture unbinds it too but still writes the addressing.
void CRenderStateManager::BindTexture(uint32_t stage, const Material* material) {
    Device3D* device = Device();
    if (!material) {
        if (device) device->SetTexture(stage, nullptr);
        return;
    }
    Texture* texture = material->texture ? material->texture->surface.texture : nullptr;
    if (device) device->SetTexture(stage, texture);
    const uint32_t address = (material->flags & MF_CLAMP) ? TextureAddress::Clamp : TextureAddress::Wrap;
    StageState(stage, StageStateId::AddressU, address);
    StageState(stage, StageStateId::AddressV, address);
}

void CRenderStateManager::ResetStage(uint32_t stage) {
    SetColourStage(stage, TEXTURE, StageOp::Disable, DIFFUSE);
    SetAlphaStage(stage, TEXTURE, StageOp::Disable, DIFFUSE);
    StageState(stage, StageStateId::MagFilter, TextureFilter::Linear);
    StageState(stage, StageStateId::MinFilter, TextureFilter::Linear);
}

void CRenderStateManager::SetSpecular(bool on) {
    specular = on ? 1 : 0;
    RenderState(RenderStateId::SpecularEnable, on ? TRUE_VALUE : FALSE_VALUE);
}

// Settles the texture stage of a group that may be drawn at once. On DRAW_DEFERRED the stage is
// left unfinished, because SetDeferredFaceState chooses the states for that group later. The op
// argument matters only when there is a texture; without one the second argument alone gives the
// colour.
int CRenderStateManager::SetMaterialTextureState(uint32_t stage, CVertexBatch& batch,
                                                 const Material* material, uint32_t op, uint32_t second,
                                                 uint32_t drawWord) {
    if (!material) {
        NextFalseColour(batch);
        batch.useConstantColour = 1;
        BindTexture(stage, nullptr);
        SetColourStage(0, TEXTURE, StageOp::SelectArg2, second);
        return DRAW_NOW;
    }
    if (material->IsTranslucent()) return DRAW_DEFERRED;
    if (!material->texture) {
        BindTexture(stage, nullptr);
        SetColourStage(stage, TEXTURE, StageOp::SelectArg2, second);
        return DRAW_NOW;
    }
    BindTexture(stage, material);
    if (HasTextureAlpha(*material)) {
        // A texture whose alpha is more than an alpha-test mask makes the group translucent.
        if (!(material->flags & MF_ALPHA_TEST_ONLY) && !(material->flags & MF_OPACITY)) return DRAW_DEFERRED;
        // Where the device has no usable alpha test the group is still drawn at once, just without
        // the cut-out.
        if ((material->flags & MF_OPACITY) && alphaTestUsable) SwitchAlphaTestOn(material->alphaRef);
    }
    if (drawWord == 2) EnableBlend(true, BlendFactor::One, BlendFactor::One);
    SetColourStage(stage, TEXTURE, op, second);
    return DRAW_NOW;
}

// Draws a further layer over faces already in the frame. The Equal depth test admits only pixels
// whose stored depth matches, and the blend adds the texture scaled by its alpha: alpha 0.5 adds
// half the texel. With lighting on, the texel is first multiplied by the vertex colour.
void CRenderStateManager::SetAdditiveLayerState(uint32_t stage, CVertexBatch& batch, const Material* material,
                                                const Material& textureMaterial, uint32_t colourSecond,
                                                uint32_t alphaSecond) {
    BindTexture(stage, &textureMaterial);
    SetAlphaStage(stage, TEXTURE, StageOp::SelectArg2, alphaSecond);
    batch.useConstantAlpha = 1;
    if (lighting) {
        SetColourStage(stage, TEXTURE, StageOp::Modulate, colourSecond);
        batch.useConstantColour = 0;
    } else {
        SetColourStage(stage, TEXTURE, StageOp::SelectArg1, colourSecond);
        batch.useConstantColour = 1;
    }
    EnableBlend(true, BlendFactor::SrcAlpha, BlendFactor::One);
    stateBits |= STATE_Z_EQUAL;
    RenderState(RenderStateId::ZFunc, CompareFunc::Equal);
    Float4 colour = textureMaterial.diffuse;
    // This alpha becomes the batch's constantAlpha and reaches the blend as the diffuse alpha, so
    // the material's layerAlpha sets the layer's strength.
    colour.a = material ? material->layerAlpha : textureMaterial.diffuse.a;
    SetConstantColour(batch, PackArgb(colour));
}

void CRenderStateManager::SetAdditiveColourState(uint32_t stage, CVertexBatch& batch,
                                                 const Material& material) {
    BindTexture(stage, &material);
    // SelectArg2 passes the diffuse colour alone, so the bound texture does not show in the
    // result.
    SetColourStage(stage, TEXTURE, StageOp::SelectArg2, DIFFUSE);
    batch.useConstantColour = 0;
    EnableBlend(true, BlendFactor::One, BlendFactor::One);
    stateBits |= STATE_Z_EQUAL;
    RenderState(RenderStateId::ZFunc, CompareFunc::Equal);
    SetConstantColour(batch, PackArgb(material.diffuse));
    // The colour reaches the frame through the vertex diffuse: draws without their own colour
    // add the material's, not white.
    batch.plainDiffuse = batch.constantColour;
}

// Tries the special cases in order and takes the first that fits: MF_ADDITIVE_COLOUR on the
// material, then the layer flags of textureMaterial, then the plain group. A textureMaterial with
// both MF_ADDITIVE_LAYER and MF_SECOND_TEXTURE is thus an additive layer. DRAW_NOW means the
// states are ready; DRAW_DEFERRED means the group has to go through SetDeferredFaceState.
int CRenderStateManager::SetFaceRenderState(CVertexBatch& batch, const Material* material,
                                            const Material* textureMaterial, uint32_t drawWord) {
    stateBits = 0;
    batch.plainDiffuse.argb = 0xFFFFFFFF;
    StageState(0, StageStateId::AlphaArg1, TEXTURE);
    StageState(0, StageStateId::AlphaOp, StageOp::SelectArg1);
    // Raised before the branches because they choose between vertex colours and the constant
    // colour by it.
    if (drawWord == 2) lighting = 1;

    const bool translucent = material && material->IsTranslucent();
    const uint32_t layerFlags = textureMaterial ? textureMaterial->flags : 0;
    if (material && (material->flags & MF_ADDITIVE_COLOUR)) {
        SetAdditiveColourState(0, batch, *material);
        return DRAW_NOW;
    }
    if (layerFlags & MF_ADDITIVE_LAYER) {
        if (translucent) return DRAW_DEFERRED;
        SetAdditiveLayerState(0, batch, material, *textureMaterial, DIFFUSE, DIFFUSE);
        return DRAW_NOW;
    }
    if (layerFlags & MF_MULTIPLY_LAYER) {
        stateBits |= STATE_Z_EQUAL;
        RenderState(RenderStateId::ZFunc, CompareFunc::Equal);
        // The frame keeps frame * texel: 0.8 under a texel of 0.5 becomes 0.4. The Equal test
        // confines this to the surface already drawn.
        EnableBlend(true, BlendFactor::Zero, BlendFactor::SrcColor);
        SetConstantColour(batch, PackArgb(textureMaterial->diffuse));
        batch.useConstantColour = 1;
        SetColourStage(0, TEXTURE, StageOp::SelectArg1, DIFFUSE);
        BindTexture(0, textureMaterial);
        return DRAW_NOW;
    }
    if (layerFlags & MF_SECOND_TEXTURE) {
        if (translucent) return DRAW_DEFERRED;
        BindTexture(1, textureMaterial);
        // CURRENT is the result of stage 0, so the two textures are multiplied in one pass.
        SetColourStage(1, TEXTURE, StageOp::Modulate, CURRENT);
        SetAlphaStage(1, TEXTURE, StageOp::Modulate, CURRENT);
        SetAlphaStage(0, TEXTURE, StageOp::SelectArg1, DIFFUSE);
        if (material)
            SetConstantColour(batch, PackArgb(material->diffuse));
        else
            NextFalseColour(batch);
        batch.useConstantColour = 1;
        // SelectArg1 leaves the first texture unmodulated; the constant colour set above shows
        // only when the material has no texture and the diffuse is selected instead.
        return SetMaterialTextureState(0, batch, material, StageOp::SelectArg1, DIFFUSE, drawWord);
    }
    // Lit groups and those with MF_KEEP_VERTEX_COLOURS keep the colours in their vertices; the
    // others take one constant colour from the material or the false-colour run.
    if (lighting) {
        batch.useConstantColour = 0;
        batch.useConstantAlpha = 0;
    } else if (!material) {
        NextFalseColour(batch);
        batch.useConstantColour = 1;
    } else if (material->flags & MF_KEEP_VERTEX_COLOURS) {
        batch.useConstantColour = 0;
        batch.useConstantAlpha = 0;
    } else {
        SetConstantColour(batch, PackArgb(material->diffuse));
        batch.useConstantColour = 1;
    }
    return SetMaterialTextureState(0, batch, material, StageOp::Modulate, DIFFUSE, drawWord);
}

// Must follow each group: a ZFunc left at Equal would hide the next group's faces wherever their
// depth is new. The bits stay set until the next group clears them. No bit records the use of
// stage 1, so it is disabled every time unless the device has a single texture.
void CRenderStateManager::EndFaceGroup(CVertexBatch&, const Material*, const Material*) {
    if (stateBits & STATE_BLEND_ON) RenderState(RenderStateId::AlphaBlendEnable, FALSE_VALUE);
    if (stateBits & STATE_ALPHA_TEST_ON) RenderState(RenderStateId::AlphaTestEnable, FALSE_VALUE);
    if (stateBits & STATE_Z_EQUAL) RenderState(RenderStateId::ZFunc, CompareFunc::LessEqual);
    if (simultaneousTextures != 1) {
        StageState(1, StageStateId::ColorOp, StageOp::Disable);
        StageState(1, StageStateId::AlphaOp, StageOp::Disable);
    }
}

// Settles one deferred run in steps: layer, blend mode, alpha, then colour. EndDeferredGroup has
// to follow, since depth writes may have been switched off.
void CRenderStateManager::SetDeferredFaceState(CVertexBatch& batch, const Material* material,
                                               const Material* textureMaterial, uint32_t drawWord) {
    stateBits = 0;
    batch.plainDiffuse.argb = 0xFFFFFFFF;
    // A top byte other than zero replaces the material's alpha reference: 0x40000000 gives 64. A
    // draw word of 2 has a zero top byte, so the material's own reference holds.
    const int32_t referenceOverride = static_cast<int32_t>(drawWord >> 24);
    const uint32_t layerFlags = textureMaterial ? textureMaterial->flags : 0;
    if (layerFlags & MF_ADDITIVE_LAYER) {
        SetAdditiveLayerState(0, batch, material, *textureMaterial, DIFFUSE, DIFFUSE);
        return;
    }
    bool colourSettled = false;
    bool twoStage = false;
    if (layerFlags & MF_SECOND_TEXTURE) {
        // The second texture is used only with a material whose alpha is exactly 1. A faded
        // material is drawn with its own texture alone, its alpha taken from the constant and its
        // colour from the vertices.
        if (!material || material->diffuse.a != 1.0f) {
            if (material)
                SetConstantColour(batch, PackArgb(material->diffuse));
            else
                NextFalseColour(batch);
            batch.useConstantColour = 0;
            batch.useConstantAlpha = 1;
            SetAlphaStage(0, TEXTURE, StageOp::Modulate, DIFFUSE);
            colourSettled = true;
        } else {
            twoStage = true;
            if (simultaneousTextures == 1) {
                // The second texture cannot be drawn: the material's own texture at equal depth.
                stateBits |= STATE_Z_EQUAL;
                RenderState(RenderStateId::ZFunc, CompareFunc::Equal);
            } else {
                SetColourStage(1, TEXTURE, StageOp::Modulate, DIFFUSE);
                BindTexture(1, textureMaterial);
                SetConstantColour(batch, PackArgb(material->diffuse));
                batch.useConstantColour = 1;
                SetAlphaStage(0, TEXTURE, StageOp::SelectArg1, DIFFUSE);
                // Passes on the alpha of stage 0, so the second texture has no say in it.
                SetAlphaStage(1, TEXTURE, StageOp::SelectArg2, CURRENT);
                colourSettled = true;
            }
        }
    }
    // Returns before a blend mode is chosen, so a run without a material appears as a solid false
    // colour.
    if (!material) {
        NextFalseColour(batch);
        batch.useConstantColour = 1;
        StageState(0, StageStateId::ColorOp, StageOp::SelectArg2);
        return;
    }

    const uint32_t flags = material->flags;
    // The first flag that fits wins. DestColor with Zero multiplies the frame by the drawn colour.
    // One with InvSrcAlpha adds the full colour to a dimmed frame, alpha 0.25 keeping 0.75 of it.
    // The last branch is the ordinary mix: alpha 0.25 gives a quarter drawn colour and three
    // quarters frame.
    if (flags & MF_MULTIPLY) {
        EnableBlend(true, BlendFactor::DestColor, BlendFactor::Zero);
    } else if (flags & MF_ADDITIVE) {
        // An additive run must not hide what is drawn after it, so it leaves no depth behind.
        RenderState(RenderStateId::ZWriteEnable, FALSE_VALUE);
        EnableBlend(true, BlendFactor::SrcAlpha, BlendFactor::One);
    } else if (flags & MF_SUBSTRACTIVE) {
        EnableBlend(true, BlendFactor::One, BlendFactor::InvSrcAlpha);
    } else if (drawWord == 2) {
        EnableBlend(true, BlendFactor::SrcAlpha, BlendFactor::One);
    } else {
        EnableBlend(true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
    }

    const bool textureAlpha = HasTextureAlpha(*material);
    // Modulate joins the texture's alpha with the material's fade. A device that failed the probe
    // in Setup gets the texture's alpha alone, and the fade is lost.
    const uint32_t textureAlphaOp = alphaModulateValid ? StageOp::Modulate : StageOp::SelectArg1;
    if (flags & MF_OPACITY) {
        if (textureAlpha) {
            SetAlphaStage(0, TEXTURE, textureAlphaOp, DIFFUSE);
            SwitchAlphaTestOn(referenceOverride != 0 ? referenceOverride : material->alphaRef);
        }
    } else {
        SetAlphaStage(0, TEXTURE, textureAlpha ? textureAlphaOp : StageOp::SelectArg2, DIFFUSE);
    }

    SetColourStage(0, TEXTURE, twoStage ? StageOp::SelectArg1 : StageOp::Modulate, DIFFUSE);
    BindTexture(0, material);

    // colourSettled guards the choice made in the second-texture branch, which this step would
    // overwrite.
    if (!colourSettled) {
        if (flags & MF_KEEP_VERTEX_COLOURS) {
            batch.useConstantColour = 0;
            batch.useConstantAlpha = 0;
        } else {
            SetConstantColour(batch, PackArgb(material->diffuse));
            batch.useConstantAlpha = 1;
            // With lighting on, the vertices supply the colour while the constant alpha still
            // applies the material's fade.
            batch.useConstantColour = lighting ? 0 : 1;
        }
    }
}

void CRenderStateManager::EndDeferredGroup(CVertexBatch& batch, const Material* material,
                                           const Material* textureMaterial) {
    // Done unconditionally, because the additive branch leaves no bit in stateBits to tell that
    // depth writes are off.
    RenderState(RenderStateId::ZWriteEnable, TRUE_VALUE);
    EndFaceGroup(batch, material, textureMaterial);
}

} // namespace Zarngen
