/*
 * Checks how a level's animated objects are read from its GEN file into TabObjAnim, tied to the
 * level's own instances, freed, and restored from a saved stream. WriteLevel puts the GEN file and
 * the model files on disk, InitAllObjAnims reads them, and the tests then follow the slot numbers
 * in the object records to the shared model and animation tables. Those tables, the option flags
 * and the two level roots are globals, so the fixture resets the state it uses before and after a
 * test. Reference counts in the shared tables show whether loading and freeing balance.
 */
#include "game/data/obj_anims.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/stream_device.h"
#include "frontend/menu/option_flags.h"
#include "game/data/gen_writer.h"
#include "game/data/level_objects.h"
#include "game/data/level_scene.h"
#include "game/data/level_state_stream.h"
#include "game/data/object_slots.h"
#include "game/data/script_file.h"
#include "models_fixture.h"

using namespace Brask;
using namespace brask_test;

namespace {

// nbAnim is the count written to the GEN file, while anims gives the keys really written. The two
// may differ, which is how a test states more animations than it names.
struct ObjectSpec {
    std::string file;
    int nbAnim = 1;
    std::vector<std::string> anims = {"SPIN"};
};

class ObjAnimsTest : public SlotsTest {
  protected:
    void SetUp() override {
        SlotsTest::SetUp();
        OptionFlags = 0;
        ObjAnimCount = 0;
        ResetPartOwner(LevelRenderRoot);
        ResetPartOwner(LevelCollisionRoot);
        // The two animations differ in length, 10 frames against 20, so a loaded slot can be told
        // by its frame count.
        folder.Write("DATAS/OBJ/SPIN.DB", SceneBytes(AnimScene(10)));
        folder.Write("DATAS/OBJ/SWAY.DB", SceneBytes(AnimScene(20)));
    }
    void TearDown() override {
        // The objects give back their model and animation slots before the base fixture is torn
        // down.
        FreeAllObjAnims();
        ObjAnimCount = 0;
        ResetPartOwner(LevelRenderRoot);
        ResetPartOwner(LevelCollisionRoot);
        OptionFlags = 0;
        SlotsTest::TearDown();
    }
    // The level's GEN file; a model file for each object whose name does
    // not start with "NO".
    void WriteLevel(const std::vector<ObjectSpec>& objects, int max = -1) {
        GenWriter gen;
        // A negative max stands for the number of objects listed. A test can pass its own number
        // to state a count that has no matching sections.
        gen.Key("DIRECTORY", "DATAS/OBJ/")
            .Key("MAX_OBJANIMS", max < 0 ? static_cast<int>(objects.size()) : max);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const ObjectSpec& o = objects[i];
            gen.Section("OBJANIM", static_cast<int>(i)).Key("FILENAME", o.file).Key("NbAnim", o.nbAnim);
            for (std::size_t j = 0; j < o.anims.size(); ++j)
                gen.Key("Anim_" + std::to_string(j), o.anims[j]);
            // rfind with position 0 can only match at the start, so this is a prefix test. A NO
            // object still gets its section in the GEN file, but no model file.
            if (o.file.rfind("NO", 0) != 0)
                folder.Write("DATAS/OBJ/" + o.file + ".DB",
                             SceneBytes(BoxScene("M_" + o.file, "MAT", "T.TGA", {o.file + "_NODE"})));
        }
        folder.Write("DATAS/GENs/Level11OBJANIMS.GEN", gen.Text());
    }
};

TEST_F(ObjAnimsTest, NoGenFileOrNoDirectoryGivesNoObjects) {
    EXPECT_NO_THROW(InitAllObjAnims(11));
    EXPECT_EQ(ObjAnimCount, 0);
    // The file now states two objects but has no DIRECTORY key, and the count must still stay 0.
    folder.Write("DATAS/GENs/Level11OBJANIMS.GEN", GenWriter().Key("MAX_OBJANIMS", 2).Text());
    EXPECT_NO_THROW(InitAllObjAnims(11));
    EXPECT_EQ(ObjAnimCount, 0);
}

