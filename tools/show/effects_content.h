// The show's effect numbers beyond the first thirteen: one row for every
// number the game's code spawns, with a type that fits its role.
#pragma once

#include <vector>

namespace BraskShow {

// Which of the effect models a row draws with.
enum class EffectModel { Flash, Smoke, Spark };

struct ShowEffectRow {
    int number;
    const char* name;
    int type; // 6 particles, 7 2D halo, 9 and 10 glows without an end, 11 halo sphere, 12 and 13 waves
    EffectModel model;
    int opacityStart, opacityEnd;
    double time, sizeStart, sizeEnd;
};

// The S_TYPE of the first thirteen rows: every type once, effect 1 the impact
// decal, 5 the debris particles, 8 a glint that ends, 12 the halo sphere.
inline constexpr int SHOW_FIRST_EFFECT_TYPES[13] = {2, 1, 9, 4, 5, 6, 7, 8, 3, 10, 13, 12, 11};

// Rows 13 to 108, in number order.
const std::vector<ShowEffectRow>& ShowEffectRows();
// The highest effect number plus one.
int ShowEffectCount();

} // namespace BraskShow
