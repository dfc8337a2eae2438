// The menu background: its build, the opening and closing, the tunnel
// against a hand computation, and the drifting floaters.
#include <cmath>

#include "engine/core/clock.h"
#include "frontend/menu/menu_background.h"
#include "platform/system/clock.h"
#include "tests/frontend/sprites/frontend_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::BatchVertex;

// Checks the background by reading its sprites and tunnel points directly and by counting the
// draws it sends to the recording device. Setup stops the clock at a fixed time, because the
// tunnel's shape depends on it, and writes just three pictures, so the others fall back to a
// checkerboard of known size. Frame clears the recorded calls, draws once and returns that frame's
// vertex lists. Tests set FrameTime themselves, since animation advances by it while the clock
// stands still.
class MenuBackgroundTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        platform::UseTestClock(1000, 12345); // 12.345 s, standing still
        Zarngen::ClockInit();
        WritePicture("coin1.tga", PlainPicture(64, 48, 0x804020));
        WritePicture("bhaut.tga", PlainPicture(128, 16, 0x204080));
        WritePicture("map1.tga", PlainPicture(32, 32, 0x40C040));
    }
    void TearDown() override {
        // The game clock is started again after the switch, so later tests do not inherit the
        // frozen time.
        platform::UseMonotonicClock();
        Zarngen::ClockInit();
        FrontendTest::TearDown();
    }
    // The draws of one frame.
    std::vector<std::vector<BatchVertex>> Frame(MenuBackground& background) {
        Device().ClearCalls();
        background.Draw();
        return Draws();
    }
    static constexpr std::size_t FULL_FRAME = 2 + 20 + 1 + 24; // layers, floaters, spark, frame
};

TEST_F(MenuBackgroundTest, TheFrameSitsInTheCornersAndAlongTheEdges) {
    MenuBackground background;
    for (const char* name : {"Mcoin1", "Mcoin2", "Mcoin3", "Mcoin4", "Mhaut", "Mbas", "Mgauche", "Mdroite",
                             FLOATER_PICTURE, "Electro", "mapRota", "mapRota1"})
        EXPECT_NE(background.FindPicture(name), nullptr) << name;
    // Picture names are matched with their case, so the lower-case spelling finds nothing.
    EXPECT_EQ(background.FindPicture("mcoin1"), nullptr);
    EXPECT_EQ(DataDirectory, "datas/Menus/");

    const Sprite& bottomRight = *background.corners[1]; // coin1: 0.08 x 0.08
    // On the 800 x 600 screen the 64 x 48 picture covers 0.08 each way, so a corner sprite's
    // centre lies 0.04 from both edges.
    EXPECT_FLOAT_EQ(bottomRight.centerX, 1.0f - 0.04f);
    EXPECT_FLOAT_EQ(bottomRight.centerY, 1.0f - 0.04f);
    const Sprite& topLeft = *background.corners[2]; // missing: the 32 x 32 checkerboard
    EXPECT_FLOAT_EQ(topLeft.centerX, 0.02f);
    EXPECT_FLOAT_EQ(topLeft.centerY, 16.0f / 600.0f);

    const Sprite& fixedTop = *background.borders[0][0];
    EXPECT_EQ(fixedTop.centerX, 0.5f);
    EXPECT_EQ(fixedTop.scaleX, 4.0f);
    EXPECT_EQ(fixedTop.fade, 1.0f);
    // The 16-pixel picture at half scale is 8 pixels high, which puts its centre 4 pixels below
    // the top edge.
    EXPECT_FLOAT_EQ(fixedTop.centerY, 16.0f / 600.0f * 0.5f / 2.0f);
    // Piece 0 is the fixed one; the others may lie anywhere along the edge, so only their range is
    // checked.
    for (int p = 1; p < BORDER_PIECES; ++p) {
        const Sprite& piece = *background.borders[0][p];
        EXPECT_EQ(piece.scaleX, 3.0f);
        EXPECT_FLOAT_EQ(piece.centerY, fixedTop.centerY);
        EXPECT_GE(piece.centerX, 0.0f);
        EXPECT_LE(piece.centerX, 1.0f);
        const Sprite& right = *background.borders[3][p];
        EXPECT_EQ(right.scaleY, 2.0f);
        EXPECT_FLOAT_EQ(right.centerX, 1.0f - 0.04f * 0.5f / 2.0f);
    }
    EXPECT_EQ(background.borders[2][0]->scaleY, 4.0f);
    EXPECT_EQ(background.borders[2][0]->centerY, 0.5f);
    for (const auto& floater : background.floaters) {
        EXPECT_EQ(floater->scaleX, floater->scaleY);
        EXPECT_GE(floater->scaleX, 1.0f);
        EXPECT_LE(floater->scaleX, 2.5f);
    }
    EXPECT_EQ(background.spark->fade, 0.0f);
}