TEST_F(ObjAnimsTest, LevelNumberIsTakenModulo256) {
    WriteLevel({{"AA_BOX"}});
    // 256 + 11 is 267, and 267 modulo 256 is 11, so the Level11 file is the one read.
    InitAllObjAnims(256 + 11);
    EXPECT_EQ(ObjAnimCount, 1);
    EXPECT_EQ(TabObjAnim[0].used, 1);
}

TEST_F(ObjAnimsTest, KindsFromLettersThreeAndFourAndSharedAnimations) {
    WriteLevel({{"aa_miroir"}, {"BB_WATER"}, {"CC_MACHINE"}, {"DD_MI"}});
    InitAllObjAnims(11);
    ASSERT_EQ(ObjAnimCount, 4);
    // The kind comes from the characters at indexes 3 and 4, whatever their case: MI gives a
    // mirror and WA gives water. CC_MACHINE has MA there, so sharing one letter with either pair
    // leaves it plain.
    const ObjAnimKind kinds[] = {OBJ_ANIM_MIRROR, OBJ_ANIM_WATER, OBJ_ANIM_PLAIN, OBJ_ANIM_MIRROR};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(TabObjAnim[i].used, 1) << i;
        EXPECT_EQ(TabObjAnim[i].kind, kinds[i]) << i;
        EXPECT_EQ(TabObjAnim[i].animCount, 1) << i;
        // The four objects name the same SPIN file, so they must share one animation slot, which
        // then holds four references.
        EXPECT_EQ(TabObjAnim[i].anims[0], TabObjAnim[0].anims[0]) << i;
    }
    EXPECT_EQ(TabObjAnim[0].name, "AA_MIROIR");
    EXPECT_STREQ(TabObjAnim[0].room, "AA");
    const AnimSlot& spin = TabAnimation[TabObjAnim[0].anims[0]];
    EXPECT_EQ(spin.refCount, 4);
    EXPECT_FLOAT_EQ(spin.frameCount, 10.0f);
    EXPECT_EQ(spin.skeletonNodeTracks.size(), 1u);
    for (int i : {0, 1}) {
        const Object3DSlot& model = TabObject3D[TabObjAnim[i].modelSlot];
        EXPECT_EQ(model.textureMode, 1);
        ASSERT_NE(model.materials.Find("MAT"), nullptr);
        // A mirror's materials are made nearly transparent with an alpha of 0.15; water keeps the
        // alpha it was loaded with.
        EXPECT_FLOAT_EQ(model.materials.Find("MAT")->diffuse.a, i == 0 ? 0.15f : 1.0f) << i;
    }
    EXPECT_EQ(TabObjAnim[2].meshes.Count(), 1u);
}

TEST_F(ObjAnimsTest, LowTextureDetailLoadsHalfSizeTextures) {
    // Bit 0x80 of the options moves the model's texture mode from 1 to 2.
    OptionFlags = 0x80;
    WriteLevel({{"AA_BOX"}});
    InitAllObjAnims(11);
    EXPECT_EQ(TabObject3D[TabObjAnim[0].modelSlot].textureMode, 2);
}

