// The credits roll: its pictures and a list of items that rise together from
// below the bottom edge to above the top edge over the roll's duration, then
// start again.
#pragma once

#include <string>
#include <string_view>

#include "frontend/screens/overlay_item.h"
#include "frontend/sprites/picture.h"

namespace platform {
class Font;
}

namespace Brask {

class CreditsRoll {
  public:
    // Empty; restart timer 0, duration 10 s.
    CreditsRoll();
    ~CreditsRoll();
    CreditsRoll(const CreditsRoll&) = delete;
    CreditsRoll& operator=(const CreditsRoll&) = delete;

    // A new picture put at the head of the picture list.
    Picture* AddPicture(std::string_view name, std::string_view file);
    // The first picture whose name equals name exactly; none when absent.
    Picture* FindPicture(std::string_view name) const { return pictures_.Find(name); }
    Picture* FirstPicture() const { return pictures_.Head(); }

    // Items appended at the tail.
    OverlayItem* AddText(const std::string& text, platform::Font* font, int lineHeight);
    OverlayItem* AddPictureItem(Picture* picture);
    OverlayItem* AddGap(float height);
    void Append(OverlayItem* item);

    // Places every item below the bottom edge, stacked in order, and sets
    // them moving up by the sum of their heights plus one display.
    void Restart();
    // Draws and moves every item; restarts once the restart timer ran out.
    void Update();
    // Destroys every item and every picture.
    void Clear();

    OverlayItem* firstItem = nullptr;
    OverlayItem* lastItem = nullptr;
    float restartTimer = 0.0f;
    float duration = 10.0f;
    float totalHeight = 0.0f; // the sum of the item heights at the last restart

  private:
    PictureList pictures_;
};

} // namespace Brask
