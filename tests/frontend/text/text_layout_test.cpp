// The text layout library over a fixed-width device context: wrapping,
// alignment, tab stops, visibility, zones, errors and the DC state.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frontend/text/text_layout.h"
#include "platform/system/message_box.h"
#include "tests/frontend/text/mock_text_device.h"

namespace Zarngen {
namespace {

using test::CMockTextDevice;

// "x,y:text" per drawn piece, with "[extra/spaces]" when justified.
std::string Drawn(const CMockTextDevice& dc) {
    // Pieces are kept in drawing order. The suffix depends on the number of spaces, not on the
    // extra pixels, so a justified paragraph's last line with one space still reads [0/1].
    std::string out;
    for (const auto& o : dc.outputs) {
        if (!out.empty()) out += " | ";
        out += std::to_string(o.x) + "," + std::to_string(o.y) + ":" + o.text;
        if (o.spaces) out += "[" + std::to_string(o.extra) + "/" + std::to_string(o.spaces) + "]";
    }
    return out;
}

// "left,top,right,bottom@position" per zone.
std::string Zones(const CTextZoneList& zones) {
    // The position is the offset in the text of the line's first character: for "aaa bbb" broken
    // after the space, the second zone carries 4.
    std::string out;
    for (std::int32_t i = 0; i < zones.Count(); ++i) {
        platform::Rect r;
        std::int32_t position = 0;
        EXPECT_TRUE(zones.GetRect(i, &r));
        EXPECT_TRUE(zones.GetValue(i, &position));
        if (!out.empty()) out += " ";
        out += std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom) + "@" + std::to_string(position);
    }
    return out;
}

// Prepare builds the layout, a test then changes its settings, and Run draws it on the mock
// device. Prepare clears neither dc_ nor zones_, so a test with several runs has to reset them
// itself when it wants a fresh start.
class TextLayoutTest : public ::testing::Test {
  protected:
    // A fresh layout with a box at the origin; 10-px characters 20 px high.
    void Prepare(const std::string& text, std::int32_t width, std::int32_t height) {
        // The layout keeps a bare pointer to the characters, so the string must live in the
        // fixture and not in the argument.
        text_ = text;
        layout_ = std::make_unique<CTextLayout>();
        layout_->boxRight = width;
        layout_->boxBottom = height;
        layout_->text = text_.c_str();
        layout_->textLength = static_cast<std::int32_t>(text_.size());
        layout_->font.Select(dc_, nullptr);
    }
    bool Run() { return layout_->DrawOnDC(dc_, &zones_); }

