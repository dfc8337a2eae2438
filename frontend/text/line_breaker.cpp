/*
 * Finds where an overflowing line of text is broken, for Western and for double-byte scripts.
 * MakeLineBreaker picks a breaker by script type or character set, and a layout then calls its
 * FindBreak, which walks back from the overflow through Previous. The Western breaker looks for
 * blanks; the double-byte ones test characters against lists. Those lists are written in UTF-8 and
 * turned once into the bytes of the code page, then shared through a locked cache by the breakers
 * that use them.
 */
#include "frontend/text/line_breaker.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/text/code_page.h"

namespace Zarngen {

namespace {

// Entries that keep their bytes as they stand start with this byte.
constexpr char kRawBytes = '\x01';

// The lists are keyed by their address once encoded: each is a named global.
const std::vector<const char*> kNone;
// A character of this list stays on the line even when it is the one that overflows, because
// FindBreak then breaks behind it.
const std::vector<const char*> kJapaneseBreakAfter = {",", ".", "｡", "､", "、", "。", "，", "．"};
const std::vector<const char*> kJapaneseNeverAtEnd = {"$",  "(",  "[",  "\\", "{",  "｢",  "‘",
                                                      "“",  "（", "〔", "［", "｛", "〈", "《",
                                                      "「", "『", "【", "￥", "＄", "£"};
const std::vector<const char*> kJapaneseNeverAtStart = {
    "!",  "%",  ")",  ",",  ".",  "?",  "]",  "}",  "｡",  "｣",  "､",  "･",  "ｧ",  "ｨ",  "ｩ",  "ｪ",  "ｫ",
    "ｬ",  "ｭ",  "ｮ",  "ｯ",  "ｰ",  "ﾞ",  "ﾟ",  "、", "。", "，", "．", "・", "：", "；", "？", "！", "゛",
    "゜", "ヽ", "ヾ", "ゝ", "ゞ", "々", "ー", "’",  "”",  "）", "〕", "］", "｝", "〉", "》", "」", "』",
    "】", "°",  "′",  "″",  "℃",  "¢",  "％", "‰",  "ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "っ", "ゃ", "ゅ", "ょ",
    "ゎ", "ァ", "ィ", "ゥ", "ェ", "ォ", "ッ", "ャ", "ュ", "ョ", "ヮ", "ヵ", "ヶ"};

// Both Chinese breakers use this list. It is encoded once for each of their code pages, since the
// code page is part of the cache key.
const std::vector<const char*> kChineseBreakAfter = {"!", ")", ",", ".", ":", ";", "?", "]", "}"};

const std::vector<const char*> kSimplifiedNeverAtEnd = {"(",  "[",  "{",  "‘",  "\x01\x07\x31\xB0",
                                                        "〔", "〈", "《", "「", "『",
                                                        "〖", "【", "（", "．", "０",
                                                        "１", "２", "３", "４", "５",
                                                        "６", "７", "８", "９", "［",
                                                        "｛"};
const std::vector<const char*> kSimplifiedNeverAtStart = {
    "!",  ")",  ",",  ".",  ":",  ";",  "?",  "]",  "}",  "、", "。", "・", "ˉ",  "ˇ",  "¨",
    "〃", "々", "―",  "～", "‖",  "…",  "’",  "”",  "〕", "〉", "》", "」", "』", "〗", "】",
    "∶",  "！", "＂", "＇", "）", "，", "．", "：", "；", "？", "］", "｀", "｜", "｝"};

const std::vector<const char*> kTraditionalNeverAtEnd = {"(",  "[",  "{",  "（", "\x01\x07\x31\x5F",
                                                         "｛", "︷", "〔", "︹", "【",
                                                         "︻", "《", "︽", "〈", "︿",
                                                         "「", "﹁", "『", "﹃", "﹙",
                                                         "﹛", "﹝", "‘",  "“",  "〝",
                                                         "‵"};
const std::vector<const char*> kTraditionalNeverAtStart = {"!",  ")",  ",",
                                                           ".",  ":",  ";",
                                                           "?",  "]",  "}",
                                                           "，", "、", "。",
                                                           "．", "•",  "；",
                                                           "：", "？", "！",
                                                           "︰", "…",  "‥",
                                                           "﹐", "､",  "﹒",
                                                           "·",  "﹔", "﹕",
                                                           "﹖", "﹗", "｜",
                                                           "–",  "︱", "—",
                                                           "︳", "╴",  "︴",
                                                           "﹏", "）", "︶",
                                                           "｝", "︸", "〕",
                                                           "︺", "】", "︼",
                                                           "》", "︾", "〉",
                                                           "﹀", "」", "﹂",
                                                           "』", "﹄", "﹚",
                                                           "﹜", "﹞", "\x01\xA1\xA6\xA1\xA8",
                                                           "〞", "′"};

const std::vector<const char*> kKoreanNeverAtEnd = {
    "(",  "[",  "\\", "7b", "\x01\x07\x31\xAE", "“", "〔", "〈", "《", "「", "『", "【", "＄",
    "（", "［", "￦", "｛"};
const std::vector<const char*> kKoreanNeverAtStart = {
    "!",  "%", ")", ",", ".", ":",  ";",  "?",  "]",  "}",  "、", "’",  "”",  "〕", "〉", "》", "」", "』",
    "】", "°", "′", "″", "℃", "￠", "！", "％", "）", "，", "．", "：", "；", "？", "￦", "］", "｝"};

} // namespace

// Compares only as many bytes as the entry has, so text must point at the start of a character. An
// empty entry would match any text, which is why it can serve as the end mark. Empty text matches
// nothing.
bool IsOneOf(const char* text, const char* const* entries) {
    if (!text || !entries) return false;
    for (; *entries && **entries; ++entries)
        if (std::strncmp(text, *entries, std::strlen(*entries)) == 0) return true;
    return false;
}

const char* CLineBreaker::Next(const char* p) const {
    if (!*p) return p;
    // The cast matters because lead bytes lie above 127 and char may be signed. A lead byte
    // directly before the zero byte counts as one byte, so the end of the text is not skipped.
    if (platform::IsLeadByte(m_codePage, static_cast<std::uint8_t>(*p)) && p[1] != 0) return p + 2;
    return p + 1;
}

const char* CLineBreaker::Previous(const char* start, const char* p) const {
    if (p <= start) return start;
    if (!platform::IsDoubleByteCodePage(m_codePage)) return p - 1;
    // A trail byte can look like a lead byte or a plain character, so stepping back is not
    // possible from p alone; the walk goes forward from start, which must be a character boundary.
    // In code page 932, with the bytes 41 95 5C and p behind them, q goes to offset 1 and the
    // answer is 1, not the 5C at offset 2.
    const char* q = start;
    for (;;) {
        const char* n = Next(q);
        // The second test ends the walk at a zero byte before p, where Next no longer moves.
        if (n >= p || n == q) return q;
        q = n;
    }
}

// Without a blank the answer is start with skip 0, so the caller has to break the line some other
// way. A start with skip above 0 means that the line begins with blanks.
const char* CWesternLineBreaker::FindBreak(const char* start, const char* position, std::int32_t* spaces,
                                           std::int32_t* skip) const {
    std::int32_t outSpaces = 0, outSkip = 0;
    const char* result = start;
    auto blank = [&](const char* p) {
        return static_cast<std::uint8_t>(*p) == m_breakChar || static_cast<std::uint8_t>(*p) == m_tabChar;
    };
    const char* q = position;
    while (q > start) {
        q = Previous(start, q);
        if (!blank(q)) continue;
        const bool throughBreak = static_cast<std::uint8_t>(*q) == m_breakChar;
        // The whole run of blanks ending at q (what follows q up to the position is no blank).
        const char* first = q;
        while (first > start && blank(first - 1))
            --first;
        // For "ab  cd" with the position at its end, q stops at offset 3 and first at 2: the break
        // is at 2, skip is 2 and the next line starts at "cd".
        outSkip = static_cast<std::int32_t>(q + 1 - first);
        // The last blank of the run decides: if it is a tab, no spaces are reported, and if it is
        // the break character, the whole run counts.
        outSpaces = throughBreak ? outSkip : 0;
        result = first;
        break;
    }
    if (spaces) *spaces = outSpaces;
    if (skip) *skip = outSkip;
    return result;
}

// The breaker keeps only pointers into the cache of Encoded, which lives until the program ends,
// so breakers are cheap to make and own no lists.
CDoubleByteLineBreaker::CDoubleByteLineBreaker(std::uint32_t codePage, std::uint8_t breakChar,
                                               std::uint8_t tabChar,
                                               const std::vector<const char*>& breakAfter,
                                               const std::vector<const char*>& neverAtEnd,
                                               const std::vector<const char*>& neverAtStart,
                                               bool stepBackFirst)
    : CLineBreaker(codePage, breakChar, tabChar), m_breakAfter(&Encoded(codePage, breakAfter)),
      m_neverAtEnd(&Encoded(codePage, neverAtEnd)), m_neverAtStart(&Encoded(codePage, neverAtStart)),
      m_stepBackFirst(stepBackFirst) {}

namespace {

// Characters some code pages only hold as a look-alike: the middle dots and
// the half-width comma.
const char* LookAlike(const char* utf8) {
    struct Pair {
        const char* from;
        const char* to;
    };
    // These are tried only after the code page has refused the character itself.
    static const Pair pairs[] = {{"・", "·"}, {"•", "‧"}, {"､", "、"}};
    for (const Pair& p : pairs)
        if (std::strcmp(utf8, p.from) == 0) return p.to;
    return nullptr;
}

} // namespace

// The key is the address of the list, not its content, so a temporary vector must not be passed:
// another list could later have the same address and get the wrong bytes.
const CDoubleByteLineBreaker::List& CDoubleByteLineBreaker::Encoded(std::uint32_t codePage,
                                                                    const std::vector<const char*>& entries) {
    static std::mutex mutex;
    static std::map<std::pair<std::uint32_t, const void*>, List> cache;
    // The lock is held while a list is being filled, so another thread cannot get a half-built
    // one. Afterwards the list is only read, and map elements do not move, so the returned
    // reference stays valid without the lock.
    std::lock_guard<std::mutex> lock(mutex);
    const auto key = std::make_pair(codePage, static_cast<const void*>(&entries));
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    List& list = cache[key];
    for (const char* e : entries) {
        std::string bytes;
        if (e[0] == kRawBytes) {
            bytes = e + 1;
        } else if (!platform::EncodeUtf8(codePage, e, bytes)) {
            const char* alike = LookAlike(e);
            if (!alike || !platform::EncodeUtf8(codePage, alike, bytes)) continue;
        }
        // An empty string among the entries would end the search of IsOneOf too early.
        if (!bytes.empty()) list.bytes.push_back(bytes);
    }
    // The pointers are taken only when all strings are in place, because a growing vector moves
    // its strings and would leave earlier pointers dangling.
    for (const std::string& b : list.bytes)
        list.entries.push_back(b.c_str());
    list.entries.push_back("");
    return list;
}

const char* CDoubleByteLineBreaker::FindBreak(const char* start, const char* position, std::int32_t* spaces,
                                              std::int32_t* skip) const {
    std::int32_t outSpaces = 0;
    // This is the character that overflowed, the first candidate to begin the next line.
    const char* q = Previous(start, position);
    // Here the break starts one character earlier, so for "ABCD" overflowing at D the next line
    // begins with C.
    if (m_stepBackFirst) q = Previous(start, q);
    if (!m_stepBackFirst && m_breakAfter->Has(q)) {
        if (spaces) *spaces = 0;
        if (skip) *skip = 0;
        return Next(q);
    }
    // Takes characters that may not end a line along to the next one: for "AB「C" overflowing at C,
    // q moves to the bracket and the next line is "「C".
    while (q > start && m_neverAtEnd->Has(Previous(start, q)))
        q = Previous(start, q);
    // Moves back until q may begin a line: for "ABC」" overflowing at the bracket, q moves to C and
    // the next line is "C」". This loop runs last, so its rule wins over the one above. Both loops
    // stop at start, and the caller may get start itself back.
    while (q > start && m_neverAtStart->Has(q)) {
        if (static_cast<std::uint8_t>(*q) == m_breakChar) ++outSpaces;
        q = Previous(start, q);
    }
    if (spaces) *spaces = outSpaces;
    if (skip) *skip = 0;
    return q;
}

CJapaneseLineBreaker::CJapaneseLineBreaker(std::uint32_t codePage, std::uint8_t breakChar,
                                           std::uint8_t tabChar)
    : CDoubleByteLineBreaker(codePage, breakChar, tabChar, kJapaneseBreakAfter, kJapaneseNeverAtEnd,
                             kJapaneseNeverAtStart, false) {}

CSimplifiedChineseLineBreaker::CSimplifiedChineseLineBreaker(std::uint32_t codePage, std::uint8_t breakChar,
                                                             std::uint8_t tabChar)
    : CDoubleByteLineBreaker(codePage, breakChar, tabChar, kChineseBreakAfter, kSimplifiedNeverAtEnd,
                             kSimplifiedNeverAtStart, false) {}

CTraditionalChineseLineBreaker::CTraditionalChineseLineBreaker(std::uint32_t codePage, std::uint8_t breakChar,
                                                               std::uint8_t tabChar)
    : CDoubleByteLineBreaker(codePage, breakChar, tabChar, kChineseBreakAfter, kTraditionalNeverAtEnd,
                             kTraditionalNeverAtStart, false) {}

// The empty list fits the last argument: with stepBackFirst set, FindBreak does not consult the
// break-after list.
CKoreanLineBreaker::CKoreanLineBreaker(std::uint32_t codePage, std::uint8_t breakChar, std::uint8_t tabChar)
    : CDoubleByteLineBreaker(codePage, breakChar, tabChar, kNone, kKoreanNeverAtEnd, kKoreanNeverAtStart,
                             true) {}

std::unique_ptr<CLineBreaker> MakeLineBreaker(std::int32_t scriptType, std::int32_t charSet,
                                              std::uint8_t breakChar, std::uint8_t tabChar) {
    // A script type other than 0 wins over the character set. Values outside 2..5 end in the
    // Western breaker.
    std::int32_t kind = scriptType;
    if (kind == 0) {
        switch (charSet) {
        case platform::charset::ShiftJis:
            kind = 2;
            break;
        case platform::charset::Gb2312:
            kind = 3;
            break;
        case platform::charset::ChineseBig5:
            kind = 4;
            break;
        case platform::charset::Hangul:
            kind = 5;
            break;
        default:
            kind = 1;
            break;
        }
    }
    // The double-byte breakers read their own code page; the Western one the font's.
    switch (kind) {
    case 2:
        return std::make_unique<CJapaneseLineBreaker>(932, breakChar, tabChar);
    case 3:
        return std::make_unique<CSimplifiedChineseLineBreaker>(936, breakChar, tabChar);
    case 4:
        return std::make_unique<CTraditionalChineseLineBreaker>(950, breakChar, tabChar);
    case 5:
        return std::make_unique<CKoreanLineBreaker>(949, breakChar, tabChar);
    default:
        // The character set still counts here when the script type has forced this breaker, since
        // it supplies the code page for stepping.
        return std::make_unique<CWesternLineBreaker>(platform::CodePageOfCharSet(charSet), breakChar,
                                                     tabChar);
    }
}

} // namespace Zarngen
