// Stand-in until the book viewer lands: it opens nothing.
#include "frontend/screens/book_viewer.h"

namespace Brask {

void OpenDocument(const std::string&, Zarngen::CCamera&) {}

} // namespace Brask
