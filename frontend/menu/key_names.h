// The menu's key tables: the letter a key types and a key's display name.
#pragma once

#include <string>

namespace Brask {

// Codes 1 to 123 have entries; every other code has none.
constexpr int LAST_NAMED_KEY = 123;

// The lower-case QWERTY letter of the key, else a blank.
char KeyCodeToLetter(int keyCode);
// The key's name (fixed or from the text table), else empty.
std::string KeyCodeToName(int keyCode);

} // namespace Brask
