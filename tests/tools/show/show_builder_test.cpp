// The sample show as the game will read it: archives, level 11's scene and
// script data, determinism, and what a rebuild leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/archive_stream.h"
#include "engine/core/gtz_archive.h"
#include "engine/core/path_utils.h"
#include "engine/core/stream_device.h"
#include "engine/image/memory_image.h"
#include "engine/image/tga.h"
#include "engine/render/render_mesh.h"
#include "engine/scene/scene_db.h"
#include "frontend/text/text_manager.h"
#include "game/data/archive_set.h"
#include "game/data/level_files_layout.h"
#include "game/data/script_assembler.h"
#include "media/movie/hnm_file.h"
#include "media/movie/sample_movies.h"
#include "media/movie/video_settings.h"
#include "media/sound/sound_system.h"
#include "platform/audio/audio_wave.h"
#include "platform/audio/cd_track_player.h"
#include "platform/system/file_system.h"
#include "platform/video/frame_decoder.h"
#include "tests/support/db_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/show/characters_content.h"
#include "tools/show/level11_scene.h"
#include "tools/show/show_builder.h"
#include "tools/show/show_sounds.h"
#include "tools/show/text_content.h"

namespace fs = std::filesystem;
using namespace Zarngen;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be read and a file of length zero both give an empty result, so callers that
// need the file check for empty themselves.
Bytes ReadBytes(const fs::path& path) {
    std::optional<std::string> text = platform::ReadWholeFile(path);
    if (!text) return {};
    return Bytes(text->begin(), text->end());
}

// Every file below the folder by relative path.
std::map<std::string, Bytes> Tree(const fs::path& folder) {
    std::map<std::string, Bytes> files;
    // Keys are relative to the folder, so trees built in two different places can be compared.
    // Folders themselves are not listed: an extra empty one would not show.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path());
    return files;
}

// Script and font folders keep their defaults here. Faults come out of BuildShow as exceptions,
// which fail the calling test.
void Build(const fs::path& output) {
    BraskShow::ShowOptions options;
    options.output = output;
    BraskShow::BuildShow(options);
}

// One archive read in full, with its bytes kept.
class Archive {
  public:
    // The whole file is read first, then the archive is loaded from memory through the device, so
    // later lookups do not open the file again.
    explicit Archive(const fs::path& path) : m_bytes(ReadBytes(path)), m_device(m_bytes, path.string()) {
        CArchiveStream stream(m_device, CArchiveStream::Mode::Load);
        m_archive.Serialize(stream);
    }
    // The entry's bytes, or empty when the archive lacks it.
    Bytes File(const std::string& path) {
        // An entry that is missing and one of length zero look the same to the caller; Has tells
        // them apart.
        const GtzBytes* bytes = m_archive.GetFile(path, false);
        return bytes ? Bytes(bytes->begin(), bytes->end()) : Bytes{};
    }
    bool Has(const std::string& path) { return m_archive.GetFile(path, false) != nullptr; }

  private:
    // Members are initialised in the order they are declared, so the bytes must stay above the
    // device whose constructor takes them.
    Bytes m_bytes;
    CMemoryDevice m_device;
    CGtzArchive m_archive;
};

// Runs the reader over one entry's bytes. The device and the stream end with this call, so the
// reader must copy out what it needs and not keep the stream.
template <class F> void Load(const Bytes& bytes, F read) {
    CMemoryDevice device(bytes, "entry");
    CArchiveStream stream(device, CArchiveStream::Mode::Load);
    read(stream);
}

// The tag word the level loader gives a mesh by its name.
std::uint32_t NamingRuleTag(const std::string& name) {
    // Names read as two letters of the room, an underscore and a part of three letters:
    // "AA_ENC_BB" gives "ENC". A name shorter than six has no part, and one shorter than three
    // makes the compare calls below throw.
    const std::string part = name.size() >= 6 ? name.substr(3, 3) : "";
    // Ordinary pieces start with 0x3 and TOI with 0x2 alone. CCC then loses 0x2 and ends as 0x1.
    // The walking test treats bit 0x1 as the one that blocks the hero.
    std::uint32_t tag = part == "TOI" ? 0x2 : 0x3;
    if (part == "CCC") tag &= ~0x2u;
    // Only two letters are compared for MI, so "AA_MIR1" matches through its part MIR and gets 0x3
    // | 0x80 = 0x83.
    if (name.compare(3, 2, "MI") == 0 || part == "CA3" || part == "CA4") tag |= 0x80;
    // This goes by the room letters and not by the part, so it adds to whatever the part gave:
    // "SU_PART1" is 0x3 | 0x40 = 0x43.
    if (name.compare(0, 2, "SU") == 0) tag |= 0x40;
    if (part == "NFZ") tag |= 0x200;
    static const std::set<std::string> twoRooms{"ENC", "MEU", "POR", "PCL", "PBL", "PSE",
                                                "PSC", "PGR", "PAC", "PSR", "PST"};
    // These parts stand between two rooms. "AA_ENC_BB" becomes 0x3 | 0x8 = 0xB, and the scene test
    // then expects the second room's letters at positions 7 and 8.
    if (twoRooms.count(part)) tag |= 0x8;
    return tag;
}

