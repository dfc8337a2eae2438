// CCamera: the renderer's eye, its projection onto the screen, the frustum and the outcode tests.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/oriented_box.h"
#include "engine/core/relative_pose.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/image/clip_rect.h"

namespace Zarngen {

struct DbCamera;

// Outcode bits. For a point at most one bit of each pair is set; for a sphere or a box a bit means
// "crosses that plane" and CLIP_OUT (returned alone) means wholly outside one plane.
enum ClipCode : uint8_t {
    CLIP_LEFT = 0x01,
    CLIP_TOP = 0x02, // smaller screen y
    CLIP_RIGHT = 0x04,
    CLIP_BOTTOM = 0x08,
    CLIP_NEAR = 0x10,
    CLIP_FAR = 0x20,
    CLIP_OUT = 0x40,
};

// Projection kinds (only the low four bits of the kind word are examined).
enum ProjectionKind : uint32_t {
    PROJECTION_PERSPECTIVE = 1,
    PROJECTION_ORTHOGRAPHIC = 2,
    PROJECTION_WINDOW_FAR = 4, // window projection from the eye point; far plane follows the eye
    PROJECTION_WINDOW = 8,     // window projection; far plane as set
};

// Camera space: x right, y down the screen, z forward (a visible point has z > 0). Every setter leaves
// the derived fields (scales, reciprocals, slopes, planes, depth mapping) consistent; the tests only
// read the camera and read the frame's world pose at the moment of the call.
class CCamera {
  public:
    static constexpr float DEFAULT_FIELD_OF_VIEW = 3.14159265f * 0.42222223f; // 76 degrees
    static constexpr float DEFAULT_FAR = 32000.0f;
    static constexpr float MIN_NEAR = 1.0f;

    CCamera();

    void SetNear(float nearDistance);
    void SetFar(float farDistance);
    void SetCentre(float x, float y);
    // Overrides the field-of-view scale until the next UpdateScale (set the viewport first).
    void SetScale(float x, float y);
    // A width of -1 changes only the field of view.
    void SetProjection(float fov, int32_t newWidth, int32_t newHeight, int32_t newRefWidth,
                       int32_t newRefHeight);
    void SetViewport(const ClipRect& rect);
    void SetProjectionKind(uint32_t kind);
    void SetWidth(int32_t value);
    void SetHeight(int32_t value);
    void SetRefWidth(int32_t value);
    void SetRefHeight(int32_t value);
    void SetEyePoint(const CVector3& point);

    // Scale from the field of view and the sizes, then UpdateProjection.
    void UpdateScale();
    // Reciprocal scales, frustum slopes and planes, depth mapping.
    void UpdateProjection();

    uint8_t Classify(const CVector3& point) const;
    uint8_t ClassifySphere(const CVector3& centre, float radius) const;
    // The box placed by the relative pose (mode 7) of its node in this camera's frame.
    uint8_t ClassifyInstanceBox(const RelativePose& relative, const OrientedBox& box) const;
    // The box placed by the node's world pose.
    uint8_t ClassifyNodeBox(const CTransform& node, const OrientedBox& box) const;
    // An axis-aligned box of the node's space, tested as its bounding sphere.
    uint8_t ClassifyBoxAsSphere(const CTransform& node, const CVector3& minimum,
                                const CVector3& maximum) const;

    // (X, Y, 1 / z) into the result; an unknown kind gives (0, 0, 0).
    CVector3& Project(CVector3& result, const CVector3& point) const;
    // Camera-space point of (X, Y, q); kinds other than 1 and 2 give (0, 0, 0).
    CVector3& Unproject(CVector3& result, const CVector3& screen) const;

    // Field of view, near, far, world rotation and position, and name from a scene-file camera.
    static void SetFromDb(const DbCamera& record, CCamera& camera);

    uint32_t Kind() const { return projectionKind & 0xF; }

    // The camera frame: position and rotation of the eye, looking along +z.
    CTransform& GetTransform() { return frame; }
    const CTransform& GetTransform() const { return frame; }

    float scaleX, scaleY;
    float centreX, centreY;
    float invScaleX, invScaleY;
    float nearPlane;
    float farPlane;
    float slopeLeft, slopeTop, slopeRight, slopeBottom;
    CVector3 planeLeft, planeRight, planeTop, planeBottom;
    float depthA, depthB;
    CTransform frame;
    float fieldOfView;
    int32_t width, height;
    int32_t refWidth, refHeight;
    ClipRect viewport;
    uint32_t projectionKind;
    std::string name;
    CVector3 eyePoint;
    float farDistance;

  private:
    // Camera-space centre and half axes of a box placed by a node's world pose.
    void PlaceNodeBox(const CTransform& node, const OrientedBox& box, CVector3& centre,
                      CVector3 (&axes)[3]) const;
    uint8_t ClassifyPlacedBox(const CVector3& centre, const CVector3 (&axes)[3], float sphereRadius) const;
};

} // namespace Zarngen
