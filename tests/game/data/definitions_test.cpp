// The definition tables read from their GEN files: limits, defaults, models
// and their material modes, the weapon points, the item types, the light
// templates and the releases.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "game/combat/bullets.h"
#include "game/combat/dropped_items.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/archive_set.h"
#include "game/data/gen_writer.h"
#include "game/data/item_defs.h"
#include "game/data/light_templates.h"
#include "game/data/sfx_defs.h"
#include "game/data/weapon_defs.h"
#include "slots_fixture.h"

using namespace Zarngen;
using namespace Brask;
using brask_test::ArchiveFile;

namespace {

std::string FatalMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<none>";
}

// A model of one mesh node "BODY" with the given extra nodes below it (name, parent).
std::string ModelBytes(const std::vector<std::pair<std::string, std::string>>& extra = {},
                       const std::vector<std::string>& materials = {}) {
    // Starts from a box whose only mesh node is "BODY", so an extra node can name that one, or
    // another extra node, as its parent.
    CSceneDb scene = brask_test::BoxScene("BOXMESH", "MAT", "SKIN.TGA", {"BODY"});
    for (const auto& [name, parent] : extra)
        scene.nodes[name] = brask_test::NodeOf(name, parent);
    // Each extra material is a copy of "MAT" that differs in name alone. The name is written both
    // as the key and inside the material.
    for (const std::string& name : materials) {
        DbMaterial m = scene.materials["MAT"];
        m.names[0] = name;
        scene.materials[name] = m;
    }
    return brask_test::SceneBytes(scene);
}

// Empties the global tables that these tests fill. The releases run first, and then the fields
// that would otherwise carry over are cleared by hand: a leftover name could be found by a lookup,
// and linkedObject survives a load unless the effect has type 6.
void ClearTables() {
    FreeAllSfx();
    FreeAllBullets();
    FreeAllItems();
    FreeAllWeapons();
    FreeRealTimeLights();
    for (SfxDef& d : TabSfxDef) {
        d.name.clear();
        d.linkedObject = 0;
        d.type = 0;
    }
    for (BulletDef& d : TabBulletDef)
        d.name.clear();
    for (ItemDef& d : TabItemDef)
        d.name.clear();
    for (WeaponDef& d : TabWeaponDef)
        d.name.clear();
}

} // namespace

// Clears the definition tables around each test and supplies the GEN files and models through
// archives. Open has to come before the Init functions, which read what it provides.
class DefinitionsTest : public brask_test::SlotsTest {
  protected:
    void SetUp() override {
        SlotsTest::SetUp();
        ClearTables();
    }
    void TearDown() override {
        ClearTables();
        SlotsTest::TearDown();
    }
    // The GEN archive with the files, the objects archive with the models.
    void Open(const std::vector<ArchiveFile>& gens, const std::vector<ArchiveFile>& objects = {}) {
        brask_test::WriteArchive(folder, "Datas/Gens.gtz", gens);
        OpenArchive(ArchiveId::Gens, "Datas/Gens.gtz");
        OpenObjects(objects);
    }
    // Takes the first material in the table's own order and needs at least one to exist. The plain
    // box model has the single material "MAT".
    const Material& FirstMaterial(int slot) { return TabObject3D[slot].materials.begin()->second; }
};

// Runs each reader with a file that holds only its count key. No section follows, so the count
// alone decides between a normal end and the fatal error.
TEST_F(DefinitionsTest, EachFileAcceptsItsLastCountAndStopsBeyondIt) {
    struct Case {
        const char* file;
        const char* key;
        int accepted, refused;
        std::function<void()> init;
        const char* message;
    } cases[] = {
        {"SFX.GEN", "MAX_SFX", 119, 120, InitAllSfx, "(InitAllSfx) MAX_INIT_SFX REACH!!!"},
        {"BULLETS.GEN", "MAX_BULLET", 29, 30, InitAllBullets, "(InitAllBullets) MAX_INIT_BULLET REACH!!!"},
        {"WEAPONS.GEN", "MAX_WEAPON", 40, 41, InitAllWeapons, "(InitAllWeapons) MAX_INIT_WEAPON REACH!!!"},
        {"ITEMS.GEN", "MAX_ITEMS", 129, 130, InitAllItems, "(InitAllItems) MAX_INIT_ITEMS REACH!!!"},
    };
    for (const Case& c : cases) {
        for (int count : {c.accepted, c.refused}) {
            // Closes the archive of the previous round before Open writes a new one to the same
            // path.
            CloseAllArchives();
            Open({{std::string("DATAS/GENs/") + c.file, GenWriter().Key(c.key, count).Text()}});
            const std::string result = FatalMessage(c.init);
            EXPECT_EQ(result, count == c.accepted ? "<none>" : c.message) << c.file << " " << count;
        }
    }
}

