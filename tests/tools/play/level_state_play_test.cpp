// The level-state stream over the built show: level 11 stored to memory and
// laid again over a freshly built level 11.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/archive_stream.h"
#include "engine/core/stream_device.h"
#include "game/combat/effect_support.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/level_objects.h"
#include "game/data/level_scene.h"
#include "game/data/level_state_stream.h"
#include "game/data/loading_progress.h"
#include "game/data/sfx_defs.h"
#include "game/session/followers.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/view/camera_noise.h"
#include "game/view/cameras.h"
#include "media/sound/sound_system.h"
#include "tests/tools/play/level_fixture.h"
#include "tests/tools/play/new_game_fixture.h"
#include "tools/play/play_harness.h"

namespace {

using namespace Brask;
using Bytes = std::vector<std::uint8_t>;

// Stores the running level 11 into a byte vector, frees the level, loads it back from those bytes
// and checks in the global tables what came through and what was dropped. StoreLevel and
// ReloadLevel are the two halves the tests chain together. Slots and indices stay usable across a
// reload because they count into tables, while bones and meshes are looked up again. Two tests
// look below the whole level: one watches the progress points of the tables alone, the other
// measures the size of the render instances' section.
Bytes StoreLevel() {
    Zarngen::CMemoryDevice device;
    {
        Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Store);
        StoreLevelState(stream);
        stream.Close();
    }
    return device.Bytes();
}

// As a level change back to the level does it.
void ReloadLevel(const Bytes& bytes) {
    // The bytes are checked against the current level number first, while the old level still
    // stands; sounds are stopped before the data is freed, and the load comes last.
    CheckLevelStateStream(bytes, CurrentLevel);
    Zarngen::CMemoryDevice device(bytes, "level");
    Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Load);
    CSoundSystem::StopChannelsOfKind(0);
    FreeLevelData();
    LoadLevelState(stream);
}

// Tries every byte offset, so a pattern is found whatever its alignment. Adding size to i, instead
// of subtracting it from the length, keeps a vector shorter than the pattern from wrapping round:
// the loop just does not run.
bool Contains(const Bytes& bytes, const void* what, std::size_t size) {
    for (std::size_t i = 0; i + size <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, what, size) == 0) return true;
    return false;
}

class LevelStatePlay : public brask_play_test::NewGameOnLevel11 {};

// RecordPoint is installed as a plain function with no state of its own, so its points gather here
// and must be cleared before each case.
std::vector<int> Points;
void RecordPoint(int percent) {
    Points.push_back(percent);
}

TEST_F(LevelStatePlay, TheTablesShowProgressInFiveEqualSteps) {
    struct Case {
        int from, to;
        std::vector<int> points;
    };
    // The step is a fifth of the range in whole numbers, and six points are shown. From 70 to 95
    // it is 5; from 0 to 12 it is 2, so the last point is 10 and not 12; from 70 to 73 it is 0, so
    // 70 comes six times. An empty or backward range shows nothing.
    const Case cases[] = {
        {70, 95, {70, 75, 80, 85, 90, 95}},
        {70, 73, {70, 70, 70, 70, 70, 70}},
        {0, 12, {0, 2, 4, 6, 8, 10}},
        {0, 0, {}},
        {95, 70, {}},
    };
    LevelTablesProgress = RecordPoint;
    for (const Case& c : cases) {
        Points.clear();
        Zarngen::CMemoryDevice device;
        Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Store);
        SerializeLevelTables(stream, c.from, c.to);
        EXPECT_EQ(Points, c.points) << c.from << " to " << c.to;
    }
    // The hook is global and would go on recording in later tests. The checks above are EXPECTs,
    // which do not leave the test, so a failed case still reaches this line.
    LevelTablesProgress = SetLoadingProgress;
}

