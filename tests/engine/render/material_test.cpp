// Materials from scene-file records, the two libraries, and the colour conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/colour_pack.h"
#include "engine/render/float2.h"
#include "engine/render/material.h"
#include "engine/render/texture_record.h"
#include "engine/scene/db_material.h"
#include "engine/scene/scene_db.h"

namespace Zarngen {
namespace {

// Checks how scene-file records become render materials, how the texture and material libraries
// fill, and how colours pack and unpack. The conversion tests build a record with this helper,
// change the fields under test, and pass it to ConvertDbMaterial with a material and a texture
// library, where the texture name from slot 2 is looked up. FillMaterialLibraries is then run over
// a small scene, where materials come to point at texture library entries. The colour and Float2
// tests stand apart and use neither library.
DbMaterial Record(const std::string& name, const std::string& texture = "") {
    DbMaterial record;
    record.names[0] = name;
    record.names[1] = "second";
    record.names[2] = texture;
    return record;
}

// The starting state is not a converted one: alpha begins at 0, while the reference of 127 is the
// value a fully opaque material gets from conversion.
TEST(MaterialTest, NewMaterialHasDefaultReferenceAndNoTexture) {
    Material material;
    EXPECT_TRUE(material.name.empty());
    EXPECT_EQ(material.diffuse.a, 0.0f);
    EXPECT_EQ(material.emissive.r, 0.0f);
    EXPECT_EQ(material.specularPower, 0.0f);
    EXPECT_EQ(material.layerAlpha, 0.0f);
    EXPECT_EQ(material.flags, 0u);
    EXPECT_EQ(material.alphaRef, 127);
    EXPECT_EQ(material.texture, nullptr);
}

TEST(MaterialTest, ConvertPutsFileColoursIntoTheirSlots) {
    DbMaterial record = Record("Steel");
    record.colours[0] = 0xFF8040C0; // ambient
    record.colours[1] = 0x10203040; // diffuse (its alpha is replaced)
    record.colours[2] = 0x00FF0000; // emissive
    record.colours[3] = 0x800000FF; // specular
    // valueA arrives as the specular power and valueB as the layer alpha, both unscaled.
    record.valueA = 12.5f;
    record.valueB = 0.25f;
    Material material;
    TextureLibrary textures;
    ConvertDbMaterial(record, material, textures);
    EXPECT_EQ(material.name, "Steel");
    // File words hold alpha in the top byte, then red, green and blue: 0xFF8040C0 splits into FF,
    // 80 (128), 40 (64) and C0 (192), each divided by 255.
    EXPECT_FLOAT_EQ(material.ambient.r, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(material.ambient.g, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(material.ambient.b, 192.0f / 255.0f);
    EXPECT_FLOAT_EQ(material.ambient.a, 1.0f);
    EXPECT_FLOAT_EQ(material.diffuse.r, 0x20 / 255.0f);
    EXPECT_FLOAT_EQ(material.diffuse.g, 0x30 / 255.0f);
    EXPECT_FLOAT_EQ(material.diffuse.b, 0x40 / 255.0f);
    EXPECT_EQ(material.diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(material.emissive.r, 1.0f);
    EXPECT_EQ(material.emissive.a, 0.0f);
    EXPECT_FLOAT_EQ(material.specular.b, 1.0f);
    EXPECT_FLOAT_EQ(material.specular.a, 128.0f / 255.0f);
    EXPECT_EQ(material.specularPower, 12.5f);
    EXPECT_EQ(material.layerAlpha, 0.25f);
    EXPECT_EQ(material.texture, nullptr);
}

// Opacity is 1 - transparency, and the expected reference is that opacity times 127 with the
// fraction dropped: 0.5 gives 63.5 and so 63, while 0.25 gives 0.75 x 127 = 95.25 and so 95.
TEST(MaterialTest, TransparencyGivesOpacityAndAlphaReference) {
    struct Case {
        float transparency;
        float alpha;
        int32_t alphaRef;
    } cases[] = {{0.0f, 1.0f, 127}, {1.0f, 0.0f, 0}, {0.5f, 0.5f, 63}, {0.25f, 0.75f, 95}};
    for (const Case& c : cases) {
        DbMaterial record = Record("M");
        // Full file alpha on every pass, so an alpha below 1 can come only from the transparency.
        record.colours[1] = 0xFFFFFFFF;
        record.transparency = c.transparency;
        Material material;
        TextureLibrary textures;
        ConvertDbMaterial(record, material, textures);
        EXPECT_EQ(material.diffuse.a, c.alpha) << c.transparency;
        EXPECT_EQ(material.alphaRef, c.alphaRef) << c.transparency;
        EXPECT_EQ(material.IsTranslucent(), c.alpha < 1.0f) << c.transparency;
    }
    // A corrupt value has no integer form: the reference falls to 0 rather than overflowing.
    DbMaterial record = Record("M");
    record.transparency = -1e30f;
    Material material;
    TextureLibrary textures;
    ConvertDbMaterial(record, material, textures);
    EXPECT_EQ(material.alphaRef, 0);
}

// The expected values equal file & 0x8FFFFFFF: bit 31 survives, so 0xF0000001 keeps 0x80000001 and
// 0x70000000 keeps nothing.
TEST(MaterialTest, FlagsLoseBits28To30) {
    struct Case {
        uint32_t file;
        uint32_t kept;
    } cases[] = {
        {0xF0000001, 0x80000001}, {0x70000000, 0}, {0x010A0513, 0x010A0513}, {0x8FFFFFFF, 0x8FFFFFFF}};
    for (const Case& c : cases) {
        DbMaterial record = Record("M");
        record.flags = c.file;
        Material material;
        TextureLibrary textures;
        ConvertDbMaterial(record, material, textures);
        EXPECT_EQ(material.flags, c.kept) << std::hex << c.file;
    }
}

TEST(MaterialTest, TextureIsTheLibraryEntryOrNone) {
    TextureLibrary textures;
    textures.Insert("wall.tga").first->second.name = "wall.tga";
    Material material;
    ConvertDbMaterial(Record("A", "wall.tga"), material, textures);
    EXPECT_EQ(material.texture, textures.Find("wall.tga"));
    ASSERT_NE(material.texture, nullptr);
    EXPECT_EQ(material.texture->name, "wall.tga");
    // The same material is reused after a successful lookup, so a miss has to overwrite the old
    // pointer with null; leaving it would keep wall.tga on material B.
    ConvertDbMaterial(Record("B", "missing.tga"), material, textures);
    EXPECT_EQ(material.texture, nullptr);
    ConvertDbMaterial(Record("C", ""), material, textures);
    EXPECT_EQ(material.texture, nullptr);
}

TEST(MaterialTest, LibrariesShareTexturesLoadOnceAndKeepFirstEntries) {
    CSceneDb scene;
    scene.materials["Brick"] = Record("Brick", "&brick.tga");
    scene.materials["Brick2"] = Record("Brick2", "&brick.tga");
    scene.materials["Glass"] = Record("Glass", "glass.tga");
    scene.materials["Plain"] = Record("Plain");
    scene.materials["Glass"].transparency = 0.5f;

    TextureLibrary textures;
    MaterialLibrary materials;
    // An entry already in the library stays as it is.
    Material existing;
    existing.name = "Plain";
    // A flags value that no scene record carries, so replacing the entry during the fill would
    // show up below.
    existing.flags = 0x1234;
    materials.Insert("Plain", existing);

    std::vector<std::string> loaded;
    FillMaterialLibraries(scene, textures, materials,
                          [&](TextureRecord& record) { loaded.push_back(record.name); });
    // Three materials name a texture but the callback runs twice: Brick2 finds the entry Brick
    // made. The callback relies on the record's name being set before it is called.
    EXPECT_EQ(loaded, (std::vector<std::string>{"&brick.tga", "glass.tga"}));
    EXPECT_EQ(textures.Size(), 2u); // none for the untextured material
    ASSERT_EQ(materials.Size(), 4u);
    const Material* brick = materials.Find("Brick");
    const Material* brick2 = materials.Find("Brick2");
    ASSERT_NE(brick, nullptr);
    ASSERT_NE(brick2, nullptr);
    EXPECT_NE(brick->texture, nullptr);
    EXPECT_EQ(brick->texture, brick2->texture);
    EXPECT_EQ(materials.Find("Glass")->diffuse.a, 0.5f);
    EXPECT_EQ(materials.Find("Plain")->flags, 0x1234u);
    EXPECT_EQ(materials.Find("Nothing"), nullptr);

    // A second fill loads nothing again and moves nothing.
    const TextureRecord* before = brick->texture;
    // Materials point into the texture library, so entries must keep their address when a fill is
    // repeated; a moved entry would leave those pointers dangling.
    FillMaterialLibraries(scene, textures, materials,
                          [&](TextureRecord& record) { loaded.push_back(record.name); });
    EXPECT_EQ(loaded.size(), 2u);
    EXPECT_EQ(materials.Find("Brick")->texture, before);

    // The libraries iterate in byte-wise name order.
    std::vector<std::string> names;
    for (const auto& entry : materials)
        names.push_back(entry.first);
    // "Plain" went in first yet comes last, so the order is by name and not by insertion; "Brick"
    // precedes "Brick2" because a prefix sorts first.
    EXPECT_EQ(names, (std::vector<std::string>{"Brick", "Brick2", "Glass", "Plain"}));
}

TEST(ColourTest, PackColorClampsEachComponent) {
    Color32 colour;
    EXPECT_EQ(colour.PackColor(300, 128, 0, 255).argb, 0xFFFF8000u);
    EXPECT_EQ(colour.PackColor(1, 2, 3, 4).argb, 0x04010203u);
    // Clamping differs from keeping the low byte: 1000 would wrap to 0xE8 and 256 to 0, but both
    // become 0xFF.
    EXPECT_EQ(colour.PackColor(0, 0, 1000, 256).argb, 0xFF0000FFu);
}

TEST(ColourTest, UnpackThenPackGivesBackEveryByte) {
    const Float4 red = UnpackArgb(0x80FF0000u);
    EXPECT_EQ(red.r, 1.0f * 255 * UNPACK_SCALE);
    EXPECT_FLOAT_EQ(red.r, 1.0f);
    EXPECT_EQ(red.g, 0.0f);
    EXPECT_EQ(red.b, 0.0f);
    EXPECT_FLOAT_EQ(red.a, 128.0f / 255.0f);
    for (uint32_t v = 0; v < 256; ++v) {
        // Each channel runs through all 256 byte values in a different pattern; v = 1 gives
        // 0x01FE5B01. Packing truncates, so an unpacked value slightly too small would come back
        // one lower.
        const uint32_t word = v << 24 | (255 - v) << 16 | (v ^ 0x5A) << 8 | v;
        EXPECT_EQ(PackArgb(UnpackArgb(word)), word) << v;
    }
}

TEST(ColourTest, FloatChannelsTruncateAndSaturate) {
    // The value is scaled by 255 and truncated, so 0.999 gives 254.745 and then 254. Negatives do
    // not clamp to 0: -0.5 ends at 255, while -0.001 scales to -0.255, truncates to zero and stays
    // 0. NaN gives 0.
    struct Case {
        float value;
        uint32_t byte;
    } cases[] = {{0.0f, 0},    {1.0f, 255},  {0.5f, 127},  {0.999f, 254}, {2.0f, 255},
                 {-0.5f, 255}, {-0.001f, 0}, {1e30f, 255}, {-1e30f, 255}, {std::nanf(""), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(PackChannel(c.value), c.byte) << c.value;
    Float4 colour;
    colour.Set(1.0f, 0.5f, 0.0f, 0.25f);
    EXPECT_EQ(PackArgb(colour), 0x3FFF7F00u);
}

TEST(ColourTest, TexturePairArithmetic) {
    Float2 a, b, r;
    a.Set(1.0f, 2.0f);
    b.Set(0.5f, -1.0f);
    // The result goes into the first argument, which is also returned; a keeps its value, as the
    // subtraction and scaling below rely on it still being (1, 2).
    EXPECT_EQ(&a.Add(r, b), &r);
    EXPECT_EQ(r.u, 1.5f);
    EXPECT_EQ(r.v, 1.0f);
    a.Subtract(r, b);
    EXPECT_EQ(r.u, 0.5f);
    EXPECT_EQ(r.v, 3.0f);
    a.Scale(r, 4.0f);
    EXPECT_EQ(r.u, 4.0f);
    EXPECT_EQ(r.v, 8.0f);
}

} // namespace
} // namespace Zarngen
