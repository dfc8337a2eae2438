/*
 * Produces three independent pieces of the show: the text of the bullet definitions, the mesh of a
 * glass pane and a list of sample names. The definitions come from one constant table walked in
 * order, where a row's position becomes its section number and its flags choose the model, the
 * transparency and the extra physics keys. The functions share no changing state and can be called
 * in any order; the caller passes in the model names and receives the results by value.
 */
#include "tools/show/bullets_content.h"

#include "game/data/gen_writer.h"

namespace BraskShow {

namespace {

// The values of one kind, copied to the keys of its section. Only the ball flag is not written
// itself: it selects the model file and a transparency of 30 instead of 0.
struct BulletRow {
    const char* name;
    int hit;
    double dist;
    double maxDist;
    double speed;
    double col;
    int rebond;
    double lifeTime;
    int physic;
    bool ball; // the ball model, else the slug
};

// Kind order: the game keys its behaviour on the row number.
constexpr BulletRow ROWS[] = {
    {"B_COLT", 10, 700.0, 4000.0, 2500.0, 1.0, 2, 0.0, 0, false},
    {"B_COLT_MATRIX", 10, 0.0, 4000.0, 2500.0, 1.0, 0, 0.0, 0, false},
    {"B_COLT_LIGHT", 8, 0.0, 4000.0, 3000.0, 1.0, 3, 0.0, 0, false},
    {"B_FLECHE", 30, 0.0, 3000.0, 1500.0, 1.0, 0, 7.0, 0, false},
    {"B_FIREGUN", 4, 0.0, 600.0, 800.0, 8.0, 0, 0.0, 0, true},
    {"B_GRENAILLE", 6, 300.0, 1500.0, 2500.0, 1.0, 1, 0.0, 0, false},
    {"B_FIREBALL", 25, 50.0, 4000.0, 1800.0, 6.0, 0, 0.0, 0, true},
    {"B_FIRETORN", 15, 0.0, 2000.0, 1200.0, 10.0, 0, 0.0, 0, true},
    {"B_GRENADE", 50, 0.0, 3000.0, 900.0, 4.0, 4, 0.0, 1, false},
    {"B_FIREGUN_PHYS", 3, 0.0, 400.0, 600.0, 1.0, 0, 0.0, 1, true},
    {"B_FLECHE1", 20, 0.0, 3000.0, 1500.0, 1.0, 0, 2.0, 0, false},
    {"B_SPELL_1", 20, 0.0, 4000.0, 1400.0, 6.0, 0, 0.0, 0, true},
    {"B_SPELL_2", 10, 0.0, 6000.0, 1000.0, 40.0, 0, 0.0, 0, true},
    {"B_SPELL_3", 40, 0.0, 4000.0, 1200.0, 6.0, 0, 0.0, 0, true},
    {"B_SPELL_4", 10, 0.0, 3000.0, 1000.0, 6.0, 0, 0.0, 0, true},
    {"B_SPELL_5", 10, 0.0, 3000.0, 1000.0, 60.0, 0, 0.0, 0, true},
    {"B_SPELL_5B", 10, 0.0, 3000.0, 1000.0, 60.0, 0, 0.0, 0, true},
    {"B_UZI", 6, 0.0, 3000.0, 3000.0, 1.0, 2, 0.0, 0, false},
    {"B_ROCKET", 80, 0.0, 5000.0, 1200.0, 1.0, 0, 0.0, 0, false},
};

} // namespace

std::string BulletsGenText(const std::string& slugModel, const std::string& ballModel) {
    Brask::GenWriter gen;
    gen.Comment("Bullets by kind: rows 0 to 18");
    // Taken from the table, so the count follows when a row is added.
    gen.Key("MAX_BULLET", static_cast<int>(std::size(ROWS)));
    int number = 0;
    for (const BulletRow& row : ROWS) {
        // B_COLT becomes section 0 and B_ROCKET section 18. A row inserted in the middle would
        // shift the number of each later kind, so new kinds belong at the end.
        gen.Section("BULLET", number++)
            .Key("B_NAME", row.name)
            .Key("B_FILENAME", row.ball ? ballModel : slugModel)
            .Key("B_HIT", row.hit)
            .Key("B_DIST", row.dist)
            .Key("B_MAXDIST", row.maxDist)
            .Key("B_SPEED", row.speed)
            .Key("B_COL", row.col)
            .Key("B_REBOND", row.rebond)
            .Key("B_TRANSPARENCY", row.ball ? 30 : 0)
            .Key("B_LIFETIME", row.lifeTime)
            .Key("B_PHYSIC", row.physic);
        // Gravity and mass are written just for the rows with physic 1, here B_GRENADE (8) and
        // B_FIREGUN_PHYS (9).
        if (row.physic == 1) gen.Key("B_GRAVITY", 980.0).Key("B_MASS", 1.0);
    }
    return gen.Text();
}

MeshBuilder BreakableGlass() {
    MeshBuilder glass("CC_PMI1");
    // A thin upright box, 200 wide, 200 high and 10 deep, placed by absolute coordinates. The
    // builder is returned without a call to Finish, so the caller can still add to it.
    glass.Box({-800.0f, -260.0f, -900.0f}, {-600.0f, -60.0f, -890.0f}, glass.Material("MIRROR"), 200.0f);
    return glass;
}

std::vector<std::string> BulletSampleNames() {
    return {"GAMEOV",
            "Fx/EXPLO_WHOSH_1_GLOB_1",
            "weapons/EXPLO_BOOM_06_GLOB_1",
            "weapons/ARME_SIFFLET_01_BALLE_1",
            "weapons/ARME_SIFFLET_02_BALLE_1",
            "weapons/ARME_SIFFLET_03_BALLE_1",
            "weapons/ARME_SIFFLET_04_BALLE_1",
            "weapons/ARME_SIFFLET_05_BALLE_1",
            "weapons/GRENADE_REBON_0_ARMDAV_1",
            "weapons/vyra/SORT3_REB_1_VYRA_1",
            "weapons/ponce/IMP_MEULGORE_4_GENE_1",
            "weapons/ponce/PONCE_DECOUP_9_ARMDAV_1",
            "weapons/ponce/PONCE_DECOUP_10_ARMDAV_1",
            "ImpactsBody/ARME_IMPVIA_01_BALLE_1",
            "ImpactsBody/ARME_IMPVIA_02_BALLE_1",
            "ImpactsBody/ARME_IMPVIA_1_TRANCHOIR_1",
            "ImpactsBody/ARME_IMPVIA_2_TRANCHOIR_1",
            "ImpactsBody/ARME_EFGOR_01_FLECH_1",
            "ImpactsBody/ARME_IMPVIA_01_FLECH_1",
            "ImpactsBody/ARME_IMPVIA_02_FLECH_1",
            "ImpactsBody/ARME_IMPVIA_03_FLECH_1"};
}

} // namespace BraskShow
