// The ring layout, the selection and the drawing of the carried items.
#include "frontend/inventory/inventory_rings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/direct3d.h"
#include "engine/core/dx_registry.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "frontend/inventory/inventory_camera.h"
#include "frontend/inventory/inventory_screen.h"
#include "frontend/inventory/inventory_selector.h"
#include "frontend/sprites/sprite.h"
#include "frontend/text/text_manager.h"
#include "game/data/item_defs.h"
#include "game/data/weapon_defs.h"
#include "game/session/game_session.h"
#include "game/view/mesh_drawing.h"
#include "game/view/scene_drawing.h"
#include "platform/display/draw3d.h"
#include "platform/display/rasterizer.h"

namespace Brask {

// Places the carried items on three rings stacked along y, moves the selection among them and
// draws them. ArrangeInventoryRings writes one node per list index, and the position lookup and
// the drawing read those nodes, so it has to run again when the list changes. The selection is
// InventoryChosenIndex together with InventoryCurrentRing; StepInventorySelection settles both,
// then informs the selector and the camera. DrawInventoryItem moves the nodes a little on its
// plain pass, so drawing also animates the scene. The selected entry is drawn after a veil, and
// may be drawn a second time for its shine.
Zarngen::CTransform InventoryNodes[MAX_CARRIED_ITEMS];
int InventoryCurrentRing = WeaponRing;
Zarngen::Material* InventoryShineMaterial = nullptr;

namespace {

using Zarngen::CQuaternion;
using Zarngen::CTransform;
using Zarngen::CVector3;

constexpr float PI = std::numbers::pi_v<float>;
constexpr float DEGREE = 0.017453292f;
constexpr float MAX_WAVE = 50.0f;
constexpr int UNTURNED_BOOK = 91;
constexpr int TURNED_BACK_ITEM = 6;
constexpr float VEIL_FADE = 0.4f;

const CTransform& Root() {
    return *Zarngen::RootTransform;
}

int ClassAt(int index) {
    return Inventory.Entries[index].Class;
}

bool IsFoundSelectable(int itemClass) {
    return itemClass == I_TYPE_CAMERA || itemClass == I_TYPE_DUMMY || itemClass == I_TYPE_MEDIKIT ||
           itemClass == I_TYPE_BOOK;
}

// Whatever is neither a spell nor a weapon counts as a found item, reloads and pages included.
int RingOfClass(int itemClass) {
    return itemClass == I_TYPE_SPELL ? SpellRing : itemClass == I_TYPE_WEAPON ? WeaponRing : FoundRing;
}

// Meant for steps of one: an overshoot lands on the opposite end, not on a remainder. With 5
// entries, 5 becomes 0 and -1 becomes 4.
int Wrap(int index, int count) {
    if (index >= count) return 0;
    if (index < 0) return count - 1;
    return index;
}

// Steps from index in the direction until the entry's class passes the test;
// false after one full turn without one (index back where it started).
template <class Test> bool SearchFrom(int& index, int step, Test test) {
    // Callers make sure that the list is not empty and the index is in range, because ClassAt
    // reads the entry unchecked.
    const int count = Inventory.Count;
    // The start entry is tested first, so one that already fits is kept. With 3 entries, a forward
    // search from 2 that finds nothing tests 2, 0, 1 and 2 and leaves the index at 0, which is why
    // callers set the index again on failure.
    for (int k = 0; k <= count; ++k) {
        if (test(ClassAt(index))) return true;
        index = Wrap(index + step, count);
    }
    return false;
}

float Dt() {
    return static_cast<float>(FrameTime);
}

void SetDepthWrites(bool on) {
    platform::Device3D* device = Zarngen::DirectXRegistry.device;
    if (device) device->SetRenderState(platform::RenderStateId::ZWriteEnable, on ? 1u : 0u);
}

void SetDepthCompare(std::uint32_t func) {
    platform::Device3D* device = Zarngen::DirectXRegistry.device;
    if (device) device->SetRenderState(platform::RenderStateId::ZFunc, func);
}

// The item's model at the transform: skeleton models through the skinned
// protocol, the others as their mesh list.
void DrawItemModel(int item, const CTransform& at, bool shine) {
    // An index outside the table draws nothing, so callers can pass item and reload numbers
    // unchecked.
    if (item < 0 || item >= MAX_ITEM_DEFS) return;
    ItemDef& def = TabItemDef[item];
    const Zarngen::CCamera& camera = InventoryViewCamera();
    Zarngen::CMeshRenderer& renderer = Zarngen::MeshRenderer;
    if (shine) renderer.overrideMaterial = InventoryShineMaterial;
    if (!def.skeleton) {
        DrawMeshInstanceList(camera, at, def.meshes);
    } else {
        Zarngen::MeshPart* part = FirstMeshNode(def.meshes);
        if (part && part->mesh) {
            CVector3 p;
            CQuaternion q;
            // The bones belong to the item's table entry, which carried entries of the same item
            // share, so they have to be moved to the right place before each draw.
            def.bones.SetPosition(Root(), at.GetPosition(p, Root()));
            def.bones.SetRotation(Root(), at.GetRotation(q, Root()));
            const CTransform* bone = def.bones.GetNode(0);
            DrawSkinnedBones(camera, def.bones, bone ? *bone : def.bones, *part->mesh, SKINNED_DRAW_FLAGS);
        }
    }
    // The override sits in the shared renderer and would otherwise apply to the next model too.
    renderer.overrideMaterial = nullptr;
}

CTransform& DrawTransform() {
    static CTransform transform;
    return transform;
}

CTransform& AmmoTransform() {
    static CTransform transform;
    return transform;
}

} // namespace

int InventoryRingEntryCount(int ring) {
    // The list counts weapons, spells and found items in this order.
    switch (ring) {
    case SpellRing:
        return Inventory.RingCounts[1];
    case WeaponRing:
        return Inventory.RingCounts[0];
    case FoundRing:
        return Inventory.RingCounts[2];
    default:
        return 0;
    }
}

bool IsSelectableItemClass(int itemClass) {
    return itemClass == I_TYPE_WEAPON || itemClass == I_TYPE_SPELL || IsFoundSelectable(itemClass);
}

CarriedItem* SelectedInventoryEntry() {
    const int i = InventoryChosenIndex;
    return i >= 0 && i < Inventory.Count ? &Inventory.Entries[i] : nullptr;
}

CVector3 InventoryEntryPosition(int index) {
    CVector3 p;
    // With no selection the index is -1, and the camera flights still get a point to work with.
    if (index < 0 || index >= Inventory.Count) return p.Set(0.0f, 0.0f, 0.0f);
    return InventoryNodes[index].GetPosition(p, Root());
}

void ArrangeInventoryRings() {
    const int nW = InventoryRingEntryCount(WeaponRing);
    const int nS = InventoryRingEntryCount(SpellRing);
    const int nF = InventoryRingEntryCount(FoundRing);
    const float stepW = nW ? 2.0f * PI / static_cast<float>(nW) : 0.0f;
    const float stepS = nS ? 2.0f * PI / static_cast<float>(nS) : 0.0f;
    const float stepF = nF ? 2.0f * PI / static_cast<float>(nF) : 0.0f;
    int kW = 0, kS = 0, kF = 0;
    // These live outside the loop so that a reload or page can reuse the values of the entry
    // before it. If such an entry comes first, they are still 0 and its node lands on the origin.
    float R = 0.0f, A = 0.0f, S = 0.0f, H = 0.0f, theta = 0.0f;
    const CVector3 up{0.0f, 1.0f, 0.0f};
    for (int i = 0; i < Inventory.Count && i < MAX_CARRIED_ITEMS; ++i) {
        switch (ClassAt(i)) {
        case I_TYPE_WEAPON:
            // The radius grows with the count, which keeps a crowded ring spaced out, and the sine
            // makes four waves per turn. With 16 weapons R = 240, A = 40 and a step is 22.5
            // degrees; weapon 1 has S = 1 and stands at y = 40.
            R = 80.0f + 10.0f * static_cast<float>(nW);
            H = 0.0f;
            A = 2.5f * static_cast<float>(nW);
            S = std::sin(8.0f * PI * static_cast<float>(kW) / static_cast<float>(nW));
            theta = static_cast<float>(kW) * stepW;
            ++kW;
            break;
        case I_TYPE_SPELL:
            R = 80.0f + 5.0f * static_cast<float>(nS);
            H = -200.0f;
            // No wave height: this ring is flat and S has no effect.
            A = 0.0f;
            S = std::sin(8.0f * PI * static_cast<float>(kS) / static_cast<float>(nS));
            theta = static_cast<float>(kS) * stepS;
            ++kS;
            break;
        case I_TYPE_RELOAD:
        case I_TYPE_PAGE:
            break; // the place of the entry before
        default:
            R = 70.0f + 6.0f * static_cast<float>(nF);
            H = 200.0f;
            A = 0.0f;
            S = std::sin(8.0f * PI * static_cast<float>(kF) / static_cast<float>(nF));
            theta = static_cast<float>(kF) * stepF;
            ++kF;
            break;
        }
        // The cap is reached at 20 weapons, where 2.5 * 20 = 50.
        A = std::min(A, MAX_WAVE);
        const float y = A * S + H;
        CQuaternion turn;
        turn.FromAxisAngle(up, theta);
        CVector3 p;
        // Turning about y leaves the height alone, so the entry lands at distance R from the axis.
        Zarngen::QuatRotate(p, turn, CVector3{R, y, 0.0f});
        // Only the position is set: the turn gathered while drawing stays, while the gathered bob
        // is wiped out.
        InventoryNodes[i].SetPosition(Root(), p);
    }
}

void SelectFirstInventoryEntry() {
    int& index = InventoryChosenIndex;
    if (Inventory.Count <= 0) {
        index = -1;
        return;
    }
    // An index still in range is kept as the start, so the old selection survives if its class can
    // be selected.
    if (index < 0 || index >= Inventory.Count) index = 0;
    if (!SearchFrom(index, 1, IsSelectableItemClass)) {
        index = -1;
        return;
    }
    InventoryCurrentRing = RingOfClass(ClassAt(index));
}

void StepInventorySelection(bool forward, bool ringChange) {
    const int count = Inventory.Count;
    int& index = InventoryChosenIndex;
    const int oldIndex = index;
    const int oldRing = InventoryCurrentRing;
    // The old entry is told to slow down before the search. If the search ends on it again, its
    // target goes back to 1 further down.
    if (CarriedItem* old = SelectedInventoryEntry()) old->TargetSpin = 0.0f;
    if (count <= 0) {
        index = -1;
        return;
    }
    const int step = forward ? 1 : -1;
    if (index < 0 || index >= count) index = 0;
    // A plain step has to leave the current entry first, or the search would accept it at once. A
    // ring change searches from the entry itself, and its ring is clamped because the mouse can
    // ask for one beyond the ends.
    if (!ringChange)
        index = Wrap(index + step, count);
    else
        InventoryCurrentRing = std::clamp(InventoryCurrentRing, 0, 2);

    bool found = false;
    bool searched = false;
    if (InventoryCurrentRing == FoundRing) {
        if (InventoryRingEntryCount(FoundRing) != 0) {
            found = SearchFrom(index, step, IsFoundSelectable);
            searched = true;
        } else {
            InventoryCurrentRing = WeaponRing;
        }
    }
    // Also reached when the found ring is empty; the ring is then the weapon ring and a weapon is
    // looked for.
    if (!searched) {
        int wanted = I_TYPE_WEAPON;
        if (InventoryCurrentRing == SpellRing) {
            if (InventoryRingEntryCount(SpellRing) == 0)
                InventoryCurrentRing = WeaponRing;
            else
                wanted = I_TYPE_SPELL;
        }
        found = SearchFrom(index, step, [wanted](int c) { return c == wanted; });
    }
    if (!found) {
        // Nothing of the wanted kind: the selection stays, on its own ring.
        index = oldIndex;
        // The caller may already have changed the ring, so it is derived again from the class of
        // the old entry.
        InventoryCurrentRing = index >= 0 && index < count ? RingOfClass(ClassAt(index)) : oldRing;
    }

    CarriedItem* entry = SelectedInventoryEntry();
    if (!entry) return;
    entry->TargetSpin = 1.0f;
    if (InventorySelector* selector = Inv.selector.get()) {
        const int item = entry->Item;
        const int textId = item >= 0 && item < MAX_ITEM_DEFS ? TabItemDef[item].textId : -1;
        selector->ShowItemLabel(TextManager::GetTextCopy(textId));
        selector->ShowRingCaption(InventoryCurrentRing);
    }
    // Runs even when the selection did not move, and then starts a fresh one second flight to the
    // same entry.
    if (Inv.camera) Inv.camera->FocusOnSelection(1.0f);
}

void BuildItemDrawTransform(int index, CTransform& out) {
    // Works on a copy, so the node itself never takes on the item's angle or the quarter turn.
    out.Assign(InventoryNodes[index]);
    const CarriedItem& entry = Inventory.Entries[index];
    const int item = entry.Item;
    const int angle = item >= 0 && item < MAX_ITEM_DEFS ? TabItemDef[item].angle : 0;
    CQuaternion q;
    // The angle comes before the quarter turn; rotations about different axes do not commute, so
    // swapping them would change the pose.
    out.Rotate(out, q.FromAxisAngle(CVector3{0.0f, 0.0f, 1.0f}, static_cast<float>(angle) * DEGREE));
    if (entry.Class == I_TYPE_BOOK && item != UNTURNED_BOOK)
        out.Rotate(out, q.FromAxisAngle(CVector3{1.0f, 0.0f, 0.0f}, PI / 2.0f));
    else if (item == TURNED_BACK_ITEM)
        out.Rotate(out, q.FromAxisAngle(CVector3{1.0f, 0.0f, 0.0f}, -PI / 2.0f));
}

void DrawInventoryItem(int index, bool shine) {
    if (index < 0 || index >= Inventory.Count) return;
    CarriedItem& entry = Inventory.Entries[index];
    if (entry.Class == I_TYPE_RELOAD || entry.Class == I_TYPE_PAGE) return;
    CTransform& node = InventoryNodes[index];
    // The shine has to match the depth values of the plain pass, so it must use the very same
    // node; only the plain pass moves it.
    if (!shine) {
        const float dt = Dt();
        entry.Phase += 40.0f * dt;
        // Phase grows by 40 a second, so the sine runs at 4 radians a second and repeats after
        // about 1.57 s. Adding the index puts neighbours one radian apart, so they do not bob in
        // step.
        const float bob = 0.16f * std::sin(0.1f * entry.Phase + static_cast<float>(index));
        CQuaternion spin;
        node.Rotate(Root(), spin.FromAxisAngle(CVector3{0.0f, 1.0f, 0.0f}, dt * entry.SpinSpeed));
        if (index != INVENTORY_STILL_ENTRY) node.Translate(Root(), CVector3{0.0f, bob, 0.0f});
    }
    CTransform& at = DrawTransform();
    BuildItemDrawTransform(index, at);
    // Each call closes a tenth of the gap: from 0 towards 1 the speed goes 0.1, 0.19, 0.271. The
    // unit is radians per second.
    if (entry.SpinSpeed != entry.TargetSpin) entry.SpinSpeed += (entry.TargetSpin - entry.SpinSpeed) * 0.1f;
    DrawItemModel(entry.Item, at, shine);

    if (entry.Class == I_TYPE_WEAPON && entry.Item >= 0 && entry.Item < MAX_WEAPON_DEFS) {
        CTransform& ammo = AmmoTransform();
        // Starts from the node and not from the draw transform, so the weapon's own angle does not
        // tilt the ammunition.
        ammo.Assign(node);
        ammo.Translate(Root(), CVector3{AMMO_OFFSET_X, AMMO_OFFSET_Y, AMMO_OFFSET_Z});
        DrawItemModel(TabWeaponDef[entry.Item].reloadItem, ammo, shine);
    }
}

void DrawInventoryItems() {
    Zarngen::CRenderStateManager& states = Zarngen::RenderStateManager;
    Zarngen::CVertexBatch& batch = Zarngen::VertexBatch;
    states.ResetStates();
    batch.BeginScene();
    batch.polygonStart = nullptr;
    Zarngen::ClipRect screen;
    Zarngen::CDirect3DViewport::Viewport(screen.Set(0, 0, DisplayWidth - 1, DisplayHeight - 1));
    states.LoadCameraProjection(InventoryViewCamera());

    const int selected = InventoryChosenIndex;
    for (int i = 0; i < Inventory.Count; ++i)
        if (i != selected) DrawInventoryItem(i, false);

    // The veil must not leave depth values of its own, which could hide the selected item drawn
    // after it.
    SetDepthWrites(false);
    Sprite veil;
    veil.centerX = veil.centerY = 0.5f;
    veil.fade = VEIL_FADE;
    veil.Draw(SPRITE_UNTEXTURED, 0.0f, 0.0f, 0.0f);
    SetDepthWrites(true);

    // With no selection the index is -1 and the call returns without drawing.
    DrawInventoryItem(selected, false);
    batch.Flush();
    EndDeviceScene();

    const CarriedItem* entry = SelectedInventoryEntry();
    if (!entry || entry->Class == I_TYPE_SPELL || entry->Class == I_TYPE_BOOK || !InventoryShineMaterial)
        return;
    states.ResetStates();
    // Only pixels whose stored depth the item matches pass, so the added light stays on the
    // visible parts of the selected item.
    SetDepthCompare(platform::CompareFunc::Equal);
    batch.BeginScene();
    batch.polygonStart = nullptr;
    states.EnableBlend(true, platform::BlendFactor::One, platform::BlendFactor::One);
    DrawInventoryItem(selected, true);
    // Source times one plus target times zero is plain overwriting, which ends the additive
    // effect.
    states.EnableBlend(true, platform::BlendFactor::One, platform::BlendFactor::Zero);
    batch.Flush();
    EndDeviceScene();
    // Left at Equal, later drawing would fail wherever its depth differs from the stored one.
    SetDepthCompare(platform::CompareFunc::LessEqual);
}

// The nodes lose their ring places and their gathered spin and bob, so ArrangeInventoryRings has
// to run before the entries stand apart again. The chosen index is left as it is.
void ResetInventoryRings() {
    InventoryCurrentRing = WeaponRing;
    InventoryShineMaterial = nullptr;
    const CVector3 origin{0.0f, 0.0f, 0.0f};
    const CQuaternion identity;
    for (CTransform& node : InventoryNodes) {
        node.SetPosition(Root(), origin);
        node.SetRotation(Root(), identity);
    }
}

} // namespace Brask