TEST_F(DefinitionsTest, EffectsReadTheirKeysModelsAndEmitters) {
    // The three planted values below are each checked after the load, to tell what the reader
    // resets from what it leaves.
    TabSfx[7].kind = 3;             // emitters are cleared first
    TabSfxDef[4].linkedObject = 55; // a type other than 6 keeps it
    TabSfxDef[1].used = 1;          // a section without a name clears it
    GenWriter gen;
    gen.Key("MAX_SFX", 5);
    // The percentages are stored inverted, as 1 minus the value divided by 100. The 40 letters of
    // the frame name exceed its field on purpose.
    gen.Section("SFX", 0)
        .Key("S_NAME", "FLASH")
        .Key("S_FILE", "DATAS/OBJECTS/SFX/FLASH")
        .Key("S_OPACITYSTART", 100)
        .Key("S_OPACITYEND", 25)
        .Key("S_TYPE", 1)
        .Key("S_TIME", 0.5)
        .Key("S_SIZESTART", 2.0)
        .Key("S_SIZEEND", 4.0)
        .Key("P_FRAMENAME", std::string(40, 'F'));
    gen.Section("SFX", 1).Key("S_FILE", "DATAS/OBJECTS/SFX/FLASH");
    gen.Section("SFX", 2).Key("S_NAME", "GHOST").Key("S_FILE", "DATAS/OBJECTS/SFX/FLASH").Key("S_TYPE", 2);
    gen.Section("SFX", 3)
        .Key("S_NAME", "SPARKS")
        .Key("S_TYPE", 6)
        .Key("P_FLAGROT", 3)
        .Key("P_EMITTERSIZE_Y", 7.5)
        .Key("P_NBPARTICLES", 40)
        .Key("P_SPEED_Z", -2.0)
        .Key("P_RATE", 10.0)
        .Key("P_LIFE", 1.5)
        .Key("P_MULTIME", 0.0)
        .Key("P_VISCOSITY", 0.25)
        .Key("P_GRAVITY_Y", 9.8);
    // Names a model that does not exist, and a type that is not 6.
    gen.Section("SFX", 4).Key("S_NAME", "LOST").Key("S_FILE", "DATAS/OBJECTS/SFX/NOWHERE").Key("S_TYPE", 3);
    Open({{"DATAS/GENs/SFX.GEN", gen.Text()}},
         {{"DATAS/OBJECTS/SFX/FLASH.DB", ModelBytes({{"GLOW", "BODY"}})},
          {"DATAS/OBJECTS/SFX/SKIN.TGA", brask_test::TgaOf(8, 8, PF_R5G5B5, 0)}});
    InitAllSfx();

    EXPECT_EQ(TabSfx[7].kind, 0);
    const SfxDef& flash = TabSfxDef[0];
    EXPECT_EQ(flash.used, 1);
    EXPECT_EQ(flash.name, "FLASH");
    // The extension was missing in the GEN file and has been added.
    EXPECT_EQ(flash.file, "DATAS/OBJECTS/SFX/FLASH.DB");
    EXPECT_EQ(flash.frameName, std::string(31, 'F')); // names are cut to their field
    EXPECT_FLOAT_EQ(flash.opacityStart, 0.0f);
    // 1 - 25 / 100 gives 0.75; in the same way the starting value of 100 becomes 0.
    EXPECT_FLOAT_EQ(flash.opacityEnd, 0.75f);
    EXPECT_FLOAT_EQ(flash.time, 0.5f);
    EXPECT_FLOAT_EQ(flash.sizeEnd, 4.0f);
    // The material's alpha is in turn 1 minus opacityStart: 0 gives an opaque 1 here, and the 1 of
    // "GHOST" gives 0.
    EXPECT_EQ(FirstMaterial(flash.modelSlot).diffuse.a, 1.0f); // opaque
    EXPECT_EQ(FirstMaterial(flash.modelSlot).flags & MF_KEEP_VERTEX_COLOURS, MF_KEEP_VERTEX_COLOURS);
    EXPECT_EQ(flash.model.Count(), 2u); // BODY and the GLOW below it
    EXPECT_NE(FindSubObject(flash.model, "GLOW"), nullptr);

    EXPECT_EQ(TabSfxDef[1].used, 0);
    const SfxDef& ghost = TabSfxDef[2];
    // An absent key reads as 0 percent, and 1 - 0 / 100 is 1.
    EXPECT_FLOAT_EQ(ghost.opacityStart, 1.0f); // absent: transparent
    EXPECT_EQ(FirstMaterial(ghost.modelSlot).diffuse.a, 0.0f);
    // Both effects use the same file, but the alpha is written into the materials of the slot.
    // Sharing it would let the second effect change the look of the first.
    EXPECT_EQ(TabObject3D[ghost.modelSlot].refCount, 1); // a slot of its own

    const SfxDef& sparks = TabSfxDef[3];
    // An effect without a model has slot 0 and not -1, so the slot number alone does not tell
    // whether a model was loaded.
    EXPECT_EQ(sparks.modelSlot, 0);
    EXPECT_EQ(sparks.rotationFlags, 3);
    EXPECT_FLOAT_EQ(sparks.emitterSize.y, 7.5f);
    EXPECT_EQ(sparks.particleCount, 40);
    EXPECT_FLOAT_EQ(sparks.speed.z, -2.0f);
    EXPECT_FLOAT_EQ(sparks.life, 1.5f);
    // A multiplier of 0 in the file is replaced by 1.
    EXPECT_FLOAT_EQ(sparks.timeMultiplier, 1.0f);
    EXPECT_FLOAT_EQ(sparks.viscosity, 0.25f);
    EXPECT_FLOAT_EQ(sparks.gravity.y, 9.8f);
    // Type 6 sets the link to -1 when the file gives none, whereas the record below, of type 3,
    // keeps its planted 55.
    EXPECT_EQ(sparks.linkedObject, -1);

    const SfxDef& lost = TabSfxDef[4];
    EXPECT_EQ(lost.used, 1);
    EXPECT_EQ(lost.modelSlot, 0);
    EXPECT_EQ(lost.linkedObject, 55);

    // The release gives the slots back and kills the emitters; slot 0 of the
    // records without a model is not theirs.
    const int flashSlot = flash.modelSlot, ghostSlot = ghost.modelSlot;
    // Adds a reference that belongs to no effect, so that a release too many on slot 0 shows up in
    // the count.
    TabObject3D[0].refCount += 1;
    const int slotZeroRefs = TabObject3D[0].refCount;
    TabSfx[9].kind = 6;
    FreeAllSfx();
    EXPECT_EQ(TabObject3D[ghostSlot].refCount, 0);
    // "SPARKS" and "LOST" both say slot 0 without owning it. If "FLASH" sits there, exactly one
    // reference goes; otherwise the count must not move.
    EXPECT_EQ(TabObject3D[0].refCount, slotZeroRefs - (flashSlot == 0 ? 1 : 0));
    EXPECT_EQ(TabSfx[9].kind, 0);
    // The variable refers to the record in the table, so it shows the state after the release. The
    // slot numbers were copied beforehand for the same reason.
    EXPECT_EQ(flash.used, 0);
    EXPECT_EQ(flash.model.Count(), 0u);
}

