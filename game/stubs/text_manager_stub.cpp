// Stand-in until the game text manager lands: no fonts, an empty table.
#include "frontend/text/text_manager.h"

namespace Brask {

void TextManager::Init(int) {}

std::string TextManager::GetTextCopy(int) {
    return {};
}

int TextManager::ShowMessage(int) {
    return 0;
}
int TextManager::ShowMessageStyled(int, int, int) {
    return 0;
}
void TextManager::ClearMessages() {}
void TextManager::Shutdown() {}
void TextManager::Release() {}
void TextManager::Restore() {}

} // namespace Brask
