// The render-state manager on the recording device: set-up under each device configuration, the
// exact calls of every face kind, group endings, deferred runs, fog and the camera projection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/exception.h"
#include "engine/image/image.h"
#include "engine/image/pixel_format.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/texture_record.h"
#include "engine/render/vertex_batch.h"
#include "render_fixture.h"

namespace Zarngen {
namespace {

using Lines = std::vector<std::string>;

// Builds an otherwise default material from flags and a diffuse colour. The default colour packs
// to 0xFFFF7F00 in the expected values: 1.0 becomes FF and 0.5 becomes 7F, because 0.5 * 255 =
// 127.5 is cut down, not rounded up.
Material Mat(uint32_t flags, float alpha = 1.0f, float r = 1.0f, float g = 0.5f, float b = 0.0f) {
    Material m;
    m.diffuse.Set(r, g, b, alpha);
    m.flags = flags;
    return m;
}

// Lines every SetFaceRenderState starts with.
const Lines FACE_START = {"stage0.ALPHAARG1=TEXTURE", "stage0.ALPHAOP=SELECTARG1"};

// Concatenates the parts in the order given. The tables compare whole call lists, so the order of
// the parts is itself part of the expectation.
Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The three lines of one colour set-up, in the order first argument, operation, second argument.
// Both arguments are listed even when the operation selects just one of them, since the manager
// sends both.
Lines Colour(int stage, const std::string& a, const std::string& op, const std::string& b) {
    const std::string s = "stage" + std::to_string(stage) + ".";
    return {s + "COLORARG1=" + a, s + "COLOROP=" + op, s + "COLORARG2=" + b};
}

// Alpha counterpart of Colour, with the same order of argument, operation, argument.
Lines Alpha(int stage, const std::string& a, const std::string& op, const std::string& b) {
    const std::string s = "stage" + std::to_string(stage) + ".";
    return {s + "ALPHAARG1=" + a, s + "ALPHAOP=" + op, s + "ALPHAARG2=" + b};
}

// Expected lines of binding a texture: the texture first, then the same address mode for both
// directions. "none" stands for a null texture, which still gets its address lines when a material
// is given.
Lines Bind(int stage, const std::string& texture, const std::string& address = "WRAP") {
    const std::string s = "stage" + std::to_string(stage) + ".";
    return {"texture" + std::to_string(stage) + "=" + texture, s + "ADDRESSU=" + address,
            s + "ADDRESSV=" + address};
}

// Expected lines of switching blending on. Switching it off sends the enable line alone, so this
// helper does not cover that case.
Lines Blend(const std::string& source, const std::string& destination) {
    return {"ALPHABLENDENABLE=1", "SRCBLEND=" + source, "DESTBLEND=" + destination};
}

// Fixture that gives every test a device recording its calls as text lines, plus four named
// textures. Calls() hands over the lines gathered since it was last read, so consecutive checks in
// a test each see only the calls made in between.
class RenderStateTest : public test::RenderDeviceTest {
  protected:
    // Opens the device under the configuration change, runs Setup and forgets its calls.
    void Open(const std::function<void(platform::DisplayConfig&)>& configure = {}) {
        // The configuration has to change before OpenDevice, because the device and the
        // capabilities that Setup reads come from it.
        if (configure) configure(platform::DisplayConfiguration());
        OpenDevice();
        wall = MakeTexture("wall", PF_R5G6B5, 0xFFFF);
        // The only one of the four textures whose format has an alpha bit. The cases use it
        // wherever texture alpha should defer a face, allow the alpha test or change the alpha
        // operation; the 565 textures stand for opaque ones.
        glass = MakeTexture("glass", PF_A1R5G5B5, 0xFFFF);
        layer = MakeTexture("layer", PF_R5G6B5, 0xFFFF);
        light = MakeTexture("light", PF_R5G6B5, 0xFFFF);
        // Setup runs after the textures are made, and the calls are cleared last, so a test that
        // uses Open starts with an empty record. A test of Setup itself has to call OpenDevice and
        // Setup directly or call Setup again.
        manager.Setup();
        VertexBatch.BeginScene();
        Device().ClearCalls();
    }

    // A texture of one texel value, named in the call lines.
    TextureRecord* MakeTexture(const std::string& name, uint32_t formatId, uint16_t texel) {
        // Qualified because this overload hides the base class function of the same name. The same
        // texel goes to every position, so the size of the texture does not matter to the tests.
        TextureRecord* record = RenderDeviceTest::MakeTexture(formatId, [&](int, int) { return texel; });
        record->name = name;
        NameTexture(record->surface.texture, name);
        return record;
    }

