/*
 * Builds the definition files of the show: box models with their textures, and GEN texts for
 * effects, bullets, weapons and items, plus a scene of light templates. Each Add function fills
 * Model objects, writes them to the object list and then names them in its GEN text through
 * Model::Path, so file and reference cannot drift apart. BuildDefinitionFiles runs the five Add
 * functions and at the end drops objects whose path occurs twice. The GEN lists are written with
 * their sections in rising order, gaps included.
 */
#include "tools/show/definitions_content.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/image/memory_image.h"
#include "engine/image/tga.h"
#include "engine/scene/scene_db.h"
#include "game/data/gen_writer.h"
#include "game/data/light_templates.h"
#include "tools/show/bullets_content.h"
#include "tools/show/effects_content.h"
#include "tools/show/mesh_builder.h"
#include "tools/show/procedural_texture.h"

namespace BraskShow {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Zarngen::CVector3;

constexpr const char* OBJECTS = "DATAS/OBJECTS/";

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A 32-bit picture whose alpha falls from the centre to the rim.
Bytes DrawGlowTexture(std::uint32_t size, std::uint32_t colour) {
    Zarngen::CMemoryImage image(size, size, Zarngen::PixelFormatFromId(Zarngen::PF_A8R8G8B8));
    const float half = float(size) * 0.5f;
    for (std::uint32_t y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.Row(y));
        for (std::uint32_t x = 0; x < size; ++x) {
            // Pixel centres are measured, hence the half, so the picture is symmetric. The
            // distance is scaled to 1 at the middle of each edge.
            const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
            // One minus the squared distance: 0.75 halfway to the rim, 0 from the rim outwards.
            // Without the lower limit the corners would go negative and the cast to unsigned would
            // be undefined.
            const float fall = std::max(0.0f, 1.0f - (dx * dx + dy * dy));
            // Only the alpha varies; the colour is the same in every pixel, even where the alpha
            // is 0.
            row[x] = std::uint32_t(fall * 255.0f) << 24 | (colour & 0xFFFFFF);
        }
    }
    std::ostringstream out;
    if (!Zarngen::WriteTga32(out, image)) throw std::runtime_error("glow texture: cannot write");
    return ToBytes(out.str());
}

// A 32-bit picture for the multiply blend of shadow items: white (no change) from the rim outwards,
// darkening smoothly to the centre; the alpha carries the same darkness.
Bytes DrawShadowTexture(std::uint32_t size) {
    Zarngen::CMemoryImage image(size, size, Zarngen::PixelFormatFromId(Zarngen::PF_A8R8G8B8));
    const float half = float(size) * 0.5f;
    for (std::uint32_t y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.Row(y));
        for (std::uint32_t x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
            const float fall = std::max(0.0f, 1.0f - (dx * dx + dy * dy));
            // At most 150, so the centre is about grey 105 and the shadow never goes fully black.
            // Where fall is 0 the pixel is white with alpha 0.
            const auto dark = std::uint32_t(fall * 150.0f);
            const std::uint32_t grey = 255 - dark;
            row[x] = dark << 24 | grey << 16 | grey << 8 | grey;
        }
    }
    std::ostringstream out;
    if (!Zarngen::WriteTga32(out, image)) throw std::runtime_error("shadow texture: cannot write");
    return ToBytes(out.str());
}

// One model file: nodes below the scene root, meshes made of boxes.
class Model {
  public:
    Model(std::string folder, std::string name) : m_folder(std::move(folder)), m_name(std::move(name)) {}

