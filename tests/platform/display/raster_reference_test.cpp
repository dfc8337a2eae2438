// Scenes of every pixel program the game draws, compared with a plain
// per-pixel reference renderer written here in doubles: edge functions for
// coverage, barycentric interpolation, exact bilinear weights. Pictures must
// match within one unit per 5-bit channel, with identical coverage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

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

// Checks the rasterizer in two ways: against a slow reference, and against itself on other span
// paths and thread counts. Scenes() supplies up to three passes per scene, each a function that
// sets states plus the triangles to draw. The tests reset a new canvas once per scene and run the
// passes in order, so states and depth left by one pass carry into the next. RefDraw holds no
// states of its own but reads them back from the rasterizer, so it must run after the pass
// function and before the next pass changes anything.
constexpr int W = 64, H = 48;

// Picture and depth buffer of the reference, row by row. Depth starts at the largest value, so
// with LessEqual the first triangle over a pixel passes.
struct RefTarget {
    std::vector<uint16_t> colour = std::vector<uint16_t>(W * H, 0);
    std::vector<uint32_t> depth = std::vector<uint32_t>(W * H, 0xFFFFFFFFu);
    std::vector<bool> undecided = std::vector<bool>(W * H, false); // alpha right at the reference
};

struct Rgba {
    double r, g, b, a;
};

