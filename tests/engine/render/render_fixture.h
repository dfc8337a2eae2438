// A display machine with an open 3D device for the renderer's tests: the layer's configuration can be
// changed before the device is opened, every device call is recorded, and the recorded calls read as
// short text lines ("ZFUNC=EQUAL", "stage1.COLOROP=MODULATE", "texture0=none", "draw 6").
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/direct3d.h"
#include "engine/core/direct_draw.h"
#include "engine/core/dx_registry.h"
#include "engine/image/pixel_format.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/texture_record.h"
#include "engine/render/vertex_batch.h"
#include "platform/display/display_config.h"
#include "platform/display/draw3d.h"
#include "platform/display/draw_object.h"
#include "platform/display/rasterizer.h"
#include "platform/display/surface.h"
#include "platform/display/system_environment.h"

namespace Zarngen::test {

// Turns recorded device calls into comparable text and carries a test through the life of one 3D
// device. SetUp prepares the configuration and the registry but opens nothing; a test first
// adjusts the configuration, then calls OpenDevice or OpenForRenderer. Calls, Draws and StateCalls
// each read the same recording and empty it, so a run of calls can be read in one form. Describe
// builds the lines from the name and value functions. The registry, state manager and vertex batch
// are globals, which is why TearDown puts them back before the next test.
inline std::string RenderStateName(uint32_t state) {
    using namespace platform::RenderStateId;
    switch (state) {
    case TexturePerspective:
        return "TEXTUREPERSPECTIVE";
    case ZEnable:
        return "ZENABLE";
    case ZWriteEnable:
        return "ZWRITEENABLE";
    case AlphaTestEnable:
        return "ALPHATESTENABLE";
    case SrcBlend:
        return "SRCBLEND";
    case DestBlend:
        return "DESTBLEND";
    case CullMode:
        return "CULLMODE";
    case ZFunc:
        return "ZFUNC";
    case AlphaRef:
        return "ALPHAREF";
    case AlphaFunc:
        return "ALPHAFUNC";
    case AlphaBlendEnable:
        return "ALPHABLENDENABLE";
    case FogEnable:
        return "FOGENABLE";
    case SpecularEnable:
        return "SPECULARENABLE";
    case FogColor:
        return "FOGCOLOR";
    default:
        return "state" + std::to_string(state);
    }
}

// A factor without a name comes back as its decimal number, so an unexpected value still shows up
// in a failed comparison instead of being hidden behind a general word.
inline std::string BlendName(uint32_t v) {
    using namespace platform::BlendFactor;
    switch (v) {
    case Zero:
        return "ZERO";
    case One:
        return "ONE";
    case SrcColor:
        return "SRCCOLOR";
    case InvSrcColor:
        return "INVSRCCOLOR";
    case SrcAlpha:
        return "SRCALPHA";
    case InvSrcAlpha:
        return "INVSRCALPHA";
    case DestColor:
        return "DESTCOLOR";
    default:
        return std::to_string(v);
    }
}

inline std::string CompareName(uint32_t v) {
    using namespace platform::CompareFunc;
    switch (v) {
    case Equal:
        return "EQUAL";
    case LessEqual:
        return "LESSEQUAL";
    case Greater:
        return "GREATER";
    case GreaterEqual:
        return "GREATEREQUAL";
    default:
        return std::to_string(v);
    }
}

// What a value means depends on its state: the same number may be a blend factor for SrcBlend, a
// comparison for ZFunc or a plain count elsewhere. The state therefore picks the formatter.
inline std::string RenderStateValue(uint32_t state, uint32_t value) {
    using namespace platform::RenderStateId;
    switch (state) {
    case SrcBlend:
    case DestBlend:
        return BlendName(value);
    // Depth test and alpha test take their comparison from the same set of values, so they share
    // one formatter.
    case ZFunc:
    case AlphaFunc:
        return CompareName(value);
    case CullMode:
        return value == platform::CullModeValue::None ? "NONE" : std::to_string(value);
    case FogColor: {
        // Eight hexadecimal digits and the terminator need nine bytes, so 16 are enough. The
        // colour 0x00204060 reads "00204060", with its leading zeros kept.
        char text[16];
        std::snprintf(text, sizeof text, "%08X", value);
        return text;
    }
    default:
        return std::to_string(value);
    }
}

// The fallback prefix differs from the one in RenderStateName, so an unnamed stage state cannot be
// mistaken for an unnamed render state in a call line.
inline std::string StageStateName(uint32_t state) {
    using namespace platform::StageStateId;
    switch (state) {
    case ColorOp:
        return "COLOROP";
    case ColorArg1:
        return "COLORARG1";
    case ColorArg2:
        return "COLORARG2";
    case AlphaOp:
        return "ALPHAOP";
    case AlphaArg1:
        return "ALPHAARG1";
    case AlphaArg2:
        return "ALPHAARG2";
    case TexCoordIndex:
        return "TEXCOORDINDEX";
    case AddressU:
        return "ADDRESSU";
    case AddressV:
        return "ADDRESSV";
    case MagFilter:
        return "MAGFILTER";
    case MinFilter:
        return "MINFILTER";
    default:
        return "stage-state" + std::to_string(state);
    }
}

inline std::string StageStateValue(uint32_t state, uint32_t value) {
    using namespace platform::StageStateId;
    switch (state) {
    case ColorOp:
    case AlphaOp:
        // Each branch of this inner switch returns, its default included, so control cannot fall
        // through into the argument cases below.
        switch (value) {
        case platform::StageOp::Disable:
            return "DISABLE";
        case platform::StageOp::SelectArg1:
            return "SELECTARG1";
        case platform::StageOp::SelectArg2:
            return "SELECTARG2";
        case platform::StageOp::Modulate:
            return "MODULATE";
        default:
            return std::to_string(value);
        }
    case ColorArg1:
    case ColorArg2:
    case AlphaArg1:
    case AlphaArg2:
        switch (value) {
        case platform::StageArg::Texture:
            return "TEXTURE";
        case platform::StageArg::Diffuse:
            return "DIFFUSE";
        case platform::StageArg::Current:
            return "CURRENT";
        default:
            return std::to_string(value);
        }
    case AddressU:
    case AddressV:
        // Clamp and wrap have names; another addressing mode is shown as its number.
        return value == platform::TextureAddress::Clamp  ? "CLAMP"
               : value == platform::TextureAddress::Wrap ? "WRAP"
                                                         : std::to_string(value);
    case MagFilter:
    case MinFilter:
        return value == platform::TextureFilter::Linear ? "LINEAR" : std::to_string(value);
    default:
        return std::to_string(value);
    }
}

// Fixture for tests that need a device. Derived fixtures that override SetUp have to call this one
// first, since OpenDevice relies on the registry having been counted in.
class RenderDeviceTest : public ::testing::Test {
  protected:
    // Target, depth buffer and viewport share this size. They have to agree, because the depth
    // buffer is attached to the target.
    static constexpr uint32_t WIDTH = 32;
    static constexpr uint32_t HEIGHT = 32;

