// Line breakers of the text layout library: where a line that overflows is
// broken, by the rules of the text's script.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zarngen {

// True when text begins with one of the entries' bytes; entries end with an
// empty string.
bool IsOneOf(const char* text, const char* const* entries);

class CLineBreaker {
  public:
    // codePage: the selected font's code page, for double-byte stepping.
    explicit CLineBreaker(std::uint32_t codePage, std::uint8_t breakChar = 32, std::uint8_t tabChar = 9)
        : m_codePage(codePage), m_breakChar(breakChar), m_tabChar(tabChar) {}
    virtual ~CLineBreaker() = default;
    CLineBreaker(const CLineBreaker&) = delete;
    CLineBreaker& operator=(const CLineBreaker&) = delete;

    // The break for a line of start that overflows with the character before
    // position; the next line starts skip characters after the break, and
    // spaces break characters of the line end at the break.
    virtual const char* FindBreak(const char* start, const char* position, std::int32_t* spaces,
                                  std::int32_t* skip) const = 0;

    // One whole character forward, never past a zero byte.
    const char* Next(const char* p) const;
    // The start of the character before p (start when p is at start).
    const char* Previous(const char* start, const char* p) const;
    std::uint32_t CodePage() const { return m_codePage; }

  protected:
    std::uint32_t m_codePage;
    std::uint8_t m_breakChar;
    std::uint8_t m_tabChar;
};

class CWesternLineBreaker final : public CLineBreaker {
  public:
    using CLineBreaker::CLineBreaker;
    const char* FindBreak(const char* start, const char* position, std::int32_t* spaces,
                          std::int32_t* skip) const override;
};

// The rules shared by the double-byte breakers: lists of characters that
// break after them, never end a line and never start one, in the code page's bytes.
class CDoubleByteLineBreaker : public CLineBreaker {
  public:
    const char* FindBreak(const char* start, const char* position, std::int32_t* spaces,
                          std::int32_t* skip) const override;
    // The lists as byte strings of the code page (entries it cannot encode are left out).
    const std::vector<std::string>& BreakAfter() const { return m_breakAfter->bytes; }
    const std::vector<std::string>& NeverAtEnd() const { return m_neverAtEnd->bytes; }
    const std::vector<std::string>& NeverAtStart() const { return m_neverAtStart->bytes; }

  protected:
    struct List {
        std::vector<std::string> bytes;
        std::vector<const char*> entries; // ends with an empty string
        bool Has(const char* text) const { return IsOneOf(text, entries.data()); }
    };
    // Lists given as UTF-8 entries; "\x01" followed by bytes keeps them as they stand.
    CDoubleByteLineBreaker(std::uint32_t codePage, std::uint8_t breakChar, std::uint8_t tabChar,
                           const std::vector<const char*>& breakAfter,
                           const std::vector<const char*>& neverAtEnd,
                           const std::vector<const char*>& neverAtStart, bool stepBackFirst);

    // The list in the code page's bytes, encoded once per list and code page.
    static const List& Encoded(std::uint32_t codePage, const std::vector<const char*>& entries);
    const List* m_breakAfter;
    const List* m_neverAtEnd;
    const List* m_neverAtStart;
    bool m_stepBackFirst;
};

class CJapaneseLineBreaker final : public CDoubleByteLineBreaker {
  public:
    explicit CJapaneseLineBreaker(std::uint32_t codePage = 932, std::uint8_t breakChar = 32,
                                  std::uint8_t tabChar = 9);
};

class CSimplifiedChineseLineBreaker final : public CDoubleByteLineBreaker {
  public:
    explicit CSimplifiedChineseLineBreaker(std::uint32_t codePage = 936, std::uint8_t breakChar = 32,
                                           std::uint8_t tabChar = 9);
};

class CTraditionalChineseLineBreaker final : public CDoubleByteLineBreaker {
  public:
    explicit CTraditionalChineseLineBreaker(std::uint32_t codePage = 950, std::uint8_t breakChar = 32,
                                            std::uint8_t tabChar = 9);
};

class CKoreanLineBreaker final : public CDoubleByteLineBreaker {
  public:
    explicit CKoreanLineBreaker(std::uint32_t codePage = 949, std::uint8_t breakChar = 32,
                                std::uint8_t tabChar = 9);
};

// The breaker of a script type (0: by the character set) and character set.
std::unique_ptr<CLineBreaker> MakeLineBreaker(std::int32_t scriptType, std::int32_t charSet,
                                              std::uint8_t breakChar = 32, std::uint8_t tabChar = 9);

} // namespace Zarngen
