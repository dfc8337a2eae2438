// Dialog boxes of the menu: layout, opening and closing, input and drawing.
#include "frontend/menu/dialog_box.h"

#include <algorithm>

#include "frontend/menu/key_display.h"
#include "frontend/menu/key_names.h"
#include "frontend/menu/menu_task.h"
#include "game/session/game_session.h"
#include "media/sound/sound_system.h"

namespace Brask {

// Runs a modal question with buttons or a text field, from layout to closing. Buttons are added
// first and Layout follows, since it computes the box scales that Open and Close animate from and
// focuses a button. Input handlers move focusedButton or end in Close, which merely starts the
// animation; Draw counts it down and then calls ShowDialog(nullptr). Reset restores the countdown
// and clears closing, so it has to run before a closed box is opened again.
DialogBox::DialogBox(const std::string& dialogName, const std::string& question, int textInputFlag,
                     int verticalFlag)
    : name(dialogName), textLine(std::make_unique<MenuEntry>(question, ENTRY_PLAIN, 0)),
      textInput(textInputFlag), vertical(verticalFlag) {
    box.SetPicture(SkinPicture(SKIN_DIALOG_BOX));
    box.centerX = box.centerY = 0.5f;
    if (textInput) {
        field = std::make_unique<TextField>(std::string(), 1);
        field->active = 1;
    }
}

DialogBox::~DialogBox() {
    // The box owns its buttons; the list head moves on before the button is deleted.
    while (MenuEntry* b = firstButton) {
        firstButton = b->next;
        delete b;
    }
}

MenuEntry* DialogBox::AddButton(const std::string& caption) {
    MenuEntry* b = new MenuEntry(caption, ENTRY_PLAIN, 1);
    LinkButton(b);
    return b;
}

void DialogBox::LinkButton(MenuEntry* button) {
    // New buttons go to the front, so the newest is laid out first, at the left or top, and gets
    // the first focus. It must come from new, as the destructor deletes it.
    button->previous = nullptr;
    button->next = firstButton;
    if (firstButton) firstButton->previous = button;
    firstButton = button;
}

void DialogBox::SetButtonAction(MenuCallback callback) {
    // Acts on the button added last, so it has to be called before the next AddButton; without
    // buttons it does nothing. The other two overloads work the same way.
    if (!firstButton) return;
    firstButton->action = ACTION_CALLBACK;
    firstButton->target.callback = callback;
}

void DialogBox::SetButtonAction(MenuPage* page) {
    if (!firstButton) return;
    firstButton->action = ACTION_OPEN_PAGE;
    firstButton->target.page = page;
}

void DialogBox::SetButtonAction(DialogBox* dialog) {
    if (!firstButton) return;
    firstButton->action = ACTION_DIALOG;
    firstButton->target.dialog = dialog;
}

// Walks to the end of the list, which is the button added first; null without buttons.
MenuEntry* DialogBox::LastButton() const {
    MenuEntry* b = firstButton;
    while (b && b->next)
        b = b->next;
    return b;
}

void DialogBox::Layout() {
    float lw, lh;
    textLine->GetSize(lw, lh);
    float fw = 0.0f, fh = 0.0f;
    float tw = lw, th = lh;
    if (field) {
        field->GetSize(fw, fh);
        th += fh + DIALOG_GAP;
        tw = std::max(tw, fw);
    }
    float bw = 0.0f, bh = 0.0f;
    // A vertical box sums the heights and takes the widest button; a horizontal one sums the
    // widths and takes the tallest.
    for (MenuEntry* b = firstButton; b; b = b->next) {
        float w, h;
        b->GetSize(w, h);
        if (vertical) {
            bw = std::max(bw, w);
            bh += h + DIALOG_GAP;
        } else {
            bw += w + DIALOG_GAP;
            bh = std::max(bh, h);
        }
    }
    const float H = th + bh + DIALOG_GAP;
    const float W = std::max(tw, bw);
    const float top = 0.5f - H / 2.0f;
    textLine->SetPosition(0.5f, top + lh / 2.0f);
    float y = top + lh + DIALOG_GAP;
    // What remains equals bh, the height of the button area. With a line of 0.05, a gap of 0.02
    // and a row of 0.04, H is 0.11, top 0.445, y 0.515, and the buttons are centred at 0.535.
    float spaceLeft = H - lh - DIALOG_GAP;
    if (field) {
        // The field is placed by its left edge.
        field->SetPosition(0.5f - fw / 2.0f, y + fh / 2.0f);
        y += fh + DIALOG_GAP;
        spaceLeft = H - lh - fh - 2.0f * DIALOG_GAP;
    }
    float x = 0.5f - bw / 2.0f;
    for (MenuEntry* b = firstButton; b; b = b->next) {
        float w, h;
        b->GetSize(w, h);
        if (vertical) {
            b->SetPosition(0.5f, y + h / 2.0f);
            y += h + DIALOG_GAP;
        } else {
            b->SetPosition(x + w / 2.0f, y + spaceLeft / 2.0f);
            x += w + DIALOG_GAP;
        }
    }
    // A box picture without size, as when none is loaded, keeps scale 1 instead of dividing by
    // zero.
    boxScaleX = box.width > 0.0f ? (W + DIALOG_MARGIN) / box.width : 1.0f;
    boxScaleY = box.height > 0.0f ? (H + DIALOG_MARGIN) / box.height : 1.0f;
    box.scaleX = boxScaleX;
    box.scaleY = boxScaleY;
    box.centerX = box.centerY = 0.5f;
    focusedButton = firstButton;
    if (focusedButton) focusedButton->Focus(0);
}

void DialogBox::Reset() {
    closing = 0;
    // Close doesn't set this countdown, it relies on the value from here.
    closeCountdown = DIALOG_OPEN_TIME;
    animationTime = 0.0f;
    shade = 1.0f;
    shadeRate = 0.0f;
    textLine->Reset();
    for (MenuEntry* b = firstButton; b; b = b->next)
        b->Reset();
    box.centerX = box.centerY = 0.5f;
    if (field) field->Reset();
    focusedButton = firstButton;
    if (focusedButton) focusedButton->Focus(0);
}

void DialogBox::Open() {
    animationTime = DIALOG_OPEN_TIME;
    shade = 0.0f;
    shadeRate = 1.0f / DIALOG_OPEN_TIME;
    CSoundSystem::PlaySound2D(100, DIALOG_OPEN_SOUND, 1);
    textLine->StartOpenAnimation(1, DIALOG_OPEN_TIME);
    for (MenuEntry* b = firstButton; b; b = b->next)
        b->StartOpenAnimation(1, DIALOG_OPEN_TIME);
    box.scaleX = boxScaleX;
    // Starts at twice the laid out height and shrinks to it, while the shade rises from 0 to 1 in
    // the same time.
    box.scaleY = 2.0f * boxScaleY;
    box.ScaleTo(boxScaleX, boxScaleY, DIALOG_OPEN_TIME);
    if (field) field->StartOpenAnimation(DIALOG_OPEN_TIME);
}

void DialogBox::Close() {
    // A second call during the closing would restart the animation and the sound.
    if (closing) return;
    CSoundSystem::PlaySound2D(100, MENU_BACK_SOUND, 1);
    StartCloseAnimation(DIALOG_OPEN_TIME);
    closing = 1;
    animationTime = DIALOG_OPEN_TIME;
    shade = 1.0f;
    shadeRate = -1.0f / DIALOG_OPEN_TIME;
}

void DialogBox::StartCloseAnimation(float t) {
    textLine->StartCloseAnimation(t);
    for (MenuEntry* b = firstButton; b; b = b->next)
        b->StartCloseAnimation(t);
    // Leaves by stretching to twice its width, where opening squeezes the height.
    box.ScaleTo(2.0f * boxScaleX, boxScaleY, t);
    if (field) field->StartCloseAnimation(DIALOG_OPEN_TIME);
}

void DialogBox::Draw() {
    const float dt = static_cast<float>(FrameTime);
    if (box.material) box.Draw(SPRITE_DARKEN, shade, shade, shade);
    textLine->Draw();
    if (field) field->Draw();
    for (MenuEntry* b = firstButton; b; b = b->next)
        b->Draw();
    if (closing) {
        // Tested before the subtraction, so the box goes in the frame after the countdown has run
        // out. The members are still used below, so ShowDialog must not destroy this box.
        if (!(closeCountdown > 0.0f)) ShowDialog(nullptr);
        closeCountdown -= dt;
    }
    animationTime -= dt;
    if (animationTime > 0.0f)
        shade += dt * shadeRate;
    else if (!closing)
        shade = 1.0f;
}

void DialogBox::MoveFocus(MenuEntry* to) {
    if (!to) return;
    // Needs a focused button, which both callers check beforehand.
    focusedButton->Unfocus();
    focusedButton = to;
    to->Focus(1);
    float cx, cy, w, h;
    to->GetCentre(cx, cy);
    to->GetSize(w, h);
    // Takes the pointer along to the button's right edge in a vertical box or its bottom edge in a
    // horizontal one, so pointer and keyboard focus agree.
    if (vertical)
        SetMenuPointerPosition(cx + w / 2.0f, cy);
    else
        SetMenuPointerPosition(cx, cy + h / 2.0f);
}

void DialogBox::FocusPrevious() {
    if (!focusedButton) return;
    // Wraps at the ends; with a single button the focus returns to that same button.
    MoveFocus(focusedButton->previous ? focusedButton->previous : LastButton());
}

void DialogBox::FocusNext() {
    if (!focusedButton) return;
    MoveFocus(focusedButton->next ? focusedButton->next : firstButton);
}

void DialogBox::OnEnter() {
    if (field) {
        // With a field, Enter hands over the text and no button is activated. A masked field
        // passes typedText, since its shown text isn't what was typed.
        if (textCallback) textCallback(field->masked ? field->typedText : field->shownText, 0);
        Close();
        return;
    }
    // Without a field or buttons Enter has no effect and the box stays open.
    if (!focusedButton) return;
    focusedButton->Activate(nullptr);
    Close();
}

void DialogBox::OnPointerMove(float px, float py) {
    if (!focusedButton) return;
    // The first button hit wins; over empty space the focus stays where it was.
    for (MenuEntry* b = firstButton; b; b = b->next)
        if (b->HitTest(px, py)) {
            if (b != focusedButton) {
                focusedButton->Unfocus();
                focusedButton = b;
                b->Focus(1);
            }
            return;
        }
}

void DialogBox::OnClick(float px, float py) {
    // Clicks are ignored while the box opens or closes.
    if (animationTime > 0.0f) return;
    // Tests the focused button alone and relies on OnPointerMove having focused the one under the
    // pointer.
    if (!focusedButton || !focusedButton->HitTest(px, py)) return;
    focusedButton->OnClick(px, py);
    Close();
}

void DialogBox::OnRightClick() {
    Close();
}

void DialogBox::OnBackspace() {
    if (field) field->DeleteLastChar();
}

void DialogBox::OnLetterKey(int keyCode) {
    if (!field) return;
    char ch = KeyCodeToLetter(keyCode);
    // Shift affects only a to z: q becomes Q, while other characters go through unchanged.
    if (ch >= 'a' && ch <= 'z' && (IsMenuKeyDown(KEY_SHIFT) || IsMenuKeyDown(KEY_RIGHT_SHIFT)))
        ch = static_cast<char>(ch - 'a' + 'A');
    field->AppendChar(ch);
}

void DialogBox::OnJoystickButton(int n) {
    // Button 0 acts like Enter, and any other one closes the box without an action.
    if (n == 0)
        OnEnter();
    else
        Close();
}

} // namespace Brask
