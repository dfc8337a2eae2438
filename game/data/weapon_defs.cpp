/*
 * Fills the bullet and weapon tables from their GEN files, loads a model for each record and
 * releases it all again. Both loaders go through the shared scene: a model is loaded into an
 * object slot, its nodes become mesh parts under the record's owner, and the scene is cleared for
 * the next model. Bullets and items must be loaded before weapons, because a weapon turns its
 * bullet and reload names into table indices while it is read.
 */
#include "game/data/weapon_defs.h"

#include "engine/core/quaternion.h"
#include "game/combat/bullets.h"
#include "game/data/archive_set.h"
#include "game/data/definition_support.h"
#include "game/data/fatal_error.h"
#include "game/data/gen_file.h"
#include "game/data/item_defs.h"
#include "game/data/object_slots.h"
#include "game/data/picture.h"

namespace Brask {

using namespace Zarngen;

BulletDef TabBulletDef[MAX_BULLET_DEFS];
WeaponDef TabWeaponDef[MAX_WEAPON_DEFS];

namespace {

void UpperAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

void LoadBulletModel(BulletDef& def, std::string path, float t) {
    // Set first, so each early return leaves a record without a model.
    def.modelSlot = -1;
    if (path.empty()) return;
    const int slot = LoadModelIntoSlot(ArchiveSet[ARCHIVE_OBJECTS], path, 1, SharedSceneDb);
    if (slot < 0) return;
    def.modelSlot = slot;
    if (t != 1.0f)
        SetObject3DAdditiveFade(slot, t);
    else
        SetObject3DAdditive(slot);
    TabObject3D[slot].transparency = t;
    // The parts are built from the scene that the load has just filled, so this has to come before
    // Clear.
    AttachChildMeshParts(SharedSceneDb, "", TabObject3D[slot].meshes, def.model);
    SharedSceneDb.Clear();
}

// The fallback name is tried only when the first is not found; without either the result is null.
MeshPart* FindPoint(MeshOwner& model, const char* name, const char* fallback = nullptr) {
    MeshPart* part = FindSubObjectOfNode(model, name);
    if (!part && fallback) part = FindSubObjectOfNode(model, fallback);
    return part;
}

void ClearPoints(WeaponDef& def) {
    def.fire = def.target = def.fire2 = def.target2 = nullptr;
    def.sfxA = def.sfxB = def.sfxC = nullptr;
}

} // namespace

void AttachChildMeshParts(const CSceneDb& scene, const std::string& parentName, MeshLibrary& meshes,
                          MeshOwner& owner) {
    // The filter accepts every node, so none is left out of the part tree.
    AttachChildMeshes(scene, parentName, meshes, owner, [](const DbNode&) { return true; });
}

// Matching is case-sensitive and the stored names are upper-case, so text with lower-case ASCII
// letters finds nothing.
int FindBulletDef(const std::string& name) {
    for (int i = 0; i < MAX_BULLET_DEFS; ++i)
        if (TabBulletDef[i].name == name) return i;
    return -1;
}

void InitAllBullets() {
    GenFile gen;
    std::string path = "DATAS/GENs/BULLETS.GEN";
    if (!gen.Open(path)) return;
    SelectArchive(ARCHIVE_OBJECTS);
    const int count = gen.GetInt("MAX_BULLET");
    if (count >= MAX_BULLET_DEFS) FatalError(0, "(InitAllBullets) MAX_INIT_BULLET REACH!!!");
    // Only the flags are dropped here. FreeAllBullets skips unused records, so it has to run
    // before a reload for the old models to be released.
    for (BulletDef& def : TabBulletDef)
        def.used = 0;
    for (int i = 0; i < count; ++i) {
        BulletDef& def = TabBulletDef[i];
        gen.SelectSection("BULLET", i);
        std::optional<std::string> name = gen.GetString("B_NAME");
        // A section without a name leaves its record unused, and the later sections keep their own
        // index.
        if (!name) continue;
        UpperAscii(*name);
        def.name = BoundedCopy(*name, DEF_NAME_MAX);
        const std::string model = BoundedCopy(gen.GetString("B_FILENAME").value_or(""), DEF_PATH_MAX);
        def.used = 1;
        def.hit = gen.GetInt("B_HIT");
        def.distance = gen.GetFloat("B_DIST");
        def.maxDistance = gen.GetFloat("B_MAXDIST");
        def.speed = gen.GetFloat("B_SPEED");
        def.collision = gen.GetFloat("B_COL");
        def.rebounds = gen.GetInt("B_REBOND");
        // Turns a percentage into a factor: 25 gives 0.75, and 0 gives 1, which LoadBulletModel
        // treats as the plain additive case.
        const float t = 1.0f - gen.GetFloat("B_TRANSPARENCY") * 0.01f;
        def.lifeTime = gen.GetFloat("B_LIFETIME");
        def.extraA = CVector3{0.0f, 0.0f, 0.0f};
        def.extraB = CVector3{0.0f, 0.0f, 0.0f};
        def.physics = 0;
        def.physics = gen.GetInt("B_PHYSIC");
        // Gravity and mass are read only for falling bullets; other records keep the values they
        // had.
        if (def.physics == 1) {
            def.gravity = CVector3{0.0f, gen.GetFloat("B_Gravity"), 0.0f};
            def.mass = gen.GetFloat("B_Mass");
        }
        LoadBulletModel(def, model, t);
    }
    gen.Close();
}

void InitAllWeapons() {
    GenFile gen;
    std::string path = "DATAS/GENs/WEAPONS.GEN";
    if (!gen.Open(path)) return;
    SelectArchive(ARCHIVE_OBJECTS);
    const int count = gen.GetInt("MAX_WEAPON");
    if (count > MAX_WEAPON_DEFS) FatalError(0, "(InitAllWeapons) MAX_INIT_WEAPON REACH!!!");
    for (WeaponDef& def : TabWeaponDef) {
        def.used = 0;
        def.attached = 0;
    }
    for (int i = 0; i < count; ++i) {
        WeaponDef& def = TabWeaponDef[i];
        gen.SelectSection("WEAPON", i);
        def.name = BoundedCopy(gen.GetString("W_NAME").value_or(""), DEF_NAME_MAX);
        def.file = BoundedCopy(gen.GetString("W_WEAPON").value_or(""), DEF_PATH_MAX);
        const std::optional<std::string> bullet = gen.GetString("W_BULLET");
        // A missing or unknown bullet name falls back to record 0, as the -1 of a failed search is
        // raised to 0.
        def.bullet = bullet ? std::max(0, FindBulletDef(*bullet)) : 0;
        def.sfxNumber = gen.GetInt("W_NUMSFX");
        def.maxAmmo = gen.GetInt("W_MAXAMMO");
        def.magic = gen.GetFloat("W_MAGIC");
        const std::optional<std::string> reload = gen.GetString("W_RELOAD");
        const int item = reload ? FindItemDef(*reload) : -1;
        // The failed search's -1 is replaced by 40, so the field is never negative.
        def.reloadItem = item < 0 ? NO_RELOAD_ITEM : item;

        // Cleared before the load, so a weapon whose model fails to load keeps no pointers to
        // earlier parts.
        ClearPoints(def);
        // The loader works on a copy of the path, and the result is stored back in the record with
        // its length bounded.
        std::string model = def.file;
        const int slot = LoadModelIntoSlot(ArchiveSet[ARCHIVE_OBJECTS], model, 1, SharedSceneDb);
        def.file = BoundedCopy(model, DEF_PATH_MAX);
        // Without a model the weapon stays unused, whereas a bullet without one is still usable.
        if (slot < 0) continue;
        def.used = 1;
        def.modelSlot = slot;
        AttachChildMeshParts(SharedSceneDb, "", TabObject3D[slot].meshes, def.model);
        SharedSceneDb.Clear();

        // The points can be looked up only once the parts hang under the model. A model may name
        // its first pair with or without the digit 1; the second pair and the effect points have
        // no other name.
        def.fire = FindPoint(def.model, "FIRE", "FIRE1");
        def.target = FindPoint(def.model, "TARGET", "TARGET1");
        def.fire2 = FindPoint(def.model, "FIRE2");
        def.target2 = FindPoint(def.model, "TARGET2");
        def.sfxA = FindPoint(def.model, "SFX_A");
        def.sfxB = FindPoint(def.model, "SFX_B");
        def.sfxC = FindPoint(def.model, "SFX_C");

        def.model.SetPosition(*RootTransform, CVector3{0.0f, 0.0f, 0.0f});
        CQuaternion turn;
        turn.SetAxisAngle(CVector3{0.0f, 1.0f, 0.0f}, 0.0f);
        def.model.Rotate(*RootTransform, turn);
    }
    gen.Close();
}

void FreeAllBullets() {
    for (BulletDef& def : TabBulletDef) {
        if (!def.used) continue;
        ReleaseObject3D(def.modelSlot);
        def.modelSlot = -1;
        ResetModelOwner(def.model, def.modelWord);
        def.used = 0;
    }
    // Runs even when no definition was in use.
    FreeAllBulletsInFlight();
}

void FreeAllWeapons() {
    for (WeaponDef& def : TabWeaponDef) {
        if (def.used) {
            ReleaseObject3D(def.modelSlot);
            def.modelSlot = -1;
            // The points refer to parts of this model, so they are dropped before the model is
            // reset.
            ClearPoints(def);
            ResetModelOwner(def.model, def.modelWord);
            def.used = 0;
        }
        // Stands outside the used test, so an attached model goes back under the root whatever the
        // state of its record.
        if (def.attached == 1) def.model.SetParent(*RootTransform, true);
        def.attached = 0;
    }
}

} // namespace Brask