    std::string text_;
    std::unique_ptr<CTextLayout> layout_;
    CMockTextDevice dc_;
    CTextZoneList zones_;
};

struct LayoutCase {
    const char* name;
    const char* text;
    std::int32_t width, height;
    // Called after Prepare, so it overrides the layout's defaults and can alter the device as
    // well.
    std::function<void(CTextLayout&, CMockTextDevice&)> set;
    const char* drawn;
    // Null leaves the zones unchecked.
    const char* zones;
};

// Wrapping, at 10 px a character: "aaa bbb" needs 70 px, so in a 40 px box bbb moves to the next
// line, and the spaces at the break take no part. A word longer than the box stays whole unless
// breakInsideWords is set; then abcdefgh splits into 4 and 4, and in a 5 px box each line still
// takes one character, or the layout would never end. The negative C of f counts as 3 px of extra
// width: 50 + 3 exceeds 50, so f wraps.
TEST_F(TextLayoutTest, LaysOutTheCasesOfTheTable) {
    auto none = [](CTextLayout&, CMockTextDevice&) {};
    // Alignment shares out what is left over. Justified "aa bb" fills 50 of 55 px, so its one
    // space gets 5. Centring gives (45 - 20) / 2 = 12, middle (101 - 40) / 2 = 30. Spread has 41
    // px spare for two gaps in 101: 21, then 20, hence 0, 41 and 81. In a 50 px box the third line
    // starts at 40 and is drawn though it ends at 60; clipLastLine drops it. testMargins drops the
    // 80 px line yet keeps its height, so ab stays at 20.
    const LayoutCase cases[] = {
        {"two 30-px words in 40 px", "aaa bbb", 40, 100, none, "0,0:aaa | 0,20:bbb",
         "0,0,30,20@0 0,20,30,40@4"},
        {"a run of spaces is skipped whole", "aaa   bbb", 40, 100, none, "0,0:aaa | 0,20:bbb", nullptr},
        {"spaces past the edge at the end make no empty line", "aaaa  ", 40, 100, none, "0,0:aaaa", nullptr},
        {"a word that fits exactly stays", "aaaa", 40, 100, none, "0,0:aaaa", nullptr},
        {"too long, no break inside words", "abcdefgh ij", 40, 100, none, "0,0:abcdefgh | 0,20:ij", nullptr},
        {"too long, break inside words", "abcdefgh", 40, 100,
         [](CTextLayout& l, CMockTextDevice&) { l.breakInsideWords = true; }, "0,0:abcd | 0,20:efgh",
         nullptr},
        {"a character wider than the box still advances", "abc", 5, 100,
         [](CTextLayout& l, CMockTextDevice&) { l.breakInsideWords = true; }, "0,0:a | 0,20:b | 0,40:c",
         nullptr},
        {"justified lines get the spare pixels, the last stays left", "aa bb cc dd", 55, 100,
         [](CTextLayout& l, CMockTextDevice&) { l.hAlign = TEXT_JUSTIFIED; },
         "0,0:aa bb[5/1] | 0,20:cc dd[0/1]", "0,0,55,20@0 0,20,50,40@6"},
        {"each paragraph's last line stays left", "aa bb cc\ndd ee", 55, 100,
         [](CTextLayout& l, CMockTextDevice&) { l.hAlign = TEXT_JUSTIFIED; },
         "0,0:aa bb[5/1] | 0,20:cc | 0,40:dd ee[0/1]", "0,0,55,20@0 0,20,20,40@6 0,40,50,60@9"},
        {"right", "ab", 45, 100, [](CTextLayout& l, CMockTextDevice&) { l.hAlign = TEXT_RIGHT; }, "25,0:ab",
         nullptr},
        {"centre rounds down", "ab", 45, 100,
         [](CTextLayout& l, CMockTextDevice&) { l.hAlign = TEXT_CENTRE; }, "12,0:ab", nullptr},
        {"margins move the box", "ab cd", 55, 100,
         [](CTextLayout& l, CMockTextDevice&) {
             // The inner box runs from 7 to 55 - 3 = 52, 45 px, so the 50 px text wraps; each 20
             // px line ends at 52 and starts at 32. The top margin shifts the lines to 4 and 24.
             l.marginLeft = 7;
             l.marginRight = 3;
             l.marginTop = 4;
             l.hAlign = TEXT_RIGHT;
         },
         "32,4:ab | 32,24:cd", nullptr},
        {"bottom", "ab", 40, 100, [](CTextLayout& l, CMockTextDevice&) { l.vAlign = TEXT_BOTTOM; }, "0,80:ab",
         nullptr},
        {"middle", "ab\ncd", 40, 101, [](CTextLayout& l, CMockTextDevice&) { l.vAlign = TEXT_MIDDLE; },
         "0,30:ab | 0,50:cd", nullptr},
        {"spread shares the free space", "a\nb\nc", 40, 100,
         [](CTextLayout& l, CMockTextDevice&) { l.vAlign = TEXT_SPREAD; }, "0,0:a | 0,40:b | 0,80:c",
         nullptr},
        {"spread gives the remainder from the top", "a\nb\nc", 40, 101,
         [](CTextLayout& l, CMockTextDevice&) { l.vAlign = TEXT_SPREAD; }, "0,0:a | 0,41:b | 0,81:c",
         nullptr},
        {"spread leaves one line at the top", "a", 40, 100,
         [](CTextLayout& l, CMockTextDevice&) { l.vAlign = TEXT_SPREAD; }, "0,0:a", nullptr},
        {"line spacing", "a\nb\nc", 40, 100, [](CTextLayout& l, CMockTextDevice&) { l.lineSpacing = 150; },
         "0,0:a | 0,30:b | 0,60:c", nullptr},
        {"line spacing remainder, one pixel a line", "a\nb", 40, 100,
         [](CTextLayout& l, CMockTextDevice& dc) {
             // 110 percent of 15 is 16.5; the fraction counts as one more pixel, so the second
             // line is at 17.
             dc.height = 15;
             l.lineSpacing = 110;
         },
         "0,0:a | 0,17:b", nullptr},
        {"tab stops", "a\tb\tc", 200, 100,
         [](CTextLayout& l, CMockTextDevice&) {
             // The stops are pixel offsets: a ends at 10 and b jumps to 25, b ends at 35 and c
             // jumps to 70. Tabs do not split the zone, which spans the line from 0 to 80.
             l.tabStops = {25, 70};
         },
         "0,0:a | 25,0:b | 70,0:c", "0,0,80,20@0"},
        {"tab stops count from the line start", "a\tb", 200, 100,
         [](CTextLayout& l, CMockTextDevice&) {
             // The line starts at 20 + 5 = 25, and the stop at 25 is added to that, giving 50.
             l.boxLeft = 20;
             l.marginLeft = 5;
             l.tabStops = {25};
         },
         "25,0:a | 50,0:b", nullptr},
        {"tabs past the stops take the default step", "a\tb\tc", 200, 100,
         [](CTextLayout& l, CMockTextDevice&) { l.tabStops = {25}; }, "0,0:a | 25,0:b | 75,0:c", nullptr},
        {"a tab stops at the right edge", "aaa\t", 45, 100, none, "0,0:aaa | 45,0:", "0,0,45,20@0"},
        {"what follows a tab at the edge wraps", "aaa\tb", 45, 100, none, "0,0:aaa | 0,20:b", nullptr},
        {"the piece after a tab wraps whole", "aa\tbbbb", 60, 100,
         [](CTextLayout& l, CMockTextDevice&) { l.tabStops = {30}; }, "0,0:aa | 0,20:bbbb", nullptr},
        {"lines below the box are not drawn", "a\nb\nc\nd", 40, 50, none, "0,0:a | 0,20:b | 0,40:c",
         "0,0,10,20@0 0,20,10,40@2 0,40,10,60@4"},
        {"clip the last line", "a\nb\nc", 40, 50,
         [](CTextLayout& l, CMockTextDevice&) { l.clipLastLine = true; }, "0,0:a | 0,20:b", nullptr},
        {"test the margins", "abcdefgh\nab", 40, 100,
         [](CTextLayout& l, CMockTextDevice&) { l.testMargins = true; }, "0,20:ab", "0,20,20,40@9"},
        {"zones without drawing", "aaa bbb", 40, 100,
         [](CTextLayout& l, CMockTextDevice&) { l.draw = false; }, "", "0,0,30,20@0 0,20,30,40@4"},
        {"the last character's negative C is overhang", "abc f", 50, 100,
         [](CTextLayout&, CMockTextDevice& dc) { dc.negativeC['f'] = -3; }, "0,0:abc | 0,20:f", nullptr},
        {"an empty paragraph is an empty line", "a\n\nb", 40, 100, none, "0,0:a | 0,20: | 0,40:b", nullptr},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        dc_ = CMockTextDevice{};
        zones_.Clear();
        Prepare(c.text, c.width, c.height);
        c.set(*layout_, dc_);
        // Selected a second time because set may have changed the device's height after Prepare
        // read it; without this the row with height 15 would lay out 20 px lines.
        layout_->font.Select(dc_, nullptr);
        ASSERT_TRUE(Run()) << layout_->GetErrorCode();
        EXPECT_EQ(Drawn(dc_), c.drawn);
        if (c.zones) {
            EXPECT_EQ(Zones(zones_), c.zones);
        }
    }
}

TEST_F(TextLayoutTest, PiecesTakeTheLayoutsColoursAndJustificationIsResetAfterEachLine) {
    Prepare("aa bb cc", 55, 100);
    layout_->hAlign = TEXT_JUSTIFIED;
    layout_->textColor = 0x123456;
    layout_->backgroundColor = 0x654321;
    layout_->transparent = false;
    ASSERT_TRUE(Run());
    ASSERT_EQ(dc_.outputs.size(), 2u);
    EXPECT_EQ(dc_.outputs[0].color, 0x123456u);
    EXPECT_EQ(dc_.outputs[0].background, 0x654321u);
    EXPECT_EQ(dc_.outputs[0].bkMode, platform::bk_mode::Opaque);
    // The first pair gives 5 spare pixels to one space and the second takes that back. The last
    // line has no space and adds a single zero pair.
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{5, 1}, {0, 0}, {0, 0}};
    EXPECT_EQ(dc_.justifications, expected);
}

