// Stand-in until hero weapons and frame actions land.
#include "game/combat/hero_weapons.h"

#include "game/session/perso.h"

namespace Brask {

// Most calls here leave the game state alone; PutAwayHeroWeapon and ClearHeroWeapon mark
// characters 0 and 1 as having no drawn weapon, and SideOfPoint does real geometry.
void UpdateAnimFrameActions() {}
void UpdateHeroWeaponAim() {}
void UpdateHeroHeadAim() {}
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
void ResetHeroAimLook() {}

void SayMagicEmptyLine() {}
// The sign tells the side. With the node facing +z the cross product is (1, 0, 0), so a point
// straight out at +x gives -1 and one at -x gives +1.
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
