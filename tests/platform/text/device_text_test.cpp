// The text layer on the show's fonts: registry, fallbacks, metrics,
// measuring and drawing into surface memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display/display_config.h"
#include "platform/display/draw_object.h"
#include "platform/system/file_system.h"
#include "platform/text/code_page.h"
#include "platform/text/device_text.h"
#include "platform/text/font.h"
#include "tests/support/show_fonts.h"
#include "tests/support/temp_folder.h"

using namespace platform;

namespace {

// The trace sink is a plain function and cannot reach the fixture, so the lines gather here; SetUp
// empties the list for each test.
std::vector<std::string> g_traces;
void CollectTrace(const char* line) {
    g_traces.emplace_back(line);
}

// A device context over plain memory of a 32-bit format with alpha.
struct Canvas {
    // The context points into the pixel vector, so the two must stay together: a copied Canvas
    // would still draw into the memory of the one it came from. The pitch counts bytes, four to a
    // pixel.
    Canvas(std::uint32_t w, std::uint32_t h, std::uint32_t fill = 0) : pixels(std::size_t(w) * h, fill) {
        dc.bits = reinterpret_cast<std::uint8_t*>(pixels.data());
        dc.pitch = static_cast<std::int32_t>(w * 4);
        dc.width = w;
        dc.height = h;
        dc.format = RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    }
    // There is no bounds check; x and y must lie inside the canvas.
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * dc.width + x]; }
    std::vector<std::uint32_t> pixels;
    DeviceContext dc;
};

// Copies the fonts into a temporary folder that serves as the Data root, and starts with an empty
// registry. Fonts are registered by the tests themselves, because some need the registry empty or
// holding a single face.
class TextLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(brask_test::CopyShowFonts(folder_.Path()));
        SetRootFolder(PathRoot::Data, folder_.Path());
        ResetFontRegistry();
        g_traces.clear();
        previousSink_ = SetTextTraceSink(CollectTrace);
    }
    void TearDown() override {
        // Fonts go before the registry is reset. A test that deletes a font itself must also take
        // it out of fonts_, or it would be deleted twice.
        for (Font* f : fonts_)
            DeleteFont(f);
        ResetFontRegistry();
        SetTextTraceSink(previousSink_);
        SetRootFolder(PathRoot::Data, {});
    }
    // The names inside the files differ from the file names: Times.ttf answers to DejaVu Serif.
    // Requests for Impact or Times New Roman therefore go through the fallback rule in the tests
    // below.
    void RegisterShow() {
        ASSERT_EQ(AddFontFile("datas/fonts/Impact.ttf"), 1);
        ASSERT_EQ(AddFontFile("datas/fonts/Times.ttf"), 1);
        ASSERT_EQ(AddFontFile("datas/fonts/Corb____.ttf"), 1);
    }
    // The new font is recorded in fonts_, so callers can use it inline and leave the deletion to
    // TearDown.
    Font* Make(const char* face, int height, int weight = 400, bool italic = false, bool underline = false) {
        FontDesc d;
        d.height = height;
        d.weight = weight;
        d.italic = italic;
        d.underline = underline;
        d.faceName = face;
        Font* f = CreateFont(d);
        fonts_.push_back(f);
        return f;
    }
    // Passes the length explicitly, so the measured run does not depend on a terminator. EXPECT is
    // used because ASSERT cannot stand in a function that returns a value.
    static std::int32_t Extent(DeviceContext& dc, const std::string& s) {
        TextSize size;
        EXPECT_TRUE(GetTextExtent(&dc, s.data(), static_cast<std::int32_t>(s.size()), &size));
        return size.cx;
    }
    // Answers the bare file name, so the comparison does not depend on the temporary folder.
    static std::string File(Font* f) {
        RealizedFontInfo info;
        EXPECT_TRUE(DescribeFont(f, &info));
        return std::filesystem::path(info.file).filename().string();
    }

    brask_test::TempFolder folder_;
    std::vector<Font*> fonts_;
    TextTraceSink previousSink_ = nullptr;
};