Rgba Unpack(uint32_t c) {
    return {((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, (c >> 24) / 255.0};
}

// Bilinear sample at normalized coordinates. Texel centres lie at half units, hence the shift by
// 0.5: with width 8 and u = 0, s is -0.5, which gives fraction 0.5 between texels -1 and 0.
// Wrapping turns these into 7 and 0, clamping into 0 and 0.
Rgba RefSample(const RasterTexture& t, double u, double v, bool wrapU, bool wrapV) {
    auto index = [](double s, int n, bool wrap, int& i0, int& i1, double& f) {
        const double fl = std::floor(s);
        f = s - fl;
        const long long i = static_cast<long long>(fl);
        if (wrap) {
            // The remainder keeps the sign of i in C++, so n is added and the remainder taken
            // again: for n = 8, -1 stays -1, becomes 7 and remains 7.
            i0 = static_cast<int>(((i % n) + n) % n);
            i1 = static_cast<int>((((i + 1) % n) + n) % n);
        } else {
            // Both neighbours are clamped separately, so past the border they meet on the edge
            // texel and the fraction no longer matters.
            i0 = static_cast<int>(std::clamp<long long>(i, 0, n - 1));
            i1 = static_cast<int>(std::clamp<long long>(i + 1, 0, n - 1));
        }
    };
    int x0, x1, y0, y1;
    double fx, fy;
    index(u * t.width - 0.5, t.width, wrapU, x0, x1, fx);
    index(v * t.height - 0.5, t.height, wrapV, y0, y1, fy);
    auto at = [&](int x, int y) { return Unpack(t.texels[y * t.width + x]); };
    const Rgba a = at(x0, y0), b = at(x1, y0), c = at(x0, y1), d = at(x1, y1);
    auto mix = [&](double Rgba::*ch) {
        return (a.*ch * (1 - fx) + b.*ch * fx) * (1 - fy) + (c.*ch * (1 - fx) + d.*ch * fx) * fy;
    };
    return {mix(&Rgba::r), mix(&Rgba::g), mix(&Rgba::b), mix(&Rgba::a)};
}

// Draws like the device: reads every state from the rasterizer.
void RefDraw(RefTarget& out, const Rasterizer& st, const std::vector<RasterVertex>& tris,
             RasterRect vp = {0, 0, W, H}) {
    auto rs = [&](uint32_t id) { return st.GetRenderState(id); };
    auto ts = [&](uint32_t stage, uint32_t id) { return st.GetTextureStageState(stage, id); };
    // Three vertices make a triangle; one or two left over at the end are ignored, and an empty
    // list draws nothing.
    for (size_t i = 0; i + 3 <= tris.size(); i += 3) {
        const RasterVertex* v[3] = {&tris[i], &tris[i + 1], &tris[i + 2]};
        long long X[3], Y[3];
        for (int k = 0; k < 3; ++k) {
            // Coverage is decided on positions rounded to 1/256 pixel, in integers, so that a
            // pixel exactly on an edge is recognised without rounding error.
            X[k] = std::llround(v[k]->x * 256.0);
            Y[k] = std::llround(v[k]->y * 256.0);
        }
        // Twice the signed area in snapped units. Triangles that collapse to nothing after
        // snapping are skipped.
        long long area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
        if (area == 0) continue;
        // Both windings are drawn. A negative area is turned positive by swapping two corners, so
        // that inside always means E > 0 below; vertices and snapped positions must be swapped
        // together to stay in step.
        if (area < 0) std::swap(v[1], v[2]), std::swap(X[1], X[2]), std::swap(Y[1], Y[2]);
        const double rhw[3] = {v[0]->rhw, v[1]->rhw, v[2]->rhw};
        // Perspective division needs three positive rhw values. When all three are equal it would
        // cancel out, so plain linear interpolation serves.
        const bool persp = rs(RenderStateId::TexturePerspective) && rhw[0] > 0 && rhw[1] > 0 && rhw[2] > 0 &&
                           !(rhw[0] == rhw[1] && rhw[1] == rhw[2]);
        for (int py = vp.y1; py < vp.y2; ++py)
            for (int px = vp.x1; px < vp.x2; ++px) {
                bool inside = true;
                for (int e = 0; e < 3; ++e) {
                    const int a = e, b = (e + 1) % 3;
                    const long long dx = X[b] - X[a], dy = Y[b] - Y[a];
                    // The sample point is the integer pixel coordinate itself, not its centre at
                    // one half. E is positive on the inner side of the edge from a to b.
                    const long long E = dx * (py * 256LL - Y[a]) - dy * (px * 256LL - X[a]);
                    // With y pointing down and positive area, a left edge runs upwards and a top
                    // edge runs to the right. Two triangles that share an edge walk it in opposite
                    // directions, so a pixel exactly on it belongs to just one of them, and
                    // blended passes do not hit it twice.
                    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
                    inside = inside && (E > 0 || (E == 0 && topLeft));
                }
                if (!inside) continue;
                // Barycentric weights from the vertex floats.
                auto cross = [](double ax, double ay, double bx, double by, double cx, double cy) {
                    return (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
                };
                const double total = cross(v[0]->x, v[0]->y, v[1]->x, v[1]->y, v[2]->x, v[2]->y);
                double w[3];
                // Each weight is the area of the triangle formed by the pixel and the other two
                // corners, over the whole. These use the unsnapped positions, so at an edge a
                // weight can fall slightly outside 0 to 1.
                w[0] = cross(px, py, v[1]->x, v[1]->y, v[2]->x, v[2]->y) / total;
                w[1] = cross(v[0]->x, v[0]->y, px, py, v[2]->x, v[2]->y) / total;
                // Taken as the remainder, so that the weights add up to one.
                w[2] = 1 - w[0] - w[1];
                auto lin = [&](auto f) { return w[0] * f(*v[0]) + w[1] * f(*v[1]) + w[2] * f(*v[2]); };
                // Interpolates f * rhw and rhw linearly in the picture, then divides. Halfway
                // between f = 0 with rhw 1 and f = 1 with rhw 0.5 this gives 0.25 / 0.75, or one
                // third, instead of one half.
                auto tex = [&](auto f) {
                    if (!persp) return lin(f);
                    return lin([&](const RasterVertex& q) { return f(q) * q.rhw; }) /
                           lin([](const RasterVertex& q) { return static_cast<double>(q.rhw); });
                };
                auto byte = [](uint32_t c, int s) { return ((c >> s) & 0xFF) / 255.0; };
                // Colours are interpolated linearly even when texture coordinates are corrected
                // for perspective; the fog factor and depth below are treated the same way.
                const Rgba diffuse = {lin([&](const RasterVertex& q) { return byte(q.diffuse, 16); }),
                                      lin([&](const RasterVertex& q) { return byte(q.diffuse, 8); }),
                                      lin([&](const RasterVertex& q) { return byte(q.diffuse, 0); }),
                                      lin([&](const RasterVertex& q) { return byte(q.diffuse, 24); })};
                // Before the first stage the current colour is the diffuse one, so Current in
                // stage 0 reads diffuse.
                Rgba cur = diffuse;
                for (uint32_t s = 0; s < 2; ++s) {
                    // The first stage with a disabled colour operation ends the chain; its alpha
                    // operation is not looked at either.
                    if (ts(s, StageStateId::ColorOp) == StageOp::Disable) break;
                    // A stage without a texture, or with an empty one, sees opaque white, so
                    // Modulate then returns the other argument unchanged.
                    Rgba texel = {1, 1, 1, 1};
                    if (const RasterTexture* t = st.GetTexture(s); t != nullptr && t->width > 0) {
                        const bool set1 = ts(s, StageStateId::TexCoordIndex) == 1;
                        const double u = tex([&](const RasterVertex& q) { return set1 ? q.u1 : q.u0; });
                        const double vv = tex([&](const RasterVertex& q) { return set1 ? q.v1 : q.v0; });
                        // Any address mode other than Clamp is treated as wrapping.
                        texel = RefSample(*t, u, vv, ts(s, StageStateId::AddressU) != TextureAddress::Clamp,
                                          ts(s, StageStateId::AddressV) != TextureAddress::Clamp);
                    }
                    auto arg = [&](uint32_t a) {
                        return a == StageArg::Texture ? texel : (a == StageArg::Current ? cur : diffuse);
                    };
                    // Any operation other than the two selects multiplies, so a scene that uses a
                    // new operation needs a case here first.
                    auto op = [&](uint32_t o, double a1, double a2) {
                        return o == StageOp::SelectArg1 ? a1 : o == StageOp::SelectArg2 ? a2 : a1 * a2;
                    };
                    const Rgba c1 = arg(ts(s, StageStateId::ColorArg1)),
                               c2 = arg(ts(s, StageStateId::ColorArg2));
                    const uint32_t cop = ts(s, StageStateId::ColorOp), aop = ts(s, StageStateId::AlphaOp);
                    // The result is collected in next because the alpha arguments may still refer
                    // to Current, which has to be the value from the previous stage. With the
                    // alpha operation disabled, that alpha passes through.
                    Rgba next = {op(cop, c1.r, c2.r), op(cop, c1.g, c2.g), op(cop, c1.b, c2.b), cur.a};
                    if (aop != StageOp::Disable)
                        next.a = op(aop, arg(ts(s, StageStateId::AlphaArg1)).a,
                                    arg(ts(s, StageStateId::AlphaArg2)).a);
                    cur = next;
                }
                if (rs(RenderStateId::FogEnable)) {
                    // The fog factor is the top byte of specular: 1 keeps the colour and 0
                    // replaces it with the fog colour. Alpha is left alone, and fog comes before
                    // blending.
                    const double f = lin([&](const RasterVertex& q) { return byte(q.specular, 24); });
                    const Rgba fog = Unpack(rs(RenderStateId::FogColor));
                    cur.r = f * cur.r + (1 - f) * fog.r;
                    cur.g = f * cur.g + (1 - f) * fog.g;
                    cur.b = f * cur.b + (1 - f) * fog.b;
                }
                const size_t at = static_cast<size_t>(py) * W + px;
                if (rs(RenderStateId::AlphaTestEnable)) {
                    const double a = cur.a * 255, ref = rs(RenderStateId::AlphaRef) & 0xFF;
                    // Within two units of the reference value, a small rounding difference may
                    // decide the test either way, so the pixel is left out of the comparison.
                    if (std::abs(a - ref) < 2.0) out.undecided[at] = true;
                    const bool pass =
                        rs(RenderStateId::AlphaFunc) == CompareFunc::Greater ? a > ref + 0.5 : a >= ref - 0.5;
                    // Leaving here, before the depth test, means that a rejected pixel writes
                    // neither depth nor colour.
                    if (!pass) continue;
                }
                if (rs(RenderStateId::ZEnable)) {
                    // The clamp catches values pushed out of range by weights slightly outside 0
                    // to 1.
                    const double z =
                        std::clamp(lin([](const RasterVertex& q) { return double(q.z); }), 0.0, 1.0);
                    // Depth fills 32 bits: 0.5 becomes 0x80000000. A depth of 1.0 would give 2^32,
                    // which does not fit, so it is cut to the largest value before the cast.
                    const uint32_t d =
                        static_cast<uint32_t>(std::min(std::floor(z * 4294967296.0), 4294967295.0));
                    // Equal works because a later pass with the same positions repeats the same
                    // arithmetic and arrives at the same integer. All other functions are treated
                    // as LessEqual.
                    const bool pass = rs(RenderStateId::ZFunc) == CompareFunc::Equal ? d == out.depth[at]
                                                                                     : d <= out.depth[at];
                    if (!pass) continue;
                    if (rs(RenderStateId::ZWriteEnable)) out.depth[at] = d;
                }
                const uint16_t p = out.colour[at];
                // Widens 5 bits to 8 by repeating the top bits, so 31 becomes 255 and 16 becomes
                // 132. The cut below turns 132 back into 16, so an unchanged destination survives
                // the round trip.
                auto widen = [](int c) { return ((c << 3) | (c >> 2)) / 255.0; };
                const Rgba dst = {widen(R5(p)), widen(G5(p)), widen(B5(p)), 1};
                Rgba res = cur;
                if (rs(RenderStateId::AlphaBlendEnable)) {
                    // Factor for one channel, where s and d are the source and destination values
                    // of that channel. Factors not listed fall through to one minus destination.
                    auto factor = [&](uint32_t f, double s, double d) {
                        switch (f) {
                        case BlendFactor::Zero:
                            return 0.0;
                        case BlendFactor::One:
                            return 1.0;
                        case BlendFactor::SrcColor:
                            return s;
                        case BlendFactor::InvSrcColor:
                            return 1 - s;
                        case BlendFactor::SrcAlpha:
                            return cur.a;
                        case BlendFactor::InvSrcAlpha:
                            return 1 - cur.a;
                        case BlendFactor::DestColor:
                            return d;
                        default:
                            return 1 - d;
                        }
                    };
                    const uint32_t sf = rs(RenderStateId::SrcBlend), df = rs(RenderStateId::DestBlend);
                    auto blend = [&](double s, double d) {
                        // Sums above one saturate, as additive passes over bright pixels need.
                        return std::min(1.0, s * factor(sf, s, d) + d * factor(df, s, d));
                    };
                    res = {blend(cur.r, dst.r), blend(cur.g, dst.g), blend(cur.b, dst.b), cur.a};
                }
                // Rounds to 8 bits first and then drops the low three: 0.5 gives 127.5, rounds to
                // 128 and ends as 16.
                auto cut = [](double c) { return static_cast<int>(std::lround(c * 255)) >> 3; };
                out.colour[at] = static_cast<uint16_t>((cut(res.r) << 10) | (cut(res.g) << 5) | cut(res.b));
            }
    }
}

// Builds a square texture by calling f for each texel; f returns alpha, red, green and blue from
// the top byte down. The row pitch is size * 4 bytes.
RasterTexture MakeTexture(int size, const std::function<uint32_t(int, int)>& f) {
    std::vector<uint32_t> t(size * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            t[y * size + x] = f(x, y);
    RasterTexture out;
    out.Decode(t.data(), size * 4, TexelFormat::A8R8G8B8, size, size);
    return out;
}

// A floor in perspective: a grid of quads receding from the bottom of the
// picture, with Gouraud colours, fog factors and two coordinate sets.
std::vector<RasterVertex> Floor(uint32_t alphaTop = 0xFF) {
    // Row 0 lies at depth 1 and y = 68.21, below the 48 lines of the picture; row 4 lies at depth
    // 4.6 and y of about 21.25. Positions do not depend on alphaTop, so floors with different
    // alpha can be layered with an EQUAL depth test.
    std::vector<RasterVertex> tris;
    auto vertex = [&](int i, int j) {
        const double depth = 1.0 + j * 0.9;
        // Without the fraction, the middle column i = 2 would fall exactly on x = 32, on the
        // sample points.
        const float x = static_cast<float>(32 + (i - 2) * 30 / depth + 0.37);
        const float y = static_cast<float>(8 + 60 / depth + 0.21);
        // Every channel stays within a byte for i and j up to 4: red reaches 220, green falls to
        // 135, blue reaches 168, and the fog factor falls to 55. A larger grid would spill into
        // neighbouring channels.
        const uint32_t r = 60 + 40 * i, g = 255 - 30 * j, b = 128 + 20 * ((i + j) % 3);
        const uint32_t a = j == 0 ? 0xFF : alphaTop;
        const uint32_t fog = 255 - 50 * j;
        // Texture coordinates run to 2.8 and 2.4, beyond 1, so wrapping and clamping give
        // different pictures.
        RasterVertex v =
            V(x, y, (a << 24) | (r << 16) | (g << 8) | b, i * 0.7f, j * 0.6f,
              static_cast<float>(1 - 1 / depth), static_cast<float>(1 / depth), (fog << 24) | 0xFFFFFF);
        v.u1 = i * 0.25f;
        v.v1 = j * 0.25f;
        return v;
    };
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            AppendFan(tris, {vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1), vertex(i, j + 1)});
    return tris;
}

// A flat base of two colours under everything, in 5-bit colours so both
// renderers start the layered passes from the same pixels.
std::vector<RasterVertex> Base() {
    std::vector<RasterVertex> tris;
    // Reaches one pixel past each border so that the whole picture is covered. Depth 0.99 lies
    // behind the farthest floor row, at about 0.78, so floors drawn later pass LessEqual.
    AppendFan(tris, {V(-1, -1, 0xFF402080u, 0, 0, 0.99f), V(W + 1, -1, 0xFF402080u, 0, 0, 0.99f),
                     V(W + 1, H + 1, 0xFF804020u, 0, 0, 0.99f), V(-1, H + 1, 0xFF804020u, 0, 0, 0.99f)});
    for (auto& v : tris)
        v.diffuse = (v.y < 0) ? 0xFF402080u : 0xFF804020u;
    // Flat per triangle: recolour each triangle by its first vertex.
    for (size_t i = 0; i < tris.size(); i += 3)
        tris[i + 1].diffuse = tris[i + 2].diffuse = tris[i].diffuse;
    return tris;
}

// A pass with empty geometry is skipped by the tests, together with its state function.
struct Scene {
    std::string name;
    std::function<void(Rasterizer&)> passes[3];
    std::vector<RasterVertex> geometry[3];
};

// The texture is static because scenes keep only its address, which has to stay valid for as long
// as a rasterizer refers to it. Light and Cutout do the same.
const RasterTexture& Checker() {
    static const RasterTexture t = MakeTexture(8, [](int x, int y) {
        // The XOR terms belong to the darker squares only. For x and y up to 7 they stay within
        // the red and green bytes, so alpha remains 0xFF.
        return ((x + y) % 2) ? 0xFFE0C0A0u : 0xFF406080u ^ (x * 0x0A0000u) ^ (y * 0x000A00u);
    });
    return t;
}
const RasterTexture& Light() {
    static const RasterTexture t = MakeTexture(4, [](int x, int y) {
        // Grey levels from 80 to 240, which fit a byte.
        const uint32_t l = 80 + 40 * ((x * 3 + y) % 5);
        return 0xFF000000u | (l << 16) | (l << 8) | l;
    });
    return t;
}
const RasterTexture& Cutout() {
    static const RasterTexture t = MakeTexture(
        8, [](int x, int y) { return ((x / 2 + y / 2) % 2 ? 0xFF000000u : 0x10000000u) | 0x00C08040u; });
    return t;
}

// Sets up stage 0 with the texture as first argument and diffuse as second, and switches stage 1
// off. Anything that uses stage 1 must therefore be set after this call.
void Stage0(Rasterizer& r, uint32_t cop, uint32_t aop, const RasterTexture* t,
            uint32_t address = TextureAddress::Wrap) {
    r.SetTexture(0, t);
    r.SetTextureStageState(0, StageStateId::ColorArg1, StageArg::Texture);
    r.SetTextureStageState(0, StageStateId::ColorOp, cop);
    r.SetTextureStageState(0, StageStateId::ColorArg2, StageArg::Diffuse);
    r.SetTextureStageState(0, StageStateId::AlphaArg1, StageArg::Texture);
    r.SetTextureStageState(0, StageStateId::AlphaOp, aop);
    r.SetTextureStageState(0, StageStateId::AlphaArg2, StageArg::Diffuse);
    r.SetTextureStageState(0, StageStateId::AddressU, address);
    r.SetTextureStageState(0, StageStateId::AddressV, address);
    r.SetTextureStageState(1, StageStateId::ColorOp, StageOp::Disable);
    r.SetTextureStageState(1, StageStateId::AlphaOp, StageOp::Disable);
}

// Turns blending on and leaves it on for the later passes of the scene.
void Blend(Rasterizer& r, uint32_t s, uint32_t d) {
    r.SetRenderState(RenderStateId::AlphaBlendEnable, 1);
    r.SetRenderState(RenderStateId::SrcBlend, s);
    r.SetRenderState(RenderStateId::DestBlend, d);
}

// Brings a device to plain vertex colours without blending, alpha test or fog. The alpha
// reference, fog colour and blend factors are not reset, so a scene that enables one of these
// features has to set its values.
void ResetDevice(Rasterizer& r) {
    for (uint32_t s = 0; s < 2; ++s) {
        // RefSample is always bilinear, so both filters must be linear for the pictures to agree.
        r.SetTextureStageState(s, StageStateId::MagFilter, TextureFilter::Linear);
        r.SetTextureStageState(s, StageStateId::MinFilter, TextureFilter::Linear);
        // Stage 0 reads the first coordinate set and stage 1 the second.
        r.SetTextureStageState(s, StageStateId::TexCoordIndex, s);
    }
    r.SetRenderState(RenderStateId::ZFunc, CompareFunc::LessEqual);
    r.SetRenderState(RenderStateId::ZWriteEnable, 1);
    r.SetRenderState(RenderStateId::AlphaBlendEnable, 0);
    r.SetRenderState(RenderStateId::AlphaTestEnable, 0);
    r.SetRenderState(RenderStateId::AlphaFunc, CompareFunc::GreaterEqual);
    r.SetRenderState(RenderStateId::FogEnable, 0);
    Stage0(r, StageOp::SelectArg2, StageOp::SelectArg2, nullptr);
}

std::vector<Scene> Scenes() {
    const auto floor = Floor();
    const auto base = Base();
    // Limits a layer to pixels whose depth matches exactly what an earlier pass stored, so its
    // geometry must have the same positions as that pass.
    auto equal = [](Rasterizer& r) { r.SetRenderState(RenderStateId::ZFunc, CompareFunc::Equal); };
    std::vector<Scene> s;
    s.push_back({"opaque textured",
                 {[](Rasterizer& r) { Stage0(r, StageOp::SelectArg1, StageOp::SelectArg1, &Checker()); }},
                 {floor}});
    s.push_back({"modulate, clamped",
                 {[](Rasterizer& r) {
                     Stage0(r, StageOp::Modulate, StageOp::SelectArg1, &Checker(), TextureAddress::Clamp);
                 }},
                 {floor}});
    s.push_back({"additive colour on EQUAL",
                 {[](Rasterizer&) {},
                  [=](Rasterizer& r) {
                      equal(r);
                      Blend(r, BlendFactor::One, BlendFactor::One);
                  }},
                 {floor, floor}});
    s.push_back({"additive layer by alpha",
                 {[](Rasterizer& r) { Stage0(r, StageOp::SelectArg2, StageOp::SelectArg2, nullptr); },
                  [=](Rasterizer& r) {
                      equal(r);
                      Stage0(r, StageOp::Modulate, StageOp::SelectArg2, &Checker());
                      Blend(r, BlendFactor::SrcAlpha, BlendFactor::One);
                  }},
                 {floor, Floor(0x60)}});
    s.push_back({"multiply layer",
                 {[](Rasterizer&) {},
                  [=](Rasterizer& r) {
                      equal(r);
                      Stage0(r, StageOp::SelectArg1, StageOp::SelectArg1, &Checker());
                      // Zero times source plus source colour times destination: the picture is
                      // multiplied by the texture.
                      Blend(r, BlendFactor::Zero, BlendFactor::SrcColor);
                  }},
                 {floor, floor}});
    s.push_back({"lightmap, two stages",
                 {[](Rasterizer& r) {
                     // Must come before the stage 1 settings, because Stage0 disables that stage.
                     Stage0(r, StageOp::SelectArg1, StageOp::SelectArg1, &Checker());
                     r.SetTexture(1, &Light());
                     r.SetTextureStageState(1, StageStateId::ColorArg1, StageArg::Texture);
                     r.SetTextureStageState(1, StageStateId::ColorOp, StageOp::Modulate);
                     r.SetTextureStageState(1, StageStateId::ColorArg2, StageArg::Current);
                     r.SetTextureStageState(1, StageStateId::AlphaArg1, StageArg::Texture);
                     // Passes the alpha of stage 0 through, so the lightmap affects colour only.
                     r.SetTextureStageState(1, StageStateId::AlphaOp, StageOp::SelectArg2);
                     r.SetTextureStageState(1, StageStateId::AlphaArg2, StageArg::Current);
                 }},
                 {floor}});
    s.push_back({"translucent over a base",
                 {[](Rasterizer&) {},
                  [](Rasterizer& r) {
                      Stage0(r, StageOp::Modulate, StageOp::Modulate, &Checker());
                      Blend(r, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
                  },
                  [](Rasterizer& r) {
                      Stage0(r, StageOp::Modulate, StageOp::Modulate, nullptr);
                      // The source is added in full and the destination scaled by one minus alpha;
                      // where alpha is 0x40 about three quarters of the destination stay. This
                      // layer has the same depth as the one before and passes because LessEqual
                      // accepts equality.
                      Blend(r, BlendFactor::One, BlendFactor::InvSrcAlpha);
                  }},
                 {base, Floor(0x80), Floor(0x40)}});
    s.push_back({"alpha test",
                 {[](Rasterizer&) {},
                  [](Rasterizer& r) {
                      Stage0(r, StageOp::Modulate, StageOp::SelectArg1, &Cutout());
                      r.SetRenderState(RenderStateId::AlphaTestEnable, 1);
                      // AlphaFunc is still GreaterEqual from ResetDevice, so blocks with alpha 255
                      // stay and those with 16 show the base.
                      r.SetRenderState(RenderStateId::AlphaRef, 127);
                  }},
                 {base, floor}});
    s.push_back({"fog, opaque and additive",
                 {[](Rasterizer& r) {
                      Stage0(r, StageOp::Modulate, StageOp::SelectArg1, &Checker());
                      r.SetRenderState(RenderStateId::FogEnable, 1);
                      r.SetRenderState(RenderStateId::FogColor, 0xFF5090C0u);
                  },
                  [=](Rasterizer& r) {
                      // Fog, texture and stage settings carry over from the first pass, so the
                      // added layer is fogged as well.
                      equal(r);
                      Blend(r, BlendFactor::SrcAlpha, BlendFactor::One);
                  }},
                 {floor, Floor(0x50)}});
    s.push_back({"multiply by destination",
                 {[](Rasterizer&) {},
                  [](Rasterizer& r) {
                      Stage0(r, StageOp::Modulate, StageOp::SelectArg1, &Checker());
                      // Source times destination, the same product as the multiply layer but with
                      // the factor on the source side.
                      Blend(r, BlendFactor::DestColor, BlendFactor::Zero);
                  }},
                 {base, floor}});
    return s;
}

// Each pass is compared on its own: both renderers draw it over the same
// picture (the fast one's result of the passes before), the reference with
// its own depth buffer, so errors of one pass do not add up with the next.
TEST(RasterReference, EveryPixelProgramMatchesTheReference) {
    for (const Scene& scene : Scenes()) {
        Canvas fast(W, H);
        RefTarget ref;
        ResetDevice(fast.r);
        for (int p = 0; p < 3; ++p) {
            if (scene.geometry[p].empty()) continue;
            if (scene.passes[p]) scene.passes[p](fast.r);
            // Has to be copied before the fast renderer draws, or the reference would blend over a
            // picture that already contains this pass.
            ref.colour = fast.colour;
            std::fill(ref.undecided.begin(), ref.undecided.end(), false);
            fast.Draw(scene.geometry[p]);
            RefDraw(ref, fast.r, scene.geometry[p]);
            int worst = 0, covered = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const size_t at = static_cast<size_t>(y) * W + x;
                    if (ref.undecided[at]) continue;
                    const uint16_t a = fast.At(x, y), b = ref.colour[at];
                    // Counts non-black pixels of the reference, including those from earlier
                    // passes. The check for more than 768 of them below keeps a scene that draws
                    // nothing from passing.
                    covered += b != 0;
                    const int d =
                        std::max({std::abs(R5(a) - R5(b)), std::abs(G5(a) - G5(b)), std::abs(B5(a) - B5(b))});
                    worst = std::max(worst, d);
                    EXPECT_LE(d, 1) << scene.name << " pass " << p << " at " << x << "," << y << ": "
                                    << std::hex << a << " vs " << b;
                }
            EXPECT_GT(covered, W * H / 4) << scene.name;
            EXPECT_LE(worst, 1) << scene.name;
        }
    }
}

// The same scenes, four times larger so that draws go to the workers, on
// every span path and at 1, 2, 3 and the default thread count: the pictures
// are identical to the bit.
TEST(RasterReference, ScenesAreTheSameOnEveryPathAndThreadCount) {
    constexpr int SCALE = 4;
    // Draws a whole scene on a new canvas and returns copies of its colour and depth, so that the
    // caller compares both buffers.
    auto render = [](const Scene& scene, SpanPath path, int threads) {
        Canvas canvas(W * SCALE, H * SCALE);
        canvas.r.SetSpanPath(path);
        canvas.r.SetThreadCount(threads);
        ResetDevice(canvas.r);
        for (int p = 0; p < 3; ++p) {
            if (scene.geometry[p].empty()) continue;
            if (scene.passes[p]) scene.passes[p](canvas.r);
            // Scales a copy, so the scene can be rendered again. Only x and y change; depth, rhw
            // and texture coordinates keep their values, which gives the same view at 256 by 192.
            std::vector<RasterVertex> big = scene.geometry[p];
            for (RasterVertex& v : big) {
                v.x *= SCALE;
                v.y *= SCALE;
            }
            canvas.Draw(big);
        }
        return std::make_pair(canvas.colour, canvas.depth32);
    };
    for (const Scene& scene : Scenes()) {
        // The portable path on one thread is the yardstick. The loop renders that combination once
        // more, which also shows that a repeated run gives the same result.
        const auto expected = render(scene, SpanPath::Portable, 1);
        for (SpanPath path : {SpanPath::Portable, SpanPath::Sse2, SpanPath::Avx2}) {
            // Paths that cannot run here are passed over without failing the test.
            if (!SpanPathAvailable(path)) continue;
            // Zero selects the default thread count.
            for (int threads : {1, 2, 3, 7, 0})
                EXPECT_TRUE(render(scene, path, threads) == expected)
                    << scene.name << ", path " << static_cast<int>(path) << ", " << threads << " threads";
        }
    }
}

} // namespace
