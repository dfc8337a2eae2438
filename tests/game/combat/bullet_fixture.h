// Bullets over a level built in code: walls as scene objects, bullet
// definitions by kind, characters with one body box per zone node, every
// effect a decal, and the combat sounds and death comments caught in lists.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "game/combat/bullet_impacts.h"
#include "game/combat/bullets.h"
#include "game/combat/damage.h"
#include "game/combat/effects.h"
#include "game/data/game_settings.h"
#include "game/data/light_templates.h"
#include "game/data/sfx_defs.h"
#include "game/data/weapon_defs.h"
#include "game/view/cameraman.h"
#include "game/view/cameras.h"
#include "platform/system/clock.h"
#include "platform/system/game_random.h"
#include "tests/game/combat/door_fixture.h"

namespace brask_test {

// The entries are kept in the order of the calls, so a test can check sequence as well as
// presence.
struct CombatLog {
    std::vector<std::string> sounds; // "3D:", "2D:<volume>:", "pitch:", "mapped:", "stop:"
    std::vector<int> shown;          // comment texts shown as messages
    std::vector<int> said;           // comment texts spoken
};
// The callbacks installed in SetUp capture nothing, so they need a log they can reach by name.
// SetUp replaces it with an empty one for each test.
inline CombatLog Combat;

// Zones of the zoned character: node n is zone n; node 9 is the trunk.
constexpr int kZoneNodes = 24;
constexpr int kTrunk = 9;

// Nearly everything a bullet touches lives in global tables. SetUp brings them to known values on
// top of the door level, and TearDown undoes that, so a derived test that overrides either has to
// call this version too.
class BulletTest : public DoorTest {
  protected:
    void SetUp() override {
        // The test clock comes first, so that ClockInit and the base fixture already start from
        // its zero and not from real time.
        platform::UseTestClock(platform::MONOTONIC_COUNTER_FREQUENCY, 0);
        Zarngen::ClockInit();
        DoorTest::SetUp();
        Brask::ResumeGameClock();
        Brask::ResetCameraTable();
        Brask::ResetEffectTables();
        Brask::ResetBullets();
        Brask::ResetDamageState();
        Brask::GameSettings.BloodLevel = 3;
        // With the speed of 1000 set below, speed times frame time is 10 units, so the maximum
        // distance of 5000 corresponds to 500 frames.
        Brask::FrameTime = 0.01;
        for (int& flag : Brask::IntervalFlags)
            flag = 0;
        Brask::DisplayWidth = 640;
        Brask::DisplayHeight = 480;
        // A fixed seed makes random choices repeat from run to run.
        platform::GameSeed(1);
        for (Brask::SfxDef& def : Brask::TabSfxDef) {
            def.type = 1;
            def.time = 0.5f;
        }
        for (int i = 0; i < 4; ++i)
            Brask::TabRealTimeLightDef[i].used = 1;
        // Definitions 0 to 18 start out alike: no rebounds, no physics, no gravity. A test changes
        // only the fields it is about.
        for (int k = 0; k < 19; ++k) {
            Brask::BulletDef& def = Brask::TabBulletDef[k];
            def.used = 1;
            def.hit = 5;
            def.speed = 1000.0f;
            def.maxDistance = 5000.0f;
            def.collision = 1.0f;
            def.lifeTime = 0.0f;
            def.distance = 0.0f;
            def.rebounds = 0;
            def.physics = 0;
            def.mass = 1.0f;
            def.gravity = {0.0f, 0.0f, 0.0f};
        }
        Combat = CombatLog{};
        // The real outputs must be saved before the assignments below overwrite them.
        savedSounds = Brask::CombatSounds;
        savedComments = Brask::DeathComments;
        // The callbacks are matched to the members by position, so their order here must follow
        // the order in the struct. The last one records nothing and simply answers 1.
        Brask::CombatSounds = {
            [](const char* s, const CVector3&) { Combat.sounds.push_back(std::string("3D:") + s); },
            [](const char* s, int v) { Combat.sounds.push_back("2D:" + std::to_string(v) + ":" + s); },
            [](const char* s, const CVector3&) { Combat.sounds.push_back(std::string("pitch:") + s); },
            [](const char* s, const CVector3&, int, int, float, float) {
                Combat.sounds.push_back(std::string("mapped:") + s);
            },
            [](const char* s) { Combat.sounds.push_back(std::string("stop:") + s); },
            [](const char*) { return 1; }};
        Brask::DeathComments = {[](int t) { Combat.shown.push_back(t); },
                                [](int t, int) { Combat.said.push_back(t); }};
    }
    void TearDown() override {
        Brask::CombatSounds = savedSounds;
        Brask::DeathComments = savedComments;
        Brask::ResetBullets();
        Brask::ResetEffectTables();
        Brask::ResetDamageState();
        for (Brask::SfxDef& def : Brask::TabSfxDef)
            def.type = 0, def.time = 0.0f;
        for (Brask::RealTimeLightDef& def : Brask::TabRealTimeLightDef)
            def.used = 0;
        for (Brask::BulletDef& def : Brask::TabBulletDef)
            def.used = 0, def.hit = 0, def.speed = 0.0f, def.maxDistance = 0.0f, def.lifeTime = 0.0f,
            def.distance = 0.0f, def.rebounds = 0, def.physics = 0;
        Brask::ResetCameraTable();
        DoorTest::TearDown();
        // The monotonic clock returns last, so the base fixture still shuts down on the test
        // clock.
        platform::UseMonotonicClock();
    }

