/*
 * Fills the light template table from a scene file and puts the live real-time lights back to
 * their idle values, since they were spawned from the templates being replaced.
 */
#include "game/data/light_templates.h"

#include "game/combat/real_time_lights.h"
#include "game/data/archive_set.h"
#include "game/data/picture.h"

namespace Brask {

RealTimeLightDef TabRealTimeLightDef[MAX_LIGHT_TEMPLATES];

void LoadRealTimeLights(std::string_view path) {
    SelectArchive(ARCHIVE_OBJECTS);
    if (GetFileSize(path) == 0) return;
    OpenDataFile(path, SharedSceneDb);
    // Unmarking the whole table first keeps leftovers out when the new file has fewer lights than
    // the last one.
    for (RealTimeLightDef& def : TabRealTimeLightDef)
        def.used = 0;
    int next = 0;
    for (const auto& [name, record] : SharedSceneDb.lights) {
        if (next == MAX_LIGHT_TEMPLATES) break;
        RealTimeLightDef& def = TabRealTimeLightDef[next++];
        def.used = 1;
        Zarngen::ConvertLightRecord(record, def.light);
    }
    SharedSceneDb.Clear();
    for (RealTimeLight& light : TabRealTimeLight) {
        light.state = 0;
        light.owner = -1;
        light.attachMode = 0;
    }
}

void FreeRealTimeLights() {
    for (RealTimeLightDef& def : TabRealTimeLightDef)
        def.used = 0;
    FreeAllRealTimeLights();
}

} // namespace Brask