// Whether the segment crosses a face of the mesh.
bool SegmentHits(const DbMesh& mesh, const CVector3& a, const CVector3& b) {
    // The Möller-Trumbore test, run on each triangle in turn: it solves for the point where the
    // line from a to b meets the triangle's plane, as u and v along two edges and t along the
    // segment.
    auto sub = [](const CVector3& p, const CVector3& q) { return CVector3{p.x - q.x, p.y - q.y, p.z - q.z}; };
    auto cross = [](const CVector3& p, const CVector3& q) {
        return CVector3{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
    };
    auto dot = [](const CVector3& p, const CVector3& q) { return p.x * q.x + p.y * q.y + p.z * q.z; };
    // Left at its full length on purpose: t then runs from 0 at a to 1 at b, and the limits on t
    // below keep the hit within the segment.
    const CVector3 d = sub(b, a);
    for (std::uint32_t f = 0; f < mesh.faceCount; ++f) {
        // Three indices per face: face 2 uses the entries 6, 7 and 8.
        const CVector3& p0 = mesh.positions[mesh.faceIndices[3 * f]];
        const CVector3 e1 = sub(mesh.positions[mesh.faceIndices[3 * f + 1]], p0);
        const CVector3 e2 = sub(mesh.positions[mesh.faceIndices[3 * f + 2]], p0);
        const CVector3 h = cross(d, e2);
        const float det = dot(e1, h);
        // A determinant near zero means that the segment runs parallel to the triangle or that the
        // triangle has no area. Skipping it avoids the division by zero below.
        if (std::fabs(det) < 1e-6f) continue;
        const CVector3 s = sub(a, p0);
        const float u = dot(s, h) / det;
        const CVector3 q = cross(s, e1);
        const float v = dot(d, q) / det;
        const float t = dot(e2, q) / det;
        // The sign of the determinant is not looked at, so a face counts from both sides. The
        // limits are inclusive: a segment through an edge or just touching the face with its end
        // is a hit.
        if (u >= 0 && v >= 0 && u + v <= 1 && t >= 0 && t <= 1) return true;
    }
    return false;
}

// One show built for the whole suite.
class ShowFixture : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite. The tests share this one tree, so they must
    // only read it; tests that change a build make their own folder.
    static void SetUpTestSuite() {
        s_folder = new brask_test::TempFolder;
        Build(s_folder->Path());
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }
    // Valid only between the suite's set-up and tear-down, as it goes through the shared folder
    // pointer.
    static fs::path Datas() { return s_folder->Path() / "Datas"; }

    // Static because each test gets a fixture object of its own while the built show has to
    // outlive them all.
    static brask_test::TempFolder* s_folder;
};
brask_test::TempFolder* ShowFixture::s_folder = nullptr;

} // namespace

// For each archive "pair" says whether a .str file belongs beside the .gtz. This is checked both
// ways, so a .str that should not be there fails as well as a missing one.
TEST_F(ShowFixture, EveryArchiveOfTheSetExists) {
    struct Case {
        const char* name;
        bool pair;
        bool empty;
    };
    const Case cases[] = {
        {"Books", true, false},    {"Level11", false, false},  {"persos", true, false},
        {"objects", false, false}, {"Trajects", false, false}, {"Gens", false, false},
        {"sound", true, false},    {"Us", true, false},        {"UsTxt", false, false},
        {"Menus", false, false},
    };
    // Four zero bytes stand for an archive with nothing in it. The comparison catches an archive
    // that exists but was written without content.
    const Bytes empty{0, 0, 0, 0};
    for (const Case& c : cases) {
        const Bytes gtz = ReadBytes(Datas() / (std::string(c.name) + ".gtz"));
        ASSERT_FALSE(gtz.empty()) << c.name;
        EXPECT_EQ(gtz == empty, c.empty) << c.name;
        EXPECT_EQ(fs::exists(Datas() / (std::string(c.name) + ".str")), c.pair) << c.name;
        if (c.pair && c.empty) {
            EXPECT_EQ(ReadBytes(Datas() / (std::string(c.name) + ".str")), empty) << c.name;
        }
    }
    for (const char* font : {"Impact.ttf", "Times.ttf", "Corb____.ttf"})
        EXPECT_GT(fs::file_size(Datas() / "fonts" / font), 10000u) << font;
    EXPECT_TRUE(fs::is_directory(s_folder->Path() / BraskShow::SHOW_CD_FOLDER));
    // One top folder: every spelling of "Datas" the game uses resolves to it.
    std::size_t tops = 0;
    // Names are compared without case, because a file system that tells case apart could hold
    // "Datas" and "DATAS" side by side. Each match adds 1, so the sum must be exactly 1.
    for (const auto& entry : fs::directory_iterator(s_folder->Path()))
        tops += entry.is_directory() && EqualsNoCase(entry.path().filename().string(), "datas");
    EXPECT_EQ(tops, 1u);
}

