/*
 * Composes larger debug figures from the 3D primitives: plane markers, the leaf boxes of two kinds
 * of box tree with their element counts, and the view volume of one camera as seen by another.
 * Each figure works out its points in a node's frame and leaves projection, near rejection and
 * clipping to the primitives. The tree walks draw nothing for inner nodes. The forms ending in
 * Full pass the image's bounds as the clip rectangle.
 */
#include "engine/debug/debug_overlays.h"

#include <cmath>
#include <cstdio>

#include "engine/debug/debug_draw_3d.h"
#include "engine/render/camera.h"

namespace Zarngen {

namespace {

constexpr float NORMAL_LENGTH = 15.0f;
constexpr float CROSS_ARM = 5.0f;
// Compared with the length of the horizontal vector (n.z, 0, -n.x), which vanishes as the normal
// nears the y axis.
constexpr float FLAT_DIRECTION = 0.00001f;

// The point p + k d; d is not normalised, so its length scales the step.
CVector3 Along(const CVector3& p, const CVector3& d, float k) {
    return CVector3{p.x + k * d.x, p.y + k * d.y, p.z + k * d.z};
}

void DrawCount(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& centre,
               size_t count) {
    // A 32-bit int needs at most 11 characters and the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(count));
    DrawPoint3DFull(image, camera, node, centre, text, DEBUG_WHITE);
}

} // namespace

// Draws the normal as a line from p and a cross lying in the plane. For n = (0, 1, 0) the cross
// directions are v = (0, 0, 1) and w = (-1, 0, 0), each reaching 5 units to both sides of p.
void DrawPlaneSign3D(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& n,
                     const CVector3& p, const ClipRect& clip, const uint32_t& colour) {
    DrawAxes3D(image, camera, node, p, Along(p, n, NORMAL_LENGTH), clip, colour);
    // Perpendicular to n, since n.x n.z - n.z n.x is 0. Its length is not brought to 1: for n =
    // (0.6, 0.8, 0) it is 0.6, so the arms reach 3 units.
    CVector3 v{n.z, 0.0f, -n.x};
    // For a normal almost along y the first choice is close to zero and would give no cross. The
    // replacement is also perpendicular to n and has a length near 1 for a unit normal.
    if (std::sqrt(v.LengthSquared()) < FLAT_DIRECTION) v.Set(0.0f, -n.z, n.y);
    // The cross product v x n, at right angles to both, gives the second arm.
    const CVector3 w{v.y * n.z - v.z * n.y, v.z * n.x - v.x * n.z, v.x * n.y - v.y * n.x};
    DrawAxes3D(image, camera, node, Along(p, v, -CROSS_ARM), Along(p, v, CROSS_ARM), clip, colour);
    DrawAxes3D(image, camera, node, Along(p, w, -CROSS_ARM), Along(p, w, CROSS_ARM), clip, colour);
}

void DrawPlaneSign3DFull(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& normal,
                         const CVector3& point, const uint32_t& colour) {
    DrawPlaneSign3D(image, camera, node, normal, point, ImageBounds(image), colour);
}

void DrawPlane3D(CImage& image, const CCamera& camera, const CTransform& node, const DbPlane& plane,
                 const ClipRect& clip, const uint32_t& colour) {
    const CVector3 n{plane.x, plane.y, plane.z};
    // The marker sits at n times d, which for a unit normal is the plane's point nearest the
    // origin: n = (0, 1, 0) with d = 4 gives (0, 4, 0).
    DrawPlaneSign3D(image, camera, node, n, Along(CVector3{0.0f, 0.0f, 0.0f}, n, plane.d), clip, colour);
}

void DrawPlane3DFull(CImage& image, const CCamera& camera, const CTransform& node, const DbPlane& plane,
                     const uint32_t& colour) {
    DrawPlane3D(image, camera, node, plane, ImageBounds(image), colour);
}

void DrawPlaneList3D(CImage& image, const CCamera& camera, const CTransform& node,
                     const std::vector<DbPlane>& planes, const ClipRect& clip, const uint32_t& colour) {
    for (const DbPlane& plane : planes)
        DrawPlane3D(image, camera, node, plane, clip, colour);
}

void DrawPlaneList3DFull(CImage& image, const CCamera& camera, const CTransform& node,
                         const std::vector<DbPlane>& planes, const uint32_t& colour) {
    DrawPlaneList3D(image, camera, node, planes, ImageBounds(image), colour);
}

void DrawBoxTreeNode(CImage& image, const CCamera& camera, const CTransform& node, const CBoxTreeNode* tree,
                     const ClipRect& clip) {
    // Recurses into the left child and loops on the right one, so a chain of right children adds
    // no stack depth.
    while (tree && !tree->IsLeaf()) {
        DrawBoxTreeNode(image, camera, node, tree->left.get(), clip);
        tree = tree->right.get();
    }
    // Reached with null for an empty tree or a missing child.
    if (!tree) return;
    const AxisBox& b = tree->box;
    // The element list belongs to the leaf type, not to the base node; a childless node of another
    // type is labelled 0.
    const auto* leaf = dynamic_cast<const CBoxTreeLeaf*>(tree);
    DrawAxisBox3D(image, camera, node, DebugAxisBox{b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z},
                  clip, DEBUG_RED);
    const CVector3 centre{(b.min.x + b.max.x) / 2.0f, (b.min.y + b.max.y) / 2.0f, (b.min.z + b.max.z) / 2.0f};
    DrawCount(image, camera, node, centre, leaf ? leaf->elements.size() : 0);
}

void DrawBoxTree(CImage& image, const CCamera& camera, const CTransform& node, const BoxTreeHolder& root,
                 const ClipRect& clip) {
    DrawBoxTreeNode(image, camera, node, root.get(), clip);
}

void DrawBoxTreeFull(CImage& image, const CCamera& camera, const CTransform& node,
                     const BoxTreeHolder& root) {
    DrawBoxTree(image, camera, node, root, ImageBounds(image));
}

// The same walk as DrawBoxTreeNode, but here the node itself holds the elements and the box its
// centre, so neither a cast nor a midpoint is needed.
void DrawOrientedBoxTreeNode(CImage& image, const CCamera& camera, const CTransform& node,
                             const COrientedBoxTreeNode* tree, const ClipRect& clip) {
    while (tree && !tree->IsLeaf()) {
        DrawOrientedBoxTreeNode(image, camera, node, tree->left.get(), clip);
        tree = tree->right.get();
    }
    if (!tree) return;
    DrawBox3D(image, camera, node, tree->box, clip, DEBUG_RED);
    DrawCount(image, camera, node, tree->box.centre, tree->elements.size());
}

void DrawOrientedBoxTree(CImage& image, const CCamera& camera, const CTransform& node,
                         const OrientedBoxTreeHolder& root, const ClipRect& clip) {
    DrawOrientedBoxTreeNode(image, camera, node, root.get(), clip);
}

void DrawOrientedBoxTreeFull(CImage& image, const CCamera& camera, const CTransform& node,
                             const OrientedBoxTreeHolder& root) {
    DrawOrientedBoxTree(image, camera, node, root, ImageBounds(image));
}

void DrawCameraVolume(CImage& image, const CCamera& camera, const CCamera& drawn, const ClipRect& clip,
                      const uint32_t& colour) {
    const CTransform& eye = drawn.frame;
    // The name and tripod are clipped to the whole image; clip applies to the volume's lines. A
    // projection kind not handled below gets this label alone.
    DrawText3DFull(image, camera, eye, drawn.name.c_str());
    auto line = [&](const CVector3& a, const CVector3& b) {
        DrawLink3D(image, camera, eye, a, eye, b, clip, colour);
    };

    const float left = static_cast<float>(drawn.viewport.left);
    const float right = static_cast<float>(drawn.viewport.right);
    const float top = static_cast<float>(drawn.viewport.top);
    const float bottom = static_cast<float>(drawn.viewport.bottom);
    const uint32_t kind = drawn.Kind();
    if (kind == PROJECTION_PERSPECTIVE || kind == PROJECTION_ORTHOGRAPHIC) {
        // Unproject is given the reciprocal of the distance as its third component, so a far plane
        // at 1000 is passed as 0.001.
        const float w = 1.0f / drawn.farPlane;
        CVector3 lt, rt, lb, rb;
        drawn.Unproject(lt, CVector3{left, top, w});
        drawn.Unproject(rt, CVector3{right, top, w});
        drawn.Unproject(lb, CVector3{left, bottom, w});
        drawn.Unproject(rb, CVector3{right, bottom, w});
        if (kind == PROJECTION_PERSPECTIVE) {
            // Perspective sides meet at the eye, the frame's origin: four lines to the far corners
            // and four around the far rectangle.
            const CVector3 origin{0.0f, 0.0f, 0.0f};
            line(origin, lt);
            line(origin, lb);
            line(origin, rt);
            line(origin, rb);
            line(lt, rt);
            line(rt, rb);
            line(rb, lb);
            line(lb, lt);
            return;
        }
        // Orthographic sides are parallel, so the front rectangle reuses the far corners' x and y
        // at z = 0, the eye's own plane. Together that makes twelve edges.
        const CVector3 nlt{lt.x, lt.y, 0.0f}, nrt{rt.x, rt.y, 0.0f}, nlb{lb.x, lb.y, 0.0f},
            nrb{rb.x, rb.y, 0.0f};
        line(lt, rt);
        line(rt, rb);
        line(rb, lb);
        line(lb, lt);
        line(nlt, nrt);
        line(nrt, nrb);
        line(nrb, nlb);
        line(nlb, nlt);
        line(nlt, lt);
        line(nrt, rt);
        line(nrb, rb);
        line(nlb, lb);
        return;
    }
    if (kind == PROJECTION_WINDOW_FAR || kind == PROJECTION_WINDOW) {
        // Maps a viewport pixel back onto the z = 0 plane by undoing centre and scale: with
        // centreX 320 and scaleX 100, column 420 gives x = 1.
        auto onPlane = [&](float column, float row) {
            return CVector3{(column - drawn.centreX) / drawn.scaleX, (row - drawn.centreY) / drawn.scaleY,
                            0.0f};
        };
        const CVector3 lt = onPlane(left, top), rt = onPlane(right, top), rb = onPlane(right, bottom),
                       lb = onPlane(left, bottom);
        line(lt, rt);
        line(rt, rb);
        line(rb, lb);
        line(lb, lt);
        // Joins the window's corners to eyePoint, forming a pyramid with its tip there.
        for (const CVector3& corner : {lt, rt, rb, lb})
            line(corner, drawn.eyePoint);
    }
}

void DrawCameraVolumeFull(CImage& image, const CCamera& camera, const CCamera& drawn,
                          const uint32_t& colour) {
    DrawCameraVolume(image, camera, drawn, ImageBounds(image), colour);
}

} // namespace Zarngen
