#include "tools/show/movement_course.h"

namespace BraskShow {

namespace {

constexpr float TILE = 200.0f;

} // namespace

std::vector<MeshBuilder> BuildMovementCourse() {
    std::vector<MeshBuilder> meshes;

    // Five steps of 12 up toward -x, each 40 deep, the top one 60 deep.
    MeshBuilder& stair = meshes.emplace_back("AA_STR1");
    const int stone = stair.Material("STAGE");
    for (int k = 1; k <= 5; ++k) {
        const float x1 = -1900.0f - 40.0f * static_cast<float>(k - 1);
        const float x0 = k == 5 ? x1 - 60.0f : x1 - 40.0f;
        stair.Box({x0, -COURSE_STEP_HEIGHT * static_cast<float>(k), -2250.0f}, {x1, 0.0f, -2130.0f}, stone,
                  TILE);
    }

    // A ramp rising 60 over 200 toward -x, with its high end closed.
    MeshBuilder& ramp = meshes.emplace_back("AA_RMP1");
    const int wood = ramp.Material("STAGE");
    ramp.PlanarQuad({{-1900.0f, 0.0f, -2050.0f},
                     {-1900.0f, 0.0f, -1950.0f},
                     {-2100.0f, -60.0f, -1950.0f},
                     {-2100.0f, -60.0f, -2050.0f}},
                    {0.28734788f, -0.95782629f, 0.0f}, wood, TILE);
    ramp.Box({-2160.0f, -60.0f, -2050.0f}, {-2100.0f, 0.0f, -1950.0f}, wood, TILE);

    // A wall whose face leans back by 30 degrees from the floor to 200 up.
    MeshBuilder& leaning = meshes.emplace_back("AA_WLS1");
    const int metal = leaning.Material("METAL");
    leaning.PlanarQuad({{-2100.0f, 0.0f, -1820.0f},
                        {-1900.0f, 0.0f, -1820.0f},
                        {-1900.0f, -200.0f, -1705.0f},
                        {-2100.0f, -200.0f, -1705.0f}},
                       {0.0f, -0.5f, -0.8660254f}, metal, TILE);

    // A ledge 60 up, one-sided: stood on from above, passed from below.
    MeshBuilder& ledge = meshes.emplace_back("AA_LDG1");
    ledge.PlanarQuad({{-1300.0f, -60.0f, -2600.0f},
                      {-1200.0f, -60.0f, -2600.0f},
                      {-1200.0f, -60.0f, -2500.0f},
                      {-1300.0f, -60.0f, -2500.0f}},
                     {0.0f, -1.0f, 0.0f}, ledge.Material("METAL"), TILE);

    // Blocks to drop from: 100 and 250 high.
    MeshBuilder& drops = meshes.emplace_back("AA_DRP1");
    const int block = drops.Material("STAGE");
    drops.Box({-1300.0f, -COURSE_DROPS[0], -2820.0f}, {-1200.0f, 0.0f, -2720.0f}, block, TILE);
    drops.Box({-1150.0f, -COURSE_DROPS[1], -2820.0f}, {-1050.0f, 0.0f, -2720.0f}, block, TILE);

    // The corridor: two walls 90 apart and the wall that ends it.
    MeshBuilder& corridor = meshes.emplace_back("AA_COR1");
    const int panel = corridor.Material("AA_WALL");
    const float mid = COURSE_CORRIDOR_MOUTH[0];
    const float half = COURSE_CORRIDOR_WIDTH / 2.0f;
    const float mouth = COURSE_CORRIDOR_MOUTH[2];
    corridor.Box({mid - half - 10.0f, -200.0f, COURSE_CORRIDOR_END_Z - 10.0f}, {mid - half, 0.0f, mouth},
                 panel, TILE);
    corridor.Box({mid + half, -200.0f, COURSE_CORRIDOR_END_Z - 10.0f}, {mid + half + 10.0f, 0.0f, mouth},
                 panel, TILE);
    corridor.Box({mid - half, -200.0f, COURSE_CORRIDOR_END_Z - 10.0f},
                 {mid + half, 0.0f, COURSE_CORRIDOR_END_Z}, panel, TILE);
    return meshes;
}

} // namespace BraskShow
