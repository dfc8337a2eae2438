// Stand-in until hero weapons and frame actions land.
#include "game/combat/hero_weapons.h"

#include <algorithm>

#include "frontend/menu/option_flags.h"
#include "game/combat/bullets.h"
#include "game/session/hero_record.h"
#include "game/session/perso.h"

namespace Brask {

void UpdateAnimFrameActions() {}
void UpdateWeaponFiring() {}
void PutAwayHeroWeapon() {
    TabPerso[0].DrawnWeapon = -1;
}
void ClearHeroWeapon() {
    TabPerso[1].DrawnWeapon = -1;
}
int PlaceAtHeroWeaponMuzzle(Zarngen::CTransform&) {
    return 0;
}
void PlayWeaponClink() {}
void SayRandomHeroLine() {}
void AttachWeaponToNode(int, int, const char*) {}

float SideOfPoint(const Zarngen::CTransform& node, const Zarngen::CVector3& point) {
    Zarngen::CVector3 position, forward;
    node.GetPosition(position, *Zarngen::RootTransform);
    Zarngen::TransformPointBetween(forward, *Zarngen::RootTransform, node,
                                   Zarngen::CVector3{0.0f, 0.0f, 1.0f});
    const Zarngen::CVector3 d = Zarngen::geometry::Unit(Zarngen::geometry::Minus(position, point));
    const Zarngen::CVector3 f = Zarngen::geometry::Minus(forward, position);
    return Zarngen::geometry::Dot(Zarngen::geometry::Cross(f, Zarngen::CVector3{0.0f, -1.0f, 0.0f}), d);
}

} // namespace Brask
