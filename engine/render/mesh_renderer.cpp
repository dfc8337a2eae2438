// The draw side of the mesh renderer: material lists, the draw variants and near/far clipping.
#include "engine/render/mesh_renderer.h"

#include "engine/render/camera.h"
#include "engine/render/colour_pack.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"

namespace Zarngen {

// Constructed during static initialisation with one capacity step, 2048, of vertices and of faces,
// and room for 16 prepared lights.
CMeshRenderer MeshRenderer(PIPELINE_CAPACITY_STEP, PIPELINE_CAPACITY_STEP, 16);

CMeshRenderer::CMeshRenderer(uint32_t vertices, uint32_t faces, uint32_t lightCount)
    : CMeshPipeline(vertices, faces, lightCount) {
    deferredVertices.Reserve(vertices);
    deferredPolygons.Reserve(faces);
    deferredOrder.Reserve(faces);
    immediateFrame.translation.Clear();
    immediateFrame.rotation.SetIdentity();
    immediateFrame.scale = 1.0f;
}

namespace {

// A material flagged MF_COPY_PER_DRAW is copied, so later edits to the original do not alter this
// draw. std::list keeps element addresses stable as it grows, so pointers to earlier copies in
// drawMaterials and in deferred polygons stay valid until those elements are removed. Null passes
// through.
Material* ForThisDraw(Material* material, std::list<Material>& owned) {
    if (material && (material->flags & MF_COPY_PER_DRAW)) return &owned.emplace_back(*material);
    return material;
}

} // namespace

// Sources in order of precedence: the single override, the override list, the mesh's own
// materials. With no list at all, each group gets a null material.
void CMeshRenderer::BuildMaterialList(const RenderMeshView& mesh) {
    drawMaterials.clear();
    if (overrideMaterial) {
        // ForThisDraw is called once, so the groups share one copy. In the branch below each
        // flagged entry gets its own copy, even when two groups name the same material.
        Material* m = ForThisDraw(overrideMaterial, ownedMaterials);
        drawMaterials.assign(mesh.groupCount, m);
    } else {
        Material* const* source = overrideMaterials ? overrideMaterials : mesh.materials;
        for (uint32_t g = 0; g < mesh.groupCount; ++g)
            drawMaterials.push_back(source ? ForThisDraw(source[g], ownedMaterials) : nullptr);
    }
    // The list ends with an extra null: three groups give four entries. Code that needs the number
    // of groups must take mesh.groupCount, not the list's size.
    drawMaterials.push_back(nullptr);
}

void CMeshRenderer::Draw(const CCamera& camera, const RenderMeshView& mesh, uint32_t flags) {
    lastDrawFlags = flags;
    switch (flags & DRAW_VARIANT_MASK) {
    case RF_DIFFUSE:
        DrawDiffuse(camera, mesh);
        break;
    case RF_SPECULAR:
        DrawSpecular(camera, mesh);
        break;
    case RF_DIFFUSE | RF_SPECULAR:
        DrawDiffuseSpecular(camera, mesh);
        break;
    case RF_TEX1:
        DrawTex1(camera, mesh);
        break;
    case RF_TEX1 | RF_DIFFUSE:
        DrawTex1Diffuse(camera, mesh);
        break;
    case RF_TEX1 | RF_SPECULAR:
        DrawTex1Specular(camera, mesh);
        break;
    case RF_TEX1 | RF_DIFFUSE | RF_SPECULAR:
        DrawTex1DiffuseSpecular(camera, mesh);
        break;
    case RF_TEX1 | RF_TEX2:
        DrawTex2(camera, mesh);
        break;
    case RF_TEX1 | RF_TEX2 | RF_DIFFUSE:
        DrawTex2Diffuse(camera, mesh);
        break;
    case RF_TEX1 | RF_TEX2 | RF_SPECULAR:
        DrawTex2Specular(camera, mesh);
        break;
    case RF_TEX1 | RF_TEX2 | RF_DIFFUSE | RF_SPECULAR:
        DrawTex2DiffuseSpecular(camera, mesh);
        break;
    // Reached with no attribute flag, and also by RF_TEX2 without RF_TEX1, which is drawn plain.
    default:
        DrawPlain(camera, mesh);
        break;
    }
    // drawWord holds for a single draw. Render states and deferred records have already received
    // it, and clearing it keeps it from reaching the next mesh.
    drawWord = 0;
}

// Writes the carried attributes of corner k of the current face into the batch's vertex under
// construction and emits it. Attributes the set does not carry get defined values: the batch's
// plain diffuse, a specular with fog factor 255 (no fog), zero texture pairs.
template <uint32_t A> void CMeshRenderer::EmitCorner(int k) {
    BatchVertex& v = batch->Current();
    // Three kinds of index meet here: colours go by output vertex through drawCornerCursor,
    // texture pairs by corner number, positions by shared vertex through drawFaceCursor.
    // DrawVariant does not set the colour cursor for variants without colours, so those reads must
    // stay behind the tests on A.
    v.diffuse = (A & DA_DIFFUSE) ? Color32{drawDiffuse[drawCornerCursor[k]]} : batch->plainDiffuse;
    v.specular.argb = (A & DA_SPECULAR) ? drawSpecular[drawCornerCursor[k]] : 0xFF000000;
    if (A & DA_TEX1) {
        v.u1 = drawTexCoords[0][k].u;
        v.v1 = drawTexCoords[0][k].v;
    } else {
        v.u1 = v.v1 = 0.0f;
    }
    if (A & DA_TEX2) {
        v.u2 = drawTexCoords[1][k].u;
        v.v2 = drawTexCoords[1][k].v;
    } else {
        v.u2 = v.v2 = 0.0f;
    }
    batch->EmitVertex(screenVertices[drawFaceCursor[k]]);
}

// Sends the face at the cursors down one of four paths: whole or clipped, emitted now or stored
// for later. A state other than DRAW_NOW defers it. DrawVariant moves the cursors, so the early
// return for a culled face does not upset them.
template <uint32_t A>
void CMeshRenderer::HandleFace(const CCamera& camera, int state, const Material* material,
                               const Material* textureMaterial) {
    const uint8_t code = *drawCodeCursor;
    if (code & CODE_CULLED) return;
    const bool crosses = (code & (CLIP_NEAR | CLIP_FAR)) != 0;
    if (state == DRAW_NOW) {
        if (crosses) {
            ClipEmit<A>(camera);
        } else {
            batch->BeginPolygon();
            EmitCorner<A>(0);
            EmitCorner<A>(1);
            EmitCorner<A>(2);
        }
    } else if (crosses) {
        DeferFace<A>(camera, material, textureMaterial);
    } else {
        DeferTriangle<A>(material, textureMaterial);
    }
}

// Walks the faces group by group with cursors that move together. drawTexCoords itself is
// advanced, so after the draw those pointers stand past the last face handled and must be set
// again before the next one.
template <uint32_t A> void CMeshRenderer::DrawVariant(const CCamera& camera, const RenderMeshView& mesh) {
    if (!batch || !stateManager || !drawFaceCodes) return;
    CVertexBatch& b = *batch;
    CRenderStateManager& states = *stateManager;
    drawFaceCursor = mesh.faces;
    drawCodeCursor = drawFaceCodes;
    if (A & (DA_DIFFUSE | DA_SPECULAR)) drawCornerCursor = mesh.cornerVertices;

    const uint32_t faceCount = mesh.faceCount;
    uint32_t f = 0;
    Material* const* perFace = faceTextureMaterials;
    for (uint32_t g = 0; g < mesh.groupCount; ++g) {
        const Material* material = g < drawMaterials.size() ? drawMaterials[g] : nullptr;
        // An empty group at the end has no face of its own: it takes no texture material.
        const Material* texture = perFace ? (f < faceCount ? perFace[f] : nullptr) : overrideTextureMaterial;
        int state = states.SetFaceRenderState(b, material, texture, drawWord);
        uint32_t n = mesh.groupFaceCounts[g];
        // f does not exceed faceCount, so the subtraction cannot wrap. With 10 faces, f at 8 and a
        // group of 5, n becomes 2.
        if (n > faceCount - f) n = faceCount - f;
        for (uint32_t i = 0; i < n; ++i, ++f) {
            // With per-face textures a group is split wherever the pointer changes. Pending
            // polygons are flushed and the group ended under the old texture before the new state
            // is set. The new state can differ, so one group may mix immediate and deferred faces.
            if (perFace && perFace[f] != texture) {
                if (state == DRAW_NOW) {
                    b.Flush();
                    states.EndFaceGroup(b, material, texture);
                }
                texture = perFace[f];
                state = states.SetFaceRenderState(b, material, texture, drawWord);
            }
            HandleFace<A>(camera, state, material, texture);
            // The cursors step for culled faces too; skipping one would shift codes, colours and
            // texture pairs against the faces that follow.
            drawFaceCursor += 3;
            ++drawCodeCursor;
            if (A & (DA_DIFFUSE | DA_SPECULAR)) drawCornerCursor += 3;
            if (A & DA_TEX1) drawTexCoords[0] += 3;
            if (A & DA_TEX2) drawTexCoords[1] += 3;
        }
        if (state == DRAW_NOW) {
            b.Flush();
            states.EndFaceGroup(b, material, texture);
        }
    }
}

namespace {

// Where a corner lies against the two depth planes.
enum Side { INSIDE = 0, NEAR_SIDE = 1, FAR_SIDE = 2 };

inline Side SideOf(uint8_t code) {
    return (code & CLIP_NEAR) ? NEAR_SIDE : (code & CLIP_FAR) ? FAR_SIDE : INSIDE;
}

// Carried attributes of one corner of a clipped face.
struct ClipCorner {
    const ViewVertex* view;
    // Texture pointers are null when the set is not carried, so they are read behind the same
    // tests on A.
    const Float2* tex1;
    const Float2* tex2;
    Float4 diffuse;
    Float4 specular;
};

inline float Lerp(float a, float b, float t) {
    return a + t * (b - a);
}

inline Float4 LerpColour(const Float4& a, const Float4& b, float t) {
    Float4 c;
    c.Set(Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t));
    return c;
}

} // namespace