    void SetUp() override {
        // The reset comes before recording is switched on, as it would otherwise wipe that
        // setting. A derived fixture may turn recording off again before it opens the device.
        platform::ResetDisplayConfiguration();
        platform::DisplayConfiguration().recordDeviceCalls = true;
        platform::ResetEnvironment();
        // Paired with CountOut in TearDown; the two must stay balanced across tests.
        DirectXRegistry.CountIn();
        // The flag lives in the global registry, so a value left by an earlier test would carry
        // over into this one.
        DirectXRegistry.driversEnumerated = false;
    }

    void TearDown() override {
        // Texture records are destroyed while the device objects still exist; CloseDevice releases
        // those further down.
        textures.clear();
        RenderStateManager = CRenderStateManager{};
        ResetBatch();
        CloseDevice();
        DirectXRegistry.CountOut();
        platform::ResetDisplayConfiguration();
    }

    // The fields are reset one by one. A field added to the batch that keeps its value between
    // tests needs a line here too, or one test's drawing will influence the next.
    static void ResetBatch() {
        CVertexBatch& b = VertexBatch;
        b.writePtr = nullptr;
        b.polygonStart = nullptr;
        b.constantColour.argb = 0;
        b.constantAlpha = 0;
        b.useConstantColour = 0;
        b.useConstantAlpha = 0;
        b.plainDiffuse.argb = 0;
    }