TEST_F(MenuBackgroundTest, OpeningPullsTheTunnelOutWhileTheOverlayClears) {
    MenuBackground background;
    // The pull follows the square of the time left: 1 at the start, 0.5 * 0.5 = 0.25 after one of
    // the two seconds, then 0. A frame draws its state before time moves on, so the first one
    // shows the full pull.
    background.Open(2.0f);
    FrameTime = 1.0;
    auto draws = Frame(background);
    EXPECT_EQ(background.pull, 1.0f);
    ASSERT_EQ(draws.size(), FULL_FRAME + 1);
    // A layer has 25 rows of 40 cells with two triangles each: 25 * 40 * 6 = 6000 vertices.
    EXPECT_EQ(draws[0].size(), 6000u);  // layer A in one flush
    EXPECT_EQ(draws[21].size(), 6000u); // layer B after the floaters
    const std::vector<BatchVertex>& overlay = draws.back();
    EXPECT_EQ(overlay[0].diffuse.argb, 0xFF000000u);
    EXPECT_FLOAT_EQ(overlay[2].x, 800.0f);
    EXPECT_FLOAT_EQ(overlay[2].y, 600.0f);
    // e = 1 pulls each point towards the centre by the square of its distance.
    EXPECT_FLOAT_EQ(background.Point(0, 0).x, 400.0f - 400.0f * (500.0f * 500.0f) / (640.0f * 640.0f));

    draws = Frame(background);
    EXPECT_EQ(background.pull, 0.25f);
    EXPECT_EQ(draws.size(), FULL_FRAME); // the overlay is gone

    Frame(background);
    EXPECT_EQ(background.pull, 0.0f);
    // Without pull the points form an even grid with steps of 20 pixels across and 24 down; (25,
    // 40) is its last point, at the bottom right corner.
    for (const auto& [i, j] : {std::pair{0, 0}, std::pair{7, 13}, std::pair{25, 40}}) {
        EXPECT_FLOAT_EQ(background.Point(i, j).x, 800.0f * j * 0.025f);
        EXPECT_FLOAT_EQ(background.Point(i, j).y, i * 600.0f * 0.04f);
    }
}

TEST_F(MenuBackgroundTest, ClosingDarkensAndThenDrawsNothing) {
    MenuBackground background;
    background.Close(1.0f);
    FrameTime = 0.5;
    auto draws = Frame(background);
    EXPECT_EQ(background.pull, 0.0f);
    ASSERT_EQ(draws.size(), FULL_FRAME + 1);
    EXPECT_EQ(draws.back()[0].diffuse.argb, 0x00000000u);
    draws = Frame(background);
    // Closing eases the other way: half way through, the pull is 1 - 0.5 * 0.5 = 0.75, while the
    // overlay's alpha grows evenly and 127.5 is cut to 0x7F.
    EXPECT_EQ(background.pull, 0.75f);
    EXPECT_EQ(draws.back()[0].diffuse.argb, 0x7F000000u);
    EXPECT_TRUE(Frame(background).empty());
    // A second empty frame shows that the background stays gone once it has closed.
    EXPECT_TRUE(Frame(background).empty());
}

TEST_F(MenuBackgroundTest, TunnelPointsMatchAHandComputation) {
    MenuBackground background;
    background.phaseA = 100.5f;
    background.ComputeTunnelLayer(background.phaseA, 0.0f, 600.0f);
    // The phase is passed by reference and wrapped in place, so it cannot grow without limit.
    EXPECT_FLOAT_EQ(background.phaseA, 0.5f);

    // Row 3, column 7 at angle 0, in double precision.
    const double t = GameClockNow(), pi = 3.14159265358979;
    const double B = 10 * std::sin(0.1025 * t), A = 10 * std::cos(0.137 * t);
    const double R2 = A * A + B * B, Q = R2 - 87025;
    // For this point X is 0.76 and h is -0.65, which makes D 0.5776 + 0.4225 = 1.0001.
    const double X = 1 - 0.08 * 3, Y = 1, h = 0.05 * 7 - 1;
    const double D = X * X + h * h, P = X * A + h * B;
    // The first pass uses a fixed radius, 87025 being 295 squared. The max keeps a negative value
    // out of the square root.
    double k = (std::sqrt(std::max(0.0, P * P - 4 * Q * D)) - P) / (2 * D);
    const double theta = std::atan2(k * X + A, k * h + B);
    // The angle found by the first pass gives a wavy radius between 275 and 455 for the second.
    const double Rw = 90 * std::cos(0.3 * t + 4 * theta) + 365;
    const double d2 = P * P - 4 * (R2 - Rw * Rw) * D;
    // If the second pass has no real root, the k of the first pass stays in use.
    if (d2 >= 0) k = (std::sqrt(d2) - P) / (2 * D);
    // The floor of 600 caps the brightness: 91800000 / (600 * 600) is exactly 255, the most a
    // colour byte holds.
    const double z = std::max(std::fabs(k * Y), 600.0);
    const TunnelPoint& p = background.Point(3, 7);
    EXPECT_NEAR(p.u, std::fabs(std::atan2(k * X + A, k * h + B)) / pi, 1e-4);
    EXPECT_NEAR(p.v, k * Y / 850 + 0.5, 1e-4);
    EXPECT_NEAR(p.brightness[0], 91800000.0 / (z * z), 1e-2);
    EXPECT_EQ(p.brightness[3], p.brightness[0]);
    EXPECT_LE(p.brightness[0], 255.0f);

    // Its position half pulled.
    background.ComputeTunnelGrid(0.5f);
    // Here dx is -260 and dy is -228, so q is about 0.292 and the factor 0.5 * q + 0.5 about
    // 0.646. The point moves from (140, 72) to about (232, 152.7).
    const double dx = 800 * 7 * 0.025 - 400, dy = 3 * 600 * 0.04 - 300;
    const double q = (dx * dx + dy * dy) / (640.0 * 640.0);
    EXPECT_NEAR(background.Point(3, 7).x, 400 + dx * (0.5 * q + 0.5), 1e-3);
    EXPECT_NEAR(background.Point(3, 7).y, 300 + dy * (0.5 * q + 0.5), 1e-3);
}

