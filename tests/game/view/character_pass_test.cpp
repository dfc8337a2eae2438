// The character pass: which characters are drawn, their environment pass, the spell indicator and
// the ground shadows, and the face mask of burning bodies.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/material.h"
#include "game/data/item_defs.h"
#include "tests/game/view/entity_fixture.h"

namespace Brask {
namespace {

using Zarngen::CVector3;

class CharacterPassTest : public test::EntityPassTest {
  protected:
    // Detaches the shared material before the base fixture tears down, since it may still point at
    // a Material local to the finished test. FrameTime returns to 0 so that no later test runs its
    // timers on a leftover step.
    void TearDown() override {
        SharedEnvMaterial = nullptr;
        FrameTime = 0.0;
        EntityPassTest::TearDown();
    }
};

TEST_F(CharacterPassTest, DrawsOnlyActiveVisibleCharactersOfTheRoomInView) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so a row can change one
        // property of an otherwise drawable character.
        void (*change)(Perso&);
        int bodies;
    };
    const Case cases[] = {
        {"visible in view", [](Perso&) {}, 1},
        {"F_VISIBLE clear", [](Perso& p) { p.Flags &= ~F_VISIBLE; }, 0},
        {"other room", [](Perso& p) { std::memcpy(p.Room, "BB", 3); }, 0},
        {"dead", [](Perso& p) { p.Life = 0; }, 0},
        {"behind the camera",
         [](Perso& p) {
             // The camera looks along +z from the origin and the body hangs 100 units ahead of its
             // bone, so it lands at z = -900: active and visible, but out of view.
             p.Root.SetPosition(*Zarngen::RootTransform, {0.0f, 0.0f, -1000.0f});
         },
         0},
        {"seducing, unlit", [](Perso& p) { p.Flags |= F_SEDUCING; }, 1},
    };
    for (const Case& c : cases) {
        ResetCharacterTable();
        EntityCounts = {};
        Perso& p = Character(3, {0.0f, 0.0f, 0.0f});
        c.change(p);
        DrawRoomCharacters("AA");
        EXPECT_EQ(EntityCounts.bodies, c.bodies) << c.name;
    }
}

TEST_F(CharacterPassTest, EnvironmentPassPicksTheSharedMaterialOnlyWhileSeducing) {
    Zarngen::Material own, shared;
    struct Case {
        const char* name;
        bool hasEnv;
        bool seducing;
        bool sharedExists;
        // The material the pass must have used. It is null in the last row because a character
        // without its own material gets no pass, even while seducing with a shared one at hand.
        const Zarngen::Material* expected;
    };
    const Case cases[] = {
        {"own env", true, false, true, &own},
        {"seducing, shared exists", true, true, true, &shared},
        {"seducing, no shared", true, true, false, &own},
        {"no env material", false, true, true, nullptr},
    };
    for (const Case& c : cases) {
        ResetCharacterTable();
        EntityCounts = {};
        Perso& p = Character(3, {0.0f, 0.0f, 0.0f});
        p.EnvMaterial = c.hasEnv ? &own : nullptr;
        if (c.seducing) p.Flags |= F_SEDUCING;
        SharedEnvMaterial = c.sharedExists ? &shared : nullptr;
        DrawCharacter(3);
        EXPECT_EQ(EntityCounts.envPasses, c.hasEnv ? 1 : 0) << c.name;
        EXPECT_EQ(EntityCounts.lastEnvMaterial, c.expected) << c.name;
        // The override is renderer-wide state; left set, it would carry over to meshes drawn
        // later.
        EXPECT_EQ(Zarngen::MeshRenderer.overrideMaterial, nullptr) << c.name;
        // The record must let go of a material that lives on this test's stack; TearDown does the
        // same for the shared one.
        p.EnvMaterial = nullptr;
    }
}