TEST_F(ShowFixture, LevelSceneLoadsAndFollowsTheNamingRule) {
    Archive gens(Datas() / "Gens.gtz");
    const Bytes levels = gens.File("DATAS/GENs/LEVELS.GEN");
    const std::string text(levels.begin(), levels.end());
    // The entry is searched with its CR LF line ends and names the scene without an extension; the
    // scene itself is read below with .DB added.
    ASSERT_NE(text.find("LEVEL_11 :\r\nL_FILENAME : DATAS/LEVEL11/LEVEL11\r\n"), std::string::npos) << text;

    Archive level(Datas() / "Level11.gtz");
    // Written with backslashes here and with slashes in the walking test, so both spellings must
    // find the same entry.
    const Bytes dbBytes = level.File("DATAS\\LEVEL11\\LEVEL11.DB");
    ASSERT_FALSE(dbBytes.empty());
    CSceneDb db;
    test::ByteInput input(dbBytes);
    db.Load(input);
    EXPECT_EQ(db.version, kDbVersion);

    std::map<std::string, std::uint32_t> tags;
    std::set<std::string> rooms;
    // Each node stands alone: it has the name of its mesh and no parent. That lets the name by
    // itself decide the room and the tag.
    for (const auto& [name, node] : db.nodes) {
        ASSERT_EQ(node.meshName, name);
        EXPECT_TRUE(node.parentName.empty()) << name;
        ASSERT_EQ(db.meshes.count(name), 1u) << name;
        ASSERT_GE(name.size(), 6u) << name;
        EXPECT_EQ(name[2], '_') << name;
        tags[name] = NamingRuleTag(name);
        // The rooms are gathered from the names that contain PART. The loop has to finish before
        // any piece is matched against the set, since a piece may come before its room's PART in
        // the order of names.
        if (name.find("PART") != std::string::npos) rooms.insert(name.substr(0, 2));
    }
    EXPECT_EQ(rooms, (std::set<std::string>{"AA", "BB", "CC", "EX", "SU"}));
    for (const auto& [name, tag] : tags) {
        if (name == "SM_POU_1") continue; // the breakable beam's exact name
        EXPECT_EQ(rooms.count(name.substr(0, 2)), 1u) << name << " lies in no room";
        // For "AA_ENC_BB" the letters at position 7 are "BB", which must be a known room too, or
        // the opening would lead nowhere.
        if (tag & 0x8) {
            EXPECT_EQ(rooms.count(name.substr(7, 2)), 1u) << name << ": no second room";
        }
    }
    // One of each kind of piece.
    const std::pair<const char*, std::uint32_t> kinds[] = {
        {"AA_ENC_BB", 0xB}, {"BB_MEU_CC", 0xB}, {"AA_POR_BB", 0xB}, {"BB_CCC1", 0x1},
        {"CC_TOI1", 0x2},   {"AA_MIR1", 0x83},  {"SU_PART1", 0x43}, {"CC_NFZ1", 0x203},
    };
    // A piece missing from the scene is caught as well: the lookup then gives a tag of 0, and none
    // of the expected tags is 0.
    for (const auto& [name, tag] : kinds)
        EXPECT_EQ(tags[name], tag) << name;
    EXPECT_EQ(db.lights.size(), 4u);

    // Every texture a material names is a TGA file beside the scene.
    for (const auto& [name, material] : db.materials) {
        // Only the third name of a material is followed to a file; a material that leaves it empty
        // is accepted.
        if (material.names[2].empty()) continue;
        const Bytes tga = level.File("DATAS/LEVEL11/" + material.names[2]);
        ASSERT_FALSE(tga.empty()) << material.names[2];
        test::ByteInput picture(tga);
        // The header is read first because the image takes its size and format from it. The pixels
        // are then read from the same input with that header.
        TgaHeader header;
        ASSERT_TRUE(ReadTgaHeader(picture, header)) << material.names[2];
        CMemoryImage image(header.width, header.height, TgaImageFormat(header));
        EXPECT_TRUE(ReadTga(picture, header, image)) << material.names[2];
        EXPECT_EQ(header.width, 64u);
    }
    // The level loader builds render meshes (flags 2) and collision meshes (flags 1) from every mesh.
    for (const auto& [name, mesh] : db.meshes) {
        // An empty string means that the mesh passes; otherwise the text appears in the failure.
        // Both kinds are checked for every mesh, whatever its tag.
        EXPECT_EQ(CheckDbMesh(mesh, 2), "") << name;
        EXPECT_EQ(CheckDbMesh(mesh, 1), "") << name;
        EXPECT_FALSE(mesh.normals.empty()) << name;
    }
    for (const auto& [name, mesh] : db.meshes)
        for (const std::string& material : mesh.materialNames)
            EXPECT_EQ(db.materials.count(material), 1u) << name << " uses " << material;

    // The new game starts on room AA's floor, y 0 pointing down.
    const DbMesh& floor = db.meshes.at("AA_PART1");
    // Only x and z of the start are tested against the floor's extent, and strictly, so a start on
    // the very edge fails.
    const float* start = BraskShow::LEVEL11_START;
    const float lo[3] = {floor.bounds.centre.x - floor.bounds.halfExtent[0],
                         floor.bounds.centre.y - floor.bounds.halfExtent[1],
                         floor.bounds.centre.z - floor.bounds.halfExtent[2]};
    const float hi[3] = {floor.bounds.centre.x + floor.bounds.halfExtent[0], 0,
                         floor.bounds.centre.z + floor.bounds.halfExtent[2]};
    EXPECT_LT(lo[0], start[0]);
    EXPECT_GT(hi[0], start[0]);
    EXPECT_LT(lo[2], start[2]);
    EXPECT_GT(hi[2], start[2]);
    // With y pointing down the smallest y is the highest point. A value of 0 here puts the top of
    // the floor at height 0, the same height as the start.
    EXPECT_EQ(lo[1], 0.0f);
    EXPECT_EQ(start[1], 0.0f);
}

