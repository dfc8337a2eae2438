// Stand-in until the cameraman and speech land.
#include "game/data/scripts.h"
#include "game/view/camera_behaviour.h"

namespace Brask {

int CameramanSlot = -1;

void MakeCameraman(int slot) {
    CameramanSlot = slot;
}
void RemoveCameraman() {
    CameramanSlot = -1;
}
void SayLine(int, int, int, int, int, int) {}

} // namespace Brask
