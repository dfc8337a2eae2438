/*
 * Fills the item table from a GEN text file and gives each usable item its model, bones and
 * material mode. InitAllItems walks the numbered sections, and ReadItem turns one section into one
 * record, loading the model through the shared scene database. A record counts only while its used
 * flag is 1, and FreeAllItems goes by that flag when it releases models. SharedEnvMaterial points
 * into a loaded model's materials, so it is cleared when the items are freed.
 */
#include "game/data/item_defs.h"

#include <cmath>
#include <string_view>

#include "engine/core/quaternion.h"
#include "game/combat/dropped_items.h"
#include "game/data/archive_set.h"
#include "game/data/definition_support.h"
#include "game/data/fatal_error.h"
#include "game/data/gen_file.h"
#include "game/data/object_slots.h"
#include "game/data/picture.h"

namespace Brask {

using namespace Zarngen;

ItemDef TabItemDef[MAX_ITEM_DEFS];
Material* SharedEnvMaterial = nullptr;

namespace {

constexpr float DEFAULT_ITEM_LIFE = 15.0f;
constexpr std::int32_t SHADOW_OPACITY = 125;
constexpr float SHADOW_TRANSPARENCY = 0.5f;
constexpr const char* ROTOR_AXIS_NODE = "1: axe rotore - 1";
// The \xE9 escape is one byte, é in Latin-1, so the name's bytes do not depend on the encoding of
// this source file; the l after it is no hex digit and ends the escape.
constexpr const char* PROPELLER_NODE = "2: h\xE9lice - 2";

struct TypeRow {
    const char* text;
    ItemType type;
};
constexpr TypeRow kTypes[] = {
    {"WEAPON", I_TYPE_WEAPON}, {"MEDIKIT", I_TYPE_MEDIKIT}, {"SPELL", I_TYPE_SPELL},
    {"DUMMY", I_TYPE_DUMMY},   {"RELOAD", I_TYPE_RELOAD},   {"CAMERA", I_TYPE_CAMERA},
    {"SHADOW", I_TYPE_SHADOW}, {"BOOK", I_TYPE_BOOK},       {"PAGE", I_TYPE_PAGE},
};

void TurnAboutX(CTransform& node, float angle) {
    CQuaternion turn;
    turn.SetAxisAngle(CVector3{1.0f, 0.0f, 0.0f}, angle);
    node.Rotate(*RootTransform, turn);
}

// Reads the section's keys into the record; false when the section names no
// model file that exists.
bool ReadItem(GenFile& gen, ItemDef& def) {
    std::optional<std::string> name = gen.GetString("I_NAME");
    if (!name) return false;
    // FindItemDef compares exactly, so callers must pass the stored form: a-z raised to upper case
    // and cut to the length limit.
    for (char& c : *name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    def.name = BoundedCopy(*name, DEF_NAME_MAX);
    std::optional<std::string> type = gen.GetString("I_TYPE");
    if (!type) return false;
    // A type missing from the table gives I_TYPE_UNKNOWN and the item still loads, taking the
    // default branch of the switch below.
    def.type = FindItemType(*type);
    std::optional<std::string> file = gen.GetString("I_FILENAME");
    if (!file) return false;

    def.quantity = gen.GetInt("I_Quantity");
    if (!GenKeyFound) def.quantity = 1;
    def.textId = gen.GetInt("I_TxtInvent");
    if (!GenKeyFound) def.textId = -1;
    def.lifeTime = gen.GetFloat("I_LifeTime");
    if (!GenKeyFound) def.lifeTime = DEFAULT_ITEM_LIFE;
    def.angle = gen.GetInt("I_ANGLEINVENT");
    def.size = gen.GetFloat("I_SIZEININVENT");
    if (def.size == 0.0f) def.size = 1.0f;
    // The key is a percentage: 25 gives 0.75, while 0 gives exactly 1, which the test below treats
    // as the case without a fade.
    const float t = 1.0f - gen.GetFloat("I_TRANSPARENCY") * 0.01f;

    std::string path = BoundedCopy(*file, DEF_PATH_MAX);
    const int slot = LoadModelIntoSlot(ArchiveSet[ARCHIVE_OBJECTS], path, 1, SharedSceneDb);
    if (slot < 0) return false;
    // Set only once the model has loaded; the earlier returns leave the 0 that InitAllItems wrote.
    def.used = 1;
    def.modelSlot = slot;
    MeshLibrary& meshes = TabObject3D[slot].meshes;
    AttachChildMeshes(SharedSceneDb, "", meshes, def.meshes,
                      [](const DbNode& node) { return IsNotSkeletonNode(node) != 0; });
    AttachChildBones(SharedSceneDb, "", meshes, def.bones,
                     [](const DbNode& node) { return IsSkeletonNodeB(node) != 0; });
    def.skeleton = HasSkeletonNode(SharedSceneDb);
    BindModelMeshes(def.meshes, def.bones);
    // Meshes, bones and the skeleton test all read the shared database, so it may be cleared only
    // after them.
    SharedSceneDb.Clear();

    def.rotorAxis = nullptr;
    def.propeller = nullptr;
    if (t != 1.0f)
        SetObject3DAdditiveFade(slot, t);
    else
        SetObject3DClamp(slot);
    switch (def.type) {
    case I_TYPE_WEAPON:
        // An eighth of a turn, 45 degrees, given to meshes and bones alike so that the two
        // hierarchies stay aligned.
        TurnAboutX(def.meshes, float(M_PI) * 0.25f);
        TurnAboutX(def.bones, float(M_PI) * 0.25f);
        break;
    case I_TYPE_CAMERA:
        def.rotorAxis = FindSubObject(def.meshes, ROTOR_AXIS_NODE);
        def.propeller = FindSubObject(def.meshes, PROPELLER_NODE);
        break;
    case I_TYPE_SHADOW:
        SetObject3DMultiply(slot, SHADOW_OPACITY, SHADOW_TRANSPARENCY);
        break;
    default:
        break;
    }
    return true;
}

} // namespace

int FindItemType(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (const TypeRow& row : kTypes)
        if (text == row.text) return row.type;
    return I_TYPE_UNKNOWN;
}

int FindItemDef(const std::string& name) {
    for (int i = 0; i < MAX_ITEM_DEFS; ++i)
        if (TabItemDef[i].name == name) return i;
    return -1;
}

void InitAllItems() {
    GenFile gen;
    std::string path = "DATAS/GENs/ITEMS.GEN";
    if (!gen.Open(path)) return;
    SelectArchive(ARCHIVE_OBJECTS);
    const int count = gen.GetInt("MAX_ITEMS");
    if (count >= MAX_ITEM_DEFS) FatalError(0, "(InitAllItems) MAX_INIT_ITEMS REACH!!!");
    // Nothing is released here: records of an earlier load must have gone through FreeAllItems
    // first, because it skips those whose flag is 0.
    for (ItemDef& def : TabItemDef)
        def.used = 0;
    for (int i = 0; i < count; ++i) {
        ItemDef& def = TabItemDef[i];
        def.type = I_TYPE_UNKNOWN;
        def.word = 0;
        gen.SelectSection("ITEM", i);
        // The result can be ignored because def.used already tells whether the item loaded.
        ReadItem(gen, def);
    }
    gen.Close();

    SharedEnvMaterial = nullptr;
    const ItemDef& env = TabItemDef[ENV_MATERIAL_ITEM];
    if (!env.used) return;
    for (auto& [name, material] : TabObject3D[env.modelSlot].materials) {
        if (name.find("_env") != std::string::npos) {
            SharedEnvMaterial = &material;
            return;
        }
    }
}

void FreeAllItems() {
    for (ItemDef& def : TabItemDef) {
        if (!def.used) continue;
        ReleaseObject3D(def.modelSlot);
        def.modelSlot = -1;
        // Both parts were looked up inside def.meshes, which is reset just below.
        def.rotorAxis = nullptr;
        def.propeller = nullptr;
        ResetModelOwner(def.bones, def.boneWord);
        ResetModelOwner(def.meshes, def.meshWord);
        def.used = 0;
    }
    SharedEnvMaterial = nullptr;
    FreeAllDroppedItems();
}

} // namespace Brask
