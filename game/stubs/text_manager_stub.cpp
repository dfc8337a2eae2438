// Stand-in until the game text manager lands: no fonts, an empty table.
#include "frontend/text/text_manager.h"

namespace Brask {

// Answers text requests without holding any: texts come back empty, message calls return 0, and a
// text map keeps nothing of what Create is given.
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

#include "frontend/text/text_map.h"

namespace Brask {

TextMap::TextMap() = default;
TextMap::~TextMap() = default;
void TextMap::Create(const std::string&, platform::Font*, std::uint32_t, std::int32_t) {}
// Writes through both pointers, so neither may be null; equal ends give a width of 0.
void TextMap::GetHorizontalExtent(float* left, float* right) const {
    *left = *right = 0.0f;
}
void TextMap::GetVerticalExtent(float* top, float* bottom) const {
    *top = *bottom = 0.0f;
}

} // namespace Brask
