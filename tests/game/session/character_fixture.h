// Characters built in code: a skeleton of named bones under a slot's root
// and animation slots whose tracks move them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/matrix3.h"
#include "game/data/object_slots.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"

namespace brask_test {

// Appends a bone under the parent (the slot's root when null).
inline Zarngen::BonePart& AddBone(Brask::Perso& p, const std::string& name,
                                  Zarngen::CTransform* parent = nullptr,
                                  Zarngen::CVector3 position = {0.0f, 0.0f, 0.0f}) {
    Zarngen::CMatrix3 identity;
    identity.SetIdentity();
    Zarngen::BonePart bone(nullptr, parent ? *parent : p.Root, name, identity, position, 1.0f, 0);
    return p.Root.Append(bone);
}

// A track moving the node along z from 0 to dz over frames 0 to length - 1,
// with the events given by frame.
inline Zarngen::CAnimTrack MoveTrack(const std::string& node, float length, float dz,
                                     const std::vector<std::pair<float, std::string>>& events = {}) {
    Zarngen::CAnimTrack t;
    t.name = node;
    t.frameCount = static_cast<int>(length);
    t.positionKeys = {{0.0f, {0.0f, 0.0f, 0.0f}}, {length - 1.0f, {0.0f, 0.0f, dz}}};
    t.rotationKeys = {{0.0f, {}}, {length - 1.0f, {}}};
    for (const auto& [time, text] : events)
        t.events.emplace(time, text);
    return t;
}

// An animation slot of the id's priority and kind holding the tracks.
inline int AddAnimSlot(int id, float length, const std::vector<Zarngen::CAnimTrack>& tracks) {
    const int s = Brask::FindSlotAnimation();
    Brask::AnimSlot& slot = Brask::TabAnimation[s];
    slot.refCount = 1;
    slot.key = 1000 + s;
    slot.kind = Brask::AnimNameTable[id].kind;
    slot.priority = Brask::AnimNameTable[id].priority;
    slot.order = 0;
    slot.frameCount = length;
    for (const auto& t : tracks)
        slot.tracks.Insert(t.name, t);
    return s;
}

class CharacterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Brask::ResetObjectSlots();
        Brask::ResetCharacterTable();
        Brask::CurrentHeroForm = 0;
        Brask::FrameTime = 1.0 / 24.0;
    }
    void TearDown() override {
        Brask::ResetCharacterTable();
        Brask::ResetObjectSlots();
    }

    // A living character in the slot with a root bone "Bip01"; every id
    // listed gets an animation of the length moving the root by dz.
    Brask::Perso& MakeCharacter(int slot, const std::vector<int>& ids, float length = 30.0f,
                                float dz = 0.0f) {
        Brask::Perso& p = Brask::TabPerso[slot];
        p.Life = 100;
        AddBone(p, "Bip01");
        for (int id : ids)
            p.AnimTable[0][id] = AddAnimSlot(id, length, {MoveTrack("Bip01", length, dz)});
        return p;
    }
};

} // namespace brask_test
