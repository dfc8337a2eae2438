// The credits screen: opening, building, the frame with its fades and
// timers, and the way back to the menu.
#include "frontend/screens/credits_screen.h"

#include "engine/core/direct3d.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/dx_registry.h"
#include "engine/core/key_tables.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/menu_task.h"
#include "frontend/menu/menu_tree.h"
#include "frontend/screens/credits_content.h"
#include "game/data/archive_set.h"
#include "game/data/picture.h"
#include "game/session/game_session.h"
#include "media/sound/sound_system.h"
#include "platform/display/draw3d.h"
#include "platform/text/font.h"

namespace Brask {

// Runs the credits as a task that draws one frame per call. Opening destroys the menu, builds the
// fonts, pictures, background and roll in that order, then starts the task. Each frame draws the
// background, the roll and the black fades, and then advances the timers. A key press or the end
// timer merely sets exitRequested; the screen closes once the fade-out timer has dropped below
// zero. What must last between frames sits in the Credits global, so building has to come before
// starting.
CreditsScreenState Credits;

namespace {

// Bold italic in the credits face; headings pass underline 1. The caller keeps the font until
// FreeCreditsScreen deletes it.
platform::Font* CreditsFont(int height, int underline) {
    platform::FontDesc d;
    d.height = height;
    d.width = 0;
    d.escapement = d.orientation = 0;
    d.weight = 700;
    d.italic = 1;
    d.underline = underline;
    d.strikeOut = 0;
    d.charSet = 0;
    d.outPrecision = d.clipPrecision = 0;
    d.quality = 4;        // anti-aliased
    d.pitchAndFamily = 2; // variable pitch
    d.faceName = CREDITS_FONT_FACE;
    return platform::CreateFont(d);
}

// Needs both fonts in Credits and the pictures already in the roll, since picture rows are looked
// up by name.
void AddRows(CreditsRoll& roll) {
    for (const CreditsRow& row : CreditsRows()) {
        switch (row.kind) {
        case CreditsRowKind::Heading:
            roll.AddText(row.text, Credits.headingFont, CREDITS_HEADING_SIZE);
            break;
        case CreditsRowKind::Line:
            roll.AddText(row.text, Credits.lineFont, CREDITS_LINE_SIZE);
            break;
        case CreditsRowKind::Picture:
            roll.AddPictureItem(roll.FindPicture(row.text));
            break;
        case CreditsRowKind::Gap:
            break;
        }
        // Applies to every row kind: a Gap row adds nothing in the switch and gets its space here,
        // and a zero gap adds no item.
        if (row.gapAfter > 0.0f) roll.AddGap(row.gapAfter);
    }
}

// A black quad over the whole display.
void DrawVeil(float fade) {
    Sprite veil;
    veil.centerX = veil.centerY = 0.5f;
    veil.fade = fade;
    veil.Draw(SPRITE_UNTEXTURED, 0.0f, 0.0f, 0.0f);
}

void BeginCreditsFrame() {
    ClearGameWindowBlack();
    Zarngen::RenderStateManager.ResetStates();
    Zarngen::VertexBatch.BeginScene();
    Zarngen::MeshRenderer.ClearFaceLists();
    Zarngen::RenderStateManager.SetFog(false, 0, 0.995f, 1.0f);
    if (Zarngen::DirectXRegistry.device && DisplayWidth > 0 && DisplayHeight > 0) {
        Zarngen::ClipRect whole;
        // The clip rectangle takes inclusive corners, so an 800 x 600 display gives (0, 0) to
        // (799, 599).
        Zarngen::CDirect3DViewport::Viewport(whole.Set(0, 0, DisplayWidth - 1, DisplayHeight - 1));
    }
}

void EndCreditsFrame() {
    Zarngen::MeshRenderer.DrawDeferred();
    // Flushed after the deferred draw and before EndScene, so that what is still batched gets into
    // this scene.
    Zarngen::VertexBatch.Flush();
    if (platform::Device3D* device = Zarngen::DirectXRegistry.device) device->EndScene();
    FlipGameWindow();
}

} // namespace

void OpenCreditsScreen(int atEnd) {
    DestroyMenuTree();
    // Any value other than 1 counts as opened from the menu.
    BuildCreditsScreen(atEnd == 1 ? 1 : 0);
    StartCreditsScreen();
}

void BuildCreditsScreen(int atEnd) {
    // Drops an earlier build first, so that building twice does not leak its fonts and roll.
    FreeCreditsScreen();
    Credits.openedAtEnd = atEnd;
    Credits.headingFont = CreditsFont(CREDITS_HEADING_FONT_HEIGHT, 1);
    Credits.lineFont = CreditsFont(CREDITS_LINE_FONT_HEIGHT, 0);
    Credits.fadeInTimer = CREDITS_FADE_TIME;
    Credits.fadeOutTimer = CREDITS_FADE_TIME;
    Credits.exitRequested = 0;

    // Folder and archive are chosen before the pictures are added, because adding a picture loads
    // its file at once.
    DataDirectory = MENU_FOLDER;
    SelectArchive(ARCHIVE_MENUS);

    Credits.roll = std::make_unique<CreditsRoll>();
    CreditsRoll& roll = *Credits.roll;
    // The pictures come before the background and the rows, which both find theirs by name in the
    // roll's list.
    for (const CreditsPictureRow& picture : CREDITS_PICTURES)
        roll.AddPicture(picture.name, picture.file);
    Credits.background = std::make_unique<CreditsBackground>(roll.FindPicture(CREDITS_TUNNEL_PICTURE),
                                                             roll.FindPicture(CREDITS_SHADE_PICTURE));
    AddRows(roll);

    roll.duration = CREDITS_DURATION;
    // Comes after the rows and the duration: it stacks the items that exist now and derives their
    // speed from both.
    roll.Restart();
    Credits.endTimer = CREDITS_DURATION;
}

void StartCreditsScreen() {
    Zarngen::KeyUpHandler = Zarngen::KeyEventFunctor(&CreditsKeyHandler);
    Zarngen::KeyDownHandler = Zarngen::KeyEventFunctor(&CreditsKeyHandler);
    Credits.task.duration = Zarngen::TASK_FOREVER;
    Credits.task.period = 0.0;
    Credits.task.updateCallback = Zarngen::TaskFunctor(&CreditsTask);
    Credits.task.StartNow();
    // Taken at the start, so that the first frame measures the time since now and not since the
    // clock's zero.
    Credits.lastFrameTime = RunClockNow();
}

void CloseCreditsScreen() {
    FreeCreditsScreen();
    // Forgets the key that ended the credits, so that it is no longer the latest key when the menu
    // opens.
    Zarngen::LastKey = 0;
    Credits.task.Stop();
    CSoundSystem::StopCdMusic();
    BuildMenuTree(1);
    OpenMenu();
}

// Can be called repeatedly: pointers are tested before use and left null. The roll, with its text
// items, goes before the fonts.
void FreeCreditsScreen() {
    if (Credits.roll) Credits.roll->Clear();
    Credits.roll.reset();
    for (platform::Font** font : {&Credits.headingFont, &Credits.lineFont}) {
        if (*font) platform::DeleteFont(*font);
        *font = nullptr;
    }
    Credits.background.reset();
}

void CreditsKeyHandler(Zarngen::InputEvent*) {}

void PollCreditsKey() {
    const std::int32_t key = Zarngen::LastKey;
    // The range test keeps the index inside KeyState. The key must still be down, so one pressed
    // and released earlier does not end the credits.
    if (key >= 0 && key < Zarngen::DEVICE_KEY_COUNT && Zarngen::KeyState[key] != 0) Credits.exitRequested = 1;
}

void CreditsTask(Zarngen::CTask*) {
    if (!Credits.openedAtEnd) CSoundSystem::PlayCdTrack(CREDITS_CD_TRACK);
    const double now = RunClockNow();
    // Set before the drawing, because the roll's items move by the global FrameTime.
    FrameTime = now - Credits.lastFrameTime;
    Credits.lastFrameTime = now;
    const float dt = static_cast<float>(FrameTime);

    BeginCreditsFrame();
    if (Credits.background) Credits.background->Draw();
    if (Credits.roll) Credits.roll->Update();
    // The factor 0.5 is 1 / CREDITS_FADE_TIME and must change with it: 2 s left gives a black
    // veil, 1 s left gives 0.5.
    if (Credits.fadeInTimer > 0.0f) DrawVeil(Credits.fadeInTimer * 0.5f);
    // Stays fully black once the timer has run out, which covers the last frame before closing.
    if (Credits.exitRequested)
        DrawVeil(Credits.fadeOutTimer > 0.0f ? 1.0f - Credits.fadeOutTimer * 0.5f : 1.0f);
    EndCreditsFrame();

    // At the game's end the timer alone requests the exit. Otherwise keys count after the fade-in
    // has passed, so the two veils do not overlap.
    if (Credits.openedAtEnd) {
        Credits.endTimer -= dt;
        if (Credits.endTimer < 0.0f) Credits.exitRequested = 1;
    } else if (Credits.fadeInTimer < 0.0f) {
        PollCreditsKey();
    }
    Credits.fadeInTimer -= dt;
    if (Credits.exitRequested) {
        // Tested before the subtraction: the frame that takes the timer below zero is followed by
        // one fully black frame, which then closes the screen.
        if (Credits.fadeOutTimer < 0.0f) {
            CloseCreditsScreen();
            // The roll and background are gone and the menu is built by now, so the frame ends
            // here.
            return;
        }
        Credits.fadeOutTimer -= dt;
    }
}

void ResetCreditsScreen() {
    // Stopped before the freeing, so that no frame runs on a half-freed screen.
    Credits.task.Stop();
    Credits.task.updateCallback.Clear();
    FreeCreditsScreen();
    Credits.openedAtEnd = 0;
    Credits.fadeInTimer = Credits.fadeOutTimer = Credits.endTimer = 0.0f;
    Credits.exitRequested = 0;
    Credits.lastFrameTime = 0.0;
    // The scroll is static and outlives the background object, so it needs its own reset.
    CreditsBackground::scroll = 0.0f;
}

} // namespace Brask
