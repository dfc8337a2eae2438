// The menu task: opening, the frame, closing and the exit action; the
// current page, save/load screen and dialog; the page and dialog registries.
#include "frontend/menu/menu_task.h"

#include "engine/core/app_main.h"
#include "engine/core/direct3d.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/dx_registry.h"
#include "engine/core/task.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "frontend/menu/dialog_box.h"
#include "frontend/menu/menu_background.h"
#include "frontend/menu/menu_input.h"
#include "frontend/menu/menu_page.h"
#include "frontend/menu/menu_pointer.h"
#include "frontend/menu/menu_tree.h"
#include "game/session/game_session.h"
#include "media/sound/sound_system.h"
#include "platform/display/draw3d.h"

namespace Brask {

// Runs the menu as a task. OpenMenu starts it; each MenuTask call then takes a capped time step
// and reads input and draws, until the closing countdown has run out and the exit action takes
// over. The Show and GoTo functions switch the current page, screen and dialog in the global
// record, and DrawMenuFrame draws what it finds there. Save/load screens are reached through the
// hook table alone, so a slot is tested before it is called. Registered objects hang in linked
// lists that FreeMenuObjects empties.
SaveLoadScreenHooks SaveLoadHooks;
Zarngen::CTask MenuTaskObject;

void IgnoreKeyEvent(Zarngen::InputEvent*) {}

void OpenMenu() {
    Zarngen::KeyUpHandler = Zarngen::KeyEventFunctor(&IgnoreKeyEvent);
    Zarngen::KeyDownHandler = Zarngen::KeyEventFunctor(&IgnoreKeyEvent);
    Menu.task = &MenuTaskObject;
    // With no end of its own, the task runs until Stop is called, by MenuTask after the countdown
    // or by ResetMenuTask.
    MenuTaskObject.duration = Zarngen::TASK_FOREVER;
    MenuTaskObject.period = 0.0;
    MenuTaskObject.updateCallback = Zarngen::TaskFunctor(&MenuTask);
    MenuTaskObject.StartNow();
    CSoundSystem::PlaySound2D(100, MENU_LOOP_SOUND, 0);
    CSoundSystem::PlaySound2D(100, MENU_OPEN_SOUND, 1);
    // Taken last, so the time spent starting up doesn't count in the first frame's step.
    Menu.lastFrameTime = GameClockNow();
}

// Only begins the closing: the menu goes on drawing while the countdown runs, and MenuTask does
// the rest. The exit action is read at the very end, so it may still be changed after this call.
void CloseMenu() {
    CSoundSystem::StopSample(MENU_LOOP_SOUND);
    CSoundSystem::PlaySound2D(100, MENU_CLOSE_SOUND, 1);
    Menu.closing = 1;
    Zarngen::LastKey = 0;
    Menu.closeCountdown = MENU_CLOSE_TIME;
    if (Menu.background) Menu.background->Close(MENU_CLOSE_TIME);
    // A page takes precedence over a screen, as in DrawMenuFrame; a dialog lies over either and is
    // closed separately.
    if (Menu.currentPage)
        Menu.currentPage->StartCloseAnimation(MENU_CLOSE_TIME);
    else if (Menu.currentScreen && SaveLoadHooks.close)
        SaveLoadHooks.close(Menu.currentScreen, MENU_CLOSE_TIME);
    if (Menu.currentDialog) Menu.currentDialog->StartCloseAnimation(MENU_CLOSE_TIME);
}

void SetMenuExitAction(void (*action)(int)) {
    Menu.exitAction = action;
}

namespace {

// Draws back to front: background, page or screen, dialog, pointer. Deferred faces and the vertex
// batch must go out before EndScene, as Direct3D draws only inside a scene.
void DrawMenuFrame() {
    Zarngen::RenderStateManager.ResetStates();
    Zarngen::VertexBatch.BeginScene();
    Zarngen::MeshRenderer.ClearFaceLists();
    platform::Device3D* device = Zarngen::DirectXRegistry.device;
    if (device && DisplayWidth > 0 && DisplayHeight > 0) {
        Zarngen::ClipRect whole{};
        // The clip edges are inclusive: 800 x 600 gives right 799 and bottom 599.
        whole.bottom = DisplayHeight - 1;
        whole.right = DisplayWidth - 1;
        Zarngen::CDirect3DViewport::Viewport(whole);
    }
    if (Menu.background) Menu.background->Draw();
    if (Menu.currentPage)
        Menu.currentPage->Draw();
    else if (Menu.currentScreen && SaveLoadHooks.draw)
        SaveLoadHooks.draw(Menu.currentScreen);
    if (Menu.currentDialog) Menu.currentDialog->Draw();
    if (Menu.pointer) Menu.pointer->Draw();
    Zarngen::MeshRenderer.DrawDeferred();
    Zarngen::VertexBatch.Flush();
    if (device) device->EndScene();
    Zarngen::RenderStateManager.BeginFrame();
    FlipGameWindow();
}

} // namespace

void MenuTask(Zarngen::CTask* task) {
    const double now = GameClockNow();
    double dt = now - Menu.lastFrameTime;
    Menu.lastFrameTime = now;
    // After a stall of 3 seconds the step is 0.5, so animations and the countdown don't jump to
    // their end. The time stamp is already updated, so the rest is dropped and not caught up
    // later.
    if (dt > MENU_MAX_STEP) dt = MENU_MAX_STEP;
    // The drawing code ages its animations by this global, so it is set before the frame is drawn.
    FrameTime = dt;

    // While the menu is open the countdown falls below 0 without effect. Once closing, 1.0 with
    // steps of 0.25 draws four more frames, and the fifth call ends the menu.
    if (!Menu.closing || Menu.closeCountdown > 0.0f) {
        Menu.closeCountdown -= static_cast<float>(dt);
        ClearGameWindowBlack();
        if (!Menu.closing) MenuInputDispatch();
        DrawMenuFrame();
        return;
    }
    (task ? task : &MenuTaskObject)->Stop();
    // What follows starts on a black window with its depth cleared: the
    // menu's pictures leave their depth behind.
    ClearGameWindowBlackAndDepth();
    // The task has been stopped by now, so an action that calls OpenMenu can start it again
    // without being stopped afterwards.
    if (Menu.exitAction)
        Menu.exitAction(0);
    else
        QuitGame(Zarngen::EXIT_CODE_NORMAL);
}

// Silent, and leaves the current screen set. A null page just clears the current one, whereas in
// GoToMenuPage it closes the menu.
void ShowMenuPage(MenuPage* page) {
    Menu.currentPage = page;
    if (!page) return;
    page->Reset();
    page->StartOpenAnimation();
}

void GoToMenuPage(MenuPage* page) {
    Menu.currentPage = page;
    Menu.currentScreen = nullptr;
    if (!page) {
        CloseMenu();
        return;
    }
    CSoundSystem::PlaySound2D(100, MENU_SELECT_SOUND, 1);
    page->Reset();
    page->StartOpenAnimation();
}

void ShowSaveLoadScreen(SaveLoadScreen* screen) {
    Menu.currentScreen = screen;
    if (screen && SaveLoadHooks.open) SaveLoadHooks.open(screen);
}

void GoToSaveLoadScreen(SaveLoadScreen* screen) {
    Menu.currentPage = nullptr;
    Menu.currentScreen = screen;
    if (!screen) {
        CloseMenu();
        // Cleared after CloseMenu has begun the countdown, so the menu's end reaches QuitGame.
        SetMenuExitAction(nullptr);
        return;
    }
    CSoundSystem::PlaySound2D(100, MENU_SELECT_SOUND, 1);
    if (SaveLoadHooks.open) SaveLoadHooks.open(screen);
}

// A null dialog takes the current one away and undims what lies beneath it.
void ShowDialog(DialogBox* dialog) {
    Menu.currentDialog = dialog;
    if (dialog) {
        CSoundSystem::PlaySound2D(100, MENU_SELECT_SOUND, 1);
        dialog->Reset();
        dialog->Open();
        if (Menu.currentPage) Menu.currentPage->DimEntries();
        if (Menu.currentScreen && SaveLoadHooks.dim) SaveLoadHooks.dim(Menu.currentScreen, 1);
    } else {
        if (Menu.currentPage) Menu.currentPage->UndimEntries();
        if (Menu.currentScreen && SaveLoadHooks.dim) SaveLoadHooks.dim(Menu.currentScreen, 0);
    }
}

MenuPage* FindMenuPage(std::string_view title) {
    for (MenuPage* p = Menu.pages; p; p = p->next)
        if (p->title == title) return p;
    return nullptr;
}

DialogBox* FindDialog(std::string_view name) {
    for (DialogBox* d = Menu.dialogs; d; d = d->next)
        if (d->name == name) return d;
    return nullptr;
}

// The list takes ownership, so the page must come from new. It must not be linked already: adding
// the head page again would make it its own successor.
void RegisterMenuPage(MenuPage* page) {
    if (!page) return;
    page->next = Menu.pages;
    Menu.pages = page;
}

void RegisterDialog(DialogBox* dialog) {
    if (!dialog) return;
    dialog->next = Menu.dialogs;
    Menu.dialogs = dialog;
}

void RegisterSaveLoadScreen(SaveLoadScreen* screen) {
    // The link is reached through a hook, so SaveLoadHooks.next must be filled in before screens
    // are registered.
    if (!screen || !SaveLoadHooks.next) return;
    *SaveLoadHooks.next(screen) = Menu.screens;
    Menu.screens = screen;
}

namespace {

void FreeMenuObjects() {
    while (MenuPage* p = Menu.pages) {
        Menu.pages = p->next;
        delete p;
    }
    while (DialogBox* d = Menu.dialogs) {
        Menu.dialogs = d->next;
        delete d;
    }
    while (SaveLoadScreen* s = Menu.screens) {
        // The link is read before destroy takes the screen away; a null ends the loop.
        Menu.screens = SaveLoadHooks.next ? *SaveLoadHooks.next(s) : nullptr;
        if (SaveLoadHooks.destroy) SaveLoadHooks.destroy(s);
    }
    delete Menu.background;
    Menu.background = nullptr;
}

} // namespace

void DestroyMenuTree() {
    // The objects go first, while the skin pictures and fonts they may refer to still exist.
    FreeMenuObjects();
    ReleaseMenuSkin();
}

void ResetMenuTask() {
    MenuTaskObject.Stop();
    MenuTaskObject.updateCallback.Clear();
    FreeMenuObjects();
    Menu.currentPage = nullptr;
    Menu.currentScreen = nullptr;
    Menu.currentDialog = nullptr;
    EntryPulseTimer = 0.0f;
}

} // namespace Brask
