// Building the level tables from a generated 5,000-mesh level against reading
// the same file into a scene database.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "engine/core/direct_draw.h"
#include "engine/core/dx_registry.h"
#include "engine/core/gtz_archive.h"
#include "engine/scene/scene_db.h"
#include "game/data/archive_set.h"
#include "game/data/level_scene.h"
#include "game/data/level_scene_build.h"
#include "game/data/picture.h"
#include "tools/show/mesh_builder.h"

using namespace Zarngen;

namespace {

// The product of the two constants is the level's 5,000 meshes. The two-letter room codes allow at
// most 26 x 26 = 676 rooms.
constexpr int kRooms = 50;
constexpr int kMeshesPerRoom = 100;

// Writes the room number in base 26 with A as zero: room 0 is AA, room 27 is BB and the last one,
// 49, is BX.
std::string RoomCode(int room) {
    return {static_cast<char>('A' + room / 26), static_cast<char>('A' + room % 26)};
}

// Fifty rooms of a hundred boxes each: one PART mesh, a portal to the next
// room, a door frame, and walls and props.
const std::string& LevelFile() {
    // Generated at the first call and kept, so both benchmarks read identical bytes. Each calls
    // this before its timed loop, which keeps the generation out of the figures.
    static const std::string bytes = [] {
        CSceneDb db;
        for (int room = 0; room < kRooms; ++room) {
            // The modulo closes the rooms into a ring: the portal and door frame of room 49 name
            // room AA.
            const std::string code = RoomCode(room), next = RoomCode((room + 1) % kRooms);
            for (int i = 0; i < kMeshesPerRoom; ++i) {
                char name[32];
                if (i == 0)
                    std::snprintf(name, sizeof name, "%s_PART1", code.c_str());
                else if (i == 1)
                    std::snprintf(name, sizeof name, "%s_ENC_%s", code.c_str(), next.c_str());
                else if (i == 2)
                    std::snprintf(name, sizeof name, "%s_POR_%s", code.c_str(), next.c_str());
                else
                    std::snprintf(name, sizeof name, "%s_DEC%03d", code.c_str(), i);
                // Boxes 60 units wide stand 90 apart, ten to a row, so neighbours keep a gap of
                // 30. A room's last box ends 9 x 90 + 60 = 870 units from the room's start, short
                // of the next room at 1,000.
                const float x = static_cast<float>(room * 1000 + (i % 10) * 90);
                const float z = static_cast<float>((i / 10) * 90);
                BraskShow::MeshBuilder builder(name);
                builder.Box({x, -80.0f, z}, {x + 60.0f, 0.0f, z + 60.0f}, builder.Material("WALL"), 100.0f);
                db.meshes[name] = builder.Finish();
                // Each mesh gets one node of the same name, and meshName is what ties the two
                // together.
                DbNode node;
                node.name = name;
                node.meshName = name;
                db.nodes[name] = node;
            }
        }
        // The key and the first name both repeat the material name given to the mesh builder
        // above, so the three strings must stay equal.
        DbMaterial wall;
        wall.names[0] = "WALL";
        db.materials["WALL"] = wall;
        db.Rebuild(0);
        std::ostringstream out;
        WriteSceneDb(out, db);
        return out.str();
    }();
    return bytes;
}

void BM_SceneDbLoad(benchmark::State& state) {
    const std::string& bytes = LevelFile();
    CSceneDb db;
    for (auto _ : state) {
        // Reading uses the stream up, so each pass needs a new one, and its copy of the bytes is
        // part of the time. The database is kept between passes, so each load goes into the one
        // already used.
        std::istringstream in(bytes);
        db.Load(in);
        benchmark::DoNotOptimize(db.meshes.size());
    }
}
BENCHMARK(BM_SceneDbLoad)->Unit(benchmark::kMillisecond);

void BM_LevelScene(benchmark::State& state) {
    DirectXRegistry.CountIn();
    // The first driver is chosen only if there is one, since the end iterator must not be
    // dereferenced.
    if (auto it = CDirectDraw::DriversBegin(); it != CDirectDraw::DriversEnd()) CDirectDraw::Driver(*it);
    const std::string& bytes = LevelFile();
    CGtzArchive archive;
    // The directory and the file name added here together have to form the path that the loop
    // opens, DATAS/LEVEL1/LEVEL1.DB.
    archive.MakeDirectory("DATAS/LEVEL1");
    archive.CurrentDirectory()->AddFile(
        CGtzFile::FromBytes(GtzBytes(bytes.begin(), bytes.end()), "LEVEL1.DB", 0));
    for (auto _ : state) {
        Brask::SelectArchive(&archive);
        // The scene database has to be read before BuildLevelFromScene, which takes the same
        // shared object as its source.
        Brask::OpenDataFile("DATAS/LEVEL1/LEVEL1.DB", Brask::SharedSceneDb);
        Brask::LevelObject3D = Brask::SetDataDirectory(&archive, "DATAS/LEVEL1/LEVEL1.DB", 1);
        Brask::BuildLevelFromScene(Brask::SharedSceneDb, 0, 0);
        benchmark::DoNotOptimize(Brask::LevelRenderRoot.Count());
        // The level is torn down with the clock stopped, so the figure covers reading and
        // building, and the next pass does not build on top of this level.
        state.PauseTiming();
        Brask::ReleaseLevel();
        state.ResumeTiming();
    }
    // The archive is a local object, so the global selection has to be dropped before it goes out
    // of scope.
    Brask::SelectArchive(nullptr);
}
BENCHMARK(BM_LevelScene)->Unit(benchmark::kMillisecond);

} // namespace