TEST_F(TextLayerTest, RegistryAnswersFacesFindsPathsInAnyCaseAndKeepsRealisedFaces) {
    EXPECT_EQ(AddFontFile("DATAS\\Fonts\\IMPACT.TTF"), 1);
    EXPECT_EQ(AddFontFile("datas/fonts/Impact.ttf"), 1) << "a file registered once";
    EXPECT_EQ(RegisteredFaceCount(), 1);
    EXPECT_EQ(AddFontFile("datas/fonts/Missing.ttf"), 0);
    // The file exists and is found, so the refusal must come from its content; the next path is
    // refused for leaving the root.
    folder_.Write("datas/fonts/Broken.ttf", "not a font at all");
    EXPECT_EQ(AddFontFile("datas/fonts/Broken.ttf"), 0);
    EXPECT_EQ(AddFontFile("../outside.ttf"), 0);

    Font* f = Make("DejaVu Sans Condensed", 24, 700);
    // The first canvas is drawn while the file is registered, the second after its removal, both
    // with the same font object. Equal pixels show that the font does not need the registry any
    // more.
    Canvas before(64, 32), after(64, 32);
    SelectFont(&before.dc, f);
    TextOut(&before.dc, 0, 0, "Ag", 2);
    EXPECT_TRUE(RemoveFontFile("datas/fonts/impact.ttf"));
    EXPECT_FALSE(RemoveFontFile("datas/fonts/impact.ttf"));
    EXPECT_EQ(RegisteredFaceCount(), 0);
    SelectFont(&after.dc, f);
    TextOut(&after.dc, 0, 0, "Ag", 2);
    EXPECT_EQ(before.pixels, after.pixels) << "the realised font keeps its face";
    EXPECT_EQ(File(f), "Impact.ttf");
}

TEST_F(TextLayerTest, FaceNamesMatchWithoutCaseAndFallBackByTheFixedRuleWithATrace) {
    RegisterShow();
    struct Case {
        const char* face;
        int weight;
        bool italic;
        const char* file;
        bool traced;
    };
    // The last column tells a match by name, which leaves no trace, from the fallback rule, which
    // leaves one. Times New Roman at weight 600 italic still gets the upright Times.ttf: a name
    // known to the rule counts for more than the style. The style decides for a name that the rule
    // does not know.
    const Case cases[] = {
        {"dejavu serif", 400, false, "Times.ttf", false},
        {"DEJAVU SERIF CONDENSED BOLD ITALIC", 700, true, "Corb____.ttf", false}, // full name
        {"DejaVu Serif", 700, true, "Corb____.ttf", false}, // nearest italic and weight of the family
        {"impact", 400, false, "Impact.ttf", true},
        {"Impact", 200, true, "Impact.ttf", true},
        {"Times New Roman", 600, true, "Times.ttf", true},
        {"Coronet MT Bold", 100, false, "Corb____.ttf", true},
        {"Calligraph421 BT", 700, true, "Corb____.ttf", true},
        {"No Such Face", 400, false, "Times.ttf", true},   // nearest weight and italic of all
        {"No Such Face", 700, true, "Corb____.ttf", true}, // bold italic
    };
    for (const Case& c : cases) {
        // Emptied before the font is made and counted after it was described, so the number
        // belongs to this one font.
        g_traces.clear();
        Font* f = Make(c.face, 24, c.weight, c.italic);
        EXPECT_EQ(File(f), c.file) << c.face << " " << c.weight;
        EXPECT_EQ(g_traces.size(), c.traced ? 1u : 0u) << c.face;
    }
}

// Nothing is registered here, so the face depends on the machine. The test therefore checks
// properties that hold for whichever face comes: some width, the requested cell height and a
// single trace.
TEST_F(TextLayerTest, NothingRegisteredTakesFontconfigsFace) {
    Font* f = Make("Times New Roman", 24, 400);
    RealizedFontInfo info;
    ASSERT_TRUE(DescribeFont(f, &info));
    EXPECT_TRUE(info.hasFace);
    EXPECT_EQ(g_traces.size(), 1u);
    Canvas c(8, 8);
    SelectFont(&c.dc, f);
    EXPECT_GT(Extent(c.dc, "W"), 0);
    TextMetrics m;
    ASSERT_TRUE(GetTextMetrics(&c.dc, &m));
    EXPECT_EQ(m.height, 24);
    EXPECT_GT(m.aveCharWidth, 0);
}

