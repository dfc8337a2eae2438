// Pictures into texture surfaces, scene files into the database, the model
// folder and slot claim, and the texture rebuild around display changes.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "engine/core/direct_draw_surface.h"
#include "engine/image/pixel_access.h"
#include "game/data/archive_set.h"
#include "platform/display/display_object.h"
#include "slots_fixture.h"

using namespace Zarngen;
using namespace Brask;
using brask_test::TgaOf;

namespace {

// Copies one pixel of two or four bytes into a zeroed 32-bit value, so the unused high bytes of a
// 16-bit pixel read as 0. The surface is locked just for the copy.
std::uint32_t PixelAt(CDirectDrawSurface& surface, std::uint32_t x, std::uint32_t y) {
    surface.Lock(0);
    std::uint32_t value = 0;
    std::memcpy(&value, surface.Row(y) + x * surface.format.BytesPerPixel(), surface.format.BytesPerPixel());
    surface.Unlock();
    return value;
}

bool SameFormat(const CDirectDrawSurface& surface, std::uint32_t id) {
    return surface.format.Equals(PixelFormatFromId(id));
}

// A colour-mapped 4 x 2 picture: two 16-bit entries (red, blue), pixels 0 1 0 1 / 1 1 0 0.
std::string ColourMappedTga() {
    const std::uint8_t bytes[] = {0, 1, 1,    0,    0,    2,    0,    16, 0, 0, 0, 0, 4, 0, 2,
                                  0, 8, 0x20, 0x00, 0x7C, 0x1F, 0x00, 0,  1, 0, 1, 1, 1, 0, 0};
    // The size is passed because the data starts with a zero byte; taken as a C string it would be
    // empty.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

} // namespace

class PictureTest : public brask_test::SlotsTest {};

TEST_F(PictureTest, SizeAndFormatFollowTheSourceTheNameAndTheDepth) {
    // 0x7C00 is full red in 5-5-5 layout. The same red is 0xF800 in 5-6-5, which is what most of
    // the cases expect.
    const std::string red16 = TgaOf(256, 256, PF_R5G5B5, 0x7C00);
    folder.Write("DATAS/TEX/DISK.TGA", red16);
    OpenObjects({{"DATAS/TEX/PLAIN.TGA", red16},
                 {"DATAS/TEX/@KEEP.TGA", red16},
                 {"DATAS/TEX/&ALPHA.TGA", red16},
                 {"DATAS/TEX/DEEP.TGA", TgaOf(64, 32, PF_A8R8G8B8, 0x80FF0000)},
                 {"DATAS/TEX/MAPPED.TGA", ColourMappedTga()}});
    struct Case {
        const char* name;
        bool fromArchive;
        // A divisor of 2 halves PLAIN from 256 to 128, but the copy read from disk keeps its size.
        // A leading @ also keeps the size, and a leading & asks for a format with an alpha bit,
        // where red stays 0x7C00. A 32-bit source stays 32-bit, though halved, and the small
        // colour-mapped picture keeps its 4 x 2.
        std::uint32_t width, height, format, topLeft;
    } cases[] = {
        {"PLAIN.TGA", true, 128, 128, PF_R5G6B5, 0xF800},
        {"DISK.TGA", false, 256, 256, PF_R5G6B5, 0xF800},
        {"@KEEP.TGA", true, 256, 256, PF_R5G6B5, 0xF800},
        {"&ALPHA.TGA", true, 128, 128, PF_A1R5G5B5, 0x7C00},
        {"DEEP.TGA", true, 32, 16, PF_A8R8G8B8, 0x80FF0000},
        {"MAPPED.TGA", true, 4, 2, PF_R5G6B5, 0xF800},
    };
    for (const Case& c : cases) {
        SelectArchive(c.fromArchive ? ARCHIVE_OBJECTS : ARCHIVE_LEVEL); // no level archive: the disk
        DataDirectory = "DATAS/TEX/";
        CDirectDrawSurface texture;
        LoadPicture(c.name, texture, 2);
        ASSERT_NE(texture.surface, nullptr) << c.name;
        EXPECT_EQ(texture.width, c.width) << c.name;
        EXPECT_EQ(texture.height, c.height) << c.name;
        EXPECT_TRUE(SameFormat(texture, c.format)) << c.name;
        EXPECT_EQ(PixelAt(texture, 0, 0), c.topLeft) << c.name;
        EXPECT_EQ(texture.flags & 0x11u, 0x11u) << c.name; // a managed texture
    }
    // The colour map's second entry (blue) lands where the indexes say.
    SelectArchive(ARCHIVE_OBJECTS);
    CDirectDrawSurface mapped;
    LoadPicture("MAPPED.TGA", mapped, 2);
    EXPECT_EQ(PixelAt(mapped, 1, 0), 0x001Fu);
    EXPECT_EQ(PixelAt(mapped, 2, 1), 0xF800u);
}

TEST_F(PictureTest, MissingOrDamagedPicturesGiveTheCheckerboard) {
    std::string cut = TgaOf(8, 8, PF_R5G5B5, 0x7C00);
    cut[2] = 3; // an image type the reader does not take
    std::string huge = TgaOf(8, 8, PF_R5G5B5, 0x7C00);
    huge[12] = huge[13] = huge[14] = huge[15] = char(0xFF); // 65535 x 65535 over 128 bytes
    OpenObjects({{"DATAS/TEX/BAD.TGA", cut},
                 {"DATAS/TEX/SHORT.TGA", cut.substr(0, 10)},
                 {"DATAS/TEX/HUGE.TGA", huge}});
    DataDirectory = "DATAS/TEX/";
    // A missing file, damaged files and an empty name must all end in a usable surface, so callers
    // get a picture to draw in these cases.
    for (const char* name : {"NONE.TGA", "BAD.TGA", "SHORT.TGA", "HUGE.TGA", ""}) {
        SelectArchive(ARCHIVE_OBJECTS);
        CDirectDrawSurface texture;
        LoadPicture(name, texture, 1);
        ASSERT_NE(texture.surface, nullptr) << name;
        EXPECT_EQ(texture.width, 32u) << name;
        EXPECT_EQ(texture.height, 32u) << name;
        EXPECT_TRUE(SameFormat(texture, PF_R5G6B5)) << name;
        // The squares of the board are two pixels wide: (1, 1) lies in the same square as (0, 0),
        // a step of two along one axis changes the colour, and a step of two along both brings it
        // back.
        const std::uint32_t white = PixelAt(texture, 0, 0);
        EXPECT_EQ(PixelAt(texture, 1, 1), white) << name;
        EXPECT_NE(PixelAt(texture, 2, 0), white) << name;
        EXPECT_NE(PixelAt(texture, 0, 2), white) << name;
        EXPECT_EQ(PixelAt(texture, 2, 2), white) << name;
    }
}

TEST_F(PictureTest, AtSignInTheFileNameAsksForStageOneOnlyWithTwoTextures) {
    OpenObjects({{"DATAS/TEX/LIGHT@MAP.TGA", TgaOf(8, 8, PF_R5G5B5, 0)}});
    struct Case {
        const char* name;
        int simultaneous;
        std::uint32_t stage;
    } cases[] = {
        {"LIGHT@MAP.TGA", 2, 0x100},
        {"LIGHT@MAP.TGA", 1, 0},
        {"MISSING@.TGA", 2, 0x100}, // the checkerboard asks for it too
        {"SUB@DIR/PLAIN.TGA", 2, 0},
    };
    // An @ in a folder name does not count, so the search has to start after the last separator.
    for (const Case& c : cases) {
        RenderStateManager.simultaneousTextures = c.simultaneous;
        SelectArchive(ARCHIVE_OBJECTS);
        DataDirectory = "DATAS/TEX/";
        CDirectDrawSurface texture;
        LoadPicture(c.name, texture, 1);
        EXPECT_EQ(texture.flags & SURFACE_STAGE_MASK, c.stage) << c.name << " " << c.simultaneous;
    }
}

TEST_F(PictureTest, ASecondLoadReleasesTheFirstSurface) {
    OpenObjects({{"DATAS/TEX/A.TGA", TgaOf(16, 16, PF_R5G5B5, 0)}});
    SelectArchive(ARCHIVE_OBJECTS);
    DataDirectory = "DATAS/TEX/";
    CDirectDrawSurface texture;
    LoadPicture("A.TGA", texture, 1);
    // Taken with one texture loaded. Each further load into the same surface has to release the
    // previous one, or this number would grow. The checkerboard of the last load must obey the
    // same rule.
    const int live = platform::Object::LiveObjects();
    LoadPicture("A.TGA", texture, 1);
    LoadPicture("MISSING.TGA", texture, 1);
    EXPECT_EQ(platform::Object::LiveObjects(), live);
    texture.Release();
}

TEST_F(PictureTest, MakePicturePathMovesTheArchiveToTheDataDirectory) {
    // Just the path is tested, so the contents need not be a picture.
    OpenObjects({{"DATAS/TEX/A.TGA", "x"}});
    SelectArchive(ARCHIVE_OBJECTS);
    DataDirectory = "DATAS/TEX/";
    EXPECT_EQ(MakePicturePath("A.TGA"), "DATAS/TEX/A.TGA");
    ASSERT_NE(ArchiveSet[ARCHIVE_OBJECTS]->CurrentDirectory(), nullptr);
    // Building the path has a side effect: the archive's current directory moves to the folder,
    // ready for the file to be looked up there.
    EXPECT_EQ(ArchiveSet[ARCHIVE_OBJECTS]->CurrentDirectory()->Name(), "TEX");
}

TEST_F(PictureTest, OpenDataFileReadsTheArchiveThenTheDiskAndOnlyDbNamesAreRequired) {
    const std::string scene = brask_test::SceneBytes(brask_test::BoxScene("BOX", "MAT", "A.TGA", {"BOX"}));
    folder.Write("DATAS/OBJ/ONDISK.DB", scene);
    OpenObjects({{"DATAS/OBJ/IN.DB", scene}});
    SelectArchive(ARCHIVE_OBJECTS);

    CSceneDb db;
    OpenDataFile("DATAS/OBJ/IN.DB", db);
    EXPECT_EQ(db.meshes.count("BOX"), 1u);
    // This file is not in the archive, so the read falls through to the disk.
    OpenDataFile("DATAS/OBJ/ONDISK.DB", db);
    EXPECT_EQ(db.nodes.count("BOX"), 1u);

    OpenDataFile("DATAS/OBJ/ABSENT.Db", db); // mixed case: nothing said, nothing read
    // The database still held the previous scene, so finding it empty shows that a failed open
    // clears it first.
    EXPECT_TRUE(db.meshes.empty());
    OpenDataFile("DATAS/OBJ/ABSENT", db);
    EXPECT_TRUE(db.nodes.empty());
    // An extension wholly in upper or wholly in lower case makes the file required. The error
    // repeats the path in the spelling it was given.
    for (const char* path : {"DATAS/OBJ/ABSENT.DB", "DATAS/OBJ/absent.db"}) {
        try {
            OpenDataFile(path, db);
            ADD_FAILURE() << path << " did not stop";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("filename don't exist: ") + path);
        }
    }
}