TEST_F(ShowFixture, TheHeroCanWalkThroughTheDoorsButNotTheWalls) {
    Archive level(Datas() / "Level11.gtz");
    const Bytes dbBytes = level.File("DATAS/LEVEL11/LEVEL11.DB");
    CSceneDb db;
    test::ByteInput input(dbBytes);
    db.Load(input);
    // Tries only the meshes whose tag has bit 0x1. A piece like "CC_TOI1" with tag 0x2 is left
    // out, so it never blocks the way.
    auto blocked = [&](const CVector3& a, const CVector3& b) {
        for (const auto& [name, mesh] : db.meshes)
            if ((NamingRuleTag(name) & 0x1) && SegmentHits(mesh, a, b)) return true;
        return false;
    };
    const float* s = BraskShow::LEVEL11_START;
    // Since y points down, -100 is 100 units above the floor. The segments run at that height and
    // so do not touch the floor itself.
    const CVector3 start{s[0], -100.0f, s[2]};
    const CVector3 inBB{-300.0f, -100.0f, s[2]};
    const CVector3 inCC{-300.0f, -100.0f, -1200.0f};
    EXPECT_FALSE(blocked(start, inBB)) << "door AA to BB";
    EXPECT_FALSE(blocked(inBB, inCC)) << "door BB to CC";
    EXPECT_TRUE(blocked(start, CVector3{-2500.0f, -100.0f, s[2]})) << "west wall of AA";
    const float* way = BraskShow::LEVEL11_WAY_OUT;
    // The middle of the opening, halfway between the two x values at the front of the way-out
    // data, so that the sides are not touched.
    const float wayX = (way[0] + way[1]) / 2.0f;
    EXPECT_FALSE(blocked(CVector3{wayX, -100.0f, -1800.0f}, CVector3{wayX, -100.0f, -1400.0f}))
        << "the way out of AA's north wall";
    // Starts where the free stretch before it ended, so what blocks this segment must lie beyond z
    // -1400.
    EXPECT_TRUE(blocked(CVector3{wayX, -100.0f, -1400.0f}, CVector3{wayX, -100.0f, -1000.0f}))
        << "the end of the way out";
    EXPECT_TRUE(blocked(CVector3{0.0f, -100.0f, -2300.0f}, CVector3{0.0f, -100.0f, -2600.0f}))
        << "stage barrier";
    // Goes straight down from 100 above the floor to 100 below it, which shows that the floor is
    // among the blocking meshes.
    EXPECT_TRUE(blocked(start, CVector3{s[0], 100.0f, s[2]})) << "floor";
}

