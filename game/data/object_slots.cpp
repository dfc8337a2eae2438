/*
 * Keeps loaded models and animations in two fixed tables of slots, where a reference count of 0
 * marks a slot as free. LoadModelIntoSlot reads a model file and fills a slot with its textures,
 * materials and meshes; the release functions drop one reference and empty the slot with the last.
 * The material modes change the slot's own materials, so they show on everything that shares the
 * model.
 */
#include "game/data/object_slots.h"

#include "game/data/archive_set.h"
#include "game/data/fatal_error.h"
#include "game/data/picture.h"

namespace Brask {

using namespace Zarngen;

Object3DSlot TabObject3D[MAX_OBJECT_3D];
AnimSlot TabAnimation[MAX_ANIMATIONS];

namespace {

void EmptyObject3D(Object3DSlot& slot) {
    // The surfaces are released while their texture records still exist; clearing the library
    // first would leave nothing to walk.
    for (auto& [name, texture] : slot.textures)
        texture.surface.Release();
    slot.meshes.Clear();
    slot.materials.Clear();
    slot.textures.Clear();
}

void EmptyAnimation(AnimSlot& slot) {
    // The node lists hold bare track pointers, so they are emptied before the track library.
    slot.meshNodeTracks.clear();
    slot.skeletonNodeTracks.clear();
    slot.tracks.Clear();
    slot.order = -1;
}

// The range is tested before the table is read, so the material functions can be given -1 and do
// nothing.
Object3DSlot* UsedSlot(int slot) {
    if (slot < 0 || slot >= MAX_OBJECT_3D || TabObject3D[slot].refCount == 0) return nullptr;
    return &TabObject3D[slot];
}

// Applies the change to every material of a slot in use.
template <typename Change> void ForEachMaterial(int slot, Change change) {
    if (Object3DSlot* record = UsedSlot(slot))
        for (auto& [name, material] : record->materials)
            change(material);
}

// The cast cuts the fraction off: alpha 1.0 gives 127 and 0.5 gives 63.
std::int32_t OpacityOf(float alpha) {
    return static_cast<std::int32_t>(alpha * 127.5f);
}

} // namespace

// The slot is found but not reserved: until the caller raises refCount, a second call answers the
// same index.
int FindSlotMeshTexture() {
    for (int i = 0; i < MAX_OBJECT_3D; ++i)
        if (TabObject3D[i].refCount == 0) return i;
    FatalError(0, "(FindSlotMeshTexture) MAX_OBJECT_3D REACH!!!");
}

void ReleaseObject3D(int slot) {
    Object3DSlot* record = UsedSlot(slot);
    if (!record) return;
    if (--record->refCount == 0) EmptyObject3D(*record);
}

void FreeAllObject3D() {
    for (Object3DSlot& slot : TabObject3D) {
        if (slot.refCount == 0) continue;
        EmptyObject3D(slot);
        // The count drops to 0 however many holders remain. A holder's later ReleaseObject3D does
        // nothing as long as the slot has not been taken again.
        slot.refCount = 0;
    }
}

int FindSlotAnimation() {
    for (int i = 0; i < MAX_ANIMATIONS; ++i)
        if (TabAnimation[i].refCount == 0) return i;
    FatalError(0, "MAX_ANIMATIONS REACH!!!");
}

// Free slots must be skipped because a released animation keeps its old key. Only the hash is
// compared, so two paths with equal hashes would count as the same file.
int FindAnimSlotByHash(std::int32_t key) {
    for (int i = 0; i < MAX_ANIMATIONS; ++i)
        if (TabAnimation[i].refCount != 0 && TabAnimation[i].key == key) return i;
    return -1;
}

// For "AB" the length 2 plus (255 - 66) x 66 x 1 gives 12476. The first character is multiplied by
// 0, so "CB" hashes the same. Case matters, so callers must agree on upper-casing. The sum is
// unsigned because signed overflow would be undefined.
std::int32_t PathHash(std::string_view text) {
    std::uint32_t hash = static_cast<std::uint32_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(text[i])));
        hash += (255u - c) * c * static_cast<std::uint32_t>(i);
    }
    return static_cast<std::int32_t>(hash);
}

void ReleaseAnimation(int slot) {
    if (slot < 0 || slot >= MAX_ANIMATIONS || TabAnimation[slot].refCount == 0) return;
    if (--TabAnimation[slot].refCount == 0) EmptyAnimation(TabAnimation[slot]);
}

void FreeAllAnimations() {
    for (AnimSlot& slot : TabAnimation) {
        if (slot.refCount == 0) continue;
        EmptyAnimation(slot);
        slot.refCount = 0;
    }
}

