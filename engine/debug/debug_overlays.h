// Debug overlays built on the 3D shapes: plane signs, the leaf boxes of box trees with their element
// counts, and a camera's viewing volume as another camera sees it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/oriented_box.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/image/clip_rect.h"
#include "engine/image/image.h"
#include "engine/scene/binary_writer.h"
#include "engine/scene/box_tree.h"

namespace Zarngen {

class CCamera;

// A tree of oriented boxes: an inner node has a left child (and usually a right one); a leaf has no
// left child and lists its elements.
struct COrientedBoxTreeNode {
    OrientedBox box{};
    std::unique_ptr<COrientedBoxTreeNode> left;
    std::unique_ptr<COrientedBoxTreeNode> right;
    std::vector<uint16_t> elements;

    bool IsLeaf() const { return left == nullptr; }
};

using OrientedBoxTreeHolder = std::unique_ptr<COrientedBoxTreeNode>;

// The normal line (15 n from p) and a cross of two in-plane directions (arms 5 times their length).
void DrawPlaneSign3D(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& normal,
                     const CVector3& point, const ClipRect& clip, const uint32_t& colour);
void DrawPlaneSign3DFull(CImage& image, const CCamera& camera, const CTransform& node, const CVector3& normal,
                         const CVector3& point, const uint32_t& colour);
// The sign at normal x d.
void DrawPlane3D(CImage& image, const CCamera& camera, const CTransform& node, const DbPlane& plane,
                 const ClipRect& clip, const uint32_t& colour);
void DrawPlane3DFull(CImage& image, const CCamera& camera, const CTransform& node, const DbPlane& plane,
                     const uint32_t& colour);
void DrawPlaneList3D(CImage& image, const CCamera& camera, const CTransform& node,
                     const std::vector<DbPlane>& planes, const ClipRect& clip, const uint32_t& colour);
void DrawPlaneList3DFull(CImage& image, const CCamera& camera, const CTransform& node,
                         const std::vector<DbPlane>& planes, const uint32_t& colour);

// Every leaf box in red inside the clip, and its element count in white at its centre over the whole
// image. Inner boxes are not drawn.
void DrawBoxTree(CImage& image, const CCamera& camera, const CTransform& node, const BoxTreeHolder& root,
                 const ClipRect& clip);
void DrawBoxTreeFull(CImage& image, const CCamera& camera, const CTransform& node, const BoxTreeHolder& root);
void DrawBoxTreeNode(CImage& image, const CCamera& camera, const CTransform& node, const CBoxTreeNode* tree,
                     const ClipRect& clip);
void DrawOrientedBoxTree(CImage& image, const CCamera& camera, const CTransform& node,
                         const OrientedBoxTreeHolder& root, const ClipRect& clip);
void DrawOrientedBoxTreeFull(CImage& image, const CCamera& camera, const CTransform& node,
                             const OrientedBoxTreeHolder& root);
void DrawOrientedBoxTreeNode(CImage& image, const CCamera& camera, const CTransform& node,
                             const COrientedBoxTreeNode* tree, const ClipRect& clip);

// The drawn camera's tripod and name, then its viewing volume by projection kind: rays from the eye to
// the far rectangle (perspective), a box from depth 0 to the far plane (orthographic), or the viewport
// on the plane z = 0 joined to the focal point (kinds 4 and 8).
void DrawCameraVolume(CImage& image, const CCamera& camera, const CCamera& drawn, const ClipRect& clip,
                      const uint32_t& colour);
void DrawCameraVolumeFull(CImage& image, const CCamera& camera, const CCamera& drawn, const uint32_t& colour);

} // namespace Zarngen
