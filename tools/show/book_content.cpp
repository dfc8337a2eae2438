// Books.GEN, the documents' scenes (double-sided quads) and their animations
// in the slot order the viewer expects, and the page sounds.
#include "tools/show/book_content.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <string>

#include "engine/scene/scene_db.h"
#include "game/data/gen_writer.h"
#include "platform/audio/audio_wave.h"
#include "tools/show/mesh_builder.h"
#include "tools/show/procedural_texture.h"

namespace BraskShow {

namespace {

using Zarngen::CQuaternion;
using Zarngen::DbAnimation;

constexpr float PI = std::numbers::pi_v<float>;
constexpr const char* DIRECTORY = "DATAS/BOOKS/";
// Both lengths divide by four, so the five keys of TurnAnimation fall on evenly spaced whole
// frames: 0, 6, 12, 18, 24 for a turn and 0, 12, 24, 36, 48 for a still.
constexpr int TURN_FRAMES = 24;
constexpr int STILL_FRAMES = 48;
// Page texts of the journal's pages 1 to 4 and of the poem.
constexpr int JOURNAL_TEXT = 1200101;
constexpr int POEM_TEXT = 1200201;

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> SceneBytes(const Zarngen::CSceneDb& scene) {
    std::ostringstream out;
    Zarngen::WriteSceneDb(out, scene);
    return Bytes(out.str());
}

// The texture's name must equal the file name passed to AddTexture for the same folder, such as
// "COVER.TGA".
Zarngen::DbMaterial MaterialOf(const std::string& name, const std::string& texture) {
    Zarngen::DbMaterial material;
    material.names[0] = name;
    material.names[2] = texture;
    material.colours[0] = 0xFF404040;
    material.colours[1] = 0xFFFFFFFF;
    return material;
}

// A sheet in the x-z plane from x0 to x1 (the spine at x 0), seen from both sides.
Zarngen::CSceneDb SheetScene(const std::string& node, float x0, float x1, float halfDepth,
                             const std::string& material, const std::string& texture) {
    Zarngen::CSceneDb scene;
    MeshBuilder mesh(node);
    const int m = mesh.Material(material);
    const Zarngen::CVector3 p[4] = {
        {x0, 0, -halfDepth}, {x1, 0, -halfDepth}, {x1, 0, halfDepth}, {x0, 0, halfDepth}};
    const Zarngen::DbPair uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    mesh.Quad(p, uv, {0, -1, 0}, m);
    // The same corners in reverse order wind the other way round, so this quad faces up where the
    // first faces down. Each corner keeps its own texture coordinates, p[3] still having (0, 0),
    // so the picture lies at the same place on both sides and one of them shows it mirrored.
    const Zarngen::CVector3 back[4] = {p[3], p[2], p[1], p[0]};
    const Zarngen::DbPair backUv[4] = {uv[3], uv[2], uv[1], uv[0]};
    mesh.Quad(back, backUv, {0, 1, 0}, m);
    scene.meshes[node] = mesh.Finish();
    scene.materials[material] = MaterialOf(material, texture);
    // The node carries the name that TurnAnimation is given for the same object ("Cover", "Page"
    // or "Sheet"); that shared name is what ties the movement to the mesh.
    Zarngen::DbNode n;
    n.name = node;
    n.meshName = node;
    scene.nodes[node] = n;
    return scene;
}

// A unit quaternion holds the sine and cosine of half the angle. For -PI that is z = -1 and w = 0
// but for rounding, which carries a page from the right of the spine to the left.
CQuaternion AboutZ(float angle) {
    return CQuaternion{0.0f, 0.0f, std::sin(angle / 2.0f), std::cos(angle / 2.0f)};
}

// The node turning about the spine from one angle to another over the frames.
Zarngen::CSceneDb TurnAnimation(const std::string& node, float from, float to, int frames) {
    Zarngen::CSceneDb scene;
    Zarngen::DbNode n;
    n.name = node;
    scene.nodes[node] = n;
    DbAnimation anim;
    anim.name = node;
    anim.frameCount = frames;
    // With keys only at the ends, a half turn would be ambiguous, since both ways round are
    // equally short. Five keys cut it into steps of 45 degrees, which fixes the direction. A still
    // gets the same angle in all five.
    for (int k = 0; k <= 4; ++k) {
        const int time = frames * k / 4;
        const float t = static_cast<float>(k) / 4.0f;
        // Only the time is set, so the position doesn't change between the keys.
        Zarngen::DbPosKey p;
        p.time = time;
        anim.positionKeys.push_back(p);
        Zarngen::DbRotKey r;
        r.time = time;
        r.value = AboutZ(from + (to - from) * t);
        anim.rotationKeys.push_back(r);
    }
    scene.animations[node] = anim;
    return scene;
}

void AddTexture(BookFiles& files, const std::string& folder, const char* file, TexturePattern pattern,
                std::uint32_t colour, std::uint32_t seed) {
    files.books.push_back({folder + file, DrawTexture({file, pattern, colour, seed})});
}

// A sheet's two animations: 0 still, 1 unfolding (the sheet rises from folded).
void AddSheet(BookFiles& files, const std::string& folder, const std::string& name) {
    // The sheet spans -5 to 5, so it turns about its own middle and not about an edge as the
    // journal's pages do. Unfolding runs from a quarter turn, where it stands on edge, to the flat
    // pose of the still animation.
    files.books.push_back(
        {folder + name + ".DB", SceneBytes(SheetScene("Sheet", -5.0f, 5.0f, 7.0f, "SHEET", "SHEET.TGA"))});
    files.books.push_back(
        {folder + name + "_STILL.DB", SceneBytes(TurnAnimation("Sheet", 0.0f, 0.0f, STILL_FRAMES))});
    files.books.push_back(
        {folder + name + "_UNFOLD.DB", SceneBytes(TurnAnimation("Sheet", -0.5f * PI, 0.0f, TURN_FRAMES))});
}

} // namespace

// Writes each scene, animation and texture next to the definition that refers to it. The names in
// Books.GEN leave out the folder and ".DB", so renaming a file here means changing its key as
// well.
BookFiles BuildBookFiles() {
    BookFiles files;
    Brask::GenWriter gen;
    gen.Comment("The documents the hero can read: book 0 bound, books 5 and 9 single sheets");
    gen.Key("DIRECTORY", DIRECTORY);

    // The journal: the cover opens to the left, each page turns about the spine.
    const std::string journal = std::string(DIRECTORY) + "JOURNAL/";
    files.books.push_back(
        {journal + "COVER.DB", SceneBytes(SheetScene("Cover", 0.0f, 10.5f, 7.5f, "COVER", "COVER.TGA"))});
    files.books.push_back(
        {journal + "PAGE.DB", SceneBytes(SheetScene("Page", 0.0f, 10.0f, 7.0f, "PAPER", "PAPER.TGA"))});
    files.books.push_back(
        {journal + "COVER_OPEN.DB", SceneBytes(TurnAnimation("Cover", -PI, -PI, STILL_FRAMES))});
    files.books.push_back(
        {journal + "COVER_OPENING.DB", SceneBytes(TurnAnimation("Cover", 0.0f, -PI, TURN_FRAMES))});
    files.books.push_back(
        {journal + "PAGE_RIGHT.DB", SceneBytes(TurnAnimation("Page", 0.0f, 0.0f, STILL_FRAMES))});
    // Each turn starts and ends at the angle of a still: over goes from PAGE_RIGHT's 0 to
    // PAGE_LEFT's -PI, and back does the reverse. A different end angle would make the page jump
    // when the animation changes.
    files.books.push_back(
        {journal + "PAGE_OVER.DB", SceneBytes(TurnAnimation("Page", 0.0f, -PI, TURN_FRAMES))});
    files.books.push_back(
        {journal + "PAGE_LEFT.DB", SceneBytes(TurnAnimation("Page", -PI, -PI, STILL_FRAMES))});
    files.books.push_back(
        {journal + "PAGE_BACK.DB", SceneBytes(TurnAnimation("Page", -PI, 0.0f, TURN_FRAMES))});
    AddTexture(files, journal, "COVER.TGA", TexturePattern::Wood, 0x6A1E1E, 31);
    AddTexture(files, journal, "PAPER.TGA", TexturePattern::Plaster, 0xE8DEC4, 32);
    // The object count covers the cover as object 0 and the pages as objects 1 to 4, so it has to
    // change together with the loop below.
    gen.Section("Book", 0).Key("Type", 1).Key("NObjects", 5).Key("FilePath", "JOURNAL/");
    gen.Key("FileName_0", "COVER").Key("Page_0", 0).Key("Texte_0", 0).Key("NbAnim_0", 2);
    gen.Key("Anim_0_0", "COVER_OPEN").Key("Anim_0_1", "COVER_OPENING");
    const char* pageAnims[4] = {"PAGE_RIGHT", "PAGE_OVER", "PAGE_LEFT", "PAGE_BACK"};
    // All four pages use the same mesh and animations and differ only in their text: page 1 gets
    // 1200101 and page 4 gets 1200104.
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        gen.Key("FileName_" + n, "PAGE").Key("Page_" + n, 1).Key("Texte_" + n, JOURNAL_TEXT + i - 1);
        gen.Key("NbAnim_" + n, 4);
        for (int j = 0; j < 4; ++j)
            gen.Key("Anim_" + n + "_" + std::to_string(j), pageAnims[j]);
    }