bool IsSkeleton(const DbNode& node) {
    return (node.flags & 1u) != 0 || node.kindName == "skeleton";
}

int IsNotSkeletonNode(const DbNode& node) {
    return IsSkeleton(node) ? 0 : 1;
}

int IsSkeletonNodeB(const DbNode& node) {
    return IsSkeleton(node) ? 1 : 0;
}

int HasSkeletonNode(const CSceneDb& scene) {
    for (const auto& [name, node] : scene.nodes)
        if (IsSkeleton(node)) return 1;
    return 0;
}

void SetObject3DAdditive(int slot) {
    ForEachMaterial(slot, [](Material& m) { m.flags |= MF_ADDITIVE | MF_KEEP_VERTEX_COLOURS; });
}

void SetObject3DAdditiveFade(int slot, float t) {
    const float alpha = 1.0f - t;
    ForEachMaterial(slot, [alpha](Material& m) {
        m.flags |= MF_ADDITIVE | MF_KEEP_VERTEX_COLOURS | MF_FADED_OUT;
        m.diffuse.a = alpha;
        m.alphaRef = 0;
    });
}

// Additive and subtractive blending are switched off, while other flags stay. With t = 0.85 the
// alpha is 0.15 and alphaRef 19.
void SetObject3DTransparency(int slot, float t) {
    const float alpha = 1.0f - t;
    ForEachMaterial(slot, [alpha](Material& m) {
        m.flags &= ~std::uint32_t(MF_ADDITIVE | MF_SUBSTRACTIVE);
        m.diffuse.a = alpha;
        m.alphaRef = OpacityOf(alpha);
    });
}

// Here alphaRef comes from the caller and does not follow t.
void SetObject3DMultiply(int slot, std::int32_t opacity, float t) {
    const float alpha = 1.0f - t;
    ForEachMaterial(slot, [alpha, opacity](Material& m) {
        m.flags |= MF_CLAMP | MF_MULTIPLY;
        m.diffuse.a = alpha;
        m.alphaRef = opacity;
    });
}

void SetObject3DClamp(int slot) {
    ForEachMaterial(slot, [](Material& m) { m.flags |= MF_CLAMP; });
}

// Unlike SetObject3DTransparency, this leaves the blending flags alone, so an additive model stays
// additive.
void SetObject3DOwnColourTransparency(int slot, float t) {
    const float alpha = 1.0f - t;
    ForEachMaterial(slot, [alpha](Material& m) {
        m.flags |= MF_KEEP_VERTEX_COLOURS;
        m.diffuse.a = alpha;
        m.alphaRef = OpacityOf(alpha);
    });
}

void FillMaterialLibraries(Object3DSlot& slot, const CSceneDb& scene) {
    const int divisor = slot.textureMode;
    // The qualified name calls the engine's function, not this one again. The picture is loaded
    // through the callback, with the slot's divisor.
    Zarngen::FillMaterialLibraries(scene, slot.textures, slot.materials, [divisor](TextureRecord& record) {
        LoadPicture(record.name, record.surface, divisor);
    });
}

void BuildSlotMeshes(Object3DSlot& slot, const CSceneDb& scene, std::uint32_t buildFlags) {
    for (const auto& [name, source] : scene.meshes) {
        auto [position, inserted] = slot.meshes.Insert(name);
        if (inserted) BuildRenderMeshFromDb(source, position->second, slot.materials, buildFlags);
    }
}

int LoadModelIntoSlot(CGtzArchive* archive, std::string& modelPath, int divisor, CSceneDb& scene,
                      std::uint32_t buildFlags) {
    // This changes the caller's string, which keeps the ".DB" even when the answer is -1.
    modelPath += ".DB";
    SelectArchive(archive);
    if (GetFileSize(modelPath) == 0) return -1;
    OpenDataFile(modelPath, scene);
    // The slot is taken after the file has been read, so a missing model uses none up. Materials
    // are filled before the meshes because the mesh builder is handed the slot's material library.
    const int slot = SetDataDirectory(archive, modelPath, divisor);
    FillMaterialLibraries(TabObject3D[slot], scene);
    BuildSlotMeshes(TabObject3D[slot], scene, buildFlags);
    return slot;
}

void ResetObjectSlots() {
    for (Object3DSlot& slot : TabObject3D) {
        // The surfaces have to be released before the next line overwrites the record, counts and
        // directory included.
        EmptyObject3D(slot);
        slot = Object3DSlot{};
    }
    for (AnimSlot& slot : TabAnimation) {
        // This also sets order back to -1; the remaining fields are reset one by one below.
        EmptyAnimation(slot);
        slot.refCount = 0;
        slot.key = slot.kind = slot.priority = 0;
        slot.frameCount = 0.0f;
    }
}

} // namespace Brask
