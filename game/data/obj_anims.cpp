/*
 * Loads a level's animated objects from its GEN file into TabObjAnim. A section names a model and
 * its animations, which go into the shared reference-counted slots; once the records are filled,
 * level instances with matching names are flagged as animated. The level's render and collision
 * roots must therefore be built before InitAllObjAnims runs. FreeAllObjAnims gives the references
 * back, and a new load starts by calling it.
 */
#include "game/data/obj_anims.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/path_utils.h"
#include "frontend/menu/option_flags.h"
#include "game/data/archive_set.h"
#include "game/data/character_models.h"
#include "game/data/definition_support.h"
#include "game/data/fatal_error.h"
#include "game/data/gen_file.h"
#include "game/data/level_objects.h"
#include "game/data/level_scene.h"
#include "game/data/object_slots.h"
#include "game/data/picture.h"
#include "game/session/perception.h"

namespace Brask {

using namespace Zarngen;

ObjAnim TabObjAnim[MAX_OBJ_ANIMS];
std::int32_t ObjAnimCount = 0;

namespace {

constexpr std::uint32_t LOW_TEXTURE_DETAIL = 0x80;
constexpr float MIRROR_TRANSPARENCY = 0.85f;

std::string ObjAnimGenPath(int level) {
    char path[64];
    std::snprintf(path, sizeof path, "DATAS/GENs/Level%dOBJANIMS.GEN", level);
    return path;
}

// Loads the object of the selected section into the record.
void ReadObjAnim(GenFile& gen, const std::string& folder, int index) {
    ObjAnim& o = TabObjAnim[index];
    std::optional<std::string> file = gen.GetString("FILENAME");
    if (!file) return;
    ToUpper(*file);
    // The first two characters of the name are the room; a shorter name leaves zeros, so the array
    // stays a terminated string.
    o.room[0] = file->size() > 0 ? (*file)[0] : '\0';
    o.room[1] = file->size() > 1 ? (*file)[1] : '\0';
    o.room[2] = '\0';
    o.name = *file;

    std::string path = folder + *file;
    const int divisor = (OptionFlags & LOW_TEXTURE_DETAIL) ? 2 : 1;
    const int slot = LoadModelIntoSlot(ArchiveSet[ARCHIVE_LEVEL], path, divisor, SharedSceneDb);
    if (slot < 0) return;
    o.modelSlot = slot;
    MeshLibrary& meshes = TabObject3D[slot].meshes;
    // The two node filters are exact opposites, so no node passes as both mesh and bone. Both
    // passes read the shared scene and must come before it is cleared below.
    AttachChildMeshes(SharedSceneDb, "", meshes, o.meshes,
                      [](const DbNode& node) { return IsNotSkeletonNode(node) != 0; });
    AttachChildBones(SharedSceneDb, "", meshes, o.bones,
                     [](const DbNode& node) { return IsSkeletonNodeB(node) != 0; });
    BindModelMeshes(o.meshes, o.bones);
    o.kind = ObjAnimKindOf(o.name);
    if (o.kind == OBJ_ANIM_MIRROR) SetObject3DTransparency(slot, MIRROR_TRANSPARENCY);
    SharedSceneDb.Clear();

    const int announced = gen.GetInt("NbAnim");
    if (announced <= 0) return;
    // A larger announced number is cut to the table size: 8 becomes 5.
    o.animCount = std::min(announced, MAX_OBJ_ANIM_ANIMS);
    o.used = 1;
    o.levelInstance = -1;
    // The first animation that is not named or does not load ends the list, so the valid entries
    // have no gaps. If Anim_2 fails, animCount becomes 2 and Anim_3 is not tried.
    for (int j = 0; j < o.animCount; ++j) {
        const std::string key = "Anim_" + std::to_string(j);
        std::optional<std::string> value = gen.GetString(key.c_str());
        const int anim = value ? LoadAnimationSlot(ToUpperCopy(folder + *value + ".DB")) : -1;
        if (anim < 0) {
            o.animCount = j;
            break;
        }
        o.anims[j] = anim;
    }
    // Animation 0 is selected once the animations are there to select.
    SetAnimatedObjectAnimation(index, 0, 1);
}

// Hands each level instance of an animated object over to its copy.
void MarkAnimatedInstances() {
    // The render and collision lists are walked in step and paired by position, so they must hold
    // the level's instances in the same order. The collision side moves on for parts without a
    // mesh too; if it runs out first, the remaining parts have no twin.
    auto collision = LevelCollisionRoot.parts.begin();
    int position = 0;
    for (MeshPart& part : LevelRenderRoot.parts) {
        CollisionPart* twin = collision != LevelCollisionRoot.parts.end() ? &*collision++ : nullptr;
        if (part.mesh) {
            const int object = FindAnimatedObject(part.name);
            if (object >= 0 && object < MAX_OBJ_ANIMS) {
                // When several instances match one object, the last position is kept, though each
                // of them is flagged.
                TabObjAnim[object].levelInstance = position;
                part.flags = (part.flags & ~TAG_DISP) | TAG_ANIMATED;
                if (twin) twin->tag = static_cast<std::int32_t>(part.flags);
            }
        }
        // Parts without a mesh are counted as well, so levelInstance is an index into the whole
        // render list.
        ++position;
    }
}

} // namespace

// Positions count from 0, so "R1_MI_01" is a mirror. The comparison is case-sensitive and relies
// on ReadObjAnim having upper-cased the name.
ObjAnimKind ObjAnimKindOf(const std::string& name) {
    if (name.size() >= 5) {
        const std::string letters = name.substr(3, 2);
        if (letters == "MI") return OBJ_ANIM_MIRROR;
        if (letters == "WA") return OBJ_ANIM_WATER;
    }
    return OBJ_ANIM_PLAIN;
}

void InitAllObjAnims(int level) {
    // The old objects go before the GEN file is looked for, so they are released even when this
    // level has none.
    FreeAllObjAnims();
    GenFile gen;
    std::string path = ObjAnimGenPath(static_cast<unsigned char>(level));
    if (!gen.Open(path)) return;
    SelectArchive(ARCHIVE_LEVEL);
    const std::optional<std::string> folder = gen.GetString("DIRECTORY");
    if (!folder) {
        gen.Close();
        return;
    }
    const int count = gen.GetInt("MAX_OBJANIMS");
    // A count equal to the table size is refused too, so 99 is the largest one accepted.
    if (count >= MAX_OBJ_ANIMS) FatalError(0, "(InitAllObjAnims) MAX_OBJANIMS REACH!!!");
    // Names go too, so that no instance of this level matches an object of
    // the last one.
    for (ObjAnim& o : TabObjAnim) {
        o.used = 0;
        o.name.clear();
        o.room[0] = '\0';
        o.levelInstance = -1;
    }
    ObjAnimCount = 0;
    for (int i = 0; i < count; ++i) {
        // Counting before the read lets FreeAllObjAnims reach a record whose ReadObjAnim returned
        // early with a model already loaded.
        ++ObjAnimCount;
        TabObjAnim[i].state = 0;
        gen.SelectSection("OBJANIM", i);
        ReadObjAnim(gen, *folder, i);
    }
    gen.Close();
    // Instances are matched by object name, so this has to wait until the records are read.
    MarkAnimatedInstances();
}

void FreeAllObjAnims() {
    for (int i = 0; i < ObjAnimCount && i < MAX_OBJ_ANIMS; ++i) {
        ObjAnim& o = TabObjAnim[i];
        // A model loaded for an object without animations goes too.
        if (!o.used && o.modelSlot < 0) continue;
        ReleaseObject3D(o.modelSlot);
        o.modelSlot = -1;
        ResetModelOwner(o.bones, o.boneWord);
        ResetModelOwner(o.meshes, o.meshWord);
        o.used = 0;
        o.animCount = 0;
        // Unfilled entries hold -1, which ReleaseAnimation ignores. Writing -1 back keeps a second
        // call from dropping a reference that belongs to someone else.
        for (std::int32_t& anim : o.anims) {
            ReleaseAnimation(anim);
            anim = -1;
        }
    }
}

} // namespace Brask
