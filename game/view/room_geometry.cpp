// The room geometry pass.
#include "game/view/room_geometry.h"
#include "game/view/cameras.h"

#include <algorithm>
#include <cmath>

#include "engine/core/direct3d.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/scene/point_geometry.h"
#include "frontend/menu/option_flags.h"
#include "game/session/game_session.h"
#include "game/view/light_selection.h"
#include "game/view/mesh_drawing.h"
#include "game/view/scene_drawing.h"
#include "game/view/view_rows.h"

namespace Brask {

using Zarngen::CVector3;
using Zarngen::MeshRenderer;
using Zarngen::RenderStateManager;

// Draws the room objects that the portal walk left in VisibleObjects, with lightmaps, vertex
// colours or no lighting, as the options ask. DrawRoomGeometry sets up the lights, picks the mode
// and the direction through the list, and clears the lights at the end. The drawers pass their
// inputs through fields of the shared MeshRenderer, such as colours, fog mode and lightmap
// coordinates, so these must be set before the draw they belong to. Prepare opens each drawer and
// Finish closes it, adding the fog layer tint to nodes flagged TAG_F3D.
const CVector3 FogLayerPoint{-1550.0f, -740.0f, 320.0f};

namespace {

constexpr std::uint32_t UNLIT_FLAGS = 0x300000;
constexpr std::uint32_t LIT_FLAGS = 0x700000;
constexpr std::uint32_t LIGHTS_PASS_FLAGS = 0x400000;
constexpr std::uint32_t LIGHTS_PASS_WORD = 2;
constexpr std::uint32_t TINT_MATERIAL_FLAGS = 0x20000;
constexpr float TINT_NEAR = 30.0f;
constexpr float TINT_FAR = 200.0f;
const CVector3 FOG_LAYER_UP{0.0f, -1.0f, 0.0f};

// These buffers live at file scope because MeshRenderer is given bare pointers into them. A resize
// may move the data, so the pointer is handed over again after each refill.
std::vector<Zarngen::Float2> LightmapCoords;
// One colour for each mesh position, later spread over the output vertices in TintVertexColours.
std::vector<std::uint32_t> TintPositionColours;
std::vector<std::uint32_t> TintVertexColours;

// Built on the first call and kept from then on, so the address given to overrideMaterial stays
// valid.
Zarngen::Material& TintMaterial() {
    static Zarngen::Material material = [] {
        Zarngen::Material m{};
        m.diffuse = {1.0f, 1.0f, 1.0f, 254.0f / 255.0f};
        m.specular = {0.0f, 0.0f, 0.0f, 0.0f};
        m.ambient = {0.0f, 0.0f, 0.0f, 0.0f};
        m.flags = TINT_MATERIAL_FLAGS;
        return m;
    }();
    return material;
}

const VertexColourRecord* VertexColoursOf(const RenderPair& entry) {
    // The cast turns a negative position into a huge index, so the single comparison below rejects
    // both ends of the range.
    const auto n = static_cast<std::size_t>(entry.position);
    return n < LevelVertexColourTable.size() ? LevelVertexColourTable[n] : nullptr;
}
const LightmapRecord* LightmapOf(const RenderPair& entry) {
    const auto n = static_cast<std::size_t>(entry.position);
    return n < LevelLightmapTable.size() ? LevelLightmapTable[n] : nullptr;
}

void PresetColours(const RenderPair& entry) {
    const VertexColourRecord* record = VertexColoursOf(entry);
    // Passes a pointer into the record, not a copy, so the record must outlive the draw. Without
    // colours drawDiffuse is left as it was.
    if (record && !record->colours.empty()) MeshRenderer.drawDiffuse = record->colours.data();
}

void FogByTag(std::uint32_t tag) {
    SetFogModeFor(tag);
}
void FogClearWhenFogged() {
    if (FogOn == 1) MeshRenderer.fogMode = Zarngen::FOG_CLEAR;
}

// Common start of every drawer: false when the node is not displayed.
bool Prepare(const VisibleObject& entry) {
    const Zarngen::MeshPart* node = entry.entry.instance;
    // A true result promises a node with a mesh; the drawers and Finish dereference both without
    // testing again.
    if (!node || !node->mesh || !(node->flags & TAG_DISP)) return false;
    // Cuts the node to the opening its room was seen through.
    RenderCamera->SetViewport(entry.rect);
    Zarngen::CDirect3DViewport::Viewport(entry.rect);
    return true;
}
// Belongs after the node's own draw, since the tint is blended onto what that draw left in the
// depth buffer.
void Finish(const VisibleObject& entry) {
    const Zarngen::MeshPart& node = *entry.entry.instance;
    if (node.flags & TAG_F3D) DrawFogLayerTint(node, FogLayerPoint, FOG_LAYER_COLOUR);
}

// Supplies the second texture stage: a material for each face and a coordinate set copied into
// LightmapCoords. Empty arrays are passed as null instead of a pointer to no data.
void HandLightmap(const LightmapRecord& record) {
    MeshRenderer.faceTextureMaterials = record.faceMaterial.empty() ? nullptr : record.faceMaterial.data();
    MeshRenderer.overrideTextureMaterial = nullptr;
    LightmapCoords.resize(record.coords.size());
    for (std::size_t i = 0; i < record.coords.size(); ++i)
        LightmapCoords[i] = {record.coords[i].u, record.coords[i].v};
    MeshRenderer.texCoordInput[1] = LightmapCoords.empty() ? nullptr : LightmapCoords.data();
    MeshRenderer.texGenMode[1] = Zarngen::TEXGEN_MESH;
}

// The lightmap drawers; list selects the list forms of the draws.
void DrawLightmapEntry(const VisibleObject& entry, bool list) {
    if (!Prepare(entry)) return;
    const Zarngen::MeshPart& node = *entry.entry.instance;
    const std::uint32_t second = NodeSecondFlags(entry.entry);
    const LightmapRecord* record = LightmapOf(entry.entry);
    // A lit node takes this branch even if it also has a lightmap.
    if (second & NODE_LIGHT_LIT) {
        RenderStateManager.SetMode(true);
        PresetColours(entry.entry);
        FogByTag(node.flags);
        if (list)
            DrawRigidMesh(*RenderCamera, node, *node.mesh, MeshRenderer.WithLightsPresent(LIT_FLAGS), true);
        else
            MeshRenderer.DrawRigidInstance(*RenderCamera, node, *node.mesh, LIT_FLAGS, 0);
    } else if ((second & NODE_LIGHTMAPPED) && record) {
        PresetColours(entry.entry);
        RenderStateManager.SetMode(true);
        HandLightmap(*record);
        FogByTag(node.flags);
        if (list)
            MeshRenderer.DrawRigidInstance(*RenderCamera, node, *node.mesh, UNLIT_FLAGS, 0);
        else
            DrawRigidMesh(*RenderCamera, node, *node.mesh, UNLIT_FLAGS, false);
        // The first draw used UNLIT_FLAGS, so the lights come in through a second draw of the same
        // mesh. With no lights that cost is saved.
        if (!MeshRenderer.lights.empty()) {
            MeshRenderer.fogMode = Zarngen::FOG_CLEAR;
            MeshRenderer.DrawRigidInstance(*RenderCamera, node, *node.mesh, LIGHTS_PASS_FLAGS,
                                           LIGHTS_PASS_WORD);
        }
    } else {
        // Not drawn: the tint would reuse another draw's transformed vertices, and with nothing
        // of the node in the depth buffer it has nothing to blend onto.
        return;
    }
    Finish(entry);
}

} // namespace

// The lightmap bit is added from the table whenever a record exists, whatever drawState says. A
// null instance contributes 0 but can still gain that bit.
std::uint32_t NodeSecondFlags(const RenderPair& entry) {
    std::uint32_t flags = entry.instance ? entry.instance->drawState : 0;
    if (LightmapOf(entry)) flags |= NODE_LIGHTMAPPED;
    return flags;
}

void DrawListUnlit() {
    RenderStateManager.SetMode(false);
    for (const VisibleObject& entry : VisibleObjects) {
        if (!Prepare(entry)) continue;
        const Zarngen::MeshPart& node = *entry.entry.instance;
        FogClearWhenFogged();
        MeshRenderer.DrawRigidInstance(*RenderCamera, node, *node.mesh, UNLIT_FLAGS, 0);
        Finish(entry);
    }
}

void DrawListGouraud() {
    // Set once for the whole list, as every entry here uses the same mode.
    RenderStateManager.SetMode(true);
    for (const VisibleObject& entry : VisibleObjects) {
        if (!Prepare(entry)) continue;
        const Zarngen::MeshPart& node = *entry.entry.instance;
        PresetColours(entry.entry);
        FogByTag(node.flags);
        MeshRenderer.DrawRigidInstance(*RenderCamera, node, *node.mesh, LIT_FLAGS, 0);
        Finish(entry);
    }
}

// Sets no mode of its own, because DrawLightmapEntry does so in each branch that draws.
void DrawListLightmap() {
    for (const VisibleObject& entry : VisibleObjects)
        DrawLightmapEntry(entry, true);
}

// Relies on the caller to have set the render mode, unlike DrawListUnlit; DrawRoomGeometry does so
// before its loop.
void DrawSingleUnlit(const VisibleObject& entry) {
    if (!Prepare(entry)) return;
    const Zarngen::MeshPart& node = *entry.entry.instance;
    FogClearWhenFogged();
    DrawRigidMesh(*RenderCamera, node, *node.mesh, UNLIT_FLAGS, false);
    Finish(entry);
}

// The caller sets the render mode and fills the light list first. With no lights the node is drawn
// with UNLIT_FLAGS and keeps its preset vertex colours.
void DrawSingleGouraud(const VisibleObject& entry) {
    if (!Prepare(entry)) return;
    const Zarngen::MeshPart& node = *entry.entry.instance;
    PresetColours(entry.entry);
    FogByTag(node.flags);
    DrawRigidMesh(*RenderCamera, node, *node.mesh, MeshRenderer.lights.empty() ? UNLIT_FLAGS : LIT_FLAGS,
                  true);
    Finish(entry);
}

void DrawSingleLightmap(const VisibleObject& entry) {
    DrawLightmapEntry(entry, false);
}

void DrawRoomGeometry() {
    EnableSceneLights(0);
    AddRealTimeLights();
    // Lightmaps win when both options are on: flags of 0x6 take the lightmap path.
    const bool lightmaps = (OptionFlags & OPTION_LIGHTMAPS) != 0;
    const bool gouraud = (OptionFlags & OPTION_GOURAUD) != 0;
    if ((FrameCounter & 1) == 0) {
        if (lightmaps)
            DrawListLightmap();
        else if (gouraud)
            DrawListGouraud();
        else
            DrawListUnlit();
    } else {
        // The lightmap drawer sets the mode for each entry itself; the other two single drawers
        // need it set here.
        if (!lightmaps) RenderStateManager.SetMode(gouraud);
        for (auto it = VisibleObjects.rbegin(); it != VisibleObjects.rend(); ++it) {
            if (lightmaps)
                DrawSingleLightmap(*it);
            else if (gouraud)
                DrawSingleGouraud(*it);
            else
                DrawSingleUnlit(*it);
        }
    }
    // Emptied so that these lights do not carry over into later draws.
    MeshRenderer.ClearLights();
}

// Fades from black at 30 to the full colour at 200. For d = 115, k is 85 / 170 = 0.5, so green 255
// becomes 127 and 0xFF00FF00 gives 0xFF007F00.
std::uint32_t FogLayerTintColour(float d, std::uint32_t colour) {
    // Written as a negated test so that a NaN distance also ends up black.
    if (!(d >= TINT_NEAR)) return 0xFF000000u;
    if (d > TINT_FAR) return colour;
    const float k = (d - TINT_NEAR) / (TINT_FAR - TINT_NEAR);
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float c = static_cast<float>((colour >> shift) & 0xFF) * k;
        const auto byte = std::min<std::uint32_t>(255u, static_cast<std::uint32_t>(c));
        out |= byte << shift;
    }
    return out;
}

