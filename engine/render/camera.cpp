// Camera setters, projection upkeep, outcode tests and the screen mappings.
#include "engine/render/camera.h"

#include <cmath>

#include "engine/core/math_helpers.h"
#include "engine/core/matrix3.h"
#include "engine/core/quaternion.h"
#include "engine/scene/db_camera.h"

namespace Zarngen {

namespace {

// Keeps a camera's projection values up to date and uses them to map points to the screen and to
// test points, spheres and boxes against the view volume. Setters store their input and then run
// UpdateScale, which ends in UpdateProjection, or UpdateProjection alone; the tests rely on the
// slopes, planes and scales left there. Side planes point outward, so a positive distance is
// outside. Box tests first bring the box into camera space and then share one routine, with the
// orthographic kind falling back to a sphere. Zero world scales are read as 1 when a node's box is
// placed.
CVector3 Normalised(float x, float y, float z) {
    CVector3 v, n;
    v.Set(x, y, z).Normalized(n);
    return n;
}

float Abs(float v) {
    return v < 0.0f ? -v : v;
}

// Side bit of one plane: 0 inside, the bit when crossing, CLIP_OUT when wholly outside.
inline uint8_t SideCode(float d, float r, uint8_t bit) {
    // The distance d is positive outside the plane. With r = 2, d = 5 is wholly outside, d = 1
    // crosses and d = -3 is inside.
    if (d > r) return CLIP_OUT;
    if (d > -r) return bit;
    return 0;
}

} // namespace

CCamera::CCamera()
    : scaleX(0.0f), scaleY(0.0f), centreX(0.0f), centreY(0.0f), invScaleX(0.0f), invScaleY(0.0f),
      nearPlane(MIN_NEAR), farPlane(DEFAULT_FAR), slopeLeft(0.0f), slopeTop(0.0f), slopeRight(0.0f),
      slopeBottom(0.0f), depthA(0.0f), depthB(0.0f), fieldOfView(DEFAULT_FIELD_OF_VIEW), width(640),
      height(480), refWidth(4), refHeight(3), viewport{0, 0, 0, 0}, projectionKind(PROJECTION_PERSPECTIVE),
      farDistance(DEFAULT_FAR) {
    // The planes are cleared because UpdateProjection computes them for the perspective and window
    // kinds only.
    planeLeft.Clear();
    planeRight.Clear();
    planeTop.Clear();
    planeBottom.Clear();
    eyePoint.Clear();
    // Must come last, as it reads the centre, viewport, near and far values set above. At 76
    // degrees and width 640 the horizontal scale comes to about 409.6.
    SetProjection(fieldOfView, 640, 480, 4, 3);
}

void CCamera::SetNear(float nearDistance) {
    // Near distances below 1 are raised to 1, which keeps the near plane in front of the eye.
    nearPlane = nearDistance > MIN_NEAR ? nearDistance : MIN_NEAR;
    UpdateProjection();
}

void CCamera::SetFar(float value) {
    farPlane = value;
    // The distance is kept separately because the window-far kind overwrites farPlane with a value
    // derived from it.
    farDistance = value;
    UpdateProjection();
}

void CCamera::SetCentre(float x, float y) {
    centreX = x;
    centreY = y;
    UpdateProjection();
}

void CCamera::SetScale(float x, float y) {
    scaleX = x;
    scaleY = y;
    // Goes straight to UpdateProjection; UpdateScale would replace the scales just set in the
    // perspective and orthographic kinds.
    UpdateProjection();
}

void CCamera::SetProjection(float fov, int32_t newWidth, int32_t newHeight, int32_t newRefWidth,
                            int32_t newRefHeight) {
    fieldOfView = fov;
    // A width of -1 leaves the four sizes alone, and the other size arguments are then ignored.
    if (newWidth != -1) {
        width = newWidth;
        height = newHeight;
        refWidth = newRefWidth;
        refHeight = newRefHeight;
    }
    UpdateScale();
}

void CCamera::SetViewport(const ClipRect& rect) {
    viewport.Assign(rect);
    // In the perspective and orthographic kinds this recomputes the scales, so values from an
    // earlier SetScale are lost.
    UpdateScale();
}

void CCamera::SetProjectionKind(uint32_t kind) {
    projectionKind = kind;
    // The window kinds have no scale formula of their own and carry on with the scales already
    // stored.
    UpdateScale();
}

void CCamera::SetWidth(int32_t value) {
    width = value;
    UpdateScale();
}

void CCamera::SetHeight(int32_t value) {
    // Must not be 0, since UpdateScale divides by it.
    height = value;
    UpdateScale();
}

void CCamera::SetRefWidth(int32_t value) {
    refWidth = value;
    UpdateScale();
}

void CCamera::SetRefHeight(int32_t value) {
    // Must not be 0, for the same reason as the height.
    refHeight = value;
    UpdateScale();
}

void CCamera::SetEyePoint(const CVector3& point) {
    eyePoint = point;
    // The eye point enters the planes, and the far plane where it follows the eye, in the window
    // kinds only.
    UpdateProjection();
}

void CCamera::UpdateScale() {
    const uint32_t kind = Kind();
    if (kind == PROJECTION_PERSPECTIVE || kind == PROJECTION_ORTHOGRAPHIC) {
        // Despite its name this is twice the tangent of the half angle: the width of the view at
        // depth 1. Perspective divides the pixel width by it, 640 / 1.5626 being about 409.6;
        // orthographic divides 1 by it.
        const float halfTan = 2.0f * std::tan(fieldOfView * 0.5f);
        scaleX = (kind == PROJECTION_PERSPECTIVE ? static_cast<float>(width) : 1.0f) / halfTan;
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        const float refAspect = static_cast<float>(refWidth) / static_cast<float>(refHeight);
        scaleY = scaleX * aspect / refAspect;
    }
    UpdateProjection();
}

void CCamera::UpdateProjection() {
    // Both scales must be nonzero here; the slopes below divide by them as well.
    invScaleX = 1.0f / scaleX;
    invScaleY = 1.0f / scaleY;
    const float left = static_cast<float>(viewport.left);
    const float right = static_cast<float>(viewport.right);
    const float top = static_cast<float>(viewport.top);
    const float bottom = static_cast<float>(viewport.bottom);
    const uint32_t kind = Kind();
    if (kind == PROJECTION_PERSPECTIVE) {
        // One pixel of margin outward on every side.
        slopeLeft = (left - centreX - 1.0f) / scaleX;
        // Slopes are x / z and y / z at the viewport edges. With centre 320, right edge 640 and
        // scale 400, the right slope is (640 - 320 + 1) / 400 = 0.8025.
        slopeRight = (right - centreX + 1.0f) / scaleX;
        slopeTop = (top - centreY - 1.0f) / scaleY;
        slopeBottom = (bottom - centreY + 1.0f) / scaleY;
        // Each normal restates the slope test: the dot product with a point is slopeLeft * z - x
        // before normalising, positive exactly when the point lies left of the edge. Unit length
        // lets ClassifySphere compare it with a radius.
        planeLeft = Normalised(-1.0f, 0.0f, slopeLeft);
        planeRight = Normalised(1.0f, 0.0f, -slopeRight);
        planeTop = Normalised(0.0f, -1.0f, slopeTop);
        planeBottom = Normalised(0.0f, 1.0f, -slopeBottom);
    } else if (kind == PROJECTION_WINDOW_FAR || kind == PROJECTION_WINDOW) {
        const CVector3& e = eyePoint;
        // Derived afresh from farDistance each time, so repeated updates do not shift the plane
        // further.
        if (kind == PROJECTION_WINDOW_FAR) farPlane = e.z - farDistance;
        // The viewport edges are turned back into positions on the window at z = 0.
        const float wL = (left - centreX) / scaleX;
        const float wR = (right - centreX) / scaleX;
        const float wT = (top - centreY) / scaleY;
        const float wB = (bottom - centreY) / scaleY;
        // Each side plane passes through the eye point and a window edge. It stores no offset, so
        // it has to be applied to a point with the eye point subtracted, as ClassifyPlacedBox
        // does.
        planeLeft = Normalised(-e.z, 0.0f, e.x - wL);
        planeRight = Normalised(e.z, 0.0f, -(e.x - wR));
        planeTop = Normalised(0.0f, -e.z, e.y - wT);
        planeBottom = Normalised(0.0f, e.z, -(e.y - wB));
    }
    // Depth 0 at the near plane, 1 at the far plane. A far plane equal to the near one would divide by
    // zero: every depth then maps to 0.
    const float range = farPlane - nearPlane;
    if (range != 0.0f) {
        // With q = 1 / z the depth is depthA - depthB * q. For near 1 and far 5 both are 1.25: z =
        // 1 gives 0, and z = 5 gives 1.25 - 0.25 = 1.
        depthA = farPlane / range;
        depthB = depthA * nearPlane;
    } else {
        depthA = 0.0f;
        depthB = 0.0f;
    }
}

uint8_t CCamera::Classify(const CVector3& p) const {
    const uint32_t kind = Kind();
    // An unknown kind reports no clipping at all.
    if (kind != PROJECTION_PERSPECTIVE && kind != PROJECTION_ORTHOGRAPHIC && kind != PROJECTION_WINDOW_FAR &&
        kind != PROJECTION_WINDOW)
        return 0;
    uint8_t code = 0;
    if (p.z < nearPlane)
        code = CLIP_NEAR;
    else if (p.z > farPlane)
        code = CLIP_FAR;
    if (kind == PROJECTION_PERSPECTIVE) {
        // Comparing x with z times the slope avoids a division, so points at z = 0 can be tested.
        // The slopes carry the one-pixel margin, so a point just past the viewport edge still
        // counts as inside.
        if (p.x < p.z * slopeLeft)
            code |= CLIP_LEFT;
        else if (p.x > p.z * slopeRight)
            code |= CLIP_RIGHT;
        if (p.y < p.z * slopeTop)
            code |= CLIP_TOP;
        else if (p.y > p.z * slopeBottom)
            code |= CLIP_BOTTOM;
        return code;
    }
    CVector3 s;
    // The remaining kinds are compared on the screen with the exact viewport edges, without that
    // margin.
    Project(s, p);
    if (static_cast<float>(viewport.left) > s.x)
        code |= CLIP_LEFT;
    else if (static_cast<float>(viewport.right) < s.x)
        code |= CLIP_RIGHT;
    if (static_cast<float>(viewport.top) > s.y)
        code |= CLIP_TOP;
    else if (static_cast<float>(viewport.bottom) < s.y)
        code |= CLIP_BOTTOM;
    return code;
}

uint8_t CCamera::ClassifySphere(const CVector3& c, float r) const {
    const uint32_t kind = Kind();
    // The window kinds are not tested for spheres: they return 0, so nothing is rejected.
    if (kind != PROJECTION_PERSPECTIVE && kind != PROJECTION_ORTHOGRAPHIC) return 0;
    uint8_t code = 0;
    // With the near plane at 1, a centre at z = 0.5 crosses for radius 2, but is wholly out for
    // radius 0.25, as 0.75 is still short of the plane. A large sphere can carry both the near and
    // far bits.
    if (c.z > nearPlane) {
        if (c.z - r <= nearPlane) code = CLIP_NEAR;
    } else {
        if (c.z + r <= nearPlane) return CLIP_OUT;
        code = CLIP_NEAR;
    }
    if (c.z < farPlane) {
        if (c.z + r > farPlane) code |= CLIP_FAR;
    } else {
        if (c.z - r > farPlane) return CLIP_OUT;
        code |= CLIP_FAR;
    }
    if (kind == PROJECTION_PERSPECTIVE) {
        const CVector3* planes[4] = {&planeLeft, &planeRight, &planeTop, &planeBottom};
        const uint8_t bits[4] = {CLIP_LEFT, CLIP_RIGHT, CLIP_TOP, CLIP_BOTTOM};
        for (int i = 0; i < 4; ++i) {
            const uint8_t side = SideCode(DotProduct(*planes[i], c), r, bits[i]);
            // One plane with the sphere wholly outside settles the answer; the bits gathered so
            // far are discarded so that CLIP_OUT is returned alone.
            if (side == CLIP_OUT) return CLIP_OUT;
            code |= side;
        }
        return code;
    }
    CVector3 s;
    Project(s, c);
    // Orthographic size does not depend on depth, so the radius only needs the two scales to
    // become screen distances.
    const float rx = r * scaleX;
    const float ry = r * scaleY;
    const float left = static_cast<float>(viewport.left);
    const float right = static_cast<float>(viewport.right);
    const float top = static_cast<float>(viewport.top);
    const float bottom = static_cast<float>(viewport.bottom);
    if (s.x < left) {
        if (s.x + rx < left) return CLIP_OUT;
        code |= CLIP_LEFT;
    } else if (s.x > right) {
        if (s.x - rx > right) return CLIP_OUT;
        code |= CLIP_RIGHT;
    }
    if (s.y < top) {
        if (s.y + ry < top) return CLIP_OUT;
        code |= CLIP_TOP;
    } else if (s.y > bottom) {
        if (s.y - ry > bottom) return CLIP_OUT;
        code |= CLIP_BOTTOM;
    }
    return code;
}

uint8_t CCamera::ClassifyPlacedBox(const CVector3& c, const CVector3 (&a)[3], float sphereRadius) const {
    const uint32_t kind = Kind();
    // This is the one kind that uses sphereRadius; the others test the box's own axes.
    if (kind == PROJECTION_ORTHOGRAPHIC) return ClassifySphere(c, sphereRadius);
    if (kind != PROJECTION_PERSPECTIVE && kind != PROJECTION_WINDOW_FAR && kind != PROJECTION_WINDOW)
        return 0;
    uint8_t code = 0;
    // The box's reach along z is the sum of its half axes' absolute z parts: 1, 0 and -2 give 3.
    const float rz = Abs(a[0].z) + Abs(a[1].z) + Abs(a[2].z);
    if (c.z > nearPlane) {
        if (c.z - rz <= nearPlane) code = CLIP_NEAR;
        if (c.z < farPlane) {
            if (c.z + rz > farPlane) code |= CLIP_FAR;
        } else {
            if (c.z - rz > farPlane) return CLIP_OUT;
            code |= CLIP_FAR;
        }
    } else {
        if (c.z + rz <= nearPlane) return CLIP_OUT;
        code = CLIP_NEAR;
    }
    CVector3 from = c;
    // The window planes pass through the eye point, so the centre is taken relative to it. The
    // near and far tests above use the unshifted z.
    if (kind != PROJECTION_PERSPECTIVE) c.Sub(from, eyePoint);
    const CVector3* planes[4] = {&planeLeft, &planeRight, &planeTop, &planeBottom};
    const uint8_t bits[4] = {CLIP_LEFT, CLIP_RIGHT, CLIP_TOP, CLIP_BOTTOM};
    for (int i = 0; i < 4; ++i) {
        const CVector3& n = *planes[i];
        // The same reach, measured along the plane's normal. It takes the box's orientation into
        // account, so a thin box turned edge-on is rejected sooner than its bounding sphere would
        // be.
        const float r = Abs(DotProduct(n, a[0])) + Abs(DotProduct(n, a[1])) + Abs(DotProduct(n, a[2]));
        const uint8_t side = SideCode(DotProduct(n, from), r, bits[i]);
        if (side == CLIP_OUT) return CLIP_OUT;
        code |= side;
    }
    return code;
}

uint8_t CCamera::ClassifyInstanceBox(const RelativePose& relative, const OrientedBox& box) const {
    CVector3 c, placed;
    relative.matrix.Transform(placed, box.centre);
    // The translation applies to the centre only; the half axes are directions and take just the
    // matrix.
    placed.Add(c, relative.translation);
    CVector3 axes[3];
    for (int i = 0; i < 3; ++i) {
        CVector3 half;
        box.axis[i].Scale(half, box.halfExtent[i]);
        relative.matrix.Transform(axes[i], half);
    }
    float radius;
    // A stored radius of 0 is read as 1.
    const float boxRadius = box.radius == 0.0f ? 1.0f : box.radius;
    MultiplyScale(radius, boxRadius, relative.scale);
    return ClassifyPlacedBox(c, axes, radius);
}

void CCamera::PlaceNodeBox(const CTransform& node, const OrientedBox& box, CVector3& centre,
                           CVector3 (&axes)[3]) const {
    // World poses are refreshed on demand, so this must happen before any world field of the node
    // or the camera frame is read.
    if (!node.worldValid) node.UpdateWorld();
    if (!frame.worldValid) frame.UpdateWorld();
    const float nodeScale = node.worldScale == 0.0f ? 1.0f : node.worldScale;
    const float cameraScale = frame.worldScale == 0.0f ? 1.0f : frame.worldScale;
    float k;
    DivideScale(k, cameraScale, nodeScale);

    CVector3 scaled, rotated, world, offset;
    // Node space to world goes scale, rotate, move; world to camera undoes the camera's pose in
    // reverse: subtract, rotate back, divide by scale. With no rotation, node scale 2 at (0, 0,
    // 10), box centre (1, 0, 0) and an unscaled camera at the origin, the result is (2, 0, 10).
    box.centre.Scale(scaled, nodeScale);
    QuatRotate(rotated, node.worldRotation, scaled);
    rotated.Add(world, node.worldPosition);
    world.Sub(offset, frame.worldPosition);
    CVector3 local;
    QuatInverseRotate(local, frame.worldRotation, offset);
    local.Divide(centre, cameraScale);

    for (int i = 0; i < 3; ++i) {
        CVector3 half, turned;
        // The half axes pass through both rotations but no positions, as only their length and
        // direction matter.
        box.axis[i].Scale(half, box.halfExtent[i] * k);
        QuatRotate(turned, node.worldRotation, half);
        QuatInverseRotate(axes[i], frame.worldRotation, turned);
    }
}

uint8_t CCamera::ClassifyNodeBox(const CTransform& node, const OrientedBox& box) const {
    CVector3 c;
    CVector3 axes[3];
    // Runs before the scales below are read, because it brings both world poses up to date.
    PlaceNodeBox(node, box, c, axes);
    const float nodeScale = node.worldScale == 0.0f ? 1.0f : node.worldScale;
    const float cameraScale = frame.worldScale == 0.0f ? 1.0f : frame.worldScale;
    float ratio, radius;
    DivideScale(ratio, cameraScale, nodeScale);
    MultiplyScale(radius, box.radius == 0.0f ? 1.0f : box.radius, ratio);
    return ClassifyPlacedBox(c, axes, radius);
}

uint8_t CCamera::ClassifyBoxAsSphere(const CTransform& node, const CVector3& minimum,
                                     const CVector3& maximum) const {
    CVector3 extent, sum, middle;
    maximum.Sub(extent, minimum);
    // Half the box diagonal: an extent of (2, 4, 4) has length 6, so the radius is 3. A box shrunk
    // to a point gets radius 1.
    float radius = 0.5f * std::sqrt(extent.LengthSquared());
    if (radius == 0.0f) radius = 1.0f;
    // The radius needs both world scales, so the poses are refreshed here and not left to
    // PlaceNodeBox further down.
    if (!node.worldValid) node.UpdateWorld();
    if (!frame.worldValid) frame.UpdateWorld();
    MultiplyScale(radius, radius, node.worldScale);
    float inverseCamera = frame.worldScale == 0.0f ? 1.0f : 1.0f / frame.worldScale;
    MultiplyScale(radius, radius, inverseCamera);

    minimum.Add(sum, maximum);
    sum.Scale(middle, 0.5f);
    // A box with zero extents lets PlaceNodeBox carry the middle point into camera space; the axes
    // it returns are not used.
    OrientedBox point;
    point.Set(middle, CVector3{1.0f, 0.0f, 0.0f}, CVector3{0.0f, 1.0f, 0.0f}, CVector3{0.0f, 0.0f, 1.0f},
              0.0f, 0.0f, 0.0f);
    CVector3 c;
    CVector3 axes[3];
    PlaceNodeBox(node, point, c, axes);
    return ClassifySphere(c, radius);
}

CVector3& CCamera::Project(CVector3& result, const CVector3& p) const {
    // Except for an unknown kind, q is returned as the third component, so Unproject can recover
    // the depth. The point's z must not be 0 in the perspective kind.
    const float q = 1.0f / p.z;
    switch (Kind()) {
    case PROJECTION_PERSPECTIVE:
        // With centre 320 and scale 400, x = 1 at z = 4 lands at 320 + 0.25 * 400 = 420.
        return result.Set(centreX + q * (p.x * scaleX), centreY + q * (p.y * scaleY), q);
    case PROJECTION_ORTHOGRAPHIC:
        return result.Set(centreX + p.x * scaleX, centreY + p.y * scaleY, q);
    case PROJECTION_WINDOW_FAR:
    case PROJECTION_WINDOW: {
        const CVector3& e = eyePoint;
        // Finds where the line from the eye to the point meets the window at z = 0, with a as the
        // eye's share. For e.z = -10 and p.z = 10, a is 0.5, halfway between the two. The point
        // must not share the eye's z.
        const float a = p.z / (p.z - e.z);
        return result.Set(centreX + scaleX * (a * e.x + (1.0f - a) * p.x),
                          centreY + scaleY * (a * e.y + (1.0f - a) * p.y), q);
    }
    default:
        return result.Set(0.0f, 0.0f, 0.0f);
    }
}

CVector3& CCamera::Unproject(CVector3& result, const CVector3& s) const {
    switch (Kind()) {
    case PROJECTION_PERSPECTIVE:
        // Dividing by q multiplies by depth: X = 420 with q = 0.25 gives 100 / 400 / 0.25 = 1 at z
        // = 4. A q of 0 has no such point.
        return result.Set((s.x - centreX) * invScaleX / s.z, (s.y - centreY) * invScaleY / s.z, 1.0f / s.z);
    case PROJECTION_ORTHOGRAPHIC:
        return result.Set((s.x - centreX) / scaleX, (s.y - centreY) / scaleY, 1.0f / s.z);
    default:
        return result.Set(0.0f, 0.0f, 0.0f);
    }
}

void CCamera::SetFromDb(const DbCamera& record, CCamera& camera) {
    // The width of -1 keeps the camera's current sizes, so the 4 and 3 have no effect here.
    camera.SetProjection(record.fieldOfView, -1, -1, 4, 3);
    // Goes through the setter, so a record's near distance below 1 is raised to 1.
    camera.SetNear(record.nearPlane);
    camera.SetFar(record.farPlane);
    // The record's pose is given relative to the root transform, which has to exist before this is
    // called.
    camera.frame.SetRotation(*RootTransform, record.rotation);
    camera.frame.SetPosition(*RootTransform, record.position);
    camera.name = record.name;
}

} // namespace Zarngen
