/*
 * Builds in memory the models, skins, animations and GEN texts of the characters, and the objects
 * and global trajectory of level 11, from constant tables. BuildCharacterFiles walks CHARACTERS
 * once, making a GEN text and a model for each row, then writes one animation file for each row of
 * the animation name table, which the characters share. Models and animations both take their
 * bones from SkeletonBones, so node names and rest positions agree. BuildLevelObjectFiles does the
 * same from OBJECTS. Results are path and byte pairs; nothing here touches the disk.
 */
#include "tools/show/characters_content.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <stdexcept>

#include "engine/scene/scene_db.h"
#include "game/data/gen_writer.h"
#include "game/data/trajectory_writer.h"
#include "game/session/character_anim.h"
#include "tools/show/cameraman_content.h"
#include "tools/show/level11_mirror.h"
#include "tools/show/mesh_builder.h"
#include "tools/show/procedural_texture.h"

namespace BraskShow {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Zarngen::CQuaternion;
using Zarngen::CVector3;
using Zarngen::DbAnimation;
using Zarngen::DbNode;

constexpr const char* PERSOS = "DATAS/PERSOS/";
constexpr float PI = 3.14159265f;
// The line the speaker says in its user animation.
constexpr int RIPPER_LINE = SHOW_CHARACTER_TEXTS[0].id;
// The effect definition the spell animation starts at the right hand.
constexpr int SPELL_EFFECT = 2;
constexpr const char* STEP_SAMPLE = "show/Tone2D_Pcm16";

Bytes SceneBytes(const Zarngen::CSceneDb& scene) {
    std::ostringstream out;
    Zarngen::WriteSceneDb(out, scene);
    const std::string text = out.str();
    return Bytes(text.begin(), text.end());
}

Bytes TextBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Changes only ASCII a to z, so "st_ripper" becomes "ST_RIPPER" and digits and underscores stay.
// The model folder and the NAME key of the GEN text both go through it, which keeps the two
// spellings equal.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// --- the skeleton ------------------------------------------------------------------------------

// Bones in model space: y points down, the root at the feet, the model
// faces -z, the game's forward (its walk moves the root that way).
struct Bone {
    const char* name;
    // An empty string marks the root; the tests on parent[0] depend on it.
    const char* parent;
    // The absolute position in the model, not an offset from the parent; LocalPosition makes the
    // offset.
    CVector3 at;
};
// The names are matched exactly, with case, by LIMBS, PoseOf and the FRAME and ATK_FRAME keys of
// GenOf. The left side has "genou G - 10" and the right "Genou D - 4", so a renamed bone must be
// changed in those places letter by letter.
const Bone BONES[] = {
    {"Bip01", "", {0, 0, 0}},
    {"Bassin", "Bip01", {0, -95, 0}},
    {"Torse", "Bassin", {0, -130, 0}},
    {"Tete", "Torse", {0, -160, 0}},
    {"oeil", "Tete", {0, -168, -9}},
    {"Sourcil", "Tete", {0, -172, -9}},
    {"Bras G", "Torse", {20, -150, 0}},
    {"Bras D", "Torse", {-20, -150, 0}},
    {"Right Hand", "Bras D", {-20, -98, 0}},
    {"arme", "Right Hand", {-20, -94, -12}},
    {"Left Hand", "Bras G", {20, -98, 0}},
    {"attache colt", "Bassin", {-14, -95, -8}},
    {"Cuisse G - 9", "Bassin", {9, -92, 0}},
    {"genou G - 10", "Cuisse G - 9", {9, -50, 0}},
    {"jambe G - 11", "genou G - 10", {9, -48, 0}},
    {"pied G - 12", "jambe G - 11", {9, -5, 0}},
    {"Cuisse D - 3", "Bassin", {-9, -92, 0}},
    {"Genou D - 4", "Cuisse D - 3", {-9, -50, 0}},
    {"Jambe D - 5", "Genou D - 4", {-9, -48, 0}},
    {"Pied D - 6", "Jambe D - 5", {-9, -5, 0}},
};

// Searches BONES only, so a foot probe is not found. An empty or unknown name gives null, which
// LocalPosition takes as having no parent.
const Bone* FindBone(const std::string& name) {
    for (const Bone& b : BONES)
        if (name == b.name) return &b;
    return nullptr;
}

// A plain difference is enough because the rest pose has no rotated parents. "Right Hand" at y -98
// under "Bras D" at y -150 gives y 52, which is downwards.
CVector3 LocalPosition(const Bone& bone) {
    const Bone* parent = FindBone(bone.parent);
    if (!parent) return bone.at;
    return {bone.at.x - parent->at.x, bone.at.y - parent->at.y, bone.at.z - parent->at.z};
}

// The bones of the skeleton with the foot probes under each foot.
std::vector<Bone> SkeletonBones() {
    std::vector<Bone> bones(std::begin(BONES), std::end(BONES));
    // Bone keeps bare pointers, so the probe names must outlive the returned vector. The list is
    // filled completely before the first c_str is taken and never changes afterwards, which keeps
    // those pointers valid for later calls.
    static std::vector<std::string> probes;
    if (probes.empty())
        for (int i = 0; i < 5; ++i) {
            // Left and right alternate, so probe i of the left foot is entry 2 * i and its right
            // twin is the entry after it.
            probes.push_back("Left Foot " + std::to_string(i));
            probes.push_back("Right Foot " + std::to_string(i));
        }
    for (int i = 0; i < 5; ++i) {
        // Gives z 8, 2, -4, -10 and -16, from behind the heel to the toe end of the foot box. All
        // probes lie at y 0, the ground.
        const float z = 8.0f - 6.0f * static_cast<float>(i);
        bones.push_back({probes[2 * i].c_str(), "pied G - 12", {9, 0, z}});
        bones.push_back({probes[2 * i + 1].c_str(), "Pied D - 6", {-9, 0, z}});
    }
    return bones;
}

// --- the skinned model -------------------------------------------------------------------------

struct Limb {
    // Must be a name from BONES, since the mesh hands it on as a bone name.
    const char* bone;
    // Model space corners, lo the smaller on each axis. As y points down, lo.y is the upper face.
    CVector3 lo, hi;
};
// A limb's place in this table is the bone number its vertices carry. "Tete" has to stay first,
// because vertices outside every limb fall back to number 0. The boxes keep a gap of at least one
// unit between them, so no vertex matches two limbs.
const Limb LIMBS[] = {
    {"Tete", {-9, -180, -9}, {9, -158, 9}},       {"Torse", {-16, -155, -8}, {16, -104, 8}},
    {"Bassin", {-14, -102, -8}, {14, -90, 8}},    {"Bras G", {17, -152, -4}, {23, -100, 4}},
    {"Bras D", {-23, -152, -4}, {-17, -100, 4}},  {"Right Hand", {-23, -98, -4}, {-17, -88, 4}},
    {"Cuisse G - 9", {4, -88, -5}, {14, -52, 5}}, {"jambe G - 11", {4, -50, -5}, {14, -7, 5}},
    {"pied G - 12", {4, -5, -16}, {14, 0, 6}},    {"Cuisse D - 3", {-14, -88, -5}, {-4, -52, 5}},
    {"Jambe D - 5", {-14, -50, -5}, {-4, -7, 5}}, {"Pied D - 6", {-14, -5, -16}, {-4, 0, 6}},
};

// Box corners lie exactly on the limits, so the bounds are inclusive, with a slack of 0.01 for
// float rounding. The slack is far below the gap between limbs.
bool Inside(const CVector3& p, const Limb& limb) {
    constexpr float e = 0.01f;
    return p.x >= limb.lo.x - e && p.x <= limb.hi.x + e && p.y >= limb.lo.y - e && p.y <= limb.hi.y + e &&
           p.z >= limb.lo.z - e && p.z <= limb.hi.z + e;
}

// A box per limb, each vertex moved by the bone of its limb; with the cap
// over the head, on the head's bone.
Zarngen::DbMesh LimbMesh(const std::string& name, const std::string& material, bool cap) {
    MeshBuilder body(name);
    const int m = body.Material(material);
    for (const Limb& limb : LIMBS)
        body.Box(limb.lo, limb.hi, m, 40.0f);
    if (cap) body.Box({-10, -184, -10}, {10, -178, 11}, m, 20.0f);
    Zarngen::DbMesh mesh = body.Finish();
    // Pushed in table order, so the index found below for a vertex selects the right name.
    for (const Limb& limb : LIMBS)
        mesh.boneNames.push_back(limb.bone);
    // The builder does not know the limbs, so each finished vertex is assigned by its position.
    // One entry is pushed per position, which keeps vertexBones parallel to positions.
    for (const CVector3& p : mesh.positions) {
        // The default 0 is "Tete". The cap needs it: its corners at x -10 and 10 lie outside the
        // head box, which ends at 9, so no limb claims them and they follow the head.
        std::uint8_t bone = 0;
        for (std::size_t k = 0; k < std::size(LIMBS); ++k)
            if (Inside(p, LIMBS[k])) {
                bone = static_cast<std::uint8_t>(k);
                break;
            }
        mesh.vertexBones.push_back(bone);
    }
    return mesh;
}

// The second mesh, never drawn, is the body the ray queries and bullets
// hit: the limbs as the body has them and a cap over the head, moved by the
// head.
Zarngen::DbMesh HitMesh(const std::string& material) {
    return LimbMesh("ACC", material, true);
}

// The colour is given as 0xRRGGBB and made opaque here. An empty texture name leaves the material
// with its colours alone, as for the caps and the objects of level 11.
Zarngen::DbMaterial MaterialOf(const std::string& name, const std::string& texture, std::uint32_t colour) {
    Zarngen::DbMaterial material;
    material.names[0] = name;
    material.names[2] = texture;
    material.colours[0] = 0xFF404040;
    material.colours[1] = 0xFF000000 | colour;
    return material;
}

struct Look {
    TexturePattern pattern;
    // 0xRRGGBB without alpha, used for both the skin material and the pattern of its texture.
    std::uint32_t colour;
    bool envCap; // the cap's material is an environment material
};

// The model "DATAS/PERSOS/<NAME>/<NAME>.DB" with its skin texture.
void AddModel(const std::string& name, const Look& look, std::uint32_t seed, std::vector<ShowFile>& out) {
    // The name arrives in capitals. "RUZE" gives "DATAS/PERSOS/RUZE/RUZE.DB" and, in the same
    // folder, "RUZE_Skin.tga", the name the skin material refers to.
    const std::string folder = std::string(PERSOS) + name + "/";
    const std::string skin = name + "_SKIN";
    const std::string capMaterial = name + (look.envCap ? "_env" : "_CAP");
    const std::string texture = Upper(name) + "_Skin.tga";
    Zarngen::CSceneDb scene;
    scene.meshes["BODY"] = LimbMesh("BODY", skin, false);
    scene.meshes["ACC"] = HitMesh(capMaterial);
    scene.materials[skin] = MaterialOf(skin, texture, look.colour);
    scene.materials[capMaterial] = MaterialOf(capMaterial, "", look.envCap ? 0xC0C8D0 : 0x303030);
    DbNode body;
    body.name = "Body";
    body.meshName = "BODY";
    scene.nodes[body.name] = body;
    DbNode cap;
    cap.name = "Body Acc";
    cap.parentName = "Body";
    cap.meshName = "ACC";
    scene.nodes[cap.name] = cap;
    for (const Bone& bone : SkeletonBones()) {
        DbNode node;
        node.name = bone.name;
        node.parentName = bone.parent;
        // The root keeps its own position, the others become offsets. Probes work too, since their
        // parents are in BONES: the first left probe {9, 0, 8} under the foot {9, -5, 0} becomes
        // {0, 5, 8}.
        node.position = bone.parent[0] ? LocalPosition(bone) : bone.at;
        node.flags = 1;
        scene.nodes[node.name] = node;
    }
    // Has to come before SceneBytes, which takes a snapshot: nothing put into the scene later
    // would reach the file.
    AddCameramanTorch(name, scene);
    out.push_back({folder + name + ".DB", SceneBytes(scene)});
    out.push_back({folder + texture, DrawTexture(TextureSpec{texture, look.pattern, look.colour, seed, 64})});
}

// --- the animations ----------------------------------------------------------------------------

CQuaternion AboutX(float angle) {
    // A unit quaternion in x, y, z, w order, built from half the angle in radians.
    return {std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f)};
}

