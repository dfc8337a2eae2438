/*
 * Fills the table of effect definitions from SFX.GEN and gives its models back. InitAllSfx reads
 * one section per effect, adds the emitter values for particle effects and then loads the model,
 * whose transparency depends on the opacity read before. The used and hasModel marks set on the
 * way tell FreeAllSfx what to release. Both entry points also clear the live emitters.
 */
#include "game/data/sfx_defs.h"

#include "game/combat/sfx_emitters.h"
#include "game/data/archive_set.h"
#include "game/data/definition_support.h"
#include "game/data/fatal_error.h"
#include "game/data/gen_file.h"
#include "game/data/object_slots.h"
#include "game/data/picture.h"
#include "game/session/ray_queries.h"

namespace Brask {

using namespace Zarngen;

SfxDef TabSfxDef[MAX_SFX_DEFS];

namespace {

// Reads from whichever section the caller has selected, so it must run before the next
// SelectSection.
void ReadEmitter(GenFile& gen, SfxDef& def) {
    def.rotationFlags = gen.GetInt("P_FLAGROT");
    def.emitterSize.x = gen.GetFloat("P_EMITTERSIZE_X");
    def.emitterSize.y = gen.GetFloat("P_EMITTERSIZE_Y");
    def.emitterSize.z = gen.GetFloat("P_EMITTERSIZE_Z");
    def.particleCount = gen.GetInt("P_NBPARTICLES");
    def.variation = gen.GetFloat("P_VARIATION");
    def.speed.x = gen.GetFloat("P_SPEED_X");
    def.speed.y = gen.GetFloat("P_SPEED_Y");
    def.speed.z = gen.GetFloat("P_SPEED_Z");
    def.rate = gen.GetFloat("P_RATE");
    def.rateVariation = gen.GetFloat("P_RATEVARIATION");
    def.life = gen.GetFloat("P_LIFE");
    def.lifeVariation = gen.GetFloat("P_LIFEVARIATION");
    def.mass = gen.GetFloat("P_MASS");
    def.massVariation = gen.GetFloat("P_MASSVARIATION");
    def.timeMultiplier = gen.GetFloat("P_MULTIME");
    // A multiplier of 0 is taken as 1, while other values such as 0.5 stay as they are.
    if (def.timeMultiplier == 0.0f) def.timeMultiplier = 1.0f;
    def.viscosity = gen.GetFloat("P_Viscosity");
    def.wind.x = gen.GetFloat("P_Wind_X");
    def.wind.y = gen.GetFloat("P_Wind_Y");
    def.wind.z = gen.GetFloat("P_Wind_Z");
    def.gravity.x = gen.GetFloat("P_Gravity_X");
    def.gravity.y = gen.GetFloat("P_Gravity_Y");
    def.gravity.z = gen.GetFloat("P_Gravity_Z");
    const std::optional<std::string> link = gen.GetString("P_NAMEOBJLINK");
    // The name becomes an index once, at load, so it refers to the level object list as it stands
    // then. Without a link the index is -1.
    def.linkedObject = link ? FindNamedLevelObject(*link) : -1;
}

void LoadSfxModel(SfxDef& def) {
    // Slot 0 can be a real slot, since only negative results count as failure; hasModel, not
    // modelSlot, tells whether there is a model.
    def.modelSlot = 0;
    def.hasModel = false;
    if (def.file.empty()) return;
    std::string path = def.file;
    const int slot = LoadModelIntoSlot(ArchiveSet[ARCHIVE_OBJECTS], path, 1, SharedSceneDb);
    // The path is stored back after the load, even a failed one, cut to the table's limit.
    def.file = BoundedCopy(path, DEF_PATH_MAX);
    if (slot < 0) return;
    def.modelSlot = slot;
    def.hasModel = true;
    SetObject3DOwnColourTransparency(slot, def.opacityStart);
    AttachChildMeshes(SharedSceneDb, "", TabObject3D[slot].meshes, def.model,
                      [](const DbNode& node) { return IsNotSkeletonNode(node) != 0; });
    // The meshes are attached from this shared scene, so it can be emptied only after that.
    SharedSceneDb.Clear();
}

} // namespace

void InitAllSfx() {
    ResetAllSfxEmitters();
    GenFile gen;
    std::string path = "DATAS/GENs/SFX.GEN";
    if (!gen.Open(path)) return;
    SelectArchive(ARCHIVE_OBJECTS);
    const int count = gen.GetInt("MAX_SFX");
    // A count equal to the table size is already fatal, so the last entry is never filled from the
    // file.
    if (count >= MAX_SFX_DEFS) FatalError(0, "(InitAllSfx) MAX_INIT_SFX REACH!!!");
    for (int i = 0; i < count; ++i)
        TabSfxDef[i].used = 0;
    for (int i = 0; i < count; ++i) {
        SfxDef& def = TabSfxDef[i];
        gen.SelectSection("SFX", i);
        const std::optional<std::string> name = gen.GetString("S_NAME");
        // A section without a name is skipped and its entry stays unused, as cleared above; the
        // indices of later effects don't move.
        if (!name) continue;
        def.name = BoundedCopy(*name, DEF_NAME_MAX);
        def.file = BoundedCopy(gen.GetString("S_FILE").value_or(""), DEF_PATH_MAX);
        def.used = 1;
        // The file gives percentages and the table keeps the opposite share: 0 becomes 1.0, 25
        // becomes 0.75 and 100 becomes 0.
        def.opacityStart = 1.0f - gen.GetFloat("S_OPACITYSTART") * 0.01f;
        def.opacityEnd = 1.0f - gen.GetFloat("S_OPACITYEND") * 0.01f;
        def.type = gen.GetInt("S_TYPE");
        def.time = gen.GetFloat("S_TIME");
        def.sizeStart = gen.GetFloat("S_SIZESTART");
        def.sizeEnd = gen.GetFloat("S_SIZEEND");
        if (std::optional<std::string> frame = gen.GetString("P_FRAMENAME"))
            def.frameName = BoundedCopy(*frame, DEF_NAME_MAX);
        if (def.type == SFX_TYPE_PARTICLES) ReadEmitter(gen, def);
        LoadSfxModel(def);
    }
    gen.Close();
}

void FreeAllSfx() {
    for (SfxDef& def : TabSfxDef) {
        // Unused entries are passed over and each freed one is marked unused, so a second call
        // releases no model twice.
        if (!def.used) continue;
        if (def.hasModel) ReleaseObject3D(def.modelSlot);
        def.hasModel = false;
        ResetModelOwner(def.model, def.modelWord);
        def.used = 0;
    }
    KillAllSfxEmitters();
}

} // namespace Brask