    // A material; its texture is drawn with the pattern unless it is added by hand.
    Model& Material(const std::string& name, const std::string& texture, TexturePattern pattern,
                    std::uint32_t colour) {
        Zarngen::DbMaterial material;
        material.names[0] = name;
        material.names[2] = texture;
        material.colours[0] = 0xFF404040;
        material.colours[1] = 0xFF000000 | colour;
        m_db.materials[name] = material;
        // An empty name means no texture, and a name starting with '&' is left to the caller, who
        // must add the file, as AddEffects does for "&FLASH.TGA". A name starting with '@' is
        // drawn like the others. The seed is 7 plus the number of textures already in the model,
        // so models that list the same first texture with equal settings draw equal bytes.
        if (!texture.empty() && texture.front() != '&')
            m_textures.push_back(
                {texture, pattern, colour, std::uint32_t(m_textures.size() + 7), SHOW_TEXTURE_SIZE});
        return *this;
    }
    // A node with a box mesh of the material.
    Model& Box(const std::string& node, const std::string& parent, const CVector3& lo, const CVector3& hi,
               const std::string& material) {
        // The corners are in model space even for a child: the node is placed at the origin, and
        // so is a parent made by Box, so no offset is added. The mesh takes its name from the
        // node, which must therefore be unique within the model.
        MeshBuilder mesh(node + "_MESH");
        mesh.Box(lo, hi, mesh.Material(material), 20.0f);
        m_db.meshes[node + "_MESH"] = mesh.Finish();
        Node(node, parent, {0.0f, 0.0f, 0.0f}).meshName = node + "_MESH";
        return *this;
    }
    // A node with one upward quad of the material at its origin, the whole texture across it.
    Model& Decal(const std::string& node, float half, const std::string& material) {
        MeshBuilder mesh(node + "_MESH");
        // The normal given below is {0, -1, 0}, which is up because y points down. With half 1 the
        // quad reaches one unit to each side, ready to be scaled.
        const CVector3 quad[4] = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
        const Zarngen::DbPair uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        mesh.Quad(quad, uv, {0, -1, 0}, mesh.Material(material));
        m_db.meshes[node + "_MESH"] = mesh.Finish();
        Node(node, "", {0.0f, 0.0f, 0.0f}).meshName = node + "_MESH";
        return *this;
    }
    // A node without mesh (a point of the model).
    Model& Point(const std::string& node, const std::string& parent, const CVector3& position) {
        // The position is relative to the parent. Below a box node, which sits at the origin, it
        // equals the model coordinates.
        Node(node, parent, position);
        return *this;
    }
    Model& Skeleton(const std::string& node) {
        Node(node, "", {0.0f, 0.0f, 0.0f}).kindName = "skeleton";
        return *this;
    }

    // Without an extension, as the GEN texts name it; AddTo appends ".DB" for the file itself.
    std::string Path() const { return std::string(OBJECTS) + m_folder + "/" + m_name; }

    // Writes the model as it stands, so nodes, meshes and materials have to be added before. The
    // textures are drawn here, next to the model in the same folder.
    void AddTo(std::vector<ShowFile>& objects) const {
        std::ostringstream db;
        Zarngen::WriteSceneDb(db, m_db);
        objects.push_back({Path() + ".DB", ToBytes(db.str())});
        for (const TextureSpec& texture : m_textures)
            objects.push_back(
                {std::string(OBJECTS) + m_folder + "/" + texture.fileName, DrawTexture(texture)});
    }

  private:
    Zarngen::DbNode& Node(const std::string& name, const std::string& parent, const CVector3& position) {
        // Creates the node or takes the one already there. Using a name twice replaces parent and
        // position but keeps the mesh name that was set before. The returned reference lets Box,
        // Decal and Skeleton set one more field.
        Zarngen::DbNode& node = m_db.nodes[name];
        node.name = name;
        node.parentName = parent;
        node.position = position;
        return node;
    }

    std::string m_folder, m_name;
    Zarngen::CSceneDb m_db;
    // Only descriptions; the pixels are made in AddTo.
    std::vector<TextureSpec> m_textures;
};

// Compares the exact path, with case, by walking the list.
bool Contains(const std::vector<ShowFile>& files, const std::string& path) {
    for (const ShowFile& f : files)
        if (f.path == path) return true;
    return false;
}

