// MeshBuilder: scene meshes made of boxes, cylinders and bevelled slabs,
// with per-corner texture coordinates and normals, as DbMesh records.
#pragma once

#include <string>

#include "engine/core/vector3.h"
#include "engine/scene/db_mesh.h"
#include "engine/scene/scene_db.h"

namespace BraskShow {

using Zarngen::CVector3;
using Zarngen::DbMesh;
using Zarngen::DbPair;

class MeshBuilder {
  public:
    explicit MeshBuilder(std::string name);

    // The material's number in the mesh, added when new.
    int Material(const std::string& name);

    // One triangle; its front side faces along the given normal.
    void Triangle(const CVector3 (&p)[3], const DbPair (&uv)[3], const CVector3 (&normals)[3], int material);
    // A flat quad p0 p1 p2 p3 around its edge, facing along the normal.
    void Quad(const CVector3 (&p)[4], const DbPair (&uv)[4], const CVector3& normal, int material);
    // A quad with texture coordinates projected from world units (tile = units per texture repeat).
    void PlanarQuad(const CVector3 (&p)[4], const CVector3& normal, int material, float tile);
    // An axis-aligned box facing outward (inward when inside), textured in world units.
    void Box(const CVector3& lo, const CVector3& hi, int material, float tile, bool inside = false);
    // An upright cylinder (y axis) from y0 to y1 with its caps; sides are smooth.
    void Cylinder(const CVector3& axisPoint, float radius, float y0, float y1, int segments, int material,
                  float tile);
    // A box whose upper edges (at lo.y: y points down) are cut at 45 degrees by the bevel.
    void BevelledSlab(const CVector3& lo, const CVector3& hi, float bevel, int material, float tile);

    // The finished record: counts and an axis-aligned bounding box.
    DbMesh Finish();

  private:
    DbMesh m_mesh;
};

// The finished mesh into the scene, with a node of its name standing at the point.
void AddMeshNode(Zarngen::CSceneDb& db, MeshBuilder& builder, const CVector3& at);

} // namespace BraskShow
