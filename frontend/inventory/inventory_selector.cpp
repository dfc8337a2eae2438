// The selector: labels and captions sliding in and out, the arrows and the
// count glow of the selected item.
#include "frontend/inventory/inventory_selector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "frontend/inventory/inventory_camera.h"
#include "frontend/inventory/inventory_rings.h"
#include "frontend/inventory/inventory_screen.h"
#include "frontend/sprites/picture.h"
#include "game/data/item_defs.h"
#include "game/data/weapon_defs.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"

namespace Brask {

namespace {

// Draws the inventory's flat layer over the scene and keeps its animation state from frame to
// frame. Labels and captions are added first into two owned linked lists. Showing one moves a
// current pointer within its list, sliding the old entry out and the new one in, and showing an
// item also picks the count and restarts its fade. Each Draw then eases the arrows towards targets
// set by the current ring, projects the chosen entry to the display for the glow and count, and
// draws both lists. The arrows and the glow share one clock, which the arrow pass advances.
constexpr float PI = std::numbers::pi_v<float>;
constexpr std::uint32_t COUNT_COLOUR = 0xFFFFFF;
constexpr std::uint32_t PLACEHOLDER_COLOUR = 0xAFEFFF;
constexpr int COUNT_SIZE = 34;

// Takes the head by reference, so the list is left empty rather than dangling. The next pointer is
// read before the delete because it lives inside the label being freed.
void DeleteList(ShadowedLabel*& head) {
    while (head) {
        ShadowedLabel* next = head->next;
        delete head;
        head = next;
    }
}

float Height(const ShadowedLabel& label) {
    float w, h;
    label.GetScreenSize(w, h);
    return h;
}

float Width(const ShadowedLabel& label) {
    float w, h;
    label.GetScreenSize(w, h);
    return w;
}

float Dt() {
    return static_cast<float>(FrameTime);
}

// Draws the arrow picture twice along its axis at the two places.
void DrawArrowPair(Sprite& sprite, float x0, float y0, float x1, float y1, float fade, float v) {
    sprite.fade = fade;
    sprite.centerX = x0;
    sprite.centerY = y0;
    sprite.Draw(SPRITE_ADDITIVE, 1.0f, v, v);
    sprite.centerX = x1;
    sprite.centerY = y1;
    sprite.Draw(SPRITE_ADDITIVE, 1.0f, v, v);
}

} // namespace

InventorySelector::InventorySelector(platform::Font* f) : font(f) {
    BindTextSprite(countMap, countSprite, "1", font, PLACEHOLDER_COLOUR, COUNT_SIZE);
}

// The lists own the labels. currentItem and currentCaption only point into them, so they need no
// delete of their own.
InventorySelector::~InventorySelector() {
    DeleteList(itemLabels);
    DeleteList(ringCaptions);
}

void InventorySelector::AddItemLabel(const std::string& text) {
    if (FindItemLabel(text)) return;
    auto* label = new ShadowedLabel(text, font);
    // The centre sits one full label height above the top edge, so the label's lower edge is still
    // half a height off the display.
    label->SetCentre(0.5f, -Height(*label));
    label->SetFade(0.0f);
    label->next = itemLabels;
    itemLabels = label;
}

void InventorySelector::AddRingCaption(const std::string& text) {
    auto* label = new ShadowedLabel(text, font);
    // A centre at 0.6 of the label's own width leaves a left margin of a tenth of that width,
    // whatever the text length.
    label->SetCentre(0.6f * Width(*label), 1.0f - Height(*label));
    label->SetFade(0.0f);
    label->next = ringCaptions;
    ringCaptions = label;
}

ShadowedLabel* InventorySelector::FindItemLabel(const std::string& text) const {
    for (ShadowedLabel* l = itemLabels; l; l = l->next)
        if (l->text == text) return l;
    return nullptr;
}

// Captions are pushed at the head, so an index counts back from the last one added: after adding
// A, B, C, index 0 is C and 2 is A. ShowRingCaption passes the ring number as this index, so
// captions must be added in reverse ring order. A negative or too large index gives null.
ShadowedLabel* InventorySelector::GetRingCaption(int k) const {
    if (k < 0) return nullptr;
    ShadowedLabel* l = ringCaptions;
    for (; l && k > 0; --k)
        l = l->next;
    return l;
}

void InventorySelector::ShowItemLabel(const std::string& text) {
    ShadowedLabel* label = FindItemLabel(text);
    // An unknown text gives a null label: the current one still slides out and nothing replaces
    // it. Showing the current label again skips the slide, but the count below is still refreshed
    // and faded in anew.
    if (label != currentItem) {
        if (currentItem) {
            currentItem->MoveTo(0.5f, -Height(*currentItem), 1.0f);
            currentItem->FadeTo(0.0f, 1.0f);
        }
        currentItem = label;
        if (label) {
            label->MoveTo(0.5f, 0.15f, 1.0f);
            label->FadeTo(1.0f, 1.0f);
        }
    }
    const CarriedItem* entry = SelectedInventoryEntry();
    if (!entry) {
        count = 0;
    } else if (InventoryCurrentRing == WeaponRing) {
        const int weapon = entry->Item;
        // A weapon shows the count of the item it reloads from, not its own entry count. The range
        // check guards the table index and gives 0 outside it.
        count =
            weapon >= 0 && weapon < MAX_WEAPON_DEFS ? GetInventoryCount(TabWeaponDef[weapon].reloadItem) : 0;
    } else {
        count = entry->Count;
    }
    // The complement marks the "n/4" form by sign and, unlike negation, keeps zero distinct: 3 is
    // stored as -4 and 0 as -1, which CountText turns back into "3/4" and "0/4".
    if (entry && entry->Item == ITEM_QUARTERS) count = ~count;
    countFade = 0.0f;
    countFadeTarget = 1.0f;
    countFadeRate = 1.0f;
}

void InventorySelector::ShowRingCaption(int ring) {
    ShadowedLabel* caption = GetRingCaption(ring);
    if (caption == currentCaption) return;
    if (currentCaption) {
        currentCaption->MoveTo(0.6f * Width(*currentCaption), 1.0f, 1.0f);
        currentCaption->FadeTo(0.0f, 1.0f);
    }
    currentCaption = caption;
    if (caption) {
        caption->MoveTo(0.6f * Width(*caption), 0.95f, 1.0f);
        caption->FadeTo(1.0f, 1.0f);
    }
}

// The arrows go first because DrawArrows advances the clock that the glow's pulses read.
void InventorySelector::Draw() {
    DrawArrows();
    DrawCountGlow();
    DrawLabels();
}

void InventorySelector::DrawLabels() {
    for (ShadowedLabel* l = itemLabels; l; l = l->next)
        l->Draw();
    for (ShadowedLabel* l = ringCaptions; l; l = l->next)
        l->Draw();
}

void InventorySelector::DrawArrows() {
    const float s = std::sin(PI * time * 1.474f);
    const int ring = InventoryCurrentRing;
    const int c = InventoryRingEntryCount(ring);
    Sprite sprite;

    if (c <= 1) {
        left.target = right.target = 0.0f;
        // An arrow being hidden stays at full fade until its value drops below 0.5, then fades out
        // with it: a value of 0.25 gives 0.5.
        sideFade = std::min(2.0f * left.value, 1.0f);
    } else {
        left.target = right.target = 1.0f;
        sideFade = 1.0f;
    }
    float w, h;
    sprite.SetPicture(FindInventoryPicture("fgauche"));
    sprite.GetScreenSize(w, h);
    // The absolute sine makes the pair bounce inwards from the edge: the near arrow moves between
    // 0.4 and 0.9 of its width, the far one between 0.1 and 0.6, always 0.3 apart.
    const float sideNear = std::fabs(0.5f * w * s) + 0.4f * w;
    const float sideFar = std::fabs(0.5f * w * s) + 0.1f * w;
    DrawArrowPair(sprite, sideNear, 0.5f, sideFar, 0.5f, sideFade, left.value);
    sprite.SetPicture(FindInventoryPicture("fdroit"));
    sprite.GetScreenSize(w, h);
    DrawArrowPair(sprite, 1.0f - (std::fabs(0.5f * w * s) + 0.4f * w), 0.5f,
                  1.0f - (std::fabs(0.5f * w * s) + 0.1f * w), 0.5f, sideFade, right.value);

    if (ring == WeaponRing || ring == FoundRing) {
        up.target = 1.0f;
        upFade = 1.0f;
    } else {
        up.target = 0.0f;
        upFade = std::min(2.0f * up.value, 1.0f);
    }
    sprite.SetPicture(FindInventoryPicture("fhaut"));
    sprite.GetScreenSize(w, h);
    DrawArrowPair(sprite, 0.5f, std::fabs(0.5f * h * s) + 0.4f * h, 0.5f, std::fabs(0.5f * h * s) + 0.1f * h,
                  upFade, up.value);

    if (ring == SpellRing || (ring == WeaponRing && InventoryRingEntryCount(FoundRing) > 0)) {
        down.target = 1.0f;
        downFade = 1.0f;
    } else {
        down.target = 0.0f;
        downFade = std::min(2.0f * down.value, 1.0f);
    }
    sprite.SetPicture(FindInventoryPicture("fbas"));
    sprite.GetScreenSize(w, h);
    DrawArrowPair(sprite, 0.5f, 1.0f - (std::fabs(0.5f * h * s) + 0.4f * h), 0.5f,
                  1.0f - (std::fabs(0.5f * h * s) + 0.1f * h), downFade, down.value);

    // Each call closes a twelfth of the remaining gap, so a value of 1 heading for 0 becomes about
    // 0.917, then 0.840. The step counts calls, not seconds.
    for (SelectorArrow* a : {&left, &right, &up, &down})
        a->value += (a->target - a->value) * 0.083333336f;
    time += Dt();
}

std::string InventorySelector::CountText(int storedCount) {
    char text[32];
    if (storedCount < 0)
        std::snprintf(text, sizeof text, "%d/4", ~storedCount);
    else
        std::snprintf(text, sizeof text, "%d", storedCount);
    return text;
}

void InventorySelector::DrawCountGlow() {
    // Cleared before the early returns, which also leave countFade where it was, so the fade-in
    // only advances on frames that draw the count.
    countShown = false;
    const CarriedItem* entry = SelectedInventoryEntry();
    if (!entry) return;
    const int ring = InventoryCurrentRing;
    if ((ring == SpellRing && entry->Item != ITEM_COUNTED_SPELL) || entry->Item == ITEM_NO_COUNT ||
        entry->Class == I_TYPE_BOOK)
        return;

    Zarngen::CVector3 p = InventoryEntryPosition(InventoryChosenIndex);
    // Weapons are offset in world space before projection; the other rings are offset by 20 pixels
    // after it.
    if (ring == WeaponRing) p = Zarngen::geometry::Plus(p, Zarngen::CVector3{30.0f, 15.0f, 30.0f});
    const Zarngen::CCamera& camera = InventoryViewCamera();
    Zarngen::CVector3 local, screen;
    Zarngen::TransformPointBetween(local, camera.GetTransform(), *Zarngen::RootTransform, p);
    camera.Project(screen, local);
    if (ring != WeaponRing) {
        screen.x += 20.0f;
        screen.y += 20.0f;
    }
    const float cx = screen.x / static_cast<float>(DisplayWidth) + 0.025f;
    const float cy = screen.y / static_cast<float>(DisplayHeight) + 0.033333335f;

    Sprite glow;
    glow.SetPicture(FindInventoryPicture("selectA"));
    glow.centerX = cx;
    glow.centerY = cy;
    // D swings between 0.3 and 1.0 and dims both glow passes together.
    const float D = 0.35f * std::cos(PI * time * 0.737f) + 0.65f;
    glow.scaleX = glow.scaleY = 1.5f;
    glow.angle = std::fabs(std::sin(PI * time * 1.474f)) * 1.57f;
    glow.fade = D * countFade;
    glow.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
    // E runs from 0 to 1: the second glow grows from scale 1.5 to 2.5 and fades to nothing as it
    // reaches full size.
    const float E = (std::sin(PI * time * 1.1055f) + 1.0f) / 2.0f;
    glow.scaleX = glow.scaleY = E + 1.5f;
    glow.fade = (1.0f - E) * countFade * D;
    glow.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);

