// Building render meshes from scene records, their box forms and SIMD blocks, and bone binding.
#include "engine/render/render_mesh.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

#include "engine/core/debug_trace.h"
#include "engine/core/quaternion.h"
#include "engine/render/mesh_part.h"

namespace Zarngen {
namespace {

// Turns a scene record into a render mesh: checked, copied, completed with derived planes and
// normals, and packed four to a block. CheckDbMesh runs first and covers the list lengths that
// Build relies on under the same flags. Build then fills positions and planes, takes the
// output-vertex tables from the record or has Weld make them, and ends with the box forms and
// blocks. BindToBones is a separate later step that moves the positions into bone spaces and
// renumbers them, so it needs a built mesh that still has its bone names.
constexpr float DEGENERATE_NORMAL_SQUARED = 1.1920929e-7f;
constexpr float WELD_TOLERANCE_SQUARED = 0.001f;

using geometry::Cross;

// Swapping with a temporary gives the storage back, where clear() would keep the capacity
// allocated.
template <typename T> void Free(std::vector<T>& list) {
    std::vector<T>().swap(list);
}

// CheckDbMesh and Build both ask this question, so the tables that were checked are the ones Build
// goes on to copy.
bool HasPreparedTables(const DbMesh& source) {
    return !source.cornerRenderVertices.empty() && !source.normals.empty();
}

// The face group of every face: its group byte, else the group whose run of faces holds it, else 0.
std::vector<uint16_t> FaceGroupsOf(const DbMesh& source) {
    const uint32_t faceCount = source.faceCount;
    std::vector<uint16_t> groups(faceCount, 0);
    if (!source.faceMaterials.empty()) {
        const std::size_t count = std::min<std::size_t>(faceCount, source.faceMaterials.size());
        for (std::size_t f = 0; f < count; ++f)
            groups[f] = source.faceMaterials[f];
        return groups;
    }
    // Without group bytes the counts are read as consecutive runs: counts 2 and 3 put faces 0 and
    // 1 in group 0 and faces 2 to 4 in group 1. Faces after the last run keep 0, and the test
    // against faceCount stops runs that are too long.
    uint32_t face = 0;
    for (std::size_t g = 0; g < source.materialFaceCounts.size(); ++g)
        for (uint32_t n = 0; n < source.materialFaceCounts[g] && face < faceCount; ++n)
            groups[face++] = static_cast<uint16_t>(g);
    return groups;
}

// The record's own counts win. Otherwise there is one count per material name, and a face whose
// group has no name is left out of the counts.
std::vector<uint16_t> GroupFaceCountsOf(const DbMesh& source, const std::vector<uint16_t>& faceGroups) {
    if (!source.materialFaceCounts.empty()) return source.materialFaceCounts;
    std::vector<uint16_t> counts(source.materialNames.size(), 0);
    for (uint16_t g : faceGroups)
        if (g < counts.size()) ++counts[g];
    return counts;
}

std::string Sized(const char* what, std::size_t have, std::size_t need) {
    return std::string(what) + " holds " + std::to_string(have) + " entries, " + std::to_string(need) +
           " needed";
}

std::string IndexProblem(const char* what, std::size_t at, std::size_t value, std::size_t limit) {
    return std::string(what) + " entry " + std::to_string(at) + " is " + std::to_string(value) +
           ", not below " + std::to_string(limit);
}

// The first count entries are read without a look at the list's size, so a caller must have
// checked the length beforehand. An empty result means that no index is out of range.
template <typename T>
std::string CheckIndexes(const char* what, const std::vector<T>& list, std::size_t count, std::size_t limit) {
    for (std::size_t i = 0; i < count; ++i)
        if (list[i] >= limit) return IndexProblem(what, i, list[i], limit);
    return {};
}

// Output-vertex tables made by welding corner normals, for a record without prepared tables.
struct WeldResult {
    // A corner leads to its output vertex through cornerVertices. That number indexes both
    // outputPositions and outputNormals, and the latter holds indexes into distinctNormals.
    std::vector<uint16_t> cornerVertices;
    std::vector<uint16_t> groupVertexCounts;
    std::vector<uint16_t> outputPositions;
    std::vector<uint16_t> outputNormals;
    std::vector<CVector3> distinctNormals;
};

// An output vertex is one distinct (position, normal, group) triple, ordered by group, then position,
// then the order in which the position's normals first appeared. Returns false when the tables would
// not fit 16-bit indexes.
bool Weld(const DbMesh& source, const std::vector<uint16_t>& faceGroups, std::size_t groupCount,
          WeldResult& out) {
    const uint32_t cornerCount = source.indexCount;
    const uint32_t vertexCount = source.vertexCount;
    // Corners of each position in ascending corner (so face) order.
    std::vector<uint32_t> firstCorner(vertexCount + 1, 0);
    // Each count goes one slot above its position, so the running sum turns the counts into start
    // offsets. Positions used by 2, 0 and 1 corners give 0, 2, 2, 3, and the corners of v lie from
    // firstCorner[v] up to, but not including, firstCorner[v + 1].
    for (uint32_t c = 0; c < cornerCount; ++c)
        ++firstCorner[source.faceIndices[c] + 1];
    std::partial_sum(firstCorner.begin(), firstCorner.end(), firstCorner.begin());
    std::vector<uint32_t> cornersByPosition(cornerCount);
    {
        // The write cursors are a copy because firstCorner is needed unchanged for the walk over
        // positions below.
        std::vector<uint32_t> fill(firstCorner.begin(), firstCorner.end() - 1);
        for (uint32_t c = 0; c < cornerCount; ++c)
            cornersByPosition[fill[source.faceIndices[c]]++] = c;
    }
    // Normal entries: entries of a lower position come first, those of one position in creation order.
    std::vector<uint32_t> entryOfCorner(cornerCount, 0);
    std::vector<CVector3> entryNormal;
    std::vector<uint16_t> entryPosition;
    for (uint32_t v = 0; v < vertexCount; ++v) {
        // The search starts at the entries of this position, so equal normals at two different
        // positions remain two entries and vertices are never welded across positions.
        const std::size_t firstEntry = entryNormal.size();
        for (uint32_t i = firstCorner[v]; i < firstCorner[v + 1]; ++i) {
            const uint32_t c = cornersByPosition[i];
            const CVector3& n = source.cornerNormals[c];
            std::size_t e = firstEntry;
            for (; e < entryNormal.size(); ++e) {
                CVector3 difference;
                // A corner joins the first entry that is near enough, measured against the normal
                // that opened the entry and not an average. The squared tolerance of 0.001 is a
                // distance of about 0.032, or about 1.8 degrees between unit normals.
                if (n.Sub(difference, entryNormal[e]).LengthSquared() <= WELD_TOLERANCE_SQUARED) break;
            }
            if (e == entryNormal.size()) {
                entryNormal.push_back(n);
                entryPosition.push_back(static_cast<uint16_t>(v));
            }
            entryOfCorner[c] = static_cast<uint32_t>(e);
        }
    }
    // Corners sorted by (group, entry, corner); each distinct (group, entry) pair is one output vertex.
    std::vector<uint32_t> order(cornerCount);
    std::iota(order.begin(), order.end(), 0u);
    auto groupOf = [&](uint32_t c) { return faceGroups[c / 3]; };
    // The group is the first key so that the output vertices of one group form one run, whose
    // length groupVertexCounts records. Entry numbers rise with the position, so the second key
    // also orders by position.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (groupOf(a) != groupOf(b)) return groupOf(a) < groupOf(b);
        if (entryOfCorner[a] != entryOfCorner[b]) return entryOfCorner[a] < entryOfCorner[b];
        return a < b;
    });

