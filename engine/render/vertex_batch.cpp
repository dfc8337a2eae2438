// The vertex batch: fan expansion, colour stamping, flushing to the device.
#include "engine/render/vertex_batch.h"

#include "engine/core/dx_registry.h"
#include "engine/render/camera.h"
#include "engine/render/colour_pack.h"
#include "platform/display/draw3d.h"

namespace Zarngen {

CVertexBatch VertexBatch;

// Resetting writePtr discards vertices not yet flushed. polygonStart is not touched, so
// BeginPolygon must come before the first vertex.
uint32_t CVertexBatch::BeginScene() {
    writePtr = vertices;
    platform::Device3D* device = DirectXRegistry.device;
    return device ? device->BeginScene() : platform::ErrNotInitialized;
}

void CVertexBatch::BeginPolygon() {
    // writePtr is null until the first BeginScene, BeginPolygon or Flush. The reserve of nine
    // covers five corners: three slots for the first triangle and three for each further corner.
    if (!writePtr)
        writePtr = vertices;
    else if (static_cast<std::size_t>(vertices + MAX_BATCH_VERTICES - writePtr) < POLYGON_RESERVE)
        Flush();
    polygonStart = writePtr;
}

void CVertexBatch::SetDiffuse(const Float4& colour) {
    writePtr->diffuse.argb = PackArgb(colour);
}

void CVertexBatch::SetSpecular(const Float4& colour) {
    writePtr->specular.argb = PackArgb(colour);
}

void CVertexBatch::SetTexCoords1(const Float2& uv) {
    writePtr->u1 = uv.u;
    writePtr->v1 = uv.v;
}

void CVertexBatch::SetTexCoords2(const Float2& uv) {
    writePtr->u2 = uv.u;
    writePtr->v2 = uv.v;
}

// The three vertices are copied by value, since they may lie in the slots overwritten below.
// writePtr then stands on the third slot, so the pending vertex completes a plain triangle.
void CVertexBatch::RestartPolygon() {
    const BatchVertex first = *polygonStart;
    const BatchVertex previous = writePtr[-1];
    const BatchVertex pending = *writePtr;
    Flush();
    vertices[0] = first;
    vertices[1] = previous;
    vertices[2] = pending;
    polygonStart = vertices;
    writePtr = vertices + 2;
}

void CVertexBatch::Finish(BatchVertex* k) {
    // Stamping comes before the fan copies so that they carry the final colour. The constant
    // colour wins over the constant alpha.
    if (useConstantColour)
        k->diffuse = constantColour;
    else if (useConstantAlpha)
        k->diffuse.argb = (k->diffuse.argb & 0x00FFFFFF) | constantAlpha;
    writePtr = k + 1;
    // Corners A, B, C, D, E fill the slots as A B C, C A D, D A E. The new vertex must be saved to
    // k[2] before k[0] is overwritten.
    if (k - polygonStart >= 3) {
        k[1] = *polygonStart;
        k[2] = k[0];
        k[0] = k[-1];
        writePtr = k + 3;
    }
}

void CVertexBatch::EmitVertex(const ProjectedPoint& p) {
    // A fan step takes three slots; a polygon that does not fit carries on in the next batch.
    if (writePtr - polygonStart >= 3 && writePtr + 3 > vertices + MAX_BATCH_VERTICES) RestartPolygon();
    // Read only now, because RestartPolygon moves writePtr.
    BatchVertex* k = writePtr;
    k->x = p.x;
    k->y = p.y;
    k->z = p.z;
    k->rhw = p.rhw;
    Finish(k);
}

void CVertexBatch::EmitScreenVertex(const CVector3& p) {
    ProjectedPoint s{p.x, p.y, 1.0f - p.z, p.z};
    EmitVertex(s);
}

void CVertexBatch::Flush() {
    if (writePtr && writePtr != vertices) {
        if (platform::Device3D* device = DirectXRegistry.device)
            device->DrawPrimitive(BATCH_PRIMITIVE, BATCH_VERTEX_FORMAT, vertices,
                                  static_cast<uint32_t>(writePtr - vertices), BATCH_DRAW_FLAGS);
    }
    // The batch is emptied even without a device, which drops its vertices.
    writePtr = vertices;
}

ProjectedPoint ProjectToScreen(const CCamera& camera, const CVector3& p) {
    ProjectedPoint s;
    s.rhw = 1.0f / p.z;
    s.x = p.x * camera.scaleX * s.rhw + camera.centreX;
    s.y = p.y * camera.scaleY * s.rhw + camera.centreY;
    s.z = camera.depthA - s.rhw * camera.depthB;
    return s;
}

} // namespace Zarngen