TEST_F(ObjAnimsTest, AnimationCountsStopAtTheFirstMissingKeyOrFile) {
    WriteLevel({
        {"AA_ONE", 3, {"SPIN"}},                                                  // keys 1 and 2 absent
        {"AA_GAP", 3, {"SPIN", "NOFILE", "SWAY"}},                                // file of key 1 missing
        {"AA_TWO", 2, {"SWAY", "SPIN"}},                                          //
        {"AA_NONE", 0, {"SPIN"}},                                                 // no animation: unused
        {"AA_MANY", 7, {"SPIN", "SWAY", "SPIN", "SWAY", "SPIN", "SWAY", "SPIN"}}, // five at most
        {"NO_MODEL", 1, {"SPIN"}},                                                // no model file
    });
    InitAllObjAnims(11);
    // Rows that can't be used still count, so an object's index stays equal to its section number
    // in the GEN file.
    EXPECT_EQ(ObjAnimCount, 6);
    // AA_GAP stops at 1: its second key names a missing file, and SWAY after the gap is not tried.
    // NO_MODEL has a good animation key but gets 0, because its model is missing.
    const int counts[] = {1, 1, 2, 0, 5, 0};
    const int used[] = {1, 1, 1, 0, 1, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(TabObjAnim[i].animCount, counts[i]) << i;
        EXPECT_EQ(TabObjAnim[i].used, used[i]) << i;
    }
    // Places past the last loaded animation hold -1, which is no slot.
    EXPECT_EQ(TabObjAnim[1].anims[1], -1);
    EXPECT_EQ(TabObjAnim[5].modelSlot, -1);
    EXPECT_EQ(TabObjAnim[5].name, "NO_MODEL");
    // SPIN: once by each of the first three, three times by the fifth.
    EXPECT_EQ(TabAnimation[TabObjAnim[0].anims[0]].refCount, 6);
}

TEST_F(ObjAnimsTest, NinetyNineObjectsAreAcceptedAHundredAreFatal) {
    // No object sections are written, so it is the stated count alone that meets the limit.
    WriteLevel({}, 99);
    EXPECT_NO_THROW(InitAllObjAnims(11));
    EXPECT_EQ(ObjAnimCount, 99);
    WriteLevel({}, 100);
    try {
        InitAllObjAnims(11);
        FAIL() << "no fatal error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "(InitAllObjAnims) MAX_OBJANIMS REACH!!!");
    }
}

TEST_F(ObjAnimsTest, LevelInstancesOfObjectsAreLeftToTheirAnimatedCopies) {
    Zarngen::CMatrix3 identity;
    identity.SetIdentity();
    Zarngen::CRenderMesh meshes[3];
    const Zarngen::CVector3 origin{0, 0, 0};
    const char* names[] = {"AA_OTHER", "BB_WATER", "CC_MACHINE", "CC_MACHINE"};
    Zarngen::CRenderMesh* withMesh[] = {&meshes[0], &meshes[1], nullptr, &meshes[2]};
    // Render and collision parts are appended in the same order, so one index means the same
    // instance in both lists. The checks at the end walk the lists side by side on that basis.
    for (int i = 0; i < 4; ++i) {
        LevelRenderRoot.Append(Zarngen::MeshPart(withMesh[i], LevelRenderRoot, names[i], identity, origin,
                                                 1.0f, TAG_COL | TAG_DISP));
        LevelCollisionRoot.Append(
            CollisionPart(nullptr, LevelCollisionRoot, names[i], Zarngen::CQuaternion{}, origin, 1.0f));
        // 0x3 is the same value as TAG_COL | TAG_DISP on the render part, so one table of expected
        // values serves both.
        LevelCollisionRoot.parts.back().tag = 0x3;
    }
    WriteLevel({{"BB_WATER"}, {"CC_MACHINE"}, {"DD_IDLE", 0}});
    InitAllObjAnims(11);

    EXPECT_EQ(TabObjAnim[0].levelInstance, 1);
    EXPECT_EQ(TabObjAnim[1].levelInstance, 3); // the instance without a mesh is passed over
    // DD_IDLE has no part of its name in the level, so it gets -1.
    EXPECT_EQ(TabObjAnim[2].levelInstance, -1);
    // A claimed instance loses TAG_DISP, so the level no longer draws it beside its animated copy.
    // It keeps TAG_COL and gains TAG_ANIMATED.
    const std::uint32_t marked = TAG_COL | TAG_ANIMATED;
    const std::uint32_t render[] = {0x3, marked, 0x3, marked};
    int i = 0;
    auto collision = LevelCollisionRoot.parts.begin();
    for (const Zarngen::MeshPart& part : LevelRenderRoot.parts) {
        EXPECT_EQ(part.flags, render[i]) << i;
        EXPECT_EQ(static_cast<std::uint32_t>(collision->tag), render[i]) << i;
        ++collision;
        ++i;
    }
}