CQuaternion AboutY(float angle) {
    return {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)};
}

bool Has(const std::string& name, const char* part) {
    return name.find(part) != std::string::npos;
}

int FramesOf(const std::string& name) {
    // Only these two exact names get 16 frames; other names containing RUN go on to the tests
    // below. "A_DEADING" contains DEAD and so gets 30.
    if (name == "A_RUN" || name == "A_BACKRUN") return 16;
    if (Has(name, "SHOOT")) return 12;
    if (Has(name, "DEAD")) return 30;
    return 24;
}

// How far a moving animation carries the root along +z.
float TravelOf(const std::string& name) {
    // Later tests override earlier ones, so a name with both RUN and END travels 30, not 240. BACK
    // is applied last and flips the sign: "A_BACKRUN" gives -240. AnimationOf subtracts the result
    // from z, so a positive distance leads towards -z, the model's forward.
    float distance = 60.0f;
    if (name == "A_WALK" || name == "A_WALK_1") distance = 120.0f;
    if (Has(name, "RUN")) distance = 240.0f;
    if (Has(name, "START") || Has(name, "END")) distance = 30.0f;
    if (Has(name, "ROLL")) distance = 200.0f;
    if (name == "A_LONGJUMP") distance = 300.0f;
    return Has(name, "BACK") ? -distance : distance;
}

