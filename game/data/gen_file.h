// GEN definition files: text of numbered sections and "KEY : value" lines,
// upper-cased when read and searched key by key.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace Brask {

// 1 when the last GenFile::GetString, GetInt or GetFloat found its key (of
// any GenFile), else 0; set to 1 by SelectSection with a name.
extern int GenKeyFound;

// Longest value a lookup gives; longer values are cut.
constexpr std::size_t GEN_VALUE_MAX = 255;

class GenFile {
  public:
    // Adds the extension "GEN" to the path when it has none (the caller's
    // string is changed), selects the GEN archive, which stays selected, and
    // reads the file from it or from the disk. False when the file is
    // missing, empty or cannot be read.
    bool Open(std::string& path);
    void Close();
    bool IsOpen() const { return !m_text.empty(); }

    // Limits lookups to section n of the name: from the end of its header
    // "NAME_n :" (anywhere in the text; the text's start when missing) to
    // the header of section n + 1 of the same name (else the text's end).
    // Without a name (nullptr) lookups search the whole text again.
    void SelectSection(const char* name, int n);
    // True when the text holds the header "NAME_n :".
    bool HasSection(const char* name, int n) const;

    // The value of "KEY : " (searched as a plain substring from the
    // window's start; it must begin before the window's end): the text up to
    // the first CR, at most GEN_VALUE_MAX bytes, with trailing bytes whose
    // signed value is at most 32 cut. Empty values and values starting with
    // a blank are absent. None for an absent key or a null key.
    std::optional<std::string> GetString(const char* key);
    // The value as the C library reads a decimal int, clamped to the int
    // range; 0 when absent.
    int GetInt(const char* key);
    // The value as the C library reads a floating-point number in the "C"
    // locale; 0 when absent.
    float GetFloat(const char* key);

  private:
    std::optional<std::string> FindValue(const char* key);

    std::string m_text;       // the file's bytes, upper-cased
    std::size_t m_length = 0; // searched bytes: up to the first zero byte
    std::size_t m_windowStart = 0;
    std::size_t m_windowEnd = 0;
};

} // namespace Brask