TEST_F(CharacterPassTest, SpellIndicatorRunsItsTimerDownToExactlyZero) {
    Perso& p = Character(3, {0.0f, 0.0f, 0.0f});
    p.SpellTimer = 0.05f;
    // Two draws use up the timer: 0.05 - 0.04 leaves 0.01, then 0.01 - 0.04 is held at 0. The draw
    // that reaches 0 still shows the indicator, the one that starts from 0 does not.
    FrameTime = 0.04;
    DrawCharacter(3);
    EXPECT_EQ(EntityCounts.spellIndicators, 1);
    EXPECT_NEAR(p.SpellTimer, 0.01f, 1e-6f);
    DrawCharacter(3);
    EXPECT_EQ(EntityCounts.spellIndicators, 2);
    EXPECT_EQ(p.SpellTimer, 0.0f);
    DrawCharacter(3);
    EXPECT_EQ(EntityCounts.spellIndicators, 2);

    // A dead body (life 1) keeps its timer and shows nothing.
    p.SpellTimer = 1.0f;
    p.Life = 1;
    DrawCharacter(3);
    EXPECT_EQ(EntityCounts.spellIndicators, 2);
    EXPECT_EQ(p.SpellTimer, 1.0f);
}

TEST_F(CharacterPassTest, ShadowNeedsTheOptionGroundModeLifeAndNoEffect) {
    struct Case {
        const char* name;
        std::uint32_t options;
        int mode;
        int life;
        int effect;
        int shadows;
    };
    // The first row meets every condition and each later row breaks exactly one. An effect of -1
    // means none is running.
    const Case cases[] = {
        {"all hold", 0x08, 3, 10, -1, 1},      {"option off", 0, 3, 10, -1, 0},
        {"other mode", 0x08, 2, 10, -1, 0},    {"life 1", 0x08, 3, 1, -1, 0},
        {"effect running", 0x08, 3, 10, 4, 0},
    };
    for (const Case& c : cases) {
        ResetCharacterTable();
        EntityCounts = {};
        Perso& p = Character(3, {0.0f, 0.0f, 0.0f});
        OptionFlags = c.options;
        p.ShadowMode = c.mode;
        p.Life = c.life;
        p.Effect = c.effect;
        DrawCharacter(3);
        EXPECT_EQ(EntityCounts.shadows, c.shadows) << c.name;
    }
    // The body's box gives the scale: half its radius, never 0.
    OptionFlags = 0x08;
    ResetCharacterTable();
    EntityCounts = {};
    Perso& p = Character(3, {0.0f, 0.0f, 0.0f}, 4, 2);
    p.ShadowMode = 3;
    DrawCharacter(3);
    EXPECT_GT(EntityCounts.lastShadowScale, 0.5f);
    EXPECT_LT(EntityCounts.lastShadowScale, 2.0f);
    // A radius of 0 gives scale 1 instead of a shadow shrunk to nothing.
    DrawShadowModelFlat(CVector3{0.0f, 0.0f, 50.0f}, 0.0f);
    EXPECT_EQ(EntityCounts.lastShadowScale, 1.0f);
}

TEST_F(CharacterPassTest, MaskedBodyPastTheMaskSizeShowsItsLaterFaces) {
    // 30 x 20 quads: 1,200 faces, more than the record's 900 mask bytes.
    Perso& p = Character(3, {0.0f, 0.0f, 0.0f}, 30, 20);
    ASSERT_EQ(p.Second.parts.front().mesh->faceCount, 1200u);
    // A zero byte hides its face, so every face the mask covers has to vanish.
    std::fill(std::begin(p.MeshMask), std::end(p.MeshMask), std::uint8_t{0});
    p.BurnState = 0x01;
    DrawCharacter(3);
    EXPECT_EQ(EntityCounts.bodies, 1);
    EXPECT_EQ(Zarngen::MeshRenderer.faceMask, nullptr);
    const std::uint8_t* codes = Zarngen::MeshRenderer.maskedFaceCodes.Data();
    int hiddenBefore = 0, hiddenAfter = 0;
    // Faces 0 to 899 have a mask byte; the last 300 have none and must count as shown.
    for (int f = 0; f < 1200; ++f)
        if (codes[f] == Zarngen::CODE_CULLED) ++(f < 900 ? hiddenBefore : hiddenAfter);
    EXPECT_EQ(hiddenBefore, 900);
    EXPECT_EQ(hiddenAfter, 0);
}

} // namespace
} // namespace Brask
