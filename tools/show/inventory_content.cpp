// The inventory's pictures and sounds, drawn and synthesised.
#include "tools/show/inventory_content.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/audio/audio_wave.h"
#include "tools/show/menus_content.h"

namespace BraskShow {

namespace {

constexpr double PI = std::numbers::pi;
constexpr const char* FOLDER = "datas/menus/invent/";

// Packs 0xRRGGBB. Clamping lets callers pass tints above 1, such as heat * 1.1, without one
// channel spilling into the next; adding 0.5 rounds to nearest, so 0.5 gives 128.
std::uint32_t Rgb(double r, double g, double b) {
    const auto byte = [](double v) {
        return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
    };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// A fixed hash of a cell, 0..1.
double Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    // Unsigned arithmetic wraps, so overflow here is well defined and a cell gives the same value
    // on every run.
    std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Smooth value noise over cells of the size, wrapping at the period.
double Noise(double x, double y, double cell, std::uint32_t period, std::uint32_t seed) {
    const double fx = x / cell, fy = y / cell;
    // The cast truncates toward zero, so x and y must not be negative.
    const auto ix = static_cast<std::uint32_t>(fx), iy = static_cast<std::uint32_t>(fy);
    const double tx = fx - ix, ty = fy - iy;
    // Smoothstep weights have zero slope at 0 and 1, which hides creases along the cell borders.
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    // Wrapping the cell indices makes the far edge blend back into cell 0. With size 256 and 4
    // cells, x = 255 lies in cell 3 and its right neighbour 4 becomes 0, so the picture tiles.
    const auto h = [&](std::uint32_t a, std::uint32_t b) { return Hash(a % period, b % period, seed); };
    const double top = h(ix, iy) + (h(ix + 1, iy) - h(ix, iy)) * sx;
    const double bottom = h(ix, iy + 1) + (h(ix + 1, iy + 1) - h(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Sums four layers of Noise with 4, 8, 16 and 32 cells across the picture, each at half the weight
// of the one before. The cell count is also the period, so every layer wraps at the picture's
// edge.
double Fractal(double x, double y, std::uint32_t size, std::uint32_t seed) {
    double sum = 0.0, weight = 0.5;
    for (std::uint32_t cells = 4; cells <= 32; cells *= 2) {
        sum += weight * Noise(x, y, static_cast<double>(size) / cells, cells, seed);
        weight /= 2.0;
    }
    // The weights 0.5 + 0.25 + 0.125 + 0.0625 add up to 0.9375; dividing by that restores the
    // range 0..1.
    return sum / 0.9375;
}

// Distance from the picture's centre in radii: 0 at the centre, 1 at the edge.
double Radial(std::uint32_t x, std::uint32_t y, std::uint32_t size) {
    // The centre falls between texels for an even size, 31.5 for 64. Corners lie about 1.41 radii
    // out, which is why callers blacken d >= 1. A size of 1 would divide by zero.
    const double c = (size - 1) / 2.0;
    return std::hypot(x - c, y - c) / c;
}

ShowFile Picture(const std::string& file, std::uint32_t w, std::uint32_t h,
                 const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& texel) {
    return {FOLDER + file, PaintPicture(w, h, texel)};
}

// An arrow pointing along (dx, dy): a bright wedge fading to its tail.
ShowFile Arrow(const std::string& file, int dx, int dy) {
    constexpr std::uint32_t size = 64;
    return Picture(file, size, size, [dx, dy](std::uint32_t x, std::uint32_t y) {
        const double u = (x - 31.5) / 31.5, v = (y - 31.5) / 31.5;
        const double along = u * dx + v * dy;   // -1 tail .. 1 tip
        const double across = u * -dy + v * dx; // -1 .. 1
        // The wedge narrows linearly to nothing at along = 1; at the tail cut of -0.6 its half
        // width is 0.8.
        const double halfWidth = (1.0 - along) * 0.5;
        // The literal is unsigned because the lambda's deduced return type has to match Rgb's.
        if (along < -0.6 || along > 0.95 || std::fabs(across) > halfWidth) return 0u;
        // Softens the slanted sides over 1/8 of a unit, about four texels.
        const double edge = std::min(1.0, (halfWidth - std::fabs(across)) * 8.0);
        // Brightness climbs from 0.55 at the tail cut to 1 at along = 0.95, the 1.55 being the
        // distance between them.
        const double k = edge * (0.55 + 0.45 * (along + 0.6) / 1.55);
        return Rgb(k, 0.85 * k, 0.35 * k);
    });
}

// Eight strips' picture: light towards the leading (left) edge, so that the
// darkening wipe is darkest there, with a soft ragged trailing edge.
ShowFile Strip(const std::string& file, bool leadingLeft) {
    return Picture(file, 128, 64, [leadingLeft](std::uint32_t x, std::uint32_t y) {
        const double t = leadingLeft ? x / 127.0 : 1.0 - x / 127.0;
        // Depends on the row alone, so each row's whole gradient shifts by -0.08 to 0.13 of the
        // width, and that makes the trailing edge ragged.
        const double rag = 0.08 * std::sin(y * 0.4) + 0.05 * Hash(y, 0, 7);
        // Without a shift the row turns black at t = 1 / 1.4, near texel 91 of 128; even the
        // largest shift leaves the far edge black.
        const double k = std::clamp(1.0 - (t - rag) * 1.4, 0.0, 1.0);
        return Rgb(k * 0.9, k * 0.85, k);
    });
}

// A lens ghost: a ring or disc tinted by the colour.
ShowFile Ghost(int n, double r, double g, double b, bool ring) {
    return Picture("lens" + std::to_string(n) + ".tga", 64, 64, [=](std::uint32_t x, std::uint32_t y) {
        const double d = Radial(x, y, 64);
        double k = ring ? std::exp(-std::pow((d - 0.75) * 8.0, 2.0)) : std::max(0.0, 1.0 - d * d) * 0.6;
        // Needed for the ring, which still has a brightness of about 0.018 at the edge and would
        // otherwise show a faint cut beyond the circle.
        if (d >= 1.0) k = 0.0;
        return Rgb(r * k, g * k, b * k);
    });
}

// Samples the wave, a function of the time in seconds, at RATE. Its values are expected within
// -1..1 and are clamped beyond that; full scale is 12000, well below the 16-bit limit.
std::vector<std::int16_t> Synth(double seconds, const std::function<double(double)>& wave) {
    constexpr std::uint32_t RATE = 22050;
    const auto n = static_cast<std::size_t>(seconds * RATE);
    std::vector<std::int16_t> samples(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / RATE;
        // Ramps over the first and last 20 ms (0.02 * 50 = 1), so that a wave cut off mid-cycle
        // doesn't click.
        const double fade = std::min(1.0, std::min(t, seconds - t) * 50.0);
        samples[i] = static_cast<std::int16_t>(std::clamp(wave(t) * fade, -1.0, 1.0) * 12000.0);
    }
    return samples;
}

// The rate given here must equal RATE in Synth, or the sound plays at another pitch and length.
ShowSound Sound(const char* name, const std::vector<std::int16_t>& samples) {
    return {name, platform::EncodeWav(samples, 1, 22050, platform::WavEncoding::Pcm16)};
}

} // namespace

std::vector<ShowFile> ShowInventoryPictures() {
    std::vector<ShowFile> files;
    files.push_back(Strip("transi.tga", true));
    files.push_back(Strip("transiInv.tga", false));
    files.push_back(Picture("lave.tga", 256, 256, [](std::uint32_t x, std::uint32_t y) {
        const double n = Fractal(x, y, 256, 11);
        // Peaks where the second noise crosses 0.5, and the sixth power thins that into lines: 0.5
        // gives 1, 0.6 only about 0.26. A different seed keeps the veins independent of the broad
        // patches.
        const double vein = std::pow(1.0 - std::fabs(2.0 * Fractal(x, y, 256, 23) - 1.0), 6.0);
        const double heat = std::clamp(0.25 + 0.5 * n + 0.6 * vein, 0.0, 1.0);
        // Green and blue follow higher powers of the heat, so cool areas stay dark red and only
        // hot ones turn orange.
        return Rgb(heat * 1.1, heat * heat * 0.7, heat * heat * heat * 0.2);
    }));
    files.push_back(Picture("fumee.tga", 256, 256, [](std::uint32_t x, std::uint32_t y) {
        const double n = Fractal(x, y, 256, 37);
        // Noise below 0.35 becomes pure black, leaving gaps between the puffs; the brightest smoke
        // stops at 0.6.
        const double k = std::clamp((n - 0.35) * 1.6, 0.0, 1.0) * 0.6;
        return Rgb(k, k, k * 1.05);
    }));
    files.push_back(Arrow("fgauche.tga", -1, 0));
    files.push_back(Arrow("fhaut.tga", 0, -1));
    files.push_back(Arrow("fdroit.tga", 1, 0));
    files.push_back(Arrow("fbas.tga", 0, 1));
    files.push_back(Picture("GFlare.tga", 256, 256, [](std::uint32_t x, std::uint32_t y) {
        const double d = Radial(x, y, 256);
        const double a = std::atan2(y - 127.5, x - 127.5);
        // |cos 6a| peaks every 30 degrees, giving twelve rays, and the 40th power makes them
        // narrow.
        const double rays = std::pow(std::fabs(std::cos(a * 6.0)), 40.0) * std::max(0.0, 1.0 - d) * 0.5;
        const double core = std::exp(-d * d * 14.0);
        // Near the centre the three terms can add up to about 1.65, hence the cap.
        const double k = d >= 1.0 ? 0.0 : std::min(1.0, core + rays + 0.15 * std::max(0.0, 1.0 - d));
        return Rgb(k, k * 0.9, k * 0.7);
    }));
    files.push_back(Ghost(1, 0.5, 0.8, 1.0, true));
    files.push_back(Ghost(2, 1.0, 0.6, 0.3, false));
    files.push_back(Ghost(3, 0.6, 1.0, 0.6, true));
    files.push_back(Ghost(4, 0.9, 0.5, 1.0, false));
    files.push_back(Ghost(5, 1.0, 1.0, 0.6, true));
    files.push_back(Ghost(6, 1.0, 0.9, 0.8, false));
    files.push_back(Picture("glow.tga", 32, 32, [](std::uint32_t x, std::uint32_t y) {
        const double d = Radial(x, y, 32);
        const double k = d >= 1.0 ? 0.0 : std::pow(1.0 - d, 2.0);
        return Rgb(k, k * 0.8, k * 0.5);
    }));
    files.push_back(Picture("envmap.tga", 128, 128, [](std::uint32_t x, std::uint32_t y) {
        const double sky = 1.0 - y / 127.0;
        // Peaks at 0.8 / 2.5 = 0.32 radii, so the highlight is a ring around the centre rather
        // than a spot on it.
        const double sun = std::exp(-std::pow(Radial(x, y, 128) * 2.5 - 0.8, 2.0) * 4.0);
        const double k = std::clamp(0.15 + 0.35 * sky + 0.5 * sun, 0.0, 1.0) * 0.7;
        return Rgb(k, k, k * 1.1);
    }));
    files.push_back(Picture("select.tga", 64, 64, [](std::uint32_t x, std::uint32_t y) {
        const double d = Radial(x, y, 64);
        const double a = std::atan2(y - 31.5, x - 31.5);
        const double ring = std::exp(-std::pow((d - 0.7) * 9.0, 2.0));
        // Eight spokes, 45 degrees apart and lying between the axes, fading out towards the edge.
        const double sparks = std::pow(std::fabs(std::sin(a * 4.0)), 8.0) * std::max(0.0, 1.0 - d);
        const double k = d >= 1.0 ? 0.0 : std::min(1.0, ring + 0.5 * sparks);
        return Rgb(k * 0.6, k * 0.9, k);
    }));
    return files;
}

std::vector<ShowSound> ShowInventorySounds() {
    // The opening sound's phase grows with t squared, so its pitch is 300 + 1000t: it rises from
    // 300 to 900 Hz over 0.6 s, not to the 600 the formula suggests.
    return {
        Sound("menus/InvOpen",
              Synth(0.6, [](double t) { return std::sin(2 * PI * (300 + 500 * t) * t) * (1.0 - t / 0.6); })),
        Sound("menus/InvLoop1", Synth(2.0,
                                      [](double t) {
                                          // 110, 165 and the 1 Hz swell all complete whole cycles
                                          // in the two seconds, so the wave ends at the phase
                                          // where it began.
                                          return 0.4 * std::sin(2 * PI * 110 * t) *
                                                     (0.7 + 0.3 * std::sin(2 * PI * t)) +
                                                 0.2 * std::sin(2 * PI * 165 * t);
                                      })),
        Sound("menus/InvELoop1",
              Synth(0.5, [](double t) { return std::sin(2 * PI * 880 * t) * std::exp(-t * 6.0); })),
        Sound("menus/Gtrwahwa", Synth(0.7,
                                      [](double t) {
                                          const double wah = 0.5 + 0.5 * std::sin(2 * PI * 3 * t);
                                          // Phase modulation at twice the base frequency adds
                                          // overtones in tune with the note; wah moves its depth
                                          // between 0 and 1 three times a second, changing the
                                          // timbre but not the pitch.
                                          return std::sin(2 * PI * 196 * t +
                                                          wah * std::sin(2 * PI * 392 * t)) *
                                                 std::exp(-t * 2.0);
                                      })),
        Sound("menus/select", Synth(0.08, [](double t) { return std::sin(2 * PI * 1320 * t); })),
    };
}

} // namespace BraskShow