TEST_F(MenuBackgroundTest, TheLayersAreOneDrawEachAndTheSecondDarkens) {
    MenuBackground background;
    background.ComputeTunnelLayer(background.phaseB, 1.0f, 400.0f);
    background.ComputeTunnelGrid(0.0f);
    Device().ClearCalls();
    background.DrawTunnelLayer(background.FindPicture("mapRota"), true);
    const auto lines = StateLines();
    EXPECT_EQ(LastValue(lines, "SRCBLEND"), "ZERO");
    // With these factors the screen is multiplied by one minus the layer's colour, so bright parts
    // of the layer darken it most.
    EXPECT_EQ(LastValue(lines, "DESTBLEND"), "INVSRCCOLOR");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "draw 6000"), 1);
    background.DrawTunnelLayer(background.FindPicture("mapRota1"), false);
    const auto plain = StateLines();
    EXPECT_EQ(LastValue(plain, "SRCBLEND"), "");
    // A cell's corners: (i, j), (i, j+1), (i+1, j+1), (i+1, j), fanned.
    background.DrawTunnelLayer(background.FindPicture("mapRota1"), false);
    const auto draws = Draws();
    // The calls of the earlier layers were already taken by StateLines, so just the last layer's
    // draw is left.
    ASSERT_EQ(draws.size(), 1u);
    const TunnelPoint& p = background.Point(1, 1);
    // A row of 40 cells fills 240 vertices, so cell (1, 0) starts at index 240; its second vertex
    // is (1, 1) and its third (2, 1).
    const BatchVertex& v = draws[0][6 * 40 + 2]; // cell (1, 0), corner (2, 1)
    EXPECT_FLOAT_EQ(v.x, background.Point(2, 1).x);
    EXPECT_FLOAT_EQ(draws[0][6 * 40 + 1].u1, p.u);
    const unsigned level = static_cast<unsigned>(static_cast<int>(p.brightness[0]));
    // The truncated brightness goes into alpha, red, green and blue alike.
    EXPECT_EQ(draws[0][6 * 40 + 1].diffuse.argb, level << 24 | level << 16 | level << 8 | level);
}

TEST_F(MenuBackgroundTest, AFloaterLeavesTheRightEdgeFullyBeforeComingBackAtTheLeft) {
    MenuBackground background;
    Sprite& floater = *background.floaters[0]; // 0 to 1 at 0.059 per second
    float w, h;
    floater.GetScreenSize(w, h);
    FrameTime = 0.5;
    // One frame moves the floater by 0.059 * 0.5 = 0.0295. From -0.04 it reaches -0.0105, then
    // +0.019 past the point where it is fully out, and only then is 1 + w taken off.
    floater.centerX = 1.0f + w / 2.0f - 0.04f;
    Frame(background);
    EXPECT_NEAR(floater.centerX, 1.0f + w / 2.0f - 0.0105f, 1e-5f); // still partly on screen
    Frame(background);
    EXPECT_NEAR(floater.centerX, 1.0f + w / 2.0f + 0.019f - (1.0f + w), 1e-5f);
    EXPECT_LT(floater.centerX + w / 2.0f, 0.02f); // re-enters from the left
}

TEST_F(MenuBackgroundTest, PicturesAreReleasedAndLoadedAgain) {
    MenuBackground background;
    Picture* corner = background.FindPicture("Mcoin1");
    background.ReleasePictures();
    // The picture object outlives its surface, so the pointer found before stays usable.
    EXPECT_EQ(corner->Surface().surface, nullptr);
    // Reloading must find the files although the global directory now points elsewhere. A width of
    // 64 proves it, as the fallback checkerboard is 32 wide.
    DataDirectory = "elsewhere/";
    background.ReloadPictures();
    ASSERT_NE(corner->Surface().surface, nullptr);
    EXPECT_EQ(corner->Surface().width, 64u);
    background.RestorePictures();
    EXPECT_EQ(corner->Surface().width, 64u);
}

} // namespace
} // namespace brask_test
