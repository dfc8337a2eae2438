// Stand-in until display device selection lands: no window is opened.
#include "game/view/display_device.h"

namespace Brask {

void SelectDisplayDevice() {}

} // namespace Brask