    // Opens the driver, the "Direct3D HAL" device on a 16-bit target with a 32-bit depth buffer,
    // and a viewport over the whole target. Change the layer's configuration first.
    void OpenDevice() {
        // The ASSERT macros return from the enclosing function and need it to be void, so a
        // failure to open is reported through the test framework and not by a return value.
        auto it = CDirectDraw::DriversBegin();
        ASSERT_NE(it, CDirectDraw::DriversEnd());
        CDirectDraw::Driver(*it);
        // The device is picked by name from the enumerated list. If none carries the name, the
        // check after the loop stops the opening before the pointer is used.
        for (auto& d : DirectXRegistry.DeviceList)
            if (d.name == "Direct3D HAL") CDirect3D::SetDevice(d);
        ASSERT_NE(CDirect3D::GetDevice(), nullptr);

        platform::DrawObject* draw = DirectXRegistry.directDraw;
        platform::SurfaceDesc desc;
        // The flags tell the draw object which fields of the description are filled in; a field
        // set without its flag would be ignored.
        desc.flags =
            platform::sd::Caps | platform::sd::Width | platform::sd::Height | platform::sd::PixelFormat;
        desc.width = WIDTH;
        desc.height = HEIGHT;
        desc.caps.caps = platform::caps::OffscreenPlain | platform::caps::Device3D;
        // Five bits for each channel: red in bits 10 to 14, green in 5 to 9, blue in 0 to 4. Code
        // that reads pixels back from the target has to shift by 10, 5 and 0 to match.
        desc.pixelFormat = platform::RgbFormat(16, 0x7C00, 0x3E0, 0x1F);
        ASSERT_EQ(draw->CreateSurface(&desc, &target, nullptr), platform::ResultOk);
        platform::SurfaceDesc depthDesc;
        depthDesc.flags = desc.flags;
        depthDesc.width = WIDTH;
        depthDesc.height = HEIGHT;
        depthDesc.caps.caps = platform::caps::ZBuffer;
        depthDesc.pixelFormat = platform::DepthPixelFormat(32, 0xFFFFFFFF);
        ASSERT_EQ(draw->CreateSurface(&depthDesc, &depth, nullptr), platform::ResultOk);
        // The depth surface must be attached before the device is created on the target, because
        // the device finds its depth buffer through that attachment.
        ASSERT_EQ(target->AddAttachedSurface(depth), platform::ResultOk);
        ASSERT_EQ(DirectXRegistry.direct3D->CreateDevice(*CDirect3D::GetDevice()->guid, target,
                                                         &DirectXRegistry.device, nullptr),
                  platform::ResultOk);
        ASSERT_EQ(DirectXRegistry.direct3D->CreateViewport(&DirectXRegistry.viewport, nullptr),
                  platform::ResultOk);
        // A viewport has to belong to the device before it can be made the current one.
        DirectXRegistry.device->AddViewport(DirectXRegistry.viewport);
        DirectXRegistry.device->SetCurrentViewport(DirectXRegistry.viewport);
        ClipRect whole;
        // The rectangle's right and bottom edges are inclusive, hence 31 and not 32 for a target
        // 32 pixels wide.
        CDirect3DViewport::Viewport(whole.Set(0, 0, WIDTH - 1, HEIGHT - 1));
        // Drops what opening the device recorded, so that a test's first reading does not begin
        // with set-up calls.
        Device().ClearCalls();
    }

    // Opens the device for a mesh renderer: the state manager set up and reset, a scene begun on the
    // batch, the renderer pointed at both, and the calls so far forgotten.
    void OpenForRenderer(CMeshRenderer& renderer) {
        OpenDevice();
        RenderStateManager.Setup();
        RenderStateManager.ResetStates();
        VertexBatch.BeginScene();
        // The renderer receives plain pointers to the globals and owns neither of them.
        renderer.batch = &VertexBatch;
        renderer.stateManager = &RenderStateManager;
    }

    // Also runs for tests that never opened a device or stopped halfway, so each surface is
    // checked before its release. Clearing the pointers keeps a repeated call from releasing a
    // surface twice.
    void CloseDevice() {
        {
            DirectXRegistryUse use;
            ReleaseAllDirectX();
        }
        if (depth) depth->Release();
        if (target) target->Release();
        depth = nullptr;
        target = nullptr;
    }

    // Valid only between OpenDevice and CloseDevice, as it dereferences the registry's device
    // pointer.
    platform::Device3D& Device() { return *DirectXRegistry.device; }

    // The recorded calls since the last ClearCalls, one text line each.
    std::vector<std::string> Calls() {
        // Texture names are looked up at this moment, so NameTexture must have been called before
        // the reading, though not before the draw itself.
        std::vector<std::string> lines;
        for (const platform::DeviceCall& c : Device().Calls())
            lines.push_back(Describe(c));
        Device().ClearCalls();
        return lines;
    }

    // The vertices of each draw since the last ClearCalls; the calls are then forgotten.
    std::vector<std::vector<BatchVertex>> Draws() {
        std::vector<std::vector<BatchVertex>> draws;
        for (const platform::DeviceCall& c : Device().Calls())
            if (c.kind == platform::DeviceCallKind::DrawPrimitive) {
                // The recording keeps raw bytes, so the vertex count is the byte size divided by
                // the size of one vertex.
                std::vector<BatchVertex> v(c.data.size() / sizeof(BatchVertex));
                // Copying the bytes avoids reading a byte buffer through a vertex pointer. The
                // empty case is skipped because an empty vector's data pointer may be null.
                if (!v.empty()) std::memcpy(v.data(), c.data.data(), v.size() * sizeof(BatchVertex));
                draws.push_back(std::move(v));
            }
        Device().ClearCalls();
        return draws;
    }

