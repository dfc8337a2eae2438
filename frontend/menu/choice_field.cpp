// Choice sets and the choice part of menu entries.
#include "frontend/menu/choice_field.h"

#include <algorithm>

#include "game/session/game_session.h"
#include "media/sound/sound_system.h"

namespace Brask {

namespace {

// Holds sets of rendered texts and shows one of them in a menu entry. A ChoiceField keeps a raw
// index and a pointer to a set it doesn't own; ChoiceSet::Slot wraps that index on each lookup. A
// change of choice goes through ShowItem, which copies the item's size and texture to the field
// and its ghosts, and then starts the ghosts' flight. Draw hides the solid text until ghostTime
// has run out, and it alone advances the timers, so a field that isn't drawn stands still.
constexpr float SHADOW_X = 0.00625f;
constexpr float SHADOW_Y = 0.0083333f;

} // namespace

ChoiceSet::ChoiceSet(std::string_view setName, int slots) : name(setName), capacity(std::max(slots, 0)) {
    items.resize(static_cast<std::size_t>(capacity));
}

ChoiceSet::~ChoiceSet() = default;

int ChoiceSet::Slot(int index) const {
    if (capacity <= 0) return 0;
    // The second modulo brings negative indices into range: with capacity 8, -1 gives -1 + 8 = 7,
    // and 8 gives 0.
    return ((index % capacity) + capacity) % capacity;
}

int ChoiceSet::AddItem(const std::string& text) {
    if (capacity <= 0) return count;
    auto item = std::make_unique<MenuText>();
    item->Create(text, MENU_FONT_CHOICE, MENU_WHITE, MENU_CHOICE_SIZE);
    // Past the capacity the new text replaces an old one while count goes on growing: with 4 slots
    // the fifth text lands in slot 0 and the answer is 5.
    items[static_cast<std::size_t>(Slot(count))] = std::move(item);
    return ++count;
}

void ChoiceSet::GetMaxItemSize(float& w, float& h) const {
    float pw = 0.0f, ph = 0.0f;
    for (const auto& item : items)
        if (item) {
            // Width and height are taken separately and may come from different items; empty slots
            // are passed over.
            pw = std::max(pw, item->pixelWidth);
            ph = std::max(ph, item->pixelHeight);
        }
    w = pw * PIXEL_WIDTH;
    h = ph * PIXEL_HEIGHT;
}

const MenuText* ChoiceSet::GetItem(int index) const {
    if (capacity <= 0) return nullptr;
    return items[static_cast<std::size_t>(Slot(index))].get();
}

Zarngen::CDirectDrawSurface* ChoiceSet::GetItemSurface(int index) const {
    const MenuText* item = GetItem(index);
    return item ? item->Surface() : nullptr;
}

Zarngen::MaterialDesc* ChoiceSet::GetItemTexture(int index) const {
    const MenuText* item = GetItem(index);
    return item ? item->Material() : nullptr;
}

ChoiceField::ChoiceField() {
    for (Sprite& g : ghosts)
        g.fade = 0.0f;
}

void ChoiceField::Bind(ChoiceSet* choices) {
    set = choices;
    ShowItem();
}

void ChoiceField::SetIndex(int n) {
    // Kept as given, even out of range or without a set; Index() answers the wrapped slot.
    index = n;
    ShowItem();
}

int ChoiceField::Index() const {
    return set ? set->Slot(index) : 0;
}

void ChoiceField::ShowItem() {
    const MenuText* item = set ? set->GetItem(index) : nullptr;
    // Drops the ghosts' textures and restores the full texture rectangle, so nothing of the
    // previous item stays bound.
    if (!item || item->Empty()) {
        itemWidth = itemHeight = 0.0f;
        uMin = vMin = 0.0f;
        uMax = vMax = 1.0f;
        for (Sprite& g : ghosts)
            g.SetTexture(nullptr, nullptr);
        return;
    }
    itemWidth = item->width;
    itemHeight = item->height;
    uMin = item->uMin;
    vMin = item->vMin;
    uMax = item->uMax;
    vMax = item->vMax;
    for (Sprite& g : ghosts) {
        g.SetTexture(item->Material(), item->Surface());
        g.SetTextureRect(uMin, vMin, uMax, vMax);
    }
}

void ChoiceField::Change(int step) {
    if (!set || set->capacity <= 0) return;
    // timeSinceChange starts at 0, so a new field also ignores changes until it has been drawn for
    // 0.3 s.
    if (timeSinceChange < CHOICE_CHANGE_GUARD) return;
    CSoundSystem::PlaySound2D(100, step > 0 ? CHOICE_NEXT_SOUND : CHOICE_PREVIOUS_SOUND, 1);
    timeSinceChange = 0.0f;
    index += step;
    // Only the lower end is wrapped here; going up, Slot does it: with capacity 3, index 3 shows
    // slot 0.
    if (index < 0) index = set->capacity - 1;
    // Has to precede the loop, which spreads the ghosts by the new item's width.
    ShowItem();
    const float side = step > 0 ? -1.0f : 1.0f;
    for (int i = 0; i < CHOICE_GHOSTS; ++i) {
        Sprite& g = ghosts[static_cast<std::size_t>(i)];
        const float fi = static_cast<float>(i);
        // Going forward the ghosts start to the left, going back to the right: ghost 9 of an item
        // 0.2 wide starts 0.09 away. They unfold from zero height, later ones more slowly.
        g.centerX = x + side * 0.05f * fi * itemWidth;
        g.centerY = y;
        g.scaleX = scaleX + 0.1f + 0.05f * fi;
        g.scaleY = 0.0f;
        g.fade = 0.0f;
        g.MoveTo(x, y, 0.3f + 0.03f * fi);
        g.ScaleTo(scaleX, scaleY, 0.3f + 0.03f * fi);
        g.FadeTo(0.5f, 0.1f + 0.03f * fi);
    }
    ghostTime = 0.4f;
}

void ChoiceField::Next() {
    Change(1);
}

void ChoiceField::Previous() {
    Change(-1);
}

void ChoiceField::GetSize(float& w, float& h) const {
    w = h = 0.0f;
    if (set) set->GetMaxItemSize(w, h);
    w *= scaleX;
    h *= scaleY;
}

void ChoiceField::SetPosition(float left, float centreY) {
    float w, h;
    GetSize(w, h);
    // Centres the field in the width of the widest item, so the place doesn't shift with the
    // choice. The scale counts in that width and has to be set first.
    x = left + w / 2.0f;
    y = centreY;
}

void ChoiceField::StartOpenAnimation(float t) {
    for (int i = 0; i < CHOICE_GHOSTS; ++i) {
        Sprite& g = ghosts[static_cast<std::size_t>(i)];
        const float fi = static_cast<float>(i);
        // Staggers the ends: for t = 1.3 ghost 0 takes 0.3 s and ghost 9 takes 1.2 s, all done
        // before the solid text returns at t.
        const float e = 0.3f + fi * (t - 0.3f) * 0.1f;
        g.centerX = x;
        g.centerY = y;
        g.scaleX = scaleX + 0.3f + 0.15f * fi;
        g.scaleY = scaleY + 0.05f * fi;
        g.fade = 0.0f;
        g.ScaleTo(scaleX, scaleY, e);
        g.FadeTo(0.5f, e);
    }
    ghostTime = t;
}

void ChoiceField::StartCloseAnimation(float t) {
    for (int i = 0; i < CHOICE_GHOSTS; ++i) {
        Sprite& g = ghosts[static_cast<std::size_t>(i)];
        const float fi = static_cast<float>(i);
        const float e = 0.3f + fi * (t - 0.3f) * 0.1f;
        g.centerX = x + 0.05f * fi * itemWidth;
        g.centerY = y;
        g.scaleX = scaleX;
        g.scaleY = scaleY;
        g.fade = 0.5f;
        g.ScaleTo(scaleX, 0.0f, e);
        g.FadeTo(0.0f, e);
    }
    // The extra second keeps the solid text from coming back once the ghosts have collapsed.
    ghostTime = t + 1.0f;
}

void ChoiceField::Draw() {
    const MenuText* item = set ? set->GetItem(index) : nullptr;
    if (item && !item->Empty()) {
        const float hw = itemWidth * scaleX / 2.0f;
        const float hh = itemHeight * scaleY / 2.0f;
        if (!(ghostTime > 0.0f)) {
            item->Draw(MENU_BLEND_DARKEN, x + SHADOW_X, y + SHADOW_Y, hw, hh, 0xFFFFFFFFu);
            item->Draw(MENU_BLEND_MATERIAL, x, y, hw, hh, 0xFFFFFFFFu);
        }
        for (Sprite& g : ghosts)
            if (g.scaleTime > 0.0f) g.Draw(SPRITE_ADDITIVE, 1.0f, 0.3f, 0.0f);
    }
    const float dt = static_cast<float>(FrameTime);
    timeSinceChange += dt;
    ghostTime -= dt;
}

} // namespace Brask
