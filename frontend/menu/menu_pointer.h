// The menu's mouse pointer: the cursor picture at the engine's cursor, a
// ribbon trailing through its last twenty positions and now and then a
// spinning spark; and the mouse state the menu reads.
#pragma once

#include <array>
#include <memory>

#include "frontend/sprites/sprite.h"

namespace Brask {

constexpr int TRAIL_POINTS = 20;
constexpr int TRAIL_STEPS = 150;
constexpr float TRAIL_WIDTH = 0.015f;
constexpr float TRAIL_LIFE = 0.5f;
constexpr int WHEEL_THRESHOLD = 15;

struct TrailPoint {
    float normalX = 0.0f;
    float normalY = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float life = 0.0f;
    float fade = 1.0f;
    float fadeRate = 0.0f;
    float width = 0.0f;
    float widthRate = 0.0f;

    void Set(float px, float py, float dirX, float dirY, float w, float lifeTime);
    // Ages by the frame time; fade and width stop at 0.
    void Age();
    void GetEdges(float& x1, float& y1, float& x2, float& y2) const;
};

class MenuPointer {
  public:
    MenuPointer();
    ~MenuPointer();
    MenuPointer(const MenuPointer&) = delete;
    MenuPointer& operator=(const MenuPointer&) = delete;

    // Position from the engine's cursor, direction from this frame's motion.
    void Update();
    void GetPosition(float& px, float& py) const {
        px = x;
        py = y;
    }
    // Also writes the engine's cursor in pixels.
    void SetPosition(float px, float py);
    // Trail, then Update, the cursor and the spark.
    void Draw();

    float x = 0.0f;
    float y = 0.0f;
    float directionX = 0.0f;
    float directionY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    int trailCounter = 0;
    std::array<TrailPoint, TRAIL_POINTS> trail{};
    std::unique_ptr<Sprite> spark;
    double lastSparkCheck = 1.0;

  private:
    void DrawTrail();
    void DrawCursor();
    void DrawSpark();
};

bool IsMouseLeftDown();
bool IsMouseRightDown();
// This frame's wheel delta above 15 / below -15.
bool IsWheelUp();
bool IsWheelDown();

} // namespace Brask