// Adds a position and a rotation at the same time, so both lists keep equal length. Keys are
// appended as they come; callers pass rising times.
void Key(DbAnimation& anim, int time, const CVector3& position, const CQuaternion& rotation) {
    Zarngen::DbPosKey p;
    p.time = time;
    p.value = position;
    anim.positionKeys.push_back(p);
    Zarngen::DbRotKey r;
    r.time = time;
    r.value = rotation;
    anim.rotationKeys.push_back(r);
}

// Action 'S' at frame 6 gives "S 000000006". Action 'X' has an underscore in place of the blank,
// as in "X_000000002". The rest is appended unchanged, so the caller supplies its leading blanks.
std::string EventText(char action, int frame, const std::string& rest = {}) {
    char head[32];
    std::snprintf(head, sizeof head, "%c %09d", action, frame);
    std::string text = head;
    if (action == 'X') text[1] = '_';
    return text + rest;
}

// The rotation of a bone at a phase (0, 1, 2: start, middle, end).
CQuaternion PoseOf(const std::string& anim, int kind, const std::string& bone, int phase) {
    // Phases 0 and 2 have the same sign and the middle the opposite one, so a swinging limb ends
    // in the pose it started from.
    const float swing = phase == 1 ? -1.0f : 1.0f;
    // The left thigh swings with the right arm and against the other pair. These returns come
    // before the SHOOT test, so in a moving animation the right arm swings even if the name
    // contains SHOOT.
    if (kind == Brask::ANIM_KIND_MOVE) {
        const float a = Has(anim, "RUN") ? 0.6f : 0.35f;
        if (bone == "Cuisse G - 9" || bone == "Bras D") return AboutX(a * swing);
        if (bone == "Cuisse D - 3" || bone == "Bras G") return AboutX(-a * swing);
    }
    // Held in all three phases. The weapon node below combines its half turn with the opposite 1.4
    // radians, hence the half angle 0.7 there; change both together or the barrel no longer stays
    // level.
    if (Has(anim, "SHOOT") && bone == "Bras D") return AboutX(-1.4f);
    // A weapon's barrel runs along its model's +z: the hand's weapon node
    // turns it to the body's forward, and keeps it level while the arm is
    // raised to shoot.
    if (bone == "arme")
        return Has(anim, "SHOOT") ? CQuaternion{0.0f, std::cos(0.7f), std::sin(0.7f), 0.0f} : AboutY(PI);
    if (anim == "A_DEAD" && bone == SHOW_ROOT_BONE) return AboutX(-PI * 0.5f);
    // Turns by 0, -45 and -90 degrees over the three phases, ending in the pose that "A_DEAD"
    // holds throughout.
    if (anim == "A_DEADING" && bone == SHOW_ROOT_BONE) return AboutX(-PI * 0.25f * static_cast<float>(phase));
    if (Has(anim, "IMPACT") && bone == "Torse" && phase == 1) return AboutX(0.4f);
    if (anim.rfind("A_USER", 0) == 0 && bone == "Bras G" && phase == 1) return AboutX(-2.2f);
    // Reached by the torso in the middle phase unless an IMPACT animation has already bent it by
    // 0.4; the small lean keeps other animations from standing still.
    if (bone == "Torse" && phase == 1) return AboutX(0.05f);
    return {0.0f, 0.0f, 0.0f, 1.0f};
}