void AddEffects(DefinitionFiles& out) {
    Model flash("SFX", "FLASH");
    flash.Material("FLASH", "&FLASH.TGA", TexturePattern::Plaster, 0xFFF0C0)
        .Box("CORE", "", {-8, -8, -8}, {8, 8, 8}, "FLASH")
        .Box("RAY", "CORE", {-2, -30, -2}, {2, 30, 2}, "FLASH");
    flash.AddTo(out.objects);
    out.objects.push_back(
        {std::string(OBJECTS) + "SFX/&FLASH.TGA", DrawGlowTexture(SHOW_TEXTURE_SIZE, 0xFFF0C0)});
    Model smoke("SFX", "SMOKE");
    smoke.Material("SMOKE", "@SMOKE.TGA", TexturePattern::Plaster, 0x808080)
        .Box("PUFF", "", {-20, -20, -20}, {20, 20, 20}, "SMOKE");
    smoke.AddTo(out.objects);
    Model spark("SFX", "SPARK");
    spark.Material("SPARK", "SPARK.TGA", TexturePattern::Metal, 0xFFC040)
        .Box("DOT", "", {-1, -1, -1}, {1, 1, 1}, "SPARK");
    spark.AddTo(out.objects);

    // Row i takes its type from SHOW_FIRST_EFFECT_TYPES[i], so the order is tied to that array.
    // The table needs a row for each of the SHOW_EFFECT_TYPES entries: a row left out would have a
    // null model, and the loop below calls Path on it.
    const struct {
        const char* name;
        // Points to the local models above, which live until the function returns.
        const Model* model;
        int opacityStart, opacityEnd;
        double time, sizeStart, sizeEnd;
    } effects[SHOW_EFFECT_TYPES] = {
        {"FLASH", &flash, 100, 0, 0.2, 1.0, 3.0},     {"SMOKE", &smoke, 60, 0, 2.0, 1.0, 4.0},
        {"SPARKS", &spark, 100, 50, 0.5, 1.0, 0.5},   {"BLOOD", &spark, 100, 0, 0.8, 1.0, 1.0},
        {"GLOW", &flash, 80, 80, 1.0, 2.0, 2.0},      {"EMBERS", &spark, 100, 0, 3.0, 1.0, 1.0},
        {"RING", &flash, 70, 0, 0.6, 0.5, 5.0},       {"DUST", &smoke, 40, 0, 1.5, 1.0, 3.0},
        {"SPLASH", &spark, 90, 0, 0.4, 1.0, 2.0},     {"BURN", &flash, 100, 30, 4.0, 1.0, 1.2},
        {"HALO", &flash, 50, 50, 1.0, 1.5, 1.5},      {"TRAIL", &smoke, 70, 0, 1.0, 0.5, 0.1},
        {"EXPLOSION", &flash, 100, 0, 1.2, 1.0, 8.0},
    };
    Brask::GenWriter gen;
    gen.Comment("Effects: one of each type; type 6 emits particles");
    gen.Key("MAX_SFX", ShowEffectCount());
    // Adds to whichever section was opened last, so it must be called directly after the keys of
    // the effect it belongs to. "DOT" is the node of the spark model. With y pointing down, the
    // speed of -120 sends particles up and the gravity of 300 pulls them back.
    const auto particleKeys = [&gen] {
        gen.Key("P_FRAMENAME", "DOT")
            .Key("P_FLAGROT", 1)
            .Key("P_EMITTERSIZE_X", 10.0)
            .Key("P_EMITTERSIZE_Y", 2.0)
            .Key("P_EMITTERSIZE_Z", 10.0)
            .Key("P_NBPARTICLES", 48)
            .Key("P_VARIATION", 0.3)
            .Key("P_SPEED_X", 0.0)
            .Key("P_SPEED_Y", -120.0)
            .Key("P_SPEED_Z", 0.0)
            .Key("P_RATE", 24.0)
            .Key("P_RATEVARIATION", 4.0)
            .Key("P_LIFE", 1.5)
            .Key("P_LIFEVARIATION", 0.5)
            .Key("P_MASS", 1.0)
            .Key("P_MASSVARIATION", 0.2)
            .Key("P_MULTIME", 1.0)
            .Key("P_VISCOSITY", 0.05)
            .Key("P_WIND_X", 20.0)
            .Key("P_WIND_Y", 0.0)
            .Key("P_WIND_Z", 0.0)
            .Key("P_GRAVITY_X", 0.0)
            .Key("P_GRAVITY_Y", 300.0)
            .Key("P_GRAVITY_Z", 0.0);
    };
    for (int i = 0; i < SHOW_EFFECT_TYPES; ++i) {
        const auto& e = effects[i];
        gen.Section("SFX", i)
            .Key("S_NAME", e.name)
            .Key("S_FILE", e.model->Path())
            .Key("S_TYPE", SHOW_FIRST_EFFECT_TYPES[i])
            .Key("S_OPACITYSTART", e.opacityStart)
            .Key("S_OPACITYEND", e.opacityEnd)
            .Key("S_TIME", e.time)
            .Key("S_SIZESTART", e.sizeStart)
            .Key("S_SIZEEND", e.sizeEnd);
        if (SHOW_FIRST_EFFECT_TYPES[i] == 6) particleKeys();
    }
    // Every section up to the last is written: a missing one reads from the top.
    const Model* models[] = {&flash, &smoke, &spark};
    // The first section number not yet written; the loop above has written 0 to SHOW_EFFECT_TYPES
    // - 1.
    int next = SHOW_EFFECT_TYPES;
    for (const ShowEffectRow& row : ShowEffectRows()) {
        // Fills the gap before the row with empty sections. With next at 13 and a row numbered 16,
        // sections 13, 14 and 15 are written first. This relies on rows coming in rising order; a
        // lower number would set next back and repeat sections.
        for (; next < row.number; ++next)
            gen.Section("SFX", next);
        // The row's model value is used as an index into models, so that array must keep the order
        // of the enumeration: flash, smoke, spark.
        gen.Section("SFX", row.number)
            .Key("S_NAME", row.name)
            .Key("S_FILE", models[static_cast<int>(row.model)]->Path())
            .Key("S_TYPE", row.type)
            .Key("S_OPACITYSTART", row.opacityStart)
            .Key("S_OPACITYEND", row.opacityEnd)
            .Key("S_TIME", row.time)
            .Key("S_SIZESTART", row.sizeStart)
            .Key("S_SIZEEND", row.sizeEnd);
        if (row.type == 6) particleKeys();
        // Continues after this row, so a row that follows directly adds no empty section.
        next = row.number + 1;
    }
    out.gens.push_back({"DATAS/GENs/SFX.GEN", ToBytes(gen.Text())});
}

