// CVertexBatch: the one array of pre-transformed, pre-lit vertices that everything drawn goes through,
// handed to the device as one triangle list per flush. Polygons are emitted as fans.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/vector3.h"
#include "engine/render/float2.h"
#include "engine/scene/color32.h"
#include "engine/scene/float4.h"

namespace Zarngen {

class CCamera;

// A projected point: pixels, depth 0 (near) to 1 (far), and 1 / camera-space depth. (The image
// library's ScreenPoint is the integer pixel position; this is the renderer's four-float form.)
struct ProjectedPoint {
    float x, y, z, rhw;
};

// One slot: the device's 40-byte screen vertex (position, diffuse, specular whose alpha is the fog
// factor, two texture pairs).
struct BatchVertex {
    float x, y, z, rhw;
    Color32 diffuse;
    Color32 specular;
    float u1, v1;
    float u2, v2;
};

static_assert(sizeof(BatchVertex) == 40);
static_assert(offsetof(BatchVertex, diffuse) == 16 && offsetof(BatchVertex, specular) == 20);
static_assert(offsetof(BatchVertex, u1) == 24 && offsetof(BatchVertex, u2) == 32);

// Slots of one batch: the largest vertex count of one draw call.
constexpr std::size_t MAX_BATCH_VERTICES = 65535;
// BeginPolygon flushes first when fewer slots than this remain (a clipped face has up to five corners).
constexpr std::size_t POLYGON_RESERVE = 9;

// Draw call constants of a flush.
constexpr uint32_t BATCH_PRIMITIVE = 4; // triangle list
constexpr uint32_t BATCH_VERTEX_FORMAT = 0x2C4;
constexpr uint32_t BATCH_DRAW_FLAGS = 0x18; // no extents update, no lighting

// All zero at start-up; the render-state manager alone writes the constant colour, the constant alpha
// and the two switches, and the batch stamps them onto every vertex it finishes.
class CVertexBatch {
  public:
    // The device's BeginScene; the batch starts empty. Answers the device's result.
    uint32_t BeginScene();
    // Opens a polygon; flushes first when too few slots remain, so no flush falls inside a polygon
    // of up to five vertices.
    void BeginPolygon();
    // The vertex under construction; attributes not written keep the slot's earlier content.
    BatchVertex& Current() { return *writePtr; }
    void SetDiffuse(const Float4& colour);
    void SetSpecular(const Float4& colour);
    void SetTexCoords1(const Float2& uv);
    void SetTexCoords2(const Float2& uv);
    // Finishes the vertex under construction at p, stamps the constant colour or alpha, and adds a fan
    // triangle from the fourth vertex on.
    void EmitVertex(const ProjectedPoint& p);
    // The 2D form: x, y as given, z = 1 - p.z, rhw = p.z.
    void EmitScreenVertex(const CVector3& p);
    // Draws the filled slots as one triangle list (nothing when empty) and empties the batch.
    void Flush();

    std::size_t FilledSlots() const { return writePtr ? static_cast<std::size_t>(writePtr - vertices) : 0; }

    // One spare slot past the last one holds the vertex under construction while the batch is full;
    // it is never drawn.
    BatchVertex vertices[MAX_BATCH_VERTICES + 1];
    BatchVertex* writePtr;
    BatchVertex* polygonStart;
    Color32 constantColour;
    uint32_t constantAlpha; // alpha in the top byte, low 24 bits zero
    uint8_t useConstantColour;
    uint8_t useConstantAlpha;
    // The diffuse of vertices whose draw carries no colour of their own: white, or the colour an
    // additive-colour material adds. Chosen with the face states.
    Color32 plainDiffuse;

  private:
    void Finish(BatchVertex* slot);
    // Flushes the polygon's finished triangles and restarts its fan at the start of the batch with
    // the first and the previous vertex; the vertex under construction moves along.
    void RestartPolygon();
};

// The one batch (static storage, all zero at start-up).
extern CVertexBatch VertexBatch;

// Camera-space point in front of the camera (z > 0) to the screen, through the camera's scales, centre
// and depth mapping.
ProjectedPoint ProjectToScreen(const CCamera& camera, const CVector3& p);

} // namespace Zarngen
