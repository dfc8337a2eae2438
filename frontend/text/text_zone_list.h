// The rectangles of the lines a text layout drew, with the position in the
// text of each line's first character.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/display_types.h"

namespace Zarngen {

class CTextZoneList {
  public:
    CTextZoneList() = default;
    std::int32_t Count() const { return static_cast<std::int32_t>(m_zones.size()); }
    // False when i is out of range or out is null.
    bool GetRect(std::int32_t i, platform::Rect* out) const;
    bool GetValue(std::int32_t i, std::int32_t* out) const;
    void Add(const platform::Rect& rect, std::int32_t position) { m_zones.push_back({rect, position}); }
    void Clear() { m_zones.clear(); }

  private:
    struct Zone {
        platform::Rect rect;
        std::int32_t position = 0;
    };
    std::vector<Zone> m_zones;
};

} // namespace Zarngen