void AddBullets(DefinitionFiles& out) {
    // The tail starts where the ball ends, at z 3, and runs to z 20, so it lies on the +z side.
    Model ball("BULLETS", "PLASMA");
    ball.Material("PLASMA", "PLASMA.TGA", TexturePattern::Plaster, 0x40C0FF)
        .Box("BALL", "", {-3, -3, -3}, {3, 3, 3}, "PLASMA")
        .Box("TAIL", "BALL", {-1, -1, 3}, {1, 1, 20}, "PLASMA");
    ball.AddTo(out.objects);
    Model slug("BULLETS", "SLUG");
    slug.Material("SLUG", "SLUG.TGA", TexturePattern::Metal, 0xC0A060)
        .Box("SLUG", "", {-1, -1, -2}, {1, 1, 2}, "SLUG");
    slug.AddTo(out.objects);

    // The slug path goes first and the ball path second; both are strings of the same type, so the
    // compiler would not notice a swap.
    out.gens.push_back({"DATAS/GENs/BULLETS.GEN", ToBytes(BulletsGenText(slug.Path(), ball.Path()))});
}

void AddWeapons(DefinitionFiles& out) {
    // FIRE sits at the barrel's end, z 16, halfway up its height, and TARGET lies 24 units further
    // on the same line. The rifle follows the same pattern with FIRE1 at z 50 and TARGET1 at z 80.
    Model pistol("WEAPONS", "PISTOL");
    pistol.Material("GUNMETAL", "GUNMETAL.TGA", TexturePattern::Metal, 0x505860)
        .Box("GRIP", "", {-2, 0, -2}, {2, 10, 2}, "GUNMETAL")
        .Box("BARREL", "GRIP", {-1.5f, -3, -2}, {1.5f, 0, 16}, "GUNMETAL")
        .Point("FIRE", "BARREL", {0, -1.5f, 16})
        .Point("TARGET", "BARREL", {0, -1.5f, 40})
        .Point("SFX_A", "GRIP", {0, 5, 0});
    pistol.AddTo(out.objects);
    Model rifle("WEAPONS", "RIFLE");
    rifle.Material("GUNMETAL", "GUNMETAL.TGA", TexturePattern::Metal, 0x505860)
        .Box("STOCK", "", {-2, 0, -10}, {2, 8, 10}, "GUNMETAL")
        .Box("BARREL", "STOCK", {-1, -2, 10}, {1, 0, 50}, "GUNMETAL")
        .Point("FIRE1", "BARREL", {0, -1, 50})
        .Point("TARGET1", "BARREL", {0, -1, 80})
        .Point("SFX_B", "STOCK", {0, 4, 0});
    rifle.AddTo(out.objects);

    // Slots 2 to 11 and 18 (Ruze's other weapons) and 20 to 25 (the spells):
    // a barrel with every node the shots use; the flame thrower's pilot
    // flame sits on "gaz".
    struct ShowWeapon {
        // The section number in WEAPONS.GEN, not a position in the table.
        int slot;
        const char* name;
        const char* bullet;
        // Written as W_NUMSFX: 2 for the spells, 0 for the other weapons.
        int effect;
        double magic;
    };
    // Must be sorted by slot without duplicates, because the writing loop below moves through it
    // with a single cursor. With slot 9 placed before 8, slot 8 would be written as "NONE", and
    // after slot 9 the cursor would wait for 8 until the end, turning the remaining slots into
    // "NONE" too.
    const ShowWeapon more[] = {
        {2, "PUMPGUN", "B_GRENAILLE", 0, 0.0},    {3, "DOUBLEPUMP", "B_GRENAILLE", 0, 0.0},
        {4, "ASSAULT", "B_UZI", 0, 0.0},          {5, "SILENTASSAULT", "B_UZI", 0, 0.0},
        {6, "GRENADES", "B_GRENADE", 0, 0.0},     {7, "CROSSBOW", "B_FLECHE", 0, 0.0},
        {8, "CROSSBOW2", "B_FLECHE1", 0, 0.0},    {9, "FLAMER", "B_FIREGUN", 0, 0.0},
        {10, "ELECTRIC", "B_COLT_LIGHT", 0, 0.0}, {11, "SANDER", "B_COLT", 0, 0.0},
        {18, "ROCKETS", "B_ROCKET", 0, 0.0},      {20, "SPELL1", "B_SPELL_1", 2, 10.0},
        {21, "SPELL2", "B_SPELL_2", 2, 10.0},     {22, "SPELL3", "B_SPELL_3", 2, 15.0},
        {23, "SPELL4", "B_SPELL_4", 2, 20.0},     {24, "SPELL5", "B_SPELL_5", 2, 30.0},
        {25, "SPELL6", "B_FIREBALL", 2, 25.0},
    };
    // Filled in the order of the table, so models[next] always belongs to more[next]. A deque
    // leaves its elements in place as it grows.
    std::deque<Model> models;
    for (const ShowWeapon& w : more) {
        Model& m = models.emplace_back("WEAPONS", w.name);
        // Each weapon names the same texture with the same settings as its first one, so each
        // draws identical bytes; BuildDefinitionFiles later keeps one copy.
        m.Material("GUNMETAL", "GUNMETAL.TGA", TexturePattern::Metal, 0x505860)
            .Box("BODY", "", {-2, 0, -6}, {2, 6, 6}, "GUNMETAL")
            .Box("BARREL", "BODY", {-1, -2, 6}, {1, 0, 30}, "GUNMETAL")
            .Point("FIRE", "BARREL", {0, -1, 30})
            .Point("TARGET", "BARREL", {0, -1, 60})
            .Point("FIRE2", "BARREL", {2, -1, 30})
            .Point("SFX_A", "BARREL", {0, -1, 28})
            .Point("SFX_B", "BODY", {0, 3, 0})
            .Point("SFX_C", "BODY", {0, 3, 4});
        if (w.slot == 9) m.Point("gaz", "BARREL", {0, -3, 30});
        m.AddTo(out.objects);
    }

    Brask::GenWriter gen;
    gen.Comment("Weapons: the pistol fires from FIRE, the rifle from FIRE1; slots 2 to 25 carry every node");
    // The slot loop below ends at the same 26, so each slot up to the maximum has a section.
    // Change the two together.
    gen.Key("MAX_WEAPON", 26);
    // The pistol and the rifle are written by hand, so the table and the loop start at slot 2.
    gen.Section("WEAPON", 0)
        .Key("W_NAME", "PISTOL")
        .Key("W_WEAPON", pistol.Path())
        .Key("W_BULLET", "B_COLT")
        .Key("W_NUMSFX", 2)
        .Key("W_MAXAMMO", 12)
        .Key("W_MAGIC", 0.0)
        .Key("W_RELOAD", "CLIP");
    gen.Section("WEAPON", 1)
        .Key("W_NAME", "RIFLE")
        .Key("W_WEAPON", rifle.Path())
        .Key("W_BULLET", "B_UZI")
        .Key("W_NUMSFX", 0)
        .Key("W_MAXAMMO", 30)
        .Key("W_MAGIC", 5.0);
    std::size_t next = 0;
    for (int slot = 2; slot < 26; ++slot) {
        gen.Section("WEAPON", slot);
        // The end test comes first, so the table is not read past its last row. Slots 12 to 17 and
        // 19 have no row and get only a name.
        if (next == std::size(more) || more[next].slot != slot) {
            gen.Key("W_NAME", "NONE");
            continue;
        }
        // The cursor has reached the row for this slot; it moves on only here, after a match.
        const ShowWeapon& w = more[next];
        gen.Key("W_NAME", w.name)
            .Key("W_WEAPON", models[next].Path())
            .Key("W_BULLET", w.bullet)
            .Key("W_NUMSFX", w.effect)
            .Key("W_MAXAMMO", 30)
            .Key("W_MAGIC", w.magic);
        // Leaves out slot 11 and the spells from 20 on, so slots 2 to 10 and 18 get the key.
        if (slot < 20 && slot != 11) gen.Key("W_RELOAD", "CLIP");
        ++next;
    }
    out.gens.push_back({"DATAS/GENs/WEAPONS.GEN", ToBytes(gen.Text())});
}

