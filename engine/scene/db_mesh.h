// DbMesh: one triangle mesh of a .db file, with its versioned file form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/oriented_box.h"
#include "engine/core/vector3.h"
#include "engine/scene/binary_writer.h"

namespace Zarngen {

struct DbMesh {
    std::string name;
    OrientedBox bounds{};
    std::string secondName;
    std::uint32_t vertexCount = 0;
    std::uint32_t faceCount = 0;
    std::uint32_t indexCount = 0; // face corners, 3 per face
    std::vector<std::string> materialNames;
    std::vector<CVector3> positions;
    std::vector<std::uint32_t> listA;
    std::vector<std::uint8_t> faceMaterials; // per face, or empty
    std::vector<std::uint32_t> listB;
    std::vector<std::uint16_t> faceIndices;   // three vertex numbers per face
    std::vector<std::uint32_t> cornerColours; // 0xAARRGGBB per corner, or empty
    std::vector<CVector3> cornerNormals;      // per corner, or empty
    std::vector<DbPair> texCoords1;
    std::vector<DbPair> texCoords2;
    std::vector<DbPair> texCoords3;
    std::vector<std::uint32_t> listC;
    std::vector<std::uint16_t> listD;
    std::vector<std::uint16_t> materialFaceCounts; // faces per material, or empty
    std::vector<std::string> boneNames;
    std::vector<std::uint8_t> vertexBones; // per vertex, index in boneNames, or empty
    // Split-vertex lists: render vertices numbered material by material.
    std::vector<std::uint16_t> cornerRenderVertices;
    std::vector<std::uint16_t> materialRenderVertexCounts;
    std::vector<std::uint16_t> renderVertexSources;
    std::vector<std::uint16_t> renderVertexNormals;
    std::vector<CVector3> normals;
    std::vector<DbPlane> facePlanes; // one per face
    std::vector<DbPlane> edgePlanes; // three per face, pointing into the face
};

// Reads one record of any version 0..11 into an existing record; members the
// version lacks keep their values.
void ReadDbMesh(std::istream& in, DbMesh& mesh);
// Writes the record as version 11.
void WriteDbMesh(std::ostream& out, const DbMesh& mesh);

} // namespace Zarngen