TEST_F(LevelStatePlay, AParticleSetComesBackWithAFullListAndItsEmissionValues) {
    int def = -1;
    for (int i = 0; i < MAX_SFX_DEFS && def < 0; ++i)
        if (TabSfxDef[i].type == 6 && TabSfxDef[i].particleCount > 0) def = i;
    ASSERT_GE(def, 0) << "the show has a particle set";
    const int count = TabSfxDef[def].particleCount;
    const int slot = SpawnSfx(def, ATTACH_NONE, -1, "AA", nullptr, 0.0f, "");
    ASSERT_GE(slot, 0);
    SfxEmitter& e = TabSfx[slot];
    ASSERT_EQ(e.kind, 6);
    // Eight different values, 1001 to 1008, so that two members swapped between storing and
    // loading cannot pass unnoticed.
    float* values[8] = {&e.speed, &e.variation,     &e.life, &e.lifeVariation,
                        &e.rate,  &e.rateVariation, &e.mass, &e.massVariation};
    for (int i = 0; i < 8; ++i)
        *values[i] = 1001.0f + static_cast<float>(i);
    ASSERT_EQ(static_cast<int>(e.particles.size()), count);
    Particle& p = e.particles[3];
    p.state = 7;
    p.mass = 2.5f;
    p.life = 0.75f;
    p.size = 9;
    p.age = 4.0f;
    p.position = {1.0f, 2.0f, 3.0f};
    p.velocity = {4.0f, 5.0f, 6.0f};
    p.force = {7.0f, 8.0f, 9.0f};
    // Unlike both fresh colours expected after the load, so a stored colour would show.
    p.colour1 = p.colour2 = 0x12345678;

    const Bytes bytes = StoreLevel();
    // The emission values go second, first, fifth, sixth, third, fourth,
    // seventh, eighth.
    const float order[8] = {1002, 1001, 1005, 1006, 1003, 1004, 1007, 1008};
    // The floats are compared as raw bytes, so the eight must lie side by side in the stream. 1002
    // is the variation and 1001 the speed, then come rate, life and mass with their variations.
    EXPECT_TRUE(Contains(bytes, order, sizeof order));

    ReloadLevel(bytes);
    SfxEmitter& back = TabSfx[slot];
    ASSERT_EQ(back.kind, 6);
    ASSERT_EQ(back.effect, def);
    float* read[8] = {&back.speed, &back.variation,     &back.life, &back.lifeVariation,
                      &back.rate,  &back.rateVariation, &back.mass, &back.massVariation};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(*read[i], 1001.0f + static_cast<float>(i)) << i;
    ASSERT_EQ(static_cast<int>(back.particles.size()), count);
    // Fetched again from the table, since p refers to the list as it was before the level was
    // freed.
    const Particle& q = back.particles[3];
    EXPECT_EQ(q.state, 7);
    EXPECT_EQ(q.mass, 2.5f);
    EXPECT_EQ(q.life, 0.75f);
    EXPECT_EQ(q.size, 9);
    EXPECT_EQ(q.position.y, 2.0f);
    EXPECT_EQ(q.velocity.z, 6.0f);
    EXPECT_EQ(q.force.x, 7.0f);
    // The colours are not stored: each particle has the fresh ones.
    for (const Particle& each : back.particles) {
        EXPECT_EQ(each.colour1, 0xFF00FF00u);
        EXPECT_EQ(each.colour2, 0xFF0000FFu);
        // The age is not carried over either: particle 3 was stored with 4 and comes back with 0.
        EXPECT_EQ(each.age, 0.0f);
    }
    ASSERT_TRUE(game.RunFrames(3)) << game.Result();
}

// A camera saved with a noise state has one after the load; one the build
// gave a noise state keeps it, whatever its saved word.
TEST_F(LevelStatePlay, ACameraKeepsTheNoiseStateTheLoadGaveItAndGetsTheSavedOne) {
    // A first reload brings the level into the state a load leaves, so that the noise states noted
    // below are those a load gives by itself.
    ReloadLevel(StoreLevel());
    std::vector<bool> built(MAX_CAMERAS);
    int saved = -1;
    for (int i = 0; i < MAX_CAMERAS; ++i) {
        built[i] = TabCamera[i].noise != nullptr;
        // The first camera without a noise state from the load; one given to it by hand can only
        // come back through the saved bytes.
        if (!built[i] && saved < 0) saved = i;
    }
    ASSERT_GE(saved, 0);
    ASSERT_NE(std::count(built.begin(), built.end(), true), 0) << "the show's level gives noise states";
    // With every noise state dropped before storing, the bytes speak for the one saved camera
    // alone. The cameras marked in built must then get theirs from the load itself.
    for (CameraRecord& c : TabCamera)
        c.noise.reset();
    TabCamera[saved].noise = std::make_unique<CameraNoiseState>();
    ReloadLevel(StoreLevel());
    for (int i = 0; i < MAX_CAMERAS; ++i)
        EXPECT_EQ(TabCamera[i].noise != nullptr, built[i] || i == saved) << i;
    ASSERT_TRUE(game.RunFrames(3)) << game.Result();
}

