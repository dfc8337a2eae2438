/*
 * Builds triangle meshes corner by corner and hands them over as DbMesh records. Every shape ends
 * in Triangle, the one place that appends vertices: Box and BevelledSlab reach it through
 * PlanarQuad and Quad, Cylinder calls it directly. Callers get a material number first and pass it
 * to the shapes. Finish fills in counts and bounds on a copy of the gathered record, and
 * AddMeshNode puts that copy into a scene. With y pointing down, a shape's top is its smallest y.
 */
#include "tools/show/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace BraskShow {

namespace {

CVector3 Sub(const CVector3& a, const CVector3& b) {
    return CVector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

CVector3 Cross(const CVector3& a, const CVector3& b) {
    return CVector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const CVector3& a, const CVector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A zero vector comes back as zero instead of being divided by its length, which would put NaN
// into the mesh.
CVector3 Unit(const CVector3& v) {
    const float length = std::sqrt(Dot(v, v));
    return length > 0.0f ? CVector3{v.x / length, v.y / length, v.z / length} : CVector3{0.0f, 0.0f, 0.0f};
}

// World coordinates projected on the plane most facing the normal.
DbPair Project(const CVector3& p, const CVector3& normal, float tile) {
    // The axis the normal leans on most is dropped. Ties go to y, then x: a bevel with normal (0,
    // -0.707, -0.707) uses x and z like the flat top beside it, so the texture runs on across the
    // edge. With tile 200, x = -1900 gives u = -9.5.
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    if (ay >= ax && ay >= az) return DbPair{p.x / tile, p.z / tile};
    if (ax >= az) return DbPair{p.z / tile, p.y / tile};
    return DbPair{p.x / tile, p.y / tile};
}

} // namespace

MeshBuilder::MeshBuilder(std::string name) {
    m_mesh.name = std::move(name);
}

int MeshBuilder::Material(const std::string& name) {
    auto& names = m_mesh.materialNames;
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) return static_cast<int>(it - names.begin());
    // Face materials are stored as one byte each; with at most 255 names the highest number is 254
    // and fits.
    if (names.size() >= 255) throw std::length_error("mesh " + m_mesh.name + ": too many materials");
    names.push_back(name);
    return static_cast<int>(names.size() - 1);
}

void MeshBuilder::Triangle(const CVector3 (&p)[3], const DbPair (&uv)[3], const CVector3 (&normals)[3],
                           int material) {
    // Indices are 16 bits wide: the last triangle that fits brings the mesh to 65535 vertices.
    // Checking before the first push_back leaves the record unchanged when a triangle is refused.
    if (m_mesh.positions.size() + 3 > 0xFFFF)
        throw std::length_error("mesh " + m_mesh.name + ": too many vertices");
    CVector3 faceNormal{normals[0].x + normals[1].x + normals[2].x,
                        normals[0].y + normals[1].y + normals[2].y,
                        normals[0].z + normals[1].z + normals[2].z};
    if (Dot(faceNormal, faceNormal) == 0.0f) faceNormal = normals[0];
    // If the corners wind against the summed normal, corners 1 and 2 trade places, so callers may
    // list them in either direction. For (0,0,0), (1,0,0), (0,0,1) the cross product is (0,-1,0);
    // with normal (0,1,0) the order becomes 0, 2, 1.
    const bool flip = Dot(Cross(Sub(p[1], p[0]), Sub(p[2], p[0])), faceNormal) < 0.0f;
    const int order[3] = {0, flip ? 2 : 1, flip ? 1 : 2};
    for (int k : order) {
        // Taken before the position is pushed, while the size is still the new corner's number.
        // Corners are not shared between triangles, so each keeps its own normal and texture
        // coordinates.
        m_mesh.faceIndices.push_back(static_cast<std::uint16_t>(m_mesh.positions.size()));
        m_mesh.positions.push_back(p[k]);
        m_mesh.texCoords1.push_back(uv[k]);
        m_mesh.cornerNormals.push_back(Unit(normals[k]));
    }
    m_mesh.faceMaterials.push_back(static_cast<std::uint8_t>(material));
}

void MeshBuilder::Quad(const CVector3 (&p)[4], const DbPair (&uv)[4], const CVector3& normal, int material) {
    const CVector3 n[3] = {normal, normal, normal};
    // The quad is cut along p[0] to p[2], so the corners must run around the edge; in crossed
    // order the two halves would overlap.
    Triangle({p[0], p[1], p[2]}, {uv[0], uv[1], uv[2]}, n, material);
    Triangle({p[0], p[2], p[3]}, {uv[0], uv[2], uv[3]}, n, material);
}

void MeshBuilder::PlanarQuad(const CVector3 (&p)[4], const CVector3& normal, int material, float tile) {
    const DbPair uv[4] = {Project(p[0], normal, tile), Project(p[1], normal, tile),
                          Project(p[2], normal, tile), Project(p[3], normal, tile)};
    Quad(p, uv, normal, material);
}

void MeshBuilder::Box(const CVector3& lo, const CVector3& hi, int material, float tile, bool inside) {
    // Only the normals change sign for an inside box; Triangle turns the winding to suit. lo must
    // hold the smaller value on each axis, since each normal is tied to its side.
    const float s = inside ? -1.0f : 1.0f;
    PlanarQuad({{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}}, {-s, 0, 0},
               material, tile);
    PlanarQuad({{hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}}, {s, 0, 0},
               material, tile);
    PlanarQuad({{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}}, {0, -s, 0},
               material, tile);
    PlanarQuad({{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}, {0, s, 0},
               material, tile);
    PlanarQuad({{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}}, {0, 0, -s},
               material, tile);
    PlanarQuad({{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}, {0, 0, s},
               material, tile);
}

void MeshBuilder::Cylinder(const CVector3& axisPoint, float radius, float y0, float y1, int segments,
                           int material, float tile) {
    if (segments < 3) throw std::invalid_argument("a cylinder needs three segments");
    const float turn = 6.28318530718f;
    const float circumference = turn * radius;
    const float top = std::min(y0, y1), bottom = std::max(y0, y1);
    for (int i = 0; i < segments; ++i) {
        const float a0 = turn * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = turn * static_cast<float>(i + 1) / static_cast<float>(segments);
        // The direction from the axis is both the corner's normal and, times the radius, its
        // offset. Neighbouring segments share it, hence the smooth shading.
        const CVector3 n0{static_cast<float>(std::cos(double{a0})), 0.0f,
                          static_cast<float>(std::sin(double{a0}))};
        const CVector3 n1{static_cast<float>(std::cos(double{a1})), 0.0f,
                          static_cast<float>(std::sin(double{a1}))};
        const CVector3 p0{axisPoint.x + radius * n0.x, top, axisPoint.z + radius * n0.z};
        const CVector3 p1{axisPoint.x + radius * n1.x, top, axisPoint.z + radius * n1.z};
        const CVector3 q0{p0.x, bottom, p0.z}, q1{p1.x, bottom, p1.z};
        // u follows the arc length and does not wrap at the last segment: with radius 20 and tile
        // 200 it climbs from 0 to about 0.63.
        const float u0 = circumference * static_cast<float>(i) / static_cast<float>(segments) / tile;
        const float u1 = circumference * static_cast<float>(i + 1) / static_cast<float>(segments) / tile;
        const float v0 = top / tile, v1 = bottom / tile;
        Triangle({p0, p1, q1}, {{u0, v0}, {u1, v0}, {u1, v1}}, {n0, n1, n1}, material);
        Triangle({p0, q1, q0}, {{u0, v0}, {u1, v1}, {u0, v1}}, {n0, n1, n0}, material);
        // Caps: the top faces up (-y), the bottom down (+y).
        const CVector3 up{0.0f, -1.0f, 0.0f}, down{0.0f, 1.0f, 0.0f};
        const CVector3 ct{axisPoint.x, top, axisPoint.z}, cb{axisPoint.x, bottom, axisPoint.z};
        Triangle({ct, p0, p1}, {Project(ct, up, tile), Project(p0, up, tile), Project(p1, up, tile)},
                 {up, up, up}, material);
        Triangle({cb, q1, q0}, {Project(cb, down, tile), Project(q1, down, tile), Project(q0, down, tile)},
                 {down, down, down}, material);
    }
}

void MeshBuilder::BevelledSlab(const CVector3& lo, const CVector3& hi, float bevel, int material,
                               float tile) {
    // The bevel may take half the width or depth but the full height, as only the top is cut. For
    // a slab 10 wide, 4 high and 30 deep, a bevel of 6 becomes 4 and the sides shrink to no
    // height.
    const float b = std::min({bevel, (hi.x - lo.x) / 2, (hi.z - lo.z) / 2, hi.y - lo.y});
    const float shoulder = lo.y + b; // where the sides meet the bevel
    // Top, inset by the bevel.
    PlanarQuad({{lo.x + b, lo.y, lo.z + b},
                {hi.x - b, lo.y, lo.z + b},
                {hi.x - b, lo.y, hi.z - b},
                {lo.x + b, lo.y, hi.z - b}},
               {0, -1, 0}, material, tile);
    // The four bevels.
    const float r = 0.70710678f;
    PlanarQuad({{lo.x, shoulder, lo.z},
                {hi.x, shoulder, lo.z},
                {hi.x - b, lo.y, lo.z + b},
                {lo.x + b, lo.y, lo.z + b}},
               {0, -r, -r}, material, tile);
    PlanarQuad({{lo.x, shoulder, hi.z},
                {hi.x, shoulder, hi.z},
                {hi.x - b, lo.y, hi.z - b},
                {lo.x + b, lo.y, hi.z - b}},
               {0, -r, r}, material, tile);
    PlanarQuad({{lo.x, shoulder, lo.z},
                {lo.x, shoulder, hi.z},
                {lo.x + b, lo.y, hi.z - b},
                {lo.x + b, lo.y, lo.z + b}},
               {-r, -r, 0}, material, tile);
    PlanarQuad({{hi.x, shoulder, lo.z},
                {hi.x, shoulder, hi.z},
                {hi.x - b, lo.y, hi.z - b},
                {hi.x - b, lo.y, lo.z + b}},
               {r, -r, 0}, material, tile);
    // Sides and bottom.
    PlanarQuad({{lo.x, shoulder, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, shoulder, hi.z}},
               {-1, 0, 0}, material, tile);
    PlanarQuad({{hi.x, shoulder, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, shoulder, hi.z}},
               {1, 0, 0}, material, tile);
    PlanarQuad({{lo.x, shoulder, lo.z}, {hi.x, shoulder, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}},
               {0, 0, -1}, material, tile);
    PlanarQuad({{lo.x, shoulder, hi.z}, {hi.x, shoulder, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}},
               {0, 0, 1}, material, tile);
    PlanarQuad({{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}, {0, 1, 0},
               material, tile);
}

DbMesh MeshBuilder::Finish() {
    DbMesh mesh = m_mesh;
    if (mesh.positions.empty()) throw std::logic_error("mesh " + mesh.name + " has no faces");
    mesh.vertexCount = static_cast<std::uint32_t>(mesh.positions.size());
    mesh.faceCount = static_cast<std::uint32_t>(mesh.faceIndices.size() / 3);
    mesh.indexCount = static_cast<std::uint32_t>(mesh.faceIndices.size());
    CVector3 lo = mesh.positions[0], hi = mesh.positions[0];
    for (const CVector3& p : mesh.positions) {
        lo = CVector3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = CVector3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // Centre, the three axes and half the size along each: x from -2160 to -1900 gives centre
    // -2030 and half size 130.
    mesh.bounds.Set(CVector3{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2}, CVector3{1, 0, 0},
                    CVector3{0, 1, 0}, CVector3{0, 0, 1}, (hi.x - lo.x) / 2, (hi.y - lo.y) / 2,
                    (hi.z - lo.z) / 2);
    return mesh;
}

void AddMeshNode(Zarngen::CSceneDb& db, MeshBuilder& builder, const CVector3& at) {
    DbMesh mesh = builder.Finish();
    Zarngen::DbNode node;
    node.name = mesh.name;
    node.meshName = mesh.name;
    node.position = at;
    // Stored by name, so a second mesh of the same name replaces the first. The point goes into
    // the node only; the vertices stay as built.
    db.nodes[node.name] = node;
    db.meshes[mesh.name] = std::move(mesh);
}

} // namespace BraskShow
