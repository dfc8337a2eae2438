// Stand-in until the views' scene drawing lands: nothing is drawn.
#include "game/view/views.h"

namespace Brask {

void RenderViews() {}
void RenderCameraView(int) {}

} // namespace Brask
