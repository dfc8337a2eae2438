// The inventory's backdrop: an endless lava floor or smoke layer painted by
// casting a ray through every point of a 46 x 33 screen grid onto the planes
// y = +1000 and y = -1000.
#pragma once

#include "engine/core/vector3.h"

namespace Brask {

class Picture;

constexpr int BACKDROP_COLUMNS = 46;
constexpr int BACKDROP_ROWS = 33;

// out = the transpose of in (3 x 3, row by row); out may not be in.
void TransposeMatrix3(float out[9], const float in[9]);

enum BackdropMode : int { BACKDROP_LAVA = 0, BACKDROP_SMOKE = 1 };

struct BackdropPoint {
    float u, v;
    float x, y;
    float red, green, blue, alpha;
};

class BackdropPlane {
  public:
    BackdropPlane();

    void SetPicture(Picture* p) { picture = p; }
    void SetRotation(const float m[9]);
    void SetEye(float x, float y, float z) { eye.Set(x, y, z); }
    // Fills the grid for the eye and rotation (advancing the shared scroll by
    // the frame time) without drawing it.
    void BuildGrid();
    // Builds the grid and draws it as 32 x 45 quads over the whole display.
    void Draw();

    Picture* picture = nullptr;
    BackdropPoint grid[BACKDROP_ROWS][BACKDROP_COLUMNS];
    int mode = BACKDROP_LAVA;
    float fadeStart = 500.0f;
    float fadeEnd = 5000.0f;
    float rotation[9];
    Zarngen::CVector3 eye;

    // The texture offset every backdrop shares; grows with time.
    static float scroll;
};

} // namespace Brask
