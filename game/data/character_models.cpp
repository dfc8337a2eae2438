/*
 * Fills a character slot from its GEN file and the scene files that belong to it: meshes and
 * bones, the animation table and the attacks. Scene files are read into SharedSceneDb, converted
 * into the slot tables and cleared again, so one load has to finish before the next begins.
 * Animation slots are reference counted and shared, by path hash between files and by GEN name
 * between characters. The model has to be attached before the attacks are read, since each attack
 * looks up its fire point among the character's nodes.
 */
#include "game/data/character_models.h"

#include <cstring>
#include <string_view>

#include "engine/core/path_utils.h"
#include "game/combat/bullets.h"
#include "game/data/archive_set.h"
#include "game/data/fatal_error.h"
#include "game/data/gen_file.h"
#include "game/data/object_slots.h"
#include "game/data/picture.h"
#include "game/data/weapon_defs.h"
#include "game/session/character_anim.h"
#include "game/session/perso.h"

namespace Brask {

using namespace Zarngen;

namespace {

constexpr const char* ATTACK_TYPES[] = {"HAND", "GUN", "SPELL", "SPHERE"};

bool ValidSlot(int slot) {
    return slot >= 0 && slot < MAX_PERSO;
}

// Bones are searched before meshes, so a name found in both trees gives the bone.
ModelPart* FindModelNode(Perso& p, const std::string& name) {
    if (name.empty()) return nullptr;
    if (BonePart* bone = FindSubObject(p.Root, name)) return bone;
    return FindSubObject(p.Second, name);
}

// Reads from the section the caller has selected, so an ATTACK section must be current.
ModelPart* FirePointOf(Perso& p, GenFile& gen) {
    return FindModelNode(p, gen.GetString("ATK_FRAME").value_or(""));
}

// The row of the key's value in AnimNameTable, -1 when absent or unknown.
int AnimOfKey(GenFile& gen, const char* key) {
    std::optional<std::string> value = gen.GetString(key);
    if (!value) return -1;
    return FindAnimationByName(*value);
}

// The compare stops at the field size, so a name that fills the field needs no terminator.
bool SameGenName(const Perso& a, const Perso& b) {
    return std::strncmp(a.GenName, b.GenName, PERSO_NAME_SIZE) == 0;
}

} // namespace

int LoadAnimationSlot(const std::string& path, bool* created) {
    if (created) *created = false;
    const std::int32_t key = PathHash(path);
    // Only the hash is compared, not the path itself; a hit costs no file access.
    const int shared = FindAnimSlotByHash(key);
    if (shared >= 0) {
        ++TabAnimation[shared].refCount;
        return shared;
    }
    // Checked before a slot is looked for, so a missing file takes none.
    if (GetFileSize(path) == 0) return -1;
    const int slot = FindSlotAnimation();
    AnimSlot& anim = TabAnimation[slot];
    CSceneDb& scene = SharedSceneDb;
    OpenDataFile(path, scene);
    // The slot may hold an earlier animation, whose tracks must not mix with the new ones.
    anim.tracks.Clear();
    anim.meshNodeTracks.clear();
    anim.skeletonNodeTracks.clear();
    for (const auto& [name, record] : scene.animations) {
        auto [position, inserted] = anim.tracks.Insert(name);
        if (inserted) ConvertDbAnimation(record, position->second);
    }
    CollectChildNodes(scene, "", anim.tracks, anim.meshNodeTracks,
                      [](const DbNode& node) { return IsNotSkeletonNode(node) != 0; });
    CollectChildNodes(scene, "", anim.tracks, anim.skeletonNodeTracks,
                      [](const DbNode& node) { return IsSkeletonNodeB(node) != 0; });
    // Order, kind and priority are not set here; the caller fills them in, which is why it is told
    // whether the slot is new.
    anim.refCount = 1;
    anim.key = key;
    anim.frameCount = anim.tracks.Empty() ? 0.0f : static_cast<float>(anim.tracks.begin()->second.frameCount);
    scene.Clear();
    if (created) *created = true;
    return slot;
}

void LoadCharacterModel(int slot, const std::string& modelPath) {
    if (!ValidSlot(slot)) return;
    Perso& p = TabPerso[slot];
    std::string path = modelPath;
    // The loader gets the path without its extension: HERO.db becomes HERO, and a path with
    // another ending passes unchanged.
    if (path.size() >= 3 && EqualsNoCase(std::string_view(path).substr(path.size() - 3), ".DB"))
        path.resize(path.size() - 3);
    CSceneDb& scene = SharedSceneDb;
    const int model = LoadModelIntoSlot(ArchiveSet[ARCHIVE_PERSOS], path, 1, scene);
    if (model < 0) return;
    p.Model = model;
    MeshLibrary& meshes = TabObject3D[model].meshes;
    // Nodes that are not part of the skeleton go under Second and the skeleton under Root; the
    // binding below takes both trees and so comes last.
    AttachChildMeshes(scene, "", meshes, p.Second,
                      [](const DbNode& node) { return IsNotSkeletonNode(node) != 0; });
    AttachChildBones(scene, "", meshes, p.Root,
                     [](const DbNode& node) { return IsSkeletonNodeB(node) != 0; });
    BindModelMeshes(p.Second, p.Root);
    scene.Clear();

    // Cleared first, so a model without such a material does not keep a pointer into the materials
    // of the previous one.
    p.EnvMaterial = nullptr;
    for (auto& [name, material] : TabObject3D[model].materials) {
        if (name.find("_env") != std::string::npos) {
            p.EnvMaterial = &material;
            break;
        }
    }
}

void ResetNodeMask(int slot) {
    if (!ValidSlot(slot)) return;
    Perso& p = TabPerso[slot];
    p.BurnState = 0;
    const MeshPart* first = p.Second.parts.empty() ? nullptr : &p.Second.parts.front();
    // The value stored is the face count of that first mesh.
    p.MeshCount = first && first->mesh ? static_cast<std::int32_t>(first->mesh->faceCount) : 0;
    std::memset(p.MeshMask, 1, sizeof p.MeshMask);
}

int FindCharacterSharingGen(int slot) {
    if (!ValidSlot(slot)) return -1;
    for (int other = 0; other < MAX_PERSO; ++other)
        if (other != slot && TabPerso[other].Life > 1 && SameGenName(TabPerso[other], TabPerso[slot]))
            return other;
    return -1;
}

void ShareCharacterAnimations(int from, int to) {
    // Copying a slot onto itself is refused, because it would add references that no new table
    // entry stands for.
    if (!ValidSlot(from) || !ValidSlot(to) || from == to) return;
    Perso& source = TabPerso[from];
    Perso& target = TabPerso[to];
    for (int g = 0; g < MAX_ANIM_GROUPS; ++g)
        for (int n = 0; n < MAX_ANIM_IDS; ++n) {
            const std::int32_t entry = source.AnimTable[g][n];
            target.AnimTable[g][n] = entry;
            // Empty entries of -1 are copied too but count no reference.
            if (entry >= 0 && entry < MAX_ANIMATIONS) ++TabAnimation[entry].refCount;
        }
}

void LoadOrShareAnimations(int slot, GenFile& gen) {
    const int other = FindCharacterSharingGen(slot);
    if (other >= 0)
        ShareCharacterAnimations(other, slot);
    else
        LoadAllAnimPerso(slot, gen);
}

void LoadAllAnimPerso(int slot, GenFile& gen) {
    if (!ValidSlot(slot)) return;
    Perso& p = TabPerso[slot];
    // The size check and the lookup in LoadAnimationSlot use the current archive, so it has to be
    // chosen before the loop.
    SelectArchive(ARCHIVE_PERSOS);
    // DIRECTORY and MAXGROUPANIM are read with no section name selected; the animation keys come
    // from the numbered GROUPANIM sections.
    gen.SelectSection(nullptr, 0);
    const std::string folder = gen.GetString("DIRECTORY").value_or("");
    const int groups = gen.GetInt("MAXGROUPANIM");
    if (groups > MAX_ANIM_GROUPS) FatalError(0, "(LoadAllAnimPerso) MAX_GROUP_ANIM REACH!!!");
    if (groups < 1) return;
    int created = 0;
    for (int g = 0; g < groups; ++g) {
        gen.SelectSection("GROUPANIM", g);
        for (int n = 0; n < MAX_ANIM_IDS; ++n) {
            std::int32_t& entry = p.AnimTable[g][n];
            entry = -1;
            std::optional<std::string> value = gen.GetString(AnimNameTable[n].name);
            if (!value) continue;
            std::string path = folder + *value;
            ReplaceExtension(path, ".DB");
            ToUpper(path);
            bool fresh = false;
            entry = LoadAnimationSlot(path, &fresh);
            // Skips a missing file, whose entry is -1 and must not index TabAnimation, and a
            // shared slot, which keeps the values its first loader gave it.
            if (!fresh) continue;
            AnimSlot& anim = TabAnimation[entry];
            // Counts only the slots this call filled, starting at 0.
            anim.order = created++;
            anim.kind = AnimNameTable[n].kind;
            anim.priority = AnimNameTable[n].priority;
        }
    }
}

void InitGenAttackPerso(int slot, GenFile& gen) {
    if (!ValidSlot(slot)) return;
    Perso& p = TabPerso[slot];
    gen.SelectSection(nullptr, 0);
    const int count = gen.GetInt("MAXATTACK");
    if (count <= 0) return;
    if (count > MAX_ATTACKS) FatalError(0, "(InitGenAttackPerso) MAX_ATTACK REACH!!!");
    p.MaxAttack = count;
    p.RunningAttack = -1;
    for (int i = 0; i < count; ++i) {
        gen.SelectSection("ATTACK", i);
        AttackDef& a = p.Attacks[i];
        a.used = 1;
        a.group = gen.GetInt("ATK_GROUPANIM");
        a.anim = AnimOfKey(gen, "ATK_ANIM");
        std::string type = gen.GetString("ATK_TYPE").value_or("");
        a.type = FindAttackType(type);
        a.firePoint = FirePointOf(p, gen);
        a.frameId = gen.GetInt("ATK_IDFRAME");
        const int bullet = FindBulletDef(gen.GetString("ATK_TYPEBULLET").value_or(""));
        // An unknown bullet name falls back to definition 0, while an unknown type or animation
        // stays -1.
        a.bullet = bullet < 0 ? 0 : bullet;
        // Scaled once while loading, so Attacks holds the adjusted damage and not the number from
        // the file.
        a.hit = ScaleDamageByDifficulty(slot, gen.GetInt("ATK_HIT"));
        a.distMin = gen.GetFloat("ATK_DISTMIN");
        a.distMax = gen.GetFloat("ATK_DISTMAX");
        a.animEnd = AnimOfKey(gen, "ATK_ANIMEND");
        a.freqFire = gen.GetInt("ATK_FREQFIRE");
        a.freqMove = gen.GetInt("ATK_FREQMOVE");
    }
}

// The fire points are pointers into the character's nodes, so they have to be looked up again when
// those nodes are replaced; the other attack values stay as they are.
int ReadAttackFrames(int slot, GenFile& gen) {
    if (!ValidSlot(slot)) return 0;
    Perso& p = TabPerso[slot];
    const int count = p.MaxAttack < MAX_ATTACKS ? p.MaxAttack : MAX_ATTACKS;
    for (int i = 0; i < count; ++i) {
        gen.SelectSection("ATTACK", i);
        p.Attacks[i].firePoint = FirePointOf(p, gen);
    }
    return p.MaxAttack;
}

int FindAnimationByName(std::string& text) {
    ToUpper(text);
    if (text.empty()) return -1;
    for (int n = 0; n < MAX_ANIM_IDS; ++n)
        if (EqualsNoCase(text, AnimNameTable[n].name)) return n;
    return -1;
}

// The position in ATTACK_TYPES is the type number: spell is turned into SPELL and gives 2.
int FindAttackType(std::string& text) {
    ToUpper(text);
    if (text.empty()) return -1;
    for (int t = 0; t < 4; ++t)
        if (EqualsNoCase(text, ATTACK_TYPES[t])) return t;
    return -1;
}

} // namespace Brask