TEST_F(TextLayerTest, CellHeightIsTheRequestAndExtentsAdd) {
    RegisterShow();
    Canvas c(8, 8);
    for (const char* face : {"Impact", "Times New Roman", "Coronet MT Bold"})
        for (int height : {16, 24, 30, 32, 34, 36, 42}) {
            Font* f = Make(face, height, 700);
            SelectFont(&c.dc, f);
            TextMetrics m;
            ASSERT_TRUE(GetTextMetrics(&c.dc, &m));
            EXPECT_EQ(m.height, height) << face;
            // Ascent and descent must add up exactly; rounding each on its own could lose or gain
            // a row.
            EXPECT_EQ(m.ascent + m.descent, height);
            EXPECT_EQ(m.breakChar, 32);
            TextSize empty;
            ASSERT_TRUE(GetTextExtent(&c.dc, "", 0, &empty));
            EXPECT_EQ(empty.cx, 0);
            EXPECT_EQ(empty.cy, height);
            // The pairs are ones that kerning or ligatures like to change, such as "Ta" and "fi"
            // before "ll". The width of the joined text must still be the sum of its parts, so
            // that text measured in pieces lines up when drawn.
            for (const auto& [a, b] :
                 {std::pair{"Wave", "Form"}, {"G", " H"}, {"fi", "ll"}, {"Ta", "\xe8\xa4"}})
                EXPECT_EQ(Extent(c.dc, std::string(a) + b), Extent(c.dc, a) + Extent(c.dc, b))
                    << face << " " << height << " " << a << b;
        }
}

TEST_F(TextLayerTest, OtherHeightsAreEmHeightsDefaultsOrHeldAtALimit) {
    RegisterShow();
    Canvas c(64, 64);
    struct Case {
        std::int32_t height;
        std::int32_t low, high; // the cell height's range
    };
    // A positive height is the cell's, a negative one the em's, so -24 gives a cell somewhat
    // taller than 24. Zero takes the default of 12, and huge values are held at 4096, where the em
    // limit still allows a taller cell. INT32_MIN has no positive counterpart in 32 bits and so
    // cannot simply be negated.
    for (const Case& k :
         {Case{-24, 25, 32}, Case{0, 12, 12}, Case{INT32_MAX, 4096, 4096}, Case{INT32_MIN, 4096, 6000}}) {
        SelectFont(&c.dc, Make("Times New Roman", k.height));
        TextMetrics m;
        ASSERT_TRUE(GetTextMetrics(&c.dc, &m));
        EXPECT_GE(m.height, k.low) << k.height;
        EXPECT_LE(m.height, k.high) << k.height;
        EXPECT_TRUE(TextOut(&c.dc, 0, 0, "Hg", 2));
    }
}

TEST_F(TextLayerTest, TallAndDeepGlyphsFillTheCellAndStayInside) {
    RegisterShow();
    for (const char* face : {"Impact", "Times New Roman", "Coronet MT Bold"})
        for (int height : {16, 30, 42}) {
            Canvas c(400, 120);
            SelectFont(&c.dc, Make(face, height));
            SetBkMode(&c.dc, bk_mode::Transparent);
            SetTextColor(&c.dc, 0xFFFFFF);
            const int y = 30;
            // In Windows-1252 the first two bytes are accented capitals, which reach highest; g,
            // j, p, y and the bar reach lowest.
            ASSERT_TRUE(TextOut(&c.dc, 10, y, "\xc5\xc9gjpy|", 7));
            // The bounds start the wrong way round, so a canvas left blank gives an extent of -120
            // rows and fails the last check instead of passing unnoticed.
            int top = 120, bottom = -1;
            for (int py = 0; py < 120; ++py)
                for (int px = 0; px < 400; ++px)
                    if (c.At(px, py) & 0xFFFFFF) {
                        top = std::min(top, py);
                        bottom = std::max(bottom, py);
                    }
            // Anti-aliased edges may reach one row past the cell.
            EXPECT_GE(top, y - 1) << face << " " << height;
            // The cell covers rows y to y + height - 1, so y + height is the one row allowed below
            // it.
            EXPECT_LE(bottom, y + height) << face << " " << height;
            // Integer arithmetic: a height of 16 needs at least 12 lit rows, 42 needs 33.
            EXPECT_GE(bottom - top + 1, height * 4 / 5) << face << " " << height;
        }
}

