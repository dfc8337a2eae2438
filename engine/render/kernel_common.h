// What the kernel families share: the per-family scratch (relative transform and camera-space box),
// the iterative world update, the box test, the eye in object space, the instance occlusion test and
// the vertex-normal rebuild, written once over a numeric policy per family.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/core/math_helpers.h"
#include "engine/core/matrix3.h"
#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/depth_pyramid.h"
#include "engine/render/kernel_families.h"
#include "engine/render/mesh_pipeline.h"

namespace Zarngen::kernels {

// Touched word of a rebuilt normal slot: all bits set.
constexpr uint32_t TOUCHED_BITS = 0xFFFFFFFFu;

struct Scratch {
    float r[3][3]; // relative rotation x scale ratio, rows x, y, z
    float t[3];
    float c[3];    // camera-space box centre
    float a[3][3]; // camera-space half axes a[i] = R (axis_i x halfExtent_i)
};

inline float RoundFraction(float v, int bits) {
    uint32_t u = std::bit_cast<uint32_t>(v);
    if ((u & 0x7F800000u) == 0x7F800000u) return v; // infinity, not a number
    const int drop = 23 - bits;
    const uint32_t half = 1u << (drop - 1);
    u = (u + half - 1 + ((u >> drop) & 1u)) & ~((1u << drop) - 1u);
    return std::bit_cast<float>(u);
}

// Brings a frame's world values up to date without recursion: up to the first valid frame (or one
// directly under the root), then composed on the way down as CTransform::UpdateWorld does.
inline void UpdateWorldIterative(const CTransform& frame) {
    constexpr int MAX_CHAIN = 64;
    const CTransform* chain[MAX_CHAIN];
    int count = 0;
    const CTransform* f = &frame;
    while (!f->worldValid) {
        const CTransform* parent = f->parent;
        if (!parent || parent->IsRoot()) {
            f->worldRotation = f->localRotation;
            f->worldPosition = f->localPosition;
            f->worldScale = f->localScale;
            f->worldValid = 1;
            break;
        }
        if (count == MAX_CHAIN) {
            f->UpdateWorld(); // deeper than any model: the recursive update finishes the walk
            break;
        }
        chain[count++] = f;
        f = parent;
    }
    while (count > 0) {
        const CTransform& n = *chain[--count];
        const CTransform& p = *n.parent;
        p.worldRotation.Multiply(n.worldRotation, n.localRotation);
        CVector3 scaled, rotated;
        n.localPosition.Scale(scaled, p.worldScale);
        QuatRotate(rotated, p.worldRotation, scaled);
        rotated.Add(n.worldPosition, p.worldPosition);
        MultiplyScale(n.worldScale, p.worldScale, n.localScale);
        n.worldValid = 1;
    }
}

// The relative transform of the camera and the node into the scratch (skipped while cached).
template <typename P> void RelativeTransform(Scratch& s, const CCamera& camera, const CTransform& node) {
    if (KernelStateWord & KERNEL_CACHED_TRANSFORM) return;
    const CTransform& cam = camera.frame;
    UpdateWorldIterative(cam);
    UpdateWorldIterative(node);
    const float k = P::Recip(cam.worldScale);
    CVector3 offset, scaled, t;
    node.worldPosition.Sub(offset, cam.worldPosition);
    offset.Scale(scaled, k);
    QuatInverseRotate(t, cam.worldRotation, scaled);
    const float ratio = node.worldScale * k;
    CQuaternion q;
    cam.worldRotation.MultiplyConjugate(q, node.worldRotation);
    CMatrix3 m;
    m.FromQuaternion(q);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            s.r[i][j] = m.m[i][j] * ratio;
    s.t[0] = t.x;
    s.t[1] = t.y;
    s.t[2] = t.z;
    KernelStateWord |= KERNEL_CACHED_TRANSFORM;
}

template <typename P>
void PlaceBox(Scratch& s, const CCamera& camera, const CTransform& node, const OrientedBox& box) {
    if (KernelStateWord & KERNEL_CACHED_BOX) return;
    RelativeTransform<P>(s, camera, node);
    const float* c = &box.centre.x;
    for (int i = 0; i < 3; ++i)
        s.c[i] = s.r[i][0] * c[0] + s.r[i][1] * c[1] + s.r[i][2] * c[2] + s.t[i];
    for (int k = 0; k < 3; ++k) {
        const float h[3] = {box.axis[k].x * box.halfExtent[k], box.axis[k].y * box.halfExtent[k],
                            box.axis[k].z * box.halfExtent[k]};
        for (int i = 0; i < 3; ++i)
            s.a[k][i] = s.r[i][0] * h[0] + s.r[i][1] * h[1] + s.r[i][2] * h[2];
    }
    KernelStateWord |= KERNEL_CACHED_BOX;
}

inline float Abs(float v) {
    return v < 0.0f ? -v : v;
}

// 64 wholly outside, else the OR of the crossing codes (0 wholly inside); all comparisons strict.
template <typename P>
uint32_t BoxTest(Scratch& s, const CCamera& camera, const CTransform& node, const OrientedBox& box) {
    PlaceBox<P>(s, camera, node, box);
    const float rz = Abs(s.a[0][2]) + Abs(s.a[1][2]) + Abs(s.a[2][2]);
    const float cz = s.c[2];
    if (camera.nearPlane - cz > rz || cz - camera.farPlane > rz) return CLIP_OUT;
    uint32_t code = 0;
    if (camera.nearPlane - cz > -rz) code |= CLIP_NEAR;
    if (cz - camera.farPlane > -rz) code |= CLIP_FAR;
    struct Side {
        const CVector3* n;
        int axis; // 0: (x, z), 1: (y, z)
        uint32_t bit;
    };
    const Side sides[4] = {{&camera.planeLeft, 0, CLIP_LEFT},
                           {&camera.planeRight, 0, CLIP_RIGHT},
                           {&camera.planeTop, 1, CLIP_TOP},
                           {&camera.planeBottom, 1, CLIP_BOTTOM}};
    for (const Side& side : sides) {
        const float nu = side.axis == 0 ? side.n->x : side.n->y;
        const float nz = side.n->z;
        const int u = side.axis;
        const float d = nu * s.c[u] + nz * s.c[2];
        const float r = Abs(nu * s.a[0][u] + nz * s.a[0][2]) + Abs(nu * s.a[1][u] + nz * s.a[1][2]) +
                        Abs(nu * s.a[2][u] + nz * s.a[2][2]);
        if (d > r) return CLIP_OUT;
        if (Abs(d) < r) code |= side.bit;
    }
    return code;
}

// The camera's world position in the node's object space, as the reference stage 2 computes it.
inline CVector3 EyeInObject(const CCamera& camera, const CTransform& node) {
    UpdateWorldIterative(camera.frame);
    UpdateWorldIterative(node);
    CVector3 offset, local, result;
    camera.frame.worldPosition.Sub(offset, node.worldPosition);
    QuatInverseRotate(local, node.worldRotation, offset);
    const float scale = node.worldScale == 0.0f ? 1.0f : node.worldScale;
    return local.Scale(result, 1.0f / scale);
}

// Hidden when no corner of the cached box is nearer than the near plane, its screen rectangle lies
// within the viewport, and the pyramid (in the family's form) answers that nothing of it shows.
template <typename P>
bool OccludeBox(Scratch& s, const CCamera& camera, const CTransform& node, const OrientedBox& box,
                const CDepthPyramid& pyramid) {
    PlaceBox<P>(s, camera, node, box);
    float minX = 0, maxX = 0, minY = 0, maxY = 0, largestQ = 0;
    for (int corner = 0; corner < 8; ++corner) {
        float p[3];
        for (int i = 0; i < 3; ++i) {
            p[i] = s.c[i] + ((corner & 1) ? s.a[0][i] : -s.a[0][i]) +
                   ((corner & 2) ? s.a[1][i] : -s.a[1][i]) + ((corner & 4) ? s.a[2][i] : -s.a[2][i]);
        }
        if (p[2] < camera.nearPlane) return false;
        const float q = P::Recip(p[2]);
        const float px = p[0] * q, py = p[1] * q;
        if (corner == 0) {
            minX = maxX = px;
            minY = maxY = py;
            largestQ = q;
        } else {
            minX = px < minX ? px : minX;
            maxX = px > maxX ? px : maxX;
            minY = py < minY ? py : minY;
            maxY = py > maxY ? py : maxY;
            largestQ = q > largestQ ? q : largestQ;
        }
    }
    const float x0 = camera.scaleX * minX + camera.centreX, y0 = camera.scaleY * minY + camera.centreY;
    const float x1 = camera.scaleX * maxX + camera.centreX, y1 = camera.scaleY * maxY + camera.centreY;
    const ClipRect& v = camera.viewport;
    if (x0 < float(v.left) || x1 > float(v.right) || y0 < float(v.top) || y1 > float(v.bottom)) return false;
    return !pyramid.QueryDepthPyramid(P::QUERY_FORM, x0, y0, x1, y1, largestQ);
}

// Culls kept faces whose screen rectangle the pyramid hides, or that lie off the viewport of an
// instance that crosses the frustum.
template <typename P>
void OcclusionCullFacesOf(CMeshPipeline& p, const CCamera& camera, const RenderMeshView& mesh) {
    if (!p.depthPyramid) return;
    const ClipRect& v = camera.viewport;
    for (uint32_t f = 0; f < mesh.faceCount; ++f) {
        if (p.faceCodes[f] & (CODE_CULLED | CLIP_NEAR | CLIP_FAR)) continue;
        const uint16_t* face = mesh.faces + 3 * size_t(f);
        const ProjectedPoint& a = p.screenVertices[face[0]];
        const ProjectedPoint& b = p.screenVertices[face[1]];
        const ProjectedPoint& c = p.screenVertices[face[2]];
        const float x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
        const float y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
        const float q = std::max({a.rhw, b.rhw, c.rhw});
        const bool off =
            x1 < float(v.left) || float(v.right) < x0 || float(v.top) > y1 || float(v.bottom) < y0;
        if ((p.objectCode != 0 && off) ||
            !p.depthPyramid->QueryDepthPyramid(P::QUERY_FORM, x0, y0, x1, y1, q))
            p.faceCodes[f] = CODE_CULLED;
    }
}

inline bool IsTouched(const NormalEntry& e) {
    return std::bit_cast<uint32_t>(e.w) != 0;
}

// Vertex normals of a deforming mesh: a face contributes its unit normal to all three of its slots
// when it is kept, or when it is culled but one of its vertices is used; touched slots are normalised.
template <typename P> void RebuildNormalsOf(CMeshPipeline& p, const RenderMeshView& mesh) {
    NormalEntry* normals = p.vertexNormals.Data();
    const uint32_t count = mesh.normalCount < p.attributeCapacity ? mesh.normalCount : p.attributeCapacity;
    std::memset(static_cast<void*>(normals), 0, sizeof(NormalEntry) * count);
    const float touched = std::bit_cast<float>(TOUCHED_BITS);
    const uint8_t* codes = p.vertexCodes.Data();
    if (!mesh.cornerNormals) return;
    for (uint32_t f = 0; f < mesh.faceCount; ++f) {
        const uint16_t* face = mesh.faces + 3 * size_t(f);
        if ((p.faceCodes[f] & CODE_CULLED) &&
            !((codes[face[0]] | codes[face[1]] | codes[face[2]]) & CODE_USED))
            continue;
        const NormalEntry& n = p.faceNormals[f];
        const float faceSquared = n.x * n.x + n.y * n.y + n.z * n.z;
        const float k = faceSquared == 0.0f ? 0.0f : P::RSqrt(faceSquared);
        const float ux = n.x * k, uy = n.y * k, uz = n.z * k;
        const uint16_t* slots = mesh.cornerNormals + 3 * size_t(f);
        for (int c = 0; c < 3; ++c) {
            if (slots[c] >= count) continue;
            NormalEntry& e = normals[slots[c]];
            e.x += ux;
            e.y += uy;
            e.z += uz;
            e.w = touched;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        NormalEntry& e = normals[i];
        if (!IsTouched(e)) continue;
        const float lengthSquared = e.x * e.x + e.y * e.y + e.z * e.z;
        if (lengthSquared == 0.0f) continue;
        const float k = P::RSqrt(lengthSquared);
        e.x *= k;
        e.y *= k;
        e.z *= k;
    }
}

} // namespace Zarngen::kernels
