/*
 * Turns strings into chained chunk textures by driving the shared TextLayout: PrepareLayout fills
 * it, LayOut runs it on a surface and collects one zone per line, and CopyIntoChunk moves the
 * pixels. Plain blocks go from Create through Render, which measures, to RenderChunk, which draws.
 * Messages go from CreateMessage through RenderMessageLines to ReflowRows, and PlaceLines or
 * PlacePageLines then turns the rows into positions. Text that does not fit a chunk is cut at the
 * start of the first line left out and goes on in the next one.
 */
#include "frontend/text/text_map.h"

#include <algorithm>
#include <cstring>

#include "engine/core/debug_trace.h"
#include "engine/image/blit.h"
#include "engine/image/mip_image.h"
#include "frontend/text/text_device.h"
#include "frontend/text/text_layout.h"
#include "frontend/text/text_zone_list.h"
#include "game/session/game_session.h"
#include "game/view/display_device.h"
#include "platform/text/device_text.h"

namespace Brask {

using namespace Zarngen;

namespace {

constexpr const char* TEXT_MAP_MATERIAL_NAME = "TextMap";

// A surface of the alpha texture format, cleared to transparent black.
void CreateClearSurface(CDirectDrawSurface& surface, std::int32_t width, std::int32_t height) {
    surface.Initialize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                       TextureFormatAlpha, TEXT_MAP_SURFACE_FLAGS);
    if (surface.surface) CDirectDrawSurface::Clear(surface, 0);
}

// The layout box and switches every text map drawing starts from.
void PrepareLayout(const std::string& text, std::uint32_t colour, bool breakInsideWords, std::int32_t right,
                   std::int32_t bottom, std::int32_t vAlign, bool draw) {
    // The layout is shared state, so each field used here is set again before a run and nothing is
    // left over from the text before. Render measures with draw false; the passes that fill a
    // chunk set it to true.
    TextLayout.boxLeft = 0;
    TextLayout.boxTop = 0;
    TextLayout.boxRight = right;
    TextLayout.boxBottom = bottom;
    TextLayout.marginLeft = TextLayout.marginRight = TextLayout.marginTop = TextLayout.marginBottom = 0;
    TextLayout.textColor = colour;
    TextLayout.transparent = true;
    TextLayout.lineSpacing = 100;
    TextLayout.hAlign = TEXT_CENTRE;
    TextLayout.vAlign = vAlign;
    TextLayout.breakInsideWords = breakInsideWords;
    TextLayout.draw = draw;
    TextLayout.text = text.c_str();
    TextLayout.textLength = static_cast<std::int32_t>(text.size());
}

// Lays the text out on the surface's device context with the font selected;
// the zones of the lines in zones. Answers the font's cell height.
std::int32_t LayOut(CDirectDrawSurface& surface, platform::Font* font, CTextZoneList& zones,
                    std::int32_t* spaceWidth = nullptr) {
    // Emptied before the device context is asked for, so that without one the caller sees no lines
    // instead of those of an earlier run. spaceWidth keeps its old value in that case.
    zones.Clear();
    platform::DeviceContext* dc = surface.GetDC();
    if (!dc) return 0;
    CSurfaceTextDevice device(dc);
    platform::Font* previous = TextLayout.font.Select(device, font);
    platform::TextMetrics metrics;
    device.GetTextMetrics(&metrics);
    if (spaceWidth) {
        // The width of a space is the difference of two extents: if "G H" measures 30 and "GH" 22,
        // it is 8.
        platform::TextSize spaced, joined;
        device.GetTextExtent("G H", 3, &spaced);
        device.GetTextExtent("GH", 2, &joined);
        *spaceWidth = spaced.cx - joined.cx;
    }
    if (!TextLayout.DrawOnDC(device, &zones))
        TraceMessage("text map: %s (%d lines kept)\n", TextLayout.ErrorText(), zones.Count());
    // The font is put back while the device context is still held; after ReleaseDC there is
    // nothing to select it into.
    device.SelectFont(previous);
    surface.ReleaseDC(dc);
    return metrics.height;
}

// The scratch surface through the 15-bit image into the chunk: black stays transparent.
void CopyIntoChunk(CDirectDrawSurface& scratch, TextMapChunk& chunk) {
    if (!scratch.surface || !chunk.texture.surface.surface) return;
    CMipImage intermediate(scratch.width, scratch.height, PixelFormatFromId(PF_R5G5B5), 0, 1);
    CopyImage(intermediate, scratch);
    CopyImageKeyed(chunk.texture.surface, intermediate, 0);
}

// position is the index of a line's first character, so the character before it tells whether the
// line was broken at a space or inside a word. At 0 there is no character before it.
bool IsBreakAfterSpace(const std::string& text, std::int32_t position) {
    return position > 0 && position <= static_cast<std::int32_t>(text.size()) && text[position - 1] == ' ';
}

} // namespace

