// The inventory's 2D layer: the four pulsing arrows, the selected item's
// name, the ring's caption and the turning glow with the count carried.
#pragma once

#include <string>

#include "frontend/inventory/shadowed_label.h"

namespace Brask {

// The item whose count shows as "n/4", and the items that show no count.
constexpr int ITEM_QUARTERS = 68;
constexpr int ITEM_NO_COUNT = 77;
constexpr int ITEM_COUNTED_SPELL = 89;

struct SelectorArrow {
    float value = 0.0f;
    float target = 1.0f;
};

class InventorySelector {
  public:
    explicit InventorySelector(platform::Font* font);
    ~InventorySelector();
    InventorySelector(const InventorySelector&) = delete;
    InventorySelector& operator=(const InventorySelector&) = delete;

    // A label just above the display, unless one has exactly this text.
    void AddItemLabel(const std::string& text);
    // A caption at the bottom left, put at the head of the captions.
    void AddRingCaption(const std::string& text);
    ShadowedLabel* FindItemLabel(const std::string& text) const;
    // The k-th caption from the head (0 the newest), or none.
    ShadowedLabel* GetRingCaption(int k) const;
    // Slides the text's label in (the current one out) and restarts the
    // count's fade-in with the selected entry's count.
    void ShowItemLabel(const std::string& text);
    // Slides the ring's caption in, unless it is already current.
    void ShowRingCaption(int ring);
    void Draw();
    void DrawArrows();
    void DrawCountGlow();
    void DrawLabels();
    // The text the count map shows for a stored count (the complement of
    // the real count for the quarters item).
    static std::string CountText(int storedCount);

    platform::Font* font;
    ShadowedLabel* itemLabels = nullptr;
    ShadowedLabel* currentItem = nullptr;
    ShadowedLabel* ringCaptions = nullptr;
    ShadowedLabel* currentCaption = nullptr;
    float time = 0.0f;
    SelectorArrow left, right, up, down;
    TextMap countMap;
    Sprite countSprite;
    int shownCount = -1;
    int count = 0;
    float countFade = 1.0f;
    float countFadeTarget = 1.0f;
    float countFadeRate = 0.0f;
    // Fades the arrows were last drawn with (tests read them).
    float sideFade = 1.0f, upFade = 1.0f, downFade = 1.0f;
    // True when the last DrawCountGlow drew the glow and the count.
    bool countShown = false;
};

} // namespace Brask