// The animation file of one row of the name table, for the skeleton.
Zarngen::CSceneDb AnimationOf(const Brask::AnimNameRow& row) {
    const std::string name = row.name;
    const int frames = FramesOf(name);
    const int mid = frames / 2;
    Zarngen::CSceneDb scene;
    for (const Bone& bone : SkeletonBones()) {
        DbNode node;
        node.name = bone.name;
        node.parentName = bone.parent;
        node.flags = 1;
        scene.nodes[node.name] = node;

        DbAnimation anim;
        anim.name = bone.name;
        anim.frameCount = frames;
        // Computed as in AddModel, so an animated bone that does not travel stays where the model
        // has it.
        const CVector3 rest = bone.parent[0] ? LocalPosition(bone) : bone.at;
        const int times[3] = {0, mid, frames};
        for (int phase = 0; phase < 3; ++phase) {
            CVector3 at = rest;
            // Only the root travels, in proportion to time. "A_WALK" has 24 frames and a distance
            // of 120, so its keys lie at z 0, -60 and -120. The names are compared as strings
            // because comparing the two pointers would not compare the text.
            if (bone.name == std::string(SHOW_ROOT_BONE) && row.kind == Brask::ANIM_KIND_MOVE)
                at.z -= TravelOf(name) * static_cast<float>(times[phase]) / static_cast<float>(frames);
            Key(anim, times[phase], at, PoseOf(name, row.kind, bone.name, phase));
        }
        // Events sit on the root's animation alone; on every bone they would be repeated thirty
        // times.
        if (bone.name == std::string(SHOW_ROOT_BONE)) {
            if (row.kind == Brask::ANIM_KIND_MOVE && Has(name, "WALK")) {
                // Two steps per cycle, at a quarter and three quarters: frames 6 and 18 of 24, the
                // first as "S 000000006" followed by a blank and the sample name.
                anim.eventKeys.push_back(
                    {frames / 4, EventText('S', frames / 4, " " + std::string(STEP_SAMPLE))});
                anim.eventKeys.push_back(
                    {3 * frames / 4, EventText('S', 3 * frames / 4, " " + std::string(STEP_SAMPLE))});
            }
            // A shooting animation has 12 frames, so this event lies at frame 4.
            if (Has(name, "SHOOT")) anim.eventKeys.push_back({frames / 3, EventText('F', frames / 3)});
            if (name == "A_SHOOT_1") {
                char rest[32];
                // With the head from EventText the whole text is "X_000000002   002 Right Hand";
                // the effect number is padded to three digits.
                std::snprintf(rest, sizeof rest, "   %03d Right Hand", SPELL_EFFECT);
                anim.eventKeys.push_back({2, EventText('X', 2, rest)});
            }
            if (name == "A_USER")
                anim.eventKeys.push_back({2, EventText('T', 2, "   " + std::to_string(RIPPER_LINE))});
        }
        scene.animations[anim.name] = anim;
    }
    return scene;
}

