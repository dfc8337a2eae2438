/*
 * Holds the fixed table of the show's later effects and derives from its last row how many effect
 * numbers there are, so the table's order is part of its contract.
 */
#include "tools/show/effects_content.h"

namespace BraskShow {

// The table is a function-local static: it is built on the first call, and later calls return a
// reference to the same vector, which stays valid until static destruction.
const std::vector<ShowEffectRow>& ShowEffectRows() {
    using M = EffectModel;
    // Fields are filled by position, so two neighbouring numbers swapped still compile: row 17
    // reads as type 7, opacity 50 to 0, time 2.0, size 1.0 to 4.0. Keep the numbers ascending and
    // add a higher one at the end. Gaps are allowed, as from 17 to 22, so a row's index is not its
    // effect number.
    static const std::vector<ShowEffectRow> rows = {
        {17, "QUAKE_DUST", 7, M::Smoke, 50, 0, 2.0, 1.0, 4.0},
        {22, "FIREBALL_AURA", 10, M::Flash, 70, 70, 1.0, 2.0, 2.0},
        {24, "SOUL", 8, M::Flash, 90, 90, 1.0, 1.0, 1.0},
        {25, "FLESH", 6, M::Spark, 100, 0, 1.0, 1.0, 1.0},
        {26, "FOOT_SMOKE", 7, M::Smoke, 40, 0, 1.0, 1.0, 2.0},
        {28, "BLOOD_HIT", 1, M::Spark, 100, 0, 0.8, 1.0, 1.5},
        {29, "BLOOD_HIT_B", 1, M::Spark, 100, 0, 0.8, 1.5, 2.0},
        {30, "FIRE", 6, M::Flash, 100, 0, 2.0, 1.0, 2.0},
        {31, "SMALL_FIRE", 6, M::Flash, 100, 0, 1.5, 0.5, 1.0},
        {32, "SOUL_TRACE", 9, M::Flash, 80, 0, 1.0, 1.0, 0.2},
        {33, "SPELL_TRAIL", 8, M::Flash, 80, 0, 0.5, 1.0, 0.5},
        {34, "SPELL_GLOW", 7, M::Flash, 80, 0, 0.5, 1.0, 2.0},
        {35, "FIRE_DEBRIS", 6, M::Spark, 100, 0, 1.5, 1.0, 0.5},
        {36, "EXPLOSION_CORE", 7, M::Flash, 100, 0, 0.6, 2.0, 8.0},
        {37, "EXPLOSION_SMOKE", 7, M::Smoke, 80, 0, 2.0, 2.0, 6.0},
        {38, "EXPLOSION_SPARKS", 6, M::Spark, 100, 0, 1.0, 1.0, 1.0},
        {64, "HIT_A", 7, M::Flash, 100, 0, 0.3, 1.0, 2.0},
        {65, "HIT_B", 7, M::Flash, 100, 0, 0.3, 1.0, 2.0},
        {66, "HIT_C", 7, M::Spark, 100, 0, 0.3, 1.0, 2.0},
        {67, "HIT_D", 7, M::Spark, 100, 0, 0.3, 1.0, 2.0},
        {68, "MUZZLE_A", 8, M::Flash, 100, 0, 0.1, 1.0, 1.5},
        {69, "MUZZLE_B", 8, M::Flash, 100, 0, 0.1, 1.0, 1.5},
        {70, "MUZZLE_C", 8, M::Flash, 100, 0, 0.1, 1.0, 1.5},
        {71, "MUZZLE_D", 8, M::Flash, 100, 0, 0.1, 1.0, 1.5},
        {80, "SPELL_WAVE_A", 12, M::Flash, 70, 0, 1.0, 0.0, 300.0},
        {81, "SPELL_WAVE_B", 13, M::Flash, 70, 0, 1.0, 0.0, 300.0},
        {82, "SPELL2_IMPACT", 7, M::Flash, 100, 0, 0.5, 1.0, 4.0},
        {83, "SPELL2_SMOKE", 7, M::Smoke, 60, 0, 1.0, 1.0, 3.0},
        {87, "SPELL_HALO", 11, M::Flash, 50, 0, 1.0, 0.0, 100.0},
        {89, "SPELL_SPARKS", 6, M::Spark, 100, 0, 0.5, 1.0, 0.5},
        {90, "SPELL2_TRAIL", 7, M::Flash, 90, 0, 0.4, 1.0, 0.2},
        {95, "WING_DUST", 7, M::Smoke, 50, 0, 1.0, 1.0, 2.0},
        {108, "SPELL1_IMPACT", 7, M::Flash, 100, 0, 0.5, 1.0, 3.0},
    };
    return rows;
}

// Reads only the last row, 108, and gives 109, which exceeds the number of rows because gaps count
// too.
int ShowEffectCount() {
    return ShowEffectRows().back().number + 1;
}

} // namespace BraskShow