    constexpr uint32_t UNASSIGNED = 0xFFFFFFFFu;
    std::vector<uint32_t> normalIndex(entryNormal.size(), UNASSIGNED);
    out.cornerVertices.assign(cornerCount, 0);
    out.groupVertexCounts.assign(groupCount, 0);
    // The flag is needed because the first corner may have group 0 and entry 0, which equal the
    // starting values of previousGroup and previousEntry; without it that corner would open no
    // output vertex.
    bool first = true;
    uint32_t previousGroup = 0, previousEntry = 0, outputVertex = 0;
    for (uint32_t c : order) {
        const uint32_t group = groupOf(c);
        if (group >= groupCount) break; // groups that are never walked keep output vertex 0
        const uint32_t entry = entryOfCorner[c];
        if (first || group != previousGroup || entry != previousEntry) {
            first = false;
            previousGroup = group;
            previousEntry = entry;
            // An entry used by two groups yields two output vertices but one distinct normal, so
            // its index is remembered here when the first group meets it.
            if (normalIndex[entry] == UNASSIGNED) {
                if (out.distinctNormals.size() >= 0xFFFF) return false;
                normalIndex[entry] = static_cast<uint32_t>(out.distinctNormals.size());
                out.distinctNormals.push_back(entryNormal[entry]);
            }
            // The test comes before the append, so up to 65536 output vertices are accepted and
            // the highest index is 65535, the last that 16 bits can hold.
            if (out.outputPositions.size() > 0xFFFF) return false;
            out.outputPositions.push_back(entryPosition[entry]);
            out.outputNormals.push_back(static_cast<uint16_t>(normalIndex[entry]));
            outputVertex = static_cast<uint32_t>(out.outputPositions.size() - 1);
            ++out.groupVertexCounts[group];
        }
        out.cornerVertices[c] = static_cast<uint16_t>(outputVertex);
    }
    return true;
}

} // namespace

