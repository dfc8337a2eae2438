// Credits pictures of the show.
#include "tools/show/credits_pictures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "frontend/screens/credits_content.h"
#include "tools/show/menus_content.h"

namespace BraskShow {

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr double PI = 3.141592653589793;

std::uint32_t Rgb(double r, double g, double b) {
    // Clamped before the cast, since converting a negative double to an unsigned integer is
    // undefined. Fractions are cut off, not rounded.
    auto c = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// A hue of 0..1 as a bright colour, scaled by v.
std::uint32_t Hue(double h, double v) {
    // Three cosines a third of a turn apart. Hue 0 gives red 1 and green and blue 0.25. The cosine
    // repeats, so callers may pass hues above 1.
    const double r = 0.5 + 0.5 * std::cos(2 * PI * h);
    const double g = 0.5 + 0.5 * std::cos(2 * PI * (h - 1.0 / 3.0));
    const double b = 0.5 + 0.5 * std::cos(2 * PI * (h - 2.0 / 3.0));
    return Rgb(255 * r * v, 255 * g * v, 255 * b * v);
}

// A glowing ring with a play triangle inside, on black.
Bytes Logo() {
    return PaintPicture(256, 128, [](std::uint32_t x, std::uint32_t y) {
        const double dx = x - 127.5, dy = y - 63.5;
        const double r = std::hypot(dx, dy);
        // A bell curve around radius 52: full brightness there, about 0.37 at 5 pixels to either
        // side.
        const double ring = std::exp(-std::pow((r - 52.0) / 5.0, 2));
        // The half height shrinks from 26.4 at the left edge to 0 at dx 26, so the triangle points
        // right.
        const bool inside = dx > -18 && dx < 26 && std::fabs(dy) < (26 - dx) * 0.6;
        const double v = std::max(ring, inside ? 0.9 : 0.0);
        return Rgb(250 * v, (120 + dy) * v, 60 * v);
    });
}

// A rounded badge with k stripes.
Bytes Badge(int k, double hue) {
    return PaintPicture(128, 64, [=](std::uint32_t x, std::uint32_t y) {
        // Distance to an inner 64 by 16 core; cutting it at 22 rounds the corners of a badge about
        // 108 by 60 pixels.
        const double ex = std::max(0.0, std::fabs(x - 63.5) - 32.0),
                     ey = std::max(0.0, std::fabs(y - 31.5) - 8.0);
        if (std::hypot(ex, ey) > 22.0) return 0u;
        // Integer division sets the stripe width: 32 pixels for k 2, 21 for k 3. Here k must lie
        // between 1 and 64, or a divisor becomes zero.
        const bool stripe = (x / (128 / (2 * k))) % 2 == 0;
        return Hue(hue, stripe ? 0.9 : 0.45);
    });
}

// A head and shoulders in the member's colour inside a soft frame.
Bytes Portrait(int member) {
    const double hue = member / 15.0;
    return PaintPicture(128, 128, [=](std::uint32_t x, std::uint32_t y) {
        const double dx = x - 63.5, dy = y - 63.5;
        const double frame = std::max(std::fabs(dx), std::fabs(dy));
        if (frame > 62.0) return 0u;
        if (frame > 56.0) return Hue(hue, 0.5);
        const double head = std::hypot(dx, (y - 48.0) * 0.9);
        const double shoulders = std::hypot(dx * 0.6, y - 120.0);
        // Brightness falls with distance from the head's centre for the shoulders too, so they
        // darken towards the bottom.
        if (head < 22.0 || shoulders < 34.0) return Hue(hue + 0.1, 0.95 - head / 200.0);
        return Hue(hue, 0.12 + 0.05 * std::sin((x + y) * 0.2));
    });
}

// A star-shaped hero over rays of colour.
Bytes FanArt(int k) {
    return PaintPicture(256, 192, [=](std::uint32_t x, std::uint32_t y) {
        const double dx = x - 127.5, dy = y - 95.5;
        const double a = std::atan2(dy, dx), r = std::hypot(dx, dy);
        // The radius runs between 22 and 58 with five points; k, in radians, shifts their angle.
        const double star = 40.0 + 18.0 * std::cos(5.0 * a + k);
        if (r < star) return Hue(0.15 * k, 0.9 - r / 160.0);
        const double rays = 0.5 + 0.5 * std::cos(12.0 * a + r * 0.05 * k);
        return Hue(0.33 * k + r / 400.0, 0.25 * rays * std::max(0.0, 1.0 - r / 160.0));
    });
}

} // namespace

std::vector<ShowFile> ShowCreditsPictures() {
    std::vector<ShowFile> files;
    int member = 0, partner = 0, fan = 0;
    for (const Brask::CreditsPictureRow& row : Brask::CREDITS_PICTURES) {
        const std::string name = row.name;
        // These two pictures belong to the menu, so writing them here would give the same pictures
        // twice.
        if (name == Brask::CREDITS_TUNNEL_PICTURE || name == Brask::CREDITS_SHADE_PICTURE) continue;
        Bytes bytes;
        if (name == "CrLogo") {
            bytes = Logo();
        } else if (name.rfind("CrPartner", 0) == 0) {
            // The first badge has 2 stripes and hue 0.55, the second 3 and 0.75. The counter rises
            // afterwards because both arguments use it.
            bytes = Badge(2 + partner, 0.55 + 0.2 * partner);
            ++partner;
        } else if (name.rfind("CrFan", 0) == 0) {
            // Counts from 1, unlike the portraits, so the first picture already has a nonzero hue
            // shift and bent rays.
            bytes = FanArt(++fan);
        } else {
            bytes = Portrait(member++);
        }
        files.push_back({std::string("datas/Menus/") + row.file, std::move(bytes)});
    }
    return files;
}

} // namespace BraskShow