// A half width of -1 marks a line slot that has not been filled; 0 is a real value, the half width
// of an empty line.
TextMapChunk::TextMapChunk() {
    std::fill(std::begin(lineHalfWidth), std::end(lineHalfWidth), -1);
    std::fill(std::begin(breakFlag), std::end(breakFlag), 0);
    std::fill(std::begin(lineX), std::end(lineX), 0);
    std::fill(std::begin(lineY), std::end(lineY), 0);
    std::fill(std::begin(lineStart), std::end(lineStart), 0);
}

// The loop tries 1 to 128: 100 gives 128 and 129 gives 256. Anything above 256 also comes back as
// 256, so a caller must compare the result with its own value to notice that the text does not
// fit.
std::int32_t NextPowerOfTwo256(std::int32_t v) {
    if (v <= 1) return 1;
    std::int32_t p = 1;
    for (int i = 0; i < 8; ++i, p <<= 1)
        if (p >= v) return p;
    return 256;
}

std::uint32_t ColorChannel(std::uint32_t argb, int index) {
    switch (index) {
    case 0:
        return (argb >> 16) & 0xFF;
    case 1:
        return (argb >> 8) & 0xFF;
    case 2:
        return argb & 0xFF;
    default:
        return argb >> 24;
    }
}

TextMap::TextMap() {
    Reset();
}

TextMap::TextMap(const std::string& message, platform::Font* font, std::uint32_t colour) {
    Reset();
    CreateMessage(message, font, colour, 1);
}

TextMap::~TextMap() {
    Clear();
    renderSurface.Release();
}

// Needs the display height to be set, as the shadow offset is taken from it: 480 gives 2. The line
// height, space width and text are not touched here; the Create functions replace them.
void TextMap::Reset() {
    Clear();
    alpha = 255;
    boxRight = boxBottom = 255;
    boxLeft = boxTop = 0;
    pendingSlide = 0;
    laidOut = false;
    gradientMode = false;
    outPhaseStarted = false;
    fadePhase = slideXPhase = slideYPhase = scalePhase = 0;
    stretchXPhase = stretchYPhase = 0;
    slideX = slideY = 0.0f;
    scale = 0.0f;
    stretchX = stretchY = 5.0f;
    shadowOffset = DisplayHeight / 200;
    totalWidth = 0;
    rowCount = 0;
    std::fill(std::begin(rowHalfWidth), std::end(rowHalfWidth), -1);
    std::fill(std::begin(rowLines), std::end(rowLines), -1);
}

void TextMap::Clear() {
    for (auto& chunk : chunks)
        chunk->texture.surface.Release();
    chunks.clear();
}

TextMapChunk& TextMap::AppendChunk(std::int32_t width, std::int32_t height) {
    auto chunk = std::make_unique<TextMapChunk>();
    chunk->material.name = TEXT_MAP_MATERIAL_NAME;
    chunk->material.diffuse.Set(1.0f, 1.0f, 1.0f, 1.0f);
    chunk->material.flags = TEXT_MAP_MATERIAL_FLAGS;
    chunk->material.alphaRef = TEXT_MAP_ALPHA_REF;
    // The material points into its own chunk. This holds while the chunks vector grows, because
    // the vector moves only the owning pointers and the chunk stays where it is; the reference
    // returned below relies on the same.
    chunk->material.texture = &chunk->texture;
    CreateClearSurface(chunk->texture.surface, width, height);
    chunks.push_back(std::move(chunk));
    return *chunks.back();
}

