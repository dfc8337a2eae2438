// The option setters: each stores its setting and changes only its own bits.
#include <gtest/gtest.h>

#include "frontend/menu/option_flags.h"
#include "game/data/game_settings.h"

namespace brask_test {
namespace {

using namespace Brask;

// The setters are called directly, with a null entry, and their effect is read from two globals:
// the bit word OptionFlags and the record GameSettings. Both are reset before and after each test.
// The tests start with unrelated bits set, so a setter that overwrote the whole word would fail.
class OptionFlagsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GameSettings = SettingsRecord();
        OptionFlags = 0;
    }
    void TearDown() override {
        GameSettings = SettingsRecord();
        OptionFlags = 0;
    }
};

TEST_F(OptionFlagsTest, EachToggleSetsAndClearsOnlyItsBitAndStoresTheValue) {
    using Setter = void (*)(MenuEntry*, int);
    // The pointer to member lets one loop check a different setting for each row.
    struct Case {
        const char* name;
        Setter set;
        std::uint32_t bit;
        int SettingsRecord::*field;
    } cases[] = {
        {"mirrors", SetMirrors, 0x200, &SettingsRecord::Mirrors},
        {"shadows", SetShadows, 0x08, &SettingsRecord::ShadowMap},
        {"slow motion", SetSlowMotion, 0x40, &SettingsRecord::SlowMotion},
        {"inverse mouse", SetInverseMouse, 0x20, &SettingsRecord::MouseInv},
        {"floating cameras", SetFloatingCameras, 0x100, &SettingsRecord::FloatingCameras},
    };
    for (const Case& c : cases) {
        // From zero, a stray extra bit would show; from all ones, a lost one. Clearing mirrors,
        // 0x200, in the second round must leave 0xFFFFFDFF.
        for (const std::uint32_t others : {0u, 0xFFFFFFFFu}) {
            OptionFlags = others;
            c.set(nullptr, 1);
            EXPECT_EQ(OptionFlags, others | c.bit) << c.name;
            EXPECT_EQ(GameSettings.*c.field, 1) << c.name;
            c.set(nullptr, 0);
            EXPECT_EQ(OptionFlags, others & ~c.bit) << c.name;
            EXPECT_EQ(GameSettings.*c.field, 0) << c.name;
        }
    }
}

TEST_F(OptionFlagsTest, LightingIsGouraudForChoiceZeroAndLightmapForAnyOther) {
    // The bits 0x02 and 0x04 exclude each other, so setting one must clear the other, while 0x400
    // belongs to neither and stays.
    OptionFlags = 0x02 | 0x400;
    SetLighting(nullptr, 0);
    EXPECT_EQ(OptionFlags, 0x04u | 0x400u);
    EXPECT_EQ(GameSettings.Lighting, 0);
    for (int choice : {1, 5, -1}) {
        OptionFlags = 0x04 | 0x400;
        SetLighting(nullptr, choice);
        EXPECT_EQ(OptionFlags, 0x02u | 0x400u) << choice;
        // The stored value is 1, not the raw choice: 5 and -1 are not kept.
        EXPECT_EQ(GameSettings.Lighting, 1) << choice;
    }
}

TEST_F(OptionFlagsTest, LowTextureDetailSetsTheBitAndHighClearsItAlone) {
    OptionFlags = 0x204;
    SetTextureDetails(nullptr, 0);
    // The sense is inverted: choice 0 adds 0x80 to 0x204.
    EXPECT_EQ(OptionFlags, 0x284u);
    EXPECT_EQ(GameSettings.TextureDetails, 0);
    SetTextureDetails(nullptr, 1);
    EXPECT_EQ(OptionFlags, 0x204u);
    EXPECT_EQ(GameSettings.TextureDetails, 1);
    SetTextureDetails(nullptr, 2); // any choice but 0 is high
    EXPECT_EQ(GameSettings.TextureDetails, 1);
}

TEST_F(OptionFlagsTest, BloodLevelFromTheChoiceWithAnyOtherValueHigh) {
    // The start-up passes the stored level minus one: 0 and 7 both become 3.
    const struct { int choice, level; } cases[] = {{0, 1}, {1, 2}, {2, 3}, {-1, 3}, {6, 3}};
    for (const auto& c : cases) {
        OptionFlags = 0x1234;
        SetBloodLevel(nullptr, c.choice);
        EXPECT_EQ(GameSettings.BloodLevel, c.level) << c.choice;
        // Blood has no bit of its own, so the whole word must come back unchanged.
        EXPECT_EQ(OptionFlags, 0x1234u) << c.choice;
    }
}

} // namespace
} // namespace brask_test