    // A wall across z at the depth, facing -z (towards a shot along +z),
    // displayed and collidable; returns its scene object.
    int AddWall(const std::string& name, float z, std::uint32_t extraFlags = 0) {
        // The box is 1000 units square and 20 thick, with its near face exactly at z, so a shot
        // along +z should hit at that depth.
        const int object = AddBox(name, {-500, -500, z}, {500, 500, z + 20});
        // One index serves both the render and the collision parts, so the two lists must stay in
        // step. The extra flags go to the render part only.
        Brask::LevelRenderRoot.parts[static_cast<std::size_t>(object)].flags |= Brask::TAG_DISP | extraFlags;
        Brask::LevelCollisionRoot.parts[static_cast<std::size_t>(object)].tag |= Brask::TAG_DISP;
        return object;
    }

    // A work node at the position, facing +z.
    Zarngen::CTransform& Muzzle(const CVector3& at, const CQuaternion& rotation = CQuaternion{}) {
        // There is one muzzle for the whole fixture, so a second call moves the node that an
        // earlier call returned. It is detached first, since both position and rotation are given
        // in root space.
        muzzle.Detach(false);
        muzzle.SetPosition(*Zarngen::RootTransform, at);
        muzzle.SetRotation(*Zarngen::RootTransform, rotation);
        return muzzle;
    }

