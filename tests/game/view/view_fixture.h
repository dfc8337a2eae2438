// Clean camera and view tables around a hero in slot 0 with one bone.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/matrix3.h"
#include "frontend/menu/option_flags.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/view/camera_behaviour.h"
#include "game/view/views.h"
#include "platform/system/game_random.h"

namespace brask_test {

// Resets the session, character, camera, view and cut tables before and after each test, since
// they are globals that would carry over into the next one. PlaceCharacter then gives a test
// somebody to film, and WorldPosition reads back where a node ended up.
class ViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Brask::ResetGameSession();
        Brask::ResetCharacterTable();
        Brask::ResetCameraTable();
        Brask::ResetViewTable();
        Brask::ResetCameraCuts();
        Brask::CameramanSlot = -1;
        Brask::OptionFlags = 0;
        Brask::CurrentHeroForm = 0;
        // LayoutAt640x480 relies on this size; a test for another size sets both values before it
        // calls LayoutViewRows.
        Brask::DisplayWidth = 640;
        Brask::DisplayHeight = 480;
        // A fixed seed makes the random draws start from the same point in each test.
        platform::GameSeed(1);
    }
    void TearDown() override {
        Brask::ResetCameraTable();
        Brask::ResetViewTable();
        Brask::ResetCameraCuts();
        Brask::ResetCharacterTable();
        Brask::ResetGameSession();
    }

    // A living character at the position whose root carries one bone at its origin.
    static void PlaceCharacter(int slot, const Zarngen::CVector3& position) {
        Brask::Perso& p = TabPersoAt(slot);
        p.Life = 10;
        p.Pos = position;
        p.Root.SetPosition(*Zarngen::RootTransform, position);
        // The bone is added once, so a second call for the same slot only moves the character.
        if (p.Root.parts.empty()) {
            Zarngen::CMatrix3 identity;
            identity.SetIdentity();
            p.Root.parts.emplace_back(nullptr, p.Root, "bone", identity, Zarngen::CVector3{0.0f, 0.0f, 0.0f},
                                      1.0f, 0u);
        }
    }
    static Brask::Perso& TabPersoAt(int slot) { return Brask::TabPerso[slot]; }

    // Measured against RootTransform, so the result is in world space whatever parent the node
    // has.
    static Zarngen::CVector3 WorldPosition(const Zarngen::CTransform& node) {
        Zarngen::CVector3 p;
        return node.GetPosition(p, *Zarngen::RootTransform);
    }
};

} // namespace brask_test
