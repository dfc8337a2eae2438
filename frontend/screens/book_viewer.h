// The book viewer: the pages of a document read from the inventory.
#pragma once

#include <string>

namespace Zarngen {
class CCamera;
}

namespace Brask {

// Opens the document of that name over the camera's scene; the viewer hands
// back to the inventory screen when the book closes.
void OpenDocument(const std::string& name, Zarngen::CCamera& camera);

} // namespace Brask