// Returns the first problem found, or an empty string when Build may go ahead. Only lists that the
// given build flags make Build read are examined, so a record can pass with few flags and fail
// with more. Within each list the length is tested before its entries are.
std::string CheckDbMesh(const DbMesh& source, uint32_t buildFlags) {
    // The counts are widened to 64 bits so that three times the face count cannot wrap: in 32 bits
    // 0x55555556 faces would ask for just 2 corners.
    const uint64_t vertexCount = source.vertexCount;
    const uint64_t faceCount = source.faceCount;
    const uint64_t cornerCount = source.indexCount;
    if (vertexCount > 0xFFFF) return "more than 65535 positions";
    if (cornerCount != 3 * faceCount) return "the corner count is not three per face";
    if (source.positions.size() < vertexCount)
        return Sized("positions", source.positions.size(), vertexCount);
    if (source.faceIndices.size() < cornerCount)
        return Sized("faces", source.faceIndices.size(), cornerCount);
    if (auto p = CheckIndexes("face corner", source.faceIndices, cornerCount, vertexCount); !p.empty())
        return p;
    if (!source.facePlanes.empty() && source.facePlanes.size() < faceCount)
        return Sized("face planes", source.facePlanes.size(), faceCount);

    if ((buildFlags & BUILD_SECOND_NODE) && !source.cornerColours.empty() &&
        source.cornerColours.size() < cornerCount)
        return Sized("corner colours", source.cornerColours.size(), cornerCount);

    // Without these two flags Build never forms face groups, so faulty group data does not stop
    // the mesh.
    if (!(buildFlags & (BUILD_FACE_GROUPS | BUILD_VERTEX_DATA))) return {};

    // Face groups, as faceGroups and the welding read them.
    const std::size_t groupLimit =
        source.materialFaceCounts.empty() ? source.materialNames.size() : source.materialFaceCounts.size();
    // Without any group nothing is drawn, so group bytes then mean nothing and are not checked.
    if (!source.faceMaterials.empty() && groupLimit > 0) {
        if (source.faceMaterials.size() < faceCount)
            return Sized("face group bytes", source.faceMaterials.size(), faceCount);
        if (auto p = CheckIndexes("face group byte", source.faceMaterials, faceCount, groupLimit); !p.empty())
            return p;
    }
    if (!source.materialFaceCounts.empty()) {
        // A sum below the face count is accepted, because FaceGroupsOf leaves the remaining faces
        // in group 0.
        const uint64_t sum =
            std::accumulate(source.materialFaceCounts.begin(), source.materialFaceCounts.end(), uint64_t{0});
        if (sum > faceCount) return "the group face counts add up to more than the face count";
    }
    if ((buildFlags & BUILD_FACE_GROUPS) && !source.edgePlanes.empty() &&
        source.edgePlanes.size() < cornerCount)
        return Sized("edge planes", source.edgePlanes.size(), cornerCount);

    if (!(buildFlags & BUILD_VERTEX_DATA)) return {};

    const std::size_t groupCount = groupLimit;
    // Materials are looked up one per name in name order, so a group numbered beyond the names
    // would have none.
    if (groupCount > source.materialNames.size()) return "more face groups than material names";
    if (!source.texCoords1.empty() && source.texCoords1.size() < cornerCount)
        return Sized("texture coordinates", source.texCoords1.size(), cornerCount);
    if (!source.boneNames.empty() && !source.vertexBones.empty()) {
        if (source.vertexBones.size() < vertexCount)
            return Sized("vertex bones", source.vertexBones.size(), vertexCount);
        if (auto p = CheckIndexes("vertex bone", source.vertexBones, vertexCount, source.boneNames.size());
            !p.empty())
            return p;
    }

    if (HasPreparedTables(source)) {
        const std::size_t outputCount = source.renderVertexSources.size();
        if (outputCount > 0x10000) return "more than 65536 output vertices";
        if (source.normals.size() > 0xFFFF) return "more than 65535 distinct normals";
        if (source.cornerRenderVertices.size() < cornerCount)
            return Sized("corner vertices", source.cornerRenderVertices.size(), cornerCount);
        if (auto p = CheckIndexes("corner vertex", source.cornerRenderVertices, cornerCount, outputCount);
            !p.empty())
            return p;
        // Only the length is checked here. An entry that points beyond the distinct normals does
        // not refuse the record, since Build replaces it with 0 and writes an error.
        if (source.renderVertexNormals.size() < outputCount)
            return Sized("output normals", source.renderVertexNormals.size(), outputCount);
        if (auto p = CheckIndexes("output position", source.renderVertexSources, outputCount, vertexCount);
            !p.empty())
            return p;
        if (source.materialRenderVertexCounts.size() < groupCount)
            return Sized("group vertex counts", source.materialRenderVertexCounts.size(), groupCount);
        const uint64_t sum =
            std::accumulate(source.materialRenderVertexCounts.begin(),
                            source.materialRenderVertexCounts.begin() + groupCount, uint64_t{0});
        if (sum > outputCount) return "the group vertex counts add up to more than the output vertices";
    } else if (!source.cornerNormals.empty() && source.cornerNormals.size() < cornerCount) {
        return Sized("corner normals", source.cornerNormals.size(), cornerCount);
    }
    return {};
}