    // Only the lines that set states (render states, stage states, textures).
    std::vector<std::string> StateCalls() {
        std::vector<std::string> lines;
        for (const platform::DeviceCall& c : Device().Calls())
            if (c.kind == platform::DeviceCallKind::SetRenderState ||
                c.kind == platform::DeviceCallKind::SetTextureStageState ||
                c.kind == platform::DeviceCallKind::SetTexture)
                lines.push_back(Describe(c));
        // Clears the whole recording, including the draws and scene calls that were filtered out,
        // so they cannot be read afterwards.
        Device().ClearCalls();
        return lines;
    }

    // The fields a to d change meaning with the kind. For a render state a is the state and b the
    // value; for a stage state a is the stage, b the state and c the value; for a draw c is the
    // vertex count.
    std::string Describe(const platform::DeviceCall& c) {
        using K = platform::DeviceCallKind;
        switch (c.kind) {
        case K::BeginScene:
            return "begin";
        case K::EndScene:
            return "end";
        case K::SetRenderState:
            return RenderStateName(c.a) + "=" + RenderStateValue(c.a, c.b);
        case K::SetTextureStageState:
            return "stage" + std::to_string(c.a) + "." + StageStateName(c.b) + "=" +
                   StageStateValue(c.b, c.c);
        case K::SetTexture:
            if (!c.texture) return "texture" + std::to_string(c.a) + "=none";
            return "texture" + std::to_string(c.a) + "=" +
                   (textureNames.count(c.texture) ? textureNames[c.texture] : std::string("texture"));
        // A draw whose primitive, vertex format or flags differ from the batch's constants gets a
        // suffix, so a plain "draw 6" also confirms the form of the call.
        case K::DrawPrimitive:
            return "draw " + std::to_string(c.c) +
                   (c.a == BATCH_PRIMITIVE && c.b == BATCH_VERTEX_FORMAT && c.d == BATCH_DRAW_FLAGS
                        ? ""
                        : " (unexpected form)");
        case K::SetLightState:
            return "light" + std::to_string(c.a) + "=" + std::to_string(c.b);
        case K::SetTransform:
            return "transform" + std::to_string(c.a);
        case K::ValidateDevice:
            return "validate";
        case K::SetCurrentViewport:
            return "viewport";
        case K::Clear:
            return "clear";
        }
        // Reached by a call kind that has no case above.
        return "?";
    }

    // Names the texture object in the call lines.
    void NameTexture(const platform::Texture* texture, const std::string& name) {
        textureNames[texture] = name;
    }

    // A 4 x 4 managed 16-bit texture of the format with each texel given by (x, y), kept until the
    // test ends. Open the device first.
    TextureRecord* MakeTexture(uint32_t formatId, const std::function<uint16_t(int, int)>& texel) {
        // The record lives on the heap, so the pointer handed to the test stays valid when the
        // vector grows with later textures.
        auto record = std::make_unique<TextureRecord>();
        CPixelFormat format;
        format.FromId(formatId);
        record->surface.Initialize(4, 4, format, SURFACE_TEXTURE | SURFACE_MANAGED);
        CDirectDrawSurface& s = record->surface;
        // The result goes back to UnlockLockedImage below, which pairs the unlock with what this
        // call did.
        const bool locked = LockImageIfNeeded(s, IMAGE_LOCK_WRITE);
        for (uint32_t y = 0; y < s.height; ++y) {
            // The start of each row is asked for anew, because rows of a surface may be padded
            // beyond their texels. The 16-bit pointer limits this helper to formats of two bytes
            // per texel.
            auto* row = reinterpret_cast<uint16_t*>(s.Row(y));
            for (uint32_t x = 0; x < s.width; ++x)
                row[x] = texel(static_cast<int>(x), static_cast<int>(y));
        }
        UnlockLockedImage(s, locked);
        textures.push_back(std::move(record));
        return textures.back().get();
    }

    platform::Surface* target = nullptr;
    platform::Surface* depth = nullptr;
    // The keys are used for lookup only and own nothing.
    std::map<const platform::Texture*, std::string> textureNames;
    std::vector<std::unique_ptr<TextureRecord>> textures;
};

} // namespace Zarngen::test
