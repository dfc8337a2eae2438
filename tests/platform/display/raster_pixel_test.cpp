// One-pixel checks of the pixel pipeline: stages, sampling, fog, alpha test,
// blending, texel decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/display/rasterizer.h"
#include "tests/platform/display/raster_fixture.h"

namespace {

using namespace platform;
using raster_test::AppendFan;
using raster_test::B5;
using raster_test::Canvas;
using raster_test::G5;
using raster_test::R5;
using raster_test::V;

// A 2x2 quad over pixel (0, 0) of a 1x1 target, every vertex with the same
// values, so each attribute is exact at the pixel.
std::vector<RasterVertex> Dot(uint32_t diffuse, float u = 0.5f, float v = 0.5f,
                              uint32_t specular = 0xFFFFFFFFu, float z = 0.5f) {
    // The four corners are the fan order of a square around the pixel. It reaches past pixel 0 on
    // each side, so no outer edge meets the sample point, but the fan's diagonal from the first
    // corner to the third runs straight across it. Additive blending would show a pixel that both
    // triangles drew.
    std::vector<RasterVertex> out;
    AppendFan(out,
              {V(-0.5f, -0.5f, diffuse, u, v, z, 1, specular), V(1.5f, -0.5f, diffuse, u, v, z, 1, specular),
               V(1.5f, 1.5f, diffuse, u, v, z, 1, specular), V(-0.5f, 1.5f, diffuse, u, v, z, 1, specular)});
    return out;
}

// argb holds w * h texels row by row with no padding, so the pitch is w * 4 bytes. The vector dies
// when the function returns, so the texture has to keep decoded texels of its own and not a
// pointer into it.
RasterTexture Texture(int w, int h, std::vector<uint32_t> argb) {
    RasterTexture t;
    t.Decode(argb.data(), w * 4, TexelFormat::A8R8G8B8, w, h);
    return t;
}

// The parameters run first argument, operation, second argument, for colour and then for alpha,
// the same order as the three-element arrays in the case tables. Addressing and filter states are
// left alone, so a test that depends on them sets them itself.
void SetStage(Rasterizer& r, uint32_t stage, uint32_t a1, uint32_t op, uint32_t a2, uint32_t aa1,
              uint32_t aop, uint32_t aa2) {
    r.SetTextureStageState(stage, StageStateId::ColorArg1, a1);
    r.SetTextureStageState(stage, StageStateId::ColorOp, op);
    r.SetTextureStageState(stage, StageStateId::ColorArg2, a2);
    r.SetTextureStageState(stage, StageStateId::AlphaArg1, aa1);
    r.SetTextureStageState(stage, StageStateId::AlphaOp, aop);
    r.SetTextureStageState(stage, StageStateId::AlphaArg2, aa2);
}

// Expects a pixel to be the 8-bit colour cut to 5 bits, within one unit.
void ExpectRgb(uint16_t p, double r, double g, double b, const char* what) {
    // Values are clamped first because callers pass unclamped sums: 200 + 165 = 365 becomes 255
    // and then 31. A fraction is dropped after the division, so 96.4 gives 12.
    auto cut = [](double v) { return static_cast<int>(std::floor(std::clamp(v, 0.0, 255.0) / 8.0)); };
    // One unit of 31 absorbs rounding differences in the pipeline, such as 127 (15) against 128
    // (16). It also hides errors of several 8-bit levels, which is why tests that need an exact
    // value compare the raw pixel with EXPECT_EQ.
    EXPECT_LE(std::abs(R5(p) - cut(r)), 1) << what << " red " << R5(p) << " vs " << r;
    EXPECT_LE(std::abs(G5(p) - cut(g)), 1) << what << " green " << G5(p) << " vs " << g;
    EXPECT_LE(std::abs(B5(p) - cut(b)), 1) << what << " blue " << B5(p) << " vs " << b;
}

// S0 means the texture bound to the stage that uses it, not the texture of stage 0: given to stage
// 1 it reads the second texture. SC at stage 1 is the result of stage 0.
constexpr uint32_t S0 = StageArg::Texture, SD = StageArg::Diffuse, SC = StageArg::Current;

TEST(RasterStages, OperationsAndArguments) {
    // The channels of tex0 and of diffuse differ from one another, so swapped channels show up.
    // tex1 is mid grey and roughly halves whatever it multiplies.
    const uint32_t tex0 = 0x80C04020u, tex1 = 0x40808080u, diffuse = 0xC0FF8040u;
    // With a single texel, sampling gives the same colour at any coordinate, which leaves the
    // stage arithmetic as the thing under test.
    const RasterTexture t0 = Texture(1, 1, {tex0}), t1 = Texture(1, 1, {tex1});
    // Shift 16 picks red, 8 green and 0 blue.
    auto ch = [](uint32_t c, int s) { return static_cast<double>((c >> s) & 0xFF); };
    // A channel of 255 counts as one: tex0 red 192 times tex1 red 128 over 255 is 96.4, which
    // ExpectRgb cuts to 12.
    auto mod = [&](uint32_t a, uint32_t b, int s) { return ch(a, s) * ch(b, s) / 255.0; };
    // c0 and c1 are the colour setup of stages 0 and 1 as first argument, operation, second
    // argument. In the "stage 0 off" row stage 1 is fully set up and has a texture, yet plain
    // diffuse is expected: a disabled stage ends the chain. If stage 1 still ran, red would be 128
    // and not 255.
    struct Case {
        const char* what;
        bool bind0, bind1;
        uint32_t c0[3], c1[3];
        double r, g, b;
    } cases[] = {
        {"texture",
         true,
         false,
         {S0, StageOp::SelectArg1, SD},
         {S0, StageOp::Disable, SC},
         ch(tex0, 16),
         ch(tex0, 8),
         ch(tex0, 0)},
        {"diffuse",
         true,
         false,
         {S0, StageOp::SelectArg2, SD},
         {S0, StageOp::Disable, SC},
         ch(diffuse, 16),
         ch(diffuse, 8),
         ch(diffuse, 0)},
        {"modulate",
         true,
         false,
         {S0, StageOp::Modulate, SD},
         {S0, StageOp::Disable, SC},
         mod(tex0, diffuse, 16),
         mod(tex0, diffuse, 8),
         mod(tex0, diffuse, 0)},
        {"stage 0 off",
         true,
         true,
         {S0, StageOp::Disable, SD},
         {S0, StageOp::Modulate, SC},
         ch(diffuse, 16),
         ch(diffuse, 8),
         ch(diffuse, 0)},
        {"no texture is white",
         false,
         false,
         {S0, StageOp::Modulate, SD},
         {S0, StageOp::Disable, SC},
         ch(diffuse, 16),
         ch(diffuse, 8),
         ch(diffuse, 0)},
        {"current at stage 0 is diffuse",
         true,
         false,
         {SC, StageOp::SelectArg1, S0},
         {S0, StageOp::Disable, SC},
         ch(diffuse, 16),
         ch(diffuse, 8),
         ch(diffuse, 0)},
        {"lightmap",
         true,
         true,
         {S0, StageOp::SelectArg1, SD},
         {S0, StageOp::Modulate, SC},
         mod(tex0, tex1, 16),
         mod(tex0, tex1, 8),
         mod(tex0, tex1, 0)},
        {"second texture times diffuse",
         true,
         true,
         {S0, StageOp::SelectArg1, SD},
         {S0, StageOp::Modulate, SD},
         mod(tex1, diffuse, 16),
         mod(tex1, diffuse, 8),
         mod(tex1, diffuse, 0)},
        {"unbound second texture",
         true,
         false,
         {S0, StageOp::SelectArg1, SD},
         {S0, StageOp::Modulate, SC},
         ch(tex0, 16),
         ch(tex0, 8),
         ch(tex0, 0)},
    };
    for (const Case& k : cases) {
        // A new canvas for each case keeps stage and render states from leaking into the next one.
        Canvas c(1, 1);
        // The rasterizer is given a pointer, so t0 and t1 are declared outside the loop and
        // outlive each canvas.
        c.r.SetTexture(0, k.bind0 ? &t0 : nullptr);
        c.r.SetTexture(1, k.bind1 ? &t1 : nullptr);
        // Alpha gets a plain setup in both stages because blending and alpha test are not turned
        // on here, so it has no effect on the pixel.
        SetStage(c.r, 0, k.c0[0], k.c0[1], k.c0[2], S0, StageOp::SelectArg1, SD);
        SetStage(c.r, 1, k.c1[0], k.c1[1], k.c1[2], S0, StageOp::SelectArg2, SC);
        c.Draw(Dot(diffuse));
        ExpectRgb(c.At(0, 0), k.r, k.g, k.b, k.what);
    }
}

// Alpha shows as colour through (SRCALPHA, ZERO) over a white source.
TEST(RasterStages, AlphaOperations) {
    // White diffuse colour makes the blended result equal to the alpha itself. The three alphas,
    // 128, 64 and 192, are far enough apart to tell which source was used.
    const uint32_t tex0 = 0x80C04020u, tex1 = 0x40808080u, diffuse = 0xC0FFFFFFu;
    const RasterTexture t0 = Texture(1, 1, {tex0}), t1 = Texture(1, 1, {tex1});
    // a0 and a1 are the alpha setup of the two stages in the order first argument, operation,
    // second argument. For "stage 1 modulates current" the expected value is 128 * 64 / 255 =
    // 32.1, which is 4 in five bits.
    struct Case {
        const char* what;
        bool bind0;
        uint32_t a0[3];
        uint32_t a1[3]; // stage 1 alpha; stage 1 colour is CURRENT when enabled
        double alpha;
    } cases[] = {
        {"texture alpha", true, {S0, StageOp::SelectArg1, SD}, {0, 0, 0}, 0x80},
        {"diffuse alpha", true, {S0, StageOp::SelectArg2, SD}, {0, 0, 0}, 0xC0},
        {"modulated", true, {S0, StageOp::Modulate, SD}, {0, 0, 0}, 0x80 * 0xC0 / 255.0},
        {"unbound texture alpha", false, {S0, StageOp::SelectArg1, SD}, {0, 0, 0}, 255},
        {"stage 1 keeps current", true, {S0, StageOp::SelectArg1, SD}, {S0, StageOp::SelectArg2, SC}, 0x80},
        {"stage 1 modulates current",
         true,
         {S0, StageOp::SelectArg1, SD},
         {S0, StageOp::Modulate, SC},
         0x80 * 0x40 / 255.0},
        {"stage 1 alpha off keeps current",
         true,
         {S0, StageOp::SelectArg2, SD},
         {S0, StageOp::Disable, SC},
         0xC0},
    };
    for (const Case& k : cases) {
        Canvas c(1, 1);
        c.r.SetTexture(0, k.bind0 ? &t0 : nullptr);
        // The second texture is bound in each case, even where stage 1 is not set up. Its alpha of
        // 64 would show if it were picked up by mistake.
        c.r.SetTexture(1, &t1);
        SetStage(c.r, 0, S0, StageOp::SelectArg2, SD, k.a0[0], k.a0[1], k.a0[2]);
        // An operation of 0 in the table marks a case that leaves stage 1 as the canvas set it up.
        // Otherwise stage 1 passes the white colour on, so that only alpha can change.
        if (k.a1[1] != 0) SetStage(c.r, 1, S0, StageOp::SelectArg2, SC, k.a1[0], k.a1[1], k.a1[2]);
        // The source is multiplied by its alpha and the target by nothing, so each channel becomes
        // 255 * alpha / 255.
        c.r.SetRenderState(RenderStateId::AlphaBlendEnable, 1);
        c.r.SetRenderState(RenderStateId::SrcBlend, BlendFactor::SrcAlpha);
        c.r.SetRenderState(RenderStateId::DestBlend, BlendFactor::Zero);
        c.Draw(Dot(diffuse));
        ExpectRgb(c.At(0, 0), k.alpha, k.alpha, k.alpha, k.what);
    }
}

TEST(RasterSampling, BilinearWrapClampAndPoint) {
    // 2x2: red, green / blue, white.
    const uint32_t A = 0xFFFF0000u, B = 0xFF00FF00u, C = 0xFF0000FFu, D = 0xFFFFFFFFu;
    // Rows are stored top first, so A and B share the upper row. Texel centres lie at 0.25 and
    // 0.75 on both axes.
    const RasterTexture tex = Texture(2, 2, {A, B, C, D});
    // This is a plain average with equal weights, so a linear case has to sit on a texel centre or
    // exactly half way between centres. A and B together give red 127.5.
    auto mix = [](std::initializer_list<uint32_t> cs, int s) {
        double sum = 0;
        for (uint32_t c : cs)
            sum += (c >> s) & 0xFF;
        return sum / cs.size();
    };
    // With linear filtering the texel position is u * 2 - 0.5. At u = 0 that is -0.5, half way
    // between texel -1 and texel 0: wrapping turns -1 into 1 and mixes A with B, while clamping
    // turns it into 0 and leaves A. Point filtering takes floor(u * 2), so 1.6 gives 3 and wraps
    // to 1. The huge values and NAN check that a coordinate which does not fit an integer still
    // ends on a valid texel.
    struct Case {
        const char* what;
        uint32_t address, filter;
        float u, v;
        // An initializer_list only refers to its array. The array lives as long as cases because
        // the braces in the table create it in place; a list assigned later from a temporary would
        // dangle.
        std::initializer_list<uint32_t> mixOf;
    } cases[] = {
        {"texel centre", TextureAddress::Wrap, TextureFilter::Linear, 0.25f, 0.25f, {A}},
        {"other centre", TextureAddress::Wrap, TextureFilter::Linear, 0.75f, 0.75f, {D}},
        {"middle", TextureAddress::Wrap, TextureFilter::Linear, 0.5f, 0.5f, {A, B, C, D}},
        {"half way in u", TextureAddress::Wrap, TextureFilter::Linear, 0.5f, 0.25f, {A, B}},
        {"wrap at 1.25", TextureAddress::Wrap, TextureFilter::Linear, 1.25f, 0.25f, {A}},
        {"wrap at 1.5", TextureAddress::Wrap, TextureFilter::Linear, 1.5f, 0.25f, {A, B}},
        {"wrap at 0", TextureAddress::Wrap, TextureFilter::Linear, 0.0f, 0.25f, {A, B}},
        {"wrap below 0", TextureAddress::Wrap, TextureFilter::Linear, -0.25f, -0.25f, {D}},
        {"clamp at 1.5", TextureAddress::Clamp, TextureFilter::Linear, 1.5f, 0.25f, {B}},
        {"clamp at 0", TextureAddress::Clamp, TextureFilter::Linear, 0.0f, 0.0f, {A}},
        {"clamp far out", TextureAddress::Clamp, TextureFilter::Linear, -1e9f, 1e9f, {C}},
        {"wrap far out", TextureAddress::Wrap, TextureFilter::Linear, 1e9f + 0.25f, 0.25f, {A}},
        {"not a number", TextureAddress::Wrap, TextureFilter::Linear, NAN, 0.25f, {A}},
        {"point", TextureAddress::Wrap, TextureFilter::Point, 0.6f, 0.1f, {B}},
        {"point wraps", TextureAddress::Wrap, TextureFilter::Point, 1.6f, -0.1f, {D}},
    };
    for (const Case& k : cases) {
        Canvas c(1, 1);
        c.r.SetTexture(0, &tex);
        SetStage(c.r, 0, S0, StageOp::SelectArg1, SD, S0, StageOp::SelectArg1, SD);
        c.r.SetTextureStageState(0, StageStateId::AddressU, k.address);
        c.r.SetTextureStageState(0, StageStateId::AddressV, k.address);
        // Both filters are set, so the result does not depend on whether the quad counts as
        // magnified or minified.
        c.r.SetTextureStageState(0, StageStateId::MagFilter, k.filter);
        c.r.SetTextureStageState(0, StageStateId::MinFilter, k.filter);
        c.Draw(Dot(0xFFFFFFFFu, k.u, k.v));
        ExpectRgb(c.At(0, 0), mix(k.mixOf, 16), mix(k.mixOf, 8), mix(k.mixOf, 0), k.what);
    }
}

// A non-power-of-two texture wraps by its own size.
TEST(RasterSampling, OddSizeWraps) {
    // The three texels have red 0, 100 and 200, so the red value tells which one was sampled.
    std::vector<uint32_t> texels(3);
    for (int i = 0; i < 3; ++i)
        texels[i] = 0xFF000000u | (static_cast<uint32_t>(i * 100) << 16);
    const RasterTexture tex = Texture(3, 1, texels);
    // The range runs more than a full turn past both ends of the texture. Wrapping with a bit mask
    // of size - 1 would fail here: 3 & 2 is 2, but texel 3 has to wrap to 0.
    for (int i = -4; i < 8; ++i) {
        Canvas c(1, 1);
        c.r.SetTexture(0, &tex);
        SetStage(c.r, 0, S0, StageOp::SelectArg1, SD, S0, StageOp::SelectArg1, SD);
        c.r.SetTextureStageState(0, StageStateId::MagFilter, TextureFilter::Linear);
        // The coordinate is the centre of texel i, where linear filtering gives that texel alone.
        c.Draw(Dot(0xFFFFFFFFu, (i + 0.5f) / 3.0f, 0.5f));
        // The remainder in C++ takes the sign of the left operand, so 3 is added before the second
        // one: -4 gives -1, then 2, and red 200.
        ExpectRgb(c.At(0, 0), ((i % 3 + 3) % 3) * 100, 0, 0, "odd size");
    }
}

TEST(RasterFog, FactorMixesFogColourBeforeBlending) {
    // The factor travels in the top byte of the specular colour; 255 leaves the face as it is and
    // 0 turns it fully into fog. The red face and green fog at 128 give 255 * 128 / 255 = 128 red
    // and 127 green.
    struct Case {
        uint32_t factor;
        bool additive;
        double r, g, b;
    } cases[] = {
        {255, false, 255, 0, 0},    {0, false, 0, 255, 0},
        {128, false, 128, 127, 0},  {0, true, 0 + 132, 255, 0}, // additive faces are fogged too, then added
        {255, true, 255, 0, 0 + 0},
    };
    for (const Case& k : cases) {
        Canvas c(1, 1);
        // Five-bit 16 widens to (16 << 3) | (16 >> 2) = 132. The additive case with factor 0
        // depends on this background: the fogged source is pure green and the red 132 survives
        // under it. Fog applied after the blend would wipe that red out.
        c.Fill(static_cast<uint16_t>(16 << 10)); // red 16 of 31 (132 in 8 bits)
        SetStage(c.r, 0, S0, StageOp::SelectArg2, SD, S0, StageOp::SelectArg2, SD);
        c.r.SetRenderState(RenderStateId::FogEnable, 1);
        c.r.SetRenderState(RenderStateId::FogColor, 0xFF00FF00u);
        if (k.additive) {
            c.r.SetRenderState(RenderStateId::AlphaBlendEnable, 1);
            c.r.SetRenderState(RenderStateId::SrcBlend, BlendFactor::One);
            c.r.SetRenderState(RenderStateId::DestBlend, BlendFactor::One);
        }
        // The lower specular bytes are white on purpose. Blue stays 0 in each expected colour, so
        // specular colour added to the face would be noticed.
        c.Draw(Dot(0xFFFF0000u, 0.5f, 0.5f, (k.factor << 24) | 0x00FFFFFFu));
        // The background red is added here just for factor 255, since the table row for factor 0
        // already contains it. The sum 255 + 132 saturates at 255.
        const double r = k.additive ? std::min(255.0, k.r + (k.factor == 255 ? 132 : 0)) : k.r;
        ExpectRgb(c.At(0, 0), r, k.g, k.b, "fog");
    }
    // Fog off: the factor and the specular colour change nothing.
    Canvas c(1, 1);
    SetStage(c.r, 0, S0, StageOp::SelectArg2, SD, S0, StageOp::SelectArg2, SD);
    c.r.SetRenderState(RenderStateId::FogColor, 0xFF00FF00u);
    // The factor is 0, which would give a solid green pixel if fog were applied without being
    // enabled.
    c.Draw(Dot(0xFF204060u, 0.5f, 0.5f, 0x00FFFFFFu));
    ExpectRgb(c.At(0, 0), 0x20, 0x40, 0x60, "no fog");
}

TEST(RasterAlphaTest, ComparesAgainstReference) {
    // The reference 0x114 is 276, and its low byte is 20: alpha 20 passes and 19 fails. Compared
    // as a whole number, 276 would reject both.
    struct Case {
        uint32_t func, ref, alpha;
        bool drawn;
    } cases[] = {
        {CompareFunc::GreaterEqual, 127, 126, false},  {CompareFunc::GreaterEqual, 127, 127, true},
        {CompareFunc::GreaterEqual, 127, 128, true},   {CompareFunc::Greater, 127, 127, false},
        {CompareFunc::Greater, 127, 128, true},        {CompareFunc::GreaterEqual, 0x114, 20, true},
        {CompareFunc::GreaterEqual, 0x114, 19, false}, {CompareFunc::GreaterEqual, 255, 255, true},
    };
    for (const Case& k : cases) {
        Canvas c(1, 1);
        SetStage(c.r, 0, S0, StageOp::SelectArg2, SD, S0, StageOp::SelectArg2, SD);
        c.r.SetRenderState(RenderStateId::AlphaTestEnable, 1);
        c.r.SetRenderState(RenderStateId::AlphaFunc, k.func);
        c.r.SetRenderState(RenderStateId::AlphaRef, k.ref); // only the low byte counts
        // White colour makes a drawn pixel differ from the black canvas, and depth 0.25 makes its
        // depth differ from the untouched value of all ones.
        c.Draw(Dot((k.alpha << 24) | 0xFFFFFF, 0.5f, 0.5f, 0xFFFFFFFFu, 0.25f));
        EXPECT_EQ(c.At(0, 0) != 0, k.drawn) << k.func << " " << k.ref << " " << k.alpha;
        // A rejected pixel writes no depth either.
        EXPECT_EQ(c.DepthAt(0, 0) != 0xFFFFFFFFu, k.drawn);
    }
}

TEST(RasterBlend, EveryPairThatOccurs) {
    // These are the channels of the diffuse colour 0xA0C86428 drawn below; change both together.
    const double sr = 200, sg = 100, sb = 40, sa = 160;
    const uint16_t dest = (20 << 10) | (10 << 5) | 25;
    // The target is read back by repeating its top bits in the low ones, so 20, 10 and 25 become
    // 165, 82 and 206, and 31 would become exactly 255.
    const double dr = (20 << 3) | (20 >> 2), dg = (10 << 3) | (10 >> 2), db = (25 << 3) | (25 >> 2);
    // Returns the blend factor as a fraction for one channel, with s the source and d the target
    // value. A factor without a case gives -1, so a new pair in the table may need a case here
    // too.
    auto f = [&](uint32_t factor, double s, double d) {
        switch (factor) {
        case BlendFactor::Zero:
            return 0.0;
        case BlendFactor::One:
            return 1.0;
        case BlendFactor::SrcColor:
            return s / 255;
        case BlendFactor::InvSrcColor:
            return 1 - s / 255;
        case BlendFactor::SrcAlpha:
            return sa / 255;
        case BlendFactor::InvSrcAlpha:
            return 1 - sa / 255;
        case BlendFactor::DestColor:
            return d / 255;
        default:
            return -1.0;
        }
    };
    // Each pair is the source factor, then the target factor. For SrcAlpha with InvSrcAlpha, red
    // is 200 * 160 / 255 + 165 * 95 / 255, about 187, or 23 in five bits.
    const uint32_t pairs[][2] = {
        {BlendFactor::One, BlendFactor::One},          {BlendFactor::SrcAlpha, BlendFactor::One},
        {BlendFactor::Zero, BlendFactor::SrcColor},    {BlendFactor::DestColor, BlendFactor::Zero},
        {BlendFactor::One, BlendFactor::InvSrcAlpha},  {BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha},
        {BlendFactor::Zero, BlendFactor::InvSrcColor}, {BlendFactor::InvSrcAlpha, BlendFactor::One},
        {BlendFactor::One, BlendFactor::Zero},
    };
    for (const auto& p : pairs) {
        Canvas c(1, 1);
        c.Fill(dest);
        SetStage(c.r, 0, S0, StageOp::SelectArg2, SD, S0, StageOp::SelectArg2, SD);
        c.r.SetRenderState(RenderStateId::AlphaBlendEnable, 1);
        c.r.SetRenderState(RenderStateId::SrcBlend, p[0]);
        c.r.SetRenderState(RenderStateId::DestBlend, p[1]);
        c.Draw(Dot(0xA0C86428u)); // a 160, r 200, g 100, b 40
        // The sum is left unclamped, as ExpectRgb limits it: One with One gives red 365, which
        // counts as 255.
        auto out = [&](double s, double d) { return s * f(p[0], s, d) + d * f(p[1], s, d); };
        ExpectRgb(c.At(0, 0), out(sr, dr), out(sg, dg), out(sb, db), "blend");
        // Blending off writes the source as it is.
    }
    Canvas c(1, 1, ColourFormat::R5G6B5);
    c.Fill(0xFFFF);
    SetStage(c.r, 0, S0, StageOp::SelectArg2, SD, S0, StageOp::SelectArg2, SD);
    // Alpha is 0 and the target is white, so blending by alpha would leave the pixel white.
    c.Draw(Dot(0x00C86428u));
    // This comparison is exact: the low bits are cut off, not rounded, and green keeps six bits.
    // 200, 100 and 40 become 25, 25 and 5, which is 0xCB25.
    EXPECT_EQ(c.At(0, 0), ((200 >> 3) << 11) | ((100 >> 2) << 5) | (40 >> 3));
}

// Narrow channels widen by repeating their top bits. In R5G6B5, 0x0821 has 1 in each channel,
// which gives 8 for five bits and 4 for six. Four-bit values repeat the digit, so 0x8F41 becomes
// 0x88FF4411. Formats without alpha decode as opaque, even R5G5B5 with its top bit clear.
TEST(RasterTexels, DecodeEveryFormat) {
    struct Case {
        TexelFormat format;
        uint32_t raw;
        uint32_t argb;
    } cases[] = {
        {TexelFormat::R5G6B5, 0xF800, 0xFFFF0000u},       {TexelFormat::R5G6B5, 0x07E0, 0xFF00FF00u},
        {TexelFormat::R5G6B5, 0x0821, 0xFF080408u},       {TexelFormat::R5G5B5, 0x7C00, 0xFFFF0000u},
        {TexelFormat::R5G5B5, 0x0421, 0xFF080808u},       {TexelFormat::A1R5G5B5, 0x7FFF, 0x00FFFFFFu},
        {TexelFormat::A1R5G5B5, 0x83E0, 0xFF00FF00u},     {TexelFormat::A4R4G4B4, 0x8F41, 0x88FF4411u},
        {TexelFormat::A8R8G8B8, 0x12345678, 0x12345678u},
    };
    for (const Case& k : cases) {
        uint8_t bytes[4];
        // Four bytes are copied for each format; a 16-bit texel sits in the first two and the rest
        // are zero.
        std::memcpy(bytes, &k.raw, 4); // little-endian
        uint32_t out = 0;
        DecodeTexels(bytes, 4, k.format, 1, 1, &out, 1);
        EXPECT_EQ(out, k.argb) << std::hex << k.raw;
    }
}

// The cache is what is sampled: a refresh after a write shows the new texels,
// a refresh of a rectangle touches only it.
TEST(RasterTexels, RefreshedCacheIsSampled) {
    // Four texels of two bytes make the pitch of 8 used in the decode calls.
    std::vector<uint16_t> memory(4 * 4, 0x7C00); // r5g5b5 red
    RasterTexture tex;
    tex.Decode(memory.data(), 8, TexelFormat::R5G5B5, 4, 4);
    // The texture is captured by reference and drawn on a new canvas, so each call shows the cache
    // as it stands at that moment.
    auto sampleAt = [&](float u, float v) {
        Canvas c(1, 1);
        c.r.SetTexture(0, &tex);
        SetStage(c.r, 0, S0, StageOp::SelectArg1, SD, S0, StageOp::SelectArg1, SD);
        c.Draw(Dot(0xFFFFFFFFu, u, v));
        return c.At(0, 0);
    };
    // 0.125 is the centre of texel 0 of four, and 0.875 further down is the centre of texel 3.
    // Full five-bit channels survive widening and cutting, so the pixel equals the raw texel
    // exactly.
    EXPECT_EQ(sampleAt(0.125f, 0.125f), 0x7C00);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            memory[y * 4 + x] = 0x001F; // blue in the top-left 2x2
    memory[15] = 0x03E0;                // green bottom-right, not refreshed
    tex.DecodeRect(memory.data(), 8, TexelFormat::R5G5B5, 0, 0, 2, 2);
    EXPECT_EQ(sampleAt(0.125f, 0.125f), 0x001F);
    // Memory is already green at this texel, but the partial decode did not cover it, so the old
    // red is still sampled.
    EXPECT_EQ(sampleAt(0.875f, 0.875f), 0x7C00);
    tex.Decode(memory.data(), 8, TexelFormat::R5G5B5, 4, 4);
    EXPECT_EQ(sampleAt(0.875f, 0.875f), 0x03E0);
    // An empty cache samples as no texture: white.
    RasterTexture empty;
    Canvas c(1, 1);
    c.r.SetTexture(0, &empty);
    // Modulating with white leaves the green diffuse colour, while a texture read as black would
    // give 0.
    SetStage(c.r, 0, S0, StageOp::Modulate, SD, S0, StageOp::SelectArg1, SD);
    c.Draw(Dot(0xFF00FF00u));
    EXPECT_EQ(c.At(0, 0), 0x03E0);
}

// rhw 0 (the 2D backgrounds): affine, no division by zero.
TEST(RasterInterpolation, ZeroRhwIsAffine) {
    // Texel i has grey level i, so the pixel's brightness is the texel position that was sampled.
    std::vector<uint32_t> ramp(256);
    for (uint32_t i = 0; i < 256; ++i)
        ramp[i] = 0xFF000000u | (i << 16) | (i << 8) | i;
    const RasterTexture tex = Texture(256, 1, ramp);
    Canvas c(64, 8);
    c.r.SetTexture(0, &tex);
    SetStage(c.r, 0, S0, StageOp::Modulate, SD, S0, StageOp::SelectArg1, SD);
    c.r.SetTextureStageState(0, StageStateId::MagFilter, TextureFilter::Linear);
    c.r.SetTextureStageState(0, StageStateId::AddressU, TextureAddress::Clamp);
    std::vector<RasterVertex> tris;
    // The last argument of each vertex is rhw. Dividing interpolated values by an interpolated rhw
    // of 0 would give 0 / 0 here.
    AppendFan(tris, {V(-0.5f, -0.5f, 0xFFFFFFFFu, 0, 0, 1, 0), V(63.5f, -0.5f, 0xFFFFFFFFu, 1, 0, 1, 0),
                     V(63.5f, 7.5f, 0xFFFFFFFFu, 1, 1, 1, 0), V(-0.5f, 7.5f, 0xFFFFFFFFu, 0, 1, 1, 0)});
    c.Draw(tris);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) {
            // Pixels are sampled at whole coordinates and the quad starts at -0.5, so u is (x +
            // 0.5) / 64. Times 256 texels, less half a texel, pixel 0 lands at 1.5 and pixel 63 at
            // 253.5.
            const double want = (x + 0.5) * 4 - 0.5;
            ExpectRgb(c.At(x, y), want, want, want, "ramp");
        }
}

// Gouraud colour reaches the vertex colours at the vertices.
TEST(RasterInterpolation, GouraudEndsAtVertexColours) {
    // The canvas is one column wider than the 32-unit quad, so its right edge falls inside the
    // target.
    Canvas c(33, 2);
    SetStage(c.r, 0, S0, StageOp::SelectArg2, SD, S0, StageOp::SelectArg2, SD);
    std::vector<RasterVertex> tris;
    AppendFan(tris,
              {V(0, 0, 0xFF000000u), V(32, 0, 0xFFFF00FFu), V(32, 1, 0xFFFF00FFu), V(0, 1, 0xFF000000u)});
    c.Draw(tris);
    // The loop stops before column 32, which lies on the right edge and is not part of the quad
    // under the usual top-left fill rule. Column 16 should be half way, at 127.5.
    for (int x = 0; x < 32; ++x)
        ExpectRgb(c.At(x, 0), x * 255.0 / 32, 0, x * 255.0 / 32, "ramp");
    EXPECT_EQ(c.At(0, 0), 0);
}

} // namespace