// ---- plain text blocks -------------------------------------------------------

void TextMap::Create(const std::string& message, platform::Font* font, std::uint32_t colour,
                     std::int32_t size) {
    Clear();
    text = message;
    m_colour = colour;
    // With a display of 640 x 480 and size 0 the line height is 25, and the baseline is 480 - 12.5
    // - 8 = 459.5.
    lineHeight = size != 0 ? size : DisplayWidth / 25;
    halfLineHeight = lineHeight / 2.0f;
    baselineY = DisplayHeight - lineHeight / 2.0f - DisplayHeight / 60.0f;
    lineHeightFraction = lineHeight / 256.0f;
    boxRightFraction = boxRight / 256.0f;
    // This surface only serves the measuring pass in Render, so it is released as soon as the
    // chunks exist. The pixels are drawn on a scratch surface of RenderChunk.
    CreateClearSurface(renderSurface, TEXT_MAP_CHUNK_SIZE, TEXT_MAP_CHUNK_SIZE);
    Render(message, font);
    renderSurface.Release();
}

// Each pass lays out what is left twice: first undrawn in the full box to learn the line count and
// the widest line, then drawn in a chunk of the size chosen from them.
void TextMap::Render(const std::string& message, platform::Font* font) {
    std::string rest = message;
    // Every pass renders at least one line, so the loop ends.
    for (bool first = true; first || !rest.empty(); first = false) {
        PrepareLayout(rest, m_colour, false, 255, 255, TEXT_MIDDLE, false);
        CTextZoneList zones;
        const std::int32_t cell = LayOut(renderSurface, font, zones);
        std::int32_t maxWidth = 0;
        const std::int32_t n = zones.Count();
        for (std::int32_t i = 0; i < n; ++i) {
            platform::Rect r;
            zones.GetRect(i, &r);
            maxWidth = std::max(maxWidth, r.right - r.left);
        }
        // The height the text manager's font description gives, or the
        // selected font's cell when it is taller.
        const std::int32_t h0 = std::max(TextLayout.font.height, cell);
        std::int32_t width = NextPowerOfTwo256(maxWidth);
        std::int32_t height = NextPowerOfTwo256(h0 * n);
        if (height / 2 > width) width = height / 2;
        if (width / 2 > height) height = width / 2;
        width = std::max(width, 64);
        height = std::max(height, 64);
        // The index the chunk appended by RenderChunk will have.
        const std::size_t before = chunks.size();
        RenderChunk(rest, font, width, height, h0 * n > height);
        // RenderChunk narrowed the shared box to the chunk, so it is widened again here.
        TextLayout.boxLeft = TextLayout.boxTop = 0;
        TextLayout.boxRight = TextLayout.boxBottom = 255;
        const TextMapChunk& chunk = *chunks[before];
        if (chunk.lineCount >= n || chunk.lineCount == 0) break;
        // The slot after the last kept line holds the start of the first line left out, counted
        // from the start of rest. If 9 lines are laid out and 5 stay, lineStart[5] is where the
        // next pass begins.
        rest = rest.substr(static_cast<std::size_t>(chunk.lineStart[chunk.lineCount]));
    }
}