// --- the GEN files -----------------------------------------------------------------------------

struct CharacterSpec {
    // Keeps its case in the GEN file name, while the model's folder and files use it in capitals.
    const char* gen;
    int groups;
    const char* klass;
    int life;
    Look look;
    std::uint32_t textColour;
    int attacks; // 0 none, 1 a gun, 2 claws and a spell, 3 two guns, 4 a sphere
};
// Row order matters for the skins: the seed starts at 40 and rises by one per row, so a row
// inserted in the middle changes the seeds of those after it. ShowCharacters returns the same
// order.
const CharacterSpec CHARACTERS[] = {
    {"Ruze", 6, "HERO", 100, {TexturePattern::Panels, 0x3C64B4, true}, 0x80C0FF, 0},
    {"Vyra", 4, "HERO", 100, {TexturePattern::Plaster, 0xB4506E, true}, 0xFFA0C0, 0},
    {"Gazer", 1, "GAZE", 60, {TexturePattern::Metal, 0x6E6E50, false}, 0xC0C080, 1},
    {"Scorcher", 1, "SCOR", 80, {TexturePattern::Bricks, 0xA03C28, false}, 0xFF8040, 2},
    {"st_ripper", 1, "ANGE", 50, {TexturePattern::Wood, 0xD2B48C, false}, 0xFFFFC0, 0},
    {"CAM1A", 1, "ANGE", 40, {TexturePattern::Tiles, 0x505050, false}, 0xFFFFFF, 0},
    {"jack", 1, "ANGE", 50, {TexturePattern::Plaster, 0x8CB478, false}, 0xC0FFC0, 0},
    {"ELEC2A", 1, "ELEC", 70, {TexturePattern::Metal, 0x3070C0, false}, 0x80A0FF, 3},
    {"Sphere", 1, "SINK", 60, {TexturePattern::Tiles, 0x40A060, false}, 0xA0FFA0, 4},
};

