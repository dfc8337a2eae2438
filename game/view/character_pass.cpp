// The character pass: bodies, the hero's extras, the environment pass, the spell indicator and the
// ground shadows.
#include <algorithm>
#include <vector>

#include "engine/core/oriented_box.h"
#include "engine/core/quaternion.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_queries.h"
#include "engine/render/mesh_renderer.h"
#include "frontend/menu/option_flags.h"
#include "game/combat/hero_weapons.h"
#include "game/data/item_defs.h"
#include "game/data/weapon_defs.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/perso.h"
#include "game/view/camera_drone.h"
#include "game/view/entity_passes.h"
#include "game/view/light_selection.h"
#include "game/view/mesh_drawing.h"
#include "game/view/scene_drawing.h"
#include "game/view/scene_passes.h"
#include "game/view/view_rows.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CTransform;
using Zarngen::CVector3;
using Zarngen::MeshRenderer;

// Draws the characters of a room. DrawRoomCharacters skips those that are inactive, hidden,
// elsewhere or outside RenderCamera's view, picks lights for the rest and passes each slot to
// DrawCharacter. That draws the body first, then the extras of slot 0, an optional second pass
// with an override material, the spell model and the ground shadow. The second pass builds on the
// vertices of the body draw, so their order matters. MeshRenderer's face mask and override
// material are shared state, set for one draw and put back to null after it. The smaller models
// share one scratch transform.
EntityPassCounts EntityCounts;

