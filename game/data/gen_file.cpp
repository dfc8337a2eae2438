/*
 * Loads a definition file into one upper-cased string and answers lookups by plain text search,
 * with no parsed index. Open fills the text, SelectSection narrows the window in which FindValue
 * accepts a key, and GetString, GetInt and GetFloat build on what FindValue returns. A lookup
 * leaves its outcome in the global GenKeyFound, so a caller that must tell a stored 0 from an
 * absent key has to read it before the next call.
 */
#include "game/data/gen_file.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string_view>

#include "game/data/archive_set.h"

namespace Brask {

int GenKeyFound = 0;

namespace {

void UpperAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// The number is a long long so that SelectSection can ask for the section after INT_MAX without
// overflow. The " :" ending keeps section 1 from matching the header of section 11.
std::string SectionHeader(const char* name, long long n) {
    std::string header = std::string(name) + "_" + std::to_string(n) + " :";
    UpperAscii(header);
    return header;
}

locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

bool GenFile::Open(std::string& path) {
    // Closing first means a failed load leaves no text of the previous file behind.
    Close();
    AddDefaultExtension(path, "GEN");
    SelectArchive(ARCHIVE_GENS);
    std::optional<FileBlock> block = LoadWholeFile(path);
    if (!block) return false;
    m_text.assign(block->Text(), block->Size());
    UpperAscii(m_text);
    m_length = std::strlen(m_text.c_str());
    m_windowStart = 0;
    m_windowEnd = m_length;
    return true;
}

void GenFile::Close() {
    std::string().swap(m_text);
    m_length = m_windowStart = m_windowEnd = 0;
}

void GenFile::SelectSection(const char* name, int n) {
    if (name == nullptr) {
        m_windowStart = 0;
        m_windowEnd = m_length;
        return;
    }
    GenKeyFound = 0;
    const std::string_view text(m_text.data(), m_length);
    const std::string header = SectionHeader(name, n);
    const std::size_t at = text.find(header);
    m_windowStart = at == std::string_view::npos ? 0 : at + header.size();
    // The search starts behind this section's header, so a section n + 1 placed earlier in the
    // text does not end the window.
    const std::size_t next = text.find(SectionHeader(name, static_cast<long long>(n) + 1), m_windowStart);
    m_windowEnd = next == std::string_view::npos ? m_length : next;
    GenKeyFound = 1;
}

bool GenFile::HasSection(const char* name, int n) const {
    if (name == nullptr) return false;
    return std::string_view(m_text.data(), m_length).find(SectionHeader(name, n)) != std::string_view::npos;
}

std::optional<std::string> GenFile::FindValue(const char* key) {
    GenKeyFound = 0;
    if (key == nullptr) return std::nullopt;
    std::string pattern = std::string(key) + " : ";
    UpperAscii(pattern);
    const std::string_view text(m_text.data(), m_length);
    const std::size_t at = text.find(pattern, m_windowStart);
    if (at == std::string_view::npos || at >= m_windowEnd) return std::nullopt;
    std::string_view value = text.substr(at + pattern.size());
    value = value.substr(0, std::min(value.find('\r'), GEN_VALUE_MAX));
    if (value.empty() || value.front() == ' ') return std::nullopt;
    // Bytes from 128 up are negative as signed char, so they are cut from the end like blanks; the
    // first byte stays in any case.
    while (value.size() > 1 && static_cast<signed char>(value.back()) <= 32)
        value.remove_suffix(1);
    GenKeyFound = 1;
    return std::string(value);
}

std::optional<std::string> GenFile::GetString(const char* key) {
    return FindValue(key);
}

int GenFile::GetInt(const char* key) {
    const std::optional<std::string> value = FindValue(key);
    if (!value) return 0;
    // The conversion stops at the first character that is no digit, so "12 MS" gives 12, and a
    // plain word gives 0 with GenKeyFound still 1.
    const long long n = std::strtoll(value->c_str(), nullptr, 10);
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

float GenFile::GetFloat(const char* key) {
    const std::optional<std::string> value = FindValue(key);
    if (!value) return 0.0f;
    const double d = strtod_l(value->c_str(), nullptr, CLocale());
    // Beyond the float range the value becomes infinite, as the hardware's
    // conversion does.
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

} // namespace Brask
