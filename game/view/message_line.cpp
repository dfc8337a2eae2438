// The one-line message at the bottom of the screen.
#include <string>

#include "engine/core/dx_registry.h"
#include "engine/image/draw.h"
#include "engine/image/image.h"
#include "game/session/game_session.h"
#include "game/view/scene_drawing.h"

namespace Brask {

namespace {

// Counts down the message timer and writes the current message as one line of text near the bottom
// of the back buffer, which is held locked for the drawing.
constexpr std::size_t MESSAGE_LINE_MAX = 199;
constexpr std::int32_t MESSAGE_LINE_X = 8;
constexpr std::int32_t MESSAGE_LINE_RISE = 16;
constexpr std::uint32_t MESSAGE_LINE_COLOUR = 0xFFFFFFFF;

} // namespace

void DrawMessageLine() {
    // Runs ahead of the early returns, so the timer falls even on frames without a back buffer.
    MessageLineTime -= FrameTime;
    if (MessageLineTime < 0.0) MessageLineTime = 0.0;
    Zarngen::CDirectDrawSurface& back = Zarngen::DirectXRegistry.BackBufferSurface;
    if (!Zarngen::DirectXRegistry.backBuffer) return;
    const bool locked = Zarngen::LockImageIfNeeded(back, Zarngen::IMAGE_LOCK_WRITE);
    if (!back.bits) {
        Zarngen::UnlockLockedImage(back, locked);
        return;
    }
    const std::string text = MessageLineText.substr(0, MESSAGE_LINE_MAX);
    // A display 480 high puts the text at y = 464.
    Zarngen::DrawImageTextFull(back, Zarngen::ScreenPoint(MESSAGE_LINE_X, DisplayHeight - MESSAGE_LINE_RISE),
                               text.c_str(), MESSAGE_LINE_COLOUR);
    Zarngen::UnlockLockedImage(back, locked);
}

} // namespace Brask