TEST_F(ShowFixture, LevelFilesAgreeWithEachOther) {
    Archive level(Datas() / "Level11.gtz");
    std::vector<std::vector<std::string>> lists;
    // The lists are stored in the order of the LevelList values, which the lookups below rely on
    // when they use such a value as the index.
    for (int i = 0; i < Brask::LEVEL_LIST_COUNT; ++i) {
        const Bytes bytes = level.File(Brask::LevelListPath(11, static_cast<Brask::LevelList>(i)));
        ASSERT_FALSE(bytes.empty()) << i;
        Load(bytes, [&](CArchiveStream& stream) { lists.push_back(stream.ReadStringList()); });
    }
    const Bytes cfg = level.File(Brask::LevelConfigPath(11));
    ASSERT_EQ(cfg.size(), 67u);
    // The values must be read in the order they are stored: the version, one number, the counts,
    // one last number. Each count has to equal the length of the list it names, and the table
    // supplies the failure text.
    Load(cfg, [&](CArchiveStream& stream) {
        EXPECT_EQ(stream.ReadString(), Brask::LEVEL_CONFIG_VERSION);
        EXPECT_GE(stream.ReadInt32(), 0);
        for (const Brask::LevelConfigCount& count : Brask::LEVEL_CONFIG_COUNTS)
            EXPECT_EQ(stream.ReadInt32(),
                      static_cast<std::int32_t>(lists[static_cast<int>(count.list)].size()))
                << count.mismatch;
        EXPECT_GE(stream.ReadInt32(), 0);
    });

    // Every listed script is there, Main first, with the words of its text.
    const auto& scripts = lists[static_cast<int>(Brask::LevelList::Script)];
    // Stops here on an empty list, as the next line takes its first element.
    ASSERT_FALSE(scripts.empty());
    EXPECT_EQ(scripts[0], "Main");
    for (const std::string& name : scripts)
        EXPECT_TRUE(level.Has(Brask::ScriptFilePath("Level11", name))) << name;
    // Main's source text is assembled again and compared word for word with the stored script. The
    // description holds Main at index 0, the place it has in the stored list.
    Brask::LevelDescription again;
    again.List(Brask::LevelList::Script) = {"Main"};
    const fs::path mainText = BraskShow::DefaultScriptFolder() / "Level11" / "Main.txt";
    const std::optional<std::string> text = platform::ReadWholeFile(mainText);
    ASSERT_TRUE(text);
    const std::vector<std::int32_t> words = Brask::ScriptAssembler(again).Assemble("Main.txt", *text);
    Load(level.File("DATAS/Level11/Main.qjo"), [&](CArchiveStream& stream) {
        // The stored words are read as unsigned and converted, because the assembler gives signed
        // ones.
        const std::vector<std::uint32_t> stored = stream.ReadWordArray();
        EXPECT_EQ(std::vector<std::int32_t>(stored.begin(), stored.end()), words);
    });

    // Each trajectory of the list is a valid file in the trajectories archive.
    Archive trajects(Datas() / "Trajects.gtz");
    const auto& names = lists[static_cast<int>(Brask::LevelList::Trajectory)];
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        const Bytes trj = trajects.File("DATAS/TRAJECT/" + name + ".TRJ");
        // The size is checked first so that the two copies below stay inside the file; the later
        // one ends at byte 290.
        ASSERT_GE(trj.size(), 306u) << name;
        std::int32_t version = 0, keys = 0;
        // Copied byte by byte because 22 and 286 are not multiples of four, so the numbers are not
        // aligned for a direct read.
        std::memcpy(&version, trj.data() + 22, 4);
        std::memcpy(&keys, trj.data() + 286, 4);
        EXPECT_EQ(version, 1006) << name;
        // A file is 306 bytes plus 88 for each key and nothing more: two keys make 306 + 176 = 482
        // bytes.
        EXPECT_EQ(trj.size(), 306u + 88u * static_cast<std::size_t>(keys)) << name;
    }
}

TEST(ShowBuild, TwoBuildsGiveIdenticalTrees) {
    brask_test::TempFolder first, second;
    Build(first.Path());
    Build(second.Path());
    const auto a = Tree(first.Path());
    const auto b = Tree(second.Path());
    ASSERT_FALSE(a.empty());
    // Equal counts together with every path of the first tree being found in the second mean that
    // neither tree has a file of its own.
    EXPECT_EQ(a.size(), b.size());
    for (const auto& [path, bytes] : a) {
        auto it = b.find(path);
        ASSERT_NE(it, b.end()) << path;
        // Compared inside EXPECT_TRUE so that a difference reports the path and does not print two
        // whole archives.
        EXPECT_TRUE(it->second == bytes) << path;
    }
}

TEST(ShowBuild, ARebuildKeepsWhatTheGameWroteAndRestoresItsOwnFiles) {
    brask_test::TempFolder folder;
    Build(folder.Path());
    // Taken before the damage, as the copy the rebuilt archive must equal byte for byte.
    const Bytes gens = ReadBytes(folder.Path() / "Datas" / "Gens.gtz");
    // Two files that the build does not make and one that it does. The second build must leave the
    // first two as they are and write the third anew.
    folder.Write("Config.ini", "Language = Us\r\n");
    folder.Write("Slot1.kvx", "saved game");
    folder.Write("Datas/Gens.gtz", "damaged");
    Build(folder.Path());
    EXPECT_EQ(ReadBytes(folder.Path() / "Config.ini"),
              (Bytes{'L', 'a', 'n', 'g', 'u', 'a', 'g', 'e', ' ', '=', ' ', 'U', 's', '\r', '\n'}));
    EXPECT_EQ(ReadBytes(folder.Path() / "Slot1.kvx"),
              (Bytes{'s', 'a', 'v', 'e', 'd', ' ', 'g', 'a', 'm', 'e'}));
    EXPECT_EQ(ReadBytes(folder.Path() / "Datas" / "Gens.gtz"), gens);
}

