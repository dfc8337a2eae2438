// The menu's mouse pointer.
#include "frontend/menu/menu_pointer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/dx_dispatch.h"
#include "engine/render/vertex_batch.h"
#include "frontend/menu/menu_draw.h"
#include "frontend/menu/menu_state.h"
#include "game/session/game_session.h"
#include "game/session/key_curve.h"
#include "platform/system/game_random.h"

namespace Brask {

namespace {

// Draws the mouse pointer in three layers, a fading trail, the cursor picture and an occasional
// spark, and answers the button and wheel queries of the input dispatch. Positions are fractions
// of the display, converted from and to the cursor pixels held in Zarngen. The trail is a ring of
// ageing points; each Draw adds one, fits a curve through them and renders it as a strip of quads.
// Ageing uses the frame time, so Draw should run once per frame.
constexpr int TRAIL_COMPONENTS = 5;
constexpr float SPARK_OFFSET = 0.00625f;

float Step() {
    return static_cast<float>(FrameTime);
}

} // namespace

// The normal is the direction turned by a quarter, so (1, 0) gives (0, 1). Fade and width both
// reach zero after lifeTime, which must not be zero because it is a divisor. A zero direction
// gives a zero normal, and the point then has no breadth.
void TrailPoint::Set(float px, float py, float dirX, float dirY, float w, float lifeTime) {
    normalX = -dirY;
    normalY = dirX;
    x = px;
    y = py;
    width = w;
    life = lifeTime;
    fade = 1.0f;
    fadeRate = 1.0f / lifeTime;
    widthRate = w / lifeTime;
}

void TrailPoint::Age() {
    const float dt = Step();
    life -= dt;
    fade = std::max(0.0f, fade - dt * fadeRate);
    width = std::max(0.0f, width - dt * widthRate);
}

// Returns the two ends of the strip's cross-section. A point at (0.5, 0.5) moving right with width
// 0.02 gives (0.5, 0.51) and (0.5, 0.49).
void TrailPoint::GetEdges(float& x1, float& y1, float& x2, float& y2) const {
    x1 = x + normalX * width / 2.0f;
    y1 = y + normalY * width / 2.0f;
    x2 = x - normalX * width / 2.0f;
    y2 = y - normalY * width / 2.0f;
}

MenuPointer::MenuPointer() : spark(std::make_unique<Sprite>()) {
    if (Picture* cursor = SkinPicture(SKIN_POINTER)) {
        width = cursor->GetWidthFraction();
        height = cursor->GetHeightFraction();
    }
    spark->SetPicture(SkinPicture(SKIN_SPARK));
    spark->fade = 0.0f;
}

MenuPointer::~MenuPointer() = default;

void MenuPointer::Update() {
    x = static_cast<float>(Zarngen::CursorX) / static_cast<float>(DisplayWidth);
    y = static_cast<float>(Zarngen::CursorY) / static_cast<float>(DisplayHeight);
    const int dx = Zarngen::MouseDeltaX;
    const int dy = Zarngen::MouseDeltaY;
    if (dx != 0 || dy != 0) {
        // The deltas are whole numbers and not both zero, so the cut-off length is at least 1 and
        // the division is defined. A move of (3, 4) gives (0.6, 0.8), while (1, 1) stays (1, 1),
        // so the direction is not always of unit length.
        const float length = std::trunc(std::sqrt(static_cast<float>(dx * dx + dy * dy)));
        directionX = static_cast<float>(dx) / length;
        directionY = static_cast<float>(dy) / length;
    } else {
        directionX = 0.0f;
        directionY = 0.0f;
    }
}

// The pixel cursor is written too, since the next Update would otherwise overwrite the new
// position. Pixels are cut to whole numbers, so 0.3333 on a display 800 wide becomes 266.
void MenuPointer::SetPosition(float px, float py) {
    x = px;
    y = py;
    Zarngen::CursorX = static_cast<std::int32_t>(px * static_cast<float>(DisplayWidth));
    Zarngen::CursorY = static_cast<std::int32_t>(py * static_cast<float>(DisplayHeight));
}

// The trail comes first so that cursor and spark lie over it; its new point uses the position from
// before this Update.
void MenuPointer::Draw() {
    DrawTrail();
    Update();
    DrawCursor();
    DrawSpark();
}

void MenuPointer::DrawTrail() {
    for (TrailPoint& p : trail)
        p.Age();
    ++trailCounter;
    // The counter has just moved on, so this slot holds the oldest point, which is replaced.
    // Setting it after the ageing lets the new point start at full fade and width.
    trail[static_cast<std::size_t>(trailCounter % TRAIL_POINTS)].Set(
        x + width / 4.0f, y + height / 4.0f, directionX, directionY, TRAIL_WIDTH, TRAIL_LIFE);

    CKeyCurve curve(TRAIL_COMPONENTS);
    for (int i = 0; i < TRAIL_POINTS; ++i) {
        // Runs from the oldest point to the newest. With a ring of 4 and the counter at 5, the
        // slots are 2, 3, 0, 1.
        const TrailPoint& p = trail[static_cast<std::size_t>((trailCounter + i + 1) % TRAIL_POINTS)];
        float v[TRAIL_COMPONENTS];
        p.GetEdges(v[0], v[1], v[2], v[3]);
        v[4] = p.fade;
        curve.AddKey(v, static_cast<float>(i) / (TRAIL_POINTS - 1));
    }
    curve.Bake();

    Picture* band = SkinPicture(SKIN_BAND);
    Zarngen::MaterialDesc material;
    // A copy, so the diffuse colour and flags set below do not alter the band picture's own
    // material.
    if (band) material = band->material;
    material.diffuse = Zarngen::Float4{1.0f, 1.0f, 1.0f, 1.0f};
    material.flags = PICTURE_FLAGS;

    const float W = static_cast<float>(DisplayWidth);
    const float H = static_cast<float>(DisplayHeight);
    float prev[TRAIL_COMPONENTS];
    float cur[TRAIL_COMPONENTS];
    curve.Evaluate(prev);
    for (int s = 0; s < TRAIL_STEPS; ++s) {
        curve.Advance(1.0f / TRAIL_STEPS);
        curve.Evaluate(cur);
        // Pieces invisible at both ends are skipped, but the curve has already advanced, so later
        // pieces keep their place.
        if (prev[4] > 0.0f || cur[4] > 0.0f) {
            const float ap = prev[4] * 255.0f;
            const float ac = cur[4] * 255.0f;
            const float corners[4][2] = {{prev[0] * W, prev[1] * H},
                                         {cur[0] * W, cur[1] * H},
                                         {cur[2] * W, cur[3] * H},
                                         {prev[2] * W, prev[3] * H}};
            const std::uint32_t colours[4] = {MenuColour(ap, 100, 128, 208), MenuColour(ac, 100, 108, 208),
                                              MenuColour(ac, 100, 128, 28), MenuColour(ap, 100, 108, 28)};
            const float u0 = static_cast<float>(s) / 75.0f;
            const float u1 = static_cast<float>(s + 1) / 75.0f;
            const float uv[4][2] = {{u0, 0.0f}, {u1, 0.0f}, {u1, 1.0f}, {u0, 1.0f}};
            DrawMenuQuad(&material, MENU_BLEND_ADDITIVE, corners, colours, uv);
        }
        // The end of this piece becomes the start of the next, so neighbouring quads share an edge
        // and the strip has no gaps.
        std::copy(cur, cur + TRAIL_COMPONENTS, prev);
    }
}

void MenuPointer::DrawCursor() {
    Picture* cursor = SkinPicture(SKIN_POINTER);
    if (!cursor) return;
    // The rectangle is given by centre and half size, which makes x and y the top left corner of
    // the picture.
    DrawMenuRect(&cursor->material, MENU_BLEND_MATERIAL, x + width / 2.0f, y + height / 2.0f, width / 2.0f,
                 height / 2.0f, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f);
}

void MenuPointer::DrawSpark() {
    Sprite& s = *spark;
    // The 1.5 s rotation serves as the spark's lifetime. It fades in for 0.75 s, and once that has
    // ended the block below fades and shrinks it over the other 0.75 s.
    if (s.angleTime > 0.0f) {
        if (!(s.fadeTime > 0.0f)) {
            s.FadeTo(0.0f, 0.75f);
            s.ScaleTo(0.0f, 0.0f, 0.75f);
        }
        s.centerX = x + SPARK_OFFSET;
        s.centerY = y + SPARK_OFFSET;
        s.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
        return;
    }
    const double now = GameClockNow();
    if (now - lastSparkCheck < 1.0) return;
    const float chance = static_cast<float>(platform::GameRandom()) * 100.0f / 32768.0f;
    // An even chance: a draw of 16383 gives just under 50 and starts a spark, 16384 gives exactly
    // 50 and does not.
    if (chance < 50.0f) {
        s.fade = 0.0f;
        s.scaleX = s.scaleY = 0.2f;
        s.angle = 0.0f;
        s.ScaleTo(1.0f, 1.0f, 0.5f);
        s.FadeTo(1.0f, 0.75f);
        s.RotateTo(3.0f, 1.5f);
    }
    // Stored whether or not a spark started, so a failed draw also waits for the next interval
    // instead of being repeated every frame.
    lastSparkCheck = now;
}

bool IsMouseLeftDown() {
    return (Zarngen::MouseButtons & 1u) != 0;
}

bool IsMouseRightDown() {
    return (Zarngen::MouseButtons & 2u) != 0;
}

bool IsWheelUp() {
    // The comparison is strict, so a movement equal to the threshold counts as neither up nor
    // down.
    return Zarngen::MouseDeltaZ > WHEEL_THRESHOLD;
}

bool IsWheelDown() {
    return Zarngen::MouseDeltaZ < -WHEEL_THRESHOLD;
}

} // namespace Brask