// Measures the sight line from where it crosses the layer, or from the eye when it does not cross
// and the eye is not above. With the layer at y = -740 and up as -y, an eye at y = -840 and a
// vertex straight below at y = -625 cross at -740, leaving 115. Eye, vertex, layer and up must
// share one frame.
std::uint32_t FogLayerVertexColour(const CVector3& eye, const CVector3& vertex, const CVector3& layer,
                                   const CVector3& up, bool above, std::uint32_t colour) {
    const Zarngen::PointResult crossing = Zarngen::IntersectSegmentPlane(eye, vertex, up, layer);
    CVector3 from;
    if (crossing.found)
        from = crossing.point;
    else if (!above)
        from = eye;
    else
        return 0xFF000000u;
    const float dx = vertex.x - from.x, dy = vertex.y - from.y, dz = vertex.z - from.z;
    return FogLayerTintColour(std::sqrt(dx * dx + dy * dy + dz * dz), colour);
}

void DrawFogLayerTint(const Zarngen::MeshPart& node, const CVector3& layer, std::uint32_t colour) {
    CVector3 eye;
    RenderCamera->GetTransform().GetPosition(eye, *Zarngen::RootTransform);
    const CVector3 up = FOG_LAYER_UP;
    const CVector3 rel{eye.x - layer.x, eye.y - layer.y, eye.z - layer.z};
    // Up is negative y. An eye at y = -800 has rel.y = -60, and times -1 that is 60, hence above.
    // An eye exactly on the plane counts as not above.
    const bool above = rel.x * up.x + rel.y * up.y + rel.z * up.z > 0.0f;

    // Into the node's frame: points by its inverse pose, the direction by its inverse rotation.
    CVector3 localEye, localLayer, localUp, origin;
    node.GetPosition(origin, *Zarngen::RootTransform);
    localEye = eye;
    localLayer = layer;
    localUp = up;
    {
        // Points are taken relative to the node's origin before they are turned; the up direction
        // has no position and is only turned.
        CVector3 e{eye.x - origin.x, eye.y - origin.y, eye.z - origin.z};
        CVector3 l{layer.x - origin.x, layer.y - origin.y, layer.z - origin.z};
        float scale = 1.0f;
        node.GetScale(scale, *Zarngen::RootTransform);
        if (scale == 0.0f) scale = 1.0f;
        // RotateBetween takes the target frame before the source frame, so this goes from world to
        // node.
        Zarngen::CTransform::RotateBetween(localEye, node, *Zarngen::RootTransform, e);
        Zarngen::CTransform::RotateBetween(localLayer, node, *Zarngen::RootTransform, l);
        Zarngen::CTransform::RotateBetween(localUp, node, *Zarngen::RootTransform, up);
        // Dividing by the node's scale brings both points into the units of mesh.positions, which
        // they are compared with below.
        localEye = {localEye.x / scale, localEye.y / scale, localEye.z / scale};
        localLayer = {localLayer.x / scale, localLayer.y / scale, localLayer.z / scale};
    }

    const Zarngen::CRenderMesh& mesh = *node.mesh;
    TintPositionColours.resize(mesh.vertexCount);
    // Computed once for each position, because several output vertices may share one, for instance
    // where texture coordinates split.
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i)
        TintPositionColours[i] =
            FogLayerVertexColour(localEye, mesh.positions[i], localLayer, localUp, above, colour);
    // At least one element, so that data() has storage behind it even for a mesh without output
    // vertices.
    TintVertexColours.resize(std::max<std::size_t>(mesh.outputPositions.size(), 1));
    for (std::size_t i = 0; i < mesh.outputPositions.size(); ++i) {
        const std::uint16_t p = mesh.outputPositions[i];
        // An index outside the position list gives black, meaning no tint, instead of a read past
        // the end.
        TintVertexColours[i] = p < TintPositionColours.size() ? TintPositionColours[p] : 0xFF000000u;
    }
    MeshRenderer.drawDiffuse = TintVertexColours.data();
    MeshRenderer.overrideMaterial = &TintMaterial();
    MeshRenderer.overrideTextureMaterial = nullptr;
    MeshRenderer.overrideMaterials = nullptr;
    MeshRenderer.DrawRigidInstance(*RenderCamera, node, mesh, 0, 0);
    // Must be cleared, or the following draws would take on the tint material.
    MeshRenderer.overrideMaterial = nullptr;
}

} // namespace Brask