TEST_F(DefinitionsTest, AMissingEffectsFileChangesNothing) {
    TabSfxDef[0].used = 1;
    // The archive opens but has no SFX.GEN in it. The planted mark must survive, which means that
    // nothing is cleared before the file has been found.
    Open({});
    InitAllSfx();
    EXPECT_EQ(TabSfxDef[0].used, 1);
    // Takes the mark back, since no effect was loaded into this record and the release in TearDown
    // should not meet it as used.
    TabSfxDef[0].used = 0;
}

TEST_F(DefinitionsTest, BulletsTakeAdditiveOrFadingModelsAndTheirPhysics) {
    GenWriter gen;
    gen.Key("MAX_BULLET", 3);
    // Transparency 0 asks for the additive mode and the 50 of the next bullet for the fading one.
    // Both name the same model file.
    gen.Section("BULLET", 0)
        .Key("B_NAME", "plasma")
        .Key("B_FILENAME", "DATAS/OBJECTS/BULLETS/BALL")
        .Key("B_TRANSPARENCY", 0)
        .Key("B_SPEED", 900.0)
        .Key("B_HIT", 12)
        .Key("B_PHYSIC", 1)
        .Key("B_GRAVITY", 4.5)
        .Key("B_MASS", 2.0);
    // Gives a gravity without B_PHYSIC, to show that the value is then ignored.
    gen.Section("BULLET", 1)
        .Key("B_NAME", "GLOW")
        .Key("B_FILENAME", "DATAS/OBJECTS/BULLETS/BALL")
        .Key("B_TRANSPARENCY", 50)
        .Key("B_GRAVITY", 4.5);
    gen.Section("BULLET", 2).Key("B_NAME", "DART").Key("B_LIFETIME", 3.0);
    Open({{"DATAS/GENs/BULLETS.GEN", gen.Text()}},
         {{"DATAS/OBJECTS/BULLETS/BALL.DB", ModelBytes({{"TAIL", "BODY"}})}});
    InitAllBullets();

    const BulletDef& plasma = TabBulletDef[0];
    // The name is stored in upper case, whatever the file says.
    EXPECT_EQ(plasma.name, "PLASMA");
    EXPECT_EQ(plasma.hit, 12);
    EXPECT_FLOAT_EQ(plasma.speed, 900.0f);
    EXPECT_EQ(plasma.physics, 1);
    EXPECT_FLOAT_EQ(plasma.gravity.y, 4.5f);
    EXPECT_FLOAT_EQ(plasma.mass, 2.0f);
    const Material& additive = FirstMaterial(plasma.modelSlot);
    // The mask picks out three bits. The additive bullet has 0x2000 and 0x0002 but not 0x8000,
    // while the fading one below has all three.
    EXPECT_EQ(additive.flags & 0xA002u, 0x2002u);
    // The value is 1 - 0 / 100 here, and 1 - 50 / 100 = 0.5 for "GLOW".
    EXPECT_FLOAT_EQ(TabObject3D[plasma.modelSlot].transparency, 1.0f);
    EXPECT_EQ(plasma.model.Count(), 2u);

    const BulletDef& glow = TabBulletDef[1];
    // The mode is written into the materials, so two bullets with one file still need separate
    // slots.
    EXPECT_NE(glow.modelSlot, plasma.modelSlot);
    EXPECT_EQ(FirstMaterial(glow.modelSlot).flags & 0xA002u, 0xA002u);
    EXPECT_FLOAT_EQ(FirstMaterial(glow.modelSlot).diffuse.a, 0.5f);
    EXPECT_FLOAT_EQ(TabObject3D[glow.modelSlot].transparency, 0.5f);
    EXPECT_FLOAT_EQ(glow.gravity.y, 0.0f); // no physics: gravity not read

    EXPECT_EQ(TabBulletDef[2].used, 1);
    // A bullet without a file is still in use, and its slot is -1, unlike an effect without a
    // model, which has 0.
    EXPECT_EQ(TabBulletDef[2].modelSlot, -1);
    EXPECT_FLOAT_EQ(TabBulletDef[2].lifeTime, 3.0f);

    EXPECT_EQ(FindBulletDef("GLOW"), 1);
    // The lookup compares exactly. Stored names are in upper case, so a lower-case text never
    // matches them, and neither does the beginning of a name.
    EXPECT_EQ(FindBulletDef("glow"), -1);
    EXPECT_EQ(FindBulletDef("GLO"), -1);

    TabBullet[42].state = 1;
    FreeAllBullets();
    EXPECT_EQ(TabBullet[42].state, 0);
    EXPECT_EQ(TabObject3D[0].refCount + TabObject3D[1].refCount, 0);
}