    // The text map is rebuilt only when the stored count changes, not on each frame.
    if (shownCount != count) {
        countMap.Clear();
        countMap.Reset();
        BindTextSprite(countMap, countSprite, CountText(count), font, COUNT_COLOUR, COUNT_SIZE);
        shownCount = count;
    }
    countSprite.fade = countFade;
    countSprite.centerX = cx;
    countSprite.centerY = cy;
    countSprite.scaleX = countSprite.scaleY = 1.2f;
    countSprite.Draw(SPRITE_DARKEN, 0.4f, 0.58f, 0.58f);
    countSprite.centerX = cx + 0.00625f;
    countSprite.centerY = cy + 0.008333334f;
    countSprite.scaleX = countSprite.scaleY = 1.0f;
    countSprite.Draw(SPRITE_DARKEN, 1.0f, 1.0f, 1.0f);
    countSprite.centerX = cx;
    countSprite.centerY = cy;
    countSprite.Draw(SPRITE_ADDITIVE, 1.0f, 1.0f, 1.0f);
    countShown = true;

    countFade += Dt() * countFadeRate;
    // Clamps once the fade passes its target in the direction of the rate. At rate 1 a restarted
    // fade reaches full after one second of drawn frames; the initial rate of 0 takes the second
    // branch and holds at 1.
    if ((countFadeRate > 0.0f && countFade >= countFadeTarget) ||
        (!(countFadeRate > 0.0f) && countFade <= countFadeTarget))
        countFade = countFadeTarget;
}

} // namespace Brask
