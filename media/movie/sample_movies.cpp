/*
 * Draws short movies and their sound from formulas and packs them as HNM files. The file name
 * alone decides the content: LookOf turns it into a Look, RenderFrame and RenderSound draw from
 * that, and WriteHnmMovie encodes the result. WriteSampleMovies does this for the names
 * SampleMovieNames lists, so a name added there needs a case in LookOf too. The frame count in the
 * Look sets the length of both picture and sound.
 */
#include "media/movie/sample_movies.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "media/movie/hnm_writer.h"
#include "platform/system/file_system.h"

namespace Zarngen {

namespace {

constexpr int WIDTH = 640, HEIGHT = 480, FPS = 15, RATE = 22050;
// Divides evenly, 22050 / 15 = 1470, so sound and picture end together. A rate that is no multiple
// of FPS would make the sound too short.
constexpr int SAMPLES_PER_FRAME = RATE / FPS;

// Packs 5, 6 and 5 bits, red on top. The clamp comes first so that no component spills into its
// neighbour: (255, 180, 40) becomes 31, 45 and 5, which is 0xFDA5.
std::uint16_t Rgb(int r, int g, int b) {
    auto c = [](int v, int bits) { return std::uint16_t(std::clamp(v, 0, 255) >> (8 - bits)); };
    return std::uint16_t(c(r, 5) << 11 | c(g, 6) << 5 | c(b, 5));
}

// What a movie shows and sounds like.
struct Look {
    int frames;
    int r, g, b;   // main colour
    int style;     // 0 intro bands, 1 scrolling stripes, 2 growing disc
    double tone;   // base pitch of the sound in Hz
    unsigned seed; // varies the look between movies of one style
};

// Maps a brightness of 0 to 1 to a palette index, rounded and clamped: 0.5 gives 128, and the
// result can index a 256-entry palette without a check.
std::uint8_t Level(double v) {
    return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// What stays the same in every frame of a disc movie: each pixel's distance
// from the centre and the shade of its ring.
struct DiscCanvas {
    // Must be declared before ring, whose initialiser takes its size from this vector.
    std::vector<float> distance;
    std::vector<std::uint8_t> ring;

    explicit DiscCanvas(unsigned seed) : distance(std::size_t(WIDTH) * HEIGHT), ring(distance.size()) {
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) {
                const double dx = x - WIDTH / 2.0, dy = y - HEIGHT / 2.0;
                const double d = std::sqrt(dx * dx + dy * dy);
                distance[std::size_t(y) * WIDTH + x] = float(d);
                // Within each 24-pixel ring the shade falls from 0.9 towards 0.6; halfway, at 12
                // pixels, it is 0.75, palette index 191.
                ring[std::size_t(y) * WIDTH + x] = Level(0.9 - 0.3 * std::fmod(d / 24.0 + seed, 1.0));
            }
    }
};

// Shades 0..255 of the main colour, faded.
void FadedPalette(const Look& look, double fade, std::uint16_t (&palette)[256]) {
    // The index is a brightness, so the fade is worked into 256 entries once per frame and the
    // pixel loops just look colours up.
    for (int i = 0; i < 256; ++i) {
        const double v = i / 255.0 * fade;
        palette[i] = Rgb(int(look.r * v), int(look.g * v), int(look.b * v));
    }
}

// Overwrites the pixels of p in place; p must already hold WIDTH * HEIGHT of them. For style 2
// disc must not be null.
void RenderFrame(const Look& look, int f, const DiscCanvas* disc, std::vector<std::uint16_t>& p) {
    const double t = double(f) / FPS;
    // The smallest term wins: half a second of fade-in, full brightness, half a second of
    // fade-out. Frame 0 is black, frame 3 has 0.4, and the last frame still has 2/15.
    const double fade = std::min(1.0, std::min(t * 2.0, double(look.frames - f) / FPS * 2.0));
    std::uint16_t palette[256];
    FadedPalette(look, fade, palette);
    switch (look.style) {
    case 0: { // bands drifting down with a square crossing the picture
        // The product is taken before the remainder, so sx stays within 40 to 559 and the 80-pixel
        // square never leaves the 640-pixel row.
        const int sx = 40 + f * 10 % (WIDTH - 120);
        for (int y = 0; y < HEIGHT; ++y) {
            // One colour per row, with a level between 0.10 and 0.60; adding f * 6 to y moves the
            // pattern six rows a frame.
            const std::uint16_t band = palette[Level(0.35 + 0.25 * std::sin((y + f * 6) * 0.03 + look.seed))];
            std::uint16_t* row = p.data() + std::size_t(y) * WIDTH;
            for (int x = 0; x < WIDTH; ++x)
                row[x] = (x >= sx && x < sx + 80 && y >= 200 && y < 280) ? palette[255] : band;
        }
        break;
    }
    case 1: { // diagonal stripes scrolling left, and a progress bar
        const std::uint16_t light = palette[Level(0.7)], dark = palette[Level(0.25)];
        for (int y = 0; y < HEIGHT; ++y) {
            std::uint16_t* row = p.data() + std::size_t(y) * WIDTH;
            for (int x = 0; x < WIDTH; ++x) {
                // The bar grows with the share of frames shown: at frame 15 of 30 it covers x
                // below 320.
                const bool bar = y > 400 && y < 430 && x < WIDTH * f / look.frames;
                // Stripes are 32 pixels wide. Adding f * 8 shifts them 8 pixels to the left per
                // frame, and y / 2 slants them.
                row[x] = bar ? palette[255] : ((x + y / 2 + f * 8) / 32) % 2 ? light : dark;
            }
        }
        break;
    }
    default: { // a disc that grows, ringed
        // Goes from 20 pixels towards 220; with 22 frames, frame 11 has 120. The last frame stays
        // just short of 220, since f never reaches the frame count.
        const float radius = float(20.0 + 200.0 * t / (double(look.frames) / FPS));
        const std::uint16_t background = palette[Level(0.08)];
        for (std::size_t i = 0; i < p.size(); ++i)
            p[i] = disc->distance[i] < radius ? palette[disc->ring[i]] : background;
        break;
    }
    }
}

// A soft chord whose notes change every second, left and right apart.
std::vector<std::int16_t> RenderSound(const Look& look) {
    // Counts stereo pairs, not single samples; the buffer holds two values for each, left first.
    const std::size_t frames = std::size_t(look.frames) * SAMPLES_PER_FRAME;
    std::vector<std::int16_t> pcm(frames * 2);
    const double ratios[3] = {1.0, 1.25, 1.5};
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / RATE;
        const double step = std::floor(t);
        // A quarter second of fade at either end, so the sound does not start or stop with a
        // click.
        const double envelope = std::min(1.0, std::min(t * 4.0, (double(frames) / RATE - t) * 4.0));
        double left = 0, right = 0;
        for (int k = 0; k < 3; ++k) {
            // The pitch factor steps through 1, 1.125 and 1.25 by the second; a base of 220 Hz
            // becomes 247.5 Hz in the second one.
            const double hz = look.tone * ratios[k] * (1.0 + 0.125 * std::fmod(step, 3.0));
            const double s = std::sin(2 * std::numbers::pi * hz * t);
            // Left has the top note at half strength, right the lowest. Each side sums to at most
            // 2.5, so 3000 times that peaks at 7500, well inside 16 bits.
            left += s * (k == 2 ? 0.5 : 1.0);
            right += s * (k == 0 ? 0.5 : 1.0);
        }
        pcm[i * 2] = std::int16_t(3000.0 * envelope * left);
        pcm[i * 2 + 1] = std::int16_t(3000.0 * envelope * right);
    }
    return pcm;
}

// Leaves look untouched and returns false for an unknown name. "Logo2.hnm" gives k = 1: the green
// colour, 22 frames and a 385 Hz tone. An intro needs at least one character before "Intro.hnm".
bool LookOf(const std::string& name, Look& look) {
    if (name == "Generic.hnm") {
        look = {30, 90, 200, 255, 1, 220.0, 1};
    } else if (name.size() == 9 && name.compare(0, 4, "Logo") == 0 && name[4] >= '1' && name[4] <= '3' &&
               name.compare(5, 4, ".hnm") == 0) {
        const int k = name[4] - '1';
        const int colours[3][3] = {{255, 180, 40}, {60, 255, 120}, {255, 70, 160}};
        look = {22, colours[k][0], colours[k][1], colours[k][2], 2, 330.0 + 55.0 * k, unsigned(k)};
    } else if (name.size() > 9 && name.compare(name.size() - 9, 9, "Intro.hnm") == 0) {
        // A hash over the whole name, reduced to 0 to 6, shifts the phase of the bands between
        // languages; unsigned wrap-around is harmless here.
        unsigned seed = 0;
        for (char c : name)
            seed = seed * 31 + unsigned(c);
        look = {40, 230, 230, 255, 0, 196.0, seed % 7};
    } else {
        return false;
    }
    return true;
}

} // namespace