void Attack(Brask::GenWriter& gen, int i, const char* anim, const char* type, const char* frame,
            const char* bullet, int hit, double distMax, int freqFire) {
    // The number i serves as both the section index and ATK_IDFRAME, so a character's attacks are
    // numbered from 0 without gaps.
    gen.Section("ATTACK", i)
        .Key("ATK_GROUPANIM", 0)
        .Key("ATK_ANIM", anim)
        .Key("ATK_TYPE", type)
        .Key("ATK_FRAME", frame)
        .Key("ATK_IDFRAME", i)
        .Key("ATK_TYPEBULLET", bullet)
        .Key("ATK_HIT", hit)
        .Key("ATK_DISTMIN", 0)
        .Key("ATK_DISTMAX", distMax)
        .Key("ATK_ANIMEND", "A_STAT")
        .Key("ATK_FREQFIRE", freqFire)
        .Key("ATK_FREQMOVE", 30);
}

std::string GenOf(const CharacterSpec& c) {
    const std::string name = Upper(c.gen);
    Brask::GenWriter gen;
    gen.Comment(std::string("character ") + c.gen);
    // NAME is relative to DIRECTORY and has no extension: "RUZE/RUZE" stands for the file that
    // AddModel names "RUZE/RUZE.DB".
    gen.Key("DIRECTORY", PERSOS).Key("NAME", name + "/" + name);
    gen.Key("LIFE_POINT", c.life).Key("CLASS", c.klass).Key("SHADOW", "ON");
    // Splits 0xRRGGBB into decimal channels: 0x80C0FF gives 128, 192 and 255.
    gen.Key("COLTEXT_R", int(c.textColour >> 16 & 0xFF))
        .Key("COLTEXT_G", int(c.textColour >> 8 & 0xFF))
        .Key("COLTEXT_B", int(c.textColour & 0xFF));
    gen.Key("ViewDistance", 1200).Key("ColRadius", 30);
    // Turns the kind of attack into a number of sections. Kinds 0, 1 and 2 equal their count; the
    // two guns of kind 3 make 2 and the sphere of kind 4 makes 1. It must match the Attack calls
    // below.
    const int attackCount = c.attacks == 3 ? 2 : c.attacks == 4 ? 1 : c.attacks;
    gen.Key("MAXGROUPANIM", c.groups).Key("MAXATTACK", attackCount);
    // Cuts the part that DIRECTORY already supplies, leaving "ANIMS/". This works only while
    // SHOW_ANIM_FOLDER begins with PERSOS.
    const std::string folder = std::string(SHOW_ANIM_FOLDER).substr(std::string(PERSOS).size());
    for (int g = 0; g < c.groups; ++g) {
        // Each group lists the whole name table with the same files, so groups differ in number
        // but not in content.
        gen.Section("GROUPANIM", g);
        for (const Brask::AnimNameRow& row : Brask::AnimNameTable)
            gen.Key(row.name, folder + row.name);
    }
    if (c.attacks == 1) Attack(gen, 0, "A_SHOOT", "GUN", "arme", "B_COLT", 8, 900.0, 40);
    if (c.attacks == 2) {
        Attack(gen, 0, "A_SHOOT", "HAND", "Right Hand", "B_GRENAILLE", 15, 120.0, 60);
        Attack(gen, 1, "A_SHOOT_1", "SPELL", "Right Hand", "B_FLECHE1", 5, 700.0, 20);
    }
    if (c.attacks == 3) {
        // Both guns use the same animation and bullet and differ in the node they name, "arme" or
        // "Right Hand".
        Attack(gen, 0, "A_SHOOT", "GUN", "arme", "B_COLT", 6, 900.0, 40);
        Attack(gen, 1, "A_SHOOT", "GUN", "Right Hand", "B_COLT", 6, 900.0, 40);
    }
    if (c.attacks == 4) Attack(gen, 0, "A_SHOOT", "SPHERE", "Torse", "B_COLT_MATRIX", 10, 60.0, 30);
    // The nodes last: they are looked up in whichever section was read last.
    gen.Key("FRAME_TORSE", "Torse").Key("FRAME_HEAD", "Tete").Key("FRAME_RIGHTARM", "Bras D");
    gen.Key("FRAME_LEFTARM", "Bras G").Key("FRAME_SOURCIL", "Sourcil");
    gen.Key("FRAME_LEFTFOOT", "pied G - 12").Key("FRAME_RIGHTFOOT", "Pied D - 6");
    return gen.Text();
}