    // A living character of class 1 in room "AA": 24 bones in a column, one
    // box each (node n carries zone n); arms chain 1 < 2 < 3 < trunk and
    // 4 < 5 < 6 < trunk.
    Brask::Perso& MakeZonedCharacter(int slot, const CVector3& at, int characterClass = 1) {
        Brask::Perso& p = Brask::TabPerso[slot];
        p.Life = 100;
        p.Class = characterClass;
        p.Flags |= Brask::F_VISIBLE;
        // Two characters are copied without a terminator.
        std::memcpy(p.Room, "AA", 2);
        std::snprintf(p.Name, sizeof p.Name, "Zoned%d", slot);
        // Bones are 4 units apart going down: node 9 is at -36 and node 23 at -92.
        for (int n = 0; n < kZoneNodes; ++n)
            AddBone(p, "Z" + std::to_string(n), nullptr, {0.0f, -4.0f * static_cast<float>(n), 0.0f});
        auto link = [&](int child, int parent) {
            p.Root.parts[static_cast<std::size_t>(child)].SetParent(
                p.Root.parts[static_cast<std::size_t>(parent)], true);
        };
        link(1, 2), link(2, 3), link(3, kTrunk), link(4, 5), link(5, 6), link(6, kTrunk);
        BraskShow::MeshBuilder body("BODY");
        for (int n = 0; n < kZoneNodes; ++n) {
            const float y = -4.0f * static_cast<float>(n);
            // Each box stays strictly inside its own 4-unit band, with a gap of 1 to the next.
            // Node 2, at y = -8, covers -8.5 to -11.5.
            body.Box({-10, y - 3.5f, -10}, {10, y - 0.5f, 10}, body.Material("skin"), 10.0f);
        }
        Zarngen::DbMesh bodyDb = body.Finish();
        // The names go in by node number, so that a vertex's bone index is also its zone.
        for (int n = 0; n < kZoneNodes; ++n)
            bodyDb.boneNames.push_back("Z" + std::to_string(n));
        for (const CVector3& v : bodyDb.positions) {
            // The band gives the bone: -8.5 / 4 is 2.125 and -11.5 / 4 is 2.875 in size, and both
            // floor to 2. Moving the boxes or the spacing means changing this division as well.
            // The two limits keep the index within the bones.
            int n = static_cast<int>(std::floor(-v.y / 4.0f));
            if (n < 0) n = 0;
            if (n >= kZoneNodes) n = kZoneNodes - 1;
            bodyDb.vertexBones.push_back(static_cast<std::uint8_t>(n));
        }
        BraskShow::MeshBuilder head("HEAD");
        head.Box({-1, -1, -1}, {1, 1, 1}, head.Material("skin"), 10.0f);
        Zarngen::DbMesh headDb = head.Finish();
        // h is still used after the second emplace_back, and the parts take its address, so the
        // container of meshes must keep its elements in place as it grows.
        Zarngen::CRenderMesh& h = meshes.emplace_back();
        Zarngen::CRenderMesh::BuildFromDb(headDb, h, 3);
        Zarngen::CRenderMesh& b = meshes.emplace_back();
        Zarngen::CRenderMesh::BuildFromDb(bodyDb, b, 3);
        Zarngen::CMatrix3 identity;
        identity.SetIdentity();
        p.Second.Append(Zarngen::MeshPart(&h, p.Second, "HEAD", identity, {0, 0, 0}, 1.0f, 0));
        p.Second.Append(Zarngen::MeshPart(&b, p.Second, "BODY", identity, {0, 0, 0}, 1.0f, 0));
        // Binding comes after all bones and both mesh parts exist, since it joins the one set to
        // the other.
        Zarngen::BindModelMeshes(p.Second, p.Root);
        p.MeshCount = static_cast<int>(b.faceCount);
        for (auto& m : p.MeshMask)
            m = 1;
        // These point into the bone list, so they are taken only after the last bone has been
        // added.
        p.Torso = &p.Root.parts[kTrunk];
        p.Head = &p.Root.parts[0];
        for (int id = 0; id < Brask::MAX_ANIM_IDS; ++id)
            p.AnimTable[0][id] = -1;
        Brask::SetPersoPosition(slot, at);
        // The counters are derived from Life, which therefore has to be set earlier. A test that
        // changes Life later needs to call this again.
        Brask::SetCharacterHitCounters(slot, p.Life);
        return p;
    }

    // RayHit on the character's node, as a body hit.
    static void AimAt(int slot, int node) {
        // The record is built afresh so that nothing from an earlier ray remains. Index, node and
        // name all describe the same bone and must agree. The point is the bone's world position,
        // so the character must already be placed.
        Brask::Perso& p = Brask::TabPerso[slot];
        Brask::RayHit = Brask::RayHitRecord{};
        Brask::RayHit.kind = Brask::RAY_CHARACTER;
        Brask::RayHit.object = slot;
        Brask::RayHit.nodeIndex = node;
        Brask::RayHit.node = &p.Root.parts[static_cast<std::size_t>(node)];
        Brask::RayHit.nodeName = Brask::RayHit.node->name;
        Brask::RayHit.point = WorldOf(*Brask::RayHit.node);
    }

    // A slot of kind 0 is free. Without an argument every used emitter counts; otherwise only
    // those of the given effect.
    static int UsedEmitters(int effect = -1) {
        int n = 0;
        for (const Brask::SfxEmitter& e : Brask::TabSfx)
            n += e.kind != 0 && (effect < 0 || e.effect == effect);
        return n;
    }
    static int FlyingBullets() {
        int n = 0;
        for (const Brask::Bullet& b : Brask::TabBullet)
            n += b.state == Brask::BULLET_FLYING;
        return n;
    }
    // The whole entry must match, including its prefix and, for 2D sounds, the volume.
    static bool SoundPlayed(const std::string& entry) {
        for (const std::string& s : Combat.sounds)
            if (s == entry) return true;
        return false;
    }
    // Only the bullets are updated; neither the clock nor FrameTime changes here.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Brask::UpdateBullets();
    }

    Zarngen::CTransform muzzle;
    Brask::CombatSoundOutput savedSounds{};
    Brask::DeathCommentOutput savedComments{};
};

} // namespace brask_test
