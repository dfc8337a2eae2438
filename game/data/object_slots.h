// The shared registries of loaded models and animation files: reference-
// counted slots addressed by index, the material modes of one model and the
// loading steps every model loader shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/gtz_archive.h"
#include "engine/render/anim_track_library.h"
#include "engine/render/material.h"
#include "engine/render/render_mesh.h"
#include "engine/render/texture_record.h"
#include "engine/scene/db_node.h"
#include "engine/scene/scene_db.h"

namespace Brask {

constexpr int MAX_OBJECT_3D = 350;
constexpr int MAX_ANIMATIONS = 1000;

// Build flags of the render meshes of definition models.
constexpr std::uint32_t DEFINITION_MESH_FLAGS = 0x12;

struct Object3DSlot {
    std::int32_t refCount = 0;               // free while 0
    std::string directory;                   // the model's folder, with its separator
    Zarngen::CGtzArchive* archive = nullptr; // where the model and its textures come from
    std::int32_t textureMode = 0;            // divisor given to the picture loader
    float transparency = 0.0f;               // a bullet's transparency
    Zarngen::MeshLibrary meshes;
    Zarngen::TextureLibrary textures;
    Zarngen::MaterialLibrary materials;
};

struct AnimSlot {
    std::int32_t refCount = 0; // free while 0
    std::int32_t key = 0;      // PathHash of the upper-cased path
    std::int32_t kind = 0;
    std::int32_t priority = 0;
    std::int32_t order = -1; // -1 while free
    float frameCount = 0.0f;
    Zarngen::AnimTrackLibrary tracks;
    std::vector<Zarngen::CAnimTrack*> meshNodeTracks;
    std::vector<Zarngen::CAnimTrack*> skeletonNodeTracks;
};

extern Object3DSlot TabObject3D[MAX_OBJECT_3D];
extern AnimSlot TabAnimation[MAX_ANIMATIONS];

// The first free object slot; fatal when all are in use.
int FindSlotMeshTexture();
// Drops one reference; at 0 the texture surfaces are released and the three
// libraries emptied. Nothing for a free slot or an index out of range.
void ReleaseObject3D(int slot);
// Empties every slot in use at once (exit).
void FreeAllObject3D();

// The first free animation slot; fatal when all are in use.
int FindSlotAnimation();
// The first slot in use with the key, or -1.
int FindAnimSlotByHash(std::int32_t key);
// Length plus the sum of (255 - c) x c x i over the signed bytes c at
// positions i, wrapping at 32 bits.
std::int32_t PathHash(std::string_view text);
// Drops one reference; at 0 the tracks and node lists are emptied and the
// order set to -1.
void ReleaseAnimation(int slot);
void FreeAllAnimations();

// The skeleton node: flag bit 0, or the kind name exactly "skeleton".
bool IsSkeleton(const Zarngen::DbNode& node);
int IsNotSkeletonNode(const Zarngen::DbNode& node);
int IsSkeletonNodeB(const Zarngen::DbNode& node);
// 1 when any node of the scene is the skeleton.
int HasSkeletonNode(const Zarngen::CSceneDb& scene);

// Material modes of every material of a slot in use; t runs from 0
// (opaque) to 1 (clear).
void SetObject3DAdditive(int slot);
void SetObject3DAdditiveFade(int slot, float t);
void SetObject3DTransparency(int slot, float t);
void SetObject3DMultiply(int slot, std::int32_t opacity, float t);
void SetObject3DClamp(int slot);
void SetObject3DOwnColourTransparency(int slot, float t);

// Textures, then materials of the scene into the slot's libraries; new
// textures are loaded with the slot's divisor from the data directory.
void FillMaterialLibraries(Object3DSlot& slot, const Zarngen::CSceneDb& scene);
// One render mesh per scene mesh (new names only), built with the flags.
void BuildSlotMeshes(Object3DSlot& slot, const Zarngen::CSceneDb& scene, std::uint32_t buildFlags);

// The shared first steps of a model loader: ".DB" is appended to the path;
// when the file exists (through the archive) it is read into the scene,
// a slot is taken with the divisor and its textures, materials and meshes
// are built. Answers the slot, or -1 (no slot taken) without a model. The
// caller attaches its parts and clears the scene.
int LoadModelIntoSlot(Zarngen::CGtzArchive* archive, std::string& modelPath, int divisor,
                      Zarngen::CSceneDb& scene, std::uint32_t buildFlags = DEFINITION_MESH_FLAGS);

// Resets every slot of both registries (tests).
void ResetObjectSlots();

} // namespace Brask