TEST_F(LevelStatePlay, EmittersAndLightsHangUnderTheSameNodesAndModeFourNeverSurvives) {
    const int owner = level_fixture::AddCharacter();
    ASSERT_GE(owner, 2);
    Perso& p = TabPerso[owner];
    Zarngen::BonePart* bone = level_fixture::NamedBone(p);
    ASSERT_NE(bone, nullptr);
    // A copy, because the name is needed after the reload, when the bone it was read from has been
    // freed.
    const std::string boneName = bone->name;
    int def = -1;
    for (int i = 0; i < MAX_SFX_DEFS && def < 0; ++i)
        if (TabSfxDef[i].type != 0 && TabSfxDef[i].type != 6) def = i;
    ASSERT_GE(def, 0);

    // The same bone is used twice: once through its character's slot, and once as a bare node with
    // -1 for the owner. The latter is the mode 4 of the messages below. The third emitter hangs on
    // camera 3 and needs no bone.
    const int onBone = SpawnSfx(def, ATTACH_CHARACTER, owner, "AA", bone, 0.0f, boneName.c_str());
    const int onNode = SpawnSfx(def, ATTACH_NODE, -1, "AA", bone, 0.0f, boneName.c_str());
    const int onCamera = SpawnSfx(def, ATTACH_CAMERA, 3, "AA", nullptr, 0.0f, "");
    ASSERT_GE(onBone, 0);
    ASSERT_GE(onNode, 0);
    ASSERT_GE(onCamera, 0);
    ASSERT_EQ(TabSfx[onBone].node.parent, bone);
    const int lightOnBone =
        SpawnRealTimeLight(0, ATTACH_CHARACTER, owner, bone, 0.0f, 1.0f, boneName.c_str());
    const int lightOnNode = SpawnRealTimeLight(0, ATTACH_NODE, -1, bone, 0.0f, 1.0f, boneName.c_str());
    ASSERT_GE(lightOnBone, 0);
    ASSERT_GE(lightOnNode, 0);

    ReloadLevel(StoreLevel());
    ASSERT_NE(TabPerso[owner].Life, 0);
    // The parents are compared with the bone found by name in the reloaded character, not with the
    // old pointer. NamedBone chose a bone whose name leads back to itself, so the lookup cannot
    // land on a namesake.
    const Zarngen::BonePart* again = Zarngen::FindSubObject(TabPerso[owner].Root, boneName);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(TabSfx[onBone].kind, 0);
    EXPECT_EQ(TabSfx[onBone].node.parent, again) << boneName;
    EXPECT_EQ(TabSfx[onNode].kind, 0) << "mode 4 is killed";
    // The camera table stays in place, so this parent can be checked by address.
    EXPECT_EQ(TabSfx[onCamera].node.parent, &TabCamera[3].Frame());
    EXPECT_NE(TabRealTimeLight[lightOnBone].state, 0);
    EXPECT_EQ(TabRealTimeLight[lightOnBone].light.frame.parent, again);
    EXPECT_EQ(TabRealTimeLight[lightOnNode].state, 0) << "mode 4 is freed";
    ASSERT_TRUE(game.RunFrames(3)) << game.Result();
}

