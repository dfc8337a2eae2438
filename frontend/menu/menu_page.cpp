// Menu pages: building, layout in columns, focus, input, opening and closing.
#include "frontend/menu/menu_page.h"

#include <algorithm>
#include <vector>

#include "frontend/menu/key_display.h"
#include "frontend/menu/menu_task.h"
#include "game/session/game_session.h"
#include "media/sound/sound_system.h"
#include "platform/system/game_random.h"

namespace Brask {

// Keeps a page's entries in a doubly linked list that it owns, lays them out in screen fractions
// and routes input to the focused one. A page is built by adding entries and setting each one's
// action right after it is added, then placed with Layout. Input handlers usually offer the event
// to the focused entry first and act for the page only if the entry declines. Close merely starts
// the animation; Draw counts the time down and finally goes to the parent page. Reset brings back
// the state that closing used up, so a page can be shown again.
MenuPage::MenuPage(const std::string& pageTitle, int logo)
    : title(pageTitle), titleObject(std::make_unique<MenuTitle>(pageTitle, logo)) {}

// The page owns its entries, also those handed to LinkEntry. The head moves on before the delete
// because the next pointer lies in the entry being freed.
MenuPage::~MenuPage() {
    while (MenuEntry* e = firstEntry) {
        firstEntry = e->next;
        delete e;
    }
}

void MenuPage::AddBackButton() {
    backButton = std::make_unique<BackButton>();
}

MenuEntry* MenuPage::AddEntry(const std::string& caption, int kind) {
    MenuEntry* e = new MenuEntry(caption, kind, 0);
    LinkEntry(e);
    return e;
}

// New entries go in front, so the list, and with it the layout from top to bottom, runs opposite
// to the order of adding: adding A, B, C shows C, B, A. The setters below rely on firstEntry being
// the newest.
void MenuPage::LinkEntry(MenuEntry* entry) {
    entry->previous = nullptr;
    entry->next = firstEntry;
    if (firstEntry) firstEntry->previous = entry;
    firstEntry = entry;
}

// The target's parent is where it returns when it closes. If several pages link to the same
// target, the last link made decides.
void MenuPage::SetEntryAction(MenuPage* page) {
    if (!firstEntry) return;
    firstEntry->action = ACTION_OPEN_PAGE;
    firstEntry->target.page = page;
    if (page) page->parent = this;
}

void MenuPage::SetEntryAction(DialogBox* dialog) {
    if (!firstEntry) return;
    firstEntry->action = ACTION_DIALOG;
    firstEntry->target.dialog = dialog;
}

void MenuPage::SetEntryAction(SaveLoadScreen* screen, int saveOrLoadAction) {
    if (!firstEntry) return;
    firstEntry->action = saveOrLoadAction;
    firstEntry->target.screen = screen;
    // The hook is told the mode, 1 for saving and 0 for any other action, and this page.
    if (screen && SaveLoadHooks.prepare)
        SaveLoadHooks.prepare(screen, saveOrLoadAction == ACTION_SAVE_SCREEN ? 1 : 0, this);
}

void MenuPage::SetEntryAction(MenuCallback callback) {
    if (!firstEntry) return;
    firstEntry->action = ACTION_CALLBACK;
    firstEntry->target.callback = callback;
}

void MenuPage::SetEntryFocusCallback(MenuFocusCallback callback, int callbackKind) {
    if (!firstEntry) return;
    firstEntry->focusCallback = callback;
    firstEntry->focusCallbackKind = callbackKind;
}

// Walks the list, as no tail pointer is kept; returns null for an empty page.
MenuEntry* MenuPage::LastEntry() const {
    MenuEntry* e = firstEntry;
    while (e && e->next)
        e = e->next;
    return e;
}

// Works in two passes: the first measures column widths and the block's height, the second places
// the entries. Both walk the list from firstEntry, and coordinates are fractions of the screen,
// with 1.0 as the bottom edge.
void MenuPage::Layout(int rightAlign) {
    float tw, th;
    titleObject->GetSize(tw, th);
    titleObject->SetPosition(0.5f, top + th / 2.0f);
    blockWidth = blockHeight = 0.0f;

    // Measuring: a column ends where an entry would pass the bottom edge;
    // that entry still counts in the width of the column it leaves.
    const float startY = top + th + spacing;
    std::vector<float> widths(1, 0.0f);
    std::size_t c = 0;
    float y = startY;
    float h = 0.0f;
    float lastHeight = 0.0f;
    for (MenuEntry* e = firstEntry; e; e = e->next) {
        float ew, eh;
        e->GetSize(ew, eh);
        widths[c] = std::max(widths[c], ew);
        if (y + eh > 1.0f) {
            blockWidth += widths[c] + columnGap;
            ++c;
            widths.push_back(0.0f);
            y = startY;
            blockHeight = std::max(blockHeight, h);
            h = 0.0f;
        }
        y += eh + spacing;
        h += eh + spacing;
        lastHeight = eh;
    }
    blockWidth += widths[c] + columnGap;
    blockHeight = std::max(blockHeight, h - (lastHeight + spacing));

    // Placing: the block sits a fifth of the way down the free space.
    float x = centreX - blockWidth / 2.0f;
    // For example, with startY 0.2 and a block 0.5 high, 0.3 is free, a fifth of it is 0.06 and
    // the entries start at 0.26.
    const float y0 = startY + (1.0f - startY - blockHeight) * PAGE_FREE_SPACE_SHARE;
    y = y0;
    c = 0;
    for (MenuEntry* e = firstEntry; e; e = e->next) {
        float ew, eh;
        e->GetSize(ew, eh);
        if (y + eh > 1.0f) {
            // Placing starts at y0, which can lie lower than the startY used for measuring, so
            // entries may break into more columns than were measured. The clamp then reuses the
            // last width instead of reading past the end of the vector.
            x += widths[std::min(c, widths.size() - 1)] + columnGap;
            ++c;
            y = y0;
        }
        const float w = widths[std::min(c, widths.size() - 1)];
        // Entries are positioned by their centre: right alignment puts the right edge on the
        // column's right edge, otherwise the entry is centred in the column.
        const float cx = rightAlign ? x + w - ew / 2.0f : x + w / 2.0f;
        e->SetPosition(cx, y + eh / 2.0f);
        y += eh + spacing;
    }

    if (backButton) {
        float bw, bh;
        backButton->GetSize(bw, bh);
        backButton->x = bw / 2.0f;
        backButton->y = 1.0f - bh / 2.0f;
    }
    focusedEntry = firstEntry;
    if (focusedEntry) focusedEntry->Focus(0);
}

void MenuPage::Reset() {
    closing = 0;
    // Draw counts closeTime down while the page closes, so it has to be refilled before the page
    // can close again.
    closeTime = PAGE_CLOSE_TIME;
    animationTime = 0.0f;
    fade = 1.0f;
    fadeRate = 0.0f;
    titleObject->Reset();
    if (backButton) backButton->Reset();
    for (MenuEntry* e = firstEntry; e; e = e->next)
        e->Reset();
    focusedEntry = firstEntry;
    if (focusedEntry) focusedEntry->Focus(0);
}

void MenuPage::StartOpenAnimation() {
    // One random bit, drawn once and given to all entries, so that they share the same side. A
    // draw of 16384 scales to just over 50, which is even and gives 0.
    const int side = static_cast<int>(platform::GameRandom() / 32767.0 * 100.0) & 1;
    animationTime = PAGE_OPEN_TIME;
    fade = 0.0f;
    fadeRate = 1.0f / PAGE_OPEN_TIME;
    titleObject->StartOpenAnimation(PAGE_OPEN_TIME);
    if (backButton) backButton->StartOpenAnimation(PAGE_OPEN_TIME);
    for (MenuEntry* e = firstEntry; e; e = e->next)
        e->StartOpenAnimation(side, PAGE_OPEN_TIME);
}

void MenuPage::Close() {
    // A second call would restart the animation and play the sound again.
    if (closing) return;
    CSoundSystem::PlaySound2D(100, MENU_BACK_SOUND, 1);
    StartCloseAnimation(closeTime);
    closing = 1;
    animationTime = closeTime;
    fade = 1.0f;
    // With the default 0.8 s the fade falls by 1.25 per second. A closeTime of zero gets rate 0 to
    // avoid the division, and the next Draw leaves the page.
    fadeRate = closeTime > 0.0f ? -1.0f / closeTime : 0.0f;
}

void MenuPage::StartCloseAnimation(float t) {
    titleObject->StartCloseAnimation(t);
    if (backButton) backButton->StartCloseAnimation(t);
    for (MenuEntry* e = firstEntry; e; e = e->next) {
        e->Unfocus();
        e->StartCloseAnimation(t);
    }
}

void MenuPage::DimEntries() {
    for (MenuEntry* e = firstEntry; e; e = e->next)
        e->Dim(PAGE_DIM_TIME);
}

void MenuPage::UndimEntries() {
    for (MenuEntry* e = firstEntry; e; e = e->next)
        e->Undim(PAGE_DIM_TIME);
}

void MenuPage::Draw() {
    const float dt = static_cast<float>(FrameTime);
    titleObject->Draw();
    if (backButton) backButton->Draw();
    for (MenuEntry* e = firstEntry; e; e = e->next)
        e->Draw();
    if (closing) {
        // Tested before the time is taken off, so the page is still drawn on the frame in which
        // the time runs out and the switch comes on the following Draw.
        if (!(closeTime > 0.0f)) GoToMenuPage(parent);
        closeTime -= dt;
    }
    if (animationTime > 0.0f) {
        fade = std::clamp(fade + fadeRate * dt, 0.0f, 1.0f);
        animationTime -= dt;
    }
}

void MenuPage::MoveFocus(MenuEntry* to) {
    if (!to) return;
    if (focusedEntry) focusedEntry->Unfocus();
    focusedEntry = to;
    to->Focus(1);
    float cx, cy, w, h;
    to->GetCentre(cx, cy);
    to->GetSize(w, h);
    // The pointer goes along to the middle of the entry's right edge. Left where it was, the next
    // frame's OnPointerMove would give the focus back to an entry lying under it.
    SetMenuPointerPosition(cx + w / 2.0f, cy);
}

void MenuPage::FocusPrevious() {
    if (closing || !focusedEntry) return;
    // The entry may use the direction itself; true means that it did and the focus stays.
    // Otherwise the focus moves up and wraps from the first entry to the last.
    if (focusedEntry->OnUp()) return;
    MoveFocus(focusedEntry->previous ? focusedEntry->previous : LastEntry());
}

void MenuPage::FocusNext() {
    if (closing || !focusedEntry) return;
    if (focusedEntry->OnDown()) return;
    MoveFocus(focusedEntry->next ? focusedEntry->next : firstEntry);
}

void MenuPage::OnLeft() {
    if (!closing && focusedEntry) focusedEntry->OnLeft();
}

void MenuPage::OnRight() {
    if (!closing && focusedEntry) focusedEntry->OnRight();
}

void MenuPage::OnEnter() {
    if (!closing && focusedEntry) focusedEntry->Activate(this);
}

void MenuPage::OnEscape() {
    if (closing) return;
    // A page with an escape dialog shows it instead of closing; right clicks beside the entry and
    // the back button come through here as well.
    if (escapeDialog)
        ShowDialog(escapeDialog);
    else
        Close();
}

void MenuPage::OnKey(int keyCode) {
    if (closing || !focusedEntry) return;
    // The fallbacks for Space, Page Up and Page Down apply only when the entry did not take the
    // key.
    if (focusedEntry->OnKey(keyCode)) return;
    if (keyCode == KEY_SPACE)
        OnEnter();
    else if (keyCode == KEY_PAGE_UP)
        FocusPrevious();
    else if (keyCode == KEY_PAGE_DOWN)
        FocusNext();
}

void MenuPage::OnLetterKey(int keyCode) {
    if (!closing && focusedEntry) focusedEntry->OnKey(keyCode);
}

void MenuPage::OnPointerMove(float px, float py) {
    if (closing) return;
    if (backButton) backButton->hovered = backButton->HitTest(px, py) ? 1 : 0;
    for (MenuEntry* e = firstEntry; e; e = e->next)
        if (e->HitTest(px, py)) {
            // The dispatch calls this every frame, so an entry that already has the focus is left
            // alone rather than focused again. The focus also stays when the pointer is over no
            // entry.
            if (e != focusedEntry) {
                if (focusedEntry) focusedEntry->Unfocus();
                focusedEntry = e;
                e->Focus(1);
            }
            return;
        }
}

void MenuPage::OnClick(float px, float py) {
    // Clicks are ignored until the opening animation has run out, because entries may still be
    // moving.
    if (closing || animationTime > 0.0f) return;
    if (focusedEntry && focusedEntry->HitTest(px, py)) {
        // A click on an entry with a slider is swallowed here: it neither reaches OnClick nor
        // falls through to the back button.
        if (!focusedEntry->slider) focusedEntry->OnClick(px, py);
        return;
    }
    if (backButton && backButton->HitTest(px, py)) OnEscape();
}

void MenuPage::OnRightClick(float px, float py) {
    if (closing || animationTime > 0.0f) return;
    if (focusedEntry && focusedEntry->HitTest(px, py))
        focusedEntry->OnRightClick(px, py);
    else
        OnEscape();
}

void MenuPage::OnJoystickUp() {
    if (closing || !focusedEntry) return;
    // The entry is asked twice: first for the joystick direction, then, inside FocusPrevious, for
    // the plain one.
    if (!focusedEntry->OnJoystickUp()) FocusPrevious();
}

void MenuPage::OnJoystickDown() {
    if (closing || !focusedEntry) return;
    if (!focusedEntry->OnJoystickDown()) FocusNext();
}

void MenuPage::OnJoystickLeft() {
    if (!closing && focusedEntry) focusedEntry->OnJoystickLeft();
}

void MenuPage::OnJoystickRight() {
    if (!closing && focusedEntry) focusedEntry->OnJoystickRight();
}

void MenuPage::OnJoystickButton(int n) {
    if (closing) return;
    // Buttons the entry does not take are split simply: 0 confirms and every other number goes
    // back.
    if (focusedEntry && focusedEntry->OnJoystickButton(n)) return;
    if (n == 0)
        OnEnter();
    else
        OnEscape();
}

} // namespace Brask