// --- level 11's animated objects ---------------------------------------------------------------

constexpr const char* OBJANIM_FOLDER = "DATAS/LEVEL11/OBJANIMS/";

struct ObjectSpec {
    // Also the name of the node, the mesh, the animation and the file, so the shared animation
    // finds its object by this string.
    const char* name;
    CVector3 lo, hi;
    std::uint32_t colour;
    float bob; // how far the shared animation lifts it
};
const ObjectSpec OBJECTS[] = {
    {"AA_MIR2",
     {-1350, -300, -1710},
     {-1150, 0, -1706},
     0xC8D2DC,
     2.0f}, // fills an opening of AA's north wall
    {"BB_WAT1", {400, -4, -2800}, {700, 0, -2500}, 0x3C78B4, 4.0f},
    {"CC_MAC1", {160, -120, -1160}, {260, 0, -1060}, 0x8C8C96, 10.0f},
};

Zarngen::CSceneDb ObjectModel(const ObjectSpec& o) {
    Zarngen::CSceneDb scene;
    MeshBuilder mesh(o.name);
    const std::string material = std::string(o.name) + "_MAT";
    mesh.Box(o.lo, o.hi, mesh.Material(material), 100.0f);
    scene.meshes[o.name] = mesh.Finish();
    scene.materials[material] = MaterialOf(material, "", o.colour);
    DbNode node;
    node.name = o.name;
    node.meshName = o.name;
    scene.nodes[node.name] = node;
    return scene;
}

// Every object bobs: one file for all three.
Zarngen::CSceneDb BobAnimation() {
    Zarngen::CSceneDb scene;
    for (const ObjectSpec& o : OBJECTS) {
        DbNode node;
        node.name = o.name;
        scene.nodes[node.name] = node;
        DbAnimation anim;
        anim.name = o.name;
        anim.frameCount = 48;
        Key(anim, 0, {0, 0, 0}, {0, 0, 0, 1});
        // Negative because y points down. AA_MIR2 rises by 2 at frame 24 and is back at 48, equal
        // to the first key, so the loop closes without a jump.
        Key(anim, 24, {0, -o.bob, 0}, {0, 0, 0, 1});
        Key(anim, 48, {0, 0, 0}, {0, 0, 0, 1});
        scene.animations[anim.name] = anim;
    }
    return scene;
}

