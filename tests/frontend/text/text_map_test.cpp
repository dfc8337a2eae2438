// Text maps: chunk sizes of plain blocks, message chunks and their overflow,
// the texels the copy chain keeps, the row re-flow and the line places.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/image/image.h"
#include "frontend/text/text_layout.h"
#include "frontend/text/text_map.h"
#include "platform/display/display_config.h"
#include "platform/text/device_text.h"
#include "tests/frontend/text/text_fixture.h"

namespace Brask {
namespace {

using test::TextFixture;
using Zarngen::TextLayout;

// The inputs lie on both sides of each step: zero and negatives still give 1, 64 stays as it is
// while 65 goes up to 128, and anything past 256 is held at 256.
TEST(NextPowerOfTwoTest, RoundsUpAndStopsAt256) {
    const std::pair<int, int> cases[] = {{-5, 1},   {0, 1},     {1, 1},     {2, 2},     {3, 4},     {64, 64},
                                         {65, 128}, {129, 256}, {256, 256}, {257, 256}, {5000, 256}};
    for (auto [v, expected] : cases)
        EXPECT_EQ(NextPowerOfTwo256(v), expected) << v;
}

// A 32-bit memory device context of w x h pixels, cleared to black.
struct MemoryDC {
    // dc.bits points into the pixels vector, so a copy of this struct would still draw into the
    // source's buffer. Keep the object in place and pass it by reference.
    MemoryDC(int w, int h) : pixels(static_cast<std::size_t>(w) * h, 0) {
        dc.bits = reinterpret_cast<std::uint8_t*>(pixels.data());
        dc.pitch = w * 4;
        dc.width = static_cast<std::uint32_t>(w);
        dc.height = static_cast<std::uint32_t>(h);
        // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The shifts in the texel
        // test further down depend on this layout.
        dc.format = platform::RgbFormat(32, 0xFF0000, 0xFF00, 0xFF);
    }
    std::vector<std::uint32_t> pixels;
    platform::DeviceContext dc;
};

// Lays the text out as a message chunk does (centred, top-aligned, breaking
// inside words) on a box of the given height; the zones of its lines.
Zarngen::CTextZoneList LayOutMessage(MemoryDC& memory, platform::Font* font, const std::string& text,
                                     std::uint32_t colour, int bottom, bool draw) {
    Zarngen::CSurfaceTextDevice device(&memory.dc);
    // The device's earlier font is kept so that it can be put back before the device goes out of
    // scope.
    platform::Font* previous = TextLayout.font.Select(device, font);
    // TextLayout is shared, and the settings made here stay in it after the return, so each call
    // sets every field it relies on. The right edge is 255, the last column of a 256-pixel chunk,
    // because the line breaks must fall where the map's own fall.
    TextLayout.boxLeft = TextLayout.boxTop = 0;
    TextLayout.boxRight = 255;
    TextLayout.boxBottom = bottom;
    TextLayout.hAlign = Zarngen::TEXT_CENTRE;
    TextLayout.vAlign = Zarngen::TEXT_TOP;
    TextLayout.breakInsideWords = true;
    TextLayout.transparent = true;
    TextLayout.textColor = colour;
    TextLayout.draw = draw;
    TextLayout.text = text.c_str();
    TextLayout.textLength = static_cast<std::int32_t>(text.size());
    Zarngen::CTextZoneList zones;
    TextLayout.DrawOnDC(device, &zones);
    device.SelectFont(previous);
    return zones;
}

// The text holds no newline, so every line start after the first comes from wrapping and not from
// a forced break.
const std::string kLongText =
    "Ladies and gentlemen, tonight the cameras follow our contestant through every room of the old "
    "studio, where the doors lock behind him and the audience decides who stays and who leaves the "
    "stage before the final bell rings.";

using TextMapTest = TextFixture;

// The extent is checked before the size. It proves that the text falls in the range that rounds to
// the expected width (129 to 256 gives 256, 33 to 64 gives 64), so a change in font metrics fails
// there and not as a puzzling texture size.
TEST_F(TextMapTest, CaptionChunksAreSizedToTheText) {
    struct Case {
        const char* text;
        float minWidth, maxWidth;
        std::uint32_t width, height;
    };
    // One line each at 800 wide (h0 = 32).
    for (const Case& c : {Case{"Show time", 129, 256, 256, 128}, Case{"Yes", 33, 64, 64, 64}}) {
        TextMap map;
        map.Create(c.text, font_, 0xFFFFFF, 0);
        ASSERT_EQ(map.chunks.size(), 1u) << c.text;
        const TextMapChunk& chunk = *map.chunks[0];
        float left, right;
        map.GetHorizontalExtent(&left, &right);
        ASSERT_GE(right - left, c.minWidth) << c.text;
        ASSERT_LE(right - left, c.maxWidth) << c.text;
        EXPECT_EQ(chunk.texture.surface.width, c.width) << c.text;
        EXPECT_EQ(chunk.texture.surface.height, c.height) << c.text;
        EXPECT_EQ(chunk.lineCount, 1) << c.text;
        // Box edges are inclusive, so a 256-pixel chunk ends at 255 and a 64-pixel one at 63.
        EXPECT_EQ(map.boxRight, static_cast<std::int32_t>(c.width) - 1);
        EXPECT_EQ(map.boxBottom, static_cast<std::int32_t>(c.height) - 1);
    }
}

TEST_F(TextMapTest, TallFontCaptionKeepsItsLinesAt640) {
    // The display is opened again at the smaller size so that the font is taller than h0. Two
    // lines of 25 would be 50 rows and fit a 64-pixel chunk; only the real height of 34 calls for
    // 128.
    Close();
    Open(640, 480); // h0 = 25
    platform::FontDesc desc;
    desc.height = 34;
    desc.weight = 400;
    desc.faceName = "Times New Roman";
    platform::Font* tall = platform::CreateFont(desc);
    TextMap map;
    map.Create("First line\nSecond line", tall, 0xFFFFFF, 34);
    ASSERT_EQ(map.chunks.size(), 1u);
    const TextMapChunk& chunk = *map.chunks[0];
    EXPECT_EQ(chunk.lineCount, 2);
    // 2 x 34 = 68 rows need a 128-pixel chunk; both lines lie inside it.
    EXPECT_EQ(chunk.texture.surface.height, 128u);
    float top, bottom;
    map.GetVerticalExtent(&top, &bottom);
    EXPECT_GE(top, 0.0f);
    EXPECT_LE(bottom, 128.0f);
    EXPECT_GE(bottom - top, 68.0f);
    // The test created this font itself, so it also has to delete it.
    platform::DeleteFont(tall);
}

// The last line gets no newline, which keeps the count at 14 without an empty fifteenth line.
TEST_F(TextMapTest, PlainTextOfMoreThanTwelveLinesContinuesInAnotherChunk) {
    platform::FontDesc desc;
    desc.height = 16;
    desc.faceName = "Times New Roman";
    platform::Font* small = platform::CreateFont(desc);
    std::string text;
    for (int i = 1; i <= 14; ++i)
        text += "Line " + std::to_string(i) + (i < 14 ? "\n" : "");
    TextMap map;
    map.Create(text, small, 0xFFFFFF, 16);
    ASSERT_EQ(map.chunks.size(), 2u);
    // All 14 lines would take 14 x 16 = 224 rows and fit in 256, so it is the number of lines, not
    // the height, that ends the first chunk: 11 stay and 3 move on.
    EXPECT_EQ(map.chunks[0]->lineCount, 11);
    EXPECT_EQ(map.chunks[1]->lineCount, 3);
    platform::DeleteFont(small);
}

TEST_F(TextMapTest, LongMessageContinuesInASecondChunkAtTheFirstOverflowingLine) {
    TextMap map;
    map.CreateMessage(kLongText, font_, 0xFFFFFF, 1);
    ASSERT_GE(map.chunks.size(), 2u);
    const TextMapChunk& first = *map.chunks[0];
    const TextMapChunk& second = *map.chunks[1];
    // Line k of the chunk must lie in the rows k x line height.
    ASSERT_GT(map.lineHeight, 0);
    const int kept = first.lineCount;
    // A line that would end exactly on row 256 already moves on. At a line height of 32, 7 lines
    // (224 rows) stay, and the eighth, ending at 256, opens the next chunk.
    EXPECT_LT(kept * map.lineHeight, 256);
    EXPECT_GE((kept + 1) * map.lineHeight, 256);

    // The same text laid out in one tall box: its line `kept` starts the second chunk.
    MemoryDC memory(256, 64);
    // Nothing is drawn here; only the zones are wanted. That is why a memory of 64 rows is enough
    // for a box 4000 high, which is tall enough to take the whole text without a split.
    const Zarngen::CTextZoneList zones = LayOutMessage(memory, font_, kLongText, 0xFFFFFF, 4000, false);
    ASSERT_GT(zones.Count(), kept);
    std::int32_t start = 0;
    // The value of a zone is the offset in the text at which its line begins.
    ASSERT_TRUE(zones.GetValue(kept, &start));
    ASSERT_GT(second.lineCount, 0);
    // Line starts count from the beginning of the chunk's own text, not from the whole message.
    EXPECT_EQ(second.lineStart[0], 0);
    std::int32_t lines = 0;
    // The sum must equal the undivided layout, which shows that no line is lost or repeated where
    // one chunk passes to the next.
    for (const auto& chunk : map.chunks)
        lines += chunk->lineCount;
    EXPECT_EQ(lines, zones.Count());
    // The second chunk's first line is the text from that position on.
    platform::Rect r;
    zones.GetRect(kept, &r);
    EXPECT_EQ(second.lineHalfWidth[0], (r.right - r.left) / 2);
    // The flag tells whether a space came before the line. The very first line has nothing before
    // it and gets 0; the second chunk's first line gets 1 after a space and 0 where a word was cut
    // in two.
    EXPECT_EQ(first.breakFlag[0], 0);
    EXPECT_EQ(second.breakFlag[0], kLongText[static_cast<std::size_t>(start) - 1] == ' ' ? 1 : 0);
}

TEST_F(TextMapTest, EmptyStringGivesOneChunkOfNoLines) {
    TextMap map;
    // An empty message still makes a chunk, so code that reads chunks[0] works, but it yields no
    // rows and no width.
    EXPECT_EQ(map.CreateMessage("", font_, 0xFFFFFF, 1), 0);
    ASSERT_EQ(map.chunks.size(), 1u);
    EXPECT_EQ(map.chunks[0]->lineCount, 0);
    EXPECT_EQ(map.rowCount, 0);
    EXPECT_EQ(map.totalWidth, 0);
    map.Clear();
    EXPECT_TRUE(map.IsEmpty());
    map.Create("", font_, 0xFFFFFF, 0);
    ASSERT_EQ(map.chunks.size(), 1u);
    EXPECT_EQ(map.chunks[0]->lineCount, 0);
}

// Blue is the strongest part of this colour at 64, and five bits drop values below 8, so a pixel
// turns clear under about one eighth coverage. Green (32) and red (16) vanish sooner, at one
// quarter and one half.
TEST_F(TextMapTest, TexelsAreClearExactlyWhereColourTimesCoverageIsZeroInFiveBits) {
    // A dark colour makes many anti-aliased edge pixels quantise to 0.
    const std::uint32_t colour = 0x00402010; // 0x00BBGGRR
    TextMap map;
    map.CreateMessage("Quiet, please", font_, colour, 1);
    ASSERT_EQ(map.chunks.size(), 1u);
    MemoryDC memory(256, 256);
    // The same message goes into plain memory with the same box, which gives the expected pixels
    // before any conversion to texels.
    LayOutMessage(memory, font_, "Quiet, please", colour, 255, true);

    Zarngen::CDirectDrawSurface& texture = map.chunks[0]->texture.surface;
    ASSERT_EQ(texture.format.bitsPerPixel, 32u);
    texture.Lock(0);
    int opaque = 0, clear = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            std::uint32_t texel;
            std::memcpy(&texel, texture.Row(static_cast<std::uint32_t>(y)) + x * 4, 4);
            const std::uint32_t p = memory.pixels[static_cast<std::size_t>(y) * 256 + x];
            // Each shift drops the low three bits of an 8-bit channel and keeps the upper five. A
            // pixel counts as zero only if all three channels do.
            const bool zero = ((p >> 19) & 31) == 0 && ((p >> 11) & 31) == 0 && ((p >> 3) & 31) == 0;
            const bool transparent = (texel & texture.format.maskA) == 0;
            ASSERT_EQ(transparent, zero) << x << "," << y;
            (transparent ? clear : opaque) += 1;
        }
    texture.Unlock();
    // Both kinds must occur in number; otherwise a blank or a fully opaque texture could agree
    // with the loop without proving anything.
    EXPECT_GT(opaque, 100);
    EXPECT_GT(clear, 100);
}

// A text map whose chunks hold lines of the given half-widths (12 a chunk).
void FillLines(TextMap& map, const std::vector<int>& halfWidths) {
    map.Clear();
    // Only the fields that the re-flow and placing tests need are filled; there is no text and no
    // texture. Index 0 opens the first chunk and index 12 the second.
    for (std::size_t i = 0; i < halfWidths.size(); ++i) {
        if (i % TEXT_MAP_CHUNK_LINES == 0) map.chunks.push_back(std::make_unique<TextMapChunk>());
        TextMapChunk& chunk = *map.chunks.back();
        chunk.lineHalfWidth[chunk.lineCount] = halfWidths[i];
        chunk.breakFlag[chunk.lineCount] = 1;
        ++chunk.lineCount;
    }
}

// Spaces count towards the limit: 150 + 180 with their spaces stays under 400, while 150 + 250 is
// 400 before any space is added, and so splits.
TEST_F(TextMapTest, ReflowJoinsLinesIntoRowsOfAtMostTheDisplayWidth) {
    struct Case {
        const char* what;
        std::vector<int> halfWidths;
        std::vector<int> rowLines; // rows 1..
    };
    // 800 wide: rows of half-width 400; space width 10.
    const Case cases[] = {
        {"half-width 300 forms a row alone", {300, 300}, {1, 1}},
        {"150 and 180 share a row", {150, 180}, {2}},
        {"150 and 250 do not fit together", {150, 250}, {1, 1}},
        {"an empty line starts a row of its own", {100, 0, 100}, {1, 2}},
        {"three short lines", {100, 100, 100, 300}, {3, 1}},
    };
    for (const Case& c : cases) {
        TextMap map;
        map.spaceWidth = 10;
        FillLines(map, c.halfWidths);
        map.ReflowRows();
        ASSERT_EQ(map.rowCount, static_cast<int>(c.rowLines.size())) << c.what;
        for (std::size_t r = 0; r < c.rowLines.size(); ++r)
            EXPECT_EQ(map.rowLines[r + 1], c.rowLines[r]) << c.what << " row " << r + 1;
        // The first line counts only from its centre, so one half-width is taken off. For {150,
        // 180} that is -150 + (10 + 300) + (10 + 360) = 530.
        int total = -c.halfWidths[0];
        for (int h : c.halfWidths)
            total += 10 + 2 * h;
        EXPECT_EQ(map.totalWidth, total) << c.what;
        // A line centred at this x has its left edge at 800, just past the display's right edge:
        // 150 + 800 = 950 for the second case.
        EXPECT_EQ(map.tickerX, c.halfWidths[0] + 800.0f) << c.what;
    }
}

TEST_F(TextMapTest, ReflowStopsAt129Rows) {
    TextMap map;
    map.spaceWidth = 10;
    // Each line of half-width 300 needs a row alone, so 200 lines ask for 200 rows.
    FillLines(map, std::vector<int>(200, 300));
    map.ReflowRows();
    EXPECT_EQ(map.rowCount, 129);
    int lines = 0;
    for (const auto& chunk : map.chunks)
        lines += chunk->lineCount;
    // Lines beyond the last row are taken out of the chunks too, so that later passes over the
    // chunks never meet a line without a row.
    EXPECT_EQ(lines, 129);
    map.PlaceLines(); // stays inside the row tables
}

// PlaceLines works from the rows that ReflowRows built, so the re-flow has to come first.
TEST_F(TextMapTest, PlaceLinesCentresRowsAndStacksThemAboveTheBaseline) {
    TextMap map;
    map.spaceWidth = 10;
    FillLines(map, {150, 180, 300});
    map.ReflowRows();
    map.lineHeight = 32;
    map.baselineY = 560.0f;
    map.PlaceLines();
    ASSERT_EQ(map.rowCount, 2);
    const TextMapChunk& chunk = *map.chunks[0];
    // Row 1 is 150 + 5 + 180 wide (half-widths) and spans 65 to 735 with one space inside.
    EXPECT_EQ(chunk.lineX[0], 215);
    // The x values are line centres. Row 1 starts at 400 - 335 = 65, so its first centre is 65 +
    // 150 = 215 and its second 215 + 150 + 10 + 180 = 555. Row 2 starts at 400 - 305 = 95, which
    // puts its centre at 395.
    EXPECT_EQ(chunk.lineX[1], 555);
    // The last row keeps its trailing half space: 300 + 5.
    EXPECT_EQ(chunk.lineX[2], 395);
    // The last row lies one line height above the baseline and each earlier row one more, so row 1
    // is at 496 and row 2 at 528.
    EXPECT_EQ(chunk.lineY[0], 560 - 2 * 32);
    EXPECT_EQ(chunk.lineY[1], 560 - 2 * 32);
    EXPECT_EQ(chunk.lineY[2], 560 - 32);
    EXPECT_TRUE(map.laidOut);

    // Page placing reuses the same rows but stores the row number, counted from 1, in lineY
    // instead of a pixel position.
    map.PlacePageLines();
    EXPECT_EQ(chunk.lineY[0], 1);
    EXPECT_EQ(chunk.lineY[1], 1);
    EXPECT_EQ(chunk.lineY[2], 2);
}

} // namespace
} // namespace Brask
