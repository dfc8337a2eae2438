// The show's menu skin, drawn and synthesised procedurally; the logo
// "Title.tga" is the loading screen's (menus_content.cpp). The alpha
// pictures keep their "&" in the archive, as the picture loader looks
// them up, and are drawn on black, their transparent colour.
#include "tools/show/menu_skin_content.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>

#include "platform/audio/audio_wave.h"
#include "tools/show/menus_content.h"

namespace BraskShow {

namespace {

constexpr double pi = std::numbers::pi;

using Texel = std::function<std::uint32_t(std::uint32_t, std::uint32_t)>;

// Packs three channels as 0xRRGGBB, dropping fractions. The clamp comes before the cast because
// converting a negative double to an unsigned integer is undefined.
std::uint32_t Rgb(double r, double g, double b) {
    const auto c = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// Normalised coordinates of the texel centre, 0..1.
double U(std::uint32_t x, std::uint32_t w) {
    // The half texel keeps the result off both ends: with w = 32, x = 0 gives 0.015625 and x = 31
    // gives 0.984375, so shapes come out symmetrical.
    return (x + 0.5) / w;
}

// A rounded shape on black (transparent) of the colour, with a soft edge.
Texel Blob(std::uint32_t w, std::uint32_t h, double r, double g, double b, double radius) {
    // The closure copies its parameters, since it runs long after this call has returned. Working
    // in normalised coordinates makes the shape an ellipse when w and h differ, as in the 16 x 32
    // picture. Brightness falls from full at the centre to half at the rim, and beyond the rim the
    // texel is 0.
    return [=](std::uint32_t x, std::uint32_t y) {
        const double dx = U(x, w) - 0.5, dy = U(y, h) - 0.5;
        const double d = std::sqrt(dx * dx + dy * dy) / radius;
        if (d > 1.0) return 0u;
        const double k = 1.0 - 0.5 * d;
        return Rgb(r * k, g * k, b * k);
    };
}

// An arrow pointing up (dir -1) or down (dir 1) on black.
Texel Arrow(std::uint32_t n, int dir, double bright) {
    return [=](std::uint32_t x, std::uint32_t y) {
        const double u = U(x, n) - 0.5;
        double v = U(y, n);
        // From here on v is measured from the tip, so one test serves both directions. The half
        // width grows by 0.6 per unit of v, from 0 at v = 0.15 to 0.42 at the base, v = 0.85.
        if (dir > 0) v = 1.0 - v;
        if (v < 0.15 || v > 0.85 || std::fabs(u) > (v - 0.15) * 0.6) return 0u;
        return Rgb(200 * bright, 180 * bright, 90 * bright);
    };
}

// A framed button with a mark on black.
Texel Button(std::uint32_t w, std::uint32_t h, double r, double g, double b) {
    return [=](std::uint32_t x, std::uint32_t y) {
        const double u = U(x, w), v = U(y, h);
        // The outer margin is 0, which the keyed writer turns transparent.
        if (u < 0.06 || u > 0.94 || v < 0.1 || v > 0.9) return 0u;
        const bool frame = u < 0.12 || u > 0.88 || v < 0.2 || v > 0.8;
        // The face is shaded between 0.15 and 0.75 of the colour. It must not reach black, or
        // holes would appear in the button; the darkest channel in use, 70, still gives 10 at its
        // lowest.
        const double k = frame ? 1.0 : 0.45 + 0.3 * std::sin(u * 9.0);
        return Rgb(r * k, g * k, b * k);
    };
}

// Grey noise that depends on position and seed alone, so a seed gives the same picture on each
// build. The products and shifts rely on unsigned wrap-around, and the low byte of the result
// becomes a grey from 40 to 218.
Texel Noise(std::uint32_t seed) {
    return [seed](std::uint32_t x, std::uint32_t y) {
        std::uint32_t v = x * 73856093u ^ y * 19349663u ^ seed * 83492791u;
        v ^= v >> 13;
        v *= 0x5bd1e995u;
        v ^= v >> 15;
        const double g = 40 + (v & 0xFF) * 0.7;
        return Rgb(g, g, g);
    };
}

// A 32-bit TGA, top-left origin; black texels get alpha 0, the others 255.
std::vector<std::uint8_t> PaintKeyedPicture(std::uint32_t w, std::uint32_t h, const Texel& texel) {
    // The 18 header bytes start at zero, so just the fields that differ are set: uncompressed true
    // colour, the size as two little-endian 16-bit values, and the depth.
    std::vector<std::uint8_t> out(18, 0);
    out[2] = 2;
    out[12] = static_cast<std::uint8_t>(w);
    out[13] = static_cast<std::uint8_t>(w >> 8);
    out[14] = static_cast<std::uint8_t>(h);
    out[15] = static_cast<std::uint8_t>(h >> 8);
    out[16] = 32;
    out[17] = 0x28;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t c = texel(x, y) & 0xFFFFFF;
            // TGA stores blue first, so the lowest byte of the colour goes out before green and
            // red.
            out.push_back(static_cast<std::uint8_t>(c));
            out.push_back(static_cast<std::uint8_t>(c >> 8));
            out.push_back(static_cast<std::uint8_t>(c >> 16));
            // The test covers the whole colour, so a texel with a single non-zero channel is
            // opaque. A picture that needs opaque black has to use a near-black value instead.
            out.push_back(c ? 255 : 0);
        }
    return out;
}

} // namespace

// Each row pairs a file name and size with the function that colours it. The size is repeated
// inside the functions, so both must change together, or the pattern is cut off or runs past its
// range.
std::vector<ShowFile> ShowMenuSkinPictures() {
    struct Row {
        const char* file;
        std::uint32_t w, h;
        Texel texel;
    };
    const Row rows[] = {
        {"bando.tga", 256, 32,
         [](std::uint32_t x, std::uint32_t y) {
             // One wave spans 64 texels, so 256 hold four whole waves and the strip can repeat
             // along x without a seam.
             const double s = 0.5 + 0.5 * std::sin(x * 2.0 * pi / 64.0);
             const double edge = std::sin(pi * U(y, 32));
             return Rgb(200 * edge * (0.6 + 0.4 * s), 190 * edge, 170 * edge * (0.7 + 0.3 * s));
         }},
        {"gam_bar_lo.tga", 256, 32,
         [](std::uint32_t, std::uint32_t y) {
             const double v = U(y, 32);
             const double k = v < 0.15 || v > 0.85 ? 1.0 : 0.35;
             return Rgb(150 * k, 140 * k, 110 * k);
         }},
        {"peau.tga", 256, 32,
         [](std::uint32_t x, std::uint32_t y) {
             const double k = 0.75 + 0.25 * std::sin((x + 2.0 * y) * 0.3);
             return Rgb(230 * k, 120 * k, 90 * k);
         }},
        {"&gam_bouton.tga", 16, 32, Blob(16, 32, 240, 220, 120, 0.5)},
        {"&bouton_lo.tga", 32, 32, Button(32, 32, 170, 160, 120)},
        {"&bouton_hi.tga", 32, 32,
         [](std::uint32_t x, std::uint32_t y) {
             const double u = U(x, 32), v = U(y, 32);
             // Two diagonal bands, where u is near v or near 1 - v. Limiting u to 0.18..0.82 trims
             // the ends of both.
             const bool onCross =
                 (std::fabs(u - v) < 0.08 || std::fabs(u + v - 1.0) < 0.08) && u > 0.18 && u < 0.82;
             return onCross ? Rgb(255, 90, 40) : 0u;
         }},
        {"&curseur.tga", 32, 32,
         [](std::uint32_t x, std::uint32_t y) {
             // The tip is the top-left texel. The left side is straight, while x <= y widens the
             // shape down to row 17, where x reaches 16; after that the integer division y / 3
             // narrows it, to x < 13 in row 27.
             return x <= y && x + y / 3 < 22 && y < 28 ? Rgb(255, 240 - 4.0 * y, 150) : 0u;
         }},
        {"&back1.tga", 64, 64, Button(64, 64, 120, 150, 200)},
        {"&back2.tga", 64, 64, Blob(64, 64, 255, 230, 140, 0.5)},
        {"load_slider.tga", 32, 256,
         [](std::uint32_t x, std::uint32_t) {
             const double k = 0.5 + 0.5 * std::sin(pi * U(x, 32));
             return Rgb(90 * k, 90 * k, 110 * k);
         }},
        {"&load_up.tga", 32, 32, Arrow(32, -1, 0.7)},
        {"&load_down.tga", 32, 32, Arrow(32, 1, 0.7)},
        {"&load_up_hi.tga", 32, 32, Arrow(32, -1, 1.25)},
        {"&load_down_hi.tga", 32, 32, Arrow(32, 1, 1.25)},
        {"&load_bouton.tga", 32, 32, Blob(32, 32, 200, 200, 220, 0.45)},
        {"&load_lo.tga", 64, 32, Button(64, 32, 90, 200, 90)},
        {"&save_lo.tga", 64, 32, Button(64, 32, 90, 120, 220)},
        {"&delete_lo.tga", 64, 32, Button(64, 32, 220, 80, 70)},
        {"Eclat.tga", 64, 64,
         [](std::uint32_t x, std::uint32_t y) {
             const double dx = U(x, 64) - 0.5, dy = U(y, 64) - 0.5;
             const double r = std::sqrt(dx * dx + dy * dy);
             // The cosine of four times the angle peaks in absolute value eight times per turn,
             // giving eight rays; the eighth power makes them narrow.
             const double rays = std::pow(std::fabs(std::cos(4.0 * std::atan2(dy, dx))), 8.0);
             const double k = std::max(0.0, 1.0 - r * 2.0) * (0.4 + 0.6 * rays);
             return Rgb(255 * k, 230 * k, 160 * k);
         }},
        {"DialogF.tga", 256, 128,
         [](std::uint32_t x, std::uint32_t y) {
             const double u = U(x, 256), v = U(y, 128);
             // Distance to the nearest edge, scaled so that the fade ends a tenth of the way in;
             // from there the grey stays at 200.
             const double e = std::min({u, 1.0 - u, v, 1.0 - v}) * 10.0;
             const double k = std::min(e, 1.0) * 200.0;
             return Rgb(k, k, k);
         }},
        {"&load_tv.tga", 256, 256,
         [](std::uint32_t x, std::uint32_t y) {
             const double u = U(x, 256), v = U(y, 256);
             const bool screen = u > 0.12 && u < 0.88 && v > 0.12 && v < 0.78;
             // The screen and the outermost rim both return 0, so the keyed writer leaves a
             // see-through window inside the casing.
             if (screen || u < 0.04 || u > 0.96 || v < 0.04 || v > 0.96) return 0u;
             return Rgb(110, 80, 60);
         }},
        {"bruit.tga", 128, 128, Noise(1)},
        {"bruit1.tga", 128, 128, Noise(2)},
        {"bruit2.tga", 128, 128, Noise(3)},
        {"bruit3.tga", 128, 128, Noise(4)},
        {"Verre.tga", 256, 256,
         [](std::uint32_t x, std::uint32_t y) {
             // Centres the highlight up and left of the middle; it fades out at a distance of 0.5.
             const double u = U(x, 256) - 0.3, v = U(y, 256) - 0.3;
             const double k = std::max(0.0, 1.0 - std::sqrt(u * u + v * v) * 2.0) * 90.0;
             return Rgb(k, k, k * 1.2);
         }},
    };
    std::vector<ShowFile> files;
    for (const Row& row : rows) {
        // The first character of the name picks the format: "&" gives 32 bits with alpha, other
        // names the 16-bit picture without it.
        files.push_back({std::string("datas/Menus/") + row.file,
                         row.file[0] == '&' ? PaintKeyedPicture(row.w, row.h, row.texel)
                                            : PaintPicture(row.w, row.h, row.texel)});
    }
    return files;
}

// Both sounds last a fifth of a second, 4410 frames, and differ in the direction of the sweep.
// Samples are interleaved left and right, hence twice as many values as frames and the channel
// count 2 at encoding.
std::vector<ShowSound> ShowChoiceSounds() {
    constexpr std::uint32_t RATE = 22050;
    const auto sweep = [](double from, double to) {
        const std::size_t n = RATE / 5;
        std::vector<std::int16_t> samples(n * 2);
        double phase = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / n;
            // The phase is summed step by step because the frequency changes; multiplying the
            // current frequency by the time would bend the pitch past its target.
            phase += 2.0 * std::numbers::pi * (from + (to - from) * t) / RATE;
            const double v = std::sin(phase) * (1.0 - t) * 9000.0;
            // The sweep moves from one side to the other.
            samples[2 * i] = static_cast<std::int16_t>(v * (1.0 - t));
            // With the fading envelope, the right side is loudest halfway through, at 9000 * 0.5 *
            // 0.5 = 2250.
            samples[2 * i + 1] = static_cast<std::int16_t>(v * t);
        }
        return samples;
    };
    return {{"menus/MENU_EFF_STEREO_09",
             platform::EncodeWav(sweep(600.0, 1200.0), 2, RATE, platform::WavEncoding::Pcm16)},
            {"menus/MENU_EFF_STEREO_090",
             platform::EncodeWav(sweep(1200.0, 600.0), 2, RATE, platform::WavEncoding::Pcm16)}};
}

} // namespace BraskShow