TEST_F(DefinitionsTest, WeaponsFindTheirPointsBulletAndReloadItem) {
    GenWriter bullets;
    bullets.Key("MAX_BULLET", 2).Section("BULLET", 0).Key("B_NAME", "SLUG");
    bullets.Section("BULLET", 1).Key("B_NAME", "SHELL");
    GenWriter items;
    items.Key("MAX_ITEMS", 1)
        .Section("ITEM", 0)
        .Key("I_NAME", "AMMO")
        .Key("I_TYPE", "RELOAD")
        .Key("I_FILENAME", "DATAS/OBJECTS/GUN");
    GenWriter weapons;
    weapons.Key("MAX_WEAPON", 5);
    // This model has both "FIRE" and "FIRE1", while the next has only the numbered points, so the
    // two together show which name is preferred.
    weapons.Section("WEAPON", 0)
        .Key("W_NAME", "PISTOL")
        .Key("W_WEAPON", "DATAS/OBJECTS/GUN")
        .Key("W_BULLET", "SHELL")
        .Key("W_RELOAD", "AMMO")
        .Key("W_MAXAMMO", 12)
        .Key("W_MAGIC", 2.5)
        .Key("W_NUMSFX", 4);
    weapons.Section("WEAPON", 1)
        .Key("W_NAME", "RIFLE")
        .Key("W_WEAPON", "DATAS/OBJECTS/RIFLE")
        .Key("W_BULLET", "NONE")
        .Key("W_RELOAD", "NONE");
    weapons.Section("WEAPON", 2).Key("W_NAME", "BARE").Key("W_WEAPON", "DATAS/OBJECTS/BARE");
    weapons.Section("WEAPON", 3)
        .Key("W_NAME", "GONE")
        .Key("W_WEAPON", "DATAS/OBJECTS/NOWHERE")
        .Key("W_BULLET", "SHELL");
    // Written by hand because the missing blank after the colon of W_NAME is the point of the
    // case.
    std::string text = weapons.Text() + "WEAPON_4 :\r\nW_NAME :TIGHT\r\nW_WEAPON : DATAS/OBJECTS/BARE\r\n";
    Open({{"DATAS/GENs/BULLETS.GEN", bullets.Text()},
          {"DATAS/GENs/ITEMS.GEN", items.Text()},
          {"DATAS/GENs/WEAPONS.GEN", text}},
         {{"DATAS/OBJECTS/GUN.DB",
           ModelBytes({{"FIRE", "BODY"}, {"FIRE1", "BODY"}, {"TARGET1", "BODY"}, {"SFX_B", "FIRE"}})},
          {"DATAS/OBJECTS/RIFLE.DB", ModelBytes({{"FIRE1", "BODY"}, {"FIRE2", "BODY"}, {"TARGET2", "BODY"}})},
          {"DATAS/OBJECTS/BARE.DB", ModelBytes()}});
    InitAllBullets();
    InitAllItems();
    // Has to run after the bullets and items: W_BULLET and W_RELOAD are turned into indices by
    // looking their names up in those two tables.
    InitAllWeapons();

    const WeaponDef& pistol = TabWeaponDef[0];
    EXPECT_EQ(pistol.used, 1);
    EXPECT_EQ(pistol.bullet, 1);
    EXPECT_EQ(pistol.reloadItem, 0);
    EXPECT_EQ(pistol.maxAmmo, 12);
    EXPECT_FLOAT_EQ(pistol.magic, 2.5f);
    EXPECT_EQ(pistol.sfxNumber, 4);
    EXPECT_EQ(pistol.file, "DATAS/OBJECTS/GUN.DB");
    ASSERT_NE(pistol.fire, nullptr);
    // "FIRE" wins over "FIRE1" when the model has both.
    EXPECT_EQ(pistol.fire->name, "FIRE");
    ASSERT_NE(pistol.target, nullptr);
    EXPECT_EQ(pistol.target->name, "TARGET1");
    // "SFX_B" hangs below "FIRE" and not directly below "BODY", so the search goes deeper than one
    // level.
    ASSERT_NE(pistol.sfxB, nullptr);
    EXPECT_EQ(pistol.sfxB->name, "SFX_B");
    EXPECT_EQ(pistol.fire2, nullptr);
    EXPECT_EQ(pistol.sfxA, nullptr);

    const WeaponDef& rifle = TabWeaponDef[1];
    ASSERT_NE(rifle.fire, nullptr);
    // Without a "FIRE" node, "FIRE1" takes its place, and "FIRE2" still fills the second point.
    EXPECT_EQ(rifle.fire->name, "FIRE1");
    EXPECT_EQ(rifle.fire2->name, "FIRE2");
    EXPECT_EQ(rifle.target2->name, "TARGET2");
    EXPECT_EQ(rifle.target, nullptr);
    // "NONE" gives bullet 0, the same index as "SLUG", so an unknown bullet cannot be told from
    // the first one. The reload item has a separate value for none.
    EXPECT_EQ(rifle.bullet, 0);
    EXPECT_EQ(rifle.reloadItem, NO_RELOAD_ITEM);

    EXPECT_EQ(TabWeaponDef[2].fire, nullptr);
    EXPECT_EQ(TabWeaponDef[2].bullet, 0);
    EXPECT_EQ(TabWeaponDef[2].reloadItem, NO_RELOAD_ITEM);

    const WeaponDef& gone = TabWeaponDef[3];
    // The missing model leaves the record unused, yet its name and bullet remain filled in, so a
    // reader of the table must look at the used mark first.
    EXPECT_EQ(gone.used, 0);
    EXPECT_EQ(gone.name, "GONE");
    EXPECT_EQ(gone.bullet, 1);

    // A weapon counts as used even with an empty name.
    EXPECT_EQ(TabWeaponDef[4].used, 1);
    EXPECT_EQ(TabWeaponDef[4].name, ""); // "W_NAME :TIGHT" reads as absent

    // A weapon held in a hand comes back under the root on release.
    CTransform hand;
    // The hand is a local object. The release must move the model away from it, or the model would
    // keep a parent that ends with this test.
    TabWeaponDef[0].model.SetParent(hand, true);
    TabWeaponDef[0].attached = 1;
    FreeAllWeapons();
    EXPECT_EQ(TabWeaponDef[0].attached, 0);
    EXPECT_EQ(TabWeaponDef[0].model.parent, RootTransform);
    EXPECT_EQ(TabWeaponDef[0].fire, nullptr);
}

