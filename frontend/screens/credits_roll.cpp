// The credits roll: building, restarting and updating its items.
#include "frontend/screens/credits_roll.h"

#include "game/session/game_session.h"

namespace Brask {

// Owns a linked list of items and scrolls them up the display in a loop. The Add methods append in
// display order, Restart measures and places the whole list, and Update moves it and restarts it
// when the timer runs out. An item added after Restart is not laid out until the next one.
CreditsRoll::CreditsRoll() = default;

CreditsRoll::~CreditsRoll() {
    Clear();
}

Picture* CreditsRoll::AddPicture(std::string_view name, std::string_view file) {
    return pictures_.Add(name, file);
}

OverlayItem* CreditsRoll::AddText(const std::string& text, platform::Font* font, int lineHeight) {
    auto* item = new OverlayItem(text, font, lineHeight);
    Append(item);
    return item;
}

OverlayItem* CreditsRoll::AddPictureItem(Picture* picture) {
    auto* item = new OverlayItem(picture);
    Append(item);
    return item;
}

OverlayItem* CreditsRoll::AddGap(float height) {
    auto* item = new OverlayItem(height);
    Append(item);
    return item;
}

void CreditsRoll::Append(OverlayItem* item) {
    item->next = nullptr;
    if (lastItem)
        lastItem->next = item;
    else
        firstItem = item;
    lastItem = item;
}

void CreditsRoll::Restart() {
    restartTimer = duration;
    float H = 0.0f;
    for (OverlayItem* item = firstItem; item; item = item->next) {
        float w, h;
        item->GetSize(w, h);
        H += h;
    }
    // The total must be known before placing, since each item travels H + 1 in the same time,
    // which keeps the spacing. Heights 0.2 and 0.3 start centred at 1.1 and 1.35 and end at -0.4
    // and -0.15, the last bottom edge at 0.
    totalHeight = H;
    float y = 1.0f;
    for (OverlayItem* item = firstItem; item; item = item->next) {
        float w, h;
        item->GetSize(w, h);
        item->SetPosition(0.5f, y + h / 2.0f);
        item->MoveTo(0.5f, y + h / 2.0f - H - 1.0f, duration);
        y += h;
    }
}

void CreditsRoll::Update() {
    for (OverlayItem* item = firstItem; item; item = item->next)
        item->Update();
    if (restartTimer < 0.0f)
        Restart();
    else
        restartTimer -= static_cast<float>(FrameTime);
}

void CreditsRoll::Clear() {
    while (OverlayItem* item = firstItem) {
        // Unlinked first, because next cannot be read once the item is deleted.
        firstItem = item->next;
        item->Destroy();
        delete item;
    }
    // Without this the next Append would write into a deleted item.
    lastItem = nullptr;
    pictures_.Clear();
}

} // namespace Brask
