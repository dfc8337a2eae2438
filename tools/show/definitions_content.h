// The show's definition files: effects, bullets, weapons and items with
// their models and textures, and the light templates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace BraskShow {

struct ShowFile {
    std::string path; // inside its archive
    std::vector<std::uint8_t> bytes;
};

struct DefinitionFiles {
    std::vector<ShowFile> gens;    // "DATAS/GENs/..."
    std::vector<ShowFile> objects; // models, textures and LIGHTS.DB
};

// The number of effect types the emitters know (1 to 13, 6 the particles).
inline constexpr int SHOW_EFFECT_TYPES = 13;
// The size of every definition texture (never the 32 of a missing one).
inline constexpr std::uint32_t SHOW_TEXTURE_SIZE = 64;

DefinitionFiles BuildDefinitionFiles();

} // namespace BraskShow
