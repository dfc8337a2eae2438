// The game's one way to stop with a message: by text id or by literal text.
#pragma once

#include <string_view>

namespace Brask {

// Text id of "the archive could not be opened".
constexpr int TEXT_ARCHIVE_OPEN_FAILED = 1700009;

// Throws std::runtime_error carrying the text of the id in the game text
// table, or the literal when the id is 0 or the table does not hold it (so
// a failure before the table is loaded still says what went wrong).
[[noreturn]] void FatalError(int textId, std::string_view message);

} // namespace Brask
