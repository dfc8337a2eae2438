// Menu pictures and jingles of the show.
#include "tools/show/menus_content.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/image/memory_image.h"
#include "engine/image/tga.h"
#include "platform/audio/audio_wave.h"
#include "platform/system/game_random.h"

namespace BraskShow {

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr double PI = 3.141592653589793;
constexpr const char* FOLDER = "datas/Menus/";

// Channels may arrive above 255: the rivet of a corner asks for 230 * 1.4 = 322 and gets 255.
std::uint32_t Rgb(double r, double g, double b) {
    auto c = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// Scales each channel separately and drops the fraction: 0x603010 at 0.4 becomes 0x261306.
std::uint32_t Scale(std::uint32_t colour, double f) {
    return Rgb(((colour >> 16) & 0xFF) * f, ((colour >> 8) & 0xFF) * f, (colour & 0xFF) * f);
}

// The 5 x 7 letters of the title.
constexpr const char* GLYPHS[5][7] = {
    {"1111.", "1...1", "1...1", "1111.", "1...1", "1...1", "1111."}, // B
    {"1111.", "1...1", "1...1", "1111.", "1.1..", "1..1.", "1...1"}, // R
    {".111.", "1...1", "1...1", "11111", "1...1", "1...1", "1...1"}, // A
    {".1111", "1....", "1....", ".111.", "....1", "....1", "1111."}, // S
    {"1...1", "1..1.", "1.1..", "11...", "1.1..", "1..1.", "1...1"}, // K
};

// Corner brackets: bright along the two screen edges the corner touches.
Bytes Corner(bool right, bool bottom) {
    return PaintPicture(96, 96, [=](std::uint32_t x, std::uint32_t y) {
        // Mirroring the coordinates lets one drawing serve all four corners; 95 is the last texel
        // of 96.
        const double ex = right ? 95.0 - x : x, ey = bottom ? 95.0 - y : y; // distance from the edges
        // The smaller distance selects an L-shaped band 22 texels wide along the two edges.
        const double arm = std::min(ex, ey);
        if (arm > 22.0) return 0u;
        // Brightest along the middle of the band, at 11, and down to black at both of its sides.
        const double bevel = 1.0 - std::fabs(arm - 11.0) / 11.0;
        const double rivet = std::hypot(ex - 11.0, ey - 11.0) < 6.0 ? 1.4 : 1.0;
        return Rgb(200 * bevel * rivet, 170 * bevel * rivet, 230 * bevel * rivet);
    });
}

// Border strips: a bright rail with notches, horizontal or vertical.
Bytes Border(bool horizontal) {
    const std::uint32_t w = horizontal ? 256 : 24, h = horizontal ? 24 : 256;
    return PaintPicture(w, h, [=](std::uint32_t x, std::uint32_t y) {
        // Swapping the axes here lets the same rail and notches serve both orientations.
        const double across = horizontal ? y : x, along = horizontal ? x : y;
        const double rail = 1.0 - std::fabs(across - 11.5) / 12.0;
        // Four darker texels in every 32; the length of 256 is a multiple of 32, so a repeated
        // strip keeps its rhythm.
        const double notch = std::fmod(along, 32.0) < 4.0 ? 0.5 : 1.0;
        return Rgb(180 * rail * notch, 150 * rail * notch, 210 * rail * notch);
    });
}

// A glowing disc with a ring, for the additive floaters.
Bytes Floater() {
    return PaintPicture(64, 64, [](std::uint32_t x, std::uint32_t y) {
        const double r = std::hypot(x - 31.5, y - 31.5) / 32.0;
        // A soft disc plus a narrow bell curve around r = 0.6. The ring is the brighter part: 0.4
        // * 0.6 + 0.6 = 0.84 there, against about 0.6 at the centre.
        const double glow = std::max(0.0, 1.0 - r) * 0.6 + std::exp(-std::pow((r - 0.6) * 12.0, 2)) * 0.6;
        return Rgb(255 * glow, 120 * glow, 200 * glow);
    });
}

// A star of eight spikes, for the spark.
Bytes Spark() {
    return PaintPicture(64, 64, [](std::uint32_t x, std::uint32_t y) {
        const double dx = x - 31.5, dy = y - 31.5;
        const double r = std::hypot(dx, dy) / 32.0;
        const double spikes = std::pow(std::fabs(std::cos(4.0 * std::atan2(dy, dx))), 8.0);
        // The spikes fade towards the edge over a base of 0.3, and the second term adds a bright
        // core inside r = 0.3.
        const double v = std::max(0.0, 1.0 - r) * (0.3 + 0.7 * spikes) + std::max(0.0, 0.3 - r) * 2.0;
        return Rgb(160 * v, 200 * v, 255 * v);
    });
}

// The tunnel's wall: bands and tiles in purple and blue.
Bytes TunnelBase() {
    return PaintPicture(128, 128, [](std::uint32_t x, std::uint32_t y) {
        // A band repeats after 32 rows and the tile pattern after 32 texels, both divisors of 128,
        // so the wall texture repeats without a seam.
        const double band = 0.5 + 0.5 * std::sin(y * PI / 16.0);
        const bool tile = ((x / 16) + (y / 16)) % 2 == 0;
        const double f = tile ? 1.0 : 0.7;
        return Rgb((90 + 120 * band) * f, (30 + 40 * band) * f, (140 + 100 * (1 - band)) * f);
    });
}

// The darkening layer: soft diagonal streaks.
Bytes TunnelShade() {
    return PaintPicture(128, 128, [](std::uint32_t x, std::uint32_t y) {
        // The streaks repeat after 64 texels in x and 32 in y, so this layer tiles across 128 as
        // well.
        const double streak = 0.5 + 0.5 * std::sin((x + 2.0 * y) * PI / 32.0);
        return Rgb(160 * streak, 140 * streak, 120 * streak);
    });
}

// A horizontal bar, brightest in its middle rows, with a darker tick one texel wide at every 32nd
// column.
Bytes Track() {
    return PaintPicture(256, 16, [](std::uint32_t x, std::uint32_t y) {
        const double edge = 1.0 - std::fabs(y - 7.5) / 8.0;
        const double tick = x % 32 == 0 ? 0.6 : 1.0;
        return Rgb(150 * edge * tick, 150 * edge * tick, 170 * edge * tick);
    });
}

// The title: five blocky letters with a gradient, on black.
Bytes Title() {
    return PaintPicture(512, 128, [](std::uint32_t x, std::uint32_t y) {
        constexpr int CELL = 14, LEFT = 31, TOP = 15;
        // Screen position to glyph cell. Each letter takes six cells, five of glyph and one of
        // gap: x = 115 gives gx = 6, the first column of the second letter.
        const int gx = (static_cast<int>(x) - LEFT) / CELL, gy = (static_cast<int>(y) - TOP) / CELL;
        const int letter = gx / 6, column = gx % 6;
        // The tests on x and y are needed because integer division rounds towards zero: x = 20
        // would give cell 0 and smear the first letter to the left. This check must also come
        // before the lookup, which it keeps inside GLYPHS.
        if (static_cast<int>(x) < LEFT || static_cast<int>(y) < TOP || letter >= 5 || column >= 5 || gy >= 7)
            return 0u;
        if (GLYPHS[letter][gy][column] != '1') return 0u;
        const double f = 0.6 + 0.4 * (1.0 - y / 128.0);
        return Rgb(255 * f, (120 + letter * 20) * f, 60 * f);
    });
}

// The look of one four-part picture. The file order has to match the quarter numbering in
// AddQuarters; rings sets how tightly the light circles are packed, and the guide leaves it at 0
// because its branch does not read it.
struct SetLook {
    const char* files[4]; // top left, top right, bottom left, bottom right
    std::uint32_t colour;
    int rings;
};

// One 512 x 512 studio picture, cut into its four 256 x 256 quarters.
void AddQuarters(std::vector<ShowFile>& files, const SetLook& look, bool guide) {
    for (int q = 0; q < 4; ++q) {
        // The low bit of q selects the column and the high bit the row: q = 2 starts at (0, 256),
        // the bottom left.
        const std::uint32_t ox = (q % 2) * 256, oy = (q / 2) * 256;
        Bytes bytes = PaintPicture(256, 256, [&](std::uint32_t x, std::uint32_t y) {
            // Positions refer to the whole picture, so circles, lines and floor tiles run on
            // across the cuts.
            const double px = ox + x, py = oy + y;
            const double r = std::hypot(px - 255.5, py - 255.5) / 256.0;
            if (guide) {
                // Ruled lines two rows thick, every 24 rows, with side margins.
                const bool line = static_cast<int>(py) % 24 < 2 && px > 40 && px < 472;
                const double paper = 0.85 - 0.25 * r;
                return line ? Scale(look.colour, 0.4) : Rgb(235 * paper, 215 * paper, 170 * paper);
            }
            // A full light circle every 2 / rings of the radius; with 6 rings the crests lie at 0,
            // 1/3, 2/3 and 1.
            const double ring = 0.5 + 0.5 * std::cos(r * look.rings * PI);
            const double spot = std::max(0.0, 1.0 - r) * 0.7 + 0.3 * ring * (1.0 - r * 0.5);
            const bool floor = py > 380;
            // Below row 380 a checkerboard of 32-texel squares, at 0.35 and 0.5 of the colour,
            // replaces the spotlight.
            const double f =
                floor ? 0.35 + 0.15 * (((static_cast<int>(px) / 32) + (static_cast<int>(py) / 32)) % 2)
                      : spot;
            return Scale(look.colour, f);
        });
        files.push_back({std::string(FOLDER) + look.files[q], std::move(bytes)});
    }
}

// Plays the notes one after another, each a sixth of a second long: 3675 samples at 22050. The
// notes pointer must hold at least count frequencies, as nothing here can check it.
std::vector<std::int16_t> Jingle(const double* notes, int count, std::uint32_t rate) {
    const std::size_t noteLength = rate / 6;
    std::vector<std::int16_t> samples(noteLength * count);
    for (int n = 0; n < count; ++n)
        for (std::size_t i = 0; i < noteLength; ++i) {
            const double t = static_cast<double>(i) / rate;
            // Time restarts with each note. The short rise, about 3 ms, avoids a click at the
            // start, and the decay leaves about 37% at the end.
            const double envelope = std::min(1.0, t * 300.0) * std::exp(-6.0 * t);
            // The second term adds the octave at 0.4, so the sum stays under 1.4 and the sample
            // under 12600, well within 16 bits.
            const double v = std::sin(2 * PI * notes[n] * t) + 0.4 * std::sin(4 * PI * notes[n] * t);
            samples[n * noteLength + i] = static_cast<std::int16_t>(9000.0 * envelope * v);
        }
    return samples;
}

} // namespace

// Calls texel once for each position, row by row from the top, and returns the finished TGA file
// as bytes. Bits above the lower 24 of a colour are ignored.
Bytes PaintPicture(std::uint32_t w, std::uint32_t h,
                   const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& texel) {
    Zarngen::CMemoryImage image(w, h, Zarngen::PixelFormatFromId(Zarngen::PF_R5G5B5));
    for (std::uint32_t y = 0; y < h; ++y) {
        // The cast to 16-bit texels depends on the pixel format chosen above; another format would
        // need a different row type.
        auto* row = reinterpret_cast<std::uint16_t*>(image.Row(y));
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t c = texel(x, y);
            // Keeps the top five bits of each channel, so 0xE04080 becomes 28, 8, 16, packed as
            // 0x7110. Values below 8 turn into 0.
            row[x] =
                static_cast<std::uint16_t>(((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31));
        }
    }
    std::ostringstream out;
    // A failed write stops the build here, so no truncated picture gets into the archive.
    if (!Zarngen::WriteTga(out, image)) throw std::runtime_error("cannot write a menu picture");
    const std::string bytes = out.str();
    return Bytes(bytes.begin(), bytes.end());
}

std::vector<ShowFile> ShowMenuPictures() {
    std::vector<ShowFile> files;
    auto add = [&files](const char* file, Bytes bytes) {
        files.push_back({std::string(FOLDER) + file, std::move(bytes)});
    };
    // The arguments are right, then bottom, so the numbering of the files does not follow the
    // order of the quarters.
    add("coin1.tga", Corner(true, true));
    add("coin2.tga", Corner(false, false));
    add("coin3.tga", Corner(true, false));
    add("coin4.tga", Corner(false, true));
    add("bhaut.tga", Border(true));
    add("bbas.tga", Border(true));
    add("bgauche.tga", Border(false));
    add("bdroite.tga", Border(false));
    add("Brask1.tga", Floater());
    add("Electro1.tga", Spark());
    add("map.tga", TunnelShade());
    add("map1.tga", TunnelBase());
    add("fondprogres.tga", Track());
    add("Title.tga", Title());

    const SetLook guide = {
        {"brasks_guide1.tga", "brasks_guide2.tga", "brasks_guide3.tga", "brasks_guide4.tga"}, 0x603010, 0};
    AddQuarters(files, guide, true);
    const SetLook sets[5] = {
        {{"load2a.tga", "load2b.tga", "load2c.tga", "load2d.tga"}, 0xE04080, 6},
        {{"loading3a.tga", "loading3b.tga", "loading3c.tga", "loading3d.tga"}, 0x40A0E0, 8},
        {{"load03a.tga", "load03b.tga", "load03c.tga", "load03d.tga"}, 0xE0A030, 5},
        {{"load04a.tga", "load04b.tga", "load04c.tga", "load04d.tga"}, 0x60D060, 7},
        {{"load01a.tga", "load01b.tga", "load01c.tga", "load01d.tga"}, 0xA060F0, 9},
    };
    // Four files per set, appended after the guide's four.
    for (const SetLook& look : sets)
        AddQuarters(files, look, false);
    return files;
}

// Each count must equal the length of its note array, because the pointer in the row carries no
// length; a larger one would read past the end.
std::vector<ShowSound> ShowJingles() {
    constexpr std::uint32_t RATE = 22050;
    const double tv1[] = {523.25, 659.25, 783.99, 1046.5};
    const double tv2[] = {392.0, 523.25, 392.0, 659.25, 783.99};
    const double tv6[] = {783.99, 659.25, 523.25, 659.25, 1046.5, 1046.5};
    std::vector<ShowSound> jingles;
    const struct {
        const char* name;
        const double* notes;
        int count;
    } rows[] = {{"Com/RIFF_TV1", tv1, 4}, {"Com/RIFF_TV2", tv2, 5}, {"Com/RIFF_TV6", tv6, 6}};
    for (const auto& row : rows)
        jingles.push_back({row.name, platform::EncodeWav(Jingle(row.notes, row.count, RATE), 1, RATE,
                                                         platform::WavEncoding::Pcm16)});
    return jingles;
}

} // namespace BraskShow
