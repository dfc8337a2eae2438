// The menu's input dispatch.
#include "frontend/menu/menu_input.h"

#include "frontend/menu/dialog_box.h"
#include "frontend/menu/key_display.h"
#include "frontend/menu/menu_page.h"
#include "frontend/menu/menu_pointer.h"
#include "frontend/menu/menu_task.h"
#include "game/session/game_input.h"
#include "game/session/game_session.h"

namespace Brask {

namespace {

// Turns held keys, buttons and the wheel into calls on one receiver, as a rule the open dialog,
// else the current page, else the save/load screen's hook. The dispatch runs its rows in a fixed
// order and looks the receiver up again in each row, so an action that opens or closes something
// sends the later rows of the same frame to the new receiver. Timers space out repeats and latches
// reduce a held key to one press; both live in the shared Menu state and carry over from frame to
// frame. The key rows also set a flag that keeps the last, catch-all row from running.
float& Timer(MenuInputTimer t) {
    return Menu.inputTimers[static_cast<std::size_t>(t)];
}

int& Latch(MenuInputLatch l) {
    return Menu.inputLatches[static_cast<std::size_t>(l)];
}

// The timer lets the action run: it is rearmed.
bool Ready(MenuInputTimer t, float repeat) {
    // An idle timer keeps falling below zero, so any value at or under zero counts as ready. With
    // 0.15 and frames of 0.02 s, a held key acts again on the eighth frame after it fired.
    if (Timer(t) > 0.0f) return false;
    Timer(t) = repeat;
    return true;
}

// An edge input: true on the first frame of a press.
bool Pressed(bool down, MenuInputLatch l) {
    if (!down) {
        // Only a frame that sees the input up clears the latch, so callers must run this every
        // frame and not just when they want the answer.
        Latch(l) = 0;
        return false;
    }
    if (Latch(l)) return false;
    // The latch is set before the caller asks its timer, so a press that the timer refuses is used
    // up and does not fire later while the key stays down.
    Latch(l) = 1;
    return true;
}

// The last choice of each row. The input is dropped when there is no current screen or no input
// hook is installed; code and position stay zero for inputs that carry none.
void ToScreen(ScreenInput input, int code = 0, float x = 0.0f, float y = 0.0f) {
    if (Menu.currentScreen && SaveLoadHooks.input) SaveLoadHooks.input(Menu.currentScreen, input, code, x, y);
}

// Letter and digit keys in the order they are tested.
constexpr int LETTER_RANGES[4][2] = {{16, 25}, {30, 38}, {44, 50}, {2, 11}};
constexpr int LAST_PASSED_KEY = 122;

} // namespace

// Meant to run once per frame, since every call takes a whole FrameTime off the timers. Ready
// rearms its timer as a side effect, so each row calls it last, after it knows that its input is
// down.
void MenuInputDispatch() {
    const float dt = static_cast<float>(FrameTime);
    for (float& t : Menu.inputTimers)
        t -= dt;
    UpdateJoystick();
    // The pointer is refreshed before its position is read, so hover and clicks below use this
    // frame's cursor. Without a pointer both coordinates stay 0.
    if (Menu.pointer) Menu.pointer->Update();
    float px = 0.0f, py = 0.0f;
    if (Menu.pointer) Menu.pointer->GetPosition(px, py);
    bool active = false;

    // 1: Escape closes one level.
    if (Pressed(IsMenuKeyDown(KEY_ESCAPE), LATCH_ESCAPE)) {
        active = true;
        // Escape goes to the innermost level only: with a dialog over a page, the dialog closes
        // and the page does not hear of it.
        if (Ready(TIMER_ESCAPE, REPEAT_KEY)) {
            if (Menu.currentDialog)
                Menu.currentDialog->Close();
            else if (Menu.currentPage)
                Menu.currentPage->OnEscape();
            else
                ToScreen(ScreenInput::Escape);
        }
    }

    // 2: the pointer.
    if (Menu.currentDialog)
        Menu.currentDialog->OnPointerMove(px, py);
    else if (Menu.currentPage)
        Menu.currentPage->OnPointerMove(px, py);
    else
        ToScreen(ScreenInput::PointerMove, 0, px, py);

    // 3 and 4: one click per press of either button; the left one wins.
    const bool left = IsMouseLeftDown();
    const bool right = IsMouseRightDown();
    // Both buttons share one latch, so it clears only when both are up. Pressing the right button
    // while the left is still held gives no second click.
    if (!left && !right) {
        Latch(LATCH_MOUSE) = 0;
    } else if (!Latch(LATCH_MOUSE)) {
        Latch(LATCH_MOUSE) = 1;
        if (Ready(TIMER_MOUSE, REPEAT_MOUSE)) {
            // The pointer row has already run, so a page has moved its focus to the entry under
            // the cursor before it gets the click.
            if (left) {
                if (Menu.currentDialog)
                    Menu.currentDialog->OnClick(px, py);
                else if (Menu.currentPage)
                    Menu.currentPage->OnClick(px, py);
                else
                    ToScreen(ScreenInput::Click, 0, px, py);
            } else {
                if (Menu.currentDialog)
                    Menu.currentDialog->OnRightClick();
                else if (Menu.currentPage)
                    Menu.currentPage->OnRightClick(px, py);
                else
                    ToScreen(ScreenInput::RightClick, 0, px, py);
            }
        }
    }

    // 5: the lowest joystick button held, repeating.
    if (JoystickOpen) {
        for (int n = 0; n < JOYSTICK_BUTTONS; ++n) {
            if (!IsJoystickButtonDown(n)) continue;
            // The loop ends at the first held button even when the timer refuses it, so holding
            // button 2 keeps button 5 from acting.
            if (Ready(TIMER_JOYSTICK, REPEAT_JOYSTICK)) {
                if (Menu.currentDialog)
                    Menu.currentDialog->OnJoystickButton(n);
                else if (Menu.currentPage)
                    Menu.currentPage->OnJoystickButton(n);
                else
                    ToScreen(ScreenInput::JoystickButton, n);
            }
            break;
        }
    }

    // 6 and 7: up and down.
    {
        const bool joystick = IsJoystickUp();
        // Key, wheel and joystick share one timer, so using two of them together does not double
        // the speed. Ready stands last so that an idle frame leaves the timer alone.
        if ((IsMenuKeyDown(KEY_UP) || IsWheelUp() || joystick) && Ready(TIMER_UP, REPEAT_KEY)) {
            active = true;
            // A dialog makes no difference between key and joystick; a page does, because its
            // entries may treat a joystick direction in their own way.
            if (Menu.currentDialog)
                Menu.currentDialog->FocusPrevious();
            else if (Menu.currentPage)
                joystick ? Menu.currentPage->OnJoystickUp() : Menu.currentPage->FocusPrevious();
            else
                ToScreen(joystick ? ScreenInput::JoystickUp : ScreenInput::Up);
        }
    }
    {
        const bool joystick = IsJoystickDown();
        if ((IsMenuKeyDown(KEY_DOWN) || IsWheelDown() || joystick) && Ready(TIMER_DOWN, REPEAT_KEY)) {
            active = true;
            if (Menu.currentDialog)
                Menu.currentDialog->FocusNext();
            else if (Menu.currentPage)
                joystick ? Menu.currentPage->OnJoystickDown() : Menu.currentPage->FocusNext();
            else
                ToScreen(joystick ? ScreenInput::JoystickDown : ScreenInput::Down);
        }
    }

    // 8 and 9: Enter and Space.
    if (Pressed(IsMenuKeyDown(KEY_ENTER), LATCH_ENTER)) {
        active = true;
        if (Ready(TIMER_ENTER, REPEAT_KEY)) {
            if (Menu.currentDialog)
                Menu.currentDialog->OnEnter();
            else if (Menu.currentPage)
                Menu.currentPage->OnEnter();
            else
                ToScreen(ScreenInput::Enter);
        }
    }
    // Space confirms a dialog just as Enter does. A page gets it as a key instead, so that the
    // focused entry can take it first; MenuPage::OnKey falls back to OnEnter.
    if (Pressed(IsMenuKeyDown(KEY_SPACE), LATCH_SPACE)) {
        active = true;
        if (Ready(TIMER_SPACE, REPEAT_KEY)) {
            if (Menu.currentDialog)
                Menu.currentDialog->OnEnter();
            else if (Menu.currentPage)
                Menu.currentPage->OnKey(KEY_SPACE);
            else
                ToScreen(ScreenInput::Key, KEY_SPACE);
        }
    }

    // 10 and 11: left and right.
    {
        const bool joystick = IsJoystickLeft();
        if (IsMenuKeyDown(KEY_LEFT) || joystick) {
            // Set for as long as the key is held, also between repeats, so that the last row does
            // not pass the same key on as a plain one.
            active = true;
            if (Ready(TIMER_LEFT, REPEAT_SIDEWAYS)) {
                if (Menu.currentDialog)
                    Menu.currentDialog->FocusPrevious();
                else if (Menu.currentPage)
                    joystick ? Menu.currentPage->OnJoystickLeft() : Menu.currentPage->OnLeft();
                else
                    ToScreen(joystick ? ScreenInput::JoystickLeft : ScreenInput::Left);
            }
        }
    }
    {
        const bool joystick = IsJoystickRight();
        if (IsMenuKeyDown(KEY_RIGHT) || joystick) {
            active = true;
            if (Ready(TIMER_RIGHT, REPEAT_SIDEWAYS)) {
                if (Menu.currentDialog)
                    Menu.currentDialog->FocusNext();
                else if (Menu.currentPage)
                    joystick ? Menu.currentPage->OnJoystickRight() : Menu.currentPage->OnRight();
                else
                    ToScreen(joystick ? ScreenInput::JoystickRight : ScreenInput::Right);
            }
        }
    }

    // 12 and 13: Backspace and Insert (Insert never reaches a page behind a dialog).
    if (IsMenuKeyDown(KEY_BACKSPACE)) {
        active = true;
        if (Ready(TIMER_BACKSPACE, REPEAT_KEY)) {
            if (Menu.currentDialog)
                Menu.currentDialog->OnBackspace();
            else if (Menu.currentPage)
                Menu.currentPage->OnKey(KEY_BACKSPACE);
            else
                ToScreen(ScreenInput::Backspace);
        }
    }
    if (IsMenuKeyDown(KEY_INSERT)) {
        active = true;
        // The dialog is tested before Ready, so Insert under a dialog leaves the timer unarmed.
        // The flag is set all the same, which keeps the last row from handing the key to the page
        // behind.
        if (!Menu.currentDialog && Ready(TIMER_INSERT, REPEAT_KEY)) {
            if (Menu.currentPage)
                Menu.currentPage->OnKey(KEY_INSERT);
            else
                ToScreen(ScreenInput::Insert);
        }
    }

    // 14: the first letter or digit held.
    int letter = 0;
    // The order of the ranges decides between keys held together: with codes 2 and 30 both down,
    // 30 wins, because its range comes before the one from 2 to 11.
    for (const auto& range : LETTER_RANGES) {
        for (int code = range[0]; code <= range[1] && !letter; ++code)
            if (IsMenuKeyDown(code)) letter = code;
        if (letter) break;
    }
    if (letter && Ready(TIMER_LETTERS, REPEAT_KEY)) {
        active = true;
        if (Menu.currentDialog)
            Menu.currentDialog->OnLetterKey(letter);
        else if (Menu.currentPage)
            Menu.currentPage->OnLetterKey(letter);
        else
            ToScreen(ScreenInput::Letter, letter);
    }

    // 15: any other key, to the page or screen, when the rows above were idle.
    if (active || Timer(TIMER_ANY_KEY) > 0.0f) return;
    bool passed = false;
    for (int code = 1; code <= LAST_PASSED_KEY; ++code) {
        // Enter and Space count as active only on the first frame of a press. Without this test,
        // holding one would send it on from here as a repeating key.
        if (code == KEY_SPACE || code == KEY_ENTER || !IsMenuKeyDown(code)) continue;
        passed = true;
        // Keys held together are all passed on in the same frame, and the one timer then delays
        // the next round for the lot.
        if (Menu.currentPage)
            Menu.currentPage->OnKey(code);
        else
            ToScreen(ScreenInput::Key, code);
    }
    // Armed only when something was passed, so the first key after an idle spell goes through
    // without delay.
    if (passed) Timer(TIMER_ANY_KEY) = REPEAT_KEY;
}

} // namespace Brask
