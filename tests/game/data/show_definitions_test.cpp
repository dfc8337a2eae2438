// The sample show's definition files as the start-up reads them.
#include <gtest/gtest.h>

#include <set>

#include "game/data/archive_set.h"
#include "game/data/item_defs.h"
#include "game/data/light_templates.h"
#include "game/data/sfx_defs.h"
#include "game/data/weapon_defs.h"
#include "game/view/display_device.h"
#include "slots_fixture.h"
#include "tools/show/definitions_content.h"
#include "tools/show/show_builder.h"

using namespace Zarngen;
using namespace Brask;

class ShowDefinitionsTest : public brask_test::SlotsTest {};

// Follows the definitions through a whole life: load everything, check the links between the
// tables, then free everything and see that no model slot is still held.
TEST_F(ShowDefinitionsTest, EveryDefinitionLoadsInStartUpOrderAndGoesBackAtExit) {
    BraskShow::ShowOptions options;
    options.output = folder.Path();
    BraskShow::BuildShow(options);
    // The definitions come from the GEN archive and their models from the object archive, so both
    // must be open before the first Init call.
    OpenArchive(ArchiveId::Objects, ArchiveRowOf(ArchiveId::Objects).dataPath);
    OpenArchive(ArchiveId::Gens, ArchiveRowOf(ArchiveId::Gens).dataPath);
    RenderStateManager.simultaneousTextures = 2;

    InitAllBullets();
    InitAllSfx();
    InitAllItems();
    // Weapons refer to bullets and items by index, as the checks on B_COLT and CLIP show, so those
    // two tables have to be filled first.
    InitAllWeapons();
    LoadRealTimeLights(LIGHT_TEMPLATES_PATH);

    std::set<int> types;
    for (int i = 0; i < BraskShow::SHOW_EFFECT_TYPES; ++i) {
        const SfxDef& sfx = TabSfxDef[i];
        EXPECT_EQ(sfx.used, 1) << i;
        EXPECT_TRUE(sfx.hasModel) << sfx.name;
        EXPECT_GT(sfx.model.Count(), 0u) << sfx.name;
        types.insert(sfx.type);
        if (sfx.type == 6) {
            EXPECT_GT(sfx.particleCount, 0);
            EXPECT_EQ(sfx.linkedObject, -1);
        }
    }
    // As many different types as effects means that no two effects share a type.
    EXPECT_EQ(types.size(), std::size_t(BraskShow::SHOW_EFFECT_TYPES));
    EXPECT_EQ(*types.begin(), 1);

    EXPECT_GE(TabBulletDef[0].modelSlot, 0);
    EXPECT_GE(TabBulletDef[1].modelSlot, 0);
    EXPECT_EQ(TabBulletDef[2].used, 1);

    const int pistol = 0, rifle = 1;
    ASSERT_EQ(TabWeaponDef[pistol].used, 1);
    ASSERT_EQ(TabWeaponDef[rifle].used, 1);
    // The part is read through the pointer on the next line, so a missing one must stop the test.
    ASSERT_NE(TabWeaponDef[pistol].fire, nullptr);
    EXPECT_EQ(TabWeaponDef[pistol].fire->name, "FIRE");
    EXPECT_NE(TabWeaponDef[pistol].target, nullptr);
    ASSERT_NE(TabWeaponDef[rifle].fire, nullptr);
    EXPECT_EQ(TabWeaponDef[rifle].fire->name, "FIRE1");
    EXPECT_EQ(TabWeaponDef[pistol].bullet, FindBulletDef("B_COLT"));
    EXPECT_EQ(TabWeaponDef[pistol].reloadItem, FindItemDef("CLIP"));
    // A weapon without a clip holds this marker in place of an item index.
    EXPECT_EQ(TabWeaponDef[rifle].reloadItem, NO_RELOAD_ITEM);

    std::set<int> itemTypes;
    // Unused rows are skipped, as their type says nothing; the remaining ones must cover all nine
    // types between them.
    for (const ItemDef& item : TabItemDef)
        if (item.used) itemTypes.insert(item.type);
    EXPECT_EQ(itemTypes, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const ItemDef& camera = TabItemDef[FindItemDef("CAMERA")];
    EXPECT_NE(camera.rotorAxis, nullptr);
    EXPECT_NE(camera.propeller, nullptr);
    EXPECT_EQ(TabItemDef[FindItemDef("DOLL")].skeleton, 1);
    EXPECT_EQ(TabItemDef[30].used, 0); // the filler sections read nothing
    ASSERT_NE(SharedEnvMaterial, nullptr);
    EXPECT_EQ(SharedEnvMaterial->name, "BALL_env");

    int lights = 0;
    for (const RealTimeLightDef& def : TabRealTimeLightDef)
        lights += def.used;
    EXPECT_EQ(lights, 5); // the last one is the cameraman's lamp

    // Every texture was found, none is the checkerboard; "&" and "@" names keep their rules.
    int textures = 0;
    for (Object3DSlot& slot : TabObject3D) {
        // A slot with no references is free and has no textures to check.
        if (slot.refCount == 0) continue;
        for (auto& [name, texture] : slot.textures) {
            ++textures;
            EXPECT_EQ(texture.surface.width, BraskShow::SHOW_TEXTURE_SIZE) << slot.directory << name;
            // The first character of the name selects the treatment: "&" asks for the 16-bit
            // format with alpha, "@" for texture stage 1.
            if (name.front() == '&') {
                EXPECT_TRUE(texture.surface.format.Equals(TextureFormat16Alpha)) << name;
            }
            if (name.front() == '@') {
                EXPECT_EQ(texture.surface.flags & SURFACE_STAGE_MASK, SURFACE_STAGE_1) << name;
            }
        }
    }
    // Makes sure the loop above really saw textures; with none loaded, all its checks would pass
    // unnoticed.
    EXPECT_GT(textures, 10);

    FreeAllBullets();
    FreeAllSfx();
    FreeAllItems();
    FreeAllWeapons();
    FreeRealTimeLights();
    // Each load that took a model slot must have given it back, so a single forgotten release in
    // any of the tables shows up here with its directory.
    for (const Object3DSlot& slot : TabObject3D)
        EXPECT_EQ(slot.refCount, 0) << slot.directory;
}