// The machine turns about its upright axis.
Zarngen::CSceneDb SpinAnimation() {
    Zarngen::CSceneDb scene;
    DbNode node;
    node.name = "CC_MAC1";
    scene.nodes[node.name] = node;
    DbAnimation anim;
    anim.name = node.name;
    anim.frameCount = 48;
    // Five keys a quarter turn apart, at frames 0, 12, 24, 36 and 48. Start and end are the same
    // orientation, so those two keys alone would show no turn; the ones between fix its direction.
    for (int k = 0; k <= 4; ++k)
        Key(anim, 12 * k, {0, 0, 0}, AboutY(PI * 0.5f * static_cast<float>(k)));
    scene.animations[anim.name] = anim;
    return scene;
}

} // namespace

const std::vector<ShowCharacter>& ShowCharacters() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const std::vector<ShowCharacter> list = [] {
        std::vector<ShowCharacter> out;
        for (const CharacterSpec& c : CHARACTERS)
            out.push_back({c.gen, c.groups});
        return out;
    }();
    return list;
}

CharacterFiles BuildCharacterFiles() {
    CharacterFiles files;
    std::uint32_t seed = 40;
    for (const CharacterSpec& c : CHARACTERS) {
        files.gens.push_back({std::string("DATAS/GENs/") + c.gen + ".GEN", TextBytes(GenOf(c))});
        AddModel(Upper(c.gen), c.look, seed++, files.persos);
    }
    // Outside the character loop, because the files are shared: one for each row of the table, not
    // one for each character.
    for (const Brask::AnimNameRow& row : Brask::AnimNameTable)
        files.persos.push_back(
            {std::string(SHOW_ANIM_FOLDER) + row.name + ".DB", SceneBytes(AnimationOf(row))});
    return files;
}

LevelObjectFiles BuildLevelObjectFiles() {
    LevelObjectFiles files;
    Brask::GenWriter gen;
    gen.Comment("Animated objects of level 11");
    // Counted from the table, so a new object needs no second change here.
    gen.Key("DIRECTORY", OBJANIM_FOLDER).Key("MAX_OBJANIMS", static_cast<int>(std::size(OBJECTS)));
    for (std::size_t i = 0; i < std::size(OBJECTS); ++i) {
        const ObjectSpec& o = OBJECTS[i];
        gen.Section("OBJANIM", static_cast<int>(i)).Key("FILENAME", o.name);
        // Only the machine has a second animation. "BOB" and "SPIN" must match the names of the
        // two files added after the loop.
        const bool machine = std::string(o.name) == "CC_MAC1";
        gen.Key("NbAnim", machine ? 2 : 1).Key("Anim_0", "BOB");
        if (machine) gen.Key("Anim_1", "SPIN");
        const bool glass = std::string(o.name) == "AA_MIR2";
        files.level.push_back(
            {std::string(OBJANIM_FOLDER) + o.name + ".DB",
             SceneBytes(glass ? Level11MirrorModel(o.name, o.lo, o.hi, o.colour) : ObjectModel(o))});
    }
    files.gens.push_back({"DATAS/GENs/Level11OBJANIMS.GEN", TextBytes(gen.Text())});
    files.level.push_back({std::string(OBJANIM_FOLDER) + "BOB.DB", SceneBytes(BobAnimation())});
    files.level.push_back({std::string(OBJANIM_FOLDER) + "SPIN.DB", SceneBytes(SpinAnimation())});

    // A slow pan usable from any level, and an entry that names no file.
    Brask::GenWriter traject;
    traject.Comment("Trajectories of every level, after the level's own list");
    traject.Key("DIRECTORY", "DATAS/TRAJECT/GLOBAL/").Key("MAX_TRAJECT", 2);
    traject.Section("TRAJECT", 0).Key("FILENAME", "SHOW_PAN");
    traject.Section("TRAJECT", 1).Key("FILENAME", "NULL");
    files.gens.push_back({"DATAS/GENs/TRAJECT.GEN", TextBytes(traject.Text())});
    Brask::TrajectoryWriter pan;
    for (int k = 0; k < 6; ++k) {
        // Steps of 18 degrees about the y axis, from 0 to 90 at the sixth key.
        const float angle = PI * 0.1f * static_cast<float>(k);
        pan.AddKey(CQuaternion{0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)});
    }
    files.trajects.push_back({"DATAS/TRAJECT/GLOBAL/SHOW_PAN.TRJ", pan.Bytes()});
    return files;
}

} // namespace BraskShow
