/*
 * Compares and converts the case of text, cuts it into tokens, and takes paths apart or joins
 * them. The file name, extension and directory functions work from the last separator of either
 * kind, so DirectoryOf followed by SplitPath gives back the whole path. Apart from the in-place
 * case conversions, the functions leave their input unchanged.
 */
#include "engine/core/path_utils.h"

#include <cctype>

namespace Zarngen {

namespace {
const char* const Separators = "/\\";

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

// The size test lets one index serve both texts. Bytes outside A-Z must match exactly, whatever
// the locale.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// A backslash wins even after an earlier slash: "a/b\c" splits into "a/b" and "c". Both views
// point into the caller's text, which must outlive them.
std::pair<std::string_view, std::string_view> SplitFirstComponent(std::string_view path) {
    std::size_t sep = path.find('\\');
    if (sep == std::string_view::npos) sep = path.find('/');
    if (sep == std::string_view::npos) return {path, {}};
    return {path.substr(0, sep), path.substr(sep + 1)};
}

void ToUpper(std::string& text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void ToLower(std::string& text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string ToUpperCopy(const std::string& text) {
    std::string copy = text;
    ToUpper(copy);
    return copy;
}

std::string ToLowerCopy(const std::string& text) {
    std::string copy = text;
    ToLower(copy);
    return copy;
}

// Any one character of delimiters ends a token. For "a,b," the calls return ("a", 2) and then
// ("b", npos), so a trailing delimiter adds no empty token, while adjacent delimiters do give one
// between them.
std::pair<std::string, std::string::size_type>
NextToken(const std::string& text, std::string::size_type start, const std::string& delimiters) {
    const std::string rest = text.substr(start); // throws past the end
    const std::string::size_type d = text.find_first_of(delimiters, start);
    if (d == std::string::npos) return {rest, std::string::npos};
    const std::string::size_type next = d + 1 >= text.size() ? std::string::npos : d + 1;
    return {text.substr(start, d - start), next};
}

std::string SplitPath(const std::string& path) {
    const std::string::size_type sep = path.find_last_of(Separators);
    if (sep == std::string::npos) return path;
    return path.substr(sep + 1);
}

// Searching only the file name keeps directory dots out: "v1.2/readme" has no extension. A
// trailing dot gives "" too, and ".cfg" gives "cfg".
std::string ExtensionOf(const std::string& path) {
    const std::string name = SplitPath(path);
    const std::string::size_type dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 >= name.size()) return std::string();
    return name.substr(dot + 1);
}

std::string StripExtension(const std::string& path) {
    const std::string::size_type sep = path.find_last_of(Separators);
    const std::string::size_type dot = path.rfind('.');
    // A dot before the last separator belongs to a directory, so "a.b/c" is returned unchanged.
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) return path.substr(0, dot);
    return path;
}

std::string DirectoryOf(const std::string& path) {
    const std::string::size_type sep = path.find_last_of(Separators);
    if (sep == std::string::npos) return std::string();
    return path.substr(0, sep + 1);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    // An empty directory must not add a slash, which would turn a relative name into a path from
    // the root.
    if (directory.empty() || IsSeparator(directory.back())) return directory + name;
    return directory + "/" + name;
}

} // namespace Zarngen