TEST_F(DefinitionsTest, ItemsTakeDefaultsTypesAndTheirModelModes) {
    GenWriter gen;
    gen.Key("MAX_ITEMS", 8);
    const char* const model = "DATAS/OBJECTS/ITEMS/THING";
    // Gives only name, type and model, so every other field shows its default.
    gen.Section("ITEM", 0).Key("I_NAME", "medkit").Key("I_TYPE", "MEDIKIT").Key("I_FILENAME", model);
    // Gives values that differ from the defaults, among them a quantity of 0.
    gen.Section("ITEM", 1)
        .Key("I_NAME", "AMMO")
        .Key("I_TYPE", "RELOAD")
        .Key("I_FILENAME", model)
        .Key("I_QUANTITY", 0)
        .Key("I_TXTINVENT", 1200)
        .Key("I_LIFETIME", 3.0)
        .Key("I_SIZEININVENT", 2.5)
        .Key("I_ANGLEINVENT", 90)
        .Key("I_TRANSPARENCY", 40);
    // The type is unknown but the model exists; the two items after it have known types and no
    // usable model.
    gen.Section("ITEM", 2).Key("I_NAME", "ODD").Key("I_TYPE", "GADGET").Key("I_FILENAME", model);
    gen.Section("ITEM", 3).Key("I_NAME", "NOFILE").Key("I_TYPE", "DUMMY");
    gen.Section("ITEM", 4).Key("I_NAME", "LOST").Key("I_TYPE", "BOOK").Key("I_FILENAME", "DATAS/NOWHERE");
    gen.Section("ITEM", 5)
        .Key("I_NAME", "CAM")
        .Key("I_TYPE", "CAMERA")
        .Key("I_FILENAME", "DATAS/OBJECTS/ITEMS/CAM");
    gen.Section("ITEM", 6).Key("I_NAME", "BLOB").Key("I_TYPE", "SHADOW").Key("I_FILENAME", model);
    gen.Section("ITEM", 7).Key("I_NAME", "GUN").Key("I_TYPE", "WEAPON").Key("I_FILENAME", model);
    Open({{"DATAS/GENs/ITEMS.GEN", gen.Text()}},
         {{"DATAS/OBJECTS/ITEMS/THING.DB", ModelBytes()},
          {"DATAS/OBJECTS/ITEMS/CAM.DB",
           ModelBytes({{"1: axe rotore - 1", "BODY"}, {"2: h\xE9lice - 2", "1: axe rotore - 1"}})}});
    InitAllItems();

    const ItemDef& medkit = TabItemDef[0];
    EXPECT_EQ(medkit.used, 1);
    EXPECT_EQ(medkit.name, "MEDKIT");
    EXPECT_EQ(medkit.type, I_TYPE_MEDIKIT);
    EXPECT_EQ(medkit.quantity, 1);
    EXPECT_EQ(medkit.textId, -1);
    EXPECT_FLOAT_EQ(medkit.lifeTime, 15.0f);
    EXPECT_FLOAT_EQ(medkit.size, 1.0f);
    EXPECT_EQ(FirstMaterial(medkit.modelSlot).flags & (MF_CLAMP | MF_ADDITIVE), MF_CLAMP);

    const ItemDef& ammo = TabItemDef[1];
    // A written 0 is kept. Only an absent key gives the default of 1.
    EXPECT_EQ(ammo.quantity, 0);
    EXPECT_EQ(ammo.textId, 1200);
    EXPECT_FLOAT_EQ(ammo.lifeTime, 3.0f);
    EXPECT_FLOAT_EQ(ammo.size, 2.5f);
    EXPECT_EQ(ammo.angle, 90);
    // Here the percentage is used directly, 40 / 100 = 0.4, and not inverted as for effects and
    // bullets.
    EXPECT_FLOAT_EQ(FirstMaterial(ammo.modelSlot).diffuse.a, 0.4f);
    EXPECT_EQ(FirstMaterial(ammo.modelSlot).flags & MF_FADED_OUT, MF_FADED_OUT);

    EXPECT_EQ(TabItemDef[2].type, I_TYPE_UNKNOWN);
    // An unknown type does not stop the item from loading, but a missing or unnamed model does, as
    // the next two records show.
    EXPECT_EQ(TabItemDef[2].used, 1);
    EXPECT_EQ(TabItemDef[3].used, 0);
    EXPECT_EQ(TabItemDef[4].used, 0);
    // The type is filled in although the model was not found and the item is unused.
    EXPECT_EQ(TabItemDef[4].type, I_TYPE_BOOK);

    const ItemDef& cam = TabItemDef[5];
    ASSERT_NE(cam.rotorAxis, nullptr);
    EXPECT_EQ(cam.rotorAxis->name, "1: axe rotore - 1");
    ASSERT_NE(cam.propeller, nullptr);
    // The name contains the single byte E9, which has to match the model's node byte for byte.
    // This node hangs below the axis node.
    EXPECT_EQ(cam.propeller->name, "2: h\xE9lice - 2");
    EXPECT_EQ(medkit.rotorAxis, nullptr);

    const Material& shadow = FirstMaterial(TabItemDef[6].modelSlot);
    // A shadow multiplies, with its own alpha limit and half alpha, although its section gives no
    // I_TRANSPARENCY.
    EXPECT_EQ(shadow.flags & (MF_CLAMP | MF_MULTIPLY), MF_CLAMP | MF_MULTIPLY);
    EXPECT_EQ(shadow.alphaRef, 125);
    EXPECT_FLOAT_EQ(shadow.diffuse.a, 0.5f);

    CQuaternion turned;
    TabItemDef[7].meshes.GetRotation(turned, *RootTransform);
    // A quaternion holds the sine of half the angle, so sin(pi/8), about 0.383, means a turn of 45
    // degrees about x. Weapon items get it on meshes and bones alike, while the medkit stays
    // unturned.
    EXPECT_NEAR(turned.x, std::sin(M_PI / 8), 1e-6);
    TabItemDef[7].bones.GetRotation(turned, *RootTransform);
    EXPECT_NEAR(turned.x, std::sin(M_PI / 8), 1e-6);
    medkit.meshes.GetRotation(turned, *RootTransform);
    EXPECT_FLOAT_EQ(turned.w, 1.0f);

    EXPECT_EQ(FindItemDef("AMMO"), 1);
    EXPECT_EQ(FindItemDef("ammo"), -1);
    // This file has eight items, so there is no item 115 to take the shared material from.
    EXPECT_EQ(SharedEnvMaterial, nullptr);

    TabItems[3].state = 1;
    FreeAllItems();
    EXPECT_EQ(TabItems[3].state, 0);
    EXPECT_EQ(TabItemDef[5].propeller, nullptr);
}

