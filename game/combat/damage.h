// Damage by body zone: hiding and showing the body parts of a zone.
#pragma once

namespace Brask {

void HideBodyPart(int slot, int zone);
void ShowBodyPart(int slot, int zone);

} // namespace Brask
