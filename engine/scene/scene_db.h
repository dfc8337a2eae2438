// CSceneDb: the content of one .db scene file, a format version and seven
// collections of named records; its reader, writer, rebuild and dump.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include "engine/scene/db_animation.h"
#include "engine/scene/db_camera.h"
#include "engine/scene/db_material.h"
#include "engine/scene/db_mesh.h"
#include "engine/scene/db_node.h"

namespace Zarngen {

// The newest file and record version; writers always write it.
inline constexpr std::uint32_t kDbVersion = 11;

// Keys compare byte by byte as unsigned characters, shorter prefix first.
class CSceneDb {
  public:
    std::uint32_t version = 0;
    std::map<std::string, std::string> environment;
    std::map<std::string, DbMesh> meshes;
    std::map<std::string, DbNode> nodes;
    std::map<std::string, DbMaterial> materials;
    std::map<std::string, DbAnimation> animations;
    std::map<std::string, DbCamera> cameras;
    std::map<std::string, DbLight> lights;

    // Clear, then read one file. Throws CException "Load, invalid .db file"
    // for a version above 11 or a truncated or damaged stream; the maps are
    // then left empty.
    void Load(std::istream& in);
    // Empties the seven maps; the version word stays.
    void Clear();
    // Writes the database as a version 11 file.
    void Save(std::ostream& out) const;
    // Compacts meshes and animations for the game and sets version 11;
    // bit 0 of options also replaces spline keys by plain samples. Throws
    // CException naming the mesh when a mesh's indexes do not fit its lists.
    void Rebuild(std::uint32_t options);
};

// Reads one file into the database, adding to what it holds; a record whose
// name is already present is read into the earlier entry.
void ReadSceneDb(std::istream& in, CSceneDb& db);
// Writes every map in key order as a version 11 file.
void WriteSceneDb(std::ostream& out, const CSceneDb& db);

// Steps of CSceneDb::Rebuild.
void ComputeMeshDerivedData(DbMesh& mesh);
void StripMeshSourceData(DbMesh& mesh);
void ComputeAnimationTangents(DbAnimation& animation);
void CompactAnimationKeys(DbAnimation& animation);

// Readable summary of the database.
std::ostream& DumpSceneDb(std::ostream& out, const CSceneDb& db);
// One level of the node tree under parent, then its children; a parent
// cycle is printed once and not followed again.
void DumpHierarchy(std::ostream& out, const CSceneDb& db, const std::string& parent, int depth);

} // namespace Zarngen