TEST_F(TextLayoutTest, FailuresSetTheirCodesDrawNothingAndRestoreTheDeviceContext) {
    struct Case {
        const char* name;
        std::string text;
        bool failExtent;
        std::int32_t code;
    };
    // The empty string still yields a valid pointer, so the first case fails on its length of 0;
    // the second has text but cannot measure it.
    for (const Case& c : {Case{"length 0", "", false, TEXT_ERROR_NO_TEXT},
                          Case{"extent fails", "abc", true, TEXT_ERROR_EXTENT}}) {
        SCOPED_TRACE(c.name);
        dc_ = CMockTextDevice{};
        dc_.mapMode = 3;
        dc_.align = platform::text_align::Baseline;
        dc_.textColor = 0x111111;
        dc_.bkColor = 0x222222;
        dc_.bkMode = platform::bk_mode::Opaque;
        Prepare(c.text, 100, 100);
        dc_.failExtent = c.failExtent;
        EXPECT_FALSE(Run());
        EXPECT_EQ(layout_->GetErrorCode(), c.code);
        EXPECT_TRUE(dc_.outputs.empty());
        EXPECT_EQ(zones_.Count(), 0);
        EXPECT_EQ(dc_.mapMode, 3);
        EXPECT_EQ(dc_.align, platform::text_align::Baseline);
        EXPECT_EQ(dc_.textColor, 0x111111u);
        EXPECT_EQ(dc_.bkColor, 0x222222u);
        EXPECT_EQ(dc_.bkMode, platform::bk_mode::Opaque);
        EXPECT_NE(std::string(layout_->ErrorText()).find(std::to_string(c.code)), std::string::npos);
    }
    // A null text fails the same way; a good run clears the error.
    dc_ = CMockTextDevice{};
    Prepare("ab", 100, 100);
    // textLength is still 2, so it is the null pointer alone that makes the run fail.
    layout_->text = nullptr;
    EXPECT_FALSE(Run());
    EXPECT_EQ(layout_->GetErrorCode(), TEXT_ERROR_NO_TEXT);
    layout_->text = text_.c_str();
    EXPECT_TRUE(Run());
    EXPECT_EQ(layout_->GetErrorCode(), 0);
}