TEST(ShowBuild, FaultsNameTheFile) {
    struct Case {
        const char* script; // Level11/Main.txt, or none
        bool fonts;
        const char* message;
    };
    // Each case has one fault, and its message carries the file and, where there is one, the line
    // counted from 1: FLY stands on the second line, so the text says "Main.txt:2".
    const Case cases[] = {
        {nullptr, true, "Main.txt: the level has no Main script"},
        {"YIELD\nFLY\n", true, "Main.txt:2: unknown command FLY"},
        {"START_SCRIPT Door\n", true, "Door.txt: a script names it, but it is missing"},
        {"YIELD\n", false, "missing font "},
    };
    for (const Case& c : cases) {
        brask_test::TempFolder source, output;
        fs::create_directories(source.Path() / "scripts" / "Level11");
        // With no script given, Level11 still has its folder but no Main.txt, which is the first
        // fault.
        if (c.script) source.Write("scripts/Level11/Main.txt", c.script);
        // Level12 always gets a valid script, so the fault has to come from Level11 or from the
        // fonts.
        source.Write("scripts/Level12/Main.txt", "YIELD\n");
        BraskShow::ShowOptions options;
        options.output = output.Path();
        options.scriptFolder = source.Path() / "scripts";
        // This folder is never created. The other cases keep the default fonts, so the fault in
        // their script is the only one.
        if (!c.fonts) options.fontFolder = source.Path() / "no-fonts";
        try {
            BraskShow::BuildShow(options);
            // Reached only if the build threw nothing, which would mean that the fault went
            // unnoticed.
            ADD_FAILURE() << c.message;
        } catch (const std::exception& e) {
            // Searched for within the text, so the message may have more around it, such as the
            // folder of the file.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            if (!c.fonts) {
                EXPECT_NE(std::string(e.what()).find("DejaVuSansCondensed-Bold.ttf"), std::string::npos);
            }
        }
    }
}

TEST_F(ShowFixture, MoviesPlayFromTheCdFolder) {
    // The root folder is global state, so it is set back at the end for the tests that follow.
    platform::SetRootFolder(platform::PathRoot::Cd, s_folder->Path() / BraskShow::SHOW_CD_FOLDER);
    const std::vector<std::string> languages = {"Us"};
    for (const std::string& name : SampleMovieNames(languages)) {
        SCOPED_TRACE(name);
        const auto path = platform::ResolveDataPath("Datas/Videos/" + name, platform::PathRoot::Cd);
        ASSERT_TRUE(path);
        CHnmFile movie;
        ASSERT_EQ(movie.Open(*path, CVideoSettings{}), 0);
        EXPECT_EQ(movie.Header().width, 640);
        EXPECT_EQ(movie.Header().height, 480);
        EXPECT_EQ(movie.Channels(), 2);
        EXPECT_EQ(movie.Rate(), 22050);
        // The decoder is chosen by the movie's header and set up for 16 bits per pixel, with the
        // height given before the width.
        const platform::FrameDecoder* decoder = platform::FindFrameDecoder(movie.Header().bytes);
        ASSERT_NE(decoder, nullptr);
        ASSERT_NE(decoder->init(16, 480, 640, movie.Header().bytes), 0);
        // Every chunk read in order; every picture decodes.
        std::vector<std::vector<std::uint8_t>> surfaces(2, std::vector<std::uint8_t>(640 * 480 * 2));
        std::uint32_t pictures = 0;
        int rc = 0;
        // Ends when the file is used up or a read returns something other than 0. The result is
        // only looked at by the loop conditions, so the payload that brings the final code is
        // still decoded and counted.
        while (rc == 0 && !movie.AtFileSize()) {
            ASSERT_EQ(movie.ReadFrameHeader(), 0);
            while (rc == 0 && !movie.FrameDone()) {
                ASSERT_EQ(movie.ReadChunkHeader(), 0);
                // A chunk takes up its padded length in the file. That much is read, then the
                // buffer is cut to the real payload so that the decoder does not see the padding.
                std::vector<std::uint8_t> payload(std::size_t(movie.PaddedLength()));
                rc = movie.ReadPayload(payload.data(), payload.size());
                payload.resize(std::size_t(movie.PayloadLength()));
                // The position and the frame's remaining bytes both move by the padded length, the
                // amount really read; with the shorter payload length they would fall out of step
                // with the chunks.
                movie.AddPosition(movie.PaddedLength());
                movie.ConsumeFrameBytes(movie.PaddedLength());
                if (movie.Chunk().IsVideo()) {
                    // Two surfaces take turns, because a picture is decoded with the one before it
                    // at hand: picture 3 goes into surface 1 while surface 0 still holds picture
                    // 2. The row length 1280 is 640 pixels of two bytes.
                    auto& current = surfaces[pictures % 2];
                    ASSERT_NE(decoder->decode(payload.data(), payload.size(),
                                              surfaces[(pictures + 1) % 2].data(), current.data(), 1280),
                              0);
                    ++pictures;
                }
            }
        }
        EXPECT_EQ(rc, -11); // the last payload ends the file
        // Sound chunks are not counted, so this compares the decoded pictures alone with the
        // number the movie states.
        EXPECT_EQ(pictures, movie.FrameCount());
        decoder->cleanup();
    }
    platform::SetRootFolder(platform::PathRoot::Cd, {});
}

