// A level of door objects built in code: render and collision instances
// at the same positions, a hero with an eye node, and the door samples
// played caught in a list.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game/combat/door_sounds.h"
#include "game/combat/door_use.h"
#include "game/combat/doors.h"
#include "game/data/game_tables.h"
#include "tests/game/session/level_geometry_fixture.h"

namespace brask_test {

// Stands between the door tests and the globals they run on. SetUp clears the door table, the use
// state and the game tables, and swaps the global sound player for one that appends to Played, so
// a test can compare the sounds with an expected list; TearDown puts the old player back. A test
// adds its objects, calls Build to make the collision index and then the door table, sets a door
// going or edits its record, and passes time with Step.
struct PlayedSounds {
    std::vector<std::string> samples; // "3D:<name>" or "2D:<name>"
    std::vector<std::string> busy;    // samples reported still playing
};
inline PlayedSounds Played;

class DoorTest : public LevelGeometryTest {
  protected:
    void SetUp() override {
        LevelGeometryTest::SetUp();
        Brask::TabObjAction.count = 0;
        Brask::ResetDoorUse();
        Brask::ResetGameTables();
        Brask::DoorSampleType.Allocate(8);
        Brask::MovedGeometryPending = 0;
        // An eighth of a second is exact in binary, so adding up frames brings no rounding and a
        // test can pin the very step on which a time runs out: 14 steps are exactly 1.75 s.
        Brask::FrameTime = 0.125;
        Played = PlayedSounds{};
        saved = Brask::DoorSoundPlayer;
        Brask::DoorSoundPlayer = {
            [](const char* s, const CVector3&) { Played.samples.push_back(std::string("3D:") + s); },
            [](const char* s) { Played.samples.push_back(std::string("2D:") + s); },
            [](const char* s) {
                // The list holds bare sample names, without the "2D:" or "3D:" put in front of the
                // recorded ones. A match answers 0, which keeps the door code from starting that
                // sample again.
                for (const std::string& b : Played.busy)
                    if (b == s) return 0;
                return 1;
            }};
        Brask::Perso& hero = MakeCharacter(0, {});
        eye = &AddBone(hero, "oeil", &hero.Root.parts.front(), {0.0f, -80.0f, 0.0f});
        hero.Eye = eye;
        // Far away from doors built near the origin, so the hero does not hold an open door unless
        // a test moves him close.
        PlaceHero({10000.0f, 0.0f, 10000.0f});
    }
    void TearDown() override {
        Brask::DoorSoundPlayer = saved;
        Brask::TabObjAction.count = 0;
        Brask::ResetGameTables();
        LevelGeometryTest::TearDown();
    }

    void PlaceHero(const CVector3& at) { Brask::SetPersoPosition(0, at); }

    // A scene object and its collision twin; mesh null gives an object
    // with no geometry.
    int AddObject(const std::string& name, const Zarngen::DbMesh* source, const CVector3& at = {0, 0, 0},
                  const CQuaternion& rotation = CQuaternion{}) {
        Zarngen::CRenderMesh* render = nullptr;
        Brask::CollisionMesh* record = nullptr;
        if (source) {
            // The parts keep a pointer to their render mesh. A deque leaves its elements in place
            // when it grows at the end, so earlier pointers stay good as more objects are added.
            render = &renderMeshes.emplace_back();
            Zarngen::CRenderMesh::BuildFromDb(*source, *render, 1);
            record = &Brask::LevelCollisionMeshes.Insert(name).first->second;
            Zarngen::CRenderMesh::BuildFromDb(*source, record->mesh, 1);
            record->bounds = source->bounds;
            Zarngen::BuildBoxTree(*source, record->tree, Brask::LEVEL_TREE_LEAF);
        }
        Zarngen::CMatrix3 m;
        m.SetIdentity();
        Zarngen::MeshPart& part = Brask::LevelRenderRoot.Append(
            Zarngen::MeshPart(render, Brask::LevelRenderRoot, name, m, at, 1.0f, Brask::TAG_COL));
        part.SetRotation(*Zarngen::RootTransform, rotation);
        Brask::CollisionPart& twin = Brask::LevelCollisionRoot.Append(
            Brask::CollisionPart(record, Brask::LevelCollisionRoot, name, rotation, at, 1.0f));
        twin.tag = Brask::TAG_COL;
        // Both roots gain one part per call, with or without a mesh, so this number finds the
        // render part and its collision twin alike.
        return static_cast<int>(Brask::LevelRenderRoot.Count()) - 1;
    }
    int AddBox(const std::string& name, const CVector3& lo, const CVector3& hi,
               const CVector3& at = {0, 0, 0}, const CQuaternion& rotation = CQuaternion{}) {
        const Zarngen::DbMesh mesh = BoxMesh(name, lo, hi);
        return AddObject(name, &mesh, at, rotation);
    }
    // Builds the door table and the collision index.
    void Build() {
        // Call this after the last object is added. Door numbers then follow the order of the
        // objects, skipping those that are not doors.
        BuildIndex();
        Brask::BuildDoorTable();
    }
    static void Step(int frames) {
        for (int i = 0; i < frames; ++i)
            Brask::UpdateAllDoors();
    }
    static Brask::ObjAction& Door(int n) { return Brask::TabObjAction.doors[n]; }
    static CVector3 NodePosition(int object) {
        CVector3 p;
        return Brask::LevelRenderRoot.parts[static_cast<std::size_t>(object)].GetPosition(
            p, *Zarngen::RootTransform);
    }
    static int PortalOpen(const std::string& name) { return Brask::PortalTable.at(name).open; }

    std::deque<Zarngen::CRenderMesh> renderMeshes;
    Brask::DoorSoundOutput saved{};
    Zarngen::BonePart* eye = nullptr;
};

} // namespace brask_test
