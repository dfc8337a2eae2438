/*
 * Turns a built scene into archive entries: the database written as text comes first, then one
 * drawn picture per texture spec, in list order and all under the same folder.
 */
#include "tools/show/level12_content.h"

#include <sstream>

#include "engine/scene/scene_db.h"
#include "tools/show/procedural_texture.h"

namespace BraskShow {

std::vector<ShowFile> BuildLevel12Files(const LevelScene& rooms) {
    std::vector<ShowFile> files;
    std::ostringstream db;
    Zarngen::WriteSceneDb(db, rooms.db);
    const std::string text = db.str();
    files.push_back({"DATAS/LEVEL12/LEVEL12.DB", std::vector<std::uint8_t>(text.begin(), text.end())});
    for (const TextureSpec& texture : rooms.textures)
        files.push_back({"DATAS/LEVEL12/" + texture.fileName, DrawTexture(texture)});
    return files;
}

} // namespace BraskShow