// Clips against the near and far planes in one pass round the triangle: for each edge it emits the
// crossings in walking order, then the current corner if it is inside. Corner 0 near and the
// others inside gives 4 vertices; near, inside, far gives 5.
template <uint32_t A> void CMeshRenderer::ClipEmit(const CCamera& camera) {
    CVertexBatch& b = *batch;
    b.BeginPolygon();
    const uint16_t* face = drawFaceCursor;
    ClipCorner corners[3];
    for (int k = 0; k < 3; ++k) {
        corners[k].view = &viewVertices[face[k]];
        corners[k].tex1 = (A & DA_TEX1) ? &drawTexCoords[0][k] : nullptr;
        corners[k].tex2 = (A & DA_TEX2) ? &drawTexCoords[1][k] : nullptr;
    }
    // Each corner's colours are unpacked once.
    if (A & DA_DIFFUSE)
        for (int k = 0; k < 3; ++k)
            corners[k].diffuse = UnpackArgb(drawDiffuse[drawCornerCursor[k]]);
    if (A & DA_SPECULAR)
        for (int k = 0; k < 3; ++k)
            corners[k].specular = UnpackArgb(drawSpecular[drawCornerCursor[k]]);

    // A new vertex on the plane at depth P along the edge from the previous corner a to the current b.
    auto emitNew = [&](const ClipCorner& a, const ClipCorner& c, float plane) {
        // The ends lie on different sides of the plane, so the divisor is not zero. With z from
        // 0.5 to 2.5 and a plane at 1, t = 0.5 / 2 = 0.25. The new depth is the plane's own value,
        // free of interpolation rounding.
        const float t = (plane - a.view->z) / (c.view->z - a.view->z);
        const CVector3 p{Lerp(a.view->x, c.view->x, t), Lerp(a.view->y, c.view->y, t), plane};
        BatchVertex& v = b.Current();
        v.diffuse =
            (A & DA_DIFFUSE) ? Color32{PackArgb(LerpColour(a.diffuse, c.diffuse, t))} : b.plainDiffuse;
        v.specular.argb = (A & DA_SPECULAR) ? PackArgb(LerpColour(a.specular, c.specular, t)) : 0xFF000000;
        if (A & DA_TEX1) {
            v.u1 = Lerp(a.tex1->u, c.tex1->u, t);
            v.v1 = Lerp(a.tex1->v, c.tex1->v, t);
        } else {
            v.u1 = v.v1 = 0.0f;
        }
        if (A & DA_TEX2) {
            v.u2 = Lerp(a.tex2->u, c.tex2->u, t);
            v.v2 = Lerp(a.tex2->v, c.tex2->v, t);
        } else {
            v.u2 = v.v2 = 0.0f;
        }
        b.EmitVertex(ProjectToScreen(camera, p));
    };

    const float nearPlane = camera.nearPlane, farPlane = camera.farPlane;
    for (int k = 0; k < 3; ++k) {
        // The previous corner, wrapping round: k = 0, 1, 2 gives p = 2, 0, 1.
        const int p = (k + 2) % 3;
        const Side previous = SideOf(vertexCodes[face[p]]);
        const Side current = SideOf(vertexCodes[face[k]]);
        const ClipCorner& a = corners[p];
        const ClipCorner& c = corners[k];
        switch (previous) {
        case NEAR_SIDE:
            if (current == FAR_SIDE) {
                // An edge spanning both planes yields two vertices, near before far here and the
                // reverse in the far case; swapping them would make the outline cross itself.
                emitNew(a, c, nearPlane);
                emitNew(a, c, farPlane);
            } else if (current == INSIDE) {
                emitNew(a, c, nearPlane);
                EmitCorner<A>(k);
            }
            break;
        case FAR_SIDE:
            if (current == NEAR_SIDE) {
                emitNew(a, c, farPlane);
                emitNew(a, c, nearPlane);
            } else if (current == INSIDE) {
                emitNew(a, c, farPlane);
                EmitCorner<A>(k);
            }
            break;
        case INSIDE:
            if (current == NEAR_SIDE)
                emitNew(a, c, nearPlane);
            else if (current == FAR_SIDE)
                emitNew(a, c, farPlane);
            else
                EmitCorner<A>(k);
            break;
        }
    }
}

