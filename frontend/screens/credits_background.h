// The moving background of the credits: a turning, scrolling tunnel on a
// 33 x 46 grid of screen points, drawn with one picture and darkened by a
// second whose texture is pushed away from three wandering light points.
#pragma once

#include <vector>

namespace Brask {

class Picture;

constexpr int CREDITS_GRID_ROWS = 33;
constexpr int CREDITS_GRID_COLUMNS = 46;
constexpr int CREDITS_LIGHTS = 3;

struct CreditsVertex {
    float ua, va; // picture 1
    float ub, vb; // picture 2
    float x, y;   // fractions while computed, then pixels
    float red, green, blue, grey;
};

struct CreditsLight {
    float x, y; // fractions of the display
};

class CreditsBackground {
  public:
    // The pictures are the roll's; the background does not own them.
    CreditsBackground(Picture* picture1, Picture* picture2);

    // The light points, the tunnel's texture coordinates and brightness at
    // the run clock and game clock, and the scroll advanced by the frame time.
    void Animate();
    // Animate, then the 32 x 45 cells with picture 1, and again with
    // picture 2 darkening them.
    void Draw();

    CreditsVertex& Vertex(int row, int column) {
        return grid_[static_cast<std::size_t>(row) * CREDITS_GRID_COLUMNS + static_cast<std::size_t>(column)];
    }

    Picture* picture1;
    Picture* picture2;
    CreditsLight lights[CREDITS_LIGHTS]{};

    // Shared by every background; starts at 0.
    static inline float scroll = 0.0f;

  private:
    void DrawPass(Picture* picture, bool second);

    std::vector<CreditsVertex> grid_;
};

} // namespace Brask