  public:
    // These members are public because the prepare functions in the case tables reach them through
    // a RenderStateTest reference, which C++ does not allow for protected members from inside a
    // derived test class. Both references alias global objects, so a change made through them
    // outlives the call that made it.
    CRenderStateManager& manager = RenderStateManager;
    CVertexBatch& batch = VertexBatch;
    TextureRecord* wall = nullptr;
    TextureRecord* glass = nullptr;
    TextureRecord* layer = nullptr;
    TextureRecord* light = nullptr;
};

// Pins the whole start-up sequence. Midway a temporary texture is bound with a MODULATE alpha
// operation, the device is asked to validate that set-up, and the texture is unbound again; the
// answer ends up in alphaModulateValid. The closing four lines are the ones ResetStates sends.
TEST_F(RenderStateTest, SetupSendsTheInitialStatesInOrder) {
    OpenDevice();
    manager.Setup();
    const Lines expected = Join({
        {"stage0.TEXCOORDINDEX=0"},
        Alpha(0, "TEXTURE", "SELECTARG2", "DIFFUSE"),
        Colour(0, "TEXTURE", "SELECTARG2", "DIFFUSE"),
        {"stage1.ALPHAOP=DISABLE", "stage1.COLOROP=DISABLE"},
        {"ALPHAFUNC=GREATER", "ALPHAFUNC=GREATEREQUAL", "ALPHAREF=127"},
        {"texture0=texture"},
        Alpha(0, "TEXTURE", "MODULATE", "DIFFUSE"),
        {"validate", "texture0=none"},
        {"stage1.TEXCOORDINDEX=1"},
        {"CULLMODE=NONE", "TEXTUREPERSPECTIVE=1", "ZFUNC=LESSEQUAL", "ZENABLE=1"},
        {"stage0.MAGFILTER=LINEAR", "stage0.MINFILTER=LINEAR", "stage1.MAGFILTER=LINEAR",
         "stage1.MINFILTER=LINEAR"},
        {"ALPHABLENDENABLE=0", "ALPHATESTENABLE=0", "ALPHAREF=127", "ZWRITEENABLE=1"},
    });
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(manager.lighting, 0);
    EXPECT_EQ(manager.simultaneousTextures, 2);
    EXPECT_EQ(manager.alphaTestUsable, 1);
    EXPECT_EQ(manager.alphaModulateValid, 1);
    EXPECT_EQ(manager.loadProjection, 0);
    EXPECT_EQ(manager.caps, &manager.deviceCaps);
    EXPECT_EQ(manager.falseColour, 0u);
}

// Changes one aspect of the device at a time and checks which fields and calls of Setup follow it.
// Only the presence or absence of single lines is checked here, as the full order is pinned by the
// test above.
TEST_F(RenderStateTest, SetupFollowsTheDeviceConfiguration) {
    // One device configuration with the four manager fields it must lead to. An empty configure
    // leaves the defaults, so the first row is the baseline for the others.
    struct Case {
        const char* name;
        std::function<void(platform::DisplayConfig&)> configure;
        int simultaneous;
        int alphaTestUsable;
        int modulateValid;
        int loadProjection;
        Lines present; // lines that must be sent
        Lines absent;  // lines that must not
    } cases[] = {
        {"default", {}, 2, 1, 1, 0, {"ALPHAFUNC=GREATEREQUAL", "stage1.TEXCOORDINDEX=1", "ZENABLE=1"}, {}},
        {"single texture",
         [](platform::DisplayConfig& c) { c.devices[0].hardware.maxSimultaneousTextures = 1; },
         1,
         1,
         1,
         0,
         {},
         {"stage1.TEXCOORDINDEX=1"}},
        {"no alpha compare",
         [](platform::DisplayConfig& c) {
             // Less offers neither of the two comparisons Setup looks for, so no ALPHAFUNC is sent
             // and the alpha test counts as unusable. The reference value is still sent.
             c.devices[0].hardware.triCaps.alphaCmpCaps = platform::cmpcaps::Less;
         },
         2,
         0,
         1,
         0,
         {"ALPHAREF=127"},
         {"ALPHAFUNC=GREATER", "ALPHAFUNC=GREATEREQUAL"}},
        {"greater only",
         [](platform::DisplayConfig& c) {
             // With Greater alone only the first ALPHAFUNC line is sent. When both are offered
             // GREATER goes first and GREATEREQUAL second, so the latter is what stays in force.
             c.devices[0].hardware.triCaps.alphaCmpCaps = platform::cmpcaps::Greater;
         },
         2,
         1,
         1,
         0,
         {"ALPHAFUNC=GREATER"},
         {"ALPHAFUNC=GREATEREQUAL"}},
        {"vendor loads projection",
         [](platform::DisplayConfig& c) { c.vendorId = 0x10DE; },
         2,
         1,
         1,
         1,
         {},
         {}},
        {"identifier refused",
         [](platform::DisplayConfig& c) {
             // The vendor matches here but the identifier query fails, so loadProjection must stay
             // 0: the vendor number counts only after a successful query.
             c.vendorId = 0x10DE;
             c.deviceIdentifierResult = platform::ErrGeneric;
         },
         2,
         1,
         1,
         0,
         {},
         {}},
        {"validation fails",
         [](platform::DisplayConfig& c) { c.validateDeviceResult = platform::ErrGeneric; },
         2,
         1,
         0,
         0,
         {"validate"},
         {}},
        {"w-buffer offered",
         [](platform::DisplayConfig& c) {
             // With the w-buffer capability ZENABLE is sent as 2 in place of 1, never both.
             c.devices[0].hardware.triCaps.rasterCaps |= platform::rastercaps::WBuffer;
         },
         2,
         1,
         1,
         0,
         {"ZENABLE=2"},
         {"ZENABLE=1"}},
        {"emulation description",
         [](platform::DisplayConfig& c) {
             // Clearing the hardware flags makes Setup take its capabilities from the emulation
             // description. The hardware part still holds two textures and a usable alpha test, so
             // the results 1 and 0 can only come from the emulation values set below.
             c.devices[0].hardware.flags = 0;
             c.devices[0].emulation.maxSimultaneousTextures = 1;
             c.devices[0].emulation.triCaps.alphaCmpCaps = 0;
         },
         1,
         0,
         1,
         0,
         {},
         {"ALPHAFUNC=GREATEREQUAL"}},
    };
    // Each row needs a completely new device, so the loop closes the last one, restores the
    // default configuration and only then applies the row's change. Without the reset the changes
    // of earlier rows would add up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseDevice();
        platform::ResetDisplayConfiguration();
        // The reset also drops the recording switch, so it is set again before the device is
        // opened; without it there would be no lines to compare.
        platform::DisplayConfiguration().recordDeviceCalls = true;
        // Makes the next OpenDevice enumerate the drivers again, so that the changed configuration
        // is seen instead of the results of the last enumeration.
        DirectXRegistry.driversEnumerated = false;
        if (c.configure) c.configure(platform::DisplayConfiguration());
        OpenDevice();
        // The manager is a global object. Starting from a fresh value shows that the fields
        // checked below were set by this Setup and not left over from the previous row.
        manager = CRenderStateManager{};
        manager.Setup();
        const Lines lines = Calls();
        EXPECT_EQ(manager.simultaneousTextures, c.simultaneous);
        EXPECT_EQ(manager.alphaTestUsable, c.alphaTestUsable);
        EXPECT_EQ(manager.alphaModulateValid, c.modulateValid);
        EXPECT_EQ(manager.loadProjection, c.loadProjection);
        for (const std::string& line : c.present)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
        for (const std::string& line : c.absent)
            EXPECT_EQ(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
}

// No device is opened in this test. Setup must still clear lighting but return before it touches
// the capability fields, which the untouched 7 shows.
TEST_F(RenderStateTest, SetupWithoutDeviceOnlyClearsLighting) {
    manager.lighting = 1;
    manager.simultaneousTextures = 7;
    manager.Setup();
    EXPECT_EQ(manager.lighting, 0);
    EXPECT_EQ(manager.simultaneousTextures, 7);
}

// The hook goes in after Open, because Open itself creates textures and runs a first Setup that
// must succeed. Open also clears the record, so the lines read later belong to the failing second
// Setup alone.
TEST_F(RenderStateTest, SetupLeavesByTheSurfaceErrorWhenTheProbeTextureCannotBeMade) {
    Open();
    platform::DisplayConfiguration().createSurfaceHook = [](const platform::SurfaceDesc&) {
        return platform::ErrOutOfMemory;
    };
    EXPECT_THROW(manager.Setup(), CException);
    // The hook sits in the shared display configuration, so it is taken out as soon as the failing
    // call is done.
    platform::DisplayConfiguration().createSurfaceHook = nullptr;
    // The states before the probe were sent.
    const Lines lines = Calls();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ALPHAREF=127"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "validate"), lines.end());
}

// One call of SetFaceRenderState with everything it must leave behind: the return value, the
// calls, the batch's constant colour and the state bits. In result, 1 means draw at once and 2
// means the face is put off to a deferred run. In stateBits, 1 is blending, 2 the equal depth test
// and 8 the alpha test, so 3 is a blended layer at equal depth.
struct FaceCase {
    const char* name;
    std::function<void(RenderStateTest&, Material&, Material&)> prepare; // material, texture material
    bool withMaterial;
    bool withTextureMaterial;
    uint32_t drawWord;
    int result;
    Lines calls; // after the two lines every group starts with
    uint32_t constantColour;
    uint8_t useConstantColour;
    uint8_t useConstantAlpha;
    uint32_t stateBits;
};

// The letters in the case names group the faces by kind: E has no layer in use, A is an additive
// colour, B an additive layer, C a multiply layer and D a second texture. Deferring cases matter
// most for how early the call returns: a translucent E face sends nothing more but has its
// constant colour set, while B and D under a translucent material leave the batch untouched as
// well.
TEST_F(RenderStateTest, EveryFaceKindSendsItsExactStates) {
    const FaceCase cases[] = {
        {"E without material", {}, false, false, 0, 1,
         Join({{"texture0=none"}, Colour(0, "TEXTURE", "SELECTARG2", "DIFFUSE")}), 0x00204060, 1, 0, 0},
        {"E untextured", {}, true, false, 0, 1,
         Join({{"texture0=none"}, Colour(0, "TEXTURE", "SELECTARG2", "DIFFUSE")}), 0xFFFF7F00, 1, 0, 0},
        {"E textured", [](RenderStateTest& t, Material& m, Material&) { m.texture = t.wall; }, true, false, 0, 1,
         Join({Bind(0, "wall"), Colour(0, "TEXTURE", "MODULATE", "DIFFUSE")}), 0xFFFF7F00, 1, 0, 0},
        {"E textured, additive draw word",
         [](RenderStateTest& t, Material& m, Material&) { m.texture = t.wall; }, true, false, 2, 1,
         Join({Bind(0, "wall"), Blend("ONE", "ONE"), Colour(0, "TEXTURE", "MODULATE", "DIFFUSE")}), 0, 0, 0, 1},
        {"E alpha texture defers",
         [](RenderStateTest& t, Material& m, Material&) { m.texture = t.glass; }, true, false, 0, 2,
         Bind(0, "glass"), 0xFFFF7F00, 1, 0, 0},
        {"E alpha texture with alpha test and clamp",
         [](RenderStateTest& t, Material& m, Material&) {
             // MF_OPACITY turns an alpha texture from deferred into drawn at once: the alpha test
             // decides per texel, so no sorting run is needed. The material's own reference of 100
             // replaces the 127 set by ResetStates.
             m.texture = t.glass;
             m.flags = MF_OPACITY | MF_CLAMP;
             m.alphaRef = 100;
         },
         true, false, 0, 1,
         Join({Bind(0, "glass", "CLAMP"), {"ALPHATESTENABLE=1", "ALPHAREF=100"},
               Colour(0, "TEXTURE", "MODULATE", "DIFFUSE")}),
         0xFFFF7F00, 1, 0, 8},
        {"E alpha texture only for the alpha test",
         [](RenderStateTest& t, Material& m, Material&) {
             // With this flag the texture's alpha neither defers the face nor switches the test
             // on, so the calls equal those of an opaque texture.
             m.texture = t.glass;
             m.flags = MF_ALPHA_TEST_ONLY;
         },
         true, false, 0, 1, Join({Bind(0, "glass"), Colour(0, "TEXTURE", "MODULATE", "DIFFUSE")}), 0xFFFF7F00, 1, 0,
         0},
        {"E translucent defers", [](RenderStateTest&, Material& m, Material&) { m.diffuse.a = 0.999f; }, true, false,
         0, 2, {}, 0xFEFF7F00, 1, 0, 0},
        {"E keeps vertex colours",
         [](RenderStateTest& t, Material& m, Material&) {
             // The constant colour is not even written, so it keeps the 0 set by the loop and the
             // vertices supply the colour.
             m.texture = t.wall;
             m.flags = MF_KEEP_VERTEX_COLOURS;
         },
         true, false, 0, 1, Join({Bind(0, "wall"), Colour(0, "TEXTURE", "MODULATE", "DIFFUSE")}), 0, 0, 0, 0},
        {"A additive colour",
         [](RenderStateTest& t, Material& m, Material&) {
             // The packed colour 0x7FFF7F00 is written to the batch, yet both use flags stay 0, so
             // it is not applied to the vertices. The equal depth test limits the additive pass to
             // pixels where the same surface was drawn before.
             m.texture = t.wall;
             m.flags = MF_ADDITIVE_COLOUR;
             m.diffuse.a = 0.5f;  // not consulted
         },
         true, false, 0, 1,
         Join({Bind(0, "wall"), Colour(0, "TEXTURE", "SELECTARG2", "DIFFUSE"), Blend("ONE", "ONE"),
               {"ZFUNC=EQUAL"}}),
         0x7FFF7F00, 0, 0, 3},
        {"B additive layer",
         [](RenderStateTest& t, Material& m, Material& tm) {
             // The alpha comes from the material and the colour from the texture material:
             // layerAlpha 0.5 gives 7F and (0, 1, 1) gives 00FFFF, together 0x7F00FFFF. Since the
             // blend uses SRCALPHA, that alpha scales how much the layer adds.
             m.layerAlpha = 0.5f;
             tm = Mat(MF_ADDITIVE_LAYER, 1.0f, 0.0f, 1.0f, 1.0f);
             tm.texture = t.layer;
         },
         true, true, 0, 1,
         Join({Bind(0, "layer"), Alpha(0, "TEXTURE", "SELECTARG2", "DIFFUSE"),
               Colour(0, "TEXTURE", "SELECTARG1", "DIFFUSE"), Blend("SRCALPHA", "ONE"), {"ZFUNC=EQUAL"}}),
         0x7F00FFFF, 1, 1, 3},
        {"B additive layer without material",
         [](RenderStateTest& t, Material&, Material& tm) {
             // Without a material there is no layerAlpha, so the texture material's own diffuse
             // alpha steps in: 0.25 * 255 = 63.75, cut down to 3F.
             tm = Mat(MF_ADDITIVE_LAYER, 0.25f, 0.0f, 1.0f, 1.0f);
             tm.texture = t.layer;
         },
         false, true, 0, 1,
         Join({Bind(0, "layer"), Alpha(0, "TEXTURE", "SELECTARG2", "DIFFUSE"),
               Colour(0, "TEXTURE", "SELECTARG1", "DIFFUSE"), Blend("SRCALPHA", "ONE"), {"ZFUNC=EQUAL"}}),
         0x3F00FFFF, 1, 1, 3},
        {"B under a translucent material defers",
         [](RenderStateTest& t, Material& m, Material& tm) {
             // The layer is drawn over its base at equal depth, and a translucent base is itself
             // deferred, so the layer has to wait with it. The call returns before it sends a
             // layer state or writes a colour.
             m.diffuse.a = 0.5f;
             tm = Mat(MF_ADDITIVE_LAYER);
             tm.texture = t.layer;
         },
         true, true, 0, 2, {}, 0, 0, 0, 0},
        {"C multiply layer never defers",
         [](RenderStateTest& t, Material& m, Material& tm) {
             // The blend ZERO, SRCCOLOR multiplies what is already on the screen by the layer. The
             // constant colour is the texture material's white, so the material's alpha of 0.5
             // leaves no trace here.
             m.diffuse.a = 0.5f;
             tm = Mat(MF_MULTIPLY_LAYER | MF_CLAMP, 1.0f, 1.0f, 1.0f, 1.0f);
             tm.texture = t.layer;
         },
         true, true, 0, 1,
         Join({{"ZFUNC=EQUAL"}, Blend("ZERO", "SRCCOLOR"), Colour(0, "TEXTURE", "SELECTARG1", "DIFFUSE"),
               Bind(0, "layer", "CLAMP")}),
         0xFFFFFFFF, 1, 0, 3},
        {"D second texture",
         [](RenderStateTest& t, Material& m, Material& tm) {
             // Both textures go out in one pass: the light texture on stage 1 is multiplied with
             // the result of stage 0, which passes the wall texture on. Stage 1 is set up before
             // stage 0, and nothing is blended, so stateBits stays 0.
             m.texture = t.wall;
             tm = Mat(MF_SECOND_TEXTURE);
             tm.texture = t.light;
         },
         true, true, 0, 1,
         Join({Bind(1, "light"), Colour(1, "TEXTURE", "MODULATE", "CURRENT"), Alpha(1, "TEXTURE", "MODULATE", "CURRENT"),
               Alpha(0, "TEXTURE", "SELECTARG1", "DIFFUSE"), Bind(0, "wall"),
               Colour(0, "TEXTURE", "SELECTARG1", "DIFFUSE")}),
         0xFFFF7F00, 1, 0, 0},
        {"D without material takes two false colours",
         [](RenderStateTest& t, Material&, Material& tm) {
             // Stage 1 is set up as with a material, but stage 0 has no texture and takes the
             // diffuse colour, which carries the false colour.
             tm = Mat(MF_SECOND_TEXTURE);
             tm.texture = t.light;
         },
         false, true, 0, 1,
         Join({Bind(1, "light"), Colour(1, "TEXTURE", "MODULATE", "CURRENT"), Alpha(1, "TEXTURE", "MODULATE", "CURRENT"),
               Alpha(0, "TEXTURE", "SELECTARG1", "DIFFUSE"), {"texture0=none"},
               Colour(0, "TEXTURE", "SELECTARG2", "DIFFUSE")}),
         0x00204060, 1, 0, 0},
        {"D textured material with an alpha texture defers",
         [](RenderStateTest& t, Material& m, Material& tm) {
             // The deferral is found only after both textures are bound, so those calls are
             // expected, and just the final colour operation of stage 0 is missing.
             m.texture = t.glass;
             tm = Mat(MF_SECOND_TEXTURE);
             tm.texture = t.light;
         },
         true, true, 0, 2,
         Join({Bind(1, "light"), Colour(1, "TEXTURE", "MODULATE", "CURRENT"), Alpha(1, "TEXTURE", "MODULATE", "CURRENT"),
               Alpha(0, "TEXTURE", "SELECTARG1", "DIFFUSE"), Bind(0, "glass")}),
         0xFFFF7F00, 1, 0, 0},
        {"D under a translucent material defers",
         [](RenderStateTest& t, Material& m, Material& tm) {
             // Unlike the alpha texture above, a translucent diffuse colour is noticed first,
             // before stage 1 is touched.
             m.diffuse.a = 0.5f;
             tm = Mat(MF_SECOND_TEXTURE);
             tm.texture = t.light;
         },
         true, true, 0, 2, {}, 0, 0, 0, 0},
        {"texture material of no layer kind is not used",
         [](RenderStateTest& t, Material&, Material& tm) {
             // MF_CLAMP names none of the layer kinds, so the calls must match the untextured E
             // face and the light texture must not appear.
             tm = Mat(MF_CLAMP);
             tm.texture = t.light;
         },
         true, true, 0, 1, Join({{"texture0=none"}, Colour(0, "TEXTURE", "SELECTARG2", "DIFFUSE")}), 0xFFFF7F00, 1,
         0, 0},
    };
    Open();
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts falseColour back to 0, so a case without material gets the same first false colour
        // wherever it stands in the table. It does not clear stateBits; SetFaceRenderState starts
        // those afresh itself.
        manager.ResetStates();
        // The additive draw word leaves lighting on, which would keep the constant colour of the
        // following rows from being used.
        manager.SetMode(false);
        // Zeroing the batch by hand lets a row that expects 0 prove that the call did not write
        // the field.
        batch.constantColour.argb = 0;
        batch.constantAlpha = 0;
        batch.useConstantColour = 0;
        batch.useConstantAlpha = 0;
        Device().ClearCalls();
        Material m = Mat(0);
        Material tm;
        if (c.prepare) c.prepare(*this, m, tm);
        const int result = manager.SetFaceRenderState(batch, c.withMaterial ? &m : nullptr,
                                                      c.withTextureMaterial ? &tm : nullptr, c.drawWord);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Calls(), Join({FACE_START, c.calls}));
        EXPECT_EQ(batch.constantColour.argb, c.constantColour) << std::hex << batch.constantColour.argb;
        // The constant alpha stays in the top byte of a 32-bit word. For 0x7FFF7F00 it is
        // 0x7F000000, not 0x7F.
        EXPECT_EQ(batch.constantAlpha, c.constantColour & 0xFF000000u);
        EXPECT_EQ(batch.useConstantColour, c.useConstantColour);
        EXPECT_EQ(batch.useConstantAlpha, c.useConstantAlpha);
        EXPECT_EQ(manager.stateBits, c.stateBits);
    }
}

// Without a usable comparison the opacity material is still drawn at once, just without the test,
// and its texture alpha does not make it defer. The deferred path does not consult that capability
// and switches the test on regardless.
TEST_F(RenderStateTest, ImmediateAlphaTestNeedsAUsableComparison) {
    Open([](platform::DisplayConfig& c) { c.devices[0].hardware.triCaps.alphaCmpCaps = 0; });
    Material m = Mat(MF_OPACITY);
    m.texture = glass;
    EXPECT_EQ(manager.SetFaceRenderState(batch, &m, nullptr, 0), DRAW_NOW);
    EXPECT_EQ(StateCalls(),
              Join({FACE_START, Bind(0, "glass"), Colour(0, "TEXTURE", "MODULATE", "DIFFUSE")}));
    EXPECT_EQ(manager.stateBits, 0u);
    // The deferred state still switches the test on.
    m.diffuse.a = 0.5f;
    manager.SetDeferredFaceState(batch, &m, nullptr, 0);
    const Lines lines = StateCalls();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ALPHATESTENABLE=1"), lines.end());
    EXPECT_EQ(manager.stateBits, STATE_BLEND_ON | STATE_ALPHA_TEST_ON);
}

// A face without material gets a made-up colour that moves on with every use. With lighting off
// each call moves it by 0x00204060, with lighting on by 0x00102030.
TEST_F(RenderStateTest, FalseColoursAdvancePerUseAndWrap) {
    Open();
    manager.ResetStates();
    manager.SetFaceRenderState(batch, nullptr, nullptr, 0);
    EXPECT_EQ(batch.constantColour.argb, 0x00204060u);
    manager.SetFaceRenderState(batch, nullptr, nullptr, 0);
    EXPECT_EQ(batch.constantColour.argb, 0x004080C0u);
    manager.ResetStates();
    manager.SetMode(true);
    manager.SetFaceRenderState(batch, nullptr, nullptr, 0);
    EXPECT_EQ(batch.constantColour.argb, 0x00102030u);
    manager.SetFaceRenderState(batch, nullptr, nullptr, 0);
    EXPECT_EQ(batch.constantColour.argb, 0x00204060u);
    // Adding 0x00102030 to 0xFFFFFFF0 overflows 32 bits and leaves 0x00102020. The wrap is
    // accepted and the top byte comes out as 0.
    manager.falseColour = 0xFFFFFFF0u;
    manager.SetFaceRenderState(batch, nullptr, nullptr, 0);
    EXPECT_EQ(batch.constantColour.argb, 0x00102020u);
    EXPECT_EQ(batch.constantAlpha, 0u);
}

// The draw word 2 switches lighting on as a side effect, and a later call with draw word 0 does
// not undo it. Until SetMode is called, the vertices therefore keep their own colours and the
// constant colour is not used.
TEST_F(RenderStateTest, AdditiveDrawWordLeavesLightingOnUntilTheNextMode) {
    Open();
    Material m = Mat(0);
    manager.SetFaceRenderState(batch, &m, nullptr, 2);
    EXPECT_EQ(manager.lighting, 1);
    manager.SetFaceRenderState(batch, &m, nullptr, 0);
    EXPECT_EQ(manager.lighting, 1);
    EXPECT_EQ(batch.useConstantColour, 0);
    manager.SetMode(false);
    manager.SetFaceRenderState(batch, &m, nullptr, 0);
    EXPECT_EQ(batch.useConstantColour, 1);
}

TEST_F(RenderStateTest, EndFaceGroupUndoesWhatTheGroupSwitchedOn) {
    Open();
    Material m = Mat(MF_OPACITY);
    m.texture = glass;
    manager.SetFaceRenderState(batch, &m, nullptr, 2); // alpha test and an additive blend
    // Set by hand so that a single group has all three undoable states recorded and one ending
    // shows their full order.
    manager.stateBits |= STATE_Z_EQUAL;
    Device().ClearCalls();
    const Lines ending = {"ALPHABLENDENABLE=0", "ALPHATESTENABLE=0", "ZFUNC=LESSEQUAL",
                          "stage1.COLOROP=DISABLE", "stage1.ALPHAOP=DISABLE"};
    // Both materials are null, so what gets undone comes from stateBits alone. Stage 1 is switched
    // off as well, although this group did not use it.
    manager.EndFaceGroup(batch, nullptr, nullptr);
    EXPECT_EQ(Calls(), ending);
    // Not cleared: a second call undoes the same states again.
    manager.EndFaceGroup(batch, nullptr, nullptr);
    EXPECT_EQ(Calls(), ending);

    // A 2D layer's own blend pair is recorded and switched off by the ending.
    Material sprite = Mat(MF_KEEP_VERTEX_COLOURS | MF_OPACITY | MF_ADDITIVE);
    // The wall texture has no alpha, so MF_OPACITY does not switch the test on and the ending has
    // no ALPHATESTENABLE line. The bits of the previous group are gone too, which shows that
    // SetFaceRenderState begins with fresh ones.
    sprite.texture = wall;
    manager.SetFaceRenderState(batch, &sprite, nullptr, 0);
    manager.EnableBlend(true, platform::BlendFactor::SrcAlpha, platform::BlendFactor::InvSrcAlpha);
    Device().ClearCalls();
    manager.EndFaceGroup(batch, &sprite, nullptr);
    EXPECT_EQ(Calls(), (Lines{"ALPHABLENDENABLE=0", "stage1.COLOROP=DISABLE", "stage1.ALPHAOP=DISABLE"}));
}

// With one texture stage the ending must not send its two stage 1 lines, and a group that switched
// nothing on then ends without a single call.
TEST_F(RenderStateTest, SingleTextureDeviceLeavesStageOneAlone) {
    Open([](platform::DisplayConfig& c) { c.devices[0].hardware.maxSimultaneousTextures = 1; });
    manager.SetFaceRenderState(batch, nullptr, nullptr, 0);
    Device().ClearCalls();
    manager.EndFaceGroup(batch, nullptr, nullptr);
    EXPECT_TRUE(Calls().empty());
    // A deferred opaque material under a second texture draws its own texture at equal depth.
    Material m = Mat(0);
    m.texture = wall;
    Material tm = Mat(MF_SECOND_TEXTURE);
    tm.texture = light;
    // A second texture cannot share the pass here, so even an opaque material gets blending with
    // the equal depth test, and the constant alpha is used along with the constant colour.
    manager.SetDeferredFaceState(batch, &m, &tm, 0);
    EXPECT_EQ(Calls(), Join({{"ZFUNC=EQUAL"},
                             Blend("SRCALPHA", "INVSRCALPHA"),
                             Alpha(0, "TEXTURE", "SELECTARG2", "DIFFUSE"),
                             Colour(0, "TEXTURE", "SELECTARG1", "DIFFUSE"),
                             Bind(0, "wall")}));
    EXPECT_EQ(manager.stateBits, STATE_Z_EQUAL | STATE_BLEND_ON);
    EXPECT_EQ(batch.useConstantColour, 1);
    EXPECT_EQ(batch.useConstantAlpha, 1);
}

// The deferred counterpart of FaceCase. It has no result, because a deferred run is the last stop
// for a face and cannot put it off again.
struct DeferredCase {
    const char* name;
    std::function<void(RenderStateTest&, Material&, Material&)> prepare;
    bool withMaterial;
    bool withTextureMaterial;
    uint32_t drawWord;
    Lines calls;
    uint32_t constantColour;
    uint8_t useConstantColour;
    uint8_t useConstantAlpha;
    uint32_t stateBits;
};

// The base material has an alpha of 0.5, so 0x7FFF7F00 is the usual constant colour. The additive
// draw word and MF_ADDITIVE pick the same blend pair, but only the flag also turns depth writes
// off. MF_MULTIPLY beats MF_ADDITIVE completely: its row has neither the additive pair nor the
// ZWRITEENABLE line.
TEST_F(RenderStateTest, DeferredRunsChooseBlendAlphaAndColour) {
    // The closing calls of a material without texture. The alpha is taken from the diffuse colour
    // alone, while the colour operation stays MODULATE although no texture is bound.
    const Lines untexturedTail = Join({Alpha(0, "TEXTURE", "SELECTARG2", "DIFFUSE"),
                                       Colour(0, "TEXTURE", "MODULATE", "DIFFUSE"), Bind(0, "none")});
    const DeferredCase cases[] = {
        {"default", {}, true, false, 0, Join({Blend("SRCALPHA", "INVSRCALPHA"), untexturedTail}), 0x7FFF7F00, 1, 1, 1},
        {"additive draw word", {}, true, false, 2, Join({Blend("SRCALPHA", "ONE"), untexturedTail}), 0x7FFF7F00, 1, 1,
         1},
        {"additive flag", [](RenderStateTest&, Material& m, Material&) { m.flags = MF_ADDITIVE; }, true, false, 0,
         Join({{"ZWRITEENABLE=0"}, Blend("SRCALPHA", "ONE"), untexturedTail}), 0x7FFF7F00, 1, 1, 1},
        {"additive wins over premultiplied", [](RenderStateTest&, Material& m, Material&) { m.flags = MF_SUBSTRACTIVE | MF_ADDITIVE; },
         true, false, 0, Join({{"ZWRITEENABLE=0"}, Blend("SRCALPHA", "ONE"), untexturedTail}), 0x7FFF7F00, 1, 1, 1},
        {"subtractive", [](RenderStateTest&, Material& m, Material&) { m.flags = MF_SUBSTRACTIVE; }, true, false, 0,
         Join({Blend("ONE", "INVSRCALPHA"), untexturedTail}), 0x7FFF7F00, 1, 1, 1},
        {"multiply wins", [](RenderStateTest&, Material& m, Material&) { m.flags = MF_MULTIPLY | MF_ADDITIVE; }, true,
         false, 0, Join({Blend("DESTCOLOR", "ZERO"), untexturedTail}), 0x7FFF7F00, 1, 1, 1},
        {"alpha texture", [](RenderStateTest& t, Material& m, Material&) { m.texture = t.glass; }, true, false, 0,
         Join({Blend("SRCALPHA", "INVSRCALPHA"), Alpha(0, "TEXTURE", "MODULATE", "DIFFUSE"),
               Colour(0, "TEXTURE", "MODULATE", "DIFFUSE"), Bind(0, "glass")}),
         0x7FFF7F00, 1, 1, 1},
        {"alpha test with the draw word's reference",
         [](RenderStateTest& t, Material& m, Material&) {
             // The top byte of the draw word carries an alpha reference: 0x40000000 holds 0x40,
             // which is 64, and this wins over the material's 90.
             m.texture = t.glass;
             m.flags = MF_OPACITY;
             m.alphaRef = 90;
         },
         true, false, 0x40000000,
         Join({Blend("SRCALPHA", "INVSRCALPHA"), Alpha(0, "TEXTURE", "MODULATE", "DIFFUSE"),
               {"ALPHATESTENABLE=1", "ALPHAREF=64"}, Colour(0, "TEXTURE", "MODULATE", "DIFFUSE"), Bind(0, "glass")}),
         0x7FFF7F00, 1, 1, 9},
        {"alpha test with the material's reference",
         [](RenderStateTest& t, Material& m, Material&) {
             // With a zero top byte in the draw word the material's own reference of 90 is used.
             m.texture = t.glass;
             m.flags = MF_OPACITY;
             m.alphaRef = 90;
         },
         true, false, 0,
         Join({Blend("SRCALPHA", "INVSRCALPHA"), Alpha(0, "TEXTURE", "MODULATE", "DIFFUSE"),
               {"ALPHATESTENABLE=1", "ALPHAREF=90"}, Colour(0, "TEXTURE", "MODULATE", "DIFFUSE"), Bind(0, "glass")}),
         0x7FFF7F00, 1, 1, 9},
        {"alpha test flag without texture alpha",
         [](RenderStateTest& t, Material& m, Material&) {
             // The flag alone is not enough. The wall texture has no alpha, so neither the test
             // nor an alpha operation is sent.
             m.texture = t.wall;
             m.flags = MF_OPACITY;
         },
         true, false, 0,
         Join({Blend("SRCALPHA", "INVSRCALPHA"), Colour(0, "TEXTURE", "MODULATE", "DIFFUSE"), Bind(0, "wall")}),
         0x7FFF7F00, 1, 1, 1},
        {"keeps vertex colours", [](RenderStateTest&, Material& m, Material&) { m.flags = MF_KEEP_VERTEX_COLOURS; },
         true, false, 0, Join({Blend("SRCALPHA", "INVSRCALPHA"), untexturedTail}), 0, 0, 0, 1},
        {"no material", {}, false, false, 0, {"stage0.COLOROP=SELECTARG2"}, 0x00102030, 1, 0, 0},
        {"additive layer",
         [](RenderStateTest& t, Material& m, Material& tm) {
             // This matches the immediate additive layer call for call. layerAlpha 1.0 gives FF
             // and the texture material's red gives FF0000.
             m.layerAlpha = 1.0f;
             tm = Mat(MF_ADDITIVE_LAYER, 1.0f, 1.0f, 0.0f, 0.0f);
             tm.texture = t.layer;
         },
         true, true, 0,
         Join({Bind(0, "layer"), Alpha(0, "TEXTURE", "SELECTARG2", "DIFFUSE"),
               Colour(0, "TEXTURE", "SELECTARG1", "DIFFUSE"), Blend("SRCALPHA", "ONE"), {"ZFUNC=EQUAL"}}),
         0xFFFF0000, 1, 1, 3},
        {"second texture under a translucent material",
         [](RenderStateTest& t, Material& m, Material& tm) {
             // The light texture is not bound at all under a translucent material; only the wall
             // texture is drawn. The packed colour is written, but just its alpha is put to use.
             m.texture = t.wall;
             tm = Mat(MF_SECOND_TEXTURE);
             tm.texture = t.light;
         },
         true, true, 0,
         Join({Alpha(0, "TEXTURE", "MODULATE", "DIFFUSE"), Blend("SRCALPHA", "INVSRCALPHA"),
               Alpha(0, "TEXTURE", "SELECTARG2", "DIFFUSE"), Colour(0, "TEXTURE", "MODULATE", "DIFFUSE"),
               Bind(0, "wall")}),
         0x7FFF7F00, 0, 1, 1},
        {"second texture, two stages",
         [](RenderStateTest& t, Material& m, Material& tm) {
             // Raising the alpha to 1.0 is what selects the two-stage path, where the light
             // texture goes on stage 1. Here the constant colour is used and the constant alpha is
             // not, the reverse of the row before.
             m.texture = t.wall;
             m.diffuse.a = 1.0f;
             tm = Mat(MF_SECOND_TEXTURE);
             tm.texture = t.light;
         },
         true, true, 0,
         Join({Colour(1, "TEXTURE", "MODULATE", "DIFFUSE"), Bind(1, "light"), Alpha(0, "TEXTURE", "SELECTARG1", "DIFFUSE"),
               Alpha(1, "TEXTURE", "SELECTARG2", "CURRENT"), Blend("SRCALPHA", "INVSRCALPHA"),
               Alpha(0, "TEXTURE", "SELECTARG2", "DIFFUSE"), Colour(0, "TEXTURE", "SELECTARG1", "DIFFUSE"),
               Bind(0, "wall")}),
         0xFFFF7F00, 1, 0, 1},
        {"second texture without material",
         [](RenderStateTest& t, Material&, Material& tm) {
             // No blend is switched on, so stateBits is 0. The false colour is taken twice in the
             // one call, 2 * 0x00102030 = 0x00204060, against once in the plain row without
             // material.
             tm = Mat(MF_SECOND_TEXTURE);
             tm.texture = t.light;
         },
         false, true, 0, Join({Alpha(0, "TEXTURE", "MODULATE", "DIFFUSE"), {"stage0.COLOROP=SELECTARG2"}}),
         0x00204060, 1, 1, 0},
    };
    Open();
    for (const DeferredCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The same preparation as in the face table: the false colour restarts, lighting goes off
        // and the batch is zeroed, so no row depends on the one before it.
        manager.ResetStates();
        manager.SetMode(false);
        batch.constantColour.argb = 0;
        batch.constantAlpha = 0;
        batch.useConstantColour = 0;
        batch.useConstantAlpha = 0;
        Device().ClearCalls();
        Material m = Mat(0, 0.5f);
        Material tm;
        if (c.prepare) c.prepare(*this, m, tm);
        manager.SetDeferredFaceState(batch, c.withMaterial ? &m : nullptr,
                                     c.withTextureMaterial ? &tm : nullptr, c.drawWord);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(batch.constantColour.argb, c.constantColour) << std::hex << batch.constantColour.argb;
        EXPECT_EQ(batch.constantAlpha, c.constantColour & 0xFF000000u);
        EXPECT_EQ(batch.useConstantColour, c.useConstantColour);
        EXPECT_EQ(batch.useConstantAlpha, c.useConstantAlpha);
        EXPECT_EQ(manager.stateBits, c.stateBits);
    }
}

// When the device refused to validate the MODULATE alpha operation, a texture with alpha falls
// back to SELECTARG1, so the texture's alpha is used without multiplying it by the diffuse alpha.
TEST_F(RenderStateTest, DeferredAlphaWithoutValidatedModulateTakesTheTextureAlone) {
    Open([](platform::DisplayConfig& c) { c.validateDeviceResult = platform::ErrGeneric; });
    Material m = Mat(0, 0.5f);
    m.texture = glass;
    manager.SetMode(true);
    manager.SetDeferredFaceState(batch, &m, nullptr, 0);
    EXPECT_EQ(Calls(), Join({Blend("SRCALPHA", "INVSRCALPHA"), Alpha(0, "TEXTURE", "SELECTARG1", "DIFFUSE"),
                             Colour(0, "TEXTURE", "MODULATE", "DIFFUSE"), Bind(0, "glass")}));
    EXPECT_EQ(batch.useConstantColour, 0); // lit: the vertices keep their colours, the alpha is stamped
    EXPECT_EQ(batch.useConstantAlpha, 1);
    // Depth writes are switched back on without regard to whether the group turned them off; this
    // group did not. That keeps a deferred group from leaving ZWRITEENABLE=0 to the next one.
    manager.EndDeferredGroup(batch, &m, nullptr);
    EXPECT_EQ(Calls(), (Lines{"ZWRITEENABLE=1", "ALPHABLENDENABLE=0", "stage1.COLOROP=DISABLE",
                              "stage1.ALPHAOP=DISABLE"}));
}

TEST_F(RenderStateTest, SmallOperationsSendTheirStates) {
    Open();
    manager.falseColour = 0x1234;
    manager.stateBits = 8;
    manager.ResetStates();
    EXPECT_EQ(Calls(), (Lines{"ALPHABLENDENABLE=0", "ALPHATESTENABLE=0", "ALPHAREF=127", "ZWRITEENABLE=1"}));
    EXPECT_EQ(manager.falseColour, 0u);
    // ResetStates restarts the false colour but keeps the state bits, so a group still open can be
    // ended properly afterwards.
    EXPECT_EQ(manager.stateBits, 8u);

    manager.SetFog(true, 0xFF405060, 0.995f, 1.0f);
    uint32_t startBits, endBits;
    const float start = 0.995f, end = 1.0f;
    // The device takes its fog range as 32-bit words, so the floats travel as their bit patterns.
    // The copy with memcpy reads those bits without converting the number.
    std::memcpy(&startBits, &start, 4);
    std::memcpy(&endBits, &end, 4);
    EXPECT_EQ(Calls(), (Lines{"FOGENABLE=1", "FOGCOLOR=FF405060", "light4=3",
                              "light5=" + std::to_string(startBits), "light6=" + std::to_string(endBits)}));
    // Switching fog off sends the enable line only; the colour and the range passed along are
    // ignored.
    manager.SetFog(false, 0xFF405060, 0.0f, 1.0f);
    EXPECT_EQ(Calls(), (Lines{"FOGENABLE=0"}));

    // The blend factors are likewise left out when blending is switched off.
    manager.EnableBlend(false, platform::BlendFactor::One, platform::BlendFactor::One);
    EXPECT_EQ(Calls(), (Lines{"ALPHABLENDENABLE=0"}));
    // With no material at all there is no address mode to take, so only the texture line is sent.
    // A material without a texture, as below, still sends its clamp setting.
    manager.BindTexture(1, nullptr);
    EXPECT_EQ(Calls(), (Lines{"texture1=none"}));
    Material untextured = Mat(MF_CLAMP);
    manager.BindTexture(0, &untextured);
    EXPECT_EQ(Calls(), Bind(0, "none", "CLAMP"));
    TextureRecord unloaded; // no texture interface yet
    // A record whose texture interface is still null must bind as "none", the same as a material
    // without any record.
    untextured.texture = &unloaded;
    manager.BindTexture(0, &untextured);
    EXPECT_EQ(Calls(), Bind(0, "none", "CLAMP"));
    manager.ResetStage(1);
    EXPECT_EQ(Calls(), Join({Colour(1, "TEXTURE", "DISABLE", "DIFFUSE"),
                             Alpha(1, "TEXTURE", "DISABLE", "DIFFUSE"),
                             {"stage1.MAGFILTER=LINEAR", "stage1.MINFILTER=LINEAR"}}));
    manager.SetSpecular(true);
    EXPECT_EQ(Calls(), (Lines{"SPECULARENABLE=1"}));
    EXPECT_EQ(manager.specular, 1);
    manager.BeginFrame();
    EXPECT_TRUE(Calls().empty());
}

// Runs the camera once on an ordinary device, where nothing may change, and once on a device whose
// vendor makes Setup set loadProjection.
TEST_F(RenderStateTest, CameraProjectionLoadsOnlyForTheVendor) {
    CCamera camera;
    ClipRect view;
    camera.SetViewport(view.Set(2, 4, 21, 27));
    camera.SetCentre(12.0f, 16.0f);
    camera.SetNear(2.0f);
    camera.SetFar(100.0f);

    Open();
    manager.LoadCameraProjection(camera);
    EXPECT_TRUE(Calls().empty());
    // The camera's viewport starts at x = 2, so any other value shows that not even the viewport
    // was touched.
    EXPECT_NE(DirectXRegistry.viewport->Desc().x, 2u);

    CloseDevice();
    platform::ResetDisplayConfiguration();
    platform::DisplayConfiguration().recordDeviceCalls = true;
    // The first device was opened with the default configuration, so the drivers have to be
    // enumerated again for the vendor change to take effect.
    DirectXRegistry.driversEnumerated = false;
    Open([](platform::DisplayConfig& c) { c.vendorId = 0x10DE; });
    ASSERT_EQ(manager.loadProjection, 1);
    manager.LoadCameraProjection(camera);
    EXPECT_EQ(Calls(), (Lines{"transform1", "transform2", "transform3"}));
    const platform::ViewportDesc& d = DirectXRegistry.viewport->Desc();
    EXPECT_EQ(d.x, 2u);
    EXPECT_EQ(d.y, 4u);
    // The view rectangle includes both its edges: 21 - 2 + 1 = 20 columns, and 27 - 4 + 1 = 24
    // rows below.
    EXPECT_EQ(d.width, 20u);
    EXPECT_EQ(d.height, 24u);

    platform::Matrix4 projection, world;
    Device().GetTransform(TransformId::Projection, &projection);
    Device().GetTransform(TransformId::World, &world);
    EXPECT_EQ(world.m[0][0], 1.0f);
    EXPECT_EQ(world.m[3][3], 1.0f);
    EXPECT_EQ(world.m[0][1], 0.0f);
    CVector3 p1, p2, s;
    // The expected frustum is worked out independently by taking two opposite corners of the view
    // back to space at the near distance of 2. They give left and top from the first, right and
    // bottom from the second.
    camera.Unproject(p1, s.Set(2.0f, 4.0f, 2.0f));
    camera.Unproject(p2, s.Set(21.0f, 27.0f, 2.0f));
    const float r = p2.x, l = p1.x, t = p1.y, b = p2.y, n = 2.0f, f = 100.0f;
    EXPECT_FLOAT_EQ(projection.m[0][0], 2 * n / (r - l));
    EXPECT_FLOAT_EQ(projection.m[1][1], 2 * n / (t - b));
    EXPECT_FLOAT_EQ(projection.m[2][0], (r + l) / (r - l));
    EXPECT_FLOAT_EQ(projection.m[2][1], (t + b) / (t - b));
    // With n = 2 and f = 100 this is 100/98, and m[3][2] is -200/98. A depth of 2 then maps to 0,
    // and a depth of 100 maps to (10000 - 200) / 98 = 100, which the division by w = 100 turns
    // into 1.
    EXPECT_FLOAT_EQ(projection.m[2][2], f / (f - n));
    // Copies the depth into w, which is what makes the later division a perspective one; m[3][3]
    // must be 0 for the same reason.
    EXPECT_EQ(projection.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(projection.m[3][2], -(n * f) / (f - n));
    EXPECT_EQ(projection.m[3][3], 0.0f);
    EXPECT_EQ(projection.m[0][1], 0.0f);

    // Far not beyond near: the viewport is set, no transform is loaded.
    camera.SetFar(1.5f);
    camera.SetViewport(view.Set(0, 0, 9, 9));
    // The far distance of 1.5 lies in front of the near distance of 2. The new width of 10 shows
    // that the viewport is set before the range is refused.
    manager.LoadCameraProjection(camera);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(DirectXRegistry.viewport->Desc().width, 10u);
}

// The projection is loaded only when far lies beyond near. Equal and reversed distances give the
// result 1 and send no call, while a good range sends the three transforms.
TEST_F(RenderStateTest, OffCentreProjectionRefusesAnUnorderedRange) {
    Open();
    struct Case {
        float n, f;
        platform::Result result;
        size_t calls;
    } cases[] = {{1.0f, 10.0f, platform::ResultOk, 3},
                 {10.0f, 10.0f, 1, 0},
                 {10.0f, 1.0f, 1, 0},
                 {1.0f, std::nanf(""), 1, 0}};
    // The NaN row demands a check that fails for unordered values. A test such as f <= n would be
    // false for NaN and let it through, so the condition has to be phrased as not f > n.
    for (const Case& c : cases) {
        EXPECT_EQ(LoadOffCentreProjection(&Device(), 1.0f, -1.0f, 1.0f, -1.0f, c.n, c.f), c.result)
            << c.n << " " << c.f;
        EXPECT_EQ(Calls().size(), c.calls);
    }
    // Filled entry by entry, so a matrix that starts uninitialised must come out with all sixteen
    // values written.
    platform::Matrix4 identity;
    MakeIdentityMatrix(identity);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(identity.m[i][j], i == j ? 1.0f : 0.0f);
}

} // namespace
} // namespace Zarngen
