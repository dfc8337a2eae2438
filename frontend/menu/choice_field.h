// A choice a menu entry shows: one text out of a choice set, with ten
// ghost copies that fly in on every change.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/menu/menu_text.h"
#include "frontend/sprites/sprite.h"

namespace Brask {

constexpr int CHOICE_GHOSTS = 10;
constexpr float CHOICE_CHANGE_GUARD = 0.3f;
constexpr const char* CHOICE_NEXT_SOUND = "menus/MENU_EFF_STEREO_09";
constexpr const char* CHOICE_PREVIOUS_SOUND = "menus/MENU_EFF_STEREO_090";

// Item texts in the choice font; every access is taken modulo the capacity.
class ChoiceSet {
  public:
    ChoiceSet(std::string_view setName, int slots);
    ~ChoiceSet();
    ChoiceSet(const ChoiceSet&) = delete;
    ChoiceSet& operator=(const ChoiceSet&) = delete;

    // Renders the text into the next slot; answers the new count.
    int AddItem(const std::string& text);
    // The widest and tallest item in screen fractions.
    void GetMaxItemSize(float& w, float& h) const;
    // None for a set of no capacity.
    const MenuText* GetItem(int index) const;
    Zarngen::CDirectDrawSurface* GetItemSurface(int index) const;
    Zarngen::MaterialDesc* GetItemTexture(int index) const;
    // The slot of an index: index modulo the capacity (0 without capacity).
    int Slot(int index) const;

    std::string name;
    int capacity;
    int count = 0;
    std::vector<std::unique_ptr<MenuText>> items;
    ChoiceSet* next = nullptr;
};

class ChoiceField {
  public:
    ChoiceField();
    // Attaches the set and shows the kept index.
    void Bind(ChoiceSet* choices);
    void SetIndex(int n);
    // Nothing within 0.3 s of the last change or without items.
    void Next();
    void Previous();
    // The shown slot (0 without a set or capacity).
    int Index() const;
    // The widest and tallest item of the set times the scale.
    void GetSize(float& w, float& h) const;
    void SetPosition(float left, float centreY);
    void SetScale(float sx, float sy) {
        scaleX = sx;
        scaleY = sy;
    }
    void StartOpenAnimation(float t);
    void StartCloseAnimation(float t);
    void Draw();

    float x = 0.5f, y = 0.5f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float itemWidth = 0.0f, itemHeight = 0.0f;
    float uMin = 0.0f, vMin = 0.0f, uMax = 1.0f, vMax = 1.0f;
    float ghostTime = 0.0f;
    float timeSinceChange = 0.0f;
    int index = 0;
    ChoiceSet* set = nullptr;
    std::array<Sprite, CHOICE_GHOSTS> ghosts;

  private:
    void ShowItem();
    void Change(int step);
};

} // namespace Brask