void TextMap::RenderChunk(const std::string& message, platform::Font* font, std::int32_t width,
                          std::int32_t height, bool topAligned) {
    // Must be read before AppendChunk, which makes the list non-empty. Only the first chunk sets
    // the box and the extents of the whole text map.
    const bool firstChunk = chunks.empty();
    TextMapChunk& chunk = AppendChunk(width, height);
    if (firstChunk) {
        boxLeft = boxTop = 0;
        boxRight = width - 1;
        boxBottom = height - 1;
    }
    CDirectDrawSurface scratch;
    CreateClearSurface(scratch, width, height);
    // Text taller than the chunk is aligned to the top, so that its first lines are the ones
    // inside; centring it would push them out above the edge.
    PrepareLayout(message, m_colour, false, width - 1, height - 1, topAligned ? TEXT_TOP : TEXT_MIDDLE, true);
    CTextZoneList zones;
    LayOut(scratch, font, zones);

    // Starts inverted, with left and top at the far edge and right and bottom at 0, so that the
    // first line's rectangle replaces all four values.
    platform::Rect bounds{width - 1, height - 1, 0, 0};
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < zones.Count(); ++i) {
        platform::Rect r;
        std::int32_t position = 0;
        zones.GetRect(i, &r);
        zones.GetValue(i, &position);
        if (i < TEXT_MAP_CHUNK_LINES) chunk.lineStart[i] = position;
        // A line stays while the lines up to it fit 256 pixels and a slot is free. At line height
        // 25 ten lines stay (250); at 20 the twelve slots run out first (240).
        const bool stays = (i + 1) * lineHeight <= TEXT_MAP_CHUNK_SIZE && i < TEXT_MAP_CHUNK_LINES;
        // The first line is kept even when it is higher than the chunk; otherwise the chunk would
        // stay empty and Render would stop there.
        if (!stays && i > 0) break;
        chunk.lineHalfWidth[i] = (r.right - r.left) >> 1;
        chunk.breakFlag[i] = IsBreakAfterSpace(message, position) ? 1 : 0;
        chunk.lastRect = r;
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
        ++kept;
    }
    chunk.lineCount = kept;
    // The start of the first line left out, for the next chunk.
    if (kept < zones.Count() && kept < TEXT_MAP_CHUNK_LINES) {
        std::int32_t position = 0;
        zones.GetValue(kept, &position);
        chunk.lineStart[kept] = position;
    } else if (kept < zones.Count()) {
        // No slot holds the start of a thirteenth line: the twelfth starts the next chunk.
        chunk.lineCount = TEXT_MAP_CHUNK_LINES - 1;
    }
    if (firstChunk) {
        // Without lines the bounds are still inverted, so the whole chunk serves as the extent.
        if (kept == 0) bounds = platform::Rect{0, 0, width - 1, height - 1};
        extentLeft = static_cast<float>(bounds.left);
        extentTop = static_cast<float>(bounds.top);
        extentRight = static_cast<float>(bounds.right);
        extentBottom = static_cast<float>(bounds.bottom);
    }
    CopyIntoChunk(scratch, chunk);
    scratch.Release();
}

// Either pointer may be null when only one side is wanted.
void TextMap::GetHorizontalExtent(float* left, float* right) const {
    if (left) *left = extentLeft;
    if (right) *right = extentRight;
}

void TextMap::GetVerticalExtent(float* top, float* bottom) const {
    if (top) *top = extentTop;
    if (bottom) *bottom = extentBottom;
}

// ---- messages ------------------------------------------------------------------

std::int32_t TextMap::CreateMessage(const std::string& message, platform::Font* font, std::uint32_t colour,
                                    int reset) {
    if (reset)
        Reset();
    else
        Clear();
    // Positions of the previous message no longer apply; PlaceLines sets the flag again.
    laidOut = false;
    text = message;
    m_colour = colour;
    RenderMessageLines(message, font);
    // Must follow the rendering, which supplies the half widths and the space width. The values
    // below wait too, because rendering replaces the line height with the measured one: height 20
    // on a 480 display puts the baseline at 480 - 10 - 8 = 462.
    ReflowRows();
    halfLineHeight = lineHeight / 2.0f;
    baselineY = DisplayHeight - lineHeight / 2.0f - DisplayHeight * 0.016666668f;
    lineHeightFraction = lineHeight / 256.0f;
    boxRightFraction = boxRight / 256.0f;
    return lineHeight * rowCount;
}

