// Menu entries: geometry by kind, actions, input, key capture and animations.
#include "frontend/menu/menu_entry.h"

#include <algorithm>
#include <cmath>

#include "frontend/menu/key_display.h"
#include "frontend/menu/menu_page.h"
#include "frontend/menu/menu_pointer.h"
#include "frontend/menu/menu_task.h"
#include "game/session/game_session.h"
#include "media/sound/sound_system.h"

namespace Brask {

// Runs one menu line: a caption plus at most one part, created by kind in the constructor, so the
// other part pointers stay null and the methods test them. Input changes the part and the new
// value goes out through Call. While a key field waits, the next key, arrow or joystick input
// becomes its binding instead of its usual effect. SetPosition and SetScale end in PlacePart,
// which keeps the part beside the caption. The animation starters set up timers and glow sprites
// that Draw then works through, and this pulse timer is shared by all entries.
float EntryPulseTimer = 0.0f;

namespace {

// The length of glow sprite i's part of an animation of t seconds.
float GlowLength(int i, float t) {
    // Staggers the glows so that they finish one after another: with t = 1.3, glow 0 takes 0.3 s
    // and glow 9 takes 1.2 s.
    return 0.3f + static_cast<float>(i) * (t - 0.3f) * 0.1f;
}

} // namespace

MenuEntry::MenuEntry(const std::string& textIn, int entryKind, int smallFont)
    : caption(textIn), kind(entryKind) {
    text.Create(caption, smallFont ? MENU_FONT_SMALL_CAPTION : MENU_FONT_CAPTION, MENU_WHITE,
                MENU_CHOICE_SIZE);
    width = text.width;
    height = text.height;
    uMin = text.uMin;
    vMin = text.vMin;
    uMax = text.uMax;
    vMax = text.vMax;
    for (Sprite& g : glows) {
        // The glows reuse the caption's own texture and rectangle, so they appear as copies of the
        // text; they start invisible.
        g.SetTexture(text.Material(), text.Surface());
        if (!text.Empty()) g.SetTextureRect(uMin, vMin, uMax, vMax);
        g.fade = 0.0f;
    }
    switch (kind) {
    case ENTRY_SLIDER:
        slider = std::make_unique<SliderField>();
        break;
    case ENTRY_TOGGLE:
        toggle = std::make_unique<ToggleField>();
        gap = ENTRY_PART_GAP;
        break;
    case ENTRY_PICTURE:
        picture = std::make_unique<PictureField>();
        break;
    case ENTRY_CHOICE:
        choice = std::make_unique<ChoiceField>();
        gap = ENTRY_PART_GAP;
        break;
    case ENTRY_KEY:
        keyField = std::make_unique<TextField>(std::string(), 0);
        break;
    default:
        break;
    }
}

MenuEntry::~MenuEntry() = default;

void MenuEntry::PartSize(float& w, float& h) const {
    w = h = 0.0f;
    if (slider) slider->GetSize(w, h);
    if (toggle) toggle->GetSize(w, h);
    if (picture) picture->GetSize(w, h);
    if (choice) choice->GetSize(w, h);
    if (keyField) {
        keyField->GetSize(w, h);
        // Only 0.8 of the key field's width counts towards the entry's size, which affects both
        // centring and hit testing.
        w *= KEY_FIELD_COUNTED;
    }
}

void MenuEntry::GetSize(float& w, float& h) const {
    const float cw = width * scaleX;
    const float ch = height * scaleY;
    float pw, ph;
    PartSize(pw, ph);
    // Pictures and key fields sit directly against the caption, so no gap is counted for them. A
    // slider's gap is whatever PlacePart last computed.
    w = cw + (kind == ENTRY_PICTURE || kind == ENTRY_KEY ? 0.0f : gap) + pw;
    h = std::max(ch, ph);
}

void MenuEntry::GetCentre(float& cx, float& cy) const {
    if (kind == ENTRY_PLAIN) {
        cx = x;
        cy = y;
        return;
    }
    float w, h;
    GetSize(w, h);
    const float cw = width * scaleX;
    const float ch = height * scaleY;
    // x and y are the caption's centre, not the entry's. A picture extends the entry to the left
    // of the caption and upwards from its bottom edge, so the centre moves left and up.
    if (kind == ENTRY_PICTURE) {
        cx = x + cw / 2.0f - w / 2.0f;
        cy = y + ch / 2.0f - h / 2.0f;
    } else {
        // Other parts extend the entry to the right and downwards. With x = 0.5, a caption 0.2
        // wide and a whole width of 0.5, the centre is 0.5 - 0.1 + 0.25 = 0.65.
        cx = x - cw / 2.0f + w / 2.0f;
        cy = y - ch / 2.0f + h / 2.0f;
    }
}

void MenuEntry::SetPosition(float cx, float cy) {
    float w, h;
    GetSize(w, h);
    const float cw = width * scaleX;
    const float ch = height * scaleY;
    // Applies the offsets of GetCentre with opposite signs, to get the caption's centre from the
    // wanted centre of the whole entry.
    if (kind == ENTRY_PLAIN) {
        x = cx;
        y = cy;
    } else if (kind == ENTRY_PICTURE) {
        x = cx + w / 2.0f - cw / 2.0f;
        y = cy + h / 2.0f - ch / 2.0f;
    } else {
        x = cx - w / 2.0f + cw / 2.0f;
        y = cy - h / 2.0f + ch / 2.0f;
    }
    PlacePart();
}

void MenuEntry::PlacePart() {
    const float right = x + width * scaleX / 2.0f;
    if (slider) {
        // Rounds a slider's left edge up to the next tenth of the screen, so sliders beside
        // captions of different lengths can line up. A caption ending at 0.43 puts the slider at
        // 0.5 and makes the gap 0.07.
        const float left = std::ceil(10.0f * right) / 10.0f;
        gap = left - right;
        slider->SetPosition(left, y);
    }
    if (toggle) toggle->SetPosition(right + gap, y);
    if (choice) choice->SetPosition(right + gap, y);
    if (keyField) keyField->SetPosition(right, y);
    if (picture) picture->SetPosition(x - width * scaleX / 2.0f, y);
}

void MenuEntry::SetScale(float sx, float sy) {
    scaleX = sx;
    scaleY = sy;
    if (slider) slider->scaleX = sx, slider->scaleY = sy;
    if (toggle) toggle->scaleX = sx, toggle->scaleY = sy;
    if (picture) picture->SetScale(sx, sy);
    if (choice) choice->SetScale(sx, sy);
    if (keyField) keyField->scaleX = sx, keyField->scaleY = sy;
    PlacePart();
}

void MenuEntry::Reset() {
    focused = 0;
    closing = 0;
    animationTime = animationLength = 0.0f;
    if (keyField) keyField->Reset();
}

void MenuEntry::Focus(int withSound) {
    focused = 1;
    // A silent focus only sets the flag: it neither tells the slider's callback nor starts the
    // glows.
    if (slider && focusCallbackKind == FOCUS_CALLBACK_USED && focusCallback && withSound)
        focusCallback(this, 1);
    if (!withSound || closing || animationTime > 0.0f) return;
    CSoundSystem::PlaySound2D(100, FOCUS_SOUND, 1);
    for (int i = 0; i < ENTRY_GLOWS; ++i) {
        Sprite& g = glows[static_cast<std::size_t>(i)];
        // A glow that is still running is left to finish rather than restarted.
        if (g.scaleTime > 0.0f) continue;
        const float fi = static_cast<float>(i);
        g.centerX = x;
        g.centerY = y;
        g.scaleX = scaleX;
        // Higher glows start taller and settle more slowly: glow 9 starts 2.3 above the normal
        // vertical scale and takes 1.4 s, glow 0 starts 0.5 above and takes 0.5 s.
        g.scaleY = scaleY + 0.5f + 0.2f * fi;
        g.fade = 0.0f;
        g.ScaleTo(scaleX, scaleY, 0.5f + 0.1f * fi);
        g.FadeTo(0.4f + 0.04f * fi, 0.5f + 0.1f * fi);
    }
}

void MenuEntry::Unfocus() {
    focused = 0;
    if (slider && focusCallbackKind == FOCUS_CALLBACK_USED && focusCallback) focusCallback(this, 0);
    // Losing the focus ends the wait for a key without changing the binding.
    if (keyField) keyField->active = 0;
}

void MenuEntry::Call(double value) {
    if (action == ACTION_CALLBACK && target.callback) target.callback(this, value);
}

void MenuEntry::ToggleSound() const {
    // Must be called before the state changes: a state of 1 means the toggle is about to go off.
    CSoundSystem::PlaySound2D(100, toggle->state ? TOGGLE_OFF_SOUND : TOGGLE_ON_SOUND, 1);
}

void MenuEntry::ChoiceCallback() {
    const int count = choice->set ? choice->set->count : 0;
    // Wraps the index into 0..count-1, also when it is negative: -1 of 3 choices gives 2. An empty
    // or absent set gives 0.
    const int n = count > 0 ? ((choice->index % count) + count) % count : 0;
    Call(n);
}

void MenuEntry::Activate(MenuPage* page) {
    if (closing) return;
    switch (action) {
    case ACTION_OPEN_PAGE:
        // Records where the player came from before the switch, so the opened page knows its
        // parent.
        if (page && target.page) target.page->parent = page;
        GoToMenuPage(target.page);
        return;
    case ACTION_SAVE_SCREEN:
    case ACTION_LOAD_SCREEN:
        if (target.screen && SaveLoadHooks.prepare)
            SaveLoadHooks.prepare(target.screen, action == ACTION_SAVE_SCREEN ? 1 : 0, page);
        GoToSaveLoadScreen(target.screen);
        return;
    case ACTION_DIALOG:
        ShowDialog(target.dialog);
        return;
    default:
        break;
    }
    // Reached only for callback entries and those without an action; Call ignores the latter, but
    // their parts still change.
    switch (kind) {
    case ENTRY_PLAIN:
        Call(0.0);
        break;
    case ENTRY_TOGGLE:
        ToggleSound();
        toggle->Set(toggle->state ? 0 : 1);
        Call(toggle->state);
        break;
    case ENTRY_CHOICE:
        OnRight();
        break;
    case ENTRY_KEY:
        // The first activation starts the wait; a second one during the wait binds Enter itself.
        if (!keyField->active)
            keyField->active = 1;
        else
            CaptureBinding(KEY_BINDING + KEY_ENTER);
        break;
    default:
        break;
    }
}

bool MenuEntry::HitTest(float px, float py) {
    float cx, cy, w, h;
    GetCentre(cx, cy);
    GetSize(w, h);
    const bool inside = std::fabs(px - cx) <= w / 2.0f && std::fabs(py - cy) <= h / 2.0f;
    // For sliders this test has an effect: while the left button is held, a pointer inside the
    // entry sets the value, which makes dragging work.
    if (inside && slider) OnClick(px, py);
    return inside;
}

void MenuEntry::CaptureBinding(std::uint32_t b) {
    KeyDisplayName(this, b);
    // The wait ends before the callback runs, so Waiting is already false there. The callback gets
    // the entry's binding member, not b.
    keyField->active = 0;
    Call(binding);
}

void MenuEntry::CaptureKey(int keyCode) {
    CaptureBinding(CaptureKeyBinding(keyCode));
}

int MenuEntry::OnLeft() {
    // The result is 1 only when a waiting key field took the arrow; stepping a slider or choice
    // returns 0.
    if (Waiting()) {
        CaptureKey(KEY_LEFT);
        return 1;
    }
    if (slider) {
        slider->StepDown();
        Call(slider->Value());
    } else if (choice) {
        choice->Previous();
        ChoiceCallback();
    }
    return 0;
}

int MenuEntry::OnRight() {
    if (Waiting()) {
        CaptureKey(KEY_RIGHT);
        return 1;
    }
    if (slider) {
        slider->StepUp();
        Call(slider->Value());
    } else if (choice) {
        choice->Next();
        ChoiceCallback();
    }
    return 0;
}

int MenuEntry::OnUp() {
    if (!Waiting()) return 0;
    CaptureKey(KEY_UP);
    return 1;
}

int MenuEntry::OnDown() {
    if (!Waiting()) return 0;
    CaptureKey(KEY_DOWN);
    return 1;
}

void MenuEntry::OnClick(float px, float py) {
    switch (kind) {
    case ENTRY_SLIDER:
        if (!IsMouseLeftDown()) return;
        slider->SetFromPointer(px, py);
        Call(slider->Value());
        break;
    case ENTRY_TOGGLE:
        ToggleSound();
        toggle->OnClick(px, py);
        Call(toggle->state);
        break;
    case ENTRY_CHOICE:
        // A left click goes to the previous choice, while a right click or Activate goes to the
        // next.
        OnLeft();
        break;
    case ENTRY_KEY:
        if (!keyField->active) keyField->active = 1;
        break;
    default:
        Activate(Menu.currentPage);
        break;
    }
}

void MenuEntry::OnRightClick(float px, float py) {
    // A right click works a toggle like a left click, and cancels a key field's wait with the
    // binding kept.
    if (toggle)
        OnClick(px, py);
    else if (choice)
        OnRight();
    else if (keyField)
        keyField->active = 0;
}

int MenuEntry::OnJoystickLeft() {
    // Checked before handing on to OnLeft, which would bind the keyboard's arrow instead of the
    // joystick direction.
    if (Waiting()) {
        CaptureBinding(JOY_BINDING_LEFT);
        return 1;
    }
    return OnLeft();
}

int MenuEntry::OnJoystickRight() {
    if (Waiting()) {
        CaptureBinding(JOY_BINDING_RIGHT);
        return 1;
    }
    return OnRight();
}

int MenuEntry::OnJoystickUp() {
    if (!Waiting()) return 0;
    CaptureBinding(JOY_BINDING_UP);
    return 1;
}

int MenuEntry::OnJoystickDown() {
    if (!Waiting()) return 0;
    CaptureBinding(JOY_BINDING_DOWN);
    return 1;
}

int MenuEntry::OnJoystickButton(int n) {
    if (!Waiting()) return 0;
    CaptureBinding(JOY_BINDING + static_cast<std::uint32_t>(n));
    return 1;
}

int MenuEntry::OnKey(int keyCode) {
    if (!Waiting()) return 0;
    CaptureKey(keyCode);
    return 1;
}

void MenuEntry::StartOpenAnimation(int side, float t) {
    // The glows slide in from a fifth of the caption's width to one side.
    const float d = 0.2f * width * scaleX * (side ? 1.0f : -1.0f);
    for (int i = 0; i < ENTRY_GLOWS; ++i) {
        Sprite& g = glows[static_cast<std::size_t>(i)];
        const float e = GlowLength(i, t);
        g.centerX = x + d;
        g.centerY = y;
        g.scaleX = scaleX;
        g.scaleY = scaleY + 0.3f + 0.1f * static_cast<float>(i);
        g.fade = 0.0f;
        g.MoveTo(x, y, e);
        g.ScaleTo(scaleX, scaleY, e);
        g.FadeTo(0.5f, e);
    }
    animationLength = animationTime = t;
    if (slider) slider->StartOpenAnimation(t);
    if (toggle) toggle->StartOpenAnimation(t);
    if (picture) picture->StartOpenAnimation(t);
    if (choice) choice->StartOpenAnimation(t);
    if (keyField) keyField->StartOpenAnimation(t);
}

void MenuEntry::StartCloseAnimation(float t) {
    // The closing flag stays set until Reset, so a repeated call cannot restart the glows;
    // Activate and the caption's drawing also stop on it.
    if (closing) return;
    for (int i = 0; i < ENTRY_GLOWS; ++i) {
        Sprite& g = glows[static_cast<std::size_t>(i)];
        const float e = GlowLength(i, t);
        // Stops a slide left over from the opening, which would otherwise keep moving the glow.
        g.moveTime = 0.0f;
        g.centerX = x;
        g.centerY = y;
        g.scaleX = scaleX;
        g.scaleY = scaleY;
        g.fade = 0.5f;
        g.ScaleTo(scaleX + 0.5f + 0.1f * static_cast<float>(i), 0.1f, e);
        g.FadeTo(0.0f, e);
    }
    closing = 1;
    if (slider) slider->StartCloseAnimation(t);
    if (toggle) toggle->StartCloseAnimation(t);
    if (picture) picture->StartCloseAnimation(t);
    if (choice) choice->StartCloseAnimation(t);
    if (keyField) keyField->StartCloseAnimation(t);
}

void MenuEntry::Dim(float t) {
    // Starts from the present level, so reversing an unfinished fade does not jump. From 1 to 0.3
    // in 0.5 s the rate is -1.4 per second; a time of 0 sets the level at once.
    dimRate = t > 0.0f ? (ENTRY_DIM_LEVEL - dimLevel) / t : 0.0f;
    dimTime = t;
    if (!(t > 0.0f)) dimLevel = ENTRY_DIM_LEVEL;
}

void MenuEntry::Undim(float t) {
    dimRate = t > 0.0f ? (1.0f - dimLevel) / t : 0.0f;
    dimTime = t;
    if (!(t > 0.0f)) dimLevel = 1.0f;
}

void MenuEntry::Draw() {
    if (slider) slider->Draw();
    if (toggle) toggle->Draw();
    if (picture) picture->Draw();
    if (choice) choice->Draw();
    if (keyField) keyField->Draw();

    const float dt = static_cast<float>(FrameTime);
    animationTime -= dt;
    // The level moves for the dim time exactly, so it ends on its target.
    if (dimTime > 0.0f) {
        dimLevel = std::clamp(dimLevel + std::min(dt, dimTime) * dimRate, 0.0f, 1.0f);
        dimTime -= dt;
    }

    const float hw = width * scaleX / 2.0f;
    const float hh = height * scaleY / 2.0f;
    if (!text.Empty() && !closing) {
        float g = 0.0f;
        if (animationLength > 0.0f)
            g = std::clamp((1.0f - animationTime / animationLength) * brightness * 155.0f, 0.0f, 155.0f);
        text.Draw(MENU_BLEND_DARKEN, x + ENTRY_SHADOW_X, y + ENTRY_SHADOW_Y, hw, hh,
                  MenuColour(255, g, g, g));
        // Until the opening ends only the glows and the growing shadow show the caption.
        if (!(animationTime > 0.0f)) {
            const float i = dimLevel * brightness * 255.0f;
            text.Draw(MENU_BLEND_MATERIAL, x, y, hw, hh, MenuColour(255, i, i, i));
        }
    }

    for (Sprite& g : glows) {
        if (!(g.scaleTime > 0.0f) && focused && !closing && EntryPulseTimer > FOCUS_PULSE_INTERVAL &&
            dimLevel > 0.8f) {
            // Clearing the shared timer here lets at most one glow start per pass, so the pulses
            // follow each other instead of starting together.
            EntryPulseTimer = 0.0f;
            g.centerX = x;
            g.centerY = y;
            g.scaleX = scaleX;
            g.scaleY = scaleY;
            g.fade = 0.5f;
            g.ScaleTo(1.5f * scaleX, 1.5f * scaleY, FOCUS_PULSE_TIME);
            g.FadeTo(0.0f, FOCUS_PULSE_TIME);
        }
        if (g.scaleTime > 0.0f && g.material)
            g.Draw(SPRITE_ADDITIVE, brightness, 0.8f * brightness, 0.2f * brightness);
    }
    // Runs once per drawn entry, so the timer gains the frame time several times a frame on a page
    // with several entries.
    EntryPulseTimer += dt;
}

} // namespace Brask