TEST_F(ShowFixture, EverySoundLoadsFromTheShowArchives) {
    platform::SetRootFolder(platform::PathRoot::Data, s_folder->Path());
    // Archives left open by an earlier test would otherwise stay in place of those of this show.
    Brask::CloseAllArchives();
    Brask::OpenArchive(Brask::ArchiveId::Sound, "Datas\\sound.gtz", "Datas\\sound.str");
    Brask::OpenArchive(Brask::ArchiveId::Language, "Datas/Us.gtz", "Datas/Us.str");
    using Brask::CSoundSystem;
    CSoundSystem::Reset();
    CSoundSystem::Start();
    ASSERT_TRUE(CSoundSystem::Mixer);
    std::set<std::uint16_t> tags;
    int loaded = 0;
    for (const BraskShow::ShowSound& sample : BraskShow::ShowSamples()) {
        // The slots hold 20 samples in use at a time.
        if (loaded++ == CSoundSystem::SAMPLE_SLOTS) {
            // The table is full, so the sound system starts over. The count becomes 1 and not 0,
            // because the sample about to be loaded takes the first place.
            CSoundSystem::Reset();
            CSoundSystem::Start();
            loaded = 1;
        }
        const int slot = CSoundSystem::LoadSample(sample.name.c_str(), 0);
        ASSERT_GE(slot, 0) << sample.name;
        // The format has to be noted before the slot is cleared below, which lets go of the wave.
        tags.insert(CSoundSystem::TabSamples[slot].wave->Format().formatTag);
        // The show has more samples than the table has slots.
        if (sample.name != "menus/WaitADPCM") CSoundSystem::TabSamples[slot] = Brask::SampleSlot{};
    }
    EXPECT_EQ(tags.size(), 3u); // PCM, IMA and Microsoft ADPCM
    const int wait = CSoundSystem::LoadSample("menus/WaitADPCM", 0);
    EXPECT_EQ(CSoundSystem::TabSamples[wait].wave->Format().formatTag, platform::WAVE_TAG_IMA_ADPCM);
    for (const BraskShow::ShowSound& voice : BraskShow::ShowVoices())
        EXPECT_GT(CSoundSystem::PlayVoice(voice.name.c_str(), 1), 0.0f) << voice.name;
    // Taken down in the reverse order of the start: the sound system, then the archives, then the
    // root folder.
    CSoundSystem::Reset();
    Brask::CloseAllArchives();
    platform::SetRootFolder(platform::PathRoot::Data, {});
}

TEST_F(ShowFixture, TheCdFolderHoldsTheMusicTracks) {
    platform::SetRootFolder(platform::PathRoot::Cd, s_folder->Path() / BraskShow::SHOW_CD_FOLDER);
    platform::CdTrackPlayer player;
    // The count includes the data track, which is track 1 and has no length. Lengths are in CD
    // frames, 75 to the second, so 6 seconds are 450. Track 3 may differ by up to 2 from its 600.
    EXPECT_EQ(player.TrackCount(), 12u);
    EXPECT_EQ(player.TrackLength(1), 0u);
    EXPECT_EQ(player.TrackLength(2), 6u * 75);
    EXPECT_EQ(player.TrackLength(12), 6u * 75);        // while a book loads
    EXPECT_NEAR(player.TrackLength(3), 8.0 * 75, 2.0); // whole ADPCM blocks
    const Bytes track3 = ReadBytes(s_folder->Path() / BraskShow::SHOW_CD_FOLDER / "Music" / "Track03.wav");
    platform::WaveFormatInfo format;
    std::string error;
    ASSERT_TRUE(platform::ReadWaveHeader(track3, &format, &error)) << error;
    EXPECT_EQ(format.formatTag, platform::WAVE_TAG_IMA_ADPCM);
    platform::SetRootFolder(platform::PathRoot::Cd, {});
}