    // The poem and the plan: one sheet each, still then unfolding.
    const struct {
        int book;
        const char* folder;
        int text;
        std::uint32_t colour;
    } sheets[] = {{5, "POEME/", POEM_TEXT, 0xF0E8D0}, {9, "PLAN/", 0, 0xC8D8E8}};
    for (const auto& s : sheets) {
        const std::string folder = std::string(DIRECTORY) + s.folder;
        // Both sheets use the same file names; the folder keeps them apart in the archive.
        AddSheet(files, folder, "SHEET");
        AddTexture(files, folder, "SHEET.TGA", TexturePattern::Plaster, s.colour,
                   40 + static_cast<std::uint32_t>(s.book));
        gen.Section("Book", s.book).Key("Type", 0).Key("FilePath", s.folder).Key("FileName", "SHEET");
        gen.Key("Texte", s.text).Key("NbAnim", 2).Key("Anim_0", "SHEET_STILL").Key("Anim_1", "SHEET_UNFOLD");
    }
    files.gens.push_back({"DATAS/GENs/Books.GEN", Bytes(gen.Text())});

    // A rustle of paper per page sound: noise under a short swell, each a little higher.
    for (int page = 1; page <= 8; ++page) {
        // 6615 samples, which is 0.3 seconds at 22050 per second.
        std::vector<std::int16_t> samples(22050 * 3 / 10);
        // The page number changes the start value, so the eight sounds differ from each other but
        // come out the same in every build.
        std::uint32_t noise = 0x2468ACE1u + static_cast<std::uint32_t>(page);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Unsigned arithmetic wraps, which this generator relies on. The upper 16 bits are
            // used below because the low bits of such a sequence repeat after a short period.
            noise = noise * 1664525u + 1013904223u;
            const double t = static_cast<double>(i) / static_cast<double>(samples.size());
            // The sine starts at zero and comes back close to it, so the sound has no click at
            // either end. The page number scales the loudness, from 0.65 on page 1 to 1.0 on page
            // 8, which keeps the samples within 9000 and well inside 16 bits.
            const double swell = std::sin(PI * t) * (0.6 + 0.05 * page);
            const double n = static_cast<double>(static_cast<std::int32_t>(noise >> 16) - 32768) / 32768.0;
            samples[i] = static_cast<std::int16_t>(n * swell * 9000.0);
        }
        char name[40];
        std::snprintf(name, sizeof name, "Books/LIVRE_PAGE_%02d_GLOB_1", page);
        files.sounds.push_back({name, platform::EncodeWav(samples, 1, 22050, platform::WavEncoding::Pcm16)});
    }
    return files;
}

} // namespace BraskShow
