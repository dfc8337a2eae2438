// TextureRecord: one texture of a loaded scene, its library, and the conversion of the scene file's
// material records into the renderer's materials.
#pragma once

#include <functional>
#include <string>

#include "engine/core/direct_draw_surface.h"
#include "engine/render/material.h"

namespace Zarngen {

class CSceneDb;
struct DbMaterial;

struct TextureRecord {
    std::string name;           // the texture's file name as the material record gives it
    CDirectDrawSurface surface; // empty until the picture loader fills it

    // True when the loaded picture's format has an alpha channel.
    bool HasAlpha() const { return surface.format.Has(PIXEL_ALPHA); }
};

using TextureLibrary = NamedLibrary<TextureRecord>;

// Fills the material from the file record: name, the four colours (file order ambient, diffuse,
// emissive, specular), opacity and alpha-test reference from the transparency, layer alpha,
// specular power, flags without bits 28 to 30, and the texture entry named by the record (none
// when the name is empty or absent from the library).
void ConvertDbMaterial(const DbMaterial& source, Material& material, TextureLibrary& textures);

// Called once for each texture record that is new to its library, to load its picture.
using TextureLoader = std::function<void(TextureRecord& record)>;

// Fills both libraries from a scene's materials in name order: first one texture record per distinct
// texture name (loaded once), then one material per name (an existing name keeps its first material).
void FillMaterialLibraries(const CSceneDb& scene, TextureLibrary& textures, MaterialLibrary& materials,
                           const TextureLoader& loadPicture);

} // namespace Zarngen