TEST_F(TextLayerTest, AbcWidthsSumToTheAdvance) {
    RegisterShow();
    Canvas c(8, 8);
    for (Font* f :
         {Make("Times New Roman", 30), Make("Times New Roman", 34, 600, true), Make("Impact", 24)}) {
        SelectFont(&c.dc, f);
        // 224 entries cover 32 to 255 with both ends included; character ch is at ch - 32.
        AbcWidth abc[224];
        ASSERT_TRUE(GetCharAbcWidths(&c.dc, 32, 255, abc));
        for (int ch = 32; ch <= 255; ++ch) {
            const AbcWidth& w = abc[ch - 32];
            const char s = static_cast<char>(ch);
            // Even a blank such as the space reports a black part of at least one pixel.
            EXPECT_GE(w.b, 1u);
            // The b part is unsigned while a and c may be negative, so b is converted before the
            // sum to keep the arithmetic signed.
            EXPECT_EQ(w.a + std::int32_t(w.b) + w.c, Extent(c.dc, std::string(1, s))) << ch;
        }
    }
    // A range whose end lies before its start is refused.
    EXPECT_FALSE(GetCharAbcWidths(&c.dc, 40, 32, nullptr));
}

// A damaged face whose vertical metrics give a cell of one unit would scale its
// glyphs tens of thousands of pixels high: such glyphs stay blank.
TEST_F(TextLayerTest, AFaceWithAOneUnitCellGivesBlankGlyphsNotHugeBitmaps) {
    const auto file = ReadWholeFile(folder_.Path() / "datas/fonts/Times.ttf");
    ASSERT_TRUE(file && file->size() > 12);
    std::vector<std::uint8_t> bytes(file->begin(), file->end());
    // TrueType files store numbers with the high byte first, so they are put together byte by byte
    // whatever the machine's own order.
    auto u16 = [&](std::size_t at) { return std::uint32_t(bytes[at] << 8 | bytes[at + 1]); };
    auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    auto put16 = [&](std::size_t at, std::int32_t v) {
        bytes[at] = std::uint8_t(v >> 8);
        bytes[at + 1] = std::uint8_t(v);
    };
    int patched = 0;
    // The table count is at byte 4, and the directory follows the 12-byte header with 16 bytes an
    // entry, so the second entry starts at 28. An entry begins with the tag and has the table's
    // offset 8 bytes in.
    for (std::uint32_t i = 0, n = u16(4); i < n; ++i) {
        const std::size_t entry = 12 + std::size_t(i) * 16;
        const std::uint32_t tag = u32(entry), at = u32(entry + 8);
        if (tag == 0x4F532F32) { // "OS/2": winAscent 1, winDescent 0
            put16(at + 74, 1);
            put16(at + 76, 0);
            ++patched;
        } else if (tag == 0x68686561) { // "hhea": ascender 1, descender 0
            put16(at + 4, 1);
            put16(at + 6, 0);
            ++patched;
        }
    }
    // Both tables must have been changed; otherwise the checks below could pass on ordinary
    // metrics.
    ASSERT_EQ(patched, 2);
    {
        // The block closes the stream, so the whole file is written out before it is registered.
        std::ofstream out(folder_.Path() / "datas/fonts/Flat.ttf", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ASSERT_EQ(AddFontFile("datas/fonts/Flat.ttf"), 1);

    Canvas c(64, 32);
    // The patch left the names alone, and this is the one registered face, so the request matches
    // it by name.
    SelectFont(&c.dc, Make("DejaVu Serif", 21));
    TextMetrics m;
    ASSERT_TRUE(GetTextMetrics(&c.dc, &m));
    EXPECT_EQ(m.height, 21);
    AbcWidth abc[26];
    ASSERT_TRUE(GetCharAbcWidths(&c.dc, 'A', 'Z', abc));
    // 4 * 21 + 64 is 148 pixels, a wide margin for a cell of 21 but far below what the unchecked
    // scale would give.
    for (const AbcWidth& w : abc)
        EXPECT_LE(w.b, 4u * 21 + 64);
    EXPECT_TRUE(TextOut(&c.dc, 0, 0, "Hg", 2));
}

TEST_F(TextLayerTest, SyntheticBoldAddsAPixelAndObliqueLeansOverTheAdvance) {
    RegisterShow();
    Canvas c(8, 8);
    Font* regular = Make("Times New Roman", 30, 400);
    Font* bold = Make("Times New Roman", 30, 700);
    Font* italic = Make("Times New Roman", 30, 400, true);
    RealizedFontInfo info;
    // Times New Roman falls back to an upright regular face, so the weight and the slant have to
    // be made up. The third font below gets a face that already has both, and nothing may be added
    // on top.
    ASSERT_TRUE(DescribeFont(bold, &info));
    EXPECT_TRUE(info.syntheticBold);
    EXPECT_FALSE(info.syntheticItalic);
    ASSERT_TRUE(DescribeFont(italic, &info));
    EXPECT_TRUE(info.syntheticItalic);
    ASSERT_TRUE(DescribeFont(Make("Coronet MT Bold", 30, 700, true), &info));
    EXPECT_FALSE(info.syntheticBold || info.syntheticItalic) << "the face is bold italic already";

    const std::string text = "Held";
    SelectFont(&c.dc, regular);
    const std::int32_t plain = Extent(c.dc, text);
    SelectFont(&c.dc, bold);
    // One pixel is added per character, so the four letters of "Held" come out 4 wider.
    EXPECT_EQ(Extent(c.dc, text), plain + std::int32_t(text.size()));
    TextMetrics m;
    GetTextMetrics(&c.dc, &m);
    EXPECT_EQ(m.overhang, 1);
    EXPECT_EQ(m.weight, 700);
    SelectFont(&c.dc, italic);
    // Slanting moves the ink but not the pen, so the text width is unchanged and the overlap shows
    // up as a negative c.
    EXPECT_EQ(Extent(c.dc, text), plain);
    AbcWidth abc;
    ASSERT_TRUE(GetCharAbcWidths(&c.dc, 'l', 'l', &abc));
    EXPECT_LT(abc.c, 0) << "the slanted stem reaches past the advance";
}

TEST_F(TextLayerTest, JustificationGivesTheBreaksExactlyTheExtra) {
    RegisterShow();
    Canvas c(400, 40);
    SelectFont(&c.dc, Make("Times New Roman", 24));
    const std::string text = "one two three four";
    const std::int32_t plain = Extent(c.dc, text);
    // The text has three spaces, matching the break count. The values cover no extra, fewer pixels
    // than breaks, an uneven split and an even one.
    for (int extra : {0, 1, 2, 7, 9}) {
        SetTextJustification(&c.dc, extra, 3);
        EXPECT_EQ(Extent(c.dc, text), plain + extra) << extra;
    }
    // The first extra mod count breaks get one more: 7 over 3 gives 3, 2, 2.
    SetTextJustification(&c.dc, 0, 0);
    // Measured with justification off, as the base for the sums below.
    const std::int32_t space = Extent(c.dc, " ");
    SetTextJustification(&c.dc, 7, 3);
    // Each measurement starts again at the first break. One space gets 3, two get 3 + 2 = 5, three
    // get 3 + 2 + 2 = 7; if the share carried on from call to call, the second line would not add
    // up.
    EXPECT_EQ(Extent(c.dc, " "), space + 3);
    EXPECT_EQ(Extent(c.dc, "  "), 2 * space + 5);
    EXPECT_EQ(Extent(c.dc, "   "), 3 * space + 7);
    SetTextJustification(&c.dc, 0, 0);
    EXPECT_EQ(Extent(c.dc, text), plain);
    // Drawing follows the same pen: the last word lands extra pixels further right.
    Canvas a(400, 40), b(400, 40);
    SelectFont(&a.dc, Make("Times New Roman", 24));
    SelectFont(&b.dc, Make("Times New Roman", 24));
    SetBkMode(&a.dc, bk_mode::Transparent);
    SetBkMode(&b.dc, bk_mode::Transparent);
    SetTextColor(&a.dc, 0xFFFFFF);
    SetTextColor(&b.dc, 0xFFFFFF);
    TextOut(&a.dc, 0, 0, "a b", 3);
    // The single break takes all 5 extra pixels.
    SetTextJustification(&b.dc, 5, 1);
    TextOut(&b.dc, 0, 0, "a b", 3);
    // The pen position of the second letter without justification. From this column on, the plain
    // picture must equal the justified one shifted by 5; the loop stops where x + 5 would leave
    // the canvas.
    const int bStart = Extent(a.dc, "a ");
    for (int y = 0; y < 40; ++y)
        for (int x = bStart; x + 5 < 400; ++x)
            ASSERT_EQ(a.At(x, y), b.At(x + 5, y)) << x << "," << y;
}

TEST_F(TextLayerTest, TextOverBlackLightsOnlyTheCellAndKeepsAlpha) {
    RegisterShow();
    // Black with an alpha of 0x5A, a value that drawing would hardly leave by chance if it wrote
    // alpha.
    Canvas c(200, 80, 0x5A000000);
    SelectFont(&c.dc, Make("Times New Roman", 30));
    SetBkMode(&c.dc, bk_mode::Transparent);
    SetTextColor(&c.dc, 0x0040C0FF); // red FF, green C0, blue 40
    const int x = 20, y = 25;
    ASSERT_TRUE(TextOut(&c.dc, x, y, "Hello", 5));
    const int w = Extent(c.dc, "Hello");
    int lit = 0, full = 0;
    for (int py = 0; py < 80; ++py)
        for (int px = 0; px < 200; ++px) {
            const std::uint32_t p = c.At(px, py);
            ASSERT_EQ(p >> 24, 0x5Au) << "alpha kept at " << px << "," << py;
            // Over black, any colour at all means that text was drawn there.
            if ((p & 0xFFFFFF) == 0) continue;
            ++lit;
            full += (p & 0xFFFFFF) == 0x00FFC040;
            EXPECT_TRUE(px >= x && px < x + w && py >= y && py < y + 30) << px << "," << py;
            // Edge pixels are the text colour scaled down, so red, green and blue keep their order
            // FF, C0, 40. Swapped red and blue would turn it round.
            const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            EXPECT_TRUE(r >= g && g >= b) << "colour byte order";
        }
    EXPECT_GT(lit, 100);
    EXPECT_GT(full, 20) << "stems in the full colour";
}

TEST_F(TextLayerTest, OpaqueFillsTheRunsCellAndUnderlineDrawsItsRow) {
    RegisterShow();
    Canvas c(160, 60, 0x11000000);
    SelectFont(&c.dc, Make("Impact", 24, 400, false, true));
    SetBkColor(&c.dc, 0x00302010);
    SetTextColor(&c.dc, 0x00FFFFFF);
    EXPECT_EQ(GetBkMode(&c.dc), bk_mode::Opaque);
    const int x = 10, y = 12;
    ASSERT_TRUE(TextOut(&c.dc, x, y, "ab", 2));
    const int w = Extent(c.dc, "ab");
    for (int py = 0; py < 60; ++py)
        for (int px = 0; px < 160; ++px) {
            const bool inside = px >= x && px < x + w && py >= y && py < y + 24;
            // Outside the cell the pixel must be untouched, alpha included. Inside, the background
            // is not black and the text is white, so no blend of the two can be black.
            if (!inside)
                EXPECT_EQ(c.At(px, py), 0x11000000u) << px << "," << py;
            else
                EXPECT_NE(c.At(px, py) & 0xFFFFFF, 0u);
        }
    // The corner pixel is taken as plain background: blue 30, green 20, red 10 in the colour value
    // become 102030 in the pixel.
    EXPECT_EQ(c.At(x, y) & 0xFFFFFF, 0x00102030u) << "background in 0x00BBGGRR";
    // One row of the cell is white from end to end: the underline.
    int fullRows = 0;
    // The letters leave gaps between and beside their strokes, so a row that is white across the
    // whole width has to be the underline. The same text without the flag, drawn further down,
    // shows that the letters alone do not fill one.
    for (int py = y; py < y + 24; ++py) {
        bool full = true;
        for (int px = x; px < x + w; ++px)
            full = full && (c.At(px, py) & 0xFFFFFF) == 0xFFFFFF;
        fullRows += full;
    }
    EXPECT_GE(fullRows, 1);

    Canvas plain(160, 60);
    SelectFont(&plain.dc, Make("Impact", 24));
    SetBkColor(&plain.dc, 0x00302010);
    TextOut(&plain.dc, x, y, "ab", 2);
    for (int py = y; py < y + 24; ++py) {
        bool full = true;
        for (int px = x; px < x + w; ++px)
            full = full && (plain.At(px, py) & 0xFFFFFF) == 0xFFFFFF;
        EXPECT_FALSE(full) << "no underline row without the flag, row " << py;
    }
}

TEST_F(TextLayerTest, DrawingIsClippedToTheSurfaceAndWritesFiveBitChannels) {
    RegisterShow();
    // The top bit is set in every pixel beforehand, so the loop can tell whether drawing left it
    // alone.
    std::vector<std::uint16_t> memory(40 * 20, 0x8000);
    DeviceContext dc;
    dc.bits = reinterpret_cast<std::uint8_t*>(memory.data());
    // 40 pixels of two bytes each.
    dc.pitch = 80;
    dc.width = 40;
    dc.height = 20;
    dc.format = RgbFormat(16, 0x7C00, 0x3E0, 0x1F, 0x8000);
    SelectFont(&dc, Make("Impact", 42));
    SetBkMode(&dc, bk_mode::Transparent);
    SetTextColor(&dc, 0x00FFFFFF);
    // Starts left of and above the surface, and the 42-row cell ends at row 31 of a surface 20
    // rows high, so the text has to be cut at the top, the left and the bottom.
    ASSERT_TRUE(TextOut(&dc, -15, -10, "WWWW", 4));
    int white = 0;
    for (std::uint16_t p : memory) {
        EXPECT_EQ(p & 0x8000, 0x8000);
        // Full white fills all three five-bit channels, which with the kept top bit gives 0xFFFF.
        white += p == 0xFFFF;
    }
    EXPECT_GT(white, 20);
}

TEST_F(TextLayerTest, BytesAreWindows1252) {
    struct Case {
        std::uint8_t byte;
        char32_t code;
    };
    // The rows cover plain ASCII, bytes from 0x80 to 0x9F that move to other code points, such as
    // the euro sign at 0x80, the unassigned 0x81 that stays as it is, and the upper range that
    // equals Latin-1.
    for (const Case& c : {Case{0x41, U'A'},
                          {0x80, 0x20AC},
                          {0x81, 0x81},
                          {0x92, 0x2019},
                          {0x9F, 0x178},
                          {0xA4, 0xA4},
                          {0xE8, 0xE8},
                          {0xFF, 0xFF}})
        EXPECT_EQ(Cp1252ToUnicode(c.byte), c.code) << int(c.byte);
    RegisterShow();
    // Draws one byte on a fresh canvas at a fixed place, so whole pictures can be compared between
    // characters.
    auto draw = [&](const char* s) {
        Canvas c(40, 40);
        SelectFont(&c.dc, Make("Times New Roman", 32));
        SetBkMode(&c.dc, bk_mode::Transparent);
        SetTextColor(&c.dc, 0xFFFFFF);
        TextOut(&c.dc, 4, 0, s, 1);
        return c;
    };
    const Canvas e = draw("e"), eGrave = draw("\xe8"), currency = draw("\xa4"), missing = draw("\x7f");
    // è is e with a grave above it: the lower rows agree, the accent adds rows above.
    auto topRow = [](const Canvas& c) {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (c.At(x, y) & 0xFFFFFF) return y;
        return 40;
    };
    EXPECT_LT(topRow(eGrave) + 3, topRow(e));
    // The currency sign must have a glyph of its own and not the picture drawn for a byte without
    // one.
    EXPECT_NE(currency.pixels, missing.pixels);
    EXPECT_LT(topRow(currency), 40);
}

TEST_F(TextLayerTest, DoubleByteFontsMeasureAndDrawWholeCharacters) {
    RegisterShow();
    FontDesc d;
    d.height = 24;
    d.faceName = "Times New Roman";
    d.charSet = 128;
    Font* japanese = CreateFont(d);
    fonts_.push_back(japanese);
    Canvas c(200, 40), w(200, 40);
    SelectFont(&c.dc, japanese);
    SelectFont(&w.dc, Make("Times New Roman", 24));
    const std::string kana = "\x82\xA0"; // one character of code page 932
    EXPECT_EQ(Extent(c.dc, "a" + kana), Extent(c.dc, "a") + Extent(c.dc, kana));
    EXPECT_EQ(Extent(c.dc, kana + kana), 2 * Extent(c.dc, kana));
    // The same two bytes under a font without the double-byte character set are measured as two
    // characters, which shows that the set of the selected font decides.
    EXPECT_NE(Extent(c.dc, kana), Extent(w.dc, kana)) << "two Windows-1252 characters there";
    // A lead byte at the end of the run counts as one character.
    const std::vector<char> cut = {'a', '\x82'};
    TextSize size;
    ASSERT_TRUE(GetTextExtent(&c.dc, cut.data(), 2, &size));
    EXPECT_EQ(size.cx, Extent(c.dc, "a") + Extent(c.dc, "\x82"));
    SetTextColor(&c.dc, 0xFFFFFF);
    EXPECT_TRUE(TextOut(&c.dc, 0, 0, cut.data(), 2));
}

TEST_F(TextLayerTest, DeviceContextStateHasItsDefaultsAndGetters) {
    Canvas c(4, 4);
    EXPECT_EQ(GetTextColor(&c.dc), 0u);
    EXPECT_EQ(GetBkColor(&c.dc), 0xFFFFFFu);
    EXPECT_EQ(GetBkMode(&c.dc), bk_mode::Opaque);
    EXPECT_EQ(GetTextAlign(&c.dc), text_align::Left | text_align::Top);
    EXPECT_EQ(GetMapMode(&c.dc), map_mode::Text);
    // The setters answer the value that was there before, here the default.
    EXPECT_EQ(SetTextColor(&c.dc, 0x123456), 0u);
    EXPECT_EQ(GetTextColor(&c.dc), 0x123456u);
    EXPECT_EQ(SetBkMode(&c.dc, bk_mode::Transparent), bk_mode::Opaque);
    // 0 is the refusal, and the getter on the next line shows that the old mode stayed.
    EXPECT_EQ(SetBkMode(&c.dc, 7), 0) << "an unknown mode is refused";
    EXPECT_EQ(GetBkMode(&c.dc), bk_mode::Transparent);
    EXPECT_EQ(SetTextAlign(&c.dc, text_align::Baseline), 0u);
    EXPECT_EQ(GetTextAlign(&c.dc), text_align::Baseline);
    EXPECT_EQ(SetMapMode(&c.dc, 2), map_mode::Text);
    EXPECT_EQ(GetMapMode(&c.dc), 2);
    // Fonts: the stock font first, the previous one answered, a deleted one not kept.
    Font* f = Make("Anything", 20);
    EXPECT_EQ(SelectFont(&c.dc, f), StockFont());
    EXPECT_EQ(SelectFont(&c.dc, nullptr), f);
    SelectFont(&c.dc, f);
    DeleteFont(f);
    // The font was deleted by hand while still selected, so it is dropped from the list before
    // TearDown would delete it again. The context must have gone back to the stock font by itself.
    fonts_.clear();
    EXPECT_EQ(CurrentFont(&c.dc), StockFont());
    TextSize size;
    EXPECT_FALSE(GetTextExtent(nullptr, "a", 1, &size));
    EXPECT_FALSE(TextOut(nullptr, 0, 0, "a", 1));
}

TEST_F(TextLayerTest, SurfaceDeviceContextIsBlackAndTakesText) {
    RegisterShow();
    // The display configuration is shared state, so it is reset before the surface is made and
    // again at the end.
    ResetDisplayConfiguration();
    DrawObject* draw = nullptr;
    ASSERT_EQ(CreateDrawObject(nullptr, &draw, nullptr), ResultOk);
    SurfaceDesc d;
    d.flags = sd::Caps | sd::Width | sd::Height | sd::PixelFormat;
    d.width = 64;
    d.height = 32;
    // Sixteen bits with four for each channel, alpha on top; full white with alpha left at 0 is
    // 0x0FFF.
    d.pixelFormat = RgbFormat(16, 0xF00, 0xF0, 0xF, 0xF000);
    d.caps.caps = caps::OffscreenPlain | caps::SystemMemory;
    Surface* s = nullptr;
    ASSERT_EQ(draw->CreateSurface(&d, &s, nullptr), ResultOk);
    for (std::size_t i = 0; i < s->ByteSize(); ++i)
        ASSERT_EQ(s->Bits()[i], 0) << "a new surface is black";
    DeviceContext* dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), ResultOk);
    SelectFont(dc, Make("Impact", 24));
    SetBkMode(dc, bk_mode::Transparent);
    SetTextColor(dc, 0x00FFFFFF);
    EXPECT_TRUE(TextOut(dc, 2, 2, "Go", 2));
    // The context is given back before the pixels are read.
    ASSERT_EQ(s->ReleaseDC(dc), ResultOk);
    int lit = 0;
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            std::uint16_t p;
            // Rows are stepped by the surface's pitch, which may be larger than 64 * 2 bytes. The
            // copy avoids reading the byte memory through a pointer of another type.
            std::memcpy(&p, s->Bits() + y * s->Pitch() + x * 2, 2);
            EXPECT_EQ(p & 0xF000, 0);
            lit += p == 0x0FFF;
        }
    EXPECT_GT(lit, 10);
    // The surface is released before the draw object that created it.
    s->Release();
    draw->Release();
    ResetDisplayConfiguration();
}

} // namespace