TEST_F(DefinitionsTest, ItemTypesMatchTheirUpperCasedText) {
    // The lookup rewrites its argument in upper case even when nothing matches, so text and result
    // are both checked. "PAGES" fails because the whole word has to match.
    struct Case {
        const char* text;
        const char* upper;
        int type;
    } cases[] = {
        {"WEAPON", "WEAPON", 1},   {"spell", "SPELL", 2}, {"Reload", "RELOAD", 3},
        {"CAMERA", "CAMERA", 4},   {"DUMMY", "DUMMY", 5}, {"SHADOW", "SHADOW", 6},
        {"MEDIKIT", "MEDIKIT", 7}, {"BOOK", "BOOK", 8},   {"PAGE", "PAGE", 9},
        {"PAGES", "PAGES", -1},    {"", "", -1},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(FindItemType(text), c.type) << c.text;
        EXPECT_EQ(text, c.upper);
    }
}

TEST_F(DefinitionsTest, TheSharedEnvironmentMaterialIsItem115sFirstEnvInNameOrder) {
    GenWriter gen;
    // The count must be 116 for index 115 to be reached. The sections before it are absent, which
    // the reader accepts.
    gen.Key("MAX_ITEMS", 116);
    gen.Section("ITEM", 115)
        .Key("I_NAME", "MIRRORBALL")
        .Key("I_TYPE", "DUMMY")
        .Key("I_FILENAME", "DATAS/OBJECTS/BALL");
    Open({{"DATAS/GENs/ITEMS.GEN", gen.Text()}},
         {{"DATAS/OBJECTS/BALL.DB", ModelBytes({}, {"z_env", "b_env_2", "a_plain", "c_env"})}});
    InitAllItems();
    ASSERT_NE(SharedEnvMaterial, nullptr);
    // In name order "a_plain" comes before "b_env_2" but has no "_env" in it. The match may lie
    // inside the name, since "b_env_2" does not end with it.
    EXPECT_EQ(SharedEnvMaterial->name, "b_env_2");
}

