// The show's HUD pictures. The rectangles the HUD reads are fixed: the sheet "&Ecrans2.tga" holds four
// monitor labels in its top half, the digits 0 to 9 and the point in two rows (normal, warning), the
// monitor's top strip and the close-up plate; "&interphone.tga" holds the intercom's sides, bars and
// corners; "DroneInf.tga" the drone's lower and upper banners.
#include "tools/show/hud_content.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/image/memory_image.h"
#include "engine/image/pixel_format.h"
#include "engine/image/tga.h"
#include "tools/show/menus_content.h"

namespace BraskShow {

namespace {

using Bytes = std::vector<std::uint8_t>;
// 0xAARRGGBB for the alpha pictures, 0x00RRGGBB for the others.
using Texel = std::function<std::uint32_t(std::uint32_t, std::uint32_t)>;

constexpr const char* FOLDER = "datas/objects/";

std::uint32_t Argb(double a, double r, double g, double b) {
    const auto c = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// A 32-bit TGA with its alpha channel.
Bytes PaintAlpha(std::uint32_t w, std::uint32_t h, const Texel& texel) {
    Zarngen::CMemoryImage image(w, h, Zarngen::PixelFormatFromId(Zarngen::PF_A8R8G8B8));
    for (std::uint32_t y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.Row(y));
        for (std::uint32_t x = 0; x < w; ++x)
            row[x] = texel(x, y);
    }
    std::ostringstream out;
    if (!Zarngen::WriteTga32(out, image)) throw std::runtime_error("cannot write a HUD picture");
    const std::string bytes = out.str();
    return Bytes(bytes.begin(), bytes.end());
}

// Seven segments of a digit in a cell of unit size: a top, b top right, c bottom right, d bottom,
// e bottom left, f top left, g middle.
bool Segment(int digit, double u, double v) {
    static const char* const masks[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                          "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};
    const double t = 0.14;
    const auto on = [&](char s) { return std::string(masks[digit]).find(s) != std::string::npos; };
    const bool across = u > 0.2 && u < 0.8;
    const bool upper = v > 0.12 && v<0.5, lower = v> 0.5 && v < 0.88;
    if (on('a') && across && std::fabs(v - 0.12) < t / 2) return true;
    if (on('g') && across && std::fabs(v - 0.5) < t / 2) return true;
    if (on('d') && across && std::fabs(v - 0.88) < t / 2) return true;
    if (on('f') && upper && std::fabs(u - 0.2) < t / 2) return true;
    if (on('b') && upper && std::fabs(u - 0.8) < t / 2) return true;
    if (on('e') && lower && std::fabs(u - 0.2) < t / 2) return true;
    if (on('c') && lower && std::fabs(u - 0.8) < t / 2) return true;
    return false;
}

// The monitor sheet, 256 x 256.
Bytes MonitorSheet() {
    return PaintAlpha(256, 256, [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        const double u = (x + 0.5) / 256.0, v = (y + 0.5) / 256.0;
        if (v < 0.5) { // four labels of 31 rows: a plate with a coloured mark per row
            const int row = static_cast<int>(v / 0.125);
            const double lv = (v - row * 0.125) / 0.12109375;
            if (lv > 1.0) return 0;
            const double edge = std::min({u, 1.0 - u, lv, 1.0 - lv});
            const double hue[4][3] = {{220, 60, 60}, {60, 200, 90}, {70, 110, 230}, {230, 200, 60}};
            const bool mark = u > 0.04 && u < 0.04 + 0.06 * (row + 1) && lv > 0.3 && lv < 0.7;
            if (mark) return Argb(255, hue[row][0], hue[row][1], hue[row][2]);
            return Argb(edge < 0.03 ? 255 : 200, 60 + 80 * edge, 60 + 80 * edge, 70 + 90 * edge);
        }
        if (v < 0.75) { // the digits, normal (white) and warning (red) rows
            const bool warning = v >= 0.625;
            const double dv = (v - (warning ? 0.625 : 0.5)) / 0.12109375;
            if (dv > 1.0) return 0;
            const int cell = static_cast<int>(u / 0.09375);
            const double du = (u - cell * 0.09375) / 0.09375;
            bool lit;
            if (cell < 10)
                lit = Segment(cell, du, dv);
            else // the point
                lit = std::hypot(du - 0.5, dv - 0.82) < 0.12;
            if (!lit) return 0;
            return warning ? Argb(255, 255, 60, 40) : Argb(255, 230, 240, 255);
        }
        if (v < 0.77734375) // the monitor's top strip
            return Argb(230, 90, 90, 110 + 40 * std::sin(u * 40.0));
        if (v >= 0.78125 && v < 0.8359375 && u < 0.49609375) { // the close-up plate
            const double pv = (v - 0.78125) / 0.0546875;
            const bool rim = pv < 0.12 || pv > 0.88 || u < 0.01 || u > 0.485;
            return rim ? Argb(255, 200, 180, 80) : Argb(190, 40, 30, 60);
        }
        return 0;
    });
}

// The intercom pieces, 256 x 64: left side, right side, top and bottom bars, two corners.
Bytes IntercomPieces() {
    return PaintAlpha(256, 64, [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        const double u = (x + 0.5) / 256.0, v = (y + 0.5) / 64.0;
        const auto metal = [](double k) { return Argb(235, 110 * k, 120 * k, 100 * k); };
        if (u < 0.4921875) { // the two sides
            const double su = u < 0.25 ? u / 0.25 : (u - 0.25) / 0.2421875;
            return metal(0.7 + 0.3 * std::sin(su * 3.14159) + (std::fmod(v * 8.0, 1.0) < 0.1 ? 0.3 : 0.0));
        }
        if (u < 0.7421875) { // the bars
            if (v < 0.40625) return metal(0.8 + 0.2 * std::sin(v * 20.0));
            if (v >= 0.4140625 && v < 0.671875) return metal(0.6 + 0.4 * std::fabs(std::sin(u * 60.0)));
            return 0;
        }
        if (u >= 0.75 && v < 0.8125) { // the corners, with a lamp
            const double cu = (u - 0.75) / 0.125, cv = std::fmod(v, 0.40625) / 0.40625;
            if (std::hypot(cu - 0.5, cv - 0.5) < 0.18) return Argb(255, 90, 255, 90);
            return metal(0.9);
        }
        return 0;
    });
}

// A corner bracket of the drone screen, opening toward the view's centre.
Bytes Corner(bool right, bool bottom) {
    return PaintPicture(64, 64, [=](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        const std::uint32_t ex = right ? 63 - x : x, ey = bottom ? 63 - y : y;
        const bool arm = (ex < 6 && ey < 40) || (ey < 6 && ex < 40);
        return arm ? 0x40E040 : 0;
    });
}

// The drone banners, 256 x 64: the lower one at the top half, the upper one below it.
Bytes DroneBanners() {
    return PaintPicture(256, 64, [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        const double u = (x + 0.5) / 256.0;
        const double bv = (y % 32 + 0.5) / 32.0;
        const bool rim = bv < 0.1 || bv > 0.9;
        const bool tick = std::fmod(u * 16.0, 1.0) < 0.08 && bv > 0.6;
        if (u < 0.05 || u > 0.95) return 0;
        return rim || tick ? 0x60F060 : (y < 32 ? 0x103010 : 0x102818);
    });
}

Bytes Pip(bool left) {
    return PaintPicture(16, 16, [=](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        const double r = std::hypot(x - 7.5, y - 7.5);
        if (r > 7.0) return 0;
        return left ? 0x50FF50 : (r > 5.0 ? 0x505050 : 0);
    });
}

// The audience building: windows that light from the bottom.
Bytes Building() {
    return PaintAlpha(64, 256, [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        if (x < 6 || x > 57) return 0;
        const bool window = x % 10 > 3 && x % 10 < 8 && y % 16 > 4 && y % 16 < 12;
        return window ? Argb(255, 250, 230, 120) : Argb(230, 50, 50, 80);
    });
}

Bytes MeterLight() {
    return PaintPicture(64, 16, [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        const double r = std::hypot((x - 31.5) / 32.0, (y - 7.5) / 8.0);
        const double k = std::max(0.0, 1.0 - r);
        return static_cast<std::uint32_t>(255 * k) << 16 | static_cast<std::uint32_t>(200 * k) << 8;
    });
}

Bytes MeterSign() {
    return PaintPicture(64, 32, [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        const bool letter = (x / 4) % 3 != 2 && y > 8 && y < 24 && x > 4 && x < 60;
        return letter ? 0xFFFFFF : 0x202020;
    });
}

Bytes Logo(bool glow) {
    const auto shape = [](std::uint32_t x, std::uint32_t y) {
        const double u = (x + 0.5) / 128.0 - 0.5, v = (y + 0.5) / 64.0 - 0.5;
        return std::hypot(u * 1.6, v);
    };
    if (glow)
        return PaintPicture(128, 64, [=](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
            const double k = std::max(0.0, 1.0 - shape(x, y) * 2.2);
            return static_cast<std::uint32_t>(120 * k) << 16 | static_cast<std::uint32_t>(90 * k) << 8 |
                   static_cast<std::uint32_t>(255 * k);
        });
    return PaintAlpha(128, 64, [=](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        const double d = shape(x, y);
        if (d > 0.45) return 0;
        const bool ring = d > 0.36;
        const bool bar = std::fabs((x + 0.5) / 128.0 - 0.5) < 0.06;
        return ring || bar ? Argb(255, 255, 220, 90) : Argb(200, 60, 40, 140);
    });
}

Bytes Bezel() {
    return PaintPicture(8, 128, [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        const std::uint32_t k = 80 + 20 * x + (y % 16 == 0 ? 60 : 0);
        return k << 16 | k << 8 | (k + 20);
    });
}

// A scratch: a bright line with ragged breaks, thinner or wider by picture.
Bytes Scratch(int kind) {
    return PaintPicture(128, 8, [=](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        const double across = 1.0 - std::fabs(y - 3.5) / 4.0;
        const double broken = std::sin(x * (0.3 + 0.2 * kind)) * std::sin(x * 0.07 + kind) > -0.2 ? 1.0 : 0.2;
        const std::uint32_t k = static_cast<std::uint32_t>(std::clamp(255.0 * across * broken, 0.0, 255.0));
        return k << 16 | k << 8 | k;
    });
}

// The scan lines: a dark and a light row.
Bytes ScanLines() {
    return PaintPicture(
        8, 2, [](std::uint32_t, std::uint32_t y) -> std::uint32_t { return y == 0 ? 0xFFFFFF : 0x909090; });
}

} // namespace

std::vector<ShowFile> ShowHudPictures() {
    std::vector<ShowFile> files;
    auto add = [&files](const char* file, Bytes bytes) {
        files.push_back({std::string(FOLDER) + file, std::move(bytes)});
    };
    add("ecran_cote.tga", Bezel());
    add("&Ecrans2.tga", MonitorSheet());
    add("&interphone.tga", IntercomPieces());
    add("&mini-logoA.tga", Logo(false));
    add("mini-logoB.tga", Logo(true));
    add("coinhg.tga", Corner(false, false));
    add("coinhd.tga", Corner(true, false));
    add("coinbd.tga", Corner(true, true));
    add("coinbg.tga", Corner(false, true));
    add("DroneInf.tga", DroneBanners());
    add("Drone_vie02.tga", Pip(false));
    add("Drone_vie01.tga", Pip(true));
    add("&audience_imm.tga", Building());
    add("audience_light.tga", MeterLight());
    add("audience_aud.tga", MeterSign());
    for (int k = 0; k < 3; ++k)
        add(("neige" + std::to_string(k + 1) + ".tga").c_str(), Scratch(k));
    add("ligne.tga", ScanLines());
    return files;
}

} // namespace BraskShow
