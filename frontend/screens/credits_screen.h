// The credits screen: a mode of its own that replaces the menu, with the roll
// rising over the tunnel background between a fade in and a fade out, and
// the start page of the menu after it.
#pragma once

#include <memory>

#include "engine/core/task.h"
#include "frontend/screens/credits_background.h"
#include "frontend/screens/credits_roll.h"

namespace platform {
class Font;
}
namespace Zarngen {
struct InputEvent;
}

namespace Brask {

constexpr float CREDITS_FADE_TIME = 2.0f;
// The roll's duration, and how long the credits opened at the game's end last.
constexpr float CREDITS_DURATION = 185.0f;
constexpr const char* CREDITS_FONT_FACE = "Calligraph421 BT";
constexpr int CREDITS_HEADING_FONT_HEIGHT = 24;
constexpr int CREDITS_LINE_FONT_HEIGHT = 16;
// CD track index of the credits' music.
constexpr int CREDITS_CD_TRACK = 1;

struct CreditsScreenState {
    int openedAtEnd = 0;
    platform::Font* headingFont = nullptr;
    platform::Font* lineFont = nullptr;
    std::unique_ptr<CreditsRoll> roll;
    std::unique_ptr<CreditsBackground> background;
    float fadeInTimer = 0.0f;
    float fadeOutTimer = 0.0f;
    float endTimer = 0.0f;
    int exitRequested = 0;
    double lastFrameTime = 0.0;
    Zarngen::CTask task;
};
extern CreditsScreenState Credits;

// Destroys the menu and starts the credits; atEnd 1 at the game's end: no
// CD track, keys ignored, closed after one pass of the roll.
void OpenCreditsScreen(int atEnd);
// The fonts, the roll with its pictures and items, and the background.
void BuildCreditsScreen(int atEnd);
// Installs the key handlers and starts the credits task.
void StartCreditsScreen();
// Frees the screen, stops the task and the CD and opens the menu's start page.
void CloseCreditsScreen();
void FreeCreditsScreen();
// One frame of the credits.
void CreditsTask(Zarngen::CTask* task);
// Requests the exit while the key of the latest keyboard event is held.
void PollCreditsKey();
// The key handler while the credits run: keys are polled instead.
void CreditsKeyHandler(Zarngen::InputEvent* event);

// Back to the start values (tests, the play harness): the task stopped and
// the screen freed.
void ResetCreditsScreen();

} // namespace Brask