TEST_F(DefinitionsTest, LightTemplatesTakeTheFirst25LightsAndResetTheRealTimeLights) {
    CSceneDb lights;
    // Makes two lights more than the table can take, so "L25" and "L26" must be dropped.
    for (int i = 0; i < 27; ++i) {
        DbLight light;
        // The leading zero keeps the order of the names equal to the order of the numbers; without
        // it "L10" would come before "L2".
        light.name = "L" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        lights.lights[light.name] = light;
    }
    TabRealTimeLight[5] = RealTimeLight{};
    // Marks a light as active, owned and attached, so that the reset done by the load can be seen
    // in all three fields.
    TabRealTimeLight[5].state = 1;
    TabRealTimeLight[5].owner = 3;
    TabRealTimeLight[5].attachMode = 2;
    Open({}, {{LIGHT_TEMPLATES_PATH, brask_test::SceneBytes(lights)}});
    // Clears the last record first, so that a mark found there afterwards comes from this load.
    TabRealTimeLightDef[24].used = 0;
    LoadRealTimeLights(LIGHT_TEMPLATES_PATH);
    int used = 0;
    // Adds up the marks, which gives the number of templates because each is 0 or 1.
    for (const RealTimeLightDef& def : TabRealTimeLightDef)
        used += def.used;
    EXPECT_EQ(used, 25);
    EXPECT_EQ(TabRealTimeLightDef[0].light.name, "L00");
    EXPECT_EQ(TabRealTimeLightDef[24].light.name, "L24");
    EXPECT_EQ(TabRealTimeLight[5].state, 0);
    EXPECT_EQ(TabRealTimeLight[5].owner, -1);
    EXPECT_EQ(TabRealTimeLight[5].attachMode, 0);

    // Activates the light again: a load that finds no file must not reset the lights, whereas the
    // release below does.
    TabRealTimeLight[5].state = 1;
    LoadRealTimeLights("DATAS/OBJECTS/LIGHTS/NONE.DB"); // missing: nothing changes
    EXPECT_EQ(TabRealTimeLightDef[0].used, 1);
    EXPECT_EQ(TabRealTimeLight[5].state, 1);

    FreeRealTimeLights();
    EXPECT_EQ(TabRealTimeLightDef[0].used, 0);
    EXPECT_EQ(TabRealTimeLight[5].state, 0);
}