// Copies the corner's values so the polygon does not depend on work arrays that the next mesh
// refills. Attributes outside A are not written here; record.attributes tells a reader which ones
// hold data. depthKey gathers a sum of rhw, which the caller turns into a mean.
template <uint32_t A> void CMeshRenderer::AppendDeferredCorner(DeferredPolygon& record, int k) {
    DeferredVertex v;
    const ProjectedPoint& s = screenVertices[drawFaceCursor[k]];
    v.x = s.x;
    v.y = s.y;
    v.z = s.z;
    v.rhw = s.rhw;
    if (A & DA_DIFFUSE) v.diffuse = drawDiffuse[drawCornerCursor[k]];
    if (A & DA_SPECULAR) v.specular = drawSpecular[drawCornerCursor[k]];
    if (A & DA_TEX1) {
        v.u1 = drawTexCoords[0][k].u;
        v.v1 = drawTexCoords[0][k].v;
    }
    if (A & DA_TEX2) {
        v.u2 = drawTexCoords[1][k].u;
        v.v2 = drawTexCoords[1][k].v;
    }
    deferredVertices.Append(v);
    record.depthKey += v.rhw;
    ++record.vertexCount;
}

template <uint32_t A>
void CMeshRenderer::DeferTriangle(const Material* material, const Material* textureMaterial) {
    DeferredPolygon record;
    record.faceFlags = *drawCodeCursor;
    record.attributes = A;
    record.vertexCount = 0;
    record.material = material;
    record.textureMaterial = textureMaterial;
    // Taken before the first append: the polygon's vertices form one run of vertexCount entries
    // from this index.
    record.firstVertex = static_cast<uint32_t>(deferredVertices.Count());
    record.drawWord = drawWord;
    record.depthKey = 0.0f;
    for (int k = 0; k < 3; ++k)
        AppendDeferredCorner<A>(record, k);
    // Mean rhw of the corners: 0.5, 0.25 and 0.25 sum to 1 and give about 0.333.
    record.depthKey = record.depthKey * 0.33333334f;
    deferredPolygons.Append(record);
}

