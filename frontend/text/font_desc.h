// A font description of the text layout library: the 14 values of a logical
// font, the layout's control characters, and the line breaker chosen when
// the font is selected.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frontend/text/line_breaker.h"
#include "frontend/text/text_device.h"
#include "platform/text/font.h"

namespace Zarngen {

class CFontDesc {
  public:
    CFontDesc() = default;
    // Copies the 14 font values only.
    CFontDesc(const CFontDesc& other) { *this = other; }
    CFontDesc& operator=(const CFontDesc& other);
    ~CFontDesc() = default;

    // A logical font of the 14 values (never fails).
    platform::Font* CreateFont() const;
    // Selects the font, takes its break character, character set and height,
    // and makes the line breaker of the script type and character set.
    // Answers the font selected before.
    platform::Font* Select(CTextDevice& dc, platform::Font* font);
    // The breaker in use (a Western one of the description's character set
    // until a font is selected).
    CLineBreaker& Breaker();

    std::int32_t height = 12;
    std::int32_t width = 9;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 400;
    std::int32_t italic = 0;
    std::int32_t underline = 0;
    std::int32_t strikeOut = 0;
    std::int32_t charSet = 1;
    std::int32_t outPrecision = 0;
    std::int32_t clipPrecision = 0;
    std::int32_t quality = 4;
    std::int32_t pitchAndFamily = 2;
    std::string faceName = "Arial";

    std::uint8_t breakChar = 32;
    std::uint8_t tabChar = 9;
    std::uint8_t endChar = 0;
    std::uint8_t paragraphSeparator = 10;
    std::uint8_t selectedCharSet = 0;
    std::int32_t selectedHeight = 0;
    std::unique_ptr<CLineBreaker> breaker;
    std::int32_t scriptType = 0; // 0: by the character set
};

} // namespace Zarngen
