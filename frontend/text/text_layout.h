// The text layout library: a text box split into paragraphs, wrapped into
// lines by the font's line breaker, aligned horizontally and vertically and
// drawn on a device context, one zone per drawn line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/text/font_desc.h"
#include "frontend/text/text_device.h"
#include "frontend/text/text_zone_list.h"

namespace Zarngen {

constexpr std::int32_t TEXT_LIBRARY_VERSION = 20100;
constexpr const char* TEXT_LIBRARY_BANNER = "Zarn Text Library Version 2.01.00";

// Last error codes of a layout.
constexpr std::int32_t TEXT_ERROR_NO_TEXT = -7425;
constexpr std::int32_t TEXT_ERROR_PIECE = -7430;
constexpr std::int32_t TEXT_ERROR_SPAN = -7440;
constexpr std::int32_t TEXT_ERROR_EXTENT = -7450;

enum TextHAlign : std::int32_t { TEXT_LEFT = 0, TEXT_RIGHT = 1, TEXT_CENTRE = 2, TEXT_JUSTIFIED = 3 };
enum TextVAlign : std::int32_t { TEXT_TOP = 0, TEXT_BOTTOM = 1, TEXT_MIDDLE = 2, TEXT_SPREAD = 3 };

// "ZarnText Manager Error %4d\t" followed by the code's message; the text
// lives in one static buffer.
const char* TextManagerErrorText(std::int32_t code);

class CTextLayout {
  public:
    CTextLayout();
    CTextLayout(const CTextLayout&) = delete;
    CTextLayout& operator=(const CTextLayout&) = delete;

    void ResetState();
    // Lays out and draws the text box; false on a failure, whose code stays
    // in GetErrorCode (zones made so far stay in the list).
    bool DrawOnDC(CTextDevice& dc, CTextZoneList* zones);
    bool DrawOnDC(platform::DeviceContext* dc, CTextZoneList* zones);

    std::int32_t GetErrorCode() const { return m_errorCode; }
    std::int32_t GetErrorValue() const { return m_errorValue; }
    const char* GetBanner() const { return m_banner; }
    void SetBanner(const char* banner) { m_banner = banner; }
    // The message of the last error.
    const char* ErrorText() const { return TextManagerErrorText(m_errorCode); }

    // The first tab stop beyond x (stops count from the line start), else x
    // plus the default step.
    std::int32_t NextTabStop(std::int32_t x) const;

    CFontDesc font;
    std::int32_t boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
    std::int32_t marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    std::vector<std::int32_t> tabStops;
    std::int32_t tabStep = 40;
    std::int32_t textLength = 0;
    const char* text = nullptr;
    std::uint32_t textColor = 0xFFFFFF;
    std::uint32_t backgroundColor = 0;
    bool transparent = true;
    std::int32_t lineSpacing = 100; // percent
    std::int32_t hAlign = TEXT_LEFT;
    std::int32_t vAlign = TEXT_TOP;
    bool saveDCState = true;
    bool breakInsideWords = false;
    bool clipLastLine = false;
    bool testMargins = false;
    bool draw = true;

  private:
    struct Piece {
        std::int32_t x = 0;
        std::int32_t height = 0;
        std::int32_t width = 0;
        std::string text;
        std::uint32_t textColor = 0xFFFF;
        std::uint32_t backgroundColor = 0;
        bool transparent = true;
    };
    struct Line {
        std::int32_t width = 0;
        std::int32_t xOffset = 0;
        std::int32_t yOffset = 0;
        std::int32_t spaces = 0;
        std::int32_t extra = 0;
        std::int32_t gap = 0;
        std::int32_t remainder = 0;
        std::int32_t height = 0;
        std::int32_t position = 0;
        bool lastOfParagraph = false;
        std::vector<Piece> pieces;
    };
    struct Paragraph {
        std::int32_t start = 0;
        std::string text; // ends with the end character
    };

    bool DrawTextBox(CTextZoneList* zones);
    void SaveDCState();
    void PrepareDC();
    bool SplitParagraphs();
    bool BreakLines();
    bool BreakParagraph(const Paragraph& paragraph);
    bool AddPiece(Line& line, const char* start, const char* end, std::int32_t x);
    bool MeasureText(const char* start, std::int32_t length, std::int32_t* width);
    void AlignHorizontally();
    void AlignVertically();
    bool DrawLines(CTextZoneList* zones);
    void RestoreDCState();
    bool Fail(std::int32_t code, std::int32_t value = 0);

    const char* m_banner = nullptr;
    std::int32_t m_errorCode = 0;
    std::int32_t m_errorValue = 0;
    CTextDevice* m_dc = nullptr;
    std::uint32_t m_savedAlign = 0;
    std::int32_t m_savedMapMode = 0;
    std::uint32_t m_savedTextColor = 0;
    std::uint32_t m_savedBkColor = 0;
    std::int32_t m_savedBkMode = 0;
    std::vector<Paragraph> m_paragraphs;
    std::vector<Line> m_lines;
};

// Warns (a message box) when the caller was built for another version; sets
// the layout's banner; answers true.
bool CheckTextLibraryVersion(std::int32_t version, CTextLayout& layout);
bool CheckTextLibraryVersion(std::int32_t version);

// System-wide font installation: nothing of the kind exists here; both answer false.
bool InstallFontFile(const char* fontFile, bool registerFont, const char* registrationName);
bool RemoveFontFile(const char* fontFile, const char* registrationName);

// The game's one layout context.
extern CTextLayout TextLayout;

} // namespace Zarngen
