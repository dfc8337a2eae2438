// Builds the level tables from arbitrary scene bytes read from a memory
// archive, then releases them.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "engine/core/direct_draw.h"
#include "engine/core/dx_registry.h"
#include "engine/core/gtz_archive.h"
#include "game/data/archive_set.h"
#include "game/data/level_scene.h"
#include "game/data/level_scene_build.h"
#include "game/data/object_slots.h"
#include "game/data/picture.h"

using namespace Zarngen;

namespace {

// Takes the first driver in the list, once per process; with an empty list the answer stays false
// and every input is skipped.
bool SelectDriverOnce() {
    static const bool selected = [] {
        DirectXRegistry.CountIn();
        auto it = CDirectDraw::DriversBegin();
        if (it == CDirectDraw::DriversEnd()) return false;
        CDirectDraw::Driver(*it);
        return true;
    }();
    return selected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!SelectDriverOnce()) return 0;
    CGtzArchive archive;
    archive.MakeDirectory("DATAS/LEVEL1");
    // The file goes into the current directory, so this relies on MakeDirectory leaving the new
    // folder current.
    archive.CurrentDirectory()->AddFile(CGtzFile::FromBytes(GtzBytes(data, data + size), "LEVEL1.DB", 0));
    Brask::SelectArchive(&archive);
    // An exception can leave the level partly built, so the release below runs on both paths.
    try {
        Brask::OpenDataFile("DATAS/LEVEL1/LEVEL1.DB", Brask::SharedSceneDb);
        Brask::LevelObject3D = Brask::SetDataDirectory(&archive, "DATAS/LEVEL1/LEVEL1.DB", 1);
        Brask::BuildLevelFromScene(Brask::SharedSceneDb, 0, 0);
    } catch (const std::exception&) {
    }
    // The scene and the level tables are global and would otherwise carry over into the next
    // input.
    Brask::SharedSceneDb.Clear();
    Brask::ReleaseLevel();
    // The archive is local, so it is deselected before it is destroyed.
    Brask::SelectArchive(nullptr);
    return 0;
}
