/*
 * Reads mesh records of several versions into one DbMesh and writes them back in the version 11
 * layout. The reader follows the file's list order, consuming lists that only older versions have
 * into locals, so that the stream stays in step. From version 6 the planes come from the file;
 * before that the face planes are computed from the stored face normals, positions and indices.
 */
#include "engine/scene/db_mesh.h"

namespace Zarngen {

void ReadDbMesh(std::istream& in, DbMesh& mesh) {
    std::uint32_t r = 0;
    ReadValue(in, r);
    std::vector<CVector3> oldFaceNormals;
    if (r >= 1) {
        // These lists only move the stream forward; their contents are not used.
        std::vector<std::uint16_t> droppedShorts;
        std::vector<CVector3> droppedVectors;
        ReadDbString(in, mesh.name);
        ReadDbString(in, mesh.secondName);
        ReadDbOrientedBox(in, mesh.bounds);
        ReadValue(in, mesh.vertexCount);
        ReadValue(in, mesh.faceCount);
        ReadValue(in, mesh.indexCount);
        ReadDbList(in, mesh.materialNames);
        ReadDbList(in, mesh.positions);
        ReadDbList(in, mesh.listA);
        if (r <= 7) ReadDbList(in, droppedShorts);
        ReadDbList(in, mesh.faceMaterials);
        if (r <= 5) ReadDbList(in, oldFaceNormals);
        ReadDbList(in, mesh.listB);
        ReadDbList(in, mesh.faceIndices);
        ReadDbList(in, mesh.cornerColours);
        ReadDbList(in, mesh.cornerNormals);
        ReadDbList(in, mesh.texCoords1);
        ReadDbList(in, mesh.texCoords2);
        ReadDbList(in, mesh.texCoords3);
        ReadDbList(in, mesh.listC);
        if (r <= 5) ReadDbList(in, droppedVectors);
        // Versions 1 to 3 stop before this group, so the bone, material count and render vertex
        // lists keep what the mesh held.
        if (r >= 4) {
            ReadDbList(in, mesh.listD);
            ReadDbList(in, mesh.materialFaceCounts);
            if (r <= 5) {
                std::vector<float> droppedFloats;
                ReadDbList(in, droppedFloats);
            }
            ReadDbList(in, mesh.boneNames);
            ReadDbList(in, mesh.vertexBones);
            ReadDbList(in, mesh.cornerRenderVertices);
            ReadDbList(in, mesh.materialRenderVertexCounts);
            ReadDbList(in, mesh.renderVertexSources);
            ReadDbList(in, mesh.renderVertexNormals);
            ReadDbList(in, mesh.normals);
            // Only version 5 has this list: version 4 ends at the normals, and version 6 goes
            // straight on to the planes.
            if (r == 5) ReadDbList(in, droppedShorts);
        }
    }
    if (r >= 6) {
        ReadDbList(in, mesh.facePlanes);
        ReadDbList(in, mesh.edgePlanes);
        return;
    }
    // Older records carry face normals only: each face plane passes through
    // the face's first vertex. A record without the normals, indices or
    // positions for all its faces cannot be built and is refused.
    const std::uint32_t faces = mesh.faceCount;
    // Dividing the index count avoids overflow in faces * 3 and ignores an incomplete last triple:
    // 7 indices cover 2 faces, so a faceCount of 3 is refused. Testing before the assign keeps a
    // faceCount beyond the lists from sizing facePlanes. A version 0 record has no normals, so it
    // passes only if faceCount is already 0.
    if (oldFaceNormals.size() < faces || mesh.faceIndices.size() / 3 < faces) ThrowInvalidDbFile();
    mesh.facePlanes.assign(faces, DbPlane{});
    for (std::uint32_t f = 0; f < faces; ++f) {
        const std::uint16_t first = mesh.faceIndices[std::size_t{f} * 3];
        // A throw here leaves the mesh partly filled, with the planes of later faces still at
        // their defaults.
        if (first >= mesh.positions.size()) ThrowInvalidDbFile();
        const CVector3& n = oldFaceNormals[f];
        const CVector3& p = mesh.positions[first];
        // The fourth value is the dot product of normal and vertex, so points x on the plane
        // satisfy n.x = d: normal (0, 1, 0) through (2, 5, 3) gives d = 5. The edge planes are not
        // derived and stay as they were.
        mesh.facePlanes[f] = DbPlane{n.x, n.y, n.z, n.x * p.x + n.y * p.y + n.z * p.z};
    }
}

void WriteDbMesh(std::ostream& out, const DbMesh& mesh) {
    WriteValue(out, std::uint32_t{11});
    WriteDbString(out, mesh.name);
    WriteDbString(out, mesh.secondName);
    WriteDbOrientedBox(out, mesh.bounds);
    WriteValue(out, mesh.vertexCount);
    WriteValue(out, mesh.faceCount);
    WriteValue(out, mesh.indexCount);
    WriteDbList(out, mesh.materialNames);
    WriteDbList(out, mesh.positions);
    WriteDbList(out, mesh.listA);
    WriteDbList(out, mesh.faceMaterials);
    WriteDbList(out, mesh.listB);
    WriteDbList(out, mesh.faceIndices);
    WriteDbList(out, mesh.cornerColours);
    WriteDbList(out, mesh.cornerNormals);
    WriteDbList(out, mesh.texCoords1);
    WriteDbList(out, mesh.texCoords2);
    WriteDbList(out, mesh.texCoords3);
    WriteDbList(out, mesh.listC);
    WriteDbList(out, mesh.listD);
    WriteDbList(out, mesh.materialFaceCounts);
    WriteDbList(out, mesh.boneNames);
    WriteDbList(out, mesh.vertexBones);
    WriteDbList(out, mesh.cornerRenderVertices);
    WriteDbList(out, mesh.materialRenderVertexCounts);
    WriteDbList(out, mesh.renderVertexSources);
    WriteDbList(out, mesh.renderVertexNormals);
    WriteDbList(out, mesh.normals);
    WriteDbList(out, mesh.facePlanes);
    WriteDbList(out, mesh.edgePlanes);
}

} // namespace Zarngen