void AddItems(DefinitionFiles& out) {
    Model pickup("ITEMS", "PICKUP");
    pickup.Material("PICKUP", "PICKUP.TGA", TexturePattern::Panels, 0xC04040)
        .Box("CASE", "", {-6, -4, -6}, {6, 4, 6}, "PICKUP");
    pickup.AddTo(out.objects);
    Model camera("ITEMS", "CAMERA");
    // The names of the rotor nodes are exact strings with one byte outside ASCII. The escape \xE9
    // ends by itself because the "l" after it is no hexadecimal digit; a letter from a to f there
    // would be read as part of the number.
    camera.Material("CAMERA", "CAMERA.TGA", TexturePattern::Metal, 0x303030)
        .Box("BODY", "", {-6, -4, -10}, {6, 4, 10}, "CAMERA")
        .Box("1: axe rotore - 1", "BODY", {-0.5f, -10, -0.5f}, {0.5f, -4, 0.5f}, "CAMERA")
        .Box("2: h\xE9lice - 2", "1: axe rotore - 1", {-15, -11, -1}, {15, -10, 1}, "CAMERA");
    camera.AddTo(out.objects);
    Model shadow("ITEMS", "SHADOW");
    shadow.Material("SHADOW", "@SHADOW.TGA", TexturePattern::Plaster, 0x202020)
        .Box("DISC", "", {-20, -0.5f, -20}, {20, 0.5f, 20}, "SHADOW");
    shadow.AddTo(out.objects);
    // The skeleton node stands beside the torso at the top level, with the hips as a point below
    // it. It has no mesh and is marked only by its kind name.
    Model doll("ITEMS", "DOLL");
    doll.Material("DOLL", "DOLL.TGA", TexturePattern::Wood, 0xB08050)
        .Box("TORSO", "", {-4, -12, -3}, {4, 0, 3}, "DOLL")
        .Skeleton("skeleton")
        .Point("HIPS", "skeleton", {0, -6, 0});
    doll.AddTo(out.objects);
    Model ball("ITEMS", "MIRRORBALL");
    ball.Material("BALL_env", "BALL_ENV.TGA", TexturePattern::Mirror, 0xD0D8E0)
        .Material("BALL_STAND", "BALL_STAND.TGA", TexturePattern::Metal, 0x606060)
        .Box("BALL", "", {-10, -30, -10}, {10, -10, 10}, "BALL_env")
        .Box("STAND", "", {-2, -10, -2}, {2, 0, 2}, "BALL_STAND");
    ball.AddTo(out.objects);
    // What the entity passes draw: the spell mark over a head, a unit shadow disc scaled by the body,
    // the flash turning at the sander's muzzle and the floating drone camera.
    Model spellMark("ITEMS", "SPELLMARK");
    // The empty texture name means that AddTo writes just the model, with no picture beside it.
    // The muzzle model does the same.
    spellMark.Material("SPELLMARK", "", TexturePattern::Plaster, 0xFFFFFF)
        .Box("MARK", "", {-3, -6, -3}, {3, 0, 3}, "SPELLMARK")
        .Box("TIP", "MARK", {-1.5f, -10, -1.5f}, {1.5f, -6, 1.5f}, "SPELLMARK");
    spellMark.AddTo(out.objects);
    Model shadowDisc("ITEMS", "SHADOWDISC");
    // Drawn with the multiply blend of shadow items: a soft dark patch that lets the floor show.
    shadowDisc.Material("SHADOWDISC", "&SHADOWDISC.TGA", TexturePattern::Plaster, 0xFFFFFF)
        .Decal("DISC", 1.0f, "SHADOWDISC");
    shadowDisc.AddTo(out.objects);
    // Added by hand because Material skips names starting with '&'; a pattern from DrawTexture
    // would lack the soft rim.
    out.objects.push_back(
        {std::string(OBJECTS) + "ITEMS/&SHADOWDISC.TGA", DrawShadowTexture(SHOW_TEXTURE_SIZE)});
    Model muzzle("ITEMS", "MUZZLE");
    muzzle.Material("MUZZLE", "", TexturePattern::Plaster, 0xFFD060)
        .Box("BLADE_X", "", {-6, -0.5f, -0.5f}, {6, 0.5f, 0.5f}, "MUZZLE")
        .Box("BLADE_Y", "", {-0.5f, -6, -0.5f}, {0.5f, 6, 0.5f}, "MUZZLE");
    muzzle.AddTo(out.objects);
    Model drone("ITEMS", "DRONECAM");
    drone.Material("DRONECAM", "DRONECAM.TGA", TexturePattern::Metal, 0xE0E0E0)
        .Box("BODY", "", {-8, -5, -12}, {8, 5, 12}, "DRONECAM")
        .Box("1: axe rotore - 1", "BODY", {-0.5f, -12, -0.5f}, {0.5f, -5, 0.5f}, "DRONECAM")
        .Box("2: h\xE9lice - 2", "1: axe rotore - 1", {-20, -13, -1}, {20, -12, 1}, "DRONECAM");
    drone.AddTo(out.objects);

    struct ShowItem {
        // The section number in ITEMS.GEN. It must be unique and below envItem to be written by
        // the loop.
        int index;
        // Null for items that get a name made from type and index, such as "WEAPON_3".
        const char* name;
        const char* type;
        const Model* model;
        // A text below 0 and a transparency of 0 both mean that the key is left out of the
        // section.
        int text, quantity, transparency;
    };
    // Weapons 0 to 11 and spells 20 to 25 match their weapon numbers; the
    // hero's powers, specials and ammunition sit at the numbers the hero's
    // rules use (40 the first ammunition, 46 the drone camera, 63 health,
    // 77 the drone remote, 81 wings, 82 save, 83 form switch, 84 seduction,
    // 89 the drone spell).
    std::vector<ShowItem> items = {
        {0, "PISTOL", "WEAPON", &pickup, 1100, 1, 0},
        {20, "FIREBALL", "SPELL", &pickup, 1101, 1, 30},
        {40, "CLIP", "RELOAD", &pickup, 1102, 12, 0},
        {46, "CAMERA", "CAMERA", &camera, 1103, 1, 0},
        {70, "DOLL", "DUMMY", &doll, 1104, 1, 0},
        {93, "SHADOW", "SHADOW", &shadow, -1, 1, 0},
        {63, "MEDIKIT", "MEDIKIT", &pickup, 1105, 1, 0},
        {91, "JOURNAL_FAIRFAX", "BOOK", &pickup, 1106, 1, 0},
        {92, "PAGE", "PAGE", &pickup, 1107, 1, 0},
        {77, "REMOTE", "DUMMY", &pickup, -1, 1, 0},
        {81, "WINGS", "SPELL", &pickup, -1, 1, 0},
        {82, "SAVE", "DUMMY", &pickup, -1, 1, 0},
        {83, "TRANSFORM", "DUMMY", &pickup, -1, 1, 0},
        {84, "SEDUCTION", "SPELL", &pickup, -1, 1, 0},
        {89, "DRONE", "SPELL", &pickup, -1, 1, 0},
        {94, "POEME", "BOOK", &pickup, 1108, 1, 0},
        {95, "PLAN_GRENIER", "BOOK", &pickup, 1109, 1, 0},
    };
    // Number 0 is already in the list above, so this starts at 1; the spells likewise start at 21,
    // after the fireball at 20.
    for (int i = 1; i <= 11; ++i)
        items.push_back({i, nullptr, "WEAPON", &pickup, -1, 1, 0});
    for (int i = 21; i <= 25; ++i)
        items.push_back({i, nullptr, "SPELL", &pickup, -1, 1, 30});
    for (int i = 41; i <= 45; ++i)
        items.push_back({i, nullptr, "RELOAD", &pickup, -1, 12, 0});
    // The gaps in this list are on purpose: 70 is the doll above, and 73 has no item and becomes
    // an empty section.
    for (int i : {69, 71, 72, 74, 75, 76})
        items.push_back({i, nullptr, "DUMMY", &pickup, -1, 1, 0});
    items.push_back({78, nullptr, "RELOAD", &pickup, -1, 12, 0});
    items.push_back({79, nullptr, "RELOAD", &muzzle, -1, 12, 0});
    items.push_back({48, "SHADOWDISC", "SHADOW", &shadowDisc, -1, 1, 0});
    // Gives item 23 its own model in place of the shared pickup. It searches by index, so it works
    // before the sort, but it must run after the spells have been added.
    for (ShowItem& item : items)
        if (item.index == 23) item.model = &spellMark;
    // The list was put together out of order, while the loop below reads it with one cursor and
    // needs rising indices. Two items with one index would block it: the second would never match
    // again, and the items after it would be left out.
    std::sort(items.begin(), items.end(),
              [](const ShowItem& a, const ShowItem& b) { return a.index < b.index; });
    constexpr int envItem = 115;
    constexpr int droneItem = 117;
    Brask::GenWriter gen;
    gen.Comment("Items: every type, the hero's items at their numbers; item 115 carries the environment "
                "material, 117 is "
                "the drone camera");
    // The maximum is a count, one above the last index: 118 for the drone camera at 117.
    gen.Key("MAX_ITEMS", droneItem + 1);
    std::size_t next = 0;
    // Every section up to item 115 is written: a missing one reads from the top.
    for (int i = 0; i < envItem; ++i) {
        gen.Section("ITEM", i);
        // A number without an item keeps its section, left empty. Testing the end first keeps the
        // read inside the list.
        if (next == items.size() || items[next].index != i) continue;
        const ShowItem& item = items[next++];
        const std::string name = item.name ? item.name : std::string(item.type) + "_" + std::to_string(i);
        // The angle steps by 30 degrees and repeats after twelve items, and the size grows by 0.01
        // per number: item 20 gets 240 and 1.2.
        gen.Key("I_NAME", name)
            .Key("I_TYPE", item.type)
            .Key("I_FILENAME", item.model->Path())
            .Key("I_QUANTITY", item.quantity)
            .Key("I_ANGLEINVENT", 30 * (i % 12))
            .Key("I_SIZEININVENT", 1.0 + 0.01 * i)
            .Key("I_LIFETIME", 20.0);
        // Text number 0 would still be written; only negative numbers are left out.
        if (item.text >= 0) gen.Key("I_TXTINVENT", item.text);
        if (item.transparency) gen.Key("I_TRANSPARENCY", item.transparency);
    }
    gen.Section("ITEM", envItem)
        .Key("I_NAME", "MIRRORBALL")
        .Key("I_TYPE", "DUMMY")
        .Key("I_FILENAME", ball.Path());
    // Empty, but needed so that the numbers up to the drone camera have no gap.
    gen.Section("ITEM", envItem + 1);
    gen.Section("ITEM", droneItem)
        .Key("I_NAME", "DRONECAM")
        .Key("I_TYPE", "DUMMY")
        .Key("I_FILENAME", drone.Path());
    out.gens.push_back({"DATAS/GENs/ITEMS.GEN", ToBytes(gen.Text())});
}