TEST_F(PictureTest, SetDataDirectoryTakesTheFolderUpToTheLastSeparator) {
    OpenObjects({});
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"DATAS/OBJECTS\\SFX/FLASH.DB", "DATAS/OBJECTS\\SFX/"},
        {"DATAS\\OBJECTS/SFX\\FLASH.DB", "DATAS\\OBJECTS/SFX\\"},
        {"FLASH.DB", ""},
    };
    int expected = 0;
    for (const Case& c : cases) {
        // No archive is current before the call, so the last check shows that the call itself
        // selected one.
        SelectArchive(nullptr);
        const int slot = SetDataDirectory(ArchiveSet[ARCHIVE_OBJECTS], c.path, 3);
        // The call also claims a free slot with one reference. None is released in the loop, so
        // the numbers run 0, 1, 2.
        EXPECT_EQ(slot, expected++);
        EXPECT_EQ(DataDirectory, c.folder);
        EXPECT_EQ(TabObject3D[slot].directory, c.folder);
        EXPECT_EQ(TabObject3D[slot].archive, ArchiveSet[ARCHIVE_OBJECTS]);
        EXPECT_EQ(TabObject3D[slot].textureMode, 3);
        EXPECT_EQ(TabObject3D[slot].refCount, 1);
        EXPECT_EQ(CurrentTextureDivisor, 3);
        EXPECT_EQ(ArchiveSet[ARCHIVE_CURRENT], ArchiveSet[ARCHIVE_OBJECTS]);
    }
}

