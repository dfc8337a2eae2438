/*
 * Looks up the message, falls back to the caller's literal when that gives nothing, and throws the
 * result.
 */
#include "game/data/fatal_error.h"

#include <stdexcept>
#include <string>

#include "frontend/text/text_manager.h"

namespace Brask {

void FatalError(int textId, std::string_view message) {
    std::string text;
    if (textId != 0) text = TextManager::GetTextCopy(textId);
    if (text.empty()) text.assign(message);
    throw std::runtime_error(text);
}

} // namespace Brask
