/*
 * Lays text out in a box and draws it through a CTextDevice. The text is split into paragraphs,
 * the paragraphs are broken into lines of pieces, and the lines are aligned across and down before
 * the pieces are written out. Each stage leaves its result in the layout's own line and paragraph
 * lists for the next, so their order is fixed. A failing stage records a code and value and stops
 * the run. Nothing here selects a font: the device must already hold the one that
 * font.selectedHeight describes.
 */
#include "frontend/text/text_layout.h"

#include <algorithm>
#include <cstdio>

#include "platform/system/message_box.h"
#include "platform/text/code_page.h"

namespace Zarngen {

CTextLayout TextLayout;

namespace {

constexpr const char* kContact = "the Brask maintainers";

// Each message must contain a %s, because TextManagerErrorText cuts the string there without
// checking that it was found.
std::string ErrorMessage(std::int32_t code) {
    switch (code) {
    case TEXT_ERROR_NO_TEXT:
        return "%sNo text is defined to be displayed.";
    case TEXT_ERROR_PIECE:
        return std::string("%sProblem with hline adding. Contact ") + kContact;
    case TEXT_ERROR_SPAN:
        return std::string("%sProblem with cap computing. Contact ") + kContact + ".";
    case TEXT_ERROR_EXTENT:
        return std::string("%sProblem with line size computaing. Contact ") + kContact + ".";
    default:
        return "%sUndefined error.";
    }
}

} // namespace

// The result lives in a static buffer that the next call overwrites, so a caller that keeps it
// must copy it. Longer text is cut to fit.
const char* TextManagerErrorText(std::int32_t code) {
    static char buffer[256];
    char header[64];
    std::snprintf(header, sizeof header, "ZarnText Manager Error %4d\t", static_cast<int>(code));
    const std::string message = ErrorMessage(code);
    const std::size_t at = message.find("%s");
    const std::string text = message.substr(0, at) + header + message.substr(at + 2);
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    return buffer;
}

// A null out or an index outside the list answers false and leaves the output untouched.
bool CTextZoneList::GetRect(std::int32_t i, platform::Rect* out) const {
    if (!out || i < 0 || i >= Count()) return false;
    *out = m_zones[std::size_t(i)].rect;
    return true;
}

bool CTextZoneList::GetValue(std::int32_t i, std::int32_t* out) const {
    if (!out || i < 0 || i >= Count()) return false;
    *out = m_zones[std::size_t(i)].position;
    return true;
}

CTextLayout::CTextLayout() {
    ResetState();
}

// Restores the switches and clears the error and device; the text, box, margins and font settings
// are not touched.
void CTextLayout::ResetState() {
    m_banner = nullptr;
    m_errorCode = 0;
    m_errorValue = 0;
    saveDCState = true;
    breakInsideWords = false;
    clipLastLine = false;
    testMargins = false;
    draw = true;
    m_dc = nullptr;
}

// Returns false so that a caller can record the error and leave in one statement. The value is the
// length that caused the failure.
bool CTextLayout::Fail(std::int32_t code, std::int32_t value) {
    m_errorCode = code;
    m_errorValue = value;
    return false;
}

// The device is kept by pointer for the stages to use, and m_dc still points to it after the
// return.
bool CTextLayout::DrawOnDC(CTextDevice& dc, CTextZoneList* zones) {
    m_errorCode = 0;
    m_errorValue = 0;
    m_dc = &dc;
    return DrawTextBox(zones);
}

bool CTextLayout::DrawOnDC(platform::DeviceContext* dc, CTextZoneList* zones) {
    CSurfaceTextDevice device(dc);
    const bool ok = DrawOnDC(device, zones);
    // The adapter is a local object, so the pointer to it must not survive this call.
    m_dc = nullptr;
    return ok;
}

bool CTextLayout::DrawTextBox(CTextZoneList* zones) {
    m_errorCode = 0;
    // Saving has to come before PrepareDC, which already changes the map mode and alignment.
    if (saveDCState) SaveDCState();
    PrepareDC();
    bool ok = SplitParagraphs() && BreakLines();
    if (ok) {
        AlignHorizontally();
        AlignVertically();
        ok = DrawLines(zones);
    }
    // The lists serve one run only and are emptied after a failure as well.
    m_lines.clear();
    m_paragraphs.clear();
    // The device context gets its state back after a failure too.
    if (saveDCState) RestoreDCState();
    return ok;
}

void CTextLayout::SaveDCState() {
    m_savedMapMode = m_dc->GetMapMode();
    m_savedAlign = m_dc->GetTextAlign();
    m_savedTextColor = m_dc->GetTextColor();
    m_savedBkColor = m_dc->GetBkColor();
    m_savedBkMode = m_dc->GetBkMode();
}

// The layout computes in device pixels and passes the left edge of each piece, which this mode and
// alignment make the device expect.
void CTextLayout::PrepareDC() {
    m_dc->SetMapMode(platform::map_mode::Text);
    m_dc->SetTextAlign(platform::text_align::Left);
}

void CTextLayout::RestoreDCState() {
    m_dc->SetMapMode(m_savedMapMode);
    m_dc->SetTextAlign(m_savedAlign);
    m_dc->SetTextColor(m_savedTextColor);
    m_dc->SetBkColor(m_savedBkColor);
    m_dc->SetBkMode(m_savedBkMode);
}

// Cuts the text at each separator and remembers where every paragraph started. With a newline as
// separator, "ab\ncd" gives "ab" at 0 and "cd" at 3. A separator at the very end adds an empty
// paragraph, which becomes a blank line.
bool CTextLayout::SplitParagraphs() {
    m_errorCode = 0;
    m_paragraphs.clear();
    if (!text || textLength <= 0) return Fail(TEXT_ERROR_NO_TEXT, textLength);
    const CLineBreaker& breaker = font.Breaker();
    const auto end = static_cast<char>(font.endChar);
    const auto separator = static_cast<char>(font.paragraphSeparator);
    std::int32_t start = 0, i = 0;
    for (;;) {
        // The length is tested first, so the byte behind the text is not read.
        const bool atEnd = i >= textLength || text[i] == end;
        if (atEnd || text[i] == separator) {
            Paragraph p;
            p.start = start;
            p.text.assign(text + start, std::size_t(i - start));
            // BreakParagraph scans without a length and relies on this end character to stop.
            p.text.push_back(end);
            m_paragraphs.push_back(std::move(p));
            if (atEnd) break;
            start = ++i;
            continue;
        }
        // Whole characters, never past the end of the text.
        const bool lead = platform::IsLeadByte(breaker.CodePage(), static_cast<std::uint8_t>(text[i]));
        // A double-byte character is stepped over whole, so that a second byte equal to the
        // separator does not split the paragraph.
        i += (lead && i + 1 < textLength && text[i + 1] != end && text[i + 1] != 0) ? 2 : 1;
    }
    return true;
}

// Corrects the extent for a last character that reaches beyond its cell: an extent of 50 with a C
// width of -3 gives 53. Without the C width the plain extent stands.
bool CTextLayout::MeasureText(const char* start, std::int32_t length, std::int32_t* width) {
    if (length < 0) return Fail(TEXT_ERROR_SPAN, length);
    platform::TextSize size;
    if (!m_dc->GetTextExtent(start, length, &size)) return Fail(TEXT_ERROR_EXTENT, length);
    std::int32_t w = size.cx;
    if (length > 0) {
        platform::AbcWidth abc;
        const auto last = static_cast<std::uint8_t>(start[length - 1]);
        if (m_dc->GetCharAbcWidths(last, last, &abc) && abc.c < 0) w -= abc.c;
    }
    *width = w;
    return true;
}

// An empty piece is valid, as before a tab at the start of a line; a negative length fails. The
// current colours are copied into the piece, and nothing is added if measuring fails.
bool CTextLayout::AddPiece(Line& line, const char* start, const char* end, std::int32_t x) {
    const auto length = static_cast<std::int32_t>(end - start);
    if (length < 0) return Fail(TEXT_ERROR_PIECE, length);
    Piece piece;
    piece.x = x;
    piece.height = font.selectedHeight;
    if (!MeasureText(start, length, &piece.width)) return false;
    piece.text.assign(start, std::size_t(length));
    piece.textColor = textColor;
    piece.backgroundColor = backgroundColor;
    piece.transparent = transparent;
    line.pieces.push_back(std::move(piece));
    return true;
}

// Stops count from the left text edge and the first one beyond x is taken, so the list should
// ascend. With the edge at 10 and stops 50 and 100, x = 60 goes to 110; past the last stop a tab
// adds tabStep to x.
std::int32_t CTextLayout::NextTabStop(std::int32_t x) const {
    const std::int32_t x0 = boxLeft + marginLeft;
    for (std::int32_t stop : tabStops)
        if (x0 + stop > x) return x0 + stop;
    return x + tabStep;
}

bool CTextLayout::BreakLines() {
    m_errorCode = 0;
    m_lines.clear();
    for (const Paragraph& p : m_paragraphs)
        if (!BreakParagraph(p)) return false;
    return true;
}

// Extends the current piece by one character or one run of spaces at a time until it crosses the
// right edge, then looks for a place to break. A tab closes the piece and opens another at the tab
// stop.
bool CTextLayout::BreakParagraph(const Paragraph& paragraph) {
    const CLineBreaker& breaker = font.Breaker();
    const char* const start = paragraph.text.c_str();
    const auto endChar = static_cast<char>(font.endChar);
    const std::int32_t x0 = boxLeft + marginLeft;
    const std::int32_t right = boxRight - marginRight;
    auto isBreak = [&](const char* p) { return static_cast<std::uint8_t>(*p) == font.breakChar; };
    // A zero byte inside a paragraph ends it as the end character does.
    auto isEnd = [&](const char* p) { return *p == endChar || *p == 0; };
    auto countSpaces = [&](const Line& line) {
        std::int32_t n = 0;
        for (const Piece& piece : line.pieces)
            for (char c : piece.text)
                n += static_cast<std::uint8_t>(c) == font.breakChar;
        return n;
    };

    const char* lineStart = start;
    for (;;) {
        Line line;
        line.height = font.selectedHeight;
        // The offset counts from the start of the whole text, which is what a zone later reports
        // for the line.
        line.position = paragraph.start + static_cast<std::int32_t>(lineStart - start);
        const char* pieceStart = lineStart;
        std::int32_t pieceX = x0, x = x0;
        const char* next = nullptr; // where the next line starts; null: the paragraph ended
        const char* p = lineStart;
        for (;;) {
            if (isEnd(p)) {
                if (!AddPiece(line, pieceStart, p, pieceX)) return false;
                x = pieceX + line.pieces.back().width;
                line.lastOfParagraph = true;
                break;
            }
            const auto c = static_cast<std::uint8_t>(*p);
            if (c == font.tabChar) {
                if (!AddPiece(line, pieceStart, p, pieceX)) return false;
                // A tab goes no further than the right edge: with right at 300, a stop at 340
                // becomes 300. The inner maximum keeps it from moving back before the piece's own
                // start.
                x = std::min(NextTabStop(pieceX + line.pieces.back().width), std::max(right, pieceX));
                pieceStart = p + 1;
                pieceX = x;
                p = p + 1;
                continue;
            }
            const char* after = nullptr;
            std::int32_t w = 0;
            if (isBreak(p)) {
                // A run of spaces is measured as one unit, so no break is tried in the middle of
                // it.
                after = p;
                while (isBreak(after))
                    ++after;
            } else {
                after = breaker.Next(p);
            }
            // The whole piece is measured again each time, so the width is the device's own figure
            // for the string, overhang included.
            if (!MeasureText(pieceStart, static_cast<std::int32_t>(after - pieceStart), &w)) return false;
            x = pieceX + w;
            if (x > right) {
                std::int32_t spaces = 0, skip = 0;
                const char* at = breaker.FindBreak(start, after, &spaces, &skip);
                // A break counts only if it lies inside the current piece; text before it has
                // already been closed by a tab.
                if (at > pieceStart) {
                    if (!AddPiece(line, pieceStart, at, pieceX)) return false;
                    next = at;
                    // The skipped characters belong to neither line, so the next line does not
                    // begin with them.
                    for (std::int32_t i = 0; i < skip && !isEnd(next); ++i)
                        next = breaker.Next(next);
                    break;
                }
                if (!line.pieces.empty() && pieceStart > lineStart) {
                    // The piece after a tab moves to the next line whole.
                    next = pieceStart;
                    break;
                }
                if (breakInsideWords) {
                    // Cut before the overflowing character, keeping at least one.
                    const char* cut = p > pieceStart ? p : after;
                    if (!AddPiece(line, pieceStart, cut, pieceX)) return false;
                    next = cut;
                    break;
                }
                // The word runs past the box until a break can be found.
            }
            p = after;
        }
        // A break that leaves only the end behind ends the paragraph: no empty line follows.
        if (next && isEnd(next)) {
            line.lastOfParagraph = true;
            next = nullptr;
        }
        // Taken from the right edge of the last piece, so the gaps left by tabs are part of the
        // width.
        line.width = (line.pieces.empty() ? x0 : line.pieces.back().x + line.pieces.back().width) - x0;
        line.spaces = countSpaces(line);
        m_lines.push_back(std::move(line));
        if (!next) return true;
        lineStart = next;
    }
}

// With 300 pixels free and a line of 240, right gives an offset of 60, centre 30, and justified 60
// extra for the spaces. The last line of a paragraph is not stretched. A line wider than the box
// gets negative values.
void CTextLayout::AlignHorizontally() {
    const std::int32_t free = boxRight - marginRight - marginLeft - boxLeft;
    for (Line& line : m_lines) {
        line.xOffset = 0;
        line.extra = 0;
        switch (hAlign) {
        case TEXT_RIGHT:
            line.xOffset = free - line.width;
            break;
        case TEXT_CENTRE:
            line.xOffset = (free - line.width) / 2;
            break;
        case TEXT_JUSTIFIED:
            if (!line.lastOfParagraph) line.extra = free - line.width;
            break;
        default:
            break;
        }
    }
}

// Scaling each height on its own loses fractions. Three lines of 15 at 110 percent give 49 in
// total but 16 each, so one pixel is left as the remainder for DrawLines to hand out.
void CTextLayout::AlignVertically() {
    const auto count = static_cast<std::int32_t>(m_lines.size());
    std::int32_t heights = 0, scaled = 0;
    for (const Line& line : m_lines) {
        heights += line.height;
        scaled += line.height * lineSpacing / 100;
    }
    const std::int32_t total = heights * lineSpacing / 100;
    const std::int32_t remainder = total - scaled;
    const std::int32_t free = boxBottom - marginBottom - marginTop - boxTop - total;
    std::int32_t offset = 0;
    switch (vAlign) {
    case TEXT_BOTTOM:
        offset = free;
        break;
    case TEXT_MIDDLE:
        offset = free / 2;
        break;
    default:
        break;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        Line& line = m_lines[std::size_t(i)];
        // Every line carries the same offset and remainder; DrawLines reads them from the first.
        line.yOffset = offset;
        // With 20 pixels free and 4 lines, spreading gives gaps of 7, 7 and 6.
        line.gap = 0;
        line.remainder = remainder;
        // Spread: the free space between the lines, its remainder one pixel a line from the top.
        if (vAlign == TEXT_SPREAD && count > 1 && free > 0 && i < count - 1)
            line.gap = free / (count - 1) + (i < free % (count - 1) ? 1 : 0);
    }
}

bool CTextLayout::DrawLines(CTextZoneList* zones) {
    m_errorCode = 0;
    if (m_lines.empty()) return true;
    const std::int32_t limit = boxBottom - marginBottom;
    std::int32_t y = boxTop + marginTop + m_lines.front().yOffset;
    std::int32_t remainder = m_lines.front().remainder;
    for (const Line& line : m_lines) {
        bool zoned = false;
        for (const Piece& piece : line.pieces) {
            const std::int32_t x = line.xOffset + piece.x;
            // With the limit at 200, a piece 16 high at y = 190 is dropped when clipLastLine is
            // set and drawn otherwise.
            bool visible = clipLastLine ? y + piece.height <= limit : y < limit;
            if (visible && testMargins)
                visible = x >= boxLeft + marginLeft && x + piece.width <= boxRight - marginRight &&
                          y >= boxTop + marginTop && y + piece.height <= limit;
            if (!visible) continue;
            // With draw off the same walk still fills the zones, so a caller can find the line
            // positions without painting.
            if (draw) {
                if (line.spaces > 0) m_dc->SetTextJustification(line.extra, line.spaces);
                m_dc->SetTextColor(piece.textColor);
                m_dc->SetBkColor(piece.backgroundColor);
                m_dc->SetBkMode(piece.transparent ? platform::bk_mode::Transparent
                                                  : platform::bk_mode::Opaque);
                m_dc->TextOut(x, y, piece.text.c_str(), static_cast<std::int32_t>(piece.text.size()));
            }
            // One zone is added per line, at its first visible piece; a line with no visible piece
            // gets none.
            if (!zoned && zones) {
                zones->Add(platform::Rect{x, y, x + line.width + line.extra, y + line.height}, line.position);
            }
            zoned = true;
        }
        // Left in place, the extra spacing would also affect later measuring and the next line
        // without spaces.
        if (draw) m_dc->SetTextJustification(0, 0);
        // Hands back the pixels lost to rounding, one a line from the top.
        if (remainder > 0) {
            ++y;
            --remainder;
        }
        y += line.gap + line.height * lineSpacing / 100;
    }
    return true;
}

// A version mismatch shows a warning but does not stop anything: the banner is set and the result
// is true either way.
bool CheckTextLibraryVersion(std::int32_t version, CTextLayout& layout) {
    if (version != TEXT_LIBRARY_VERSION) {
        char text[256];
        std::snprintf(
            text, sizeof text,
            "ZARNTD.H reports to be at version %d\nand LIBRARY indicates version %d.\nCheck out for "
            "updated library\nat technical direction offices.\n",
            static_cast<int>(version), static_cast<int>(TEXT_LIBRARY_VERSION));
        platform::ShowMessageBox(text, "WARNING...", platform::MessageBoxIcon::Warning);
    }
    layout.SetBanner(TEXT_LIBRARY_BANNER);
    return true;
}

bool CheckTextLibraryVersion(std::int32_t version) {
    return CheckTextLibraryVersion(version, TextLayout);
}

bool InstallFontFile(const char*, bool, const char*) {
    return false;
}
bool RemoveFontFile(const char*, const char*) {
    return false;
}

} // namespace Zarngen
