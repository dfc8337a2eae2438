// The animated background behind the menu pages and the save/load screen: two
// layers of a textured tunnel on a 26 x 41 grid of screen points, twenty
// floating sprites, a spark, and a frame of corners and drifting border
// pieces; it opens by pulling the tunnel out of the centre while a black
// overlay fades away, and closes the opposite way.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "frontend/sprites/picture.h"
#include "frontend/sprites/sprite.h"

namespace Brask {

constexpr int TUNNEL_ROWS = 26;
constexpr int TUNNEL_COLUMNS = 41;
constexpr int MENU_FLOATERS = 20;
constexpr int BORDER_PIECES = 5;
// The material name of the floaters' picture.
constexpr const char* FLOATER_PICTURE = "Mbrask";

struct TunnelPoint {
    float u, v;          // texture coordinates
    float x, y;          // pixels
    float brightness[4]; // all four equal
};

// One drift of the tables: range, speed per second, pulse step.
struct DriftRow {
    float min, max, speed, pulse;
};
extern const DriftRow FLOATER_DRIFTS[MENU_FLOATERS];
// Pieces 1 to 4 of the top, bottom, left and right borders (range 0 to 1).
extern const DriftRow BORDER_DRIFTS[4][BORDER_PIECES - 1];

class MenuBackground {
  public:
    // Selects the menus archive and the folder "datas/Menus/", then builds
    // the frame, the floaters, the spark and the tunnel.
    MenuBackground();
    ~MenuBackground();
    MenuBackground(const MenuBackground&) = delete;
    MenuBackground& operator=(const MenuBackground&) = delete;

    void ReloadPictures();
    void RestorePictures() { pictures_.RestoreAll(); }
    void ReleasePictures() { pictures_.ReleaseAll(); }
    Picture* AddPicture(std::string_view name, std::string_view file) { return pictures_.Add(name, file); }
    Picture* FindPicture(std::string_view name) const { return pictures_.Find(name); }

    void Open(float seconds);
    void Close(float seconds);
    // One frame, drawn first in the menu's frame; nothing once closed.
    void Draw();

    // Texture coordinates and brightness of the grid for one layer; a phase
    // above 100 is reduced by 100 first.
    void ComputeTunnelLayer(float& phase, float angle, float farLight);
    // Grid positions with the pull factor e (0: a regular grid).
    void ComputeTunnelGrid(float e);
    // The 25 x 40 cells in one flush, darkening the frame or not.
    void DrawTunnelLayer(Picture* picture, bool darken);
    // A black quad over the display with opacity a.
    void DrawFadeOverlay(float a);

    TunnelPoint& Point(int row, int column) {
        return grid_[static_cast<std::size_t>(row) * TUNNEL_COLUMNS + column];
    }

    std::array<std::unique_ptr<Sprite>, MENU_FLOATERS> floaters;
    std::array<std::unique_ptr<Sprite>, 4> corners; // bottom-left, bottom-right, top-left, top-right
    // Top, bottom, left, right; piece 0 is the fixed full-length one.
    std::array<std::array<std::unique_ptr<Sprite>, BORDER_PIECES>, 4> borders;
    std::unique_ptr<Sprite> spark;
    float phaseA = 0.0f;
    float phaseB = 0.0f;
    int closing = 0;
    float timer = 0.0f;
    float overlayTimer = 0.0f;
    float overlayDuration = 0.0f;
    float duration = 0.0f;
    float pull = 0.0f; // the last frame's pull factor e

  private:
    void BuildFrame();
    void BuildFloaters();
    void BuildSpark();
    void BuildTunnel();

    PictureList pictures_;
    std::unique_ptr<TunnelPoint[]> grid_;
};

} // namespace Brask
