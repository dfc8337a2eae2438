// Path and text helpers; "/" and "\\" both separate path components.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace Zarngen {

std::string ToUpperCopy(const std::string& text);
void ToUpper(std::string& text);
std::string ToLowerCopy(const std::string& text);
void ToLower(std::string& text);

// Equal texts when A-Z are taken as a-z (no other folding).
bool EqualsNoCase(std::string_view a, std::string_view b);

// The text from start up to the next delimiter, and the position after that
// delimiter (npos at the end). Throws std::out_of_range when start lies
// beyond the text.
std::pair<std::string, std::string::size_type>
NextToken(const std::string& text, std::string::size_type start, const std::string& delimiters);

// Splits at the first backslash, else at the first slash; without either the
// whole path is the head and the rest is empty.
std::pair<std::string_view, std::string_view> SplitFirstComponent(std::string_view path);

// The file name: the text after the last separator ("" when the path ends
// with one; the whole path when it has none).
std::string SplitPath(const std::string& path);
// The text after the last "." of the file name; "" when there is none.
std::string ExtensionOf(const std::string& path);
// The path without the extension of its file name.
std::string StripExtension(const std::string& path);
// The path up to and including its last separator; "" when it has none.
std::string DirectoryOf(const std::string& path);
// directory + name, with "/" between them unless the directory is empty or
// already ends with a separator.
std::string JoinPath(const std::string& directory, const std::string& name);

} // namespace Zarngen
