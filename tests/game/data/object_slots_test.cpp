// The model and animation registries: exhaustion, shared references, the path
// key, the skeleton predicates, the material modes and the shared model load.
#include <gtest/gtest.h>

#include <stdexcept>

#include "game/data/archive_set.h"
#include "platform/display/display_object.h"
#include "slots_fixture.h"

using namespace Zarngen;
using namespace Brask;

namespace {

std::string FatalMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<none>";
}

} // namespace

class ObjectSlotsTest : public brask_test::SlotsTest {};

TEST_F(ObjectSlotsTest, RegistriesGiveTheirLastSlotAndStopBeyondIt) {
    // A slot counts as taken by its reference count alone, so setting that is enough to fill the
    // table without loading models.
    for (int i = 0; i < MAX_OBJECT_3D - 1; ++i)
        TabObject3D[i].refCount = 1;
    // The last index is 349, which makes the limit 350 slots. The search must reach it before it
    // gives up.
    EXPECT_EQ(FindSlotMeshTexture(), 349);
    TabObject3D[349].refCount = 1;
    EXPECT_EQ(FatalMessage([] { FindSlotMeshTexture(); }), "(FindSlotMeshTexture) MAX_OBJECT_3D REACH!!!");
    // One release takes the count from 1 to 0, and the slot can be handed out again at once.
    ReleaseObject3D(17);
    EXPECT_EQ(FindSlotMeshTexture(), 17);

    for (int i = 0; i < MAX_ANIMATIONS - 1; ++i)
        TabAnimation[i].refCount = 1;
    EXPECT_EQ(FindSlotAnimation(), 999);
    TabAnimation[999].refCount = 1;
    EXPECT_EQ(FatalMessage([] { FindSlotAnimation(); }), "MAX_ANIMATIONS REACH!!!");
}

TEST_F(ObjectSlotsTest, ASharedSlotEmptiesOnItsLastReleaseOnly) {
    const std::string scene = brask_test::SceneBytes(brask_test::BoxScene("BOX", "MAT", "T.TGA", {"BOX"}));
    OpenObjects({{"DATAS/OBJ/BOX.DB", scene}, {"DATAS/OBJ/T.TGA", brask_test::TgaOf(8, 8, PF_R5G5B5, 0)}});
    std::string path = "DATAS/OBJ/BOX";
    const int slot = LoadModelIntoSlot(ArchiveSet[ARCHIVE_OBJECTS], path, 1, SharedSceneDb);
    ASSERT_EQ(slot, 0);
    Object3DSlot& record = TabObject3D[slot];
    ++record.refCount; // a second user
    // Counted after the load, so a drop below this number later shows that the texture's surface
    // was given up.
    const int live = platform::Object::LiveObjects();

    // The first release just lowers the count from 2 to 1; the contents must stay for the other
    // user.
    ReleaseObject3D(slot);
    EXPECT_EQ(record.refCount, 1);
    EXPECT_EQ(record.meshes.Size(), 1u);
    EXPECT_EQ(record.textures.Size(), 1u);
    EXPECT_EQ(record.materials.Size(), 1u);

    ReleaseObject3D(slot);
    EXPECT_EQ(record.refCount, 0);
    EXPECT_TRUE(record.meshes.Empty());
    EXPECT_TRUE(record.textures.Empty());
    EXPECT_TRUE(record.materials.Empty());
    EXPECT_LT(platform::Object::LiveObjects(), live); // the texture's surface went
    EXPECT_EQ(record.directory, "DATAS/OBJ/");        // folder and archive stay
    EXPECT_EQ(record.archive, ArchiveSet[ARCHIVE_OBJECTS]);

    // Releasing an empty slot must not take the count below 0, or the slot would no longer read as
    // free. The indexes -1 and MAX_OBJECT_3D lie just outside the table and are ignored.
    ReleaseObject3D(slot);
    EXPECT_EQ(record.refCount, 0);
    ReleaseObject3D(-1);
    ReleaseObject3D(MAX_OBJECT_3D);

    TabAnimation[3].refCount = 2;
    // An order of 0 differs from the empty value -1, so the reset on the last release can be seen.
    TabAnimation[3].order = 0;
    TabAnimation[3].tracks.Insert("BONE");
    ReleaseAnimation(3);
    EXPECT_EQ(TabAnimation[3].tracks.Size(), 1u);
    ReleaseAnimation(3);
    EXPECT_TRUE(TabAnimation[3].tracks.Empty());
    EXPECT_EQ(TabAnimation[3].order, -1);
    ReleaseAnimation(3);
    EXPECT_EQ(TabAnimation[3].refCount, 0);
}