TEST_F(PictureTest, RebuildReloadsFromEachSlotsArchiveAtItsDivisorOrRestores) {
    CSceneDb scene = brask_test::BoxScene("BOX", "MAT", "WALL.TGA", {"BOX"});
    OpenObjects({{"DATAS/OBJ/BOX.DB", brask_test::SceneBytes(scene)},
                 {"DATAS/OBJ/WALL.TGA", TgaOf(64, 64, PF_R5G5B5, 0x7C00)}});
    std::string path = "DATAS/OBJ/BOX";
    const int slot = LoadModelIntoSlot(ArchiveSet[ARCHIVE_OBJECTS], path, 2, SharedSceneDb);
    ASSERT_EQ(slot, 0);
    // The pointer is kept across the rebuilds below, which renew the surface inside the record and
    // leave the record where it is.
    TextureRecord* wall = TabObject3D[slot].textures.Find("WALL.TGA");
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->surface.width, 32u);

    RebuildAllTextures(true);
    EXPECT_EQ(wall->surface.width, 32u);
    EXPECT_EQ(DataDirectory, "DATAS/OBJ/");

    ReleaseAllTextureSurfaces();
    EXPECT_EQ(wall->surface.surface, nullptr);
    // The current archive and folder are pointed elsewhere on purpose. The rebuild can then find
    // the file only through the archive and folder stored in the slot.
    SelectArchive(nullptr);
    DataDirectory = "ELSEWHERE/";
    RebuildAllTextures(false);
    ASSERT_NE(wall->surface.surface, nullptr);
    EXPECT_EQ(wall->surface.width, 32u); // not the checkerboard: found in the slot's archive
    // The red of the source, 0x7C00 in 5-5-5, comes back as 0xF800 in 5-6-5, so the picture itself
    // was read again.
    EXPECT_EQ(PixelAt(wall->surface, 0, 0), 0xF800u);
    EXPECT_EQ(DataDirectory, "DATAS/OBJ/");
}
