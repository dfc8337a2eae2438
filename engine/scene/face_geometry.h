// Segment, line and sphere tests against single triangles and against the faces of a mesh that
// carries a face plane and three edge planes per face.
#pragma once

#include <cstdint>

#include "engine/core/vector3.h"
#include "engine/scene/binary_writer.h"

namespace Zarngen {

// Flag bits of a FaceHit; 0 is no hit.
enum FaceHitFlag : uint32_t {
    HIT_FRONT = 1, // the start (or the centre) lies on the side the face normal points to
    HIT_BACK = 2,
    HIT_EDGE = 4,   // contact with an edge
    HIT_FACE = 8,   // crossing of, or contact inside, the face
    HIT_INSIDE = 32 // inside a box
};

// A hit carries one side bit and one kind bit; with flags 0 the point is the operation's fallback.
struct FaceHit {
    CVector3 point;
    uint32_t flags;
};

// Codes of a SphereContact.
enum SphereContactCode : uint32_t {
    CONTACT_NONE = 0,
    CONTACT_EDGE = 4,
    CONTACT_FACE = 8,
    CONTACT_VERTEX = 16,
    CONTACT_INSIDE = 32,
    CONTACT_PUSHED_OUT = 128
};

// Where a moving sphere's centre is at the contact, and the touched point.
struct SphereContact {
    CVector3 centre;
    CVector3 contact;
    uint32_t code;
};

// The face data the face tests read, as the render mesh holds it: positions, three vertex indices per
// face, one plane per face (unit normal, n . X = d on the face) and three edge planes per face (edges
// corner 0-1, 1-2, 2-0; unit normals pointing into the face).
struct MeshFaces {
    const CVector3* positions = nullptr;
    const uint16_t* faceIndices = nullptr;
    const DbPlane* facePlanes = nullptr;
    const DbPlane* edgePlanes = nullptr;
    uint32_t vertexCount = 0;
    uint32_t faceCount = 0;
};

// Only the low 16 bits of a face index are read; a face the mesh does not have is a miss.
// Segment A-B against face f; side flags 1 front, 2 back. Miss: {A, 0}.
FaceHit IntersectFaceSegment(const CVector3& a, const CVector3& b, const MeshFaces& mesh, uint32_t face,
                             uint32_t sideFlags);
// Sphere against face f; flags 1 front, 2 back, 4 edge contact, 8 face contact; edges the foot lies
// less than the margin inside count as crossed. Miss: {C, 0}.
FaceHit CollideSphereFace(const CVector3& c, float r, const MeshFaces& mesh, uint32_t face, uint32_t flags,
                          float margin);
// Sphere moving from S to E against the front of face f. None: {S, S, 0}.
SphereContact CollideMovingSphereFace(const CVector3& s, const CVector3& e, float r, const MeshFaces& mesh,
                                      uint32_t face);

// Segment O-E against the triangle; every range test closed. Miss: {O, 0}.
FaceHit IntersectSegmentTriangle(const CVector3& o, const CVector3& e, const CVector3& v0, const CVector3& v1,
                                 const CVector3& v2, uint32_t sideFlags);
// The same for the whole line through O and E.
FaceHit IntersectLineTriangle(const CVector3& o, const CVector3& e, const CVector3& v0, const CVector3& v1,
                              const CVector3& v2, uint32_t sideFlags);
bool LineCrossesTriangle(const CVector3& o, const CVector3& e, const CVector3& v0, const CVector3& v1,
                         const CVector3& v2, uint32_t sideFlags);
bool SegmentCrossesTriangle(const CVector3& o, const CVector3& e, const CVector3& v0, const CVector3& v1,
                            const CVector3& v2, uint32_t sideFlags);

} // namespace Zarngen
