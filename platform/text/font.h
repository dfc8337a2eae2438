// Fonts of the text layer: font files registered by the process (private to
// it), logical fonts by face name, height, weight and italic, and the fixed
// fallback for faces no registered file has. Creating a font never fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Registers every face of a font file found by its data path (resolved under
// the data root, any letter case) under its family names, full name, weight
// and italic flag. Answers the number of faces added (0 when the file is
// missing or unreadable; a file already registered answers its face count).
int AddFontFile(std::string_view dataPath);

// Unregisters the faces of a file; fonts already realised keep their face.
// False when the file was not registered.
bool RemoveFontFile(std::string_view dataPath);

// Forgets every registered file (tests).
void ResetFontRegistry();

// The number of faces registered now.
int RegisteredFaceCount();

// The 14 values of a logical font.
struct FontDesc {
    std::int32_t height = 0; // > 0 cell height, < 0 em height, 0 a default of 12
    std::int32_t width = 0;  // 0: the face's own aspect, else the average character width
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 400; // 0: normal
    std::int32_t italic = 0;
    std::int32_t underline = 0;
    std::int32_t strikeOut = 0;
    std::int32_t charSet = 0;
    std::int32_t outPrecision = 0;
    std::int32_t clipPrecision = 0;
    std::int32_t quality = 0;
    std::int32_t pitchAndFamily = 0;
    std::string faceName;
};

// A logical font; realised (face chosen, sized) when first selected.
class Font;

// Never fails. Escapement, orientation and strike-out are traced and ignored.
Font* CreateFont(const FontDesc& desc);
// Frees the font; device contexts that still select it fall back to the stock font.
void DeleteFont(Font* font);
// The font a device context uses when none is selected.
Font* StockFont();
// The values the font was created with.
const FontDesc* GetFontDesc(const Font* font);

// What a realised font is made of.
struct RealizedFontInfo {
    std::string family;   // the chosen face's family name
    std::string fullName; // the chosen face's full name
    std::string file;     // the file it came from
    std::int32_t faceWeight = 0;
    bool faceItalic = false;
    bool syntheticBold = false;
    bool syntheticItalic = false;
    bool hasFace = false; // false only when no face could be found at all
};
// Realises the font if needed and describes it; false for an unknown font.
bool DescribeFont(Font* font, RealizedFontInfo* info);

// Receives the text layer's trace lines (font fallbacks, ignored values)
// instead of the debugger output; nullptr restores it. Answers the previous sink.
using TextTraceSink = void (*)(const char* line);
TextTraceSink SetTextTraceSink(TextTraceSink sink);

} // namespace platform