TEST_F(ObjAnimsTest, FreeingReleasesModelsAnimationsAndParts) {
    WriteLevel({{"AA_BOX"}, {"BB_BOX", 0}});
    InitAllObjAnims(11);
    // The slot numbers are copied now because freeing resets them to -1 in the object records.
    const int anim = TabObjAnim[0].anims[0];
    const int models[] = {TabObjAnim[0].modelSlot, TabObjAnim[1].modelSlot};
    ASSERT_GE(models[1], 0); // loaded, though it has no animation
    FreeAllObjAnims();
    EXPECT_EQ(TabAnimation[anim].refCount, 0);
    for (int i = 0; i < 2; ++i) {
        // The second object was never marked used, yet its model reference must be returned as
        // well. Freeing by the used flag alone would leak that slot.
        EXPECT_EQ(TabObject3D[models[i]].refCount, 0) << i;
        EXPECT_EQ(TabObjAnim[i].used, 0);
        EXPECT_EQ(TabObjAnim[i].modelSlot, -1);
        EXPECT_EQ(TabObjAnim[i].meshes.Count(), 0u);
    }
    EXPECT_EQ(TabObjAnim[0].anims[0], -1);
    // A new load takes the same slots again.
    InitAllObjAnims(11);
    EXPECT_EQ(TabObjAnim[0].anims[0], anim);
    EXPECT_EQ(TabObjAnim[0].modelSlot, models[0]);
}

// A saved table of fewer objects than the level loaded hides the rest but
// still frees their models; a bad row refuses the table before any change.
TEST_F(ObjAnimsTest, RestoredTablesKeepEveryLoadedObjectFreeable) {
    WriteLevel({{"AA_BOX"}, {"BB_BOX"}, {"CC_BOX"}});
    InitAllObjAnims(11);
    ASSERT_EQ(ObjAnimCount, 3);
    // SerializeTabObjAnims both saves and loads; the mode of the stream decides the direction.
    auto store = [] {
        return StoreToBytes([](Zarngen::CArchiveStream& stream) { SerializeTabObjAnims(stream); });
    };
    auto restore = [](const std::vector<std::uint8_t>& bytes) {
        Zarngen::CMemoryDevice device(bytes, "objects");
        Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Load);
        SerializeTabObjAnims(stream);
    };

    // The level has no instances here, so 1000 is out of range. The bad row is the last of three,
    // so a restore that wrote rows as it read them would already have changed the first.
    TabObjAnim[2].levelInstance = 1000;
    const std::vector<std::uint8_t> bad = store();
    TabObjAnim[2].levelInstance = -1;
    // Set after the bad table was stored, so a value of 4 afterwards proves that row 0 was not
    // overwritten.
    TabObjAnim[0].animTime = 4.0f;
    EXPECT_THROW(restore(bad), std::runtime_error);
    EXPECT_EQ(ObjAnimCount, 3);
    EXPECT_FLOAT_EQ(TabObjAnim[0].animTime, 4.0f);

    // Lowering the count for a moment makes the stored table hold a single row while three objects
    // stay loaded.
    ObjAnimCount = 1;
    const std::vector<std::uint8_t> one = store();
    ObjAnimCount = 3;
    restore(one);
    // The count must stay at 3, not fall to the saved 1, so that rows 1 and 2 are still within
    // reach when the objects are freed.
    EXPECT_EQ(ObjAnimCount, 3);
    const int used[] = {1, 0, 0};
    int models[3];
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TabObjAnim[i].used, used[i]) << i;
        // The hidden rows keep their model slots. The numbers are copied before the free wipes
        // them.
        models[i] = TabObjAnim[i].modelSlot;
        ASSERT_GE(models[i], 0) << i;
    }
    FreeAllObjAnims();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TabObject3D[models[i]].refCount, 0) << i;
}

} // namespace