// Words may be broken here, so a long word can be spread over several lines. The break flags
// record which lines began after a space, and PlaceLines uses them to leave a gap or none.
void TextMap::RenderMessageLines(const std::string& message, platform::Font* font) {
    std::string rest = message;
    std::size_t base = 0; // where rest starts in the message
    for (bool first = true; first || !rest.empty(); first = false) {
        // The line height set here is a fallback, kept when the layout gives no line with a
        // height.
        if (first) {
            boxLeft = boxTop = 0;
            boxRight = boxBottom = 255;
            lineHeight = DisplayWidth / 25;
        }
        TextMapChunk& chunk = AppendChunk(TEXT_MAP_CHUNK_SIZE, TEXT_MAP_CHUNK_SIZE);
        CDirectDrawSurface scratch;
        CreateClearSurface(scratch, TEXT_MAP_CHUNK_SIZE, TEXT_MAP_CHUNK_SIZE);
        // Top-aligned, so that line k lies in the rows k x line height.
        PrepareLayout(rest, m_colour, true, 255, 255, TEXT_TOP, true);
        CTextZoneList zones;
        LayOut(scratch, font, zones, &spaceWidth);

        std::int32_t overflow = -1;
        std::int32_t kept = 0;
        for (std::int32_t i = 0; i < zones.Count(); ++i) {
            platform::Rect r;
            std::int32_t position = 0;
            zones.GetRect(i, &r);
            zones.GetValue(i, &position);
            // The first line of a chunk sets the line height before the fit test below uses it.
            if (i == 0 && r.bottom > r.top) {
                lineHeight = r.bottom - r.top;
                lineHeightFraction = lineHeight / 256.0f;
            }
            // A line that would end exactly at 256 already moves on: at height 32 seven lines
            // stay, since 8 x 32 = 256, and at height 25 ten stay. The first line is exempt, so
            // the text left over gets shorter.
            if (i > 0 && ((i + 1) * lineHeight >= TEXT_MAP_CHUNK_SIZE || i >= TEXT_MAP_CHUNK_LINES)) {
                overflow = position;
                break;
            }
            chunk.lineHalfWidth[i] = (r.right - r.left) / 2;
            // position counts from the start of rest, and base turns it into an index of the whole
            // message. Without it the first line of a later chunk would have position 0 and never
            // count as following a space.
            chunk.breakFlag[i] =
                IsBreakAfterSpace(message, static_cast<std::int32_t>(base) + position) ? 1 : 0;
            chunk.lineStart[i] = position;
            chunk.lastRect = r;
            ++kept;
        }
        chunk.lineCount = kept;
        CopyIntoChunk(scratch, chunk);
        scratch.Release();
        // -1 means that every line was kept. A 0 would cut nothing off and repeat the same pass
        // for ever, so it ends the loop too.
        if (overflow <= 0) break;
        rest = rest.substr(static_cast<std::size_t>(overflow));
        base += static_cast<std::size_t>(overflow);
    }
}