TEST_F(TextLayoutTest, DeviceContextStateIsRestoredAfterASuccessAndPreparedForDrawing) {
    dc_.mapMode = 4;
    dc_.align = platform::text_align::Right;
    Prepare("aa bb", 100, 100);
    layout_->textColor = 0xABCDEF;
    ASSERT_TRUE(Run());
    EXPECT_EQ(dc_.mapMode, 4);
    EXPECT_EQ(dc_.align, platform::text_align::Right);
    // 0 is the colour the mock device started with, not the layout's 0xABCDEF.
    EXPECT_EQ(dc_.textColor, 0u);
    // Without saving, the text colour and the prepared modes stay.
    layout_->saveDCState = false;
    // The first run put mode 4 and right alignment back, so the values below can come only from
    // this run.
    ASSERT_TRUE(Run());
    EXPECT_EQ(dc_.mapMode, platform::map_mode::Text);
    EXPECT_EQ(dc_.align, platform::text_align::Left);
    EXPECT_EQ(dc_.textColor, 0xABCDEFu);
}

TEST_F(TextLayoutTest, ZonesMadeBeforeAreKeptAndAccessorsRefuseBadIndexes) {
    Prepare("aaa bbb", 40, 100);
    ASSERT_TRUE(Run());
    ASSERT_TRUE(Run());
    // Each run adds one zone per line: two runs of two lines make 4, so 3 is the last valid index.
    EXPECT_EQ(zones_.Count(), 4);
    platform::Rect r;
    std::int32_t v = 0;
    EXPECT_FALSE(zones_.GetRect(4, &r));
    EXPECT_FALSE(zones_.GetRect(-1, &r));
    EXPECT_FALSE(zones_.GetRect(0, nullptr));
    EXPECT_FALSE(zones_.GetValue(4, &v));
    EXPECT_FALSE(zones_.GetValue(0, nullptr));
    zones_.Clear();
    EXPECT_EQ(zones_.Count(), 0);
}

