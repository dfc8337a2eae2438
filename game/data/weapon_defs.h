// Bullet and weapon definitions read at start-up from their GEN files.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/vector3.h"
#include "engine/render/mesh_part.h"
#include "engine/scene/scene_db.h"

namespace Brask {

constexpr int MAX_BULLET_DEFS = 30;
constexpr int MAX_WEAPON_DEFS = 40;
// The reload item of a weapon whose W_RELOAD names none.
constexpr int NO_RELOAD_ITEM = 40;

struct BulletDef {
    std::int32_t used = 0;
    std::string name; // B_NAME, upper-cased
    float lifeTime = 0.0f;
    std::int32_t hit = 0;
    float distance = 0.0f;
    float maxDistance = 0.0f;
    float speed = 0.0f;
    float collision = 0.0f;
    std::int32_t rebounds = 0;
    std::int32_t modelSlot = -1; // -1 without a model
    Zarngen::MeshOwner model;
    std::int32_t modelWord = 0;
    std::int32_t physics = 0; // 1: the bullet falls
    Zarngen::CVector3 gravity{0.0f, 0.0f, 0.0f};
    Zarngen::CVector3 extraA{0.0f, 0.0f, 0.0f};
    Zarngen::CVector3 extraB{0.0f, 0.0f, 0.0f};
    float mass = 0.0f;
};

struct WeaponDef {
    std::int32_t used = 0;
    std::int32_t attached = 0; // the model hangs in a character's hand
    std::string name;          // W_NAME, at most 31 characters
    std::string file;          // W_WEAPON, at most 259, with ".DB"
    std::int32_t bullet = 0;
    std::int32_t maxAmmo = 0;
    float magic = 0.0f;
    std::int32_t sfxNumber = 0;
    std::int32_t reloadItem = NO_RELOAD_ITEM;
    std::int32_t modelSlot = -1;
    Zarngen::MeshOwner model;
    std::int32_t modelWord = 0;
    // Named sub-objects of the model, none when it has no such node.
    Zarngen::MeshPart* fire = nullptr;
    Zarngen::MeshPart* target = nullptr;
    Zarngen::MeshPart* fire2 = nullptr;
    Zarngen::MeshPart* target2 = nullptr;
    Zarngen::MeshPart* sfxA = nullptr;
    Zarngen::MeshPart* sfxB = nullptr;
    Zarngen::MeshPart* sfxC = nullptr;
};

extern BulletDef TabBulletDef[MAX_BULLET_DEFS];
extern WeaponDef TabWeaponDef[MAX_WEAPON_DEFS];

// Reads "DATAS/GENs/BULLETS.GEN"; fatal when it announces 30 or more.
void InitAllBullets();
// Reads "DATAS/GENs/WEAPONS.GEN" (after the bullets and the items); fatal
// when it announces more than 40.
void InitAllWeapons();
// The first of all 30 records whose name equals the text exactly, or -1.
int FindBulletDef(const std::string& name);
// A mesh part for every node below the parent (and, recursively, below
// those), each with its mesh when the library has one; a part hangs under
// the owner's part named after the node's parent, else under the owner.
void AttachChildMeshParts(const Zarngen::CSceneDb& scene, const std::string& parentName,
                          Zarngen::MeshLibrary& meshes, Zarngen::MeshOwner& owner);

// Release models and parts of every used record; then the bullets in flight,
// or the weapons' hold on their characters' hands.
void FreeAllBullets();
void FreeAllWeapons();

} // namespace Brask