namespace {

constexpr float CHARACTER_LIGHT_RADIUS = 40.0f;
constexpr int CHARACTER_LIGHT_COUNT = 4;
constexpr std::uint32_t OPTION_SHADOWS = 0x08;
constexpr int SHADOW_MODE_GROUND = 3;
constexpr int SPELL_ITEM = 23;
constexpr int SHADOW_ITEM = 48;
constexpr int DRONE_ITEM = 77;
constexpr int MUZZLE_ITEM = 79;
constexpr int MUZZLE_WEAPON = 11;
constexpr std::uint32_t SPELL_COLOUR = 0x46808080;
constexpr std::uint32_t ENV_PASS_FLAGS = 0x11000000;
constexpr float SPELL_RISE = 30.0f;

// Null when the character has no parts; the callers then draw nothing for it. Only the first part
// counts as the body.
const Zarngen::CRenderMesh* BodyMesh(const Perso& p) {
    return p.Second.parts.empty() ? nullptr : p.Second.parts.front().mesh;
}

// Falls back to the root itself when there is no node 0, so the result is always a usable frame.
// DrawSpellIndicator also uses it in place of a missing head.
const CTransform& LightNode(const Perso& p) {
    const CTransform* bone = p.Root.GetNode(0);
    return bone ? *bone : p.Root;
}

Zarngen::OrientedBox BodyBox(const Perso& p, const Zarngen::CRenderMesh& mesh) {
    Zarngen::OrientedBox box;
    return Zarngen::ComputeInstanceBox(box, *Zarngen::RootTransform, p.Root, mesh);
}

CVector3 WorldPosition(const CTransform& node) {
    CVector3 p;
    return node.GetPosition(p, *Zarngen::RootTransform);
}

CQuaternion AxisAngle(const CVector3& axis, float angle) {
    CQuaternion q;
    q.SetAxisAngle(axis, angle);
    return q;
}

// The renderer reads one mask byte per face: a body with more faces than the record holds is masked
// on its first faces through this copy and visible past them.
std::vector<std::uint8_t>& MaskScratch() {
    // Static because the renderer is given a bare pointer into it, which has to stay valid through
    // the draw that follows.
    static std::vector<std::uint8_t> scratch;
    return scratch;
}

void PointFaceMask(const Perso& p, const Zarngen::CRenderMesh& mesh) {
    const std::size_t faces = mesh.faceCount;
    if (faces <= MAX_MESH_MASK) {
        MeshRenderer.faceMask = p.MeshMask;
        return;
    }
    std::vector<std::uint8_t>& scratch = MaskScratch();
    // Faces past the record's mask keep the value 1 and stay visible: a mesh of MAX_MESH_MASK + 10
    // faces ends with ten ones. The data pointer is taken last, since assign may move the buffer.
    scratch.assign(faces, 1);
    std::copy(p.MeshMask, p.MeshMask + MAX_MESH_MASK, scratch.begin());
    MeshRenderer.faceMask = scratch.data();
}

// The countdown is part of the draw: each call takes one FrameTime off SpellTimer, so a character
// culled by DrawRoomCharacters loses no time here.
void DrawSpellIndicator(Perso& p) {
    const CTransform& node = p.Head ? static_cast<const CTransform&>(*p.Head) : LightNode(p);
    CVector3 at = WorldPosition(node);
    // Smaller y is higher, in line with the up vector (0, -1, 0) of the close-up cameras: a head
    // at y = 100 puts the model at y = 70.
    at.y -= SPELL_RISE;
    CTransform& scratch = EntityScratchTransform();
    // The scratch transform may still carry a shadow's scale from an earlier draw, so it goes back
    // to 1 first.
    scratch.SetScale(*Zarngen::RootTransform, 1.0f);
    scratch.SetPosition(*Zarngen::RootTransform, at);
    scratch.SetRotation(*Zarngen::RootTransform, AxisAngle(CVector3{0.0f, 1.0f, 0.0f}, RunningTime));
    DrawMeshInstanceTinted(*RenderCamera, scratch, TabItemDef[SPELL_ITEM].meshes, SPELL_COLOUR);
    ++EntityCounts.spellIndicators;
    p.SpellTimer -= static_cast<float>(FrameTime);
    // Stops at exactly 0, which ends the drawing through the test in DrawCharacter: 0.02 left and
    // a frame of 0.03 give -0.01, stored as 0. The negated test turns a NaN into 0 as well.
    if (!(p.SpellTimer > 0.0f)) p.SpellTimer = 0.0f;
}

void DrawHeroExtras(Perso& p) {
    SetFogModeFor(p.RenderFlags);
    // The range check guards the table index; a hero without a valid default weapon gets no muzzle
    // model either.
    if (p.DefaultWeapon >= 0 && p.DefaultWeapon < MAX_WEAPON_DEFS) {
        DrawModelInstance(*RenderCamera, TabWeaponDef[p.DefaultWeapon].model);
        if (p.DrawnWeapon == MUZZLE_WEAPON && GetInventoryCount(MUZZLE_ITEM) != 0) {
            CTransform& scratch = EntityScratchTransform();
            scratch.SetScale(*Zarngen::RootTransform, 1.0f);
            PlaceAtHeroWeaponMuzzle(scratch);
            // The angle is absolute time multiplied by the rate, not a running sum. At RunningTime
            // 2 it is 150 in a group A state and 4 otherwise, so it jumps when the state changes.
            const float rate = IsPersoStateGroupA(p) ? 75.0f : 2.0f;
            scratch.Rotate(scratch, AxisAngle(CVector3{0.0f, 0.0f, 1.0f}, RunningTime * rate));
            DrawMeshInstanceList(*RenderCamera, scratch, TabItemDef[MUZZLE_ITEM].meshes);
        }
    }
    if (DroneView == 1 && DroneSteered == 1) DrawModelInstance(*RenderCamera, TabItemDef[DRONE_ITEM].meshes);
}

} // namespace

// One object for all callers, built on first use. It keeps what the last draw left in it, so set
// position, rotation and scale before drawing, and don't hold on to it across another draw.
CTransform& EntityScratchTransform() {
    static CTransform transform;
    return transform;
}

void DrawRoomCharacters(const std::string& room) {
    for (int slot = 0; slot < MAX_PERSO; ++slot) {
        Perso& p = TabPerso[slot];
        if (!IsCharacterActive(p) || !RoomCodeMatches(p.Room, room) || !(p.Flags & F_VISIBLE)) continue;
        const Zarngen::CRenderMesh* mesh = BodyMesh(p);
        if (!mesh) continue;
        // The box test comes after the cheap tests and needs the mesh, so it runs only for
        // characters that could be drawn.
        if (RenderCamera->ClassifyNodeBox(*Zarngen::RootTransform, BodyBox(p, *mesh)) == Zarngen::CLIP_OUT)
            continue;
        if (p.Flags & F_SEDUCING)
            EnableSceneLights(0);
        else
            SelectLightsForCharacter(p.Pos, CHARACTER_LIGHT_RADIUS, CHARACTER_LIGHT_COUNT, p);
        DrawCharacter(slot);
    }
    // Undoes the light selection of the last character, which would otherwise stay on for whatever
    // is drawn next.
    EnableSceneLights(0);
}

