// Rebuild of a database as exported into the compact form the game loads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/exception.h"
#include "engine/scene/scene_db.h"

namespace Zarngen {

namespace {

[[noreturn]] void ThrowBadMesh(const DbMesh& mesh, const char* what) {
    throw CException("Rebuild, mesh \"" + mesh.name + "\": " + what);
}

// Material number of every face: the face materials when present, else the
// grouping given by the material face counts, else material 0.
std::vector<std::uint32_t> FaceMaterialNumbers(const DbMesh& mesh) {
    std::vector<std::uint32_t> result(mesh.faceCount, 0);
    if (!mesh.faceMaterials.empty()) {
        if (mesh.faceMaterials.size() < mesh.faceCount)
            ThrowBadMesh(mesh, "face materials shorter than the faces");
        for (std::uint32_t f = 0; f < mesh.faceCount; ++f)
            result[f] = mesh.faceMaterials[f];
        return result;
    }
    // Without face materials, faces are taken to lie in runs, one run per material. Counts {2, 3}
    // over 6 faces give 0 0 1 1 1 0: a face beyond the runs keeps material 0, and counts adding up
    // to more than the faces are cut off by the test on face.
    std::uint32_t face = 0;
    for (std::uint32_t j = 0; j < mesh.materialFaceCounts.size(); ++j)
        for (std::uint32_t k = 0; k < mesh.materialFaceCounts[j] && face < mesh.faceCount; ++k)
            result[face++] = j;
    return result;
}

// Establishes the bounds that the later steps index by without testing again, so it must run
// before them. The index loop covers the whole faceIndices list, including entries past
// indexCount, because CompactVertices rewrites all of them.
void CheckMesh(const DbMesh& mesh) {
    if (mesh.vertexCount > mesh.positions.size()) ThrowBadMesh(mesh, "vertex count above the positions");
    if (mesh.indexCount > mesh.faceIndices.size()) ThrowBadMesh(mesh, "index count above the face indices");
    // Widened to 64 bits before multiplying, so that a huge face count cannot wrap to a small
    // product and pass.
    if (std::uint64_t{mesh.faceCount} * 3 > mesh.indexCount)
        ThrowBadMesh(mesh, "face count above the index count");
    for (std::uint16_t index : mesh.faceIndices)
        if (index >= mesh.vertexCount) ThrowBadMesh(mesh, "face index out of range");
    if (!mesh.vertexBones.empty() && mesh.vertexBones.size() < mesh.vertexCount)
        ThrowBadMesh(mesh, "vertex bones shorter than the vertices");
}

float SquaredDistance(const CVector3& a, const CVector3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Turns each mesh vertex into one render vertex for every distinct pair of material and normal
// found at its corners. Corners are bucketed by vertex, their normals merged into groups, and the
// pairs sorted so that equal ones lie together and can share a number. It needs a mesh that passed
// CheckMesh and filled materialFaceCounts, whose size sets the number of materials. Normals,
// sources and counts are appended to their lists, while cornerRenderVertices is assigned afresh.
void BuildSplitVertices(DbMesh& mesh, const std::vector<std::uint32_t>& faceMaterial) {
    const std::uint32_t corners = mesh.faceCount * 3;
    if (mesh.cornerNormals.size() < corners) ThrowBadMesh(mesh, "corner normals shorter than the corners");

    // Corners of every vertex, in face order.
    std::vector<std::uint32_t> start(std::size_t{mesh.vertexCount} + 1, 0);
    // Counts go one slot higher than the vertex, so the running sum below leaves start[v] at the
    // first corner of v and start[v + 1] just past its last. Indices 0 1 2 0 2 3 give counts 0 2 1
    // 2 1, then starts 0 2 3 5 6, and the corners end up ordered 0 3 1 2 4 5.
    for (std::uint32_t c = 0; c < corners; ++c)
        ++start[mesh.faceIndices[c] + 1];
    for (std::uint32_t v = 0; v < mesh.vertexCount; ++v)
        start[v + 1] += start[v];
    // A second copy serves as the moving write positions, because start is needed unchanged when
    // the groups are built.
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    std::vector<std::uint32_t> cornersOfVertex(corners);
    for (std::uint32_t c = 0; c < corners; ++c)
        cornersOfVertex[fill[mesh.faceIndices[c]]++] = c;

    // Normal groups, numbered vertex by vertex.
    struct Group {
        CVector3 normal;
        std::uint32_t vertex;
        std::int64_t normalIndex;
    };
    std::vector<Group> groups;
    std::vector<std::uint32_t> groupOfCorner(corners);
    for (std::uint32_t v = 0; v < mesh.vertexCount; ++v) {
        const std::size_t first = groups.size();
        for (std::uint32_t i = start[v]; i < start[v + 1]; ++i) {
            const std::uint32_t c = cornersOfVertex[i];
            const CVector3& n = mesh.cornerNormals[c];
            std::size_t g = first;
            // Two normals count as equal when they are at most about 0.032 apart, the square root
            // of 0.001. The comparison is with the first normal of the group, which is kept as it
            // is and not averaged, so the order of the corners can affect the grouping. The search
            // begins at first, so a group never spans two vertices.
            while (g < groups.size() && SquaredDistance(groups[g].normal, n) > 0.001f)
                ++g;
            if (g == groups.size()) groups.push_back(Group{n, v, -1});
            groupOfCorner[c] = static_cast<std::uint32_t>(g);
        }
    }

    // One render vertex per (material, group) pair, material by material.
    const std::uint32_t materials = static_cast<std::uint32_t>(mesh.materialFaceCounts.size());
    std::vector<std::uint64_t> pairs;
    pairs.reserve(corners);
    for (std::uint32_t c = 0; c < corners; ++c) {
        const std::uint32_t j = faceMaterial[c / 3];
        // Material in the high half and group in the low half make a plain integer comparison sort
        // by material first, then by group and thus by vertex. Material 1 with group 5 becomes
        // 0x100000005. Corners whose material number has no entry in materialFaceCounts produce no
        // pair.
        if (j < materials) pairs.push_back(std::uint64_t{j} << 32 | groupOfCorner[c]);
    }
    std::vector<std::uint32_t> order(pairs.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return pairs[a] < pairs[b]; });
    // Repeats the filter used to build pairs, so that entry i names the corner that produced
    // pairs[i]. The two conditions must stay identical or corners would receive the render
    // vertices of others.
    std::vector<std::uint32_t> cornerOfPair;
    cornerOfPair.reserve(pairs.size());
    for (std::uint32_t c = 0; c < corners; ++c)
        if (faceMaterial[c / 3] < materials) cornerOfPair.push_back(c);

    mesh.cornerRenderVertices.assign(mesh.indexCount, 0);
    std::uint32_t renderVertex = 0;
    std::size_t p = 0;
    for (std::uint32_t j = 0; j < materials; ++j) {
        std::uint32_t count = 0;
        // The pairs are sorted by material, so p runs through them just once across all passes of
        // the outer loop.
        while (p < order.size() && (pairs[order[p]] >> 32) == j) {
            const std::uint64_t key = pairs[order[p]];
            Group& group = groups[static_cast<std::uint32_t>(key)];
            // Tested before the number is used: 65535 is the last one that fits the 16-bit lists,
            // and the next new pair throws. The normals are limited in the same way.
            if (renderVertex > 0xFFFF) ThrowBadMesh(mesh, "more than 65536 render vertices");
            // A group's normal is stored the first time one of its pairs comes up. A group used by
            // two materials therefore yields two render vertices that share one normal.
            if (group.normalIndex < 0) {
                if (mesh.normals.size() > 0xFFFF) ThrowBadMesh(mesh, "more than 65536 normals");
                group.normalIndex = static_cast<std::int64_t>(mesh.normals.size());
                mesh.normals.push_back(group.normal);
            }
            mesh.renderVertexSources.push_back(static_cast<std::uint16_t>(group.vertex));
            mesh.renderVertexNormals.push_back(static_cast<std::uint16_t>(group.normalIndex));
            for (; p < order.size() && pairs[order[p]] == key; ++p)
                mesh.cornerRenderVertices[cornerOfPair[order[p]]] = static_cast<std::uint16_t>(renderVertex);
            ++renderVertex;
            ++count;
        }
        if (count > 0xFFFF) ThrowBadMesh(mesh, "more than 65535 render vertices in one material");
        // Pushed even when count is 0, so that the list stays parallel to materialFaceCounts.
        mesh.materialRenderVertexCounts.push_back(static_cast<std::uint16_t>(count));
    }
}

// Drops vertices no face corner uses and renumbers the rest in order.
void CompactVertices(DbMesh& mesh) {
    constexpr std::uint32_t kUnused = 0xFFFFFFFF;
    std::vector<std::uint32_t> renumber(mesh.vertexCount, kUnused);
    for (std::uint32_t c = 0; c < mesh.indexCount; ++c)
        renumber[mesh.faceIndices[c]] = 0;
    std::uint32_t used = 0;
    for (std::uint32_t v = 0; v < mesh.vertexCount; ++v) {
        if (renumber[v] == kUnused) continue;
        renumber[v] = used;
        // Moving in place is possible because used never exceeds v, so no entry is overwritten
        // before it has been read. With vertex 1 of four unused, vertices 0, 2 and 3 become 0, 1
        // and 2.
        mesh.positions[used] = mesh.positions[v];
        if (!mesh.vertexBones.empty()) mesh.vertexBones[used] = mesh.vertexBones[v];
        ++used;
    }
    // The range is tested here because renderVertexSources may have come with the mesh and is not
    // covered by CheckMesh. An entry of faceIndices past indexCount also throws if it names a
    // vertex that no earlier entry marked as used.
    auto renumbered = [&](std::uint16_t index) {
        if (index >= mesh.vertexCount || renumber[index] == kUnused)
            ThrowBadMesh(mesh, "index names an unused vertex");
        return static_cast<std::uint16_t>(renumber[index]);
    };
    for (std::uint16_t& index : mesh.faceIndices)
        index = renumbered(index);
    for (std::uint16_t& source : mesh.renderVertexSources)
        source = renumbered(source);
    mesh.positions.resize(used);
    if (!mesh.vertexBones.empty()) mesh.vertexBones.resize(used);
    mesh.vertexCount = used;
}

// Subtracts in 64 bits, since two 32-bit times far apart can differ by more than 32 bits hold.
float Span(std::int32_t later, std::int32_t earlier) {
    return static_cast<float>(std::int64_t{later} - std::int64_t{earlier});
}

CVector3 Combine(float a, const CVector3& p, float b, const CVector3& q) {
    return CVector3{a * p.x + b * q.x, a * p.y + b * q.y, a * p.z + b * q.z};
}

// Rotation vector of conj(a) x b.
CQuaternion LogRelative(const CQuaternion& a, const CQuaternion& b) {
    CQuaternion product, result;
    a.MultiplyConjugate(product, b);
    CQuaternion::Log(result, product);
    return result;
}

// q x Exp(-(ka p + kb n) / 2).
CQuaternion ControlPoint(const CQuaternion& q, float ka, const CQuaternion& p, float kb,
                         const CQuaternion& n) {
    CQuaternion v;
    v.x = -(ka * p.x + kb * n.x) / 2.0f;
    v.y = -(ka * p.y + kb * n.y) / 2.0f;
    v.z = -(ka * p.z + kb * n.z) / 2.0f;
    v.w = 0.0f;
    CQuaternion e, result;
    CQuaternion::Exp(e, v);
    q.Multiply(result, e);
    return result;
}

// Weighs the differences to the previous and next key by tension, continuity and bias. An inner
// key gets both tangents; the first key gets only outTangent and the last only inTangent, their
// other tangent staying as it was. A list of fewer than two keys is left alone.
void PositionTangents(std::vector<DbPosKey>& keys) {
    const std::size_t n = keys.size();
    if (n < 2) return;
    for (std::size_t i = 0; i < n; ++i) {
        DbPosKey& k = keys[i];
        const float t = k.params.tension, c = k.params.continuity, b = k.params.bias;
        const float ac = std::fabs(c);
        if (i == 0) {
            const CVector3 dN = geometry::Minus(keys[1].value, k.value);
            // An end key has one neighbour, so Combine's second term is given weight 0 and dN
            // merely fills the argument. With all three parameters 0 the tangent is twice the
            // difference.
            k.outTangent = Combine((2.0f - ac) * (1 - t) * (1 - c) * (1 - b), dN, 0.0f, dN);
        } else if (i == n - 1) {
            const CVector3 dP = geometry::Minus(k.value, keys[i - 1].value);
            k.inTangent = Combine((2.0f - ac) * (1 - t) * (1 - c) * (1 + b), dP, 0.0f, dP);
        } else {
            const CVector3 dP = geometry::Minus(k.value, keys[i - 1].value);
            const CVector3 dN = geometry::Minus(keys[i + 1].value, k.value);
            const float half = Span(keys[i + 1].time, keys[i - 1].time) / 2.0f;
            // Corrects for uneven key spacing. Times 0, 10 and 40 make half 20, so with continuity
            // 0 fin is 0.5 and fout 1.5; even spacing makes both 1. The correction fades as
            // continuity grows in size and is gone at 1 or -1, where both factors are 1.
            const float fin = ac + Span(k.time, keys[i - 1].time) / half * (1 - ac);
            const float fout = ac + Span(keys[i + 1].time, k.time) / half * (1 - ac);
            k.inTangent = Combine(fin * ((1 - t) * (1 - c) * (1 + b) / 2), dP,
                                  fin * ((1 - t) * (1 + c) * (1 - b) / 2), dN);
            k.outTangent = Combine(fout * ((1 - t) * (1 + c) * (1 + b) / 2), dP,
                                   fout * ((1 - t) * (1 - c) * (1 - b) / 2), dN);
        }
    }
}

// Computes two control rotations for each key from the rotation vectors towards its neighbours, gP
// towards the previous key and gN towards the next, using the same parameter weights as
// PositionTangents. Like there, fewer than two keys are left untouched.
void RotationControls(std::vector<DbRotKey>& keys) {
    const std::size_t n = keys.size();
    if (n < 2) return;
    std::vector<CQuaternion> values(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = keys[i].value;
    for (std::size_t i = 0; i < n; ++i) {
        DbRotKey& k = keys[i];
        const float t = k.params.tension, c = k.params.continuity, b = k.params.bias;
        const float ac = std::fabs(c);
        const bool inner = i > 0 && i < n - 1;
        CQuaternion gP, gN;
        float fin, fout;
        // An end key uses its only neighbour for both directions. The factors 0 and 2 mean that
        // with continuity 0 the control facing into the curve, outControl here and inControl at
        // the last key, has zero weights and equals the key's own rotation.
        if (i == 0) {
            gN = LogRelative(values[i], values[i + 1]);
            gP = gN;
            fout = 0.0f;
            fin = 2.0f;
        } else if (i == n - 1) {
            gP = LogRelative(values[i], values[i - 1]);
            gN = gP;
            fout = 2.0f;
            fin = 0.0f;
        } else {
            gP = LogRelative(values[i], values[i - 1]);
            gN = LogRelative(values[i], values[i + 1]);
            const float half = Span(keys[i + 1].time, keys[i - 1].time) / 2.0f;
            fin = Span(k.time, keys[i - 1].time) / half;
            fout = Span(keys[i + 1].time, k.time) / half;
        }
        const float u = ac + fout * (1 - ac);
        const float nn = ac + fin * (1 - ac);
        float kR = (1 - t) * (1 - c) * (1 - b) * u / 2;
        const float kQ = (1 - t) * (1 + c) * (1 + b) * u / 2;
        const float kP = (1 - t) * (1 + c) * (1 - b) * nn / 2;
        float kO = (1 - t) * (1 + b) * (1 - c) * nn / 2;
        // The outgoing tangent is kR gN - kQ gP, as gP points backwards, and the control needs
        // that tangent less the full step gN; hence the weight 1 - kR on gN. kO is turned over for
        // the same reason on the incoming side. With zero parameters and even spacing all four
        // weights are 0.5, and both controls are q x Exp(-(gP + gN) / 4), the familiar squad
        // control.
        if (inner) {
            kR = 1 - kR;
            kO = 1 - kO;
        }
        k.outControl = ControlPoint(values[i], kQ, gP, kR, gN);
        k.inControl = ControlPoint(values[i], kO, gP, kP, gN);
    }
}

} // namespace

// The order matters: CheckMesh guards the indexing of everything after it, materialFaceCounts must
// be filled before BuildSplitVertices takes the number of materials from it, and CompactVertices
// comes last so that it also renumbers the new renderVertexSources.
void ComputeMeshDerivedData(DbMesh& mesh) {
    CheckMesh(mesh);
    const std::vector<std::uint32_t> faceMaterial = FaceMaterialNumbers(mesh);
    if (mesh.materialFaceCounts.empty()) {
        for (std::uint32_t j = 0; j < mesh.materialNames.size(); ++j)
            mesh.materialFaceCounts.push_back(
                static_cast<std::uint16_t>(std::count(faceMaterial.begin(), faceMaterial.end(), j)));
    }
    // A mesh that already has corner render vertices keeps them, so a second rebuild does not
    // append another set to the lists.
    if (mesh.cornerRenderVertices.empty()) {
        if (!mesh.cornerNormals.empty()) BuildSplitVertices(mesh, faceMaterial);
        mesh.cornerNormals.clear();
    }
    CompactVertices(mesh);
}

// Must follow ComputeMeshDerivedData, which still reads the face materials and corner normals
// dropped here.
void StripMeshSourceData(DbMesh& mesh) {
    mesh.facePlanes.clear();
    mesh.edgePlanes.clear();
    mesh.faceMaterials.clear();
    mesh.cornerNormals.clear();
}

// Scale keys have no step of their own and pass through unchanged.
void ComputeAnimationTangents(DbAnimation& animation) {
    PositionTangents(animation.positionKeys);
    RotationControls(animation.rotationKeys);
}

// Keeps only the time and value of each key; parameters, tangents and controls are lost, so the
// spline cannot be recovered from the samples.
void CompactAnimationKeys(DbAnimation& a) {
    a.rotationSamples.clear();
    for (const DbRotKey& k : a.rotationKeys)
        a.rotationSamples.push_back(DbRotSample{k.time, k.value});
    a.positionSamples.clear();
    for (const DbPosKey& k : a.positionKeys)
        a.positionSamples.push_back(DbVecSample{k.time, k.value});
    a.scaleSamples.clear();
    for (const DbScaleKey& k : a.scaleKeys)
        a.scaleSamples.push_back(DbVecSample{k.time, k.value});
    a.rotationKeys.clear();
    a.positionKeys.clear();
    a.scaleKeys.clear();
}

void CSceneDb::Rebuild(std::uint32_t options) {
    // Built on copies and put in place only when every record succeeded, so
    // that a bad mesh leaves the database as it was.
    std::map<std::string, DbMesh> rebuiltMeshes = meshes;
    std::map<std::string, DbAnimation> rebuiltAnimations = animations;
    for (auto& [name, mesh] : rebuiltMeshes) {
        ComputeMeshDerivedData(mesh);
        StripMeshSourceData(mesh);
    }
    for (auto& [name, animation] : rebuiltAnimations)
        ComputeAnimationTangents(animation);
    if (options & 1)
        for (auto& [name, animation] : rebuiltAnimations)
            CompactAnimationKeys(animation);
    // The swaps come after the last step that can throw, so meshes, animations and version change
    // together or not at all. The previous maps are released when the locals go out of scope.
    meshes.swap(rebuiltMeshes);
    animations.swap(rebuiltAnimations);
    version = kDbVersion;
}

} // namespace Zarngen