// Releases the storage of the lists and the name, not just their contents. The counts, flags and
// box values keep what they had, so they no longer describe the emptied lists until the next
// Build.
void CRenderMesh::DestroyArrays() {
    std::string().swap(name);
    Free(positions);
    Free(secondNodeFlags);
    Free(vertexBones);
    Free(groupFaceCounts);
    Free(auxWords);
    Free(facePlanes);
    Free(faceGroups);
    Free(faces);
    Free(cornerVertices);
    Free(cornerNormals);
    Free(texCoords);
    Free(edgePlanes);
    Free(groupVertexCounts);
    Free(outputPositions);
    Free(outputNormals);
    Free(normals);
    Free(boneNames);
    Free(boneVertexCounts);
    Free(positionBlocks);
    Free(planeBlocks);
}

// Derives two layouts of the box from centre, axes and halfExtents, so it has to run again
// whenever one of those changes. Each row of scaledAxes is an axis times its half extent, for
// example 2 along (0, 1, 0) gives (0, 2, 0). boxFrame holds the centre in column 0 and the same
// vectors in columns 1 to 3, so multiplying it by (1, ±1, ±1, ±1) gives a box corner.
void CRenderMesh::UpdateBounds() {
    const float c[3] = {centre.x, centre.y, centre.z};
    for (int i = 0; i < 3; ++i) {
        const float s[3] = {halfExtents[i] * axes[i].x, halfExtents[i] * axes[i].y,
                            halfExtents[i] * axes[i].z};
        for (int k = 0; k < 3; ++k) {
            scaledAxes[i][k] = s[k];
            boxFrame[k][i + 1] = s[k];
        }
        scaledAxes[i][3] = 0.0f;
    }
    for (int k = 0; k < 3; ++k) {
        boxFrame[k][0] = c[k];
        boxCentre[k] = c[k];
    }
    boxCentre[3] = 0.0f;
}