// Every CD track and text a level script names is carried by the show: a
// missing one plays or shows nothing, silently.
TEST_F(ShowFixture, TheTracksAndTextsTheLevelScriptsNameAreInTheShow) {
    // Both roots are needed at once: the music is looked up below the CD folder and the text
    // archive below the show's own.
    platform::SetRootFolder(platform::PathRoot::Cd, s_folder->Path() / BraskShow::SHOW_CD_FOLDER);
    platform::CdTrackPlayer player;
    platform::SetRootFolder(platform::PathRoot::Data, s_folder->Path());
    Brask::CloseAllArchives();
    Brask::OpenArchive(Brask::ArchiveId::Text, "Datas/UsTxt.gtz");
    Brask::SelectArchive(Brask::ARCHIVE_TEXT);
    ASSERT_TRUE(Brask::TextManager::LoadTable("datas/textes/Us.qjt"));
    int named = 0;
    // Goes through the script sources and not the built archives, so that a failure can show the
    // file and the line as written.
    for (const auto& level : fs::directory_iterator(fs::path(BRASK_SOURCE_DIR) / "tools/show/scripts"))
        for (const auto& file : fs::directory_iterator(level.path())) {
            std::istringstream lines(platform::ReadWholeFile(file.path()).value_or(""));
            for (std::string line; std::getline(lines, line);) {
                std::istringstream words(line);
                std::string command;
                long value = -1;
                // Lines that do not start with a word and a number are passed over, among them
                // empty lines and commands that take a name.
                if (!(words >> command >> value)) continue;
                const std::string where = file.path().filename().string() + ": " + line;
                if (command == "PLAY_CD_TRACK") {
                    ++named; // the command's track counts from 0, the CD's from 1 after the data track
                    // PLAY_CD_TRACK 1 therefore checks track 2, the first one with music.
                    EXPECT_GT(player.TrackLength(static_cast<std::uint32_t>(value + 1)), 0u) << where;
                } else if (command == "SHOW_TEXT" || command == "SAY") {
                    ++named;
                    EXPECT_STRNE(Brask::TextManager::GetText(static_cast<int>(value)), "") << where;
                }
            }
        }
    // Keeps the test from passing with nothing checked, for example if the commands were renamed.
    EXPECT_GE(named, 8);
    Brask::CloseAllArchives();
    platform::SetRootFolder(platform::PathRoot::Data, {});
    platform::SetRootFolder(platform::PathRoot::Cd, {});
}

TEST_F(ShowFixture, TheTextTableLoadsFromTheTextArchiveAndItsVoicesExist) {
    platform::SetRootFolder(platform::PathRoot::Data, s_folder->Path());
    Brask::CloseAllArchives();
    Brask::OpenArchive(Brask::ArchiveId::Text, "Datas/UsTxt.gtz");
    Brask::SelectArchive(Brask::ARCHIVE_TEXT);
    ASSERT_TRUE(Brask::TextManager::LoadTable("datas/textes/Us.qjt"));
    EXPECT_STREQ(Brask::TextManager::GetText(Brask::PAUSE_TEXT_ID), "Pause");
    EXPECT_STREQ(Brask::TextManager::GetText(1800001), "New Show");
    for (int id : {1700008, 1700010, 1700015, 1700016, 1700017, 1815001, 1880013, 2000043})
        EXPECT_STRNE(Brask::TextManager::GetText(id), "") << id;
    // Collected as a set so that each voice a text names can be looked up by its exact name.
    std::set<std::string> voices;
    for (const BraskShow::ShowSound& voice : BraskShow::ShowVoices())
        voices.insert(voice.name);
    int voiced = 0;
    // An id of 0 marks the end of the table, so the loop needs no count.
    for (int i = 0; Brask::TextManager::GetIdByIndex(i) != 0; ++i) {
        const std::string voice = Brask::TextManager::GetVoiceByIndex(i);
        // A text may have no voice. Those that name one must name a voice the show carries.
        if (voice.empty()) continue;
        ++voiced;
        EXPECT_TRUE(voices.count(voice)) << voice;
    }
    // Without this the loop would also pass on a table whose voices were all lost.
    EXPECT_GE(voiced, 1);
    for (const BraskShow::ShowText& line : BraskShow::SHOW_CHARACTER_TEXTS)
        EXPECT_STREQ(Brask::TextManager::GetText(line.id), line.text) << line.id;
    // A TGA header takes 18 bytes, so a larger file has something after the header.
    EXPECT_GT(Brask::GetFileSize("datas/textes/res/degrade.tga"), 18u);
    Brask::TextManager::Reset();
    Brask::CloseAllArchives();
    platform::SetRootFolder(platform::PathRoot::Data, {});
}

TEST(ShowTexts, BadLinesOfTheTextListNameTheFileAndLine) {
    brask_test::TempFolder folder;
    const std::pair<const char*, const char*> cases[] = {
        {"12\tfine\n# comment\nabc\tbad id\n", "Us.txt:3: bad id"},
        {"12\tone\n12\ttwo\n", "Us.txt:2: id 12 twice"},
        {"12 no tab\n", "Us.txt:1: no text after the id"},
    };
    for (auto [text, message] : cases) {
        // Every case overwrites the same file, so the messages can all be expected to start with
        // Us.txt.
        const fs::path path = folder.Write("Us.txt", text);
        try {
            BraskShow::ReadTextList(path);
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
    // The file holds a backslash and an n, which the reader must turn into a line break. The CR at
    // the end of the line must not become part of the voice name.
    const fs::path path = folder.Write("Us.txt", "7\tTwo\\nlines\tshow/Voice_Pcm16\r\n");
    const Brask::TextTable table = BraskShow::ReadTextList(path);
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_EQ(table.entries[0].text, "Two\nlines");
    EXPECT_EQ(table.entries[0].voice, "show/Voice_Pcm16");
}
