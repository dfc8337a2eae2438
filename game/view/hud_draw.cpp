// The HUD's named sprites, the filled screen rectangles, the hero's gauges, the item inset, the
// deferred camera-facing quad and the aim's hit spark.
#include "game/view/hud_draw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/debug_trace.h"
#include "engine/core/direct3d.h"
#include "engine/core/oriented_box.h"
#include "engine/core/quaternion.h"
#include "engine/core/relative_pose.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_queries.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_mesh.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "game/combat/dropped_items.h"
#include "game/combat/real_time_lights.h"
#include "game/data/item_defs.h"
#include "game/data/weapon_defs.h"
#include "game/session/game_session.h"
#include "game/session/hero_record.h"
#include "game/session/perso.h"
#include "game/view/hud.h"
#include "game/view/hud_pictures.h"
#include "game/view/mesh_drawing.h"
#include "game/view/scene_drawing.h"
#include "game/view/view_rows.h"
#include "platform/display/rasterizer.h"

namespace Brask {

// Supplies the drawing tools of the HUD and the overlays tied to the hero. HudSprite finds a
// picture by name, takes a rectangle and a scale, and draws nothing when the picture is missing.
// Solid rectangles go straight through the vertex batch and make up the gauges, whose timer and
// slide are globals advanced by each DrawHeroGauges call. The item inset borrows the viewport for
// a scene of its own and then gives it back. Deferred quads are handed to the mesh renderer, and
// the hit spark keeps one lasting transform for both its model and its light.
float HeroGaugeTimer = 0.0f;
std::int32_t HeroGaugeSlide = 0;
Zarngen::MeshOwner* HitSparkModel = nullptr;

namespace {

using Zarngen::CVector3;
using Zarngen::RenderStateManager;
using Zarngen::VertexBatch;

constexpr int MAX_GAUGE_SLIDE = 8;
// The top byte is the opacity. FillScreenRect adds colour times opacity to the screen, so 0xC8
// adds 200/255 of the colour.
constexpr std::uint32_t LIFE_COLOUR = 0xC8FF0000;
constexpr std::uint32_t MAGIC_COLOUR = 0xC80000FF;
constexpr std::uint32_t GAUGE_FRAME = 0xC8404040;
constexpr std::uint32_t GAUGE_FRAME_SHORT = 0xC8FF0000;
constexpr std::uint32_t COST_TICK = 0x960000FF;
constexpr int SECOND_FORM = 1;
constexpr int HIT_SPARK_LIGHT = 2;
constexpr float HIT_SPARK_LIGHT_TIME = -0.0001f;
constexpr float HIT_SPARK_LIGHT_SCALE = 0.08f;

// The names of missing HUD pictures already traced (fixed literals, a handful at most).
constexpr int MAX_TRACED = 32;
std::string tracedNames[MAX_TRACED];
int tracedCount = 0;

// Traces a name the first time it is missing. Once the table is full, further names can't be
// remembered and are traced on each call. The length goes to the format explicitly because a
// string view need not end in a zero.
void TraceMissingOnce(std::string_view name) {
    for (int i = 0; i < tracedCount; ++i)
        if (tracedNames[i] == name) return;
    if (tracedCount < MAX_TRACED) tracedNames[tracedCount++].assign(name);
    Zarngen::TraceMessage("HUD picture \"%.*s\" missing: not drawn\n", static_cast<int>(name.size()),
                          name.data());
}

// A sprite without a size gets scale 0 instead of a division by zero. Wanting 0.0625 from a width
// of 0.125 gives 0.5.
float Ratio(float want, float have) {
    return have > 0.0f ? want / have : 0.0f;
}

} // namespace

HudSprite::HudSprite(std::string_view name) : picture_(FindHudPicture(name)) {
    if (!picture_) {
        TraceMissingOnce(name);
        return;
    }
    sprite.SetPicture(picture_);
}

// Applies the whole picture again before cutting, so one sprite can serve several pieces of a
// sheet in turn. Set the size after the rectangle, because Size and SizeX divide by the sprite's
// dimensions at the time of the call.
HudSprite& HudSprite::Rect(float u0, float v0, float u1, float v1) {
    if (picture_) sprite.SetPicture(picture_);
    sprite.SetTextureRect(u0, v0, u1, v1);
    return *this;
}

HudSprite& HudSprite::Scale(float x, float y) {
    sprite.scaleX = x;
    sprite.scaleY = y;
    return *this;
}

HudSprite& HudSprite::Size(float w, float h) {
    return Scale(Ratio(w, sprite.width), Ratio(h, sprite.height));
}

// Resets the vertical scale to 1, so a caller that wants another one must set it afterwards.
HudSprite& HudSprite::SizeX(float w) {
    return Scale(Ratio(w, sprite.width), 1.0f);
}

void HudSprite::Draw(float centreX, float centreY, int mode, float red, float green, float blue) {
    if (!Ready()) return;
    sprite.centerX = centreX;
    sprite.centerY = centreY;
    sprite.Draw(mode, red, green, blue);
}

void ResetHudTraces() {
    // The old names stay in the table but no longer count, and new ones overwrite them.
    tracedCount = 0;
}

void ResetHud() {
    AudienceMeterShown = 0;
    AudienceMeterTime = 0.0f;
    AudienceMeterValue = 50;
    // Zero isn't the hidden state, which is -1. The gauges start in their closing second with no
    // slide, which puts them just below the screen until the timer reaches -1.
    HeroGaugeTimer = 0.0f;
    HeroGaugeSlide = 0;
    ResetHudTraces();
}

// The material is local, so the quad is flushed and the face group ended before returning. Alpha
// comes from the vertex colour, and the blend adds to what is on screen, so overlapping rectangles
// grow brighter.
void FillScreenRect(float x1, float y1, float x2, float y2, std::uint32_t colour) {
    Zarngen::MaterialDesc material;
    material.diffuse = Zarngen::Float4{1.0f, 1.0f, 1.0f, 1.0f};
    material.flags = HUD_TEXTURE_FLAGS;
    RenderStateManager.SetFaceRenderState(VertexBatch, &material, nullptr, 0);
    RenderStateManager.EnableBlend(true, platform::BlendFactor::SrcAlpha, platform::BlendFactor::One);
    RenderStateManager.SetAlphaStage(0, platform::StageArg::Texture, platform::StageOp::SelectArg2,
                                     platform::StageArg::Diffuse);
    const float corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    const std::uint32_t colours[4] = {colour, colour, colour, colour};
    EmitScreenQuad(corners, colours, nullptr);
    VertexBatch.Flush();
    VertexBatch.polygonStart = nullptr;
    RenderStateManager.EndFaceGroup(VertexBatch, &material, nullptr);
}

// The bars are cut so that each corner belongs to one bar only. With additive blending, an overlap
// would show as a brighter spot. This holds while both sides are at least twice the thickness.
void DrawScreenRectFrame(float x1, float y1, float x2, float y2, float t, std::uint32_t colour) {
    FillScreenRect(x1, y1, x2, y1 + t, colour);
    FillScreenRect(x2 - t, y1 + t, x2, y2, colour);
    FillScreenRect(x1, y2 - t, x2 - t, y2, colour);
    FillScreenRect(x1, y1 + t, x1 + t, y2 - t, colour);
}

void DrawHeroGauges() {
    // Exactly -1 means hidden. The step below stores that value when the timer passes it, so this
    // comparison keeps working.
    if (HeroGaugeTimer == -1.0f) return;
    HeroGaugeTimer -= static_cast<float>(FrameTime);
    if (HeroGaugeTimer <= -1.0f) {
        HeroGaugeTimer = -1.0f;
        HeroGaugeSlide = 0;
        return;
    }
    // The gauges rise one pixel per call while time remains and sink during the second after it.
    // At the full 8 pixels the 6-pixel frame ends 2 pixels above the bottom; at 0 it starts just
    // below the screen.
    if (HeroGaugeTimer >= 0.0f)
        HeroGaugeSlide = std::min(HeroGaugeSlide + 1, MAX_GAUGE_SLIDE);
    else
        HeroGaugeSlide = std::max(HeroGaugeSlide - 1, 0);
    const float W = static_cast<float>(DisplayWidth);
    const float B = static_cast<float>(DisplayHeight - HeroGaugeSlide);

    if (CurrentHeroForm < 0 || CurrentHeroForm >= HERO_FORMS) return;
    // The bar grows both ways from its middle at 54. A Life of 100 gives 50 to each side, from 4
    // to 104, which fits inside the frame from 2 to 106.
    const float lifeHalf = static_cast<float>(TabPerso[CurrentHeroForm].Life / 2);
    FillScreenRect(54.0f - lifeHalf, B + 1.0f, 54.0f + lifeHalf, B + 5.0f, LIFE_COLOUR);
    DrawScreenRectFrame(2.0f, B, 106.0f, B + 6.0f, 1.0f, GAUGE_FRAME);

    if (CurrentHeroForm != SECOND_FORM) return;
    const float magic = HeroRecords[SECOND_FORM].Magic;
    const float magicHalf = static_cast<float>(static_cast<int>(magic) / 2);
    FillScreenRect(W - 54.0f - magicHalf, B + 1.0f, W - 54.0f + magicHalf, B + 5.0f, MAGIC_COLOUR);
    std::uint32_t frame = GAUGE_FRAME;
    const int weapon = TabPerso[SECOND_FORM].DrawnWeapon;
    // When the magic is below the drawn weapon's cost, the frame turns red and two ticks mark the
    // width needed. A cost of 60 gives c = 30, with ticks just outside the ends that a bar of 60
    // would have. The weapon index is tested first because it may lie outside the table.
    if (weapon >= 0 && weapon < MAX_WEAPON_DEFS && magic < TabWeaponDef[weapon].magic) {
        frame = GAUGE_FRAME_SHORT;
        const float c = static_cast<float>(static_cast<int>(TabWeaponDef[weapon].magic) / 2);
        FillScreenRect(W - c - 56.0f, B + 1.0f, W - c - 54.0f, B + 5.0f, COST_TICK);
        FillScreenRect(W + c - 54.0f, B + 1.0f, W + c - 52.0f, B + 5.0f, COST_TICK);
    }
    DrawScreenRectFrame(W - 106.0f, B, W - 2.0f, B + 6.0f, 1.0f, frame);
}

// An index outside the table means that nothing is pending, so DrawItemInset can index TabItems
// after this test.
bool ItemInsetPending() {
    return PickedUpItem >= 0 && PickedUpItem < MAX_DROPPED_ITEMS;
}

namespace {

// The box of the mesh-bearing nodes of the model in the model's own frame: centre, radius.
bool ModelBox(Zarngen::MeshOwner& model, CVector3& centre, float& radius) {
    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
    float hi[3] = {-lo[0], -lo[1], -lo[2]};
    bool any = false;
    for (Zarngen::MeshPart& node : model.parts) {
        if (!node.mesh) continue;
        const Zarngen::CRenderMesh& mesh = *node.mesh;
        Zarngen::RelativePose pose;
        pose.RelativeTransform(model, node, Zarngen::RelativePose::MODE_FULL);
        CVector3 c;
        pose.matrix.Transform(c, mesh.centre).Add(c, pose.translation);
        const float cc[3] = {c.x, c.y, c.z};
        for (int k = 0; k < 3; ++k) {
            // The reach of a turned box along one model axis is the sum of its half sizes, each
            // times the absolute part of its own axis in that direction. Half sizes 2, 1 and 2
            // turned 45 degrees about y reach 2 * 0.707 + 2 * 0.707, about 2.83, along x.
            float extent = 0.0f;
            for (int i = 0; i < 3; ++i) {
                CVector3 axis;
                pose.matrix.Transform(axis, mesh.axes[i]);
                const float a[3] = {axis.x, axis.y, axis.z};
                extent += std::fabs(a[k] * mesh.halfExtents[i]);
            }
            lo[k] = std::min(lo[k], cc[k] - extent);
            hi[k] = std::max(hi[k], cc[k] + extent);
        }
        any = true;
    }
    // Without any mesh the limits still hold their extreme start values, so zeros are returned
    // instead. DrawItemInset ignores the result and treats a radius of 0 as 1.
    if (!any) {
        centre = CVector3{0.0f, 0.0f, 0.0f};
        radius = 0.0f;
        return false;
    }
    centre = CVector3{(lo[0] + hi[0]) / 2.0f, (lo[1] + hi[1]) / 2.0f, (lo[2] + hi[2]) / 2.0f};
    const float h[3] = {(hi[0] - lo[0]) / 2.0f, (hi[1] - lo[1]) / 2.0f, (hi[2] - lo[2]) / 2.0f};
    // Half the diagonal of the box, so the sphere contains its corners: half sizes 2, 3 and 6 give
    // 7.
    radius = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    return true;
}

} // namespace

void DrawItemInset() {
    if (!ItemInsetPending()) return;
    const DroppedItem& item = TabItems[PickedUpItem];
    if (item.item < 0 || item.item >= MAX_ITEM_DEFS) return;
    ItemDef& def = TabItemDef[item.item];
    if (!def.used) return; // no model to show
    Zarngen::MeshOwner& model = def.meshes;
    // A skinned item shows the mesh of its node 1; one without it shows nothing.
    Zarngen::MeshPart* skinned = def.skeleton ? model.GetNode(1) : nullptr;
    if (def.skeleton && (!skinned || !skinned->mesh)) return;

    Zarngen::CQuaternion spin;
    spin.SetAxisAngle(CVector3{0.0f, 1.0f, 0.0f}, item.spin);
    // The spin is written into the definition's own model, and must be set before the centre is
    // carried into the world, or the camera would aim by the previous pose.
    model.SetRotation(*Zarngen::RootTransform, spin);

    CVector3 centre;
    float radius = 0.0f;
    if (!def.skeleton) {
        ModelBox(model, centre, radius);
    } else {
        Zarngen::OrientedBox box;
        Zarngen::ComputeInstanceBox(box, model, def.bones, *skinned->mesh);
        centre = box.centre;
        radius = box.radius;
    }
    // The centre in the world, through the model's transform.
    CVector3 world;
    {
        Zarngen::RelativePose pose;
        pose.RelativeTransform(*Zarngen::RootTransform, model, Zarngen::RelativePose::MODE_FULL);
        pose.matrix.Transform(world, centre).Add(world, pose.translation);
    }
    Zarngen::CTransform& frame = InsetCamera.frame;
    // The camera stands 200 up and 500 back from the centre, with up being -y. The look vector is
    // the exact opposite of that offset and so points at the centre; changing one means changing
    // the other.
    frame.SetPosition(*Zarngen::RootTransform, CVector3{world.x, world.y - 200.0f, world.z - 500.0f});
    CVector3 look{0.0f, 200.0f, 500.0f};
    Zarngen::CQuaternion facing;
    frame.SetRotation(*Zarngen::RootTransform, facing.LookAt(look, CVector3{0.0f, -1.0f, 0.0f}));

    // The inset's edges are inclusive, hence the added 1: 0 to 99 is 100 pixels.
    const int width = InsetRight - InsetLeft + 1, height = InsetBottom - InsetTop + 1;
    float rootScale = 1.0f;
    model.GetScale(rootScale, *Zarngen::RootTransform);
    const float e = (radius == 0.0f ? 1.0f : radius) * rootScale *
                    (height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f);
    const float d = std::sqrt(look.x * look.x + look.y * look.y + look.z * look.z);
    // The view angle is chosen so that the item's radius fits at the camera's distance of about
    // 538.5. In a square inset, radius 50 at scale 1 gives 2 * atan(50 / 538.5), about 10.6
    // degrees.
    InsetCamera.SetProjection(2.0f * std::atan(e / d), InsetWidth, InsetHeight, InsetWidth, InsetHeight);

    const Zarngen::ClipRect saved = Zarngen::CDirect3DViewport::GetViewport();
    Zarngen::ClipRect inset;
    inset.Set(InsetLeft, InsetTop, InsetRight, InsetBottom);
    // Depth is cleared within the inset so that the scene already drawn there can't hide the item,
    // and the face lists are emptied so that earlier deferred faces aren't drawn with it.
    ClearViewportDepth(inset);
    RenderStateManager.ResetStates();
    VertexBatch.BeginScene();
    Zarngen::MeshRenderer.ClearFaceLists();
    Zarngen::CDirect3DViewport::Viewport(inset);
    if (!def.skeleton)
        DrawModelInstance(InsetCamera, model);
    else
        DrawSkinnedBones(InsetCamera, def.bones, def.bones, *skinned->mesh, MODEL_DRAW_FLAGS);
    RenderStateManager.BeginFrame();
    // Deferred faces follow the model's direct drawing, and both must reach the device before its
    // scene ends. The saved viewport is restored last.
    Zarngen::MeshRenderer.DrawDeferred();
    VertexBatch.Flush();
    EndDeviceScene();
    Zarngen::CDirect3DViewport::Viewport(saved);
}

void AddDeferredQuad(const CVector3& c, const CVector3& r, const CVector3& u, std::uint32_t colour) {
    Zarngen::CMeshRenderer& renderer = Zarngen::MeshRenderer;
    const CVector3 hr{r.x * 0.5f, r.y * 0.5f, r.z * 0.5f};
    const CVector3 hu{u.x * 0.5f, u.y * 0.5f, u.z * 0.5f};
    // Drops the lowest bit of the alpha and puts the rest one place lower, leaving the top bit
    // clear: 0xFF becomes 0x7F000000.
    renderer.BeginPolygon(((colour >> 24) & 0xFEu) << 23);
    renderer.immediateVertex.diffuse = colour;
    // The corners run around the edge of the quad; another order would cross its sides. The
    // extents are full widths, so each corner lies half of them from the centre.
    const float signs[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (int k = 0; k < 4; ++k) {
        renderer.immediateVertex.u1 = uv[k][0];
        renderer.immediateVertex.v1 = uv[k][1];
        const float a = signs[k][0], b = signs[k][1];
        renderer.AddPolygonVertex(
            CVector3{c.x + a * hr.x + b * hu.x, c.y + a * hr.y + b * hu.y, c.z + a * hr.z + b * hu.z});
    }
    renderer.EndPolygon();
}

Zarngen::CTransform& HitSparkTransform() {
    // Created on the first call and kept for the rest of the run, so the pointer passed to
    // SpawnRealTimeLight stays valid after DrawAimHitSpark returns.
    static Zarngen::CTransform transform;
    return transform;
}

void DrawAimHitSpark(const CVector3& d, CVector3& p, float s) {
    // The caller's point is changed too, and the spark is then placed at the moved position.
    p = CVector3{p.x + d.x * 0.5f, p.y + d.y * 0.5f, p.z + d.z * 0.5f};
    Zarngen::CTransform& spark = HitSparkTransform();
    Zarngen::CQuaternion rotation;
    spark.SetRotation(*Zarngen::RootTransform, rotation.LookAt(d, CVector3{0.0f, -1.0f, 0.0f}));
    spark.SetPosition(*Zarngen::RootTransform, p);
    const float scale = s == 0.0f ? 1.0f : s;
    spark.SetScale(*Zarngen::RootTransform, scale);
    if (HitSparkModel && RenderCamera)
        DrawMeshInstanceTinted(*RenderCamera, spark, *HitSparkModel, 0xFFFFFFFF);
    // Moved after the model is drawn, so the shift of 100 times the direction affects the light's
    // transform and not the visible spark.
    spark.Translate(*Zarngen::RootTransform, CVector3{d.x * 100.0f, d.y * 100.0f, d.z * 100.0f});
    if (GamePaused != 1)
        SpawnRealTimeLight(HIT_SPARK_LIGHT, -1, -1, &spark, HIT_SPARK_LIGHT_TIME, HIT_SPARK_LIGHT_SCALE, "");
}

} // namespace Brask