namespace {

void BuildPositionBlocks(CRenderMesh& mesh) {
    const uint32_t count = mesh.vertexCount;
    // This is an upper bound, as it rounds positions and not blocks. Five positions reserve 9
    // blocks, of which two are filled and the third takes the terminator; with no positions the
    // single block is the terminator.
    const std::size_t size = ((std::size_t{count} + 7) & ~std::size_t{7}) + 1;
    mesh.positionBlocks.assign(size, PositionBlock{});
    std::size_t block = 0;
    auto fill = [&](std::size_t b, const CVector3* lanes[4]) {
        for (int lane = 0; lane < 4; ++lane) {
            mesh.positionBlocks[b].x[lane] = lanes[lane]->x;
            mesh.positionBlocks[b].y[lane] = lanes[lane]->y;
            mesh.positionBlocks[b].z[lane] = lanes[lane]->z;
        }
    };
    for (uint32_t first = 0; first < count; first += 4, ++block) {
        const CVector3* lanes[4];
        // Lanes past the end repeat the last position, so that a partly used block holds no point
        // from outside the mesh: with 5 positions the second block is position 4 four times.
        for (uint32_t lane = 0; lane < 4; ++lane)
            lanes[lane] = &mesh.positions[std::min(first + lane, count - 1)];
        fill(block, lanes);
    }
    // Keeps the number of blocks before the terminator even by adding one made of position 0. Nine
    // positions fill 3 blocks and get a fourth. An odd number means at least one block was filled,
    // so position 0 exists.
    if (block % 2 == 1) {
        const CVector3* lanes[4] = {&mesh.positions[0], &mesh.positions[0], &mesh.positions[0],
                                    &mesh.positions[0]};
        fill(block++, lanes);
    }
    mesh.positionBlocks[block].x[0] = FloatTerminator();
}

void BuildPlaneBlocks(CRenderMesh& mesh) {
    const uint32_t count = mesh.faceCount;
    const std::size_t size = ((std::size_t{count} + 3) & ~std::size_t{3}) + 1;
    mesh.planeBlocks.assign(size, PlaneBlock{});
    std::size_t block = 0;
    for (uint32_t first = 0; first < count; first += 4, ++block) {
        PlaneBlock& b = mesh.planeBlocks[block];
        for (uint32_t lane = 0; lane < 4; ++lane) {
            // Unused lanes repeat the last normal but take FILLER_PLANE_D, which tells them apart
            // from a real face. Six faces give a second block with planes 4, 5, 5, 5, where the
            // last two lanes are filler. Unlike the position blocks, an odd number of blocks is
            // left as it is.
            const bool filler = first + lane >= count;
            const DbPlane& p = mesh.facePlanes[std::min(first + lane, count - 1)];
            b.nx[lane] = p.x;
            b.ny[lane] = p.y;
            b.nz[lane] = p.z;
            b.d[lane] = filler ? FILLER_PLANE_D : p.d;
        }
    }
    mesh.planeBlocks[block].nx[0] = FloatTerminator();
}

// The distance is stored as the dot product itself, so a point p lies on the plane when
// dot(normal, p) equals d, with no sign change. The normal is expected to be of unit length
// already.
DbPlane PlaneThrough(const CVector3& normal, const CVector3& point) {
    return DbPlane{normal.x, normal.y, normal.z, DotProduct(normal, point)};
}

} // namespace

