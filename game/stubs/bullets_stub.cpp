// Stand-in until bullets, damage and deaths land: a plain table.
#include "game/combat/bullets.h"
#include "game/combat/hero_weapons.h"

namespace Brask {

// Keeps bullets as plain records, with state 0 marking a free slot. SpawnBullet fills the first
// free slot and FreeBullet gives it back; nothing here moves a bullet, so it keeps its starting
// pose until freed. Damage passes through unscaled, area damage does nothing and target searches
// answer -1.
Bullet TabBullet[MAX_BULLETS];

void FreeBullet(int slot) {
    // Only the state is cleared; the other fields keep their old values until SpawnBullet resets
    // the record.
    if (slot >= 0 && slot < MAX_BULLETS) TabBullet[slot].state = 0;
}

void FreeAllBulletsInFlight() {
    for (int i = 0; i < MAX_BULLETS; ++i)
        if (TabBullet[i].state != 0) FreeBullet(i);
}

int ScaleDamageByDifficulty(int, int damage) {
    return damage;
}

void FreeStuckBullets() {}
void UpdateBullets() {}
void UpdateCharacterDeaths() {}
void SetDifficultyFactors(int) {}
void ResetBullets() {
    for (Bullet& bullet : TabBullet)
        bullet = Bullet{};
}
Zarngen::CTransform* BulletDisplayNode(int) {
    return nullptr;
}
void SetBulletLink(int, int) {}
void AreaDamageAll(int, const Zarngen::CVector3&, float, int, int) {}
void CylinderDamageEnemies(int, const Zarngen::CVector3&, float, float, int) {}
float HeroSideFactor() {
    return 1.0f;
}
// Plain records: the first free slot takes the node's pose; no flight.
int SpawnBullet(int shooter, int kind, int damage, const Zarngen::CTransform& origin) {
    for (int i = 0; i < MAX_BULLETS; ++i) {
        Bullet& b = TabBullet[i];
        if (b.state != 0) continue;
        // Clears what the slot's last bullet left behind before the new values go in.
        b = Bullet{};
        b.state = 2;
        b.shooter = shooter;
        b.kind = kind;
        b.damage = damage;
        // Position and orientation are taken relative to the root, so the record does not follow
        // the origin node afterwards.
        origin.GetPosition(b.position, *Zarngen::RootTransform);
        origin.GetRotation(b.orientation, *Zarngen::RootTransform);
        return i;
    }
    // The table is full; callers must not use -1 as an index.
    return -1;
}
int FireBullet(int shooter, int kind, const Zarngen::CTransform& origin) {
    return SpawnBullet(shooter, kind, 0, origin);
}
int ChooseBulletTarget(int, const Zarngen::CTransform&) {
    return -1;
}
int ChooseHeroTarget() {
    return -1;
}

// Mirrors d at the plane with normal n, which must have unit length. For d (1, -1, 0) and n (0, 1,
// 0) the dot product is -1, twice is -2 and the result is (1, 1, 0).
Zarngen::CVector3 ReflectVector(const Zarngen::CVector3& d, const Zarngen::CVector3& n) {
    const float twice = 2.0f * (d.x * n.x + d.y * n.y + d.z * n.z);
    return Zarngen::CVector3{d.x - twice * n.x, d.y - twice * n.y, d.z - twice * n.z};
}

} // namespace Brask