// Rows are numbered from 1. Row 0 only starts the process: its half width of -1 and its limit of 0
// make a first line wider than a few pixels open row 1. Each line adds its half width and half a
// space to its row.
void TextMap::ReflowRows() {
    const std::int32_t W = DisplayWidth;
    maxRowHalfWidth = W / 2;
    std::fill(std::begin(rowHalfWidth), std::end(rowHalfWidth), -1);
    std::fill(std::begin(rowLines), std::end(rowLines), -1);
    const std::int32_t firstHalf =
        !chunks.empty() && chunks.front()->lineCount > 0 ? chunks.front()->lineHalfWidth[0] : 0;
    // The first line's half width past the right edge, so a line centred there has its left edge
    // at the edge of the display: 40 + 640 = 680.
    tickerX = static_cast<float>(firstHalf + W);
    totalWidth = -firstHalf;
    std::int32_t r = 0;
    std::int32_t sum = 0;
    bool full = false;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        TextMapChunk& chunk = *chunks[k];
        for (std::int32_t i = 0; i < chunk.lineCount; ++i) {
            const std::int32_t c = chunk.lineHalfWidth[i];
            // On a 640 display the limit is 320. With a space of 8 and three lines of half width
            // 120, the row holds 124 after the first and 248 after the second; the third would
            // make 368, so it opens the next row. A line of zero width opens a row of its own
            // accord.
            const bool joins = c != 0 && c + rowHalfWidth[r] + sum <= maxRowHalfWidth * r &&
                               c + rowHalfWidth[r] <= maxRowHalfWidth;
            if (!joins) {
                if (r + 1 >= TEXT_MAP_ROWS) {
                    full = true;
                    TraceMessage("text map: more than %d rows, the lines from \"%.20s\" are left out\n",
                                 TEXT_MAP_ROWS - 1, text.c_str());
                    // The lines left out are no longer held by the chunks.
                    chunk.lineCount = i;
                    for (std::size_t j = k + 1; j < chunks.size(); ++j)
                        chunks[j]->texture.surface.Release();
                    // A chunk that kept none of its lines goes as well. The reference to it may
                    // then be dead, so both loops are left without using it again.
                    chunks.resize(chunk.lineCount > 0 ? k + 1 : k);
                    break;
                }
                sum += rowHalfWidth[r];
                // Closing a row takes off the half space behind its last line: 248 becomes 244,
                // half of 240 + 8 + 240. sum has taken the untrimmed value just before.
                rowHalfWidth[r] -= spaceWidth / 2;
                ++r;
                rowHalfWidth[r] = 0;
                rowLines[r] = 0;
            }
            rowLines[r] += 1;
            totalWidth += spaceWidth + 2 * c;
            rowHalfWidth[r] += c + spaceWidth / 2;
        }
        if (full) break;
    }
    rowCount = r;
}

// n counts the lines over all chunks, b is the number of the row's first line, s the full widths
// of the lines before this one in the row, and c the half width of the previous line. It needs the
// rows ReflowRows made.
void TextMap::PlaceLines() {
    const std::int32_t W = DisplayWidth;
    std::int32_t n = 0, b = 0, s = 0, c = 0;
    std::int32_t row = 1;
    std::int32_t inRow = 0;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        TextMapChunk& chunk = *chunks[k];
        for (std::int32_t i = 0; i < chunk.lineCount && row <= rowCount; ++i, ++n) {
            const std::int32_t half = chunk.lineHalfWidth[i];
            if (inRow > 0) s += 2 * c;
            // The centre of the line. With the row of half width 244 on a 640 display, the first
            // line lands at 120 + 320 - 244 = 196. The second, begun after a space of 8, lands at
            // 120 + 320 + 240 + 8 - 244 = 444, which leaves 76 pixels free on either side.
            chunk.lineX[i] = half + W / 2 + s + chunk.breakFlag[i] * spaceWidth * (n - b) - rowHalfWidth[row];
            // The last row lies one line height above the baseline: with baseline 462, height 20
            // and two rows, the rows get 422 and 442.
            chunk.lineY[i] = static_cast<std::int32_t>(baselineY - float((rowCount - row + 1) * lineHeight));
            c = half;
            if (++inRow >= rowLines[row]) {
                ++row;
                inRow = 0;
                s = 0;
                // n is raised only after the loop body, so the next row's first line is n + 1.
                b = n + 1;
            }
        }
    }
    laidOut = true;
}

// PlaceLines supplies the horizontal positions; the second walk steps through the rows in the same
// way and replaces each lineY with a row number from 1, no longer a pixel position.
void TextMap::PlacePageLines() {
    PlaceLines();
    std::int32_t row = 1, inRow = 0;
    for (auto& chunk : chunks)
        for (std::int32_t i = 0; i < chunk->lineCount && row <= rowCount; ++i) {
            chunk->lineY[i] = row;
            if (++inRow >= rowLines[row]) {
                ++row;
                inRow = 0;
            }
        }
    laidOut = true;
}

} // namespace Brask