// Checks the record before any member is changed, then rebuilds the arrays from it. A refused
// record leaves an empty mesh that keeps its name, and the caller learns of it only through the
// trace message.
void CRenderMesh::Build(const DbMesh& source, uint32_t buildFlags) {
    const std::string problem = CheckDbMesh(source, buildFlags);
    if (!problem.empty()) {
        TraceMessage("Render mesh \"%s\" left empty: %s\n", source.name.c_str(), problem.c_str());
        DbMesh empty;
        empty.name = source.name;
        // The nested call does the whole job for the empty record, so nothing may follow it but
        // the return. The recursion ends because a default DbMesh is expected to pass the check.
        Build(empty, 0);
        return;
    }

    name = source.name;
    centre = source.bounds.centre;
    radius = source.bounds.radius;
    for (int i = 0; i < 3; ++i) {
        axes[i] = source.bounds.axis[i];
        halfExtents[i] = source.bounds.halfExtent[i];
    }
    flags = 0;
    vertexCount = source.vertexCount;
    faceCount = source.faceCount;
    cornerCount = source.indexCount;
    outputVertexCount = 0;
    normalCount = 0;
    groupCount = 0;

    positions.assign(source.positions.begin(), source.positions.begin() + vertexCount);
    // The terminator makes the list one longer than vertexCount, so loops over the positions have
    // to use the count and not size(). The same holds for faces and facePlanes and their counts.
    positions.push_back(CVector3{FloatTerminator(), 0.0f, 0.0f});
    faces.assign(source.faceIndices.begin(), source.faceIndices.begin() + cornerCount);
    faces.push_back(INDEX_TERMINATOR);
    auxWords = source.listB;

    facePlanes.clear();
    if (!source.facePlanes.empty()) {
        facePlanes.assign(source.facePlanes.begin(), source.facePlanes.begin() + faceCount);
    } else {
        facePlanes.reserve(std::size_t{faceCount} + 1);
        for (uint32_t f = 0; f < faceCount; ++f) {
            const CVector3& p0 = positions[faces[3 * f]];
            const CVector3& p1 = positions[faces[3 * f + 1]];
            const CVector3& p2 = positions[faces[3 * f + 2]];
            CVector3 e1, e2, n;
            // The corner order decides which side the normal points to: corners (0,0,0), (1,0,0),
            // (0,1,0) give (0,0,1) with d = 0.
            n = Cross(p1.Sub(e1, p0), p2.Sub(e2, p0));
            // The comparison is negated so that a NaN length also takes the fallback normal
            // instead of reaching Normalized. The value tested is the squared length of the raw
            // cross product, so size matters too: a right triangle with legs of 0.01 gives 1e-8
            // and falls back, one with legs of 0.02 gives 1.6e-7 and does not.
            if (!(n.LengthSquared() > DEGENERATE_NORMAL_SQUARED)) n.Set(0.0f, 0.0f, 1.0f);
            CVector3 unit;
            facePlanes.push_back(PlaneThrough(n.Normalized(unit), p0));
        }
    }
    facePlanes.push_back(DbPlane{FloatTerminator(), 0.0f, 1.0f, 0.0f});

    secondNodeFlags.clear();
    if ((buildFlags & BUILD_SECOND_NODE) && !source.cornerColours.empty()) {
        secondNodeFlags.assign(vertexCount, 0);
        // One corner of exactly this colour is enough to mark its position, whatever colours the
        // other corners there have.
        for (uint32_t c = 0; c < cornerCount; ++c)
            if (source.cornerColours[c] == 0x00FF0000u) secondNodeFlags[faces[c]] = 1;
    }

    // The groups are worked out once and shared by faceGroups, the group counts and the welding,
    // so the three cannot disagree.
    const bool groupsUsed = (buildFlags & (BUILD_FACE_GROUPS | BUILD_VERTEX_DATA)) != 0;
    const std::vector<uint16_t> perFaceGroup = groupsUsed ? FaceGroupsOf(source) : std::vector<uint16_t>{};

    faceGroups.clear();
    edgePlanes.clear();
    if (buildFlags & BUILD_FACE_GROUPS) {
        flags |= MESH_FACE_GROUPS;
        faceGroups = perFaceGroup;
        if (!source.edgePlanes.empty()) {
            edgePlanes.assign(source.edgePlanes.begin(), source.edgePlanes.begin() + cornerCount);
        } else {
            edgePlanes.reserve(cornerCount);
            // Each edge gets a plane that contains it and stands upright on the face. When the
            // face normal follows the corner order, the edge normal points into the triangle: with
            // face normal (0,0,1) and an edge along (1,0,0) it is (0,1,0). A point of the face
            // plane is then inside when its dot product reaches d for all three edges.
            for (uint32_t f = 0; f < faceCount; ++f) {
                const CVector3 n{facePlanes[f].x, facePlanes[f].y, facePlanes[f].z};
                for (uint32_t k = 0; k < 3; ++k) {
                    const CVector3& start = positions[faces[3 * f + k]];
                    const CVector3& end = positions[faces[3 * f + (k + 1) % 3]];
                    CVector3 e, unit;
                    edgePlanes.push_back(PlaneThrough(Cross(n, end.Sub(e, start)).Normalized(unit), start));
                }
            }
        }
    }

    // These lists are cleared whether or not vertex data is wanted, so that building again with
    // fewer flags leaves nothing of the former mesh in them.
    texCoords.clear();
    boneNames.clear();
    vertexBones.clear();
    groupFaceCounts.clear();
    cornerVertices.clear();
    groupVertexCounts.clear();
    outputPositions.clear();
    outputNormals.clear();
    cornerNormals.clear();
    normals.clear();
    boneVertexCounts.clear();
    if (buildFlags & BUILD_VERTEX_DATA) {
        flags |= MESH_VERTEX_DATA;
        texCoords.reserve(source.texCoords1.size());
        for (const DbPair& pair : source.texCoords1)
            texCoords.push_back(Float2{pair.u, pair.v});
        if (!texCoords.empty()) flags |= MESH_TEXCOORDS;
        boneNames = source.boneNames;
        // Surplus bytes are cut off. A list that is too short is kept short here, and BindToBones
        // fills it up.
        vertexBones.assign(source.vertexBones.begin(),
                           source.vertexBones.begin() +
                               std::min<std::size_t>(source.vertexBones.size(), vertexCount));
        groupFaceCounts = GroupFaceCountsOf(source, perFaceGroup);

        std::vector<CVector3> distinctNormals;
        if (HasPreparedTables(source)) {
            cornerVertices.assign(source.cornerRenderVertices.begin(),
                                  source.cornerRenderVertices.begin() + cornerCount);
            groupVertexCounts = source.materialRenderVertexCounts;
            outputPositions = source.renderVertexSources;
            outputNormals.assign(source.renderVertexNormals.begin(),
                                 source.renderVertexNormals.begin() + outputPositions.size());
            distinctNormals = source.normals;
            outputVertexCount = static_cast<uint32_t>(outputPositions.size());
            // Index 0 is a valid replacement because this branch is taken only when the record has
            // at least one distinct normal.
            for (uint16_t& index : outputNormals) {
                if (index < distinctNormals.size()) continue;
                DebugStream << "Error" << '\n';
                index = 0; // the first distinct normal stands in for the missing one
            }
        } else if (!source.cornerNormals.empty()) {
            WeldResult weld;
            // Weld can fail halfway with its tables partly filled, and positions and planes are
            // already set by then, so the mesh is built anew from an empty record rather than left
            // in that state.
            if (!Weld(source, perFaceGroup, groupFaceCounts.size(), weld)) {
                TraceMessage("Render mesh \"%s\" left empty: too many output vertices or normals\n",
                             source.name.c_str());
                DbMesh empty;
                empty.name = source.name;
                Build(empty, 0);
                return;
            }
            cornerVertices = std::move(weld.cornerVertices);
            groupVertexCounts = std::move(weld.groupVertexCounts);
            outputPositions = std::move(weld.outputPositions);
            outputNormals = std::move(weld.outputNormals);
            distinctNormals = std::move(weld.distinctNormals);
            outputVertexCount = static_cast<uint32_t>(outputPositions.size());
        }

        // A record with neither prepared tables nor corner normals arrives with 0 output vertices.
        // It keeps its texture coordinates and group counts but does not get MESH_LIT.
        if (outputVertexCount != 0) {
            flags |= MESH_LIT;
            cornerNormals.reserve(std::size_t{cornerCount} + 1);
            for (uint32_t c = 0; c < cornerCount; ++c)
                cornerNormals.push_back(outputNormals[cornerVertices[c]]);
            cornerNormals.push_back(INDEX_TERMINATOR);
            normals.reserve(outputVertexCount);
            // The distinct normals are spread out to one slot per output vertex, so normals[i]
            // belongs to outputPositions[i] and a shared normal is repeated. This is why
            // normalCount equals outputVertexCount.
            for (uint16_t index : outputNormals) {
                const CVector3& n = distinctNormals[index];
                normals.push_back(Vector3Slot{n.x, n.y, n.z, 0.0f});
            }
            normalCount = outputVertexCount;
        }
    }
    groupCount = static_cast<uint32_t>(groupFaceCounts.size());

    // The box forms and blocks are derived from the finished members, so they come after the
    // positions, face planes and their terminators are in place.
    UpdateBounds();
    BuildPositionBlocks(*this);
    BuildPlaneBlocks(*this);
}

