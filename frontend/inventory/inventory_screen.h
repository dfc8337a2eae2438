// The inventory screen opened from play: its state, task and input, the
// camera flights it builds and the drawing of its scene.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/task.h"
#include "engine/render/material.h"
#include "frontend/inventory/backdrop_plane.h"
#include "frontend/inventory/inventory_camera.h"
#include "frontend/inventory/inventory_selector.h"
#include "frontend/inventory/lens_flare.h"
#include "frontend/inventory/strip_wipe.h"
#include "frontend/sprites/picture.h"

namespace Zarngen {
struct InputEvent;
}
namespace platform {
class Font;
}

namespace Brask {

enum InventoryState : int {
    CoverGame = 0,
    Opening = 1,
    Browsing = 2,
    Closing = 3,
    UncoverGame = 4,
    Finished = 5,
    BackFromDocument = 6,
};

// Repeat timers of the keys and the mouse.
enum InventoryRepeat : int {
    REPEAT_LEFT,
    REPEAT_RIGHT,
    REPEAT_UP,
    REPEAT_DOWN,
    REPEAT_MOUSE_X,
    REPEAT_MOUSE_Y
};

// A frame never counts more than this.
constexpr double INVENTORY_MAX_STEP = 0.5;
constexpr float INVENTORY_WIPE_TIME = 0.6f;

// The one screen's state.
struct InventoryScreenState {
    InventoryState state = Finished;
    float timer = 0.0f;
    double previousTime = 0.0;
    double frameStep = 0.0;
    int firstFrame = 0;
    int documentFlag = 0;
    float repeat[6] = {};
    PictureList pictures;
    platform::Font* font = nullptr;
    std::unique_ptr<InventoryCamera> camera;
    std::unique_ptr<InventorySelector> selector;
    std::unique_ptr<LensFlare> flare;
    std::unique_ptr<BackdropPlane> backdrop;
    std::unique_ptr<StripWipe> openingCover;
    std::unique_ptr<StripWipe> openingUncover;
    std::unique_ptr<StripWipe> closingCover;
    std::unique_ptr<StripWipe> finalUncover;
    Zarngen::MaterialDesc shine;
    Zarngen::CTask task;
    // The document handed to the book viewer last, and the black frames
    // drawn before it (tests read them).
    std::string lastDocument;
    int blackFrames = 0;
};
extern InventoryScreenState Inv;

// Builds the screen; fromDocument when the book viewer hands back.
void InitInventoryScreen(int fromDocument);
// Starts the screen's task over the built screen and its opening sounds.
void StartInventoryScreen();
// The screen's frame.
void InventoryScreenTask(Zarngen::CTask* task);
// Frees the screen and gives the time and the sounds back to the game.
void CloseInventoryScreen();
// Frees everything the screen built; the game's key handler comes back.
void FreeInventoryScreen();

Picture* AddInventoryPicture(std::string_view name, std::string_view file);
// The newest picture of exactly that name, or none.
Picture* FindInventoryPicture(std::string_view name);
// The key handler of both slots while the screen runs: does nothing.
void IgnoreInventoryKey(Zarngen::InputEvent* event);

// The input of one frame of Opening or Browsing, in its eight steps.
void HandleInventoryInput();
void BuildOpeningFlight();
void BuildReturnFlight();
void BuildExitFlight();
// One frame of the inventory scene with the state's wipe, flipped.
void DrawInventoryScene();
// Throws away the keyboard's buffered events; releases still clear the
// keys' down state so that no key stays held.
void DrainKeyboard();

// Back to the program-start state (tests, new game).
void ResetInventoryScreen();

} // namespace Brask