// An empty language yields plain "Intro.hnm", which LookOf does not accept, so WriteSampleMovies
// would stop there.
std::vector<std::string> SampleMovieNames(std::span<const std::string> languages) {
    std::vector<std::string> names;
    for (const std::string& language : languages)
        names.push_back(language + "Intro.hnm");
    names.push_back("Generic.hnm");
    for (int k = 1; k <= 3; ++k)
        names.push_back("Logo" + std::to_string(k) + ".hnm");
    return names;
}

std::vector<std::uint8_t> RenderSampleMovie(const std::string& name) {
    Look look;
    if (!LookOf(name, look)) return {};
    HnmMovieSource source;
    source.width = WIDTH;
    source.height = HEIGHT;
    source.framesPerSecond = FPS;
    source.channels = 2;
    source.rate = RATE;
    source.frames.assign(std::size_t(look.frames), std::vector<std::uint16_t>(std::size_t(WIDTH) * HEIGHT));
    // The distances are the same in each frame, so they are worked out once per movie, and just
    // for the disc style.
    const std::unique_ptr<DiscCanvas> disc =
        look.style == 2 ? std::make_unique<DiscCanvas>(look.seed) : nullptr;
    for (int f = 0; f < look.frames; ++f)
        RenderFrame(look, f, disc.get(), source.frames[std::size_t(f)]);
    source.pcm = RenderSound(look);
    return WriteHnmMovie(source);
}

bool WriteSampleMovies(const std::filesystem::path& cdRoot, std::span<const std::string> languages,
                       std::string* error) {
    const auto folder = cdRoot / "Datas" / "Videos";
    std::error_code ec;
    // The error_code overload keeps a failure from throwing, as this function reports through its
    // result.
    std::filesystem::create_directories(folder, ec);
    for (const std::string& name : SampleMovieNames(languages)) {
        const auto bytes = RenderSampleMovie(name);
        // Stops at the first failure; movies already written stay in the folder. Empty bytes also
        // cover a name that LookOf does not know.
        if (bytes.empty() || !platform::ReplaceFile(folder / name, bytes)) {
            if (error) *error = (folder / name).string() + ": cannot write the movie";
            return false;
        }
    }
    return true;
}

} // namespace Zarngen
