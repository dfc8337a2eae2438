/*
 * Builds definition text in memory through chained calls. Section starts a block and forgets the
 * keys of the previous one, while the Key overloads for numbers format their value and hand it to
 * the text overload, which does the checks. Checks run before anything is appended, so a call that
 * throws leaves the text as it was.
 */
#include "game/data/gen_writer.h"

#include <cstdio>
#include <stdexcept>

#include "engine/core/path_utils.h"

namespace Brask {

namespace {

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

GenWriter& GenWriter::Section(std::string_view name, int number) {
    if (name.empty() || HasLineBreak(name))
        throw std::invalid_argument("GEN section name is empty or broken");
    m_text.append(name).append("_").append(std::to_string(number)).append(" :\r\n");
    m_sectionKeys.clear();
    return *this;
}

GenWriter& GenWriter::Key(std::string_view key, std::string_view value) {
    const std::string k(key);
    if (k.empty() || HasLineBreak(k)) throw std::invalid_argument("GEN key \"" + k + "\" is empty or broken");
    if (value.empty() || value.front() == ' ' || HasLineBreak(value))
        throw std::invalid_argument("GEN key " + k + ": the value would not read back");
    const std::string upper = Zarngen::ToUpperCopy(k);
    // A lookup for "SPEED : " also matches inside an earlier "MAXSPEED : ", so a key that ends an
    // earlier key of the section is refused. The opposite order passes, since the shorter key is
    // then found first.
    for (const std::string& earlier : m_sectionKeys)
        if (earlier.size() >= upper.size() &&
            earlier.compare(earlier.size() - upper.size(), upper.size(), upper) == 0)
            throw std::invalid_argument("GEN key " + k + " would read the earlier key " + earlier);
    m_sectionKeys.push_back(upper);
    m_text.append(key).append(" : ").append(value).append("\r\n");
    return *this;
}

GenWriter& GenWriter::Key(std::string_view key, int value) {
    return Key(key, std::to_string(value));
}

GenWriter& GenWriter::Key(std::string_view key, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    std::string text(buffer);
    // The point stops the loop, so 100 goes from "100.000000" to "100." and then "100", keeping
    // its own zeros.
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.') text.pop_back();
    return Key(key, std::string_view(text));
}

GenWriter& GenWriter::Comment(std::string_view text) {
    if (HasLineBreak(text)) throw std::invalid_argument("GEN comment with a line break");
    m_text.append("; ").append(text).append("\r\n");
    return *this;
}

} // namespace Brask
