// Material conversion from scene-file records and the filling of a scene's two libraries.
#include "engine/render/texture_record.h"

#include "engine/render/colour_pack.h"
#include "engine/scene/db_material.h"
#include "engine/scene/scene_db.h"

namespace Zarngen {

namespace {

// Truncation toward zero; a value with no 32-bit integer form (a corrupt file's transparency) gives 0.
int32_t TruncateToInt(float value) {
    // The test is written as a negated range so that NaN, for which both comparisons are false,
    // also returns 0; converting such a value to an integer is undefined in C++.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<int32_t>(value);
}

} // namespace

void ConvertDbMaterial(const DbMaterial& source, Material& material, TextureLibrary& textures) {
    material.name = source.names[0];
    material.ambient = UnpackArgb(source.colours[0]);
    material.diffuse = UnpackArgb(source.colours[1]);
    material.emissive = UnpackArgb(source.colours[2]);
    material.specular = UnpackArgb(source.colours[3]);
    // Opacity replaces the alpha just unpacked from the diffuse colour, so this must follow the
    // colour lines. A transparency of 0.25 gives opacity 0.75 and alphaRef 95, from 95.625.
    const float opacity = 1.0f - source.transparency;
    material.diffuse.a = opacity;
    material.alphaRef = TruncateToInt(opacity * 127.5f);
    material.layerAlpha = source.valueB;
    material.specularPower = source.valueA;
    material.flags = source.flags & MATERIAL_FILE_FLAG_MASK;
    const std::string& textureName = source.names[2];
    material.texture = textureName.empty() ? nullptr : textures.Find(textureName);
}

void FillMaterialLibraries(const CSceneDb& scene, TextureLibrary& textures, MaterialLibrary& materials,
                           const TextureLoader& loadPicture) {
    // This pass has to finish before the second one, because ConvertDbMaterial only looks textures
    // up and never adds them.
    for (const auto& [name, record] : scene.materials) {
        const std::string& textureName = record.names[2];
        if (textureName.empty()) continue;
        auto [position, inserted] = textures.Insert(textureName);
        if (!inserted) continue;
        // The name is set before the loader runs, so the callback can read from the record which
        // picture it is to load.
        position->second.name = textureName;
        if (loadPicture) loadPicture(position->second);
    }
    for (const auto& [name, record] : scene.materials) {
        auto [position, inserted] = materials.Insert(name);
        if (inserted) ConvertDbMaterial(record, position->second, textures);
    }
}

} // namespace Zarngen
