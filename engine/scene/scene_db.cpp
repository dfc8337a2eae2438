/*
 * Reads and writes the whole database as one stream: a magic, a version word, then one counted
 * section for each map. The order of the sections is the format, so ReadSceneDb and WriteSceneDb
 * must name the maps in the same order and change together. Load clears the maps before reading
 * and again on failure, while ReadSceneDb called directly merges into what is held and, if it
 * throws, leaves the records read so far.
 */
#include "engine/scene/scene_db.h"

#include <iterator>

namespace Zarngen {

namespace {

// count x {name, record}; a record whose name is present is read into the
// existing entry.
template <class T, class ReadOne>
void ReadSection(std::istream& in, std::map<std::string, T>& map, ReadOne readOne) {
    std::uint32_t count = 0;
    ReadValue(in, count);
    std::string name;
    // WriteSection emits names in key order, so each new name normally belongs just after the
    // previous one and the hint spares a search of the tree. Names in another order are still
    // placed correctly, only more slowly.
    auto hint = map.end();
    for (std::uint32_t i = 0; i < count; ++i) {
        ReadDbString(in, name);
        auto entry = map.try_emplace(hint, name);
        readOne(entry->second);
        hint = std::next(entry);
    }
}

template <class T, class WriteOne>
void WriteSection(std::ostream& out, const std::map<std::string, T>& map, WriteOne writeOne) {
    WriteValue(out, static_cast<std::uint32_t>(map.size()));
    for (const auto& [name, record] : map) {
        WriteDbString(out, name);
        writeOne(record);
    }
}

} // namespace

void CSceneDb::Clear() {
    environment.clear();
    meshes.clear();
    nodes.clear();
    materials.clear();
    animations.clear();
    cameras.clear();
    lights.clear();
}

void CSceneDb::Load(std::istream& in) {
    Clear();
    try {
        ReadSceneDb(in, *this);
    } catch (...) {
        Clear();
        throw;
    }
}

void CSceneDb::Save(std::ostream& out) const {
    WriteSceneDb(out, *this);
}

void ReadSceneDb(std::istream& in, CSceneDb& db) {
    SkipDbMagic(in);
    ReadValue(in, db.version);
    const std::uint32_t v = db.version;
    // Tested before the first section is read, because the layout of a newer file is unknown here.
    if (v > kDbVersion) ThrowInvalidDbFile();
    if (v >= 1) {
        ReadSection(in, db.environment, [&](std::string& value) { ReadDbString(in, value); });
        ReadSection(in, db.meshes, [&](DbMesh& m) { ReadDbMesh(in, m); });
        ReadSection(in, db.nodes, [&](DbNode& n) { ReadDbNode(in, n); });
        ReadSection(in, db.materials, [&](DbMaterial& m) { ReadDbMaterial(in, m); });
        ReadSection(in, db.animations, [&](DbAnimation& a) { ReadDbAnimation(in, a); });
    }
    // A version 1 file ends after its animations, so looking for cameras there would run past the
    // end of the stream.
    if (v >= 2) {
        ReadSection(in, db.cameras, [&](DbCamera& c) { ReadDbCamera(in, c); });
        ReadSection(in, db.lights, [&](DbLight& l) { ReadDbLight(in, l); });
    }
    if (v >= 3 && v <= 8) {
        // Obsolete block: name, then a counted list of u32; dropped.
        std::uint32_t count = 0;
        ReadValue(in, count);
        std::string name;
        std::vector<std::uint32_t> values;
        for (std::uint32_t i = 0; i < count; ++i) {
            ReadDbString(in, name);
            ReadDbList(in, values);
        }
    }
}

void WriteSceneDb(std::ostream& out, const CSceneDb& db) {
    WriteDbMagic(out);
    // db.version is not consulted: a database loaded from version 5 is saved as 11, without the
    // block that only versions 3 to 8 carry.
    WriteValue(out, kDbVersion);
    WriteSection(out, db.environment, [&](const std::string& value) { WriteDbString(out, value); });
    WriteSection(out, db.meshes, [&](const DbMesh& m) { WriteDbMesh(out, m); });
    WriteSection(out, db.nodes, [&](const DbNode& n) { WriteDbNode(out, n); });
    WriteSection(out, db.materials, [&](const DbMaterial& m) { WriteDbMaterial(out, m); });
    WriteSection(out, db.animations, [&](const DbAnimation& a) { WriteDbAnimation(out, a); });
    WriteSection(out, db.cameras, [&](const DbCamera& c) { WriteDbCamera(out, c); });
    WriteSection(out, db.lights, [&](const DbLight& l) { WriteDbLight(out, l); });
}

} // namespace Zarngen
