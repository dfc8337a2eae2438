/*
 * Turns a font description into a platform font and keeps a line breaker that suits it. Select
 * puts a font into the device first and then reads its metrics, from which it builds the breaker;
 * Breaker makes one on demand if none exists. Assignment leaves the metrics, control characters,
 * script type and breaker of the target alone.
 */
#include "frontend/text/font_desc.h"

namespace Zarngen {

CFontDesc& CFontDesc::operator=(const CFontDesc& other) {
    if (this == &other) return *this;
    height = other.height;
    width = other.width;
    escapement = other.escapement;
    orientation = other.orientation;
    weight = other.weight;
    italic = other.italic;
    underline = other.underline;
    strikeOut = other.strikeOut;
    charSet = other.charSet;
    outPrecision = other.outPrecision;
    clipPrecision = other.clipPrecision;
    quality = other.quality;
    pitchAndFamily = other.pitchAndFamily;
    faceName = other.faceName;
    return *this;
}

platform::Font* CFontDesc::CreateFont() const {
    platform::FontDesc d;
    d.height = height;
    d.width = width;
    d.escapement = escapement;
    d.orientation = orientation;
    d.weight = weight;
    d.italic = italic;
    d.underline = underline;
    d.strikeOut = strikeOut;
    d.charSet = charSet;
    d.outPrecision = outPrecision;
    d.clipPrecision = clipPrecision;
    d.quality = quality;
    d.pitchAndFamily = pitchAndFamily;
    d.faceName = faceName;
    return platform::CreateFont(d);
}

platform::Font* CFontDesc::Select(CTextDevice& dc, platform::Font* font) {
    platform::Font* previous = dc.SelectFont(font);
    platform::TextMetrics m;
    // If the metrics cannot be read, the values from before stay and the breaker is built from
    // them.
    if (dc.GetTextMetrics(&m)) {
        breakChar = m.breakChar;
        selectedCharSet = m.charSet;
        selectedHeight = m.height;
    }
    // This destroys the former breaker, so a reference got from Breaker must not be kept across a
    // Select.
    breaker = MakeLineBreaker(scriptType, selectedCharSet, breakChar, tabChar);
    return previous;
}

CLineBreaker& CFontDesc::Breaker() {
    if (!breaker) breaker = MakeLineBreaker(scriptType, charSet, breakChar, tabChar);
    return *breaker;
}

} // namespace Zarngen
