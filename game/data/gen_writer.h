// GenWriter: writes GEN text files (CR LF lines, "KEY : value" keys, "NAME_n :"
// section headers) in the form GenFile reads back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Brask {

class GenWriter {
  public:
    // Starts section n of a name; the keys that follow belong to it.
    GenWriter& Section(std::string_view name, int number);
    // Writes a key line into the current section (before any section: a
    // file-level key). Throws std::invalid_argument when the key or value
    // would not read back: a line break inside them, an empty value, a value
    // starting with a blank, or a key of the same section whose text ends
    // with this key (the reader would find that earlier line instead).
    GenWriter& Key(std::string_view key, std::string_view value);
    GenWriter& Key(std::string_view key, int value);
    // Writes a real with up to six decimals, without trailing zeros.
    GenWriter& Key(std::string_view key, double value);
    // Writes "; text" as a line of its own.
    GenWriter& Comment(std::string_view text);

    const std::string& Text() const { return m_text; }

  private:
    std::string m_text;
    std::vector<std::string> m_sectionKeys; // upper-cased keys of the current section
};

} // namespace Brask
