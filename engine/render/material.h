// Material: how one face group looks (colours, blending and alpha-test flags, texture), and the
// name-keyed library of a loaded scene's materials.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "engine/scene/float4.h"

namespace Zarngen {

struct TextureRecord;

// Bits of Material::flags.
enum MaterialFlags : uint32_t {
    MF_OPACITY = 0x1,      // alpha test against alphaRef
    MF_ADDITIVE = 0x2,     // deferred: added by alpha, no depth writes
    MF_SUBSTRACTIVE = 0x4, // deferred: premultiplied blend
    MF_TILE = 0x8,
    MF_CLAMP = 0x10, // texture addressing clamps
    MF_MIRROR = 0x20,
    MF_ADDITIVE_LAYER = 0x100, // texture material: added by alpha at equal depth
    MF_SECOND_TEXTURE = 0x400, // texture material: second stage, modulating
    MF_KEEP_VERTEX_COLOURS = 0x2000,
    MF_MULTIPLY_LAYER = 0x4000, // texture material: multiplying layer
    MF_FADED_OUT = 0x8000,
    MF_ALPHA_TEST_ONLY = 0x10000, // the texture's alpha serves only the alpha test
    MF_ADDITIVE_COLOUR = 0x20000,
    MF_MIPMAP = 0x40000,
    MF_MULTIPLY = 0x80000, // deferred: multiplied onto the frame
    MF_COPY_PER_DRAW = 0x1000000,
};

// Bits 28 to 30 never survive the conversion from a file record.
constexpr uint32_t MATERIAL_FILE_FLAG_MASK = 0x8FFFFFFF;
constexpr int32_t DEFAULT_ALPHA_REF = 127;

struct Material {
    std::string name;
    Float4 diffuse; // its alpha is the opacity: below 1 means translucent
    Float4 specular;
    Float4 ambient;
    Float4 emissive;
    float specularPower = 0.0f;
    float layerAlpha = 0.0f; // alpha of an additive texture layer's constant colour
    uint32_t flags = 0;      // MaterialFlags
    int32_t alphaRef = DEFAULT_ALPHA_REF;
    TextureRecord* texture = nullptr; // none for an untextured material

    // Translucent when the diffuse alpha is below 1.
    bool IsTranslucent() const { return 1.0f - diffuse.a > 0.0f; }
};

// A material embedded in a drawing or definition record; its owner points texture at a record it holds.
struct MaterialDesc : Material {};

// An ordered map from name to record (byte-wise string order). Records never move while they are in
// the library, so pointers into it stay valid until it is cleared.
template <typename Record> class NamedLibrary {
  public:
    using Map = std::map<std::string, Record>;
    using iterator = typename Map::iterator;
    using const_iterator = typename Map::const_iterator;

    // Stores a copy unless the name is present; an existing entry stays and comes back with false.
    std::pair<iterator, bool> Insert(const std::string& name, const Record& record) {
        return entries_.try_emplace(name, record);
    }
    // The same with a new default record.
    std::pair<iterator, bool> Insert(const std::string& name) { return entries_.try_emplace(name); }
    Record* Find(const std::string& name) {
        auto it = entries_.find(name);
        return it == entries_.end() ? nullptr : &it->second;
    }
    const Record* Find(const std::string& name) const {
        auto it = entries_.find(name);
        return it == entries_.end() ? nullptr : &it->second;
    }
    void Clear() { entries_.clear(); }
    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

  private:
    Map entries_;
};

using MaterialLibrary = NamedLibrary<Material>;

} // namespace Zarngen