template <uint32_t A>
void CMeshRenderer::DeferFace(const CCamera& camera, const Material* material,
                              const Material* textureMaterial) {
    const uint8_t code = *drawCodeCursor;
    const bool nearSide = (code & CLIP_NEAR) != 0;
    const float plane = nearSide ? camera.nearPlane : camera.farPlane;
    const uint8_t outsideBit = nearSide ? CLIP_NEAR : CLIP_FAR;

    DeferredPolygon record;
    record.faceFlags = code;
    record.attributes = A;
    record.vertexCount = 0;
    record.depthKey = 0.0f;
    record.material = material;
    record.textureMaterial = textureMaterial;
    record.firstVertex = static_cast<uint32_t>(deferredVertices.Count());
    record.drawWord = drawWord;

    const uint16_t* face = drawFaceCursor;
    ClipCorner corners[3];
    for (int k = 0; k < 3; ++k) {
        corners[k].view = &viewVertices[face[k]];
        corners[k].tex1 = (A & DA_TEX1) ? &drawTexCoords[0][k] : nullptr;
        corners[k].tex2 = (A & DA_TEX2) ? &drawTexCoords[1][k] : nullptr;
        if (A & DA_DIFFUSE) corners[k].diffuse = UnpackArgb(drawDiffuse[drawCornerCursor[k]]);
        if (A & DA_SPECULAR) corners[k].specular = UnpackArgb(drawSpecular[drawCornerCursor[k]]);
    }
    // N(a, b): from the inside corner a toward the outside corner b.
    auto appendNew = [&](const ClipCorner& a, const ClipCorner& c) {
        // The edge runs from inside to outside whichever way the face walks it, so two faces
        // sharing it and clipped by the same plane get the same t and the same point.
        const float t = (plane - a.view->z) / (c.view->z - a.view->z);
        const CVector3 p{Lerp(a.view->x, c.view->x, t), Lerp(a.view->y, c.view->y, t), plane};
        const ProjectedPoint s = ProjectToScreen(camera, p);
        DeferredVertex v;
        v.x = s.x;
        v.y = s.y;
        v.z = s.z;
        v.rhw = s.rhw;
        if (A & DA_DIFFUSE) v.diffuse = PackArgb(LerpColour(a.diffuse, c.diffuse, t));
        if (A & DA_SPECULAR) v.specular = PackArgb(LerpColour(a.specular, c.specular, t));
        if (A & DA_TEX1) {
            v.u1 = Lerp(a.tex1->u, c.tex1->u, t);
            v.v1 = Lerp(a.tex1->v, c.tex1->v, t);
        }
        if (A & DA_TEX2) {
            v.u2 = Lerp(a.tex2->u, c.tex2->u, t);
            v.v2 = Lerp(a.tex2->v, c.tex2->v, t);
        }
        deferredVertices.Append(v);
        record.depthKey += v.rhw;
        ++record.vertexCount;
    };

    // One corner outside gives 4 vertices, two of them new; two outside give 3, again with two
    // new.
    for (int k = 0; k < 3; ++k) {
        const int p = (k + 2) % 3;
        const bool previousIn = !(vertexCodes[face[p]] & outsideBit);
        const bool currentIn = !(vertexCodes[face[k]] & outsideBit);
        if (previousIn && currentIn) {
            AppendDeferredCorner<A>(record, k);
        } else if (previousIn) {
            appendNew(corners[p], corners[k]);
        } else if (currentIn) {
            // The crossing goes in before the corner to keep the vertices in order round the
            // outline.
            appendNew(corners[k], corners[p]);
            AppendDeferredCorner<A>(record, k);
        }
    }
    // The divisor is the real count, since a clipped triangle can have 4 vertices. The test avoids
    // 0 / 0 when no vertex was kept; that record is still appended, with key 0.
    if (record.vertexCount > 0) record.depthKey = record.depthKey / static_cast<float>(record.vertexCount);
    deferredPolygons.Append(record);
}