// The level as stored, laid again and stored once more, gives the same bytes:
// cameras, doors, followers, emitters, lights and characters all come back.
TEST_F(LevelStatePlay, ALevelStoredAndLaidAgainStoresTheSameBytes) {
    const int owner = level_fixture::AddCharacter();
    ASSERT_GE(owner, 2);
    ASSERT_TRUE(game.RunFrames(2)) << game.Result();
    // A light with a colour of its own, which only the saved words give back.
    const int light = SpawnRealTimeLight(0, ATTACH_CHARACTER, owner, TabPerso[owner].Torso, 0.0f, 1.0f, "");
    ASSERT_GE(light, 0);
    const float colour[4] = {0.125f, 0.25f, 0.375f, 0.5f};
    std::memcpy(&TabRealTimeLight[light].light.diffuse, colour, sizeof colour);
    // The camera reader gives heads left at zero its default lens.
    for (CameraRecord& c : TabCamera) {
        // Done before the first store: a field of view of 0 would be written as 0, read back as
        // the default and make the second store differ. The negated comparison catches a NaN as
        // well.
        if (!(c.fieldOfView > 0.0f && c.fieldOfView < 180.0f)) c.fieldOfView = 76.0f;
        if (!(c.nearPlane >= 1.0f) || !(c.farPlane > c.nearPlane)) {
            c.nearPlane = 3.0f;
            c.farPlane = 3000.0f;
        }
    }
    const Bytes first = StoreLevel();
    ReloadLevel(first);
    const Bytes second = StoreLevel();
    // Equal sizes are required first, because the loop below indexes both vectors with the bounds
    // of the first.
    ASSERT_EQ(second.size(), first.size());
    std::size_t at = 0;
    // Stops at the first differing byte, so that a failure names its offset; reaching the end
    // means the two stores are equal.
    while (at < first.size() && first[at] == second[at])
        ++at;
    EXPECT_EQ(at, first.size()) << "first difference at byte " << at;
    ASSERT_TRUE(game.RunFrames(3)) << game.Result();
}

std::size_t TagBackgroundSize() {
    Zarngen::CMemoryDevice device;
    {
        Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Store);
        SerializeTagBackground(stream);
        stream.Close();
    }
    return device.Bytes().size();
}

// Only an instance a follower moved stores its placement; the others come
// back where the level data puts them.
TEST_F(LevelStatePlay, OnlyAFollowedRenderInstanceStoresItsPlacement) {
    std::vector<Zarngen::MeshPart*> meshes;
    for (Zarngen::MeshPart& part : LevelRenderRoot.parts)
        if (part.mesh) meshes.push_back(&part);
    // The first and the last mesh play different parts below, so there must be two.
    ASSERT_GE(meshes.size(), 2u);
    for (Zarngen::MeshPart* part : meshes)
        ASSERT_EQ(part->flags & TAG_FOLLOWED, 0u);
    const std::size_t plain = TagBackgroundSize();
    // The section's name takes 13 bytes and one more follows it, then comes one 4-byte word for
    // each mesh: two meshes would give 14 + 8 = 22. A mesh already followed would add its
    // transform, hence the check above.
    EXPECT_EQ(plain, std::string("TagBackground").size() + 1 + 4 * meshes.size());

    const std::size_t movedIndex = 0, followedIndex = meshes.size() - 1;
    Zarngen::CVector3 home{}, moved{}, followed{};
    meshes[movedIndex]->GetPosition(home, *Zarngen::RootTransform);
    moved = home;
    moved.y += 50.0f;
    meshes[movedIndex]->SetPosition(*Zarngen::RootTransform, moved);
    meshes[followedIndex]->GetPosition(followed, *Zarngen::RootTransform);
    followed.y += 70.0f;
    meshes[followedIndex]->SetPosition(*Zarngen::RootTransform, followed);
    meshes[followedIndex]->flags |= TAG_FOLLOWED;
    // Both meshes have been moved, but only the flagged one adds its 8 floats of 4 bytes.
    EXPECT_EQ(TagBackgroundSize(), plain + 32) << "one transform: 3, 4 and 1 floats";

    ReloadLevel(StoreLevel());
    // The reload builds the parts anew, so the pointers are gathered again; the indices carry over
    // as long as the count and order of the meshes are the same.
    std::vector<Zarngen::MeshPart*> again;
    for (Zarngen::MeshPart& part : LevelRenderRoot.parts)
        if (part.mesh) again.push_back(&part);
    ASSERT_EQ(again.size(), meshes.size());
    Zarngen::CVector3 p{};
    again[movedIndex]->GetPosition(p, *Zarngen::RootTransform);
    // The move of 50 was never stored, so the height is the one from before it.
    EXPECT_FLOAT_EQ(p.y, home.y);
    again[followedIndex]->GetPosition(p, *Zarngen::RootTransform);
    EXPECT_FLOAT_EQ(p.y, followed.y);
    EXPECT_NE(again[followedIndex]->flags & TAG_FOLLOWED, 0u);
    ASSERT_TRUE(game.RunFrames(3)) << game.Result();
}

} // namespace