TEST_F(ObjectSlotsTest, FreeAllEmptiesEverySlotInUse) {
    // Several references are outstanding on both slots. Freeing everything must bring them to 0 in
    // one call, not take off one reference.
    TabObject3D[5].refCount = 3;
    TabObject3D[5].materials.Insert("M");
    TabAnimation[8].refCount = 4;
    TabAnimation[8].key = 77;
    TabAnimation[8].tracks.Insert("T");
    EXPECT_EQ(FindAnimSlotByHash(77), 8);
    FreeAllObject3D();
    FreeAllAnimations();
    EXPECT_EQ(TabObject3D[5].refCount, 0);
    EXPECT_TRUE(TabObject3D[5].materials.Empty());
    EXPECT_EQ(TabAnimation[8].refCount, 0);
    EXPECT_TRUE(TabAnimation[8].tracks.Empty());
    EXPECT_EQ(FindAnimSlotByHash(77), -1); // a free slot never matches
}

TEST_F(ObjectSlotsTest, PathHashWrapsOverSignedBytes) {
    struct Case {
        const char* text;
        // The hash starts from the length and adds (255 - c) x c x i for the character c at
        // position i. Position 0 therefore adds nothing, and "Z" gives 1. "AB" gives 2 + 189 x 66
        // = 12476. Characters count as signed bytes, so 0xE9 adds (255 + 23) x -23 and brings the
        // result down to -6392.
        std::int32_t hash;
    } cases[] = {
        {"", 0},
        {"Z", 1},
        {"AB", 2 + 189 * 66},                 // i = 1: (255 - 66) x 66
        {"ABC", 3 + 189 * 66 + 188 * 67 * 2}, // 37678
        {"a\xE9", 2 + (255 + 23) * -23},      // 0xE9 reads as -23
        {"\xFF\xFF", 2 + 256 * -1},           // -1 at position 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathHash(c.text), c.hash) << c.text;
    // A long path wraps without trouble and is stable.
    const std::string longPath(100000, '\x7F');
    // Here a character contributes 128 x 127 = 16256 times its position, so the last two terms
    // together already pass the 32-bit range.
    EXPECT_EQ(PathHash(longPath), PathHash(longPath));
}

TEST_F(ObjectSlotsTest, TheSkeletonIsTheFlagOrTheExactKindName) {
    CSceneDb scene;
    struct Case {
        std::uint32_t flags;
        const char* kind;
        // Flag values 1 and 3 both mark a skeleton, whatever the kind says. Without the flag the
        // kind must match in full and in lower case, so "Skeleton" and "skeletons" fail.
        int skeleton;
    } cases[] = {
        {0, "", 0},         {1, "", 1},          {0, "skeleton", 1},
        {0, "Skeleton", 0}, {0, "skeletons", 0}, {3, "Skeleton", 1},
    };
    for (const Case& c : cases) {
        const DbNode node = brask_test::NodeOf("N", "", "", c.flags, c.kind);
        EXPECT_EQ(IsSkeletonNodeB(node), c.skeleton) << c.kind << c.flags;
        EXPECT_EQ(IsNotSkeletonNode(node), 1 - c.skeleton) << c.kind << c.flags;
        scene.nodes.clear();
        // The plain node A sorts before N, so the scene search has to look past its first node.
        scene.nodes["A"] = brask_test::NodeOf("A", "");
        scene.nodes["N"] = node;
        EXPECT_EQ(HasSkeletonNode(scene), c.skeleton) << c.kind << c.flags;
    }
}

TEST_F(ObjectSlotsTest, MaterialModesSetAlphaOpacityAndFlags) {
    struct Case {
        const char* mode;
        float t;
        std::uint32_t flagsBefore;
        std::uint32_t flags;
        float alpha;
        // With t as the transparency, alpha becomes 1 - t and the opacity 127 x (1 - t) cut to a
        // whole number: 0.5 gives 63.5, stored as 63. The plain mode clears bits 0x6 and keeps the
        // others, as 0x14 becoming 0x10 shows. The own-colour mode uses the same numbers but adds
        // 0x2000 to the flags.
        std::int32_t opacity;
    } cases[] = {
        {"transparency", 0.0f, 0x6, 0x0, 1.0f, 127},
        {"transparency", 0.5f, 0x2, 0x0, 0.5f, 63},
        {"transparency", 1.0f, 0x4 | 0x10, 0x10, 0.0f, 0},
        {"own colour", 0.5f, 0x0, 0x2000, 0.5f, 63},
        {"own colour", 0.0f, 0x1, 0x2001, 1.0f, 127},
        {"additive fade", 0.5f, 0x0, 0x2 | 0x2000 | 0x8000, 0.5f, 0},
        {"additive", 0.5f, 0x0, 0x2 | 0x2000, 0.9f, 99},
        {"multiply", 0.5f, 0x0, 0x10 | 0x80000, 0.5f, 125},
        {"clamp", 0.5f, 0x1, 0x11, 0.9f, 99},
    };
    for (const Case& c : cases) {
        TabObject3D[4].refCount = 1;
        Material& m = TabObject3D[4].materials.Insert("M").first->second;
        m.flags = c.flagsBefore;
        // No mode in the table produces an alpha of 0.9 or a reference of 99. Finding them
        // afterwards, as for additive and clamp, shows that the mode left those fields alone.
        m.diffuse.a = 0.9f;
        m.alphaRef = 99;
        const std::string mode = c.mode;
        if (mode == "transparency") SetObject3DTransparency(4, c.t);
        if (mode == "own colour") SetObject3DOwnColourTransparency(4, c.t);
        if (mode == "additive fade") SetObject3DAdditiveFade(4, c.t);
        if (mode == "additive") SetObject3DAdditive(4);
        // The 125 is stored as the opacity unchanged, while the last argument works on the alpha.
        if (mode == "multiply") SetObject3DMultiply(4, 125, c.t);
        if (mode == "clamp") SetObject3DClamp(4);
        EXPECT_EQ(m.flags, c.flags) << mode << " " << c.t;
        EXPECT_FLOAT_EQ(m.diffuse.a, c.alpha) << mode << " " << c.t;
        EXPECT_EQ(m.alphaRef, c.opacity) << mode << " " << c.t;
    }
    // A free slot is left alone.
    TabObject3D[4].refCount = 0;
    SetObject3DTransparency(4, 1.0f);
    // A transparency of 1 would have set the alpha to 0; 0.9 is still there from the last case
    // above.
    EXPECT_FLOAT_EQ(TabObject3D[4].materials.Find("M")->diffuse.a, 0.9f);
}

TEST_F(ObjectSlotsTest, ModelLoadFillsTheSlotOnceAndTakesNoSlotWithoutAFile) {
    CSceneDb scene = brask_test::BoxScene("BOX", "MAT", "T.TGA", {"BOX"});
    DbMaterial second = scene.materials["MAT"];
    second.names[0] = "MAT2"; // the same texture: loaded once
    scene.materials["MAT2"] = second;
    OpenObjects({{"DATAS/OBJ/BOX.DB", brask_test::SceneBytes(scene)},
                 {"DATAS/OBJ/T.TGA", brask_test::TgaOf(16, 16, PF_R5G5B5, 0)}});
    // The load appends .DB to the caller's string, so the path has to be a variable, and it is
    // changed even when the load fails.
    std::string missing = "DATAS/OBJ/NONE";
    EXPECT_EQ(LoadModelIntoSlot(ArchiveSet[ARCHIVE_OBJECTS], missing, 1, SharedSceneDb), -1);
    EXPECT_EQ(missing, "DATAS/OBJ/NONE.DB");
    // The file is looked for without leaving a claim on a slot, so a failed load costs nothing in
    // the table.
    EXPECT_EQ(TabObject3D[0].refCount, 0);

    std::string path = "DATAS/OBJ/BOX";
    const int slot = LoadModelIntoSlot(ArchiveSet[ARCHIVE_OBJECTS], path, 2, SharedSceneDb);
    ASSERT_EQ(slot, 0);
    const Object3DSlot& record = TabObject3D[slot];
    EXPECT_EQ(record.textures.Size(), 1u);
    EXPECT_EQ(record.materials.Size(), 2u);
    ASSERT_EQ(record.meshes.Size(), 1u);
    const CRenderMesh* mesh = record.meshes.Find("BOX");
    ASSERT_NE(mesh, nullptr);
    ASSERT_FALSE(mesh->materials.empty());
    // A mesh points at the materials held in the slot's own record, so those materials must live
    // as long as the mesh is used.
    EXPECT_EQ(mesh->materials[0], record.materials.Find("MAT"));
    ASSERT_NE(record.materials.Find("MAT")->texture, nullptr);
    // The 16-pixel texture is divided by the 2 passed to the load, which gives 8.
    EXPECT_EQ(record.materials.Find("MAT")->texture->surface.width, 8u);
    EXPECT_EQ(SharedSceneDb.meshes.size(), 1u); // the caller clears it
}
