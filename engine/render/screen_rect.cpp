/*
 * Projects boxes, spheres and another camera's viewport into a camera's pixel coordinates, with
 * reciprocal depths where they are asked for. A shape is first moved into eye space and classified
 * against the near plane, and only then divided by depth. Boxes and viewports keep their corners
 * in front and add the points where their edges cross that plane, while a sphere that reaches it
 * gets an empty rectangle. The view ratio needs no projection, only distance and radius. Results
 * go into objects the caller owns. Apart from the intersections in ViewportsOverlap, rectangles
 * are not cut to the viewport and may extend off the screen.
 */
#include "engine/render/screen_rect.h"

#include <cmath>

#include "engine/core/math_helpers.h"
#include "engine/core/quaternion.h"
#include "engine/core/relative_pose.h"
#include "engine/render/camera.h"

namespace Zarngen {

namespace {

// The largest finite float. It seeds the running minima and maxima so that the first projected
// corner replaces them, and its negative is the depth given for a hidden box.
constexpr float EXTREME = 3.4028235e38f;
constexpr int32_t INT_EXTREME = 2147483647;
constexpr float VIEWPORT_DEPTH = 0.0001f; // reciprocal of 10000

// The three neighbours of each box corner, in visiting order.
constexpr int CORNER_NEIGHBOURS[8][3] = {{1, 3, 4}, {0, 2, 5}, {1, 3, 6}, {0, 2, 7},
                                         {0, 5, 7}, {1, 4, 6}, {2, 5, 7}, {3, 4, 6}};

// Truncation toward zero, held to the 32-bit range (not-a-number gives 0).
int32_t Truncate(float value) {
    // Not-a-number is the only value unequal to itself. It has to leave here because converting it
    // to an integer is undefined.
    if (!(value == value)) return 0;
    // 2147483520 is the largest float below 2^31. Casting a float beyond the integer range is
    // undefined, so such values stop here: 3e9 gives 2147483647 and -3e9 gives -2147483647.
    if (value >= 2147483520.0f) return INT_EXTREME;
    if (value <= -2147483520.0f) return -INT_EXTREME;
    return static_cast<int32_t>(value);
}

// The point where the segment from front to behind meets z = near, z set exactly.
CVector3 NearCrossing(const CCamera& camera, const CVector3& front, const CVector3& behind) {
    const float n = camera.nearPlane;
    // The divisor cannot be zero as long as front.z is at or beyond the near plane and behind.z is
    // nearer. With n = 1, front.z = 3 and behind.z = -1, s = -2 / -4 = 0.5, the middle of the
    // segment.
    const float s = (n - front.z) / (behind.z - front.z);
    return CVector3{front.x + s * (behind.x - front.x), front.y + s * (behind.y - front.y), n};
}

// Eye-space centre and half-axis vectors of the box, then its eight corners.
void EyeSpaceCorners(const RelativePose& pose, const OrientedBox& box, CVector3 (&corners)[8]) {
    CVector3 c, e[3];
    pose.matrix.Transform(c, box.centre).Add(c, pose.translation);
    for (int i = 0; i < 3; ++i) {
        CVector3 half;
        box.axis[i].Scale(half, box.halfExtent[i]);
        // Half-axes are directions, so they take the matrix only; the translation is already in
        // the centre.
        pose.matrix.Transform(e[i], half);
    }
    // Signs of E0, E1, E2 per corner.
    static constexpr float SIGNS[8][3] = {{-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
                                          {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
    // Corners 0 to 3 run round the +E2 face and 4 to 7 round the -E2 face, with k + 4 opposite k.
    // CORNER_NEIGHBOURS relies on this numbering, so the two tables must change together.
    for (int k = 0; k < 8; ++k) {
        corners[k] = c;
        for (int i = 0; i < 3; ++i) {
            corners[k].x += SIGNS[k][i] * e[i].x;
            corners[k].y += SIGNS[k][i] * e[i].y;
            corners[k].z += SIGNS[k][i] * e[i].z;
        }
    }
}

// The shared body of the instance rectangles; false (result untouched) when nothing is visible.
bool InstanceScreenRect(const CCamera& camera, const CTransform& node, const OrientedBox& box, ClipRect& rect,
                        float& depth) {
    RelativePose pose;
    pose.RelativeTransform(camera.frame, node, RelativePose::MODE_FULL);
    // A zero code lets the loop below skip the test of single corners; all entries of codes then
    // stay 0, meaning in front.
    const uint8_t code = camera.ClassifyInstanceBox(pose, box);
    if (code & CLIP_OUT) return false;

    CVector3 corners[8];
    EyeSpaceCorners(pose, box, corners);
    uint8_t codes[8] = {};
    float minX = EXTREME, minY = EXTREME, maxX = -EXTREME, maxY = -EXTREME;
    bool visible = false;
    depth = -EXTREME;
    for (int k = 0; k < 8; ++k) {
        if (code != 0) {
            codes[k] = camera.Classify(corners[k]);
            // A corner nearer than the plane may have a zero or negative z, which would ruin the
            // division. The edges leading to it are handled after the loop.
            if (codes[k] & CLIP_NEAR) continue;
        }
        visible = true;
        const float r = 1.0f / corners[k].z;
        const float x = r * corners[k].x;
        const float y = r * corners[k].y;
        if (x <= minX) minX = x;
        if (x >= maxX) maxX = x;
        if (y <= minY) minY = y;
        if (y >= maxY) maxY = y;
        if (r > depth) depth = r;
    }
    if (!visible) return false;

    // Minimum stays left and top, and maximum right and bottom, as long as both scales are
    // positive.
    ScreenExtents extents{camera.scaleX * minX + camera.centreX, camera.scaleX * maxX + camera.centreX,
                          camera.scaleY * minY + camera.centreY, camera.scaleY * maxY + camera.centreY};
    // The nearest part of the box now lies on the plane itself, so the depth is 1 / near and not
    // that of a corner.
    if (code & CLIP_NEAR) {
        depth = 1.0f / camera.nearPlane;
        for (int k = 0; k < 8; ++k) {
            // Starting from the hidden end and looking for visible neighbours visits each crossing
            // edge exactly once; edges with both ends hidden add nothing.
            if (!(codes[k] & CLIP_NEAR)) continue;
            for (int j : CORNER_NEIGHBOURS[k])
                if (!(codes[j] & CLIP_NEAR)) ClipEdgeToNearPlane(camera, extents, corners[j], corners[k]);
        }
    }
    // Truncation moves toward zero, which can shrink the rectangle; the extra pixel makes up for
    // it. A left edge of -3.7 becomes -3, then -4, and a right edge of 20.3 becomes 20, then 21.
    rect.top = Truncate(extents.top) - 1;
    rect.bottom = Truncate(extents.bottom) + 1;
    rect.right = Truncate(extents.right) + 1;
    rect.left = Truncate(extents.left) - 1;
    return true;
}

// Edges are inclusive: rectangles that share only the column 10 still overlap.
bool Overlap(const ClipRect& a, const ClipRect& b) {
    return !(a.bottom < b.top || b.bottom < a.top || a.right < b.left || b.right < a.left);
}

// Meaningful only after Overlap has answered true; for separate rectangles the result would have
// its sides crossed.
ClipRect Intersection(const ClipRect& a, const ClipRect& b) {
    ClipRect r;
    r.top = a.top > b.top ? a.top : b.top;
    r.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    r.left = a.left > b.left ? a.left : b.left;
    r.right = a.right < b.right ? a.right : b.right;
    return r;
}

// Eye-space centre and radius of a sphere placed by the node (zero radius or scale products count as 1).
void PlaceSphere(const CCamera& camera, const CTransform& node, const CVector3& centre, float radius,
                 CVector3& eyeCentre, float& eyeRadius) {
    // The world position, rotation and scale read below are current only once worldValid is set,
    // so both nodes are brought up to date first.
    if (!node.worldValid) node.UpdateWorld();
    if (!camera.frame.worldValid) camera.frame.UpdateWorld();
    const CTransform& eye = camera.frame;
    CVector3 scaled, world, offset;
    centre.Scale(scaled, node.worldScale);
    QuatRotate(world, node.worldRotation, scaled).Add(world, node.worldPosition);
    world.Sub(offset, eye.worldPosition);
    // The inverse of the eye's placement, undone in reverse order: position, then rotation, then
    // scale.
    QuatInverseRotate(eyeCentre, eye.worldRotation, offset);
    eyeCentre.ScaleBy(1.0f / eye.worldScale);
    float r = radius == 0.0f ? 1.0f : radius;
    MultiplyScale(r, r, node.worldScale);
    DivideScale(eyeRadius, eye.worldScale, r);
}

// Screen offsets (slopes times the scale) of the two tangents from the eye to the circle of centre
// (a, z) and radius r; z > r.
void TangentSlopes(float a, float z, float r, float& low, float& high) {
    // The tangent length l follows from Pythagoras. For a = 0, z = 5, r = 3: d2 = 25, l = 4, k =
    // 0.64, m = 0.48, the tangent points are (2.4, 3.2) and (-2.4, 3.2), and the slopes are 0.75
    // and -0.75. The results are bare slopes; the caller applies the scale. With z > r both z1 and
    // z2 are positive, so neither division fails.
    const float d2 = a * a + z * z;
    const float l2 = d2 - r * r;
    const float l = std::sqrt(l2);
    const float k = l2 / d2;
    const float m = r * l / d2;
    // Tangent points k P +- m perp(P), perp(P) = (z, -a).
    const float a1 = k * a + m * z, z1 = k * z - m * a;
    const float a2 = k * a - m * z, z2 = k * z + m * a;
    const float s1 = a1 / z1;
    const float s2 = a2 / z2;
    low = s1 < s2 ? s1 : s2;
    high = s1 < s2 ? s2 : s1;
}

} // namespace

ClipRect& ClearClipRect(ClipRect& rect) {
    rect.top = 0;
    rect.bottom = 0;
    rect.right = 0;
    rect.left = 0;
    return rect;
}

void ClipEdgeToNearPlane(const CCamera& camera, ScreenExtents& extents, const CVector3& front,
                         const CVector3& behind) {
    CVector3 q;
    camera.Project(q, NearCrossing(camera, front, behind));
    // The negated tests also take the new value when either side is not a number, and Truncate
    // later turns such an extent into 0.
    if (!(extents.left < q.x)) extents.left = q.x;
    if (!(extents.right > q.x)) extents.right = q.x;
    if (!(extents.top < q.y)) extents.top = q.y;
    if (!(extents.bottom > q.y)) extents.bottom = q.y;
}

ClipResult& ComputeInstanceScreenRect(ClipResult& result, const CCamera& camera, const CTransform& node,
                                      const OrientedBox& box) {
    float depth;
    if (InstanceScreenRect(camera, node, box, result, depth)) {
        result.visible = 1;
    } else {
        ClearClipRect(result);
        result.visible = 0;
    }
    return result;
}

ScreenRectDepth& ComputeInstanceScreenRectDepth(ScreenRectDepth& result, const CCamera& camera,
                                                const CTransform& node, const OrientedBox& box) {
    if (InstanceScreenRect(camera, node, box, result.rect, result.depth)) {
        result.visible = 1;
    } else {
        ClearClipRect(result.rect);
        // Set here because a box rejected as a whole returns before the shared body has written
        // any depth.
        result.depth = -EXTREME;
        result.visible = 0;
    }
    return result;
}

ScreenRectDepth& CopyScreenRectDepth(ScreenRectDepth& destination, const ScreenRectDepth& source) {
    CopyClipRectDepth(destination, source);
    destination.visible = source.visible;
    return destination;
}

ClipRectDepth& CopyClipRectDepth(ClipRectDepth& destination, const ClipRectDepth& source) {
    destination.rect.Assign(source.rect);
    destination.depth = source.depth;
    return destination;
}

namespace {

// The body of ViewportScreenRect; false (result untouched) when no corner lies in front.
bool ProjectViewport(ClipRect& result, const CCamera& viewing, const CCamera& other, const ClipRect& rect) {
    RelativePose pose;
    pose.RelativeTransform(viewing.frame, other.frame, RelativePose::MODE_FULL);
    const float xs[4] = {static_cast<float>(rect.left), static_cast<float>(rect.right),
                         static_cast<float>(rect.right), static_cast<float>(rect.left)};
    const float ys[4] = {static_cast<float>(rect.top), static_cast<float>(rect.top),
                         static_cast<float>(rect.bottom), static_cast<float>(rect.bottom)};
    CVector3 corners[4];
    uint8_t codes[4];
    // These seeds never reach the result: without a corner in front the function leaves before
    // using them.
    int32_t minX = INT_EXTREME, minY = INT_EXTREME, maxX = -INT_EXTREME, maxY = -INT_EXTREME;
    bool front = false;
    auto fold = [&](const CVector3& p) {
        CVector3 q;
        viewing.Project(q, p);
        const int32_t x = Truncate(q.x);
        const int32_t y = Truncate(q.y);
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
    };
    for (int k = 0; k < 4; ++k) {
        CVector3 local;
        // The third component is a reciprocal depth, so 0.0001 places the corner 10000 units from
        // the other eye.
        other.Unproject(local, CVector3{xs[k], ys[k], VIEWPORT_DEPTH});
        pose.matrix.Transform(corners[k], local).Add(corners[k], pose.translation);
        codes[k] = viewing.Classify(corners[k]);
        if (codes[k] & CLIP_NEAR) continue;
        front = true;
        fold(corners[k]);
    }
    if (!front) return false;
    // A second pass is needed because a corner's neighbours must all be classified first. The
    // corners form a ring, so corner 0 is joined to 3 and 1.
    for (int k = 0; k < 4; ++k) {
        if (!(codes[k] & CLIP_NEAR)) continue;
        for (int j : {(k + 3) % 4, (k + 1) % 4})
            if (!(codes[j] & CLIP_NEAR)) fold(NearCrossing(viewing, corners[j], corners[k]));
    }
    result.top = minY - 1;
    result.bottom = maxY + 1;
    result.right = maxX + 1;
    result.left = minX - 1;
    return true;
}

} // namespace

ClipRect& ViewportScreenRect(ClipRect& result, const CCamera& viewing, const CCamera& other,
                             const ClipRect& rect) {
    if (!ProjectViewport(result, viewing, other, rect)) ClearClipRect(result);
    return result;
}

// Works as a round trip: the first viewport is projected onto the second screen and cut there, and
// only the remaining part is projected back and cut to the first viewport. The answer is therefore
// in the first camera's pixels, and swapping the cameras changes it.
ClipResult& ViewportsOverlap(ClipResult& result, const CCamera& first, const CCamera& second) {
    // A picture wholly behind the other eye is not seen: its empty rectangle must not count as the
    // pixel (0, 0).
    ClipRect onSecond;
    if (ProjectViewport(onSecond, second, first, first.viewport) && Overlap(onSecond, second.viewport)) {
        const ClipRect seen = Intersection(onSecond, second.viewport);
        ClipRect onFirst;
        if (ProjectViewport(onFirst, first, second, seen) && Overlap(onFirst, first.viewport)) {
            result.ClipRect::Assign(Intersection(onFirst, first.viewport));
            result.visible = 1;
            return result;
        }
    }
    ClearClipRect(result);
    result.visible = 0;
    return result;
}

SphereScreenRect& ComputeSphereScreenRect(SphereScreenRect& result, const CCamera& camera,
                                          const CTransform& node, const CVector3& centre, float radius) {
    CVector3 c;
    float r;
    PlaceSphere(camera, node, centre, radius, c, r);
    const uint8_t code = camera.ClassifySphere(c, r);
    // Leaving here also protects the code below, which needs c.z > r for the tangents and for the
    // near depth.
    if (code & (CLIP_NEAR | CLIP_OUT)) {
        ClearClipRect(result.rect);
        result.nearDepth = 1.0f / camera.nearPlane;
        result.farDepth = 1.0f / camera.farPlane;
        return result;
    }
    float left, right, top, bottom;
    TangentSlopes(c.x, c.z, r, left, right);
    TangentSlopes(c.y, c.z, r, top, bottom);
    result.rect.left = Truncate(camera.centreX + camera.scaleX * left);
    result.rect.right = Truncate(camera.centreX + camera.scaleX * right);
    result.rect.top = Truncate(camera.centreY + camera.scaleY * top);
    result.rect.bottom = Truncate(camera.centreY + camera.scaleY * bottom);
    // With c.z = 5 and r = 3 the depths are 1 / 2 and 1 / 8.
    result.nearDepth = 1.0f / (c.z - r);
    result.farDepth = 1.0f / (c.z + r);
    return result;
}

SphereViewRatioResult& SphereViewRatio(SphereViewRatioResult& result, const CCamera& camera,
                                       const CTransform& node, const CVector3& centre, float radius) {
    CVector3 c;
    float r;
    PlaceSphere(camera, node, centre, radius, c, r);
    // The centre is already in eye space, so the eye is the origin.
    return SphereViewRatioPoints(result, CVector3{0.0f, 0.0f, 0.0f}, c, r);
}

SphereViewRatioResult& SphereViewRatioPoints(SphereViewRatioResult& result, const CVector3& eye,
                                             const CVector3& centre, float radius) {
    CVector3 d;
    centre.Sub(d, eye);
    const float d2 = d.LengthSquared();
    const float visible = d2 - radius * radius;
    // Also catches not-a-number and a zero radius at the eye itself, which would divide 0 by 0.
    // Otherwise, distance 5 and radius 3 give sqrt(16) / 5 = 0.8.
    if (!(visible > 0.0f)) {
        result.ratio = 0.0f;
        result.visible = 0;
        return result;
    }
    result.ratio = std::sqrt(visible) / std::sqrt(d2);
    result.visible = 1;
    return result;
}

} // namespace Zarngen