// The templates are defined in this source, so explicit instantiation gives other sources
// something to link against. Using a set from elsewhere that is not listed fails at link time.
#define ZARNGEN_ATTRIBUTE_SET(A)                                                                             \
    template void CMeshRenderer::DrawVariant<A>(const CCamera&, const RenderMeshView&);                      \
    template void CMeshRenderer::ClipEmit<A>(const CCamera&);                                                \
    template void CMeshRenderer::DeferFace<A>(const CCamera&, const Material*, const Material*);             \
    template void CMeshRenderer::DeferTriangle<A>(const Material*, const Material*);

// Twelve sets, as many as Draw has variants; a new variant there needs its set added here.
ZARNGEN_ATTRIBUTE_SET(0)
ZARNGEN_ATTRIBUTE_SET(1)
ZARNGEN_ATTRIBUTE_SET(2)
ZARNGEN_ATTRIBUTE_SET(3)
ZARNGEN_ATTRIBUTE_SET(4)
ZARNGEN_ATTRIBUTE_SET(5)
ZARNGEN_ATTRIBUTE_SET(6)
ZARNGEN_ATTRIBUTE_SET(7)
ZARNGEN_ATTRIBUTE_SET(12)
ZARNGEN_ATTRIBUTE_SET(13)
ZARNGEN_ATTRIBUTE_SET(14)
ZARNGEN_ATTRIBUTE_SET(15)

#undef ZARNGEN_ATTRIBUTE_SET

} // namespace Zarngen
