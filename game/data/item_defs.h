// Item definitions read at start-up from the items GEN file.
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/material.h"
#include "engine/render/mesh_part.h"

namespace Brask {

constexpr int MAX_ITEM_DEFS = 130;
// The item whose "_env" material serves environment-mapped drawing.
constexpr int ENV_MATERIAL_ITEM = 115;

enum ItemType : std::int32_t {
    I_TYPE_UNKNOWN = -1,
    I_TYPE_WEAPON = 1,
    I_TYPE_SPELL = 2,
    I_TYPE_RELOAD = 3,
    I_TYPE_CAMERA = 4,
    I_TYPE_DUMMY = 5,
    I_TYPE_SHADOW = 6,
    I_TYPE_MEDIKIT = 7,
    I_TYPE_BOOK = 8,
    I_TYPE_PAGE = 9,
};

struct ItemDef {
    std::int32_t used = 0; // 1 only when the model exists
    std::int32_t type = I_TYPE_UNKNOWN;
    std::int32_t word = 0;
    float lifeTime = 0.0f;
    std::int32_t textId = -1;
    std::int32_t skeleton = 0; // the scene file has a skeleton node
    std::int32_t modelSlot = -1;
    std::int32_t quantity = 0;
    std::int32_t angle = 0;
    float size = 0.0f;
    std::string name; // I_NAME, upper-cased, at most 31 characters
    Zarngen::MeshOwner meshes;
    std::int32_t meshWord = 0;
    Zarngen::BoneOwner bones;
    std::int32_t boneWord = 0;
    // A camera item's rotating parts, none otherwise.
    Zarngen::MeshPart* rotorAxis = nullptr;
    Zarngen::MeshPart* propeller = nullptr;
};

extern ItemDef TabItemDef[MAX_ITEM_DEFS];
// The first "_env" material of item 115 in name order, or none.
extern Zarngen::Material* SharedEnvMaterial;

// Reads "DATAS/GENs/ITEMS.GEN"; fatal when it announces 130 or more.
void InitAllItems();
// The first of all 130 records whose name equals the text exactly, or -1.
int FindItemDef(const std::string& name);
// Upper-cases the text in place; the type of the table's matching row, or -1.
int FindItemType(std::string& text);
// Releases every used record's model and parts, then the dropped items.
void FreeAllItems();

} // namespace Brask