TEST(TextLibrary, ErrorTextsAndTheVersionCheck) {
    EXPECT_STREQ(TextManagerErrorText(-7440),
                 "ZarnText Manager Error -7440\tProblem with cap computing. Contact the Brask maintainers.");
    EXPECT_STREQ(TextManagerErrorText(-7425),
                 "ZarnText Manager Error -7425\tNo text is defined to be displayed.");
    EXPECT_STREQ(TextManagerErrorText(-7430),
                 "ZarnText Manager Error -7430\tProblem with hline adding. Contact the Brask maintainers");
    EXPECT_STREQ(
        TextManagerErrorText(-7450),
        "ZarnText Manager Error -7450\tProblem with line size computaing. Contact the Brask maintainers.");
    // The code is padded to four characters, so 12 gets two blanks more after the separator; an
    // unknown code still gives a full text.
    EXPECT_STREQ(TextManagerErrorText(12), "ZarnText Manager Error   12\tUndefined error.");

    // Static because the sink below is a lambda without captures and can reach no ordinary local.
    static int boxes = 0;
    static std::string shown;
    boxes = 0;
    auto previous =
        platform::SetMessageBoxSink([](const char* text, const char* caption, platform::MessageBoxIcon) {
            ++boxes;
            shown = std::string(caption) + "|" + text;
        });
    CTextLayout layout;
    EXPECT_EQ(layout.GetBanner(), nullptr);
    // An equal version raises no message and sets the banner, with 20100 written as 2.01.00.
    EXPECT_TRUE(CheckTextLibraryVersion(20100, layout));
    EXPECT_EQ(boxes, 0);
    EXPECT_STREQ(layout.GetBanner(), "Zarn Text Library Version 2.01.00");
    // An older number still answers true; the difference is just a warning, shown at each call, so
    // two calls make two boxes.
    EXPECT_TRUE(CheckTextLibraryVersion(20000, layout));
    EXPECT_TRUE(CheckTextLibraryVersion(20000, layout));
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(shown, "WARNING...|ZARNTD.H reports to be at version 20000\nand LIBRARY indicates version "
                     "20100.\nCheck out for updated library\nat technical direction offices.\n");
    platform::SetMessageBoxSink(previous);
    layout.ResetState();
    EXPECT_EQ(layout.GetBanner(), nullptr);
    EXPECT_FALSE(InstallFontFile("datas/fonts/Impact.ttf", true, "Impact"));
    EXPECT_FALSE(RemoveFontFile("datas/fonts/Impact.ttf", "Impact"));
}

