// Line breakers on double-byte text of code pages 932, 936, 950 and 949,
// and the Western breaker's runs of blanks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frontend/text/line_breaker.h"
#include "frontend/text/text_layout.h"
#include "platform/text/code_page.h"
#include "tests/frontend/text/mock_text_device.h"

namespace Zarngen {
namespace {

// Checks where lines may break in text whose characters take one or two bytes. Test strings are
// written in UTF-8 and encoded here first, because the breakers work on code page bytes. FindBreak
// receives the line start and the position just after the overflowing character, and returns the
// end of the line along with a count of spaces and the number of bytes to skip. Later tests cover
// stepping by character, the same rules seen through CTextLayout on a mock device, and the code
// page functions underneath. A failed encoding marks the test as failed but lets it go on.
std::string Encode(std::uint32_t codePage, const char* utf8) {
    std::string out;
    EXPECT_TRUE(platform::EncodeUtf8(codePage, utf8, out)) << utf8;
    return out;
}

// Where the break falls, as the UTF-8 text before it, for a line that
// overflows with the character ending before `overflowAfter` (UTF-8).
struct BreakCase {
    const char* name;
    // Selects both the encoding of the three strings and the breaker class under test.
    std::uint32_t codePage;
    const char* text;
    const char* overflowAt; // the text up to and including the overflowing character
    const char* before;     // the text left on the line
};

TEST(LineBreakers, DoubleByteRulesFindTheBreak) {
    // In the small kana row っ overflows; breaking before it would start the next line with it, so
    // the break moves back to あい. Korean goes one character further than the others: with 라
    // overflowing the line keeps 가나, not 가나다. In the 」 row that extra step would put 」 first on
    // the next line, so only 가 remains.
    const BreakCase cases[] = {
        {"plain kana break before the overflowing character", 932, "あいうえお", "あいうえ", "あいう"},
        {"「 never ends a line", 932, "あいう「えお", "あいう「え", "あいう"},
        {"。 at the line start stays behind", 932, "あいう。えお", "あいう。", "あいう。"},
        {"small kana never starts a line", 932, "あいうっえ", "あいうっ", "あい"},
        {"half-width katakana stop ｡", 932, "ｱｲｳ｡ｴ", "ｱｲｳ｡", "ｱｲｳ｡"},
        {"Chinese break after ASCII punctuation", 936, "中文!字", "中文!", "中文!"},
        {"Chinese 。 never starts a line", 936, "中文。字", "中文。", "中"},
        {"Chinese 《 never ends a line", 936, "中文《书》", "中文《书", "中文"},
        {"traditional ， never starts a line", 950, "中文，字", "中文，", "中"},
        {"traditional 「 never ends a line", 950, "中文「字」", "中文「字", "中文"},
        {"Korean steps back once more", 949, "가나다라", "가나다라", "가나"},
        {"Korean 」 never starts a line", 949, "가나」다", "가나」다", "가"},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CLineBreaker> b;
        switch (c.codePage) {
        case 932:
            b = std::make_unique<CJapaneseLineBreaker>();
            break;
        case 936:
            b = std::make_unique<CSimplifiedChineseLineBreaker>();
            break;
        case 950:
            b = std::make_unique<CTraditionalChineseLineBreaker>();
            break;
        // Code page 949 is the one left in the table, so it takes the default branch.
        default:
            b = std::make_unique<CKoreanLineBreaker>();
            break;
        }
        const std::string text = Encode(c.codePage, c.text);
        const std::string overflow = Encode(c.codePage, c.overflowAt);
        const std::string before = Encode(c.codePage, c.before);
        // Starting from -1 shows that FindBreak really wrote the skip; 0 is expected because no
        // blanks surround these breaks.
        std::int32_t spaces = -1, skip = -1;
        // The size of the encoded overflow text is in bytes, so adding it lands just behind the
        // overflowing character.
        const char* at = b->FindBreak(text.c_str(), text.c_str() + overflow.size(), &spaces, &skip);
        EXPECT_EQ(std::string(text.c_str(), at), before);
        EXPECT_EQ(skip, 0);
    }
}

TEST(LineBreakers, ListsHoldTheCodePagesBytes) {
    CJapaneseLineBreaker jp;
    EXPECT_EQ(jp.BreakAfter().size(), 8u);
    EXPECT_EQ(jp.NeverAtEnd().size(), 20u);
    EXPECT_EQ(jp.NeverAtStart().size(), 81u);
    const auto& atEnd = jp.NeverAtEnd();
    // Entries are compared as raw code page bytes, so the lists must not be stored as UTF-8.
    EXPECT_NE(std::find(atEnd.begin(), atEnd.end(), "\x81\x75"), atEnd.end())
        << "「 is 81 75 in code page 932";
    CSimplifiedChineseLineBreaker sc;
    EXPECT_EQ(sc.BreakAfter().size(), 9u);
    EXPECT_EQ(sc.NeverAtEnd().size(), 26u);
    EXPECT_EQ(sc.NeverAtStart().size(), 44u);
    CTraditionalChineseLineBreaker tc;
    EXPECT_EQ(tc.NeverAtEnd().size(), 26u);
    EXPECT_EQ(tc.NeverAtStart().size(), 59u);
    // An entry may hold two double-byte characters, so code that reads the list must compare by
    // the entry's length and not assume one character.
    bool twoCharacters = false;
    for (const std::string& s : tc.NeverAtStart())
        twoCharacters = twoCharacters || s == "\xA1\xA6\xA1\xA8";
    EXPECT_TRUE(twoCharacters);
    CKoreanLineBreaker kr;
    EXPECT_EQ(kr.BreakAfter().size(), 0u);
    EXPECT_EQ(kr.NeverAtEnd().size(), 17u);
    EXPECT_EQ(kr.NeverAtStart().size(), 35u);
    // An entry matches when the text begins with it: abc begins with ab, and the single byte A1
    // matches the first half of a pair. The text a is too short for ab.
    const char* const entries[] = {"ab", "\xA1", ""};
    EXPECT_TRUE(IsOneOf("abc", entries));
    EXPECT_TRUE(IsOneOf("\xA1\xA2", entries));
    EXPECT_FALSE(IsOneOf("a", entries));
}

TEST(LineBreakers, WesternBreakerSkipsTheWholeRunOfBlanks) {
    CWesternLineBreaker w(1252);
    struct Case {
        const char* text;
        std::int32_t position;
        std::int32_t at, spaces, skip;
    };
    // The search goes back from the given position to the nearest run of blanks and breaks at the
    // run's start: in a b c it stops at 3, not 1. The skip covers the whole run, 4 bytes in the
    // mixed one. A lone tab is skipped but adds nothing to the spaces. With no blank the result is
    // the start of the text.
    for (const Case& c :
         {Case{"aaa bbb", 5, 3, 1, 1}, Case{"aaa  \t bbb", 8, 3, 4, 4}, Case{"aaa\tbbb", 5, 3, 0, 1},
          Case{"abcdef", 4, 0, 0, 0}, Case{"a b c", 5, 3, 1, 1}}) {
        std::int32_t spaces = -1, skip = -1;
        const char* at = w.FindBreak(c.text, c.text + c.position, &spaces, &skip);
        EXPECT_EQ(at - c.text, c.at) << c.text;
        EXPECT_EQ(spaces, c.spaces) << c.text;
        EXPECT_EQ(skip, c.skip) << c.text;
    }
}

TEST(LineBreakers, DoubleByteSteppingNeverPassesTheEnd) {
    CJapaneseLineBreaker jp;
    // A complete pair followed by a lone lead byte; the literal's terminator sits at text + 3,
    // where Next must stay.
    const char text[] = "\x82\xA0\x82";
    EXPECT_EQ(jp.Next(text), text + 2);
    EXPECT_EQ(jp.Next(text + 2), text + 3) << "a lead byte before the end counts as one character";
    EXPECT_EQ(jp.Next(text + 3), text + 3);
    // Stepping back has to agree with stepping forward: the lone lead byte is one step, then the
    // pair is one step.
    EXPECT_EQ(jp.Previous(text, text + 3), text + 2);
    EXPECT_EQ(jp.Previous(text, text + 2), text);

    // The layout on a Japanese font: a lead byte just before the end of a text
    // without a terminator draws as one character.
    test::CMockTextDevice dc;
    dc.charSet = 128;
    CTextLayout layout;
    layout.boxRight = 200;
    layout.boxBottom = 100;
    std::vector<char> bytes = {'a', '\x82', '\xA0', '\x82'};
    layout.text = bytes.data();
    // The vector has no terminator, so this length is all that keeps the layout from reading past
    // the last lead byte.
    layout.textLength = static_cast<std::int32_t>(bytes.size());
    layout.font.Select(dc, nullptr);
    ASSERT_TRUE(layout.DrawOnDC(dc, nullptr));
    ASSERT_EQ(dc.outputs.size(), 1u);
    EXPECT_EQ(dc.outputs[0].text, std::string(bytes.begin(), bytes.end()));

    // Wrapping a CP932 line: 「 goes to the next line with what follows it.
    const std::string kana = Encode(932, "あいう「えお");
    // A fresh device drops the recorded output, and with it the character set and the selected
    // font, so both are set again below.
    dc = test::CMockTextDevice{};
    dc.charSet = 128;
    layout.text = kana.c_str();
    layout.textLength = static_cast<std::int32_t>(kana.size());
    layout.boxRight = 80; // 10 px a byte: four characters fit
    layout.font.Select(dc, nullptr);
    ASSERT_TRUE(layout.DrawOnDC(dc, nullptr));
    // The first four characters fill the 80 pixels and え overflows. A break right before it would
    // leave 「 at the end of the line, so the break moves one character further back.
    ASSERT_EQ(dc.outputs.size(), 2u);
    EXPECT_EQ(dc.outputs[0].text, Encode(932, "あいう"));
    EXPECT_EQ(dc.outputs[1].text, Encode(932, "「えお"));
}

TEST(CodePages, LeadBytesAndDecoding) {
    EXPECT_TRUE(platform::IsLeadByte(932, 0x81));
    EXPECT_FALSE(platform::IsLeadByte(932, 0xA1)) << "half-width katakana are single bytes";
    EXPECT_TRUE(platform::IsLeadByte(936, 0xFE));
    EXPECT_FALSE(platform::IsLeadByte(1252, 0x81));
    const std::string pair = Encode(932, "あ");
    EXPECT_EQ(platform::DecodeChar(932, pair.c_str(), 2).code, U'あ');
    EXPECT_EQ(platform::DecodeChar(932, pair.c_str(), 2).length, 2u);
    // With one byte available the lead byte counts as a character of length 1, so a decoding loop
    // still advances.
    EXPECT_EQ(platform::DecodeChar(932, pair.c_str(), 1).length, 1u);
    EXPECT_EQ(platform::DecodeChar(950, Encode(950, "中").c_str(), 2).code, U'中');
    EXPECT_EQ(platform::DecodeChar(949, Encode(949, "가").c_str(), 2).code, U'가');
    EXPECT_EQ(platform::DecodeChar(936, Encode(936, "中").c_str(), 2).code, U'中');
    EXPECT_EQ(platform::DecodeChar(1252, "\x80", 1).code, 0x20ACu);
    std::string out;
    // Code page 1252 has no kana, and the encoder reports that through its result.
    EXPECT_FALSE(platform::EncodeUtf8(1252, "あ", out));
}

} // namespace
} // namespace Zarngen
