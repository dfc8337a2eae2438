#include "engine/scene/scene_db.h"

#include <iterator>

namespace Zarngen {

namespace {

// count x {name, record}; minBytes is the smallest file form of one record.
template <class T, class ReadOne>
void ReadSection(CBinaryInputStream& in, std::map<std::string, T>& map, std::uint32_t minBytes,
                 ReadOne readOne) {
    const std::uint32_t count = ReadDbCount(in, 4 + minBytes);
    std::string name;
    auto hint = map.end();
    for (std::uint32_t i = 0; i < count; ++i) {
        ReadDbString(in, name);
        auto entry = map.try_emplace(hint, name);
        readOne(entry->second);
        hint = std::next(entry);
    }
}

template <class T, class WriteOne>
void WriteSection(CBinaryOutputStream& out, const std::map<std::string, T>& map, WriteOne writeOne) {
    WriteValue(out, static_cast<std::uint32_t>(map.size()));
    for (const auto& [name, record] : map) {
        WriteDbString(out, name);
        writeOne(record);
    }
}

}  // namespace

void CSceneDb::Clear() {
    environment.clear();
    meshes.clear();
    nodes.clear();
    materials.clear();
    animations.clear();
    cameras.clear();
    lights.clear();
}

void CSceneDb::Load(CBinaryInputStream& in) {
    Clear();
    try {
        ReadSceneDb(in, *this);
    } catch (...) {
        Clear();
        throw;
    }
}

void CSceneDb::Save(CBinaryOutputStream& out) const { WriteSceneDb(out, *this); }

void ReadSceneDb(CBinaryInputStream& in, CSceneDb& db) {
    SkipDbMagic(in);
    ReadValue(in, db.version);
    const std::uint32_t v = db.version;
    if (v > kDbVersion) ThrowInvalidDbFile();
    if (v >= 1) {
        ReadSection(in, db.environment, 4, [&](std::string& value) { ReadDbString(in, value); });
        ReadSection(in, db.meshes, 4, [&](DbMesh& m) { ReadDbMesh(in, m); });
        ReadSection(in, db.nodes, 4, [&](DbNode& n) { ReadDbNode(in, n); });
        ReadSection(in, db.materials, 4, [&](DbMaterial& m) { ReadDbMaterial(in, m); });
        ReadSection(in, db.animations, 4, [&](DbAnimation& a) { ReadDbAnimation(in, a); });
    }
    if (v >= 2) {
        ReadSection(in, db.cameras, 8 + 44, [&](DbCamera& c) { ReadDbCamera(in, c); });
        ReadSection(in, db.lights, 8 + 64, [&](DbLight& l) { ReadDbLight(in, l); });
    }
    if (v >= 3 && v <= 8) {
        // Obsolete block: name, then a counted list of u32; dropped.
        const std::uint32_t count = ReadDbCount(in, 8);
        std::string name;
        std::vector<std::uint32_t> values;
        for (std::uint32_t i = 0; i < count; ++i) {
            ReadDbString(in, name);
            ReadDbList(in, values);
        }
    }
}

void WriteSceneDb(CBinaryOutputStream& out, const CSceneDb& db) {
    WriteDbMagic(out);
    WriteValue(out, kDbVersion);
    WriteSection(out, db.environment, [&](const std::string& value) { WriteDbString(out, value); });
    WriteSection(out, db.meshes, [&](const DbMesh& m) { WriteDbMesh(out, m); });
    WriteSection(out, db.nodes, [&](const DbNode& n) { WriteDbNode(out, n); });
    WriteSection(out, db.materials, [&](const DbMaterial& m) { WriteDbMaterial(out, m); });
    WriteSection(out, db.animations, [&](const DbAnimation& a) { WriteDbAnimation(out, a); });
    WriteSection(out, db.cameras, [&](const DbCamera& c) { WriteDbCamera(out, c); });
    WriteSection(out, db.lights, [&](const DbLight& l) { WriteDbLight(out, l); });
}

}  // namespace Zarngen