void BuildRenderMeshFromDb(const DbMesh& source, CRenderMesh& mesh, MaterialLibrary& library,
                           uint32_t buildFlags) {
    mesh.Build(source, buildFlags);
    // Materials are appended in the order of the names, so that a face group's number also finds
    // its material.
    for (const std::string& materialName : source.materialNames)
        mesh.materials.push_back(library.Find(materialName));
}

// Takes each position from the part's space through the world into the space of its bone, then
// sorts the positions by bone and renumbers what refers to them. The bones' current world
// transforms are used, so they must be in the pose the mesh was made for. Without parts, bone
// bytes or names the mesh stays untouched.
void CRenderMesh::BindToBones(const CTransform& partTransform, const PartOwner<BonePart>& boneOwner) {
    if (boneOwner.parts.empty() || vertexBones.empty() || boneNames.empty()) return;
    const std::size_t boneCount = boneOwner.parts.size();

    // Translates the record's bone numbers into indexes of boneOwner.parts by name, the first part
    // of that name winning. A name that no part carries stays at 0 and goes to the first bone.
    std::vector<uint8_t> remap(boneNames.size(), 0);
    for (std::size_t k = 0; k < boneNames.size(); ++k) {
        for (std::size_t b = 0; b < boneCount; ++b) {
            if (boneOwner.parts[b].name == boneNames[k]) {
                remap[k] = static_cast<uint8_t>(std::min<std::size_t>(b, 0xFF));
                break;
            }
        }
    }
    // Bone parts beyond 255 cannot be named by a byte; their positions stay with the first bone.

    if (!partTransform.worldValid) partTransform.UpdateWorld();
    // The loop below reads the world values directly, so stale ones have to be refreshed before it
    // starts.
    for (const BonePart& bone : boneOwner.parts)
        if (!bone.worldValid) bone.UpdateWorld();

    const uint32_t count = std::min<uint32_t>(vertexCount, static_cast<uint32_t>(vertexBones.size()));
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t byte = vertexBones[i];
        const uint8_t b = byte < remap.size() ? remap[byte] : 0;
        vertexBones[i] = b;
        const CTransform& bone = boneOwner.parts[b];
        CVector3 scaled, rotated, world, relative, local;
        // The part's scale, rotation and translation are applied in this order, and the bone's are
        // undone in the reverse order. Without rotation, a point at x = 1 in an unscaled part at x
        // = 10 is at 11 in the world; for a bone at x = 8 with scale 2 that is 3 relative and 1.5
        // local.
        positions[i].Scale(scaled, partTransform.worldScale);
        QuatRotate(rotated, partTransform.worldRotation, scaled);
        rotated.Add(world, partTransform.worldPosition);
        world.Sub(relative, bone.worldPosition);
        QuatInverseRotate(local, bone.worldRotation, relative);
        positions[i] = local.Divide(scaled, bone.worldScale);
    }
    // Positions without a bone byte (a short list) go with the first bone.
    vertexBones.resize(vertexCount, 0);

    // New order: bone by bone in list order, ascending index within a bone.
    boneVertexCounts.assign(boneCount, 0);
    for (uint32_t i = 0; i < vertexCount; ++i)
        ++boneVertexCounts[vertexBones[i]];
    std::vector<uint32_t> next(boneCount, 0);
    // The start of each bone is the sum of the counts before it. Bone bytes 1, 0, 1 give counts 1
    // and 2 and starts 0 and 1, so the positions move to 1, 0 and 2.
    for (std::size_t b = 1; b < boneCount; ++b)
        next[b] = next[b - 1] + boneVertexCounts[b - 1];
    std::vector<uint16_t> newIndex(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i)
        newIndex[i] = static_cast<uint16_t>(next[vertexBones[i]]++);

    std::vector<CVector3> sorted(std::size_t{vertexCount} + 1);
    std::vector<uint8_t> sortedBones(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        sorted[newIndex[i]] = positions[i];
        sortedBones[newIndex[i]] = vertexBones[i];
    }
    // The sorted list replaces the old one, terminator included, so the end mark has to be written
    // again.
    sorted[vertexCount] = CVector3{FloatTerminator(), 0.0f, 0.0f};
    positions = std::move(sorted);
    vertexBones = std::move(sortedBones);
    // The flags exist only when they were asked for at build time; an empty list fails this test
    // and stays empty.
    if (secondNodeFlags.size() == vertexCount) {
        std::vector<uint8_t> sortedFlags(vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i)
            sortedFlags[newIndex[i]] = secondNodeFlags[i];
        secondNodeFlags = std::move(sortedFlags);
    }
    // Stops at cornerCount because the entry after it is the terminator, which is no position
    // index and must not be renumbered.
    for (uint32_t c = 0; c < cornerCount && c < faces.size(); ++c)
        faces[c] = newIndex[faces[c]];
    // Output vertices keep their own order and only the positions they refer to have moved, so
    // cornerVertices and normals need no change of order.
    for (uint16_t& position : outputPositions)
        position = newIndex[position];

    // With the names gone, a second call returns at its first test. Otherwise it would move the
    // positions again and read the new part indexes as name numbers.
    boneNames.clear();
}

} // namespace Zarngen