TEST(TextLibrary, FontDescriptionDefaultsCopiesAndSelection) {
    CFontDesc d;
    EXPECT_EQ(d.height, 12);
    EXPECT_EQ(d.width, 9);
    EXPECT_EQ(d.weight, 400);
    EXPECT_EQ(d.charSet, 1);
    EXPECT_EQ(d.quality, 4);
    EXPECT_EQ(d.pitchAndFamily, 2);
    EXPECT_EQ(d.faceName, "Arial");
    // The break characters are plain codes: 32 is the space, 9 the tab, 0 the end of the string
    // and 10 the line feed that separates paragraphs.
    EXPECT_EQ(d.breakChar, 32);
    EXPECT_EQ(d.tabChar, 9);
    EXPECT_EQ(d.endChar, 0);
    EXPECT_EQ(d.paragraphSeparator, 10);

    CFontDesc other;
    other.height = 34;
    other.weight = 700;
    other.italic = 1;
    other.faceName = "Times New Roman";
    other.breakChar = '_';
    other.scriptType = 2;
    d = other;
    EXPECT_EQ(d.height, 34);
    EXPECT_EQ(d.italic, 1);
    EXPECT_EQ(d.faceName, "Times New Roman");
    EXPECT_EQ(d.breakChar, 32) << "only the 14 font values are copied";
    EXPECT_EQ(d.scriptType, 0);

    platform::Font* font = d.CreateFont();
    ASSERT_NE(font, nullptr);
    const platform::FontDesc* values = platform::GetFontDesc(font);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->height, 34);
    EXPECT_EQ(values->weight, 700);
    EXPECT_EQ(values->faceName, "Times New Roman");

    // Select stores the font's values and picks the breaker.
    struct Case {
        std::int32_t scriptType;
        std::uint8_t charSet;
        const char* breaker;
    };
    // Script type 0 lets the character set decide: 128, 134, 136 and 129 pick the Asian breakers,
    // 0 the Western one. Types 1 to 5 name the breaker themselves, so type 1 stays Western even
    // with 128; type 6 falls back to Western.
    for (const Case& c : {Case{0, 0, "Western"}, Case{0, 128, "Japanese"}, Case{0, 134, "SimplifiedChinese"},
                          Case{0, 136, "TraditionalChinese"}, Case{0, 129, "Korean"}, Case{1, 128, "Western"},
                          Case{2, 0, "Japanese"}, Case{3, 0, "SimplifiedChinese"},
                          Case{4, 0, "TraditionalChinese"}, Case{5, 0, "Korean"}, Case{6, 128, "Western"}}) {
        CMockTextDevice dc;
        dc.charSet = c.charSet;
        dc.height = 27;
        d.scriptType = c.scriptType;
        // An address to compare with, nothing more: it shows that Select returns the font that was
        // selected before.
        platform::Font* stock = reinterpret_cast<platform::Font*>(&dc);
        dc.font = stock;
        EXPECT_EQ(d.Select(dc, font), stock);
        EXPECT_EQ(dc.font, font);
        // The height comes from the device's metrics, 27, not from the 34 in the description.
        EXPECT_EQ(d.selectedHeight, 27);
        EXPECT_EQ(d.selectedCharSet, c.charSet);
        CLineBreaker* b = d.breaker.get();
        const std::string kind = dynamic_cast<CWesternLineBreaker*>(b)              ? "Western"
                                 : dynamic_cast<CJapaneseLineBreaker*>(b)           ? "Japanese"
                                 : dynamic_cast<CSimplifiedChineseLineBreaker*>(b)  ? "SimplifiedChinese"
                                 : dynamic_cast<CTraditionalChineseLineBreaker*>(b) ? "TraditionalChinese"
                                 : dynamic_cast<CKoreanLineBreaker*>(b)             ? "Korean"
                                                                                    : "none";
        EXPECT_EQ(kind, c.breaker) << c.scriptType << " " << int(c.charSet);
    }
    platform::DeleteFont(font);
}

} // namespace
} // namespace Zarngen