void DrawCharacter(int slot) {
    if (slot < 0 || slot >= MAX_PERSO) return;
    Perso& p = TabPerso[slot];
    const Zarngen::CRenderMesh* mesh = BodyMesh(p);
    if (!mesh) return;
    // Without bit 0 of BurnState the mask stays null and the record's MeshMask is not consulted.
    if (p.BurnState & 0x01) PointFaceMask(p, *mesh);
    SetFogModeFor(p.RenderFlags);
    // A stored scale of 0 is read as 1, as it would shrink the body to a point.
    if (p.ScaleOn) p.Root.SetScale(*Zarngen::RootTransform, p.Scale == 0.0f ? 1.0f : p.Scale);
    DrawSkinnedBones(*RenderCamera, p.Root, LightNode(p), *mesh, SKINNED_DRAW_FLAGS);
    // The mask fits this mesh only; left in place, it would be applied to the faces of the next
    // mesh drawn.
    MeshRenderer.faceMask = nullptr;
    ++EntityCounts.bodies;
    if (slot == 0) DrawHeroExtras(p);
    if (p.EnvMaterial) {
        SetFogModeFor(p.RenderFlags);
        // While F_SEDUCING is set the shared material wins, provided there is one; otherwise the
        // character's own is used.
        MeshRenderer.overrideMaterial =
            (p.Flags & F_SEDUCING) && SharedEnvMaterial ? SharedEnvMaterial : p.EnvMaterial;
        EntityCounts.lastEnvMaterial = MeshRenderer.overrideMaterial;
        // The pass redraws over the body's transformed vertices; the hero's extras drew meshes of
        // their own since, so its body is transformed again.
        DrawSkinnedBones(*RenderCamera, p.Root, LightNode(p), *mesh,
                         ENV_PASS_FLAGS | (slot == 0 ? Zarngen::RF_TRANSFORM : 0u));
        MeshRenderer.overrideMaterial = nullptr;
        ++EntityCounts.envPasses;
    }
    if (p.SpellTimer > 0.0f && p.Life >= 2) DrawSpellIndicator(p);
    if ((OptionFlags & OPTION_SHADOWS) && p.ShadowMode == SHADOW_MODE_GROUND && p.Life >= 2 && p.Effect == -1)
        DrawCharacterShadow(slot, p);
}

void DrawCharacterShadow(int, Perso& p) {
    const Zarngen::CRenderMesh* mesh = BodyMesh(p);
    if (!mesh) return;
    // Half the radius of the body's box: a radius of 50 gives a scale of 25.
    const float scale = BodyBox(p, *mesh).radius * 0.5f;
    DrawShadowModel(p.ShadowPoint, p.ShadowRotation, scale);
}

void DrawShadowModel(const CVector3& position, const CQuaternion& rotation, float scale) {
    CTransform& scratch = EntityScratchTransform();
    scratch.SetPosition(*Zarngen::RootTransform, position);
    scratch.SetRotation(*Zarngen::RootTransform, rotation);
    // The offset is taken in the scratch frame itself, after its rotation, so on a tilted shadow
    // the 2 units run along its own y axis and not the world's.
    scratch.Translate(scratch, CVector3{0.0f, -2.0f, 0.0f});
    scratch.SetScale(*Zarngen::RootTransform, scale == 0.0f ? 1.0f : scale);
    EntityCounts.lastShadowScale = scale == 0.0f ? 1.0f : scale;
    ++EntityCounts.shadows;
    DrawMeshInstanceList(*RenderCamera, scratch, TabItemDef[SHADOW_ITEM].meshes);
}

void DrawShadowModelFlat(const CVector3& position, float scale) {
    DrawShadowModel(position, CQuaternion{}, scale);
}

} // namespace Brask