void AddLights(DefinitionFiles& out) {
    Zarngen::CSceneDb db;
    // The colours are full ARGB values with alpha FF, unlike the 0xRRGGBB colours given to
    // Model::Material. Each is used for both diffuse and specular.
    const struct {
        const char* name;
        std::uint32_t colour;
        float range, intensity;
        std::uint32_t flags;
    } lights[] = {
        {"L00_MUZZLE", 0xFFFFD080, 300.0f, 1.5f, 0x8},  {"L01_PLASMA", 0xFF60C0FF, 400.0f, 1.0f, 0x8},
        {"L02_FIRE", 0xFFFF8020, 600.0f, 1.2f, 0x8},    {"L03_SPOT", 0xFFFFFFFF, 900.0f, 1.0f, 0x10},
        {"L04_TORCH", 0xFFFFF0D0, 1200.0f, 1.0f, 0x10},
    };
    for (const auto& l : lights) {
        Zarngen::DbLight light;
        light.name = l.name;
        light.diffuse = l.colour;
        light.specular = l.colour;
        light.range = l.range;
        light.intensity = l.intensity;
        // Rows with flag 0x10, L03_SPOT and L04_TORCH, get an angle of 0.6; the others get 0. The
        // comparison is for equality, so a row combining 0x10 with another flag would get 0.
        light.spotAngle = l.flags == 0x10 ? 0.6f : 0.0f;
        light.flags = l.flags;
        // Keyed by name, so a second row with the same name would replace the first.
        db.lights[light.name] = light;
    }
    std::ostringstream bytes;
    Zarngen::WriteSceneDb(bytes, db);
    // The lights have no GEN text; the scene itself goes into the object list under the fixed path
    // that the light templates header defines.
    out.objects.push_back({Brask::LIGHT_TEMPLATES_PATH, ToBytes(bytes.str())});
}

} // namespace

DefinitionFiles BuildDefinitionFiles() {
    // The Add functions share nothing but this result, and each only appends to it.
    DefinitionFiles out;
    AddEffects(out);
    AddBullets(out);
    AddWeapons(out);
    AddItems(out);
    AddLights(out);
    // Models sharing a texture name in one folder wrote it once each: keep the first.
    std::vector<ShowFile> unique;
    // GUNMETAL.TGA, for one, arrives nineteen times, from the pistol, the rifle and the seventeen
    // other weapons. The path is checked before the file is moved, and the emptied list is
    // replaced right after the loop. Files dropped here are not compared by content, so two
    // textures with one name in one folder must be meant to look the same.
    for (ShowFile& f : out.objects)
        if (!Contains(unique, f.path)) unique.push_back(std::move(f));
    out.objects = std::move(unique);
    return out;
}

} // namespace BraskShow
